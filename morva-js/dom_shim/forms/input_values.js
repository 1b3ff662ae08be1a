// Forms, after form_validation.js and in the scope of forms.js: an input's value by its type's value mode with each
// type's value sanitization, a checkbox's indeterminate flag, the cloning of an input's value, and the reflected
// content attributes of the form elements.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom;
  var scope = g.__morva_forms_scope;
  delete g.__morva_forms_scope;
  var tagOf = scope.tagOf, inputType = scope.inputType, inherited = scope.inherited, attrOrEmpty = scope.attrOrEmpty,
    pageLocation = scope.pageLocation, defineOn = scope.defineOn, invalidState = scope.invalidState,
    dateValue = scope.dateValue, TIME_TEXT = scope.TIME_TEXT, timeValue = scope.timeValue, weekValue = scope.weekValue,
    monthValue = scope.monthValue, floatValue = scope.floatValue, numericKinds = scope.numericKinds,
    limits = scope.limits, allowedStep = scope.allowedStep, stepBase = scope.stepBase,
    asciiTrimmed = scope.asciiTrimmed, tidy = scope.tidy, stepsFrom = scope.stepsFrom, InputProto = scope.InputProto,
    TextAreaProto = scope.TextAreaProto, disabledControl = scope.disabledControl;

  // ---- An input's value by its type's value mode, and the value sanitization algorithm of each type (HTML, "the
  // input element": value, default, default/on and filename modes) ----
  var defaultMode = { hidden: true, submit: true, image: true, reset: true, button: true };
  var defaultOnMode = { checkbox: true, radio: true };
  var floatOf = floatValue;
  function noLineBreaks(text) { return text.replace(/[\r\n]/g, ''); }
  function asciiTrim(text) { return text.replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, ''); }
  function validDate(text) { return !isNaN(dateValue(text)); }
  function validMonth(text) { return !isNaN(monthValue(text)); }
  function validWeek(text) { return !isNaN(weekValue(text)); }
  var TIME = TIME_TEXT;
  function validTime(text) { return !isNaN(timeValue(text)); }
  // A local date and time, normalized: "T" between them and the shortest time that keeps its value.
  function normalizedDateTime(text) {
    var m = /^(\d{4,}-\d{2}-\d{2})[T ](.*)$/.exec(text);
    if (!m || !validDate(m[1])) return '';
    var t = TIME.exec(m[2]);
    if (!t) return '';
    var time = t[1] + ':' + t[2];
    var seconds = t[3] === undefined ? 0 : Number(t[3]);
    var fraction = t[4] === undefined ? '' : t[4].replace(/0+$/, '');
    if (seconds !== 0 || fraction !== '') time += ':' + (t[3] === undefined ? '00' : t[3]);
    if (fraction !== '') time += '.' + fraction;
    return m[1] + 'T' + time;
  }
  // A range always has a value: the midpoint when none parses, kept within its limits and on its step.
  function rangeValue(el, text) {
    var kind = numericKinds.range;
    var range = limits(el, kind);
    var value = floatOf(text);
    if (isNaN(value)) value = range.min + (range.max - range.min) / 2;
    value = Math.min(Math.max(value, range.min), range.max);
    var size = allowedStep(el, kind);
    if (!isNaN(size)) {
      var base = stepBase(el, kind);
      var stepped = base + Math.round(stepsFrom(base, size, value)) * size;
      if (stepped > range.max) stepped -= size;
      if (stepped < range.min) stepped += size;
      value = tidy(stepped);
    }
    return String(value);
  }
  function sanitizedValue(el, type, text) {
    switch (type) {
      case 'text': case 'search': case 'tel': case 'password':
        return noLineBreaks(text);
      case 'url':
        return asciiTrim(noLineBreaks(text));
      case 'email':
        if (el.hasAttribute('multiple')) return text.split(',').map(function (v) { return asciiTrim(noLineBreaks(v)); }).join(',');
        return asciiTrim(noLineBreaks(text));
      case 'number':
        return isNaN(floatOf(text)) ? '' : text;
      case 'range':
        return rangeValue(el, text);
      case 'color':
        return /^#[0-9a-fA-F]{6}$/.test(text) ? text.toLowerCase() : '#000000';
      case 'date':
        return validDate(text) ? text : '';
      case 'month':
        return validMonth(text) ? text : '';
      case 'week':
        return validWeek(text) ? text : '';
      case 'time':
        return validTime(text) ? text : '';
      case 'datetime-local':
        return normalizedDateTime(text);
    }
    return text;
  }
  function valueMode(type) { return !defaultMode[type] && !defaultOnMode[type] && type !== 'file'; }
  function rawValue(el) { return typeof el.__getValue === 'function' ? String(el.__getValue()) : ''; }
  if (InputProto) {
    var previousValue = Object.getOwnPropertyDescriptor(InputProto, 'value');
    Object.defineProperty(InputProto, 'value', {
      get: function () {
        var type = inputType(this);
        if (defaultMode[type]) return attrOrEmpty(this, 'value');
        if (defaultOnMode[type]) {
          var own = this.getAttribute('value');
          return own === null ? 'on' : own;
        }
        if (type === 'file') {
          var files = this.files;
          return files && files.length ? 'C:\\fakepath\\' + files[0].name : '';
        }
        return sanitizedValue(this, type, rawValue(this));
      },
      set: function (value) {
        var type = inputType(this);
        var text = value === null ? '' : String(value);
        if (defaultMode[type] || defaultOnMode[type]) {
          this.setAttribute('value', text);
        } else if (type === 'file') {
          if (text !== '') throw invalidState('This input element accepts a filename, which may only be ' +
            'programmatically set to the empty string.');
          if (previousValue && previousValue.set) previousValue.set.call(this, '');
        } else if (previousValue && previousValue.set) {
          previousValue.set.call(this, sanitizedValue(this, type, text));
        }
      },
      enumerable: true,
      configurable: true,
    });
  }
  // A change of type between two types in the value mode runs the new type's sanitization over the value, which
  // then stays sanitized when the type changes back.
  // A checkbox's indeterminate flag is the script's alone; activating the checkbox clears it (restored when the
  // click is cancelled).
  var indeterminates = new WeakMap();
  defineOn(InputProto, 'indeterminate', {
    get: function () { return indeterminates.get(this) === true; },
    set: function (value) { indeterminates.set(this, !!value); },
  });
  var elementClick = InputProto && inherited(InputProto, 'click');
  if (elementClick && typeof elementClick.value === 'function') {
    defineOn(InputProto, 'click', {
      value: function () {
        if (inputType(this) !== 'checkbox' || disabledControl(this)) return elementClick.value.call(this);
        var before = indeterminates.get(this);
        var checked = this.checked;
        indeterminates.set(this, false);
        elementClick.value.call(this);
        if (this.checked === checked) indeterminates.set(this, before);
      },
      writable: true,
    });
  }
  var elementType = InputProto && inherited(InputProto, 'type');
  if (elementType && elementType.get && elementType.set && previousValue && previousValue.set) {
    Object.defineProperty(InputProto, 'type', {
      get: elementType.get,
      set: function (value) {
        var before = inputType(this);
        elementType.set.call(this, value);
        var after = inputType(this);
        if (before === after || !valueMode(before) || !valueMode(after)) return;
        var raw = rawValue(this);
        var clean = sanitizedValue(this, after, raw);
        if (clean !== raw) previousValue.set.call(this, clean);
      },
      enumerable: true,
      configurable: true,
    });
  }
  if (TextAreaProto) {
    defineOn(TextAreaProto, 'type', { get: function () { return 'textarea'; } });
  }

  // A clone of an input takes its value and checkedness (HTML, the input element's cloning steps), which the
  // tree's copy does not carry.
  function copyInputState(from, to) {
    if (to.checked !== from.checked) to.checked = from.checked;
    var type = inputType(from);
    if (!defaultMode[type] && !defaultOnMode[type] && type !== 'file' && to.value !== from.value) to.value = from.value;
  }
  D.copyControlStates = function (from, to, deep) {
    if (tagOf(from) === 'INPUT') copyInputState(from, to);
    if (!deep || typeof from.querySelectorAll !== 'function' || !from.firstChild) return;
    var a = from.querySelectorAll('input');
    if (a.length === 0) return;
    var b = to.querySelectorAll('input');
    for (var i = 0; i < a.length && i < b.length; i++) copyInputState(a[i], b[i]);
  };

  // ---- Reflected content attributes of the form elements (HTML's reflection rules: strings as they stand,
  // booleans by presence, URLs resolved, limited enumerated values, and non-negative integers with defaults) ----
  function stringReflection(attribute) {
    return {
      get: function () { return attrOrEmpty(this, attribute); },
      set: function (value) { this.setAttribute(attribute, String(value)); },
    };
  }
  function booleanReflection(attribute) {
    return {
      get: function () { return this.hasAttribute(attribute); },
      set: function (value) {
        if (value) this.setAttribute(attribute, '');
        else this.removeAttribute(attribute);
      },
    };
  }
  function urlReflection(attribute) {
    return {
      get: function () {
        var value = this.getAttribute(attribute);
        if (value === null) return '';
        try {
          return new URL(value, g.document && g.document.baseURI ? g.document.baseURI : pageLocation()).href;
        } catch (e) {
          return value;
        }
      },
      set: function (value) { this.setAttribute(attribute, String(value)); },
    };
  }
  function enumeratedReflection(attribute, keywords, missing, invalid) {
    return {
      get: function () {
        var value = this.getAttribute(attribute);
        if (value === null) return missing;
        var lower = value.toLowerCase();
        return keywords.indexOf(lower) >= 0 ? lower : invalid;
      },
      set: function (value) { this.setAttribute(attribute, String(value)); },
    };
  }
  // An unsigned long: a valid non-negative integer in range, else `fallback` (a value of 0 too when `positive`).
  // `positive` "fallback": zero is written as the default rather than refused.
  function unsignedReflection(attribute, fallback, positive) {
    return {
      get: function () {
        var match = /^[\t\n\f\r ]*\+?(\d+)/.exec(this.getAttribute(attribute) || '');
        var n = match ? Number(match[1]) : NaN;
        if (isNaN(n) || n > 2147483647 || (positive && n === 0)) return fallback;
        return n;
      },
      set: function (value) {
        var n = Number(value) >>> 0;
        if (positive === 'fallback' && n === 0) n = fallback;
        if (positive && n === 0) {
          throw D.errorFromText('IndexSizeError: The value provided is 0, which is not a positive number.');
        }
        this.setAttribute(attribute, String(n > 2147483647 ? fallback : n));
      },
    };
  }
  // A control's autocomplete member: the attribute's tokens in lower case when they are "on" or "off" alone (never
  // on a hidden input) or a run of autofill details (a section, shipping or billing, a contact kind for the
  // contact fields, the field name, webauthn); "" for anything else.
  var autofillFields = ('name honorific-prefix given-name additional-name family-name honorific-suffix nickname ' +
    'username new-password current-password one-time-code organization-title organization street-address ' +
    'address-line1 address-line2 address-line3 address-level4 address-level3 address-level2 address-level1 ' +
    'country country-name postal-code cc-name cc-given-name cc-additional-name cc-family-name cc-number cc-exp ' +
    'cc-exp-month cc-exp-year cc-csc cc-type transaction-currency transaction-amount language bday bday-day ' +
    'bday-month bday-year sex url photo').split(' ');
  var contactFields = ('tel tel-country-code tel-national tel-area-code tel-local tel-local-prefix ' +
    'tel-local-suffix tel-extension email impp').split(' ');
  function autofillValue(el) {
    var text = el.getAttribute('autocomplete');
    if (text === null) return '';
    var tokens = asciiTrimmed(text).toLowerCase().split(/[\t\n\f\r ]+/).filter(Boolean);
    if (tokens.length === 1 && (tokens[0] === 'on' || tokens[0] === 'off')) {
      return tagOf(el) === 'INPUT' && inputType(el) === 'hidden' ? '' : tokens[0];
    }
    var i = tokens.length - 1;
    if (tokens[i] === 'webauthn') i--;
    var field = tokens[i--];
    if (field === undefined) return '';
    var contact = contactFields.indexOf(field) >= 0;
    if (!contact && autofillFields.indexOf(field) < 0) return '';
    if (contact && /^(home|work|mobile|fax|pager)$/.test(tokens[i])) i--;
    if (tokens[i] === 'shipping' || tokens[i] === 'billing') i--;
    if (i >= 0 && tokens[i].indexOf('section-') === 0) i--;
    return i < 0 ? tokens.join(' ') : '';
  }
  var autocomplete = {
    get: function () { return autofillValue(this); },
    set: function (value) { this.setAttribute('autocomplete', String(value)); },
  };
  var methods = ['get', 'post', 'dialog'];
  var enctypes = ['application/x-www-form-urlencoded', 'multipart/form-data', 'text/plain'];
  function submitterAttributes() {
    return {
      formAction: {
        get: function () {
          var value = this.getAttribute('formaction');
          if (value === null || value === '') return pageLocation();
          try {
            return new URL(value, pageLocation()).href;
          } catch (e) {
            return value;
          }
        },
        set: function (value) { this.setAttribute('formaction', String(value)); },
      },
      formEnctype: enumeratedReflection('formenctype', enctypes, '', 'application/x-www-form-urlencoded'),
      formMethod: enumeratedReflection('formmethod', methods, '', 'get'),
      formNoValidate: booleanReflection('formnovalidate'),
      formTarget: stringReflection('formtarget'),
    };
  }
  var reflections = {
    HTMLInputElement: Object.assign({
      accept: stringReflection('accept'),
      alt: stringReflection('alt'),
      autocomplete: autocomplete,
      defaultChecked: booleanReflection('checked'),
      dirName: stringReflection('dirname'),
      height: unsignedReflection('height', 0, false),
      max: stringReflection('max'),
      min: stringReflection('min'),
      multiple: booleanReflection('multiple'),
      pattern: stringReflection('pattern'),
      placeholder: stringReflection('placeholder'),
      readOnly: booleanReflection('readonly'),
      required: booleanReflection('required'),
      size: unsignedReflection('size', 20, true),
      src: urlReflection('src'),
      step: stringReflection('step'),
      width: unsignedReflection('width', 0, false),
    }, submitterAttributes()),
    HTMLButtonElement: Object.assign({
      value: stringReflection('value'),
    }, submitterAttributes()),
    HTMLTextAreaElement: {
      autocomplete: autocomplete,
      cols: unsignedReflection('cols', 20, 'fallback'),
      dirName: stringReflection('dirname'),
      placeholder: stringReflection('placeholder'),
      readOnly: booleanReflection('readonly'),
      required: booleanReflection('required'),
      rows: unsignedReflection('rows', 2, 'fallback'),
      wrap: stringReflection('wrap'),
    },
    HTMLSelectElement: {
      autocomplete: autocomplete,
      multiple: booleanReflection('multiple'),
      required: booleanReflection('required'),
      size: unsignedReflection('size', 0, false),
    },
    HTMLFormElement: {
      acceptCharset: stringReflection('accept-charset'),
      autocomplete: enumeratedReflection('autocomplete', ['on', 'off'], 'on', 'on'),
      enctype: enumeratedReflection('enctype', enctypes, 'application/x-www-form-urlencoded',
        'application/x-www-form-urlencoded'),
      encoding: enumeratedReflection('enctype', enctypes, 'application/x-www-form-urlencoded',
        'application/x-www-form-urlencoded'),
      method: enumeratedReflection('method', methods, 'get', 'get'),
      noValidate: booleanReflection('novalidate'),
    },
    HTMLOptGroupElement: { disabled: booleanReflection('disabled'), label: stringReflection('label') },
    HTMLOptionElement: { disabled: booleanReflection('disabled') },
    HTMLFieldSetElement: {
      disabled: booleanReflection('disabled'),
      type: { get: function () { return 'fieldset'; } },
    },
    HTMLLabelElement: { htmlFor: stringReflection('for') },
  };
  Object.keys(reflections).forEach(function (name) {
    var proto = g[name] && g[name].prototype;
    if (!proto) return;
    var members = reflections[name];
    Object.keys(members).forEach(function (member) {
      var descriptor = members[member];
      descriptor.enumerable = true;
      descriptor.configurable = true;
      Object.defineProperty(proto, member, descriptor);
    });
  });
})();
