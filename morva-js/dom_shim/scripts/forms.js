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
})();
