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
  var controls = { INPUT: true, BUTTON: true, SELECT: true, TEXTAREA: true, OUTPUT: true, FIELDSET: true,
    OBJECT: true };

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
  var DAY = 86400000;
  function pad(n, width) {
    var text = String(Math.abs(n));
    while (text.length < width) text = '0' + text;
    return (n < 0 ? '-' : '') + text;
  }
  // A "valid date string" as a time value at UTC midnight, else NaN.
  function dateValue(text) {
    var match = /^(\d{4,})-(\d{2})-(\d{2})$/.exec(String(text));
    if (!match || Number(match[1]) <= 0) return NaN;
    var time = Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
    var date = new Date(time);
    if (Number(match[1]) < 100) date.setUTCFullYear(Number(match[1]));
    time = date.getTime();
    return date.getUTCDate() === Number(match[3]) && date.getUTCMonth() === Number(match[2]) - 1 ? time : NaN;
  }
  function dateText(time) {
    var d = new Date(time);
    return pad(d.getUTCFullYear(), 4) + '-' + pad(d.getUTCMonth() + 1, 2) + '-' + pad(d.getUTCDate(), 2);
  }
  var TIME_TEXT = /^([01]\d|2[0-3]):([0-5]\d)(?::([0-5]\d)(?:\.(\d{1,3}))?)?$/;
  // A "valid time string" as milliseconds after midnight, else NaN.
  function timeValue(text) {
    var t = TIME_TEXT.exec(String(text));
    if (!t) return NaN;
    var ms = t[4] === undefined ? 0 : Number((t[4] + '00').slice(0, 3));
    return ((Number(t[1]) * 60 + Number(t[2])) * 60 + Number(t[3] || 0)) * 1000 + ms;
  }
  // The time string for milliseconds after midnight: seconds and fraction only where they are not zero, the
  // fraction in three digits (`shortest`: without its trailing zeros, as a normalized date and time has it).
  function timeText(ms, shortest) {
    ms = ((Math.round(ms) % DAY) + DAY) % DAY;
    var text = pad(Math.floor(ms / 3600000), 2) + ':' + pad(Math.floor(ms / 60000) % 60, 2);
    var seconds = Math.floor(ms / 1000) % 60;
    var fraction = ms % 1000;
    if (seconds !== 0 || fraction !== 0) text += ':' + pad(seconds, 2);
    if (fraction !== 0) text += '.' + (shortest ? pad(fraction, 3).replace(/0+$/, '') : pad(fraction, 3));
    return text;
  }
  function weeksIn(year) {
    var day = new Date(Date.UTC(year, 0, 1)).getUTCDay();
    var leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
    return day === 4 || (leap && day === 3) ? 53 : 52;
  }
  // The Monday that starts week 1 of `year`: the week holding 4 January.
  function firstMonday(year) {
    var jan4 = Date.UTC(year, 0, 4);
    return jan4 - ((new Date(jan4).getUTCDay() + 6) % 7) * DAY;
  }
  // A "valid week string" as the time value of its Monday at UTC midnight, else NaN.
  function weekValue(text) {
    var m = /^(\d{4,})-W(\d{2})$/.exec(String(text));
    if (!m || Number(m[1]) <= 0 || Number(m[2]) < 1 || Number(m[2]) > weeksIn(Number(m[1]))) return NaN;
    return firstMonday(Number(m[1])) + (Number(m[2]) - 1) * 7 * DAY;
  }
  function weekText(time) {
    var monday = time - ((new Date(time).getUTCDay() + 6) % 7) * DAY;
    var year = new Date(monday + 3 * DAY).getUTCFullYear();
    return pad(year, 4) + '-W' + pad(Math.round((monday - firstMonday(year)) / (7 * DAY)) + 1, 2);
  }
  // A "valid month string" as months since January 1970, else NaN.
  function monthValue(text) {
    var m = /^(\d{4,})-(\d{2})$/.exec(String(text));
    if (!m || Number(m[1]) <= 0 || Number(m[2]) < 1 || Number(m[2]) > 12) return NaN;
    return (Number(m[1]) - 1970) * 12 + Number(m[2]) - 1;
  }
  function monthText(months) {
    var year = 1970 + Math.floor(months / 12);
    return pad(year, 4) + '-' + pad(months - (year - 1970) * 12 + 1, 2);
  }
  function dateTimeValue(text) {
    var m = /^(\d{4,}-\d{2}-\d{2})[T ](.*)$/.exec(String(text));
    if (!m) return NaN;
    return dateValue(m[1]) + timeValue(m[2]);
  }
  function dateTimeText(time) {
    return dateText(time) + 'T' + timeText(((time % DAY) + DAY) % DAY, true);
  }
  // A valid floating-point number (no leading "+", no surrounding space, no "Infinity" or hex), else NaN.
  function floatValue(text) {
    return /^-?(?:\d+(?:\.\d+)?|\.\d+)(?:[eE][-+]?\d+)?$/.test(String(text)) ? Number(text) : NaN;
  }
  function numberText(n) { return String(n); }
  // Each numeric and date type: how its value reads as a number and back, its default step, the step's scale,
  // the default step base, and whether it has a date form (HTML, the input element's states).
  var numericKinds = {
    number: { parse: floatValue, text: numberText, step: 1, scale: 1, base: 0 },
    range: { parse: floatValue, text: numberText, step: 1, scale: 1, base: 0 },
    date: { parse: dateValue, text: dateText, step: 1, scale: DAY, base: 0, date: true },
    month: { parse: monthValue, text: monthText, step: 1, scale: 1, base: 0, date: true },
    week: { parse: weekValue, text: weekText, step: 1, scale: 7 * DAY, base: -259200000, date: true },
    time: { parse: timeValue, text: function (ms) { return timeText(ms, false); }, step: 60, scale: 1000, base: 0, date: true },
    'datetime-local': { parse: dateTimeValue, text: dateTimeText, step: 60, scale: 1000, base: 0 },
  };
  function kindOf(input) { return numericKinds[String(input.type)] || null; }
  // A month's number from a time value, and back: valueAsDate speaks time values for every date type.
  function fromDate(kind, time) {
    if (kind.parse !== monthValue) return time;
    var d = new Date(time);
    return (d.getUTCFullYear() - 1970) * 12 + d.getUTCMonth();
  }
  function toDate(kind, n) {
    if (kind.parse !== monthValue) return n;
    var year = 1970 + Math.floor(n / 12);
    return Date.UTC(year, n - (year - 1970) * 12, 1);
  }
  function attributeNumber(input, kind, name) {
    var text = input.getAttribute(name);
    return text === null ? NaN : kind.parse(text);
  }
  // The minimum and maximum (a range's defaults 0 and 100, its maximum never below its minimum).
  function limits(input, kind) {
    var min = attributeNumber(input, kind, 'min');
    var max = attributeNumber(input, kind, 'max');
    if (input.type === 'range') {
      if (isNaN(min)) min = 0;
      if (isNaN(max)) max = 100;
      if (max < min) max = min;
    }
    return { min: min, max: max };
  }
  // The allowed value step (NaN for "any") and the step base.
  function allowedStep(input, kind) {
    var text = input.getAttribute('step');
    if (text !== null && asciiTrimmed(text).toLowerCase() === 'any') return NaN;
    var size = text === null ? NaN : parseFloat(text);
    if (!(size > 0) || !isFinite(size)) return kind.step * kind.scale;
    if (kind.parse === monthValue || kind.parse === dateValue || kind.parse === weekValue) {
      size = Math.max(1, Math.round(size));
    }
    return size * kind.scale;
  }
  function stepBase(input, kind) {
    var min = attributeNumber(input, kind, 'min');
    if (!isNaN(min)) return min;
    var value = attributeNumber(input, kind, 'value');
    return isNaN(value) ? kind.base : value;
  }
  function asciiTrimmed(text) { return String(text).replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, ''); }
  // Rounds away the binary noise that adding decimal steps leaves.
  function tidy(n) { return Number(n.toPrecision(15)); }
  function stepsFrom(base, size, n) { return (n - base) / size; }
  // A number's shortest decimal form as an integer and a power of ten, or null for one that has none.
  function decimal(n) {
    var m = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(n));
    if (!m) return null;
    var fraction = m[3] || '';
    var digits = BigInt(m[2] + fraction);
    return { digits: m[1] ? -digits : digits, exponent: (m[4] ? Number(m[4]) : 0) - fraction.length };
  }
  // Whether n is a whole number of steps from the base, counted in decimal as the values are written: binary
  // fractions would find 3.6 off a step of 0.003, and would lose the remainder of 17 over a step of 3e-15.
  function onStep(base, size, n) {
    var parts = [decimal(n), decimal(base), decimal(size)];
    if (parts.some(function (p) { return p === null; })) {
      var steps = stepsFrom(base, size, n);
      return Math.abs(steps - Math.round(steps)) <= 1e-9 * Math.max(1, Math.abs(steps));
    }
    var least = Math.min(parts[0].exponent, parts[1].exponent, parts[2].exponent);
    var scaled = parts.map(function (p) { return p.digits * 10n ** BigInt(p.exponent - least); });
    return scaled[2] === 0n || (scaled[0] - scaled[1]) % scaled[2] === 0n;
  }
  var InputProto = g.HTMLInputElement && g.HTMLInputElement.prototype;
  defineOn(InputProto, 'valueAsNumber', {
    get: function () {
      var kind = kindOf(this);
      return kind ? kind.parse(this.value) : NaN;
    },
    set: function (value) {
      var n = Number(value);
      if (n === Infinity || n === -Infinity) throw new TypeError('The value provided is infinite.');
      var kind = kindOf(this);
      if (!kind) throw invalidState('This input element does not support Number values.');
      this.value = isNaN(n) ? '' : kind.text(n);
    },
  });
  defineOn(InputProto, 'valueAsDate', {
    get: function () {
      var kind = kindOf(this);
      if (!kind || !kind.date) return null;
      var n = kind.parse(this.value);
      return isNaN(n) ? null : new Date(toDate(kind, n));
    },
    set: function (value) {
      var kind = kindOf(this);
      if (!kind || !kind.date) throw invalidState('This input element does not support Date values.');
      if (value !== null && !(value instanceof Date)) throw new TypeError('The value provided is not a Date.');
      var time = value === null ? NaN : value.getTime();
      this.value = isNaN(time) ? '' : kind.text(fromDate(kind, time));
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
  // stepUp and stepDown (HTML, "common input element APIs"): a value off the step moves to the next value on it
  // in the direction asked; the result is kept within min and max, and never moves against that direction.
  function step(input, count, up) {
    var kind = kindOf(input);
    if (!kind) throw invalidState('This form element does not support stepping.');
    var size = allowedStep(input, kind);
    if (isNaN(size)) throw invalidState('This form element does not have an allowed value step.');
    var range = limits(input, kind);
    if (input.type === 'time') {
      // A time steps within one day.
      if (isNaN(range.min)) range.min = 0;
      if (isNaN(range.max)) range.max = DAY - 1;
    }
    if (range.min > range.max) return;
    var base = stepBase(input, kind);
    if (!isNaN(range.min)) {
      var firstOnStep = base + Math.ceil(tidy(stepsFrom(base, size, range.min))) * size;
      if (!isNaN(range.max) && firstOnStep > range.max) return;
    }
    var value = kind.parse(input.value);
    // An empty value steps from 0 and may land anywhere within the limits.
    var before = value;
    if (isNaN(value)) value = 0;
    if (!onStep(base, size, value) && count !== 0) {
      // A value off the steps moves to the nearest step in the direction asked, which counts as one step.
      var steps = stepsFrom(base, size, value);
      value = base + (up ? Math.ceil(steps) : Math.floor(steps)) * size;
      count--;
    }
    value += size * count * (up ? 1 : -1);
    if (!isNaN(range.min) && value < range.min) {
      value = base + Math.ceil(tidy(stepsFrom(base, size, range.min))) * size;
    }
    if (!isNaN(range.max) && value > range.max) {
      value = base + Math.floor(tidy(stepsFrom(base, size, range.max))) * size;
    }
    value = tidy(value);
    if (!isNaN(before) && (up ? before > value : before < value)) return;
    input.value = kind.text(value);
  }
  function stepCount(n) {
    var count = n === undefined ? 1 : Number(n);
    return isFinite(count) ? Math.trunc(count) : 0;
  }
  defineOn(InputProto, 'stepUp', { value: function (n) { step(this, stepCount(n), true); }, writable: true });
  defineOn(InputProto, 'stepDown', { value: function (n) { step(this, stepCount(n), false); }, writable: true });
  // The range, step and bad-input flags of a numeric or date control with a value.
  function numericFlags(el, flags) {
    var kind = kindOf(el);
    if (!kind) return;
    var value = kind.parse(el.value);
    if (isNaN(value)) return;
    var range = limits(el, kind);
    if (el.type === 'time' && range.min > range.max) {
      // A reversed time range wraps past midnight: only the gap between max and min is out of it.
      flags.rangeUnderflow = flags.rangeOverflow = value < range.min && value > range.max;
    } else {
      flags.rangeUnderflow = !isNaN(range.min) && value < range.min;
      flags.rangeOverflow = !isNaN(range.max) && value > range.max;
    }
    var size = allowedStep(el, kind);
    if (!isNaN(size)) flags.stepMismatch = !onStep(stepBase(el, kind), size, value);
  }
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
      // An option inserted selected becomes the one selected option of a single select.
      if (this.getAttribute('multiple') === null) {
        var added = tag === 'OPTION' ? [element] : Array.prototype.slice.call(element.getElementsByTagName('option'));
        for (var i = added.length - 1; i >= 0; i--) {
          var own = added[i].__morva_selected;
          if (own === true || (own === undefined && added[i].hasAttribute('selected'))) {
            if (D.formControlProps) D.formControlProps.syncSelectValueFromOption(added[i]);
            break;
          }
        }
      }
    },
    writable: true,
  });
  [InputProto, g.HTMLTextAreaElement && g.HTMLTextAreaElement.prototype].forEach(function (proto) {
    defineOn(proto, 'maxLength', lengthLimit('maxlength'));
    defineOn(proto, 'minLength', lengthLimit('minlength'));
  });

  // ---- Labels (HTML, "the label element"): a label's control is the labelable element its "for" names in its
  // tree, else its first labelable descendant; a control's labels are the labels of its tree whose control it is,
  // in tree order. ----
  var labelable = { BUTTON: true, INPUT: true, METER: true, OUTPUT: true, PROGRESS: true, SELECT: true,
    TEXTAREA: true };
  function isLabelable(el) {
    return !!el && el.nodeType === 1 && labelable[tagOf(el)] === true &&
      !(tagOf(el) === 'INPUT' && inputType(el) === 'hidden');
  }
  function treeRoot(el) {
    var root = el;
    while (root.parentNode) root = root.parentNode;
    return root;
  }
  function labelControl(label) {
    var id = label.getAttribute('for');
    if (id !== null) {
      var root = treeRoot(label);
      if (id === '' || typeof root.querySelectorAll !== 'function') return null;
      var all = root.querySelectorAll('[id]');
      for (var i = 0; i < all.length; i++) if (all[i].id === id) return isLabelable(all[i]) ? all[i] : null;
      return null;
    }
    var inside = label.querySelectorAll('button, input, meter, output, progress, select, textarea');
    for (var j = 0; j < inside.length; j++) if (isLabelable(inside[j])) return inside[j];
    return null;
  }
  var LabelProto = g.HTMLLabelElement && g.HTMLLabelElement.prototype;
  defineOn(LabelProto, 'control', { get: function () { return labelControl(this); } });
  defineOn(LabelProto, 'form', {
    get: function () {
      var control = labelControl(this);
      return control && 'form' in control ? control.form : null;
    },
  });
  ['HTMLInputElement', 'HTMLButtonElement', 'HTMLMeterElement', 'HTMLOutputElement', 'HTMLProgressElement',
    'HTMLSelectElement', 'HTMLTextAreaElement'].forEach(function (name) {
    defineOn(g[name] && g[name].prototype, 'labels', {
      get: function () {
        if (!isLabelable(this)) return null;
        var el = this;
        if (!el.__morva_labels) {
          var list = D.liveNodeList(function () {
            var root = treeRoot(el);
            if (typeof root.querySelectorAll !== 'function') return [];
            return Array.prototype.filter.call(root.querySelectorAll('label'), function (label) {
              return labelControl(label) === el;
            });
          });
          Object.defineProperty(el, '__morva_labels', { value: list, configurable: true });
        }
        return el.__morva_labels;
      },
    });
  });

  // A live collection kept on the element under `key`, of the elements `items` finds below it.
  function ownCollection(proto, member, key, items) {
    defineOn(proto, member, {
      get: function () {
        var el = this;
        if (!el[key]) {
          Object.defineProperty(el, key, { value: D.liveCollection(function () { return items(el); }), configurable: true });
        }
        return el[key];
      },
    });
  }
  // A datalist's options: the option elements below it; a fieldset's elements: the listed elements below it.
  ownCollection(g.HTMLDataListElement && g.HTMLDataListElement.prototype, 'options', '__morva_options_list',
    function (el) { return Array.from(el.getElementsByTagName('option')); });
  ownCollection(g.HTMLFieldSetElement && g.HTMLFieldSetElement.prototype, 'elements', '__morva_elements_list',
    function (el) {
      return Array.from(el.querySelectorAll('button, fieldset, input, object, output, select, textarea'));
    });

  // ---- Text selection of inputs and text areas (HTML, "APIs for the text control selections"): only the text
  // types of input have one; elsewhere the selection members read null and throw InvalidStateError, and select()
  // does nothing. ----
  var selectionTypes = { text: true, search: true, url: true, tel: true, password: true };
  function hasSelection(el) { return tagOf(el) === 'TEXTAREA' || selectionTypes[inputType(el)] === true; }
  var directions = new WeakMap();
  function noSelection() { return invalidState('The input element\'s type does not support selection.'); }
  [InputProto, TextAreaProto].forEach(function (proto) {
    if (!proto) return;
    var start = inherited(proto, 'selectionStart');
    var end = inherited(proto, 'selectionEnd');
    var range = inherited(proto, 'setSelectionRange');
    if (!start || !end || !range || typeof range.value !== 'function') return;
    var setRange = function (el, from, to, direction) {
      // The end within the text, the start no later than the end.
      var length = String(el.value).length;
      to = Math.min(Number(to) >>> 0, length);
      from = Math.min(Number(from) >>> 0, to);
      range.value.call(el, from, to, direction);
      // As on platforms without a direction of "none": anything but backward is forward.
      directions.set(el, direction === 'backward' ? 'backward' : 'forward');
    };
    var replace = function (name, descriptor) {
      descriptor.enumerable = true;
      descriptor.configurable = true;
      Object.defineProperty(proto, name, descriptor);
    };
    replace('selectionStart', {
      get: function () { return hasSelection(this) ? start.get.call(this) : null; },
      set: function (value) { if (!hasSelection(this)) throw noSelection(); start.set.call(this, value); },
    });
    replace('selectionEnd', {
      get: function () { return hasSelection(this) ? end.get.call(this) : null; },
      set: function (value) { if (!hasSelection(this)) throw noSelection(); end.set.call(this, value); },
    });
    replace('selectionDirection', {
      get: function () { return hasSelection(this) ? directions.get(this) || 'forward' : null; },
      set: function (value) {
        if (!hasSelection(this)) throw noSelection();
        setRange(this, start.get.call(this), end.get.call(this), String(value));
      },
    });
    replace('setSelectionRange', {
      writable: true,
      value: function (from, to, direction) {
        if (!hasSelection(this)) throw noSelection();
        setRange(this, from, to, direction === undefined ? 'none' : String(direction));
      },
    });
    replace('select', {
      writable: true,
      value: function () {
        if (!hasSelection(this)) return;
        setRange(this, 0, String(this.value).length, 'none');
        var el = this;
        setTimeout(function () { el.dispatchEvent(new g.Event('select', { bubbles: true })); }, 0);
      },
    });
    // setRangeText(replacement[, start, end[, selectionMode]]): the text between start and end (the selection
    // when not given) is replaced, and the selection is placed by the mode.
    replace('setRangeText', {
      writable: true,
      value: function (replacement) {
        if (!hasSelection(this)) throw noSelection();
        if (arguments.length === 0) throw new TypeError('setRangeText needs a replacement text.');
        var text = String(replacement);
        var value = String(this.value);
        var selStart = start.get.call(this);
        var selEnd = end.get.call(this);
        var from = selStart;
        var to = selEnd;
        var mode = 'preserve';
        if (arguments.length >= 3) {
          from = Number(arguments[1]) >>> 0;
          to = Number(arguments[2]) >>> 0;
          if (from > to) throw D.errorFromText('IndexSizeError: The start is after the end.');
          if (arguments[3] !== undefined) mode = String(arguments[3]);
          if (['select', 'start', 'end', 'preserve'].indexOf(mode) < 0) {
            throw new TypeError("The selection mode '" + mode + "' is not one of select, start, end, preserve.");
          }
        }
        from = Math.min(from, value.length);
        to = Math.min(to, value.length);
        this.value = value.slice(0, from) + text + value.slice(to);
        var newEnd = from + text.length;
        if (mode === 'select') {
          selStart = from;
          selEnd = newEnd;
        } else if (mode === 'start') {
          selStart = selEnd = from;
        } else if (mode === 'end') {
          selStart = selEnd = newEnd;
        } else {
          var delta = text.length - (to - from);
          if (selStart > to) selStart += delta;
          else if (selStart > from) selStart = from;
          if (selEnd > to) selEnd += delta;
          else if (selEnd > from) selEnd = newEnd;
        }
        setRange(this, selStart, selEnd, directions.get(this) || 'forward');
      },
    });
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
  function inherited(proto, name) {
    for (var p = proto; p; p = Object.getPrototypeOf(p)) {
      var found = Object.getOwnPropertyDescriptor(p, name);
      if (found) return found;
    }
    return null;
  }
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
