// Forms: a control's form owner and name, a form's reflected attributes, `submit` and `requestSubmit` (the last link
// of the element-property hook, applied at once to every element built so far). Submissions are queued with
// `__morva_form_submit` for the page runtime, which performs them. An input's numbers, dates and steps, labels and
// text selection are here too; form_validation.js and input_values.js go on in this script's scope.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};

  function tagOf(el) { return el && typeof el.tagName === 'string' ? el.tagName : ''; }
  function inputType(el) { return tagOf(el) === 'INPUT' ? String(el.type).toLowerCase() : ''; }
  function inherited(proto, name) {
    for (var p = proto; p; p = Object.getPrototypeOf(p)) {
      var found = Object.getOwnPropertyDescriptor(p, name);
      if (found) return found;
    }
    return null;
  }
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
  // What the scripts after this one (form_validation.js, input_values.js) take of its scope: they read it
  // from this global, and the last of them removes it.
  g.__morva_forms_scope = { tagOf: tagOf, inputType: inputType, inherited: inherited, attrOrEmpty: attrOrEmpty,
    pageLocation: pageLocation, formOwner: formOwner, controls: controls, outputDefaults: outputDefaults,
    barred: barred, defineOn: defineOn, invalidState: invalidState, numberOf: numberOf, dateValue: dateValue,
    TIME_TEXT: TIME_TEXT, timeValue: timeValue, weekValue: weekValue, monthValue: monthValue, floatValue: floatValue,
    numericKinds: numericKinds, limits: limits, allowedStep: allowedStep, stepBase: stepBase,
    asciiTrimmed: asciiTrimmed, tidy: tidy, stepsFrom: stepsFrom, InputProto: InputProto, numericFlags: numericFlags,
    TextAreaProto: TextAreaProto, scriptValues: scriptValues, childText: childText };
})();
