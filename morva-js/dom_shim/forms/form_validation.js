// Forms, after forms.js and in its scope: constraint validation (`validity`, `checkValidity`, `reportValidity`,
// `setCustomValidity` and the `invalid` events) and a form's controls (`elements` as an HTMLFormControlsCollection,
// RadioNodeList, `length`, the form's named properties and `reset`).
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom;
  var scope = g.__morva_forms_scope;
  var tagOf = scope.tagOf, inputType = scope.inputType, formOwner = scope.formOwner, controls = scope.controls,
    outputDefaults = scope.outputDefaults, barred = scope.barred, defineOn = scope.defineOn, numberOf = scope.numberOf,
    numericFlags = scope.numericFlags, scriptValues = scope.scriptValues, childText = scope.childText;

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
  var EMAIL = /^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$/;
  var customMessages = new WeakMap();
  var validityStates = new WeakMap();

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
      // A read-only input of any type is barred, also one whose type the attribute does not otherwise apply to.
      if (barred[type] || el.hasAttribute('readonly')) return false;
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
        numericFlags(el, flags);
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
    var event = new g.Event('invalid', { bubbles: false, cancelable: true });
    if (typeof g.__morva_mark_trusted === 'function') g.__morva_mark_trusted(event, true);
    D.dispatchTreeEvent(el, event);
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

  // ---- A form's controls: `elements` (HTMLFormControlsCollection), RadioNodeList, `length` and `reset` (HTML,
  // "the form element" and "common idioms": listed elements, image buttons left out) ----
  // The form's listed elements in tree order, whichever tree they are in.
  function formControls(form) {
    return inSameTree(form, 'button, fieldset, input, object, output, select, textarea').filter(function (el) {
      return controls[tagOf(el)] && !(tagOf(el) === 'INPUT' && inputType(el) === 'image') && formOwner(el) === form;
    });
  }
  function matchesName(el, name) { return name !== '' && (el.id === name || el.getAttribute('name') === name); }
  function illegal() { throw new TypeError('Illegal constructor'); }
  var NodeListInterface = g.NodeList;
  var CollectionInterface = g.HTMLCollection;
  function RadioNodeList() { illegal(); }
  RadioNodeList.prototype = Object.create(NodeListInterface.prototype, {
    constructor: { value: RadioNodeList, writable: true, configurable: true },
  });
  Object.defineProperty(RadioNodeList.prototype, Symbol.toStringTag, { value: 'RadioNodeList', configurable: true });
  function HTMLFormControlsCollection() { illegal(); }
  HTMLFormControlsCollection.prototype = Object.create(CollectionInterface.prototype, {
    constructor: { value: HTMLFormControlsCollection, writable: true, configurable: true },
  });
  Object.defineProperty(HTMLFormControlsCollection.prototype, Symbol.toStringTag,
    { value: 'HTMLFormControlsCollection', configurable: true });
  var listItems = new WeakMap();
  function itemsOf(list) {
    var read = listItems.get(list);
    if (!read) throw new TypeError('Illegal invocation');
    return read();
  }
  function isIndex(key) { return typeof D.isArrayIndex === 'function' ? D.isArrayIndex(key) : /^\d+$/.test(key); }
  function cached(read) { return typeof D.cachedRead === 'function' ? D.cachedRead(read) : read; }
  // A live list over `read`, with indexed access and, for a collection, named access through `named`.
  function liveList(proto, read, named) {
    var target = Object.create(proto);
    var proxy = new Proxy(target, {
      get: function (t, key, receiver) {
        if (isIndex(key)) return read()[Number(key)];
        if (named && typeof key === 'string' && !(key in t)) {
          var found = named(key);
          if (found) return found;
        }
        return Reflect.get(t, key, receiver);
      },
      has: function (t, key) {
        if (isIndex(key)) return Number(key) < read().length;
        if (named && typeof key === 'string' && !(key in t) && named(key)) return true;
        return Reflect.has(t, key);
      },
      set: function (t, key, value, receiver) {
        if (isIndex(key)) return false;
        return Reflect.set(t, key, value, receiver);
      },
      ownKeys: function (t) {
        var keys = read().map(function (el, i) { return String(i); });
        return keys.concat(Reflect.ownKeys(t));
      },
      getOwnPropertyDescriptor: function (t, key) {
        if (isIndex(key)) {
          var item = read()[Number(key)];
          return item === undefined ? undefined : { value: item, writable: false, enumerable: true, configurable: true };
        }
        return Reflect.getOwnPropertyDescriptor(t, key);
      },
    });
    listItems.set(target, read);
    listItems.set(proxy, read);
    return proxy;
  }
  [RadioNodeList.prototype, HTMLFormControlsCollection.prototype].forEach(function (proto) {
    Object.defineProperty(proto, 'length', {
      get: function () { return itemsOf(this).length; }, enumerable: true, configurable: true,
    });
    Object.defineProperty(proto, 'item', {
      value: function (index) {
        var item = itemsOf(this)[Number(index) >>> 0];
        return item === undefined ? null : item;
      },
      writable: true, enumerable: true, configurable: true,
    });
    Object.defineProperty(proto, Symbol.iterator, {
      value: function () { return itemsOf(this).slice()[Symbol.iterator](); }, writable: true, configurable: true,
    });
  });
  ['forEach', 'entries', 'keys', 'values'].forEach(function (name) {
    Object.defineProperty(RadioNodeList.prototype, name, {
      value: function (fn, thisArg) {
        var items = itemsOf(this).slice();
        if (name === 'forEach') {
          for (var i = 0; i < items.length; i++) fn.call(thisArg, items[i], i, this);
          return undefined;
        }
        return items[name]();
      },
      writable: true, enumerable: true, configurable: true,
    });
  });
  function isRadio(el) { return tagOf(el) === 'INPUT' && inputType(el) === 'radio'; }
  // The value of the first checked radio button in the list ("on" for one without a value attribute), else "".
  Object.defineProperty(RadioNodeList.prototype, 'value', {
    get: function () {
      var checked = itemsOf(this).find(function (el) { return isRadio(el) && el.checked; });
      if (!checked) return '';
      var value = checked.getAttribute('value');
      return value === null ? 'on' : value;
    },
    set: function (value) {
      var text = String(value);
      var match = itemsOf(this).find(function (el) {
        var own = el.getAttribute('value');
        return isRadio(el) && (own === null ? 'on' : own) === text;
      });
      if (match) match.checked = true;
    },
    enumerable: true,
    configurable: true,
  });
  // The named item: one element, a live RadioNodeList when more than one has the name, else null.
  // The RadioNodeList of a name stays one object while the form lives.
  var radioLists = new WeakMap();
  // A form's listed controls, read again only after the tree or an attribute changed.
  var controlReads = new WeakMap();
  function controlsOf(form) {
    var read = controlReads.get(form);
    if (!read) {
      read = cached(function () { return formControls(form); });
      controlReads.set(form, read);
    }
    return read();
  }
  function namedControl(form, name) {
    var matches = controlsOf(form).filter(function (el) { return matchesName(el, name); });
    if (matches.length === 0) return null;
    if (matches.length === 1) return matches[0];
    var lists = radioLists.get(form);
    if (!lists) radioLists.set(form, lists = new Map());
    if (!lists.has(name)) {
      lists.set(name, liveList(RadioNodeList.prototype, cached(function () {
        return controlsOf(form).filter(function (el) { return matchesName(el, name); });
      }), null));
    }
    return lists.get(name);
  }
  Object.defineProperty(HTMLFormControlsCollection.prototype, 'namedItem', {
    value: function (name) {
      var holder = collectionForms.get(this);
      if (!holder) throw new TypeError('Illegal invocation');
      return namedControl(holder, String(name));
    },
    writable: true, enumerable: true, configurable: true,
  });
  var collectionForms = new WeakMap();
  function elementsOf(form) {
    if (form.__morva_elements) return form.__morva_elements;
    var read = function () { return controlsOf(form); };
    var collection = liveList(HTMLFormControlsCollection.prototype, read, function (name) {
      return name === '' ? null : namedControl(form, name);
    });
    collectionForms.set(collection, form);
    Object.defineProperty(form, '__morva_elements', { value: collection, configurable: true });
    return collection;
  }
  g.RadioNodeList = RadioNodeList;
  g.HTMLFormControlsCollection = HTMLFormControlsCollection;
  defineOn(FormProto, 'elements', { get: function () { return elementsOf(this); } });
  defineOn(FormProto, 'length', { get: function () { return controlsOf(this).length; } });
  // HTML, the form's named properties: `form.someName` is its control of that name or id (a RadioNodeList for
  // several), answered where a name is found nowhere else on the element; they sit in the prototype chain right
  // above HTMLFormElement's prototype, as a named properties object does.
  if (FormProto && typeof Proxy === 'function' && !FormProto.__morva_named_controls) {
    var above = Object.getPrototypeOf(FormProto);
    // Finding the controls reads members the element lacks; those reads go on up the chain.
    var naming = false;
    if (above) {
      Object.setPrototypeOf(FormProto, new Proxy(above, {
        get: function (target, key, receiver) {
          // A member the chain above has (getAttribute, addEventListener ...) is never a named control.
          if (Reflect.has(target, key)) return Reflect.get(target, key, receiver);
          if (!naming && typeof key === 'string' && key !== '' && key.indexOf('__') !== 0 && receiver !== FormProto &&
              typeof receiver === 'object' && receiver !== null && receiver instanceof g.HTMLFormElement) {
            naming = true;
            try {
              var found = namedControl(receiver, key);
              if (found) return found;
            } finally {
              naming = false;
            }
          }
          return Reflect.get(target, key, receiver);
        },
      }));
    }
    Object.defineProperty(FormProto, '__morva_named_controls', { value: true });
  }

  // Resetting a form: a cancelable "reset" event, then every control it owns back to its defaults.
  var resetting = new WeakSet();
  function resetControl(el) {
    var tag = tagOf(el);
    if (tag === 'OUTPUT') {
      el.value = el.defaultValue;
      outputDefaults.delete(el);
    } else if (tag === 'TEXTAREA') {
      scriptValues.delete(el);
      if (typeof el.__setValue === 'function') el.__setValue(childText(el));
    } else if (tag === 'SELECT') {
      var options = el.options ? Array.from(el.options) : [];
      if (el.multiple) {
        options.forEach(function (option) { option.selected = option.defaultSelected; });
      } else {
        // The last option marked selected wins; with none, the first one that is not disabled.
        var chosen = -1;
        options.forEach(function (option, i) { if (option.defaultSelected) chosen = i; });
        if (chosen < 0) chosen = options.findIndex(function (option) { return !option.disabled; });
        el.selectedIndex = chosen;
      }
    } else if (tag === 'INPUT' && el.__node_id !== undefined) {
      D.callNative('__morva_el_resetControl', [el.__node_id], undefined);
      if (inputType(el) === 'file' && typeof D.setInputFiles === 'function') D.setInputFiles(el, []);
    }
  }
  defineOn(FormProto, 'reset', {
    value: function () {
      if (resetting.has(this)) return;
      resetting.add(this);
      try {
        var event = new g.Event('reset', { bubbles: true, cancelable: true });
        if (D.dispatchTreeEvent(this, event)) formControls(this).forEach(resetControl);
      } finally {
        resetting.delete(this);
      }
    },
    writable: true,
  });
  // What the scripts after this one take of its scope.
  scope.disabledControl = disabledControl;
})();
