// Options and selects: an option's `text` and `label`, a select's `selectedIndex`, and the `Option` constructor.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  var optionProto = g.HTMLOptionElement && g.HTMLOptionElement.prototype;
  var selectProto = g.HTMLSelectElement && g.HTMLSelectElement.prototype;
  if (!optionProto || !selectProto || !D.formControlProps) return;
  var F = D.formControlProps;

  function defineOnce(proto, name, descriptor) {
    if (Object.prototype.hasOwnProperty.call(proto, name)) return;
    descriptor.configurable = true;
    Object.defineProperty(proto, name, descriptor);
  }
  function hostValue(select) { return typeof select.__getValue === 'function' ? String(select.__getValue()) : ''; }

  defineOnce(optionProto, 'text', {
    get: function () { return String(this.textContent || ''); },
    set: function (value) { this.textContent = String(value); },
  });
  defineOnce(optionProto, 'label', {
    get: function () {
      var label = this.getAttribute('label');
      return label !== null ? label : this.text;
    },
    set: function (value) { this.setAttribute('label', String(value)); },
  });
  defineOnce(selectProto, 'selectedIndex', {
    get: function () {
      var options = F.optionsOf(this);
      var host = hostValue(this);
      var i;
      if (host !== '') {
        for (i = 0; i < options.length; i++) {
          if (F.optionValue(options[i]) === host) return i;
        }
      }
      for (i = 0; i < options.length; i++) {
        if (options[i].selected) return i;
      }
      return this.getAttribute('multiple') === null && options.length > 0 ? 0 : -1;
    },
    set: function (value) {
      var index = Math.trunc(Number(value));
      if (!isFinite(index)) index = 0;
      var options = F.optionsOf(this);
      for (var i = 0; i < options.length; i++) F.setOptionSelectedState(options[i], i === index);
      var chosen = index >= 0 && index < options.length ? options[index] : null;
      if (typeof this.__setValue === 'function') this.__setValue(chosen ? F.optionValue(chosen) : '');
    },
  });

  if (typeof g.Option === 'undefined') {
    var Option = function Option(text, value, defaultSelected, selected) {
      var doc = g.document;
      if (!doc || typeof doc.createElement !== 'function') throw new TypeError('document.createElement is unavailable');
      var option = doc.createElement('option');
      if (arguments.length > 0) option.text = text;
      if (arguments.length > 1) option.value = value;
      if (arguments.length > 2) option.defaultSelected = defaultSelected;
      if (arguments.length > 3) option.selected = selected;
      return option;
    };
    Option.prototype = optionProto;
    g.Option = Option;
  }
})();
