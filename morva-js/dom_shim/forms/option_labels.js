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
    get: function () { return F.optionText(this); },
    set: function (value) { this.textContent = String(value); },
  });
  defineOnce(optionProto, 'label', {
    get: function () {
      var label = this.getAttribute('label');
      return label !== null ? label : this.text;
    },
    set: function (value) { this.setAttribute('label', String(value)); },
  });
  // A script that chose no option (selectedIndex -1, or a value no option has) leaves a single select without a
  // selected option until its options change or one is chosen again; `noneChosen` remembers the options then.
  var noneChosen = new WeakMap();
  function optionsKey(options) { return options.map(function (o) { return o.__node_id; }).join(','); }
  function choseNone(select, options) {
    var mark = noneChosen.get(select);
    if (mark === undefined) return false;
    if (mark !== optionsKey(options) || hostValue(select) !== '') {
      noneChosen.delete(select);
      return false;
    }
    return options.every(function (o) { return !ownSelectedness(o); });
  }
  // An option's own selectedness: what a script set, else its "selected" attribute.
  function ownSelectedness(option) {
    return typeof option.__morva_selected === 'boolean' ? option.__morva_selected : option.hasAttribute('selected');
  }
  function displaySize(select) {
    var m = /^[\t\n\f\r ]*\+?(\d+)/.exec(select.getAttribute('size') || '');
    return m && Number(m[1]) > 0 ? Number(m[1]) : 1;
  }
  function selectedIndexOf(select) {
    var options = F.optionsOf(select);
    var multiple = select.getAttribute('multiple') !== null;
    var host = hostValue(select);
    var i;
    if (host !== '') {
      for (i = 0; i < options.length; i++) {
        if (F.optionValue(options[i]) === host && ownSelectedness(options[i])) return i;
      }
      for (i = 0; i < options.length; i++) {
        if (F.optionValue(options[i]) === host) return i;
      }
    }
    if (multiple) {
      for (i = 0; i < options.length; i++) if (ownSelectedness(options[i])) return i;
      return -1;
    }
    // A single select shows its last selected option, else (unless a script chose none, or it shows more than one
    // row) its first enabled one.
    for (i = options.length - 1; i >= 0; i--) if (ownSelectedness(options[i])) return i;
    if (choseNone(select, options) || displaySize(select) > 1) return -1;
    for (i = 0; i < options.length; i++) if (!options[i].disabled) return i;
    return -1;
  }
  D.selectedIndexOf = selectedIndexOf;
  D.markNoneChosen = function (select) { noneChosen.set(select, optionsKey(F.optionsOf(select))); };
  defineOnce(selectProto, 'selectedIndex', {
    get: function () { return selectedIndexOf(this); },
    set: function (value) {
      var index = Math.trunc(Number(value));
      if (!isFinite(index)) index = 0;
      var options = F.optionsOf(this);
      for (var i = 0; i < options.length; i++) F.setOptionSelectedState(options[i], i === index);
      var chosen = index >= 0 && index < options.length ? options[index] : null;
      if (chosen) noneChosen.delete(this);
      else D.markNoneChosen(this);
      if (typeof this.__setValue === 'function') this.__setValue(chosen ? F.optionValue(chosen) : '');
    },
  });
  Object.defineProperty(selectProto, 'value', {
    enumerable: true,
    configurable: true,
    get: function () {
      var index = selectedIndexOf(this);
      return index < 0 ? '' : F.optionValue(F.optionsOf(this)[index]);
    },
    set: function (value) {
      var text = String(value);
      var options = F.optionsOf(this);
      var index = options.findIndex(function (o) { return F.optionValue(o) === text; });
      this.selectedIndex = index;
    },
  });
  // In a single select exactly the shown option is selected; elsewhere an option keeps its own selectedness.
  Object.defineProperty(optionProto, 'selected', {
    enumerable: true,
    configurable: true,
    get: function () {
      var select = F.selectOf(this);
      if (!select || select.getAttribute('multiple') !== null) return ownSelectedness(this);
      return F.optionsOf(select)[selectedIndexOf(select)] === this;
    },
    set: function (value) {
      var select = F.selectOf(this);
      if (select && select.getAttribute('multiple') === null) {
        var options = F.optionsOf(select);
        var index = options.indexOf(this);
        if (value) {
          select.selectedIndex = index;
          return;
        }
        if (index === selectedIndexOf(select)) {
          // Unselecting the shown option leaves the select to choose again: its first enabled option.
          options.forEach(function (o) { F.setOptionSelectedState(o, false); });
          if (typeof select.__setValue === 'function') select.__setValue('');
          return;
        }
      }
      F.setOptionSelectedState(this, !!value);
      if (value) F.syncSelectValueFromOption(this);
    },
  });
  defineOnce(selectProto, 'type', {
    get: function () { return this.getAttribute('multiple') !== null ? 'select-multiple' : 'select-one'; },
  });

  // ---- The options collection (HTMLOptionsCollection) and the select members that act through it ----
  function illegal() { throw new TypeError('Illegal constructor'); }
  function HTMLOptionsCollection() { illegal(); }
  HTMLOptionsCollection.prototype = Object.create(g.HTMLCollection.prototype, {
    constructor: { value: HTMLOptionsCollection, writable: true, configurable: true },
  });
  Object.defineProperty(HTMLOptionsCollection.prototype, Symbol.toStringTag,
    { value: 'HTMLOptionsCollection', configurable: true });
  g.HTMLOptionsCollection = HTMLOptionsCollection;
  var selectOfCollection = new WeakMap();
  function ownerSelect(collection) {
    var select = selectOfCollection.get(collection);
    if (!select) throw new TypeError('Illegal invocation');
    return select;
  }
  function newOption(select) { return (select.ownerDocument || g.document).createElement('option'); }
  function setLength(select, length) {
    var n = Number(length) >>> 0;
    var options = F.optionsOf(select);
    if (n > options.length) {
      var fragment = (select.ownerDocument || g.document).createDocumentFragment();
      for (var i = options.length; i < n; i++) fragment.appendChild(newOption(select));
      select.appendChild(fragment);
    } else {
      for (var j = options.length - 1; j >= n; j--) options[j].remove();
    }
  }
  function removeAt(select, index) {
    var options = F.optionsOf(select);
    var i = Number(index) | 0;
    if (i >= 0 && i < options.length) options[i].remove();
  }
  // The indexed setter: null removes the option there; past the end adds empty options first; else it replaces.
  function setAt(select, index, option) {
    var options = F.optionsOf(select);
    if (option === null || option === undefined) {
      removeAt(select, index);
      return;
    }
    if (option.tagName !== 'OPTION') throw new TypeError('Only option elements go into the options collection');
    if (index >= options.length) {
      setLength(select, index);
      select.appendChild(option);
    } else if (options[index] !== option) {
      options[index].parentNode.replaceChild(option, options[index]);
    }
  }
  function optionIndex(key) {
    return typeof D.isArrayIndex === 'function' ? D.isArrayIndex(key) : /^\d+$/.test(String(key));
  }
  function namedOption(options, name) {
    if (name === '') return null;
    return options.find(function (o) { return o.id === name || o.getAttribute('name') === name; }) || null;
  }
  // A select's options, read again only after the tree or an attribute changed (a collection's indexed reads
  // in a loop stay linear).
  var optionReads = new WeakMap();
  function cachedOptions(select) {
    var read = optionReads.get(select);
    if (!read) {
      var walk = function () { return F.optionsOf(select); };
      read = typeof D.cachedRead === 'function' ? D.cachedRead(walk) : walk;
      optionReads.set(select, read);
    }
    return read();
  }
  function optionsCollection(select) {
    if (select.__morva_options) return select.__morva_options;
    var target = Object.create(HTMLOptionsCollection.prototype);
    var read = function () { return cachedOptions(select); };
    var proxy = new Proxy(target, {
      get: function (t, key, receiver) {
        if (optionIndex(key)) return read()[Number(key)];
        if (typeof key === 'string' && !(key in t)) {
          var found = namedOption(read(), key);
          if (found) return found;
        }
        return Reflect.get(t, key, receiver);
      },
      set: function (t, key, value, receiver) {
        if (optionIndex(key)) {
          setAt(select, Number(key), value);
          return true;
        }
        return Reflect.set(t, key, value, receiver);
      },
      has: function (t, key) {
        if (optionIndex(key)) return Number(key) < read().length;
        return Reflect.has(t, key);
      },
      ownKeys: function (t) {
        return read().map(function (o, i) { return String(i); }).concat(Reflect.ownKeys(t));
      },
      getOwnPropertyDescriptor: function (t, key) {
        if (optionIndex(key)) {
          var item = read()[Number(key)];
          return item === undefined ? undefined : { value: item, writable: true, enumerable: true, configurable: true };
        }
        return Reflect.getOwnPropertyDescriptor(t, key);
      },
    });
    selectOfCollection.set(target, select);
    selectOfCollection.set(proxy, select);
    Object.defineProperty(select, '__morva_options', { value: proxy, configurable: true });
    return proxy;
  }
  var collectionMembers = {
    length: {
      get: function () { return cachedOptions(ownerSelect(this)).length; },
      set: function (value) { setLength(ownerSelect(this), value); },
    },
    item: { value: function (index) { return cachedOptions(ownerSelect(this))[Number(index) >>> 0] || null; } },
    namedItem: { value: function (name) { return namedOption(cachedOptions(ownerSelect(this)), String(name)); } },
    add: { value: function (element, before) { return ownerSelect(this).add(element, before); } },
    remove: { value: function (index) { removeAt(ownerSelect(this), index); } },
    selectedIndex: {
      get: function () { return ownerSelect(this).selectedIndex; },
      set: function (value) { ownerSelect(this).selectedIndex = value; },
    },
  };
  Object.keys(collectionMembers).forEach(function (name) {
    var descriptor = collectionMembers[name];
    descriptor.configurable = true;
    descriptor.enumerable = true;
    if ('value' in descriptor) descriptor.writable = true;
    Object.defineProperty(HTMLOptionsCollection.prototype, name, descriptor);
  });
  Object.defineProperty(HTMLOptionsCollection.prototype, Symbol.iterator, {
    value: function () { return F.optionsOf(ownerSelect(this))[Symbol.iterator](); }, writable: true,
    configurable: true,
  });
  Object.defineProperty(selectProto, 'options', {
    get: function () { return optionsCollection(this); }, enumerable: true, configurable: true,
  });
  defineOnce(selectProto, 'length', {
    get: function () { return F.optionsOf(this).length; },
    set: function (value) { setLength(this, value); },
  });
  defineOnce(selectProto, 'item', { value: function (index) { return this.options.item(index); }, writable: true });
  defineOnce(selectProto, 'namedItem', {
    value: function (name) { return this.options.namedItem(name); }, writable: true,
  });
  // remove() with no argument is the node's own removal; with one, the option at that index leaves.
  var nodeRemove = g.Element && g.Element.prototype.remove;
  defineOnce(selectProto, 'remove', {
    value: function (index) {
      if (arguments.length === 0) {
        if (typeof nodeRemove === 'function') nodeRemove.call(this);
        return;
      }
      removeAt(this, index);
    },
    writable: true,
  });
  defineOnce(selectProto, 'selectedOptions', {
    get: function () {
      var select = this;
      if (select.__morva_selectedOptions) return select.__morva_selectedOptions;
      var list = D.liveCollection(function () {
        var options = cachedOptions(select);
        if (select.getAttribute('multiple') !== null) return options.filter(function (o) { return o.selected; });
        var index = selectedIndexOf(select);
        return index < 0 ? [] : [options[index]];
      }, true);
      Object.defineProperty(select, '__morva_selectedOptions', { value: list, configurable: true });
      return list;
    },
  });
  defineOnce(optionProto, 'index', {
    get: function () {
      var select = F.selectOf(this);
      var index = select ? F.optionsOf(select).indexOf(this) : -1;
      return index < 0 ? 0 : index;
    },
  });
  defineOnce(optionProto, 'form', {
    get: function () {
      var select = F.selectOf(this);
      return select ? select.form || null : null;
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
