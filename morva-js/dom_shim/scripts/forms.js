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
  var controls = { INPUT: true, BUTTON: true, SELECT: true, TEXTAREA: true, OUTPUT: true };

  // An output's value is its text; its default value follows the text until a script sets the value, then it is
  // kept apart (HTML, "the output element": the default value override).
  var outputDefaults = new WeakMap();
  var outputMembers = {
    type: { get: function () { return 'output'; }, enumerable: true, configurable: true },
    value: {
      get: function () { return this.textContent; },
      set: function (value) {
        if (!outputDefaults.has(this)) outputDefaults.set(this, this.textContent);
        this.textContent = String(value);
      },
      enumerable: true,
      configurable: true,
    },
    defaultValue: {
      get: function () { return outputDefaults.has(this) ? outputDefaults.get(this) : this.textContent; },
      set: function (value) {
        if (outputDefaults.has(this)) outputDefaults.set(this, String(value));
        else this.textContent = String(value);
      },
      enumerable: true,
      configurable: true,
    },
  };

  // They take the place of the generic element members on the output interface.
  var OutputProto = g.HTMLOutputElement && g.HTMLOutputElement.prototype;
  if (OutputProto) {
    Object.keys(outputMembers).forEach(function (member) {
      Object.defineProperty(OutputProto, member, outputMembers[member]);
    });
  }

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
  // A text area's default value is its own text children; its value follows them until a script or the user
  // sets it, and reads with every CR LF and lone CR as LF (HTML, "the textarea element": raw and API value).
  var TextAreaProto = g.HTMLTextAreaElement && g.HTMLTextAreaElement.prototype;
  var scriptValues = new WeakSet();
  function childText(el) {
    return Array.prototype.reduce.call(el.childNodes || [], function (text, child) {
      return child.nodeType === 3 ? text + String(child.data) : text;
    }, '');
  }
  function lineFeeds(text) { return text.replace(/\r\n?/g, '\n'); }
  if (TextAreaProto) {
    Object.defineProperty(TextAreaProto, 'defaultValue', {
      get: function () { return childText(this); },
      set: function (value) { this.textContent = value === null ? '' : String(value); },
      enumerable: true,
      configurable: true,
    });
    Object.defineProperty(TextAreaProto, 'value', {
      get: function () {
        var host = typeof this.__getValue === 'function' ? String(this.__getValue()) : '';
        return lineFeeds(scriptValues.has(this) || host !== '' ? host : childText(this));
      },
      set: function (value) {
        scriptValues.add(this);
        if (typeof this.__setValue === 'function') {
          this.__setValue(lineFeeds(value === null || value === undefined ? '' : String(value)));
        }
      },
      enumerable: true,
      configurable: true,
    });
  }
  defineOn(TextAreaProto, 'textLength', {
    get: function () { return String(this.value).length; },
  });
  // select.add (element, before): before is an element of the select, an option's index, or null for the end.
  defineOn(g.HTMLSelectElement && g.HTMLSelectElement.prototype, 'add', {
    value: function (element, before) {
      var tag = tagOf(element);
      if (tag !== 'OPTION' && tag !== 'OPTGROUP') throw new TypeError('select.add needs an option or optgroup');
      for (var node = this; node; node = node.parentNode) {
        if (node === element) {
          throw D.errorFromText('HierarchyRequestError: The new child element contains the parent.');
        }
      }
      var reference = null;
      if (before !== null && typeof before === 'object') {
        var inside = false;
        for (var up = before.parentNode; up && !inside; up = up.parentNode) inside = up === this;
        if (!inside) {
          throw D.errorFromText('NotFoundError: The node before which the new node is to be inserted is not in ' +
            'this select.');
        }
        reference = before;
      } else if (before !== null && before !== undefined) {
        var index = Number(before) | 0;
        reference = this.options && index >= 0 && index < this.options.length ? this.options[index] : null;
      }
      if (reference === element) return;
      var parent = reference ? reference.parentNode : this;
      parent.insertBefore(element, reference);
    },
    writable: true,
  });
  [InputProto, g.HTMLTextAreaElement && g.HTMLTextAreaElement.prototype].forEach(function (proto) {
    defineOn(proto, 'maxLength', lengthLimit('maxlength'));
    defineOn(proto, 'minLength', lengthLimit('minlength'));
  });

  // ---- Constraint validation (HTML, "the constraint validation API") ----
  var FLAGS = ['valueMissing', 'typeMismatch', 'patternMismatch', 'tooLong', 'tooShort', 'rangeUnderflow',
    'rangeOverflow', 'stepMismatch', 'badInput', 'customError'];
  var MESSAGES = {
    valueMissing: 'Please fill out this field.',
    typeMismatch: 'Please enter a valid value.',
    patternMismatch: 'Please match the requested format.',
    rangeUnderflow: 'Value must be greater than or equal to the minimum.',
    rangeOverflow: 'Value must be less than or equal to the maximum.',
    stepMismatch: 'Please enter a valid value.',
  };
  var requiredTypes = { text: true, search: true, url: true, tel: true, email: true, password: true, date: true,
    month: true, week: true, time: true, 'datetime-local': true, number: true, checkbox: true, radio: true,
    file: true };
  var patternTypes = { text: true, search: true, url: true, tel: true, email: true, password: true };
  var readonlyTypes = { text: true, search: true, url: true, tel: true, email: true, password: true, date: true,
    month: true, week: true, time: true, 'datetime-local': true, number: true };
  var EMAIL = /^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$/;
  var customMessages = new WeakMap();
  var validityStates = new WeakMap();

  function inputType(el) { return tagOf(el) === 'INPUT' ? String(el.type).toLowerCase() : ''; }
  // Disabled by its own attribute or by a disabled fieldset ancestor, unless inside that fieldset's first legend.
  function disabledControl(el) {
    if (el.hasAttribute('disabled')) return true;
    var child = el;
    for (var node = el.parentNode; node && node.nodeType === 1; child = node, node = node.parentNode) {
      if (tagOf(node) !== 'FIELDSET' || !node.hasAttribute('disabled')) continue;
      var legend = Array.prototype.find.call(node.children || [], function (c) { return tagOf(c) === 'LEGEND'; });
      if (child !== legend) return true;
    }
    return false;
  }
  function inDatalist(el) {
    for (var node = el.parentNode; node; node = node.parentNode) if (tagOf(node) === 'DATALIST') return true;
    return false;
  }
  function willValidate(el) {
    var tag = tagOf(el);
    if (tag === 'INPUT') {
      var type = inputType(el);
      if (barred[type] || (readonlyTypes[type] && el.hasAttribute('readonly'))) return false;
    } else if (tag === 'BUTTON') {
      var buttonType = String(el.getAttribute('type') || '').toLowerCase();
      if (buttonType === 'reset' || buttonType === 'button') return false;
    } else if (tag === 'TEXTAREA') {
      if (el.hasAttribute('readonly')) return false;
    } else if (tag !== 'SELECT') {
      return false;
    }
    return !disabledControl(el) && !inDatalist(el);
  }
  // The elements matching `selector` in the tree `el` is in.
  function inSameTree(el, selector) {
    // The tree's root node short of a document: what the document holds is its document element's.
    var root = el;
    while (root.parentNode && root.parentNode.nodeType !== 9) root = root.parentNode;
    return typeof root.querySelectorAll === 'function' ? Array.from(root.querySelectorAll(selector)) : [];
  }
  function radioGroup(el) {
    var name = el.getAttribute('name');
    if (!name) return [el];
    var owner = formOwner(el);
    var all = inSameTree(el, 'input');
    var group = all.filter(function (other) {
      return inputType(other) === 'radio' && other.getAttribute('name') === name && formOwner(other) === owner;
    });
    return group.indexOf(el) >= 0 ? group : [el];
  }
  // Whether `pattern` (compiled as a whole-value "v"-flag expression, "u" where the engine lacks "v") refuses
  // `value`; a pattern that does not compile refuses nothing.
  function patternRefuses(pattern, value) {
    var source = '^(?:' + pattern + ')$';
    var re = null;
    ['v', 'u'].some(function (flag) {
      try {
        re = new RegExp(source, flag);
        return true;
      } catch (e) {
        return e instanceof SyntaxError && /flag/i.test(String(e.message)) ? false : true;
      }
    });
    return re !== null && !re.test(value);
  }
  function placeholderLabelSelected(select) {
    if (select.hasAttribute('multiple') || numberOf(select.getAttribute('size'), 1) > 1) return false;
    var first = select.options && select.options.length ? select.options[0] : null;
    return !!first && first.parentNode === select && first.value === '' && select.selectedIndex === 0;
  }
  function stepBase(el) {
    var min = numberOf(el.getAttribute('min'), NaN);
    if (!isNaN(min)) return min;
    return numberOf(el.getAttribute('value'), 0);
  }
  // The flags of one control, computed from its state now.
  function validityFlags(el) {
    var flags = {};
    FLAGS.forEach(function (flag) { flags[flag] = false; });
    var message = customMessages.get(el);
    flags.customError = message !== undefined && message !== '';
    var tag = tagOf(el);
    var required = el.hasAttribute('required');
    if (tag === 'SELECT') {
      flags.valueMissing = required && (el.selectedIndex < 0 || placeholderLabelSelected(el));
    } else if (tag === 'TEXTAREA') {
      flags.valueMissing = required && !el.hasAttribute('readonly') && !disabledControl(el) && el.value === '';
    } else if (tag === 'INPUT') {
      var type = inputType(el);
      var value = String(el.value);
      if (type === 'radio') {
        // One required radio makes the whole group missing while none of it is checked.
        var group = radioGroup(el);
        flags.valueMissing = group.some(function (r) { return r.hasAttribute('required'); }) &&
          group.every(function (r) { return !r.checked; });
      } else if (required && requiredTypes[type]) {
        if (type === 'checkbox') {
          flags.valueMissing = !el.checked;
        } else if (type === 'file') {
          flags.valueMissing = !el.files || el.files.length === 0;
        } else {
          flags.valueMissing = value === '' && !el.hasAttribute('readonly') && !disabledControl(el);
        }
      }
      if (value !== '') {
        var values = type === 'email' && el.hasAttribute('multiple') ? value.split(',').map(function (v) {
          return v.trim();
        }) : [value];
        if (type === 'email') flags.typeMismatch = values.some(function (v) { return !EMAIL.test(v); });
        if (type === 'url') {
          try {
            new URL(value);
          } catch (e) {
            flags.typeMismatch = true;
          }
        }
        var pattern = el.getAttribute('pattern');
        if (pattern !== null && patternTypes[type]) {
          flags.patternMismatch = values.some(function (v) { return patternRefuses(pattern, v); });
        }
        var number = numberTypes[type] ? numberOf(value, NaN) : type === 'date' ? dateValue(value) : NaN;
        if (!isNaN(number)) {
          var parse = type === 'date' ? dateValue : function (text) { return numberOf(text, NaN); };
          var min = parse(el.getAttribute('min') || '');
          var max = parse(el.getAttribute('max') || '');
          flags.rangeUnderflow = !isNaN(min) && number < min;
          flags.rangeOverflow = !isNaN(max) && number > max;
          var stepText = String(el.getAttribute('step') || '').toLowerCase();
          if (numberTypes[type] && stepText !== 'any') {
            var size = numberOf(stepText, 1);
            if (!(size > 0)) size = 1;
            var steps = (number - stepBase(el)) / size;
            flags.stepMismatch = Math.abs(steps - Math.round(steps)) > 1e-9;
          }
        }
      }
    }
    return flags;
  }

  function ValidityState() { throw new TypeError('Illegal constructor'); }
  FLAGS.forEach(function (flag) {
    Object.defineProperty(ValidityState.prototype, flag, {
      get: function () {
        var el = validityStates.get(this);
        if (!el) throw new TypeError('Illegal invocation');
        return validityFlags(el)[flag];
      },
      enumerable: true,
      configurable: true,
    });
  });
  Object.defineProperty(ValidityState.prototype, 'valid', {
    get: function () {
      var el = validityStates.get(this);
      if (!el) throw new TypeError('Illegal invocation');
      var flags = validityFlags(el);
      return FLAGS.every(function (flag) { return !flags[flag]; });
    },
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(ValidityState.prototype, Symbol.toStringTag, { value: 'ValidityState', configurable: true });
  g.ValidityState = ValidityState;

  function validityOf(el) {
    var state = el.__morva_validity;
    if (state && validityStates.get(state) === el) return state;
    state = Object.create(ValidityState.prototype);
    validityStates.set(state, el);
    Object.defineProperty(el, '__morva_validity', { value: state, configurable: true });
    return state;
  }
  function invalid(el) { return willValidate(el) && !validityOf(el).valid; }
  // Checks one control; an invalid one gets a cancelable "invalid" event.
  function checkControl(el) {
    if (!invalid(el)) return true;
    D.dispatchTreeEvent(el, new g.Event('invalid', { bubbles: false, cancelable: true }));
    return false;
  }
  var validationMembers = {
    willValidate: { get: function () { return willValidate(this); } },
    validity: { get: function () { return validityOf(this); } },
    validationMessage: {
      get: function () {
        if (!willValidate(this)) return '';
        var flags = validityFlags(this);
        if (flags.customError) return customMessages.get(this);
        var first = FLAGS.find(function (flag) { return flags[flag]; });
        return first ? MESSAGES[first] || 'Please enter a valid value.' : '';
      },
    },
    setCustomValidity: {
      value: function (message) {
        if (arguments.length < 1) throw new TypeError('setCustomValidity needs a message');
        customMessages.set(this, String(message));
      },
      writable: true,
    },
    checkValidity: { value: function () { return checkControl(this); }, writable: true },
    reportValidity: { value: function () { return checkControl(this); }, writable: true },
  };
  ['HTMLInputElement', 'HTMLSelectElement', 'HTMLTextAreaElement', 'HTMLButtonElement', 'HTMLOutputElement',
    'HTMLFieldSetElement', 'HTMLObjectElement'].forEach(function (name) {
    var proto = g[name] && g[name].prototype;
    Object.keys(validationMembers).forEach(function (member) {
      var descriptor = Object.assign({}, validationMembers[member]);
      defineOn(proto, member, descriptor);
    });
  });
  // A form is valid when every control it owns is; each invalid one gets its "invalid" event.
  function checkForm(form) {
    var ok = true;
    inSameTree(form, 'input, select, textarea, button').forEach(function (control) {
      if (formOwner(control) === form && !checkControl(control)) ok = false;
    });
    return ok;
  }
  var FormProto = g.HTMLFormElement && g.HTMLFormElement.prototype;
  defineOn(FormProto, 'checkValidity', { value: function () { return checkForm(this); }, writable: true });
  defineOn(FormProto, 'reportValidity', { value: function () { return checkForm(this); }, writable: true });
})();
