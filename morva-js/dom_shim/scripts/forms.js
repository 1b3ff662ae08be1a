// Forms: a control's form owner and name, a form's reflected attributes, `submit` and `requestSubmit` (the last link
// of the element-property hook, applied at once to every element built so far). Submissions are queued with
// `__morva_form_submit` for the page runtime, which performs them.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};

  function tagOf(el) { return el && typeof el.tagName === 'string' ? el.tagName : ''; }
  function attrOrEmpty(el, name) {
    var value = el.getAttribute(name);
    return value === null || value === undefined ? '' : String(value);
  }
  function pageLocation() {
    var location = g.window && g.window.location ? g.window.location : g.location;
    return location && location.href !== undefined ? String(location.href) : '';
  }
  function formOwner(el) {
    var named = el.getAttribute('form');
    if (named !== null && named !== '' && g.document && typeof g.document.getElementById === 'function') {
      var found = g.document.getElementById(named);
      if (found && tagOf(found) === 'FORM') return found;
    }
    for (var node = el.parentNode; node; node = node.parentNode) {
      if (tagOf(node) === 'FORM') return node;
    }
    return null;
  }
  function isSubmitButton(el) {
    var tag = tagOf(el);
    var type = String(el.getAttribute('type') || '').toLowerCase();
    if (tag === 'BUTTON') return type === '' || type === 'submit';
    return tag === 'INPUT' && (type === 'submit' || type === 'image');
  }
  function queueSubmission(form) { D.callNative('__morva_form_submit', [form.__node_id], undefined); }
  function reflect(name, fallback) {
    return {
      get: function () {
        var value = attrOrEmpty(this, name);
        return value === '' ? fallback : value;
      },
      set: function (value) { this.setAttribute(name, String(value)); },
      enumerable: true,
      configurable: true,
    };
  }

  var controlMembers = {
    form: { get: function () { return formOwner(this); }, enumerable: true, configurable: true },
    name: reflect('name', ''),
  };
  var formMembers = {
    action: {
      get: function () {
        var action = this.getAttribute('action');
        var here = pageLocation();
        if (action === null || action === '') return here;
        try {
          return new URL(action, here).href;
        } catch (e) {
          return action;
        }
      },
      set: function (value) { this.setAttribute('action', String(value)); },
      enumerable: true,
      configurable: true,
    },
    method: {
      get: function () {
        var method = attrOrEmpty(this, 'method').toLowerCase();
        return method === 'post' || method === 'dialog' ? method : 'get';
      },
      set: function (value) { this.setAttribute('method', String(value)); },
      enumerable: true,
      configurable: true,
    },
    enctype: reflect('enctype', 'application/x-www-form-urlencoded'),
    target: reflect('target', ''),
    name: reflect('name', ''),
    submit: {
      value: function () { queueSubmission(this); },
      writable: true,
      configurable: true,
    },
    requestSubmit: {
      value: function (submitter) {
        if (submitter !== undefined && submitter !== null) {
          if (!isSubmitButton(submitter)) throw new TypeError('requestSubmit submitter is not a submit button');
          if (submitter.form !== this) {
            throw D.errorFromText('NotFoundError: The specified element is not owned by this form');
          }
        }
        var event = new g.Event('submit', { bubbles: true, cancelable: true });
        event.submitter = submitter === undefined ? null : submitter;
        if (D.dispatchTreeEvent(this, event)) queueSubmission(this);
      },
      writable: true,
      configurable: true,
    },
  };
  var controls = { INPUT: true, BUTTON: true, SELECT: true, TEXTAREA: true };

  function addFormMembers(el) {
    if (!el || el.__morva_form_apis_installed) return;
    var tag = tagOf(el);
    var members = controls[tag] ? controlMembers : tag === 'FORM' ? formMembers : null;
    if (!members) return;
    for (var name in members) {
      if (!Object.prototype.hasOwnProperty.call(el, name)) Object.defineProperty(el, name, members[name]);
    }
    Object.defineProperty(el, '__morva_form_apis_installed', { value: true, configurable: true });
  }

  var previousDefine = D.defineElementProps;
  D.defineElementProps = function (el) {
    if (typeof previousDefine === 'function') previousDefine(el);
    addFormMembers(el);
  };
  var cache = D.elementCache || {};
  Object.keys(cache).forEach(function (id) { addFormMembers(cache[id]); });

  // ---- An input's value as a number or a date, its list, its steps, and the length limits of inputs and text
  // areas (HTML, "common input element APIs" and "the maxlength and minlength attributes") ----
  var numberTypes = { number: true, range: true };
  var dateTypes = { date: true, month: true, week: true, time: true, 'datetime-local': true };
  var noList = { hidden: true, password: true, checkbox: true, radio: true, file: true, submit: true, image: true,
    reset: true, button: true };
  var barred = { hidden: true, reset: true, button: true };
  function defineOn(proto, name, descriptor) {
    if (!proto || Object.prototype.hasOwnProperty.call(proto, name)) return;
    descriptor.configurable = true;
    descriptor.enumerable = true;
    Object.defineProperty(proto, name, descriptor);
  }
  function invalidState(text) { return D.errorFromText('InvalidStateError: ' + text); }
  function numberOf(text, fallback) {
    var n = parseFloat(text);
    return isFinite(n) ? n : fallback;
  }
  // A "valid date string" as a time value at UTC midnight, else NaN.
  function dateValue(text) {
    var match = /^(\d{4,})-(\d{2})-(\d{2})$/.exec(String(text));
    if (!match) return NaN;
    var time = Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
    return new Date(time).getUTCDate() === Number(match[3]) ? time : NaN;
  }
  var InputProto = g.HTMLInputElement && g.HTMLInputElement.prototype;
  defineOn(InputProto, 'valueAsNumber', {
    get: function () {
      if (numberTypes[this.type]) return numberOf(this.value, NaN);
      return this.type === 'date' ? dateValue(this.value) : NaN;
    },
    set: function (value) {
      if (!numberTypes[this.type]) throw invalidState('This input element does not support Number values.');
      var n = Number(value);
      this.value = isFinite(n) ? String(n) : '';
    },
  });
  defineOn(InputProto, 'valueAsDate', {
    get: function () {
      if (this.type !== 'date') return null;
      var time = dateValue(this.value);
      return isNaN(time) ? null : new Date(time);
    },
    set: function (value) {
      if (!dateTypes[this.type]) throw invalidState('This input element does not support Date values.');
      this.value = value instanceof Date && !isNaN(value.getTime()) ? value.toISOString().slice(0, 10) : '';
    },
  });
  defineOn(InputProto, 'list', {
    get: function () {
      if (noList[this.type]) return null;
      var id = this.getAttribute('list');
      var found = id ? g.document.getElementById(id) : null;
      return found && found.tagName === 'DATALIST' ? found : null;
    },
  });
  function step(input, count) {
    if (!numberTypes[input.type] && !dateTypes[input.type]) {
      throw invalidState('This form element does not support stepping.');
    }
    if (!numberTypes[input.type]) return;
    var size = numberOf(input.getAttribute('step'), 1);
    var value = numberOf(input.value, 0) + size * count;
    var min = numberOf(input.getAttribute('min'), -Infinity);
    var max = numberOf(input.getAttribute('max'), Infinity);
    input.value = String(Math.min(Math.max(value, min), max));
  }
  defineOn(InputProto, 'stepUp', { value: function (n) { step(this, n === undefined ? 1 : Number(n)); } });
  defineOn(InputProto, 'stepDown', { value: function (n) { step(this, -(n === undefined ? 1 : Number(n))); } });
  defineOn(InputProto, 'willValidate', {
    get: function () { return !barred[this.type] && !this.hasAttribute('disabled'); },
  });
  // A limit reads -1 unless its attribute is a valid non-negative integer; a negative one is refused.
  function lengthLimit(attribute) {
    return {
      get: function () {
        var match = /^[\t\n\f\r ]*\+?(\d+)/.exec(this.getAttribute(attribute) || '');
        return match ? Number(match[1]) : -1;
      },
      set: function (value) {
        var n = Number(value) | 0;
        if (n < 0) {
          throw D.errorFromText('IndexSizeError: The value provided (' + n + ') is not positive or 0.');
        }
        this.setAttribute(attribute, String(n));
      },
    };
  }
  [InputProto, g.HTMLTextAreaElement && g.HTMLTextAreaElement.prototype].forEach(function (proto) {
    defineOn(proto, 'maxLength', lengthLimit('maxlength'));
    defineOn(proto, 'minLength', lengthLimit('minlength'));
  });
})();
