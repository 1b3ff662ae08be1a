// The first script of a page's DOM: the helper object `__morva_dom` that native code reaches page objects through,
// the web-API diagnostics, the exceptions that natives' failure texts stand for, the form-control interfaces with
// their accessors, and the first link of the element-property hook `defineElementProps`.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};

  if (typeof D.reportUnsupportedWebApi !== 'function') {
    D.unsupportedWebApiDiagnostics = [];
    D.reportUnsupportedWebApi = function (api, family, status, detail) {
      var stack = '';
      try {
        stack = String(new Error().stack || '');
      } catch (e) {
        stack = '';
      }
      var entry = {
        api: api === undefined || api === null ? '' : String(api),
        family: family === undefined || family === null ? 'unknown' : String(family),
        status: status === undefined || status === null ? 'unsupported' : String(status),
        detail: detail === undefined || detail === null ? '' : String(detail),
        stack: stack,
      };
      D.unsupportedWebApiDiagnostics.push(entry);
      if (g.console && typeof g.console.warn === 'function') {
        g.console.warn('[morva-web-api]', entry.status, entry.family, entry.api, entry.detail);
      }
      return entry;
    };
    D.takeUnsupportedWebApiDiagnostics = function () {
      var taken = D.unsupportedWebApiDiagnostics.slice();
      D.unsupportedWebApiDiagnostics.length = 0;
      return taken;
    };
  }

  // A failure text "Name: message" as the exception it names: TypeError and RangeError as themselves, any other
  // name ending in "Error" as a DOMException of that name. Other texts stay plain errors.
  D.errorFromText = function (text) {
    text = String(text);
    var match = /^([A-Za-z]*Error): ([\s\S]*)$/.exec(text);
    if (!match) return new Error(text);
    if (match[1] === 'TypeError') return new TypeError(match[2]);
    if (match[1] === 'RangeError') return new RangeError(match[2]);
    if (match[1] === 'Error' || typeof g.DOMException !== 'function') return new Error(text);
    return new g.DOMException(match[2], match[1]);
  };
  // What a native threw, as the exception it means: the engine throws a native's failure text as a plain Error.
  D.nativeError = function (e) {
    if (e instanceof Error && Object.getPrototypeOf(e) === Error.prototype) return D.errorFromText(e.message);
    return e;
  };
  // Calls the global native `name` with `args`; `neutral` when no such native is registered.
  D.callNative = function (name, args, neutral) {
    var fn = g[name];
    if (typeof fn !== 'function') return neutral;
    try {
      return fn.apply(undefined, args);
    } catch (e) {
      throw D.nativeError(e);
    }
  };
  D.hasNative = function (name) { return typeof g[name] === 'function'; };

  // ---- Form controls ----

  var inputTypes = ['hidden', 'text', 'search', 'tel', 'url', 'email', 'password', 'date', 'month', 'week', 'time',
    'datetime-local', 'number', 'range', 'color', 'checkbox', 'radio', 'file', 'submit', 'image', 'reset', 'button'];
  var buttonTypes = ['submit', 'reset', 'button'];
  function asciiLowercase(text) { return String(text).replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }); }
  function tagOf(el) { return el && typeof el.tagName === 'string' ? el.tagName : ''; }
  function attr(el, name) { return el && typeof el.getAttribute === 'function' ? el.getAttribute(name) : null; }
  function setAttr(el, name, value) { if (el && typeof el.setAttribute === 'function') el.setAttribute(name, value); }
  function removeAttr(el, name) { if (el && typeof el.removeAttribute === 'function') el.removeAttribute(name); }
  function hostValue(el) { return el && typeof el.__getValue === 'function' ? String(el.__getValue()) : ''; }
  function setHostValue(el, value) { if (el && typeof el.__setValue === 'function') el.__setValue(String(value)); }
  function textOf(el) { var t = el ? el.textContent : ''; return t === undefined || t === null ? '' : String(t); }

  // The DOM's NodeList and HTMLCollection: each list reads its items from a function, so a live list follows the
  // tree and a static one keeps what it was given. A live list keeps what it read while the tree stays as it was:
  // `treeVersion` moves on with every change scripts make to the tree and at the end of every task, when what the
  // page's engine changed between tasks shows. Indexed items (and an HTMLCollection's named ones) are read-only;
  // other properties are ordinary expandos.
  var listState = new WeakMap();
  D.treeVersion = D.treeVersion || 0;
  var versionEnds = false;
  function endVersionWithTheTask() {
    if (versionEnds) return;
    versionEnds = true;
    Promise.resolve().then(function () {
      versionEnds = false;
      D.treeVersion++;
    });
  }
  function stateItems(state) {
    if (!state.live) return state.items();
    if (state.version !== D.treeVersion) {
      state.cached = state.items();
      state.version = D.treeVersion;
      endVersionWithTheTask();
    }
    return state.cached;
  }
  function itemsOf(list) {
    var state = listState.get(list);
    return state ? stateItems(state) : [];
  }
  // `read` kept as the live lists keep their items, for the lists made apart from these (form controls, options):
  // the array it answers is shared until the tree changes, so callers must not change it.
  D.cachedRead = function (read) {
    var state = { items: read, live: true, version: -1, cached: null };
    return function () { return stateItems(state); };
  };
  function isIndex(key) {
    if (typeof key !== 'string') return false;
    var n = Number(key);
    return n >>> 0 === n && String(n) === key && n !== 4294967295;
  }
  // Whether a property key is an array index (ECMAScript), as the DOM's indexed getters take them.
  D.isArrayIndex = isIndex;
  // A proxied collection's own keys without the shim's own bookkeeping ("__" first), which pages never see.
  D.publicKeys = function (target) {
    return Reflect.ownKeys(target).filter(function (key) { return typeof key !== 'string' || key.slice(0, 2) !== '__'; });
  };
  var XHTML_NS = 'http://www.w3.org/1999/xhtml';
  function namedIn(items, name) {
    if (name === '') return null;
    for (var i = 0; i < items.length; i++) {
      var el = items[i];
      if (el.id === name) return el;
      if (el.namespaceURI === XHTML_NS && typeof el.getAttribute === 'function' && el.getAttribute('name') === name) {
        return el;
      }
    }
    return null;
  }
  function namesIn(items) {
    var names = [];
    items.forEach(function (el) {
      if (el.id && names.indexOf(el.id) < 0) names.push(el.id);
      var name = el.namespaceURI === XHTML_NS && typeof el.getAttribute === 'function' ? el.getAttribute('name') : null;
      if (name && names.indexOf(name) < 0) names.push(name);
    });
    return names;
  }
  function namedVisible(target, key, named) {
    return named && typeof key === 'string' && !(key in target);
  }
  function listHandler(named) {
    return {
      get: function (target, key, receiver) {
        if (isIndex(key)) return itemsOf(target)[Number(key)];
        if (namedVisible(target, key, named)) {
          var found = namedIn(itemsOf(target), key);
          if (found) return found;
        }
        return Reflect.get(target, key, receiver);
      },
      set: function (target, key, value) {
        if (isIndex(key)) return false;
        if (namedVisible(target, key, named) && namedIn(itemsOf(target), key)) return false;
        return Reflect.set(target, key, value);
      },
      has: function (target, key) {
        if (isIndex(key)) return Number(key) < itemsOf(target).length;
        if (namedVisible(target, key, named) && namedIn(itemsOf(target), key)) return true;
        return Reflect.has(target, key);
      },
      ownKeys: function (target) {
        var items = itemsOf(target);
        var keys = [];
        for (var i = 0; i < items.length; i++) keys.push(String(i));
        if (named) {
          namesIn(items).forEach(function (name) {
            if (!(name in target) && keys.indexOf(name) < 0) keys.push(name);
          });
        }
        return keys.concat(Reflect.ownKeys(target));
      },
      getOwnPropertyDescriptor: function (target, key) {
        if (isIndex(key)) {
          var item = itemsOf(target)[Number(key)];
          return item === undefined ? undefined
            : { value: item, writable: false, enumerable: true, configurable: true };
        }
        if (namedVisible(target, key, named)) {
          var found = namedIn(itemsOf(target), key);
          if (found) return { value: found, writable: false, enumerable: false, configurable: true };
        }
        return Reflect.getOwnPropertyDescriptor(target, key);
      },
      defineProperty: function (target, key, descriptor) {
        if (isIndex(key)) return false;
        return Reflect.defineProperty(target, key, descriptor);
      },
      deleteProperty: function (target, key) {
        if (isIndex(key)) return Number(key) >= itemsOf(target).length;
        return Reflect.deleteProperty(target, key);
      },
    };
  }
  var nodeListHandler = listHandler(false);
  var collectionHandler = listHandler(true);
  function listInterface(name) {
    var ctor = function () { throw new TypeError('Illegal constructor'); };
    Object.defineProperty(ctor, 'name', { value: name });
    Object.defineProperty(ctor.prototype, Symbol.toStringTag, { value: name, configurable: true });
    Object.defineProperty(ctor.prototype, 'length', {
      get: function () { return itemsOf(this).length; }, enumerable: true, configurable: true,
    });
    ctor.prototype.item = function (index) {
      var item = itemsOf(this)[Number(index) >>> 0];
      return item === undefined ? null : item;
    };
    // WebIDL: an indexed getter with a length makes the list iterable with the Array's own functions.
    Object.defineProperty(ctor.prototype, Symbol.iterator, {
      value: Array.prototype.values, writable: true, configurable: true,
    });
    return ctor;
  }
  var NodeList = typeof g.NodeList === 'function' ? g.NodeList : listInterface('NodeList');
  ['forEach', 'entries', 'keys', 'values'].forEach(function (name) {
    Object.defineProperty(NodeList.prototype, name, {
      value: Array.prototype[name], writable: true, enumerable: true, configurable: true,
    });
  });
  var HTMLCollection = typeof g.HTMLCollection === 'function' ? g.HTMLCollection : listInterface('HTMLCollection');
  HTMLCollection.prototype.namedItem = function (name) { return namedIn(itemsOf(this), String(name)); };
  g.NodeList = NodeList;
  g.HTMLCollection = HTMLCollection;
  function makeList(proto, handler, items, live) {
    var target = Object.create(proto);
    var proxy = new Proxy(target, handler);
    var state = { items: items, live: !!live, version: -1, cached: null };
    listState.set(target, state);
    listState.set(proxy, state);
    return proxy;
  }
  // A static NodeList of `items`.
  function listOf(items) {
    var fixed = Array.prototype.slice.call(items);
    return makeList(NodeList.prototype, nodeListHandler, function () { return fixed; });
  }
  D.liveNodeList = function (items) { return makeList(NodeList.prototype, nodeListHandler, items, true); };
  // `everyRead`: the items follow state other than the tree (an option's selectedness), so every read walks again.
  D.liveCollection = function (items, everyRead) {
    return makeList(HTMLCollection.prototype, collectionHandler, items, !everyRead);
  };
  // A list's items as an array the caller may change.
  D.listItems = function (list) {
    var state = listState.get(list);
    if (state) return state.live ? itemsOf(list).slice() : itemsOf(list);
    return Array.prototype.slice.call(list || []);
  };
  D.nodeList = D.nodeList || listOf;
  // A node's own live list, made on first use and kept.
  function cachedList(el, slot, make) {
    var list = el[slot];
    if (!list) {
      list = make();
      Object.defineProperty(el, slot, { value: list, writable: true, configurable: true });
    }
    return list;
  }

  // A plain snapshot list (`length`, indexes, `item`, `forEach`, an iterator) for the lists that are no NodeList.
  function plainListOf(items) {
    var list = { length: items.length };
    for (var i = 0; i < items.length; i++) list[i] = items[i];
    list.item = function (index) {
      index = Number(index);
      return index >= 0 && index < items.length ? items[Math.floor(index)] : null;
    };
    list.forEach = function (fn, thisArg) {
      for (var j = 0; j < items.length; j++) fn.call(thisArg, items[j], j, list);
    };
    list[Symbol.iterator] = function () { return items[Symbol.iterator](); };
    return list;
  }

  function makeFileList(files) {
    var list = plainListOf(files);
    list.namedItem = function () { return null; };
    list.toString = function () { return '[object FileList]'; };
    return list;
  }

  // A select's list of options: its option descendants in tree order, but for those of a nested select or
  // datalist (HTML, "list of options", which reaches through optgroups and other wrappers).
  function optionsOf(select) {
    if (!select || typeof select.querySelectorAll !== 'function' || !select.firstChild) return [];
    var found = select.querySelectorAll('option');
    var out = [];
    for (var i = 0; i < found.length; i++) {
      var inner = false;
      for (var up = found[i].parentNode; up && up !== select && !inner; up = up.parentNode) {
        var tag = tagOf(up);
        inner = tag === 'SELECT' || tag === 'DATALIST';
      }
      if (!inner) out.push(found[i]);
    }
    return out;
  }
  // Only HTML and SVG scripts hold script text; a MathML or namespace-less "script" element is plain content.
  var SCRIPT_NAMESPACES = ['http://www.w3.org/1999/xhtml', 'http://www.w3.org/2000/svg'];
  function isScriptElement(node) {
    return node.localName === 'script' && SCRIPT_NAMESPACES.indexOf(node.namespaceURI) >= 0;
  }
  // An option's text leaves out what its script descendants (HTML or SVG) hold.
  function textBesideScripts(el) {
    if (!el || !el.firstElementChild) return textOf(el);
    var text = '';
    (function walk(node) {
      for (var child = node.firstChild; child; child = child.nextSibling) {
        if (child.nodeType === 3) text += child.data;
        else if (child.nodeType === 1 && !isScriptElement(child)) walk(child);
      }
    })(el);
    return text;
  }
  function collapsedText(el) { return textBesideScripts(el).replace(/[\t\n\f\r ]+/g, ' ').replace(/^ | $/g, ''); }
  function selectOf(option) {
    for (var node = option ? option.parentNode : null; node; node = node.parentNode) {
      if (tagOf(node) === 'SELECT') return node;
    }
    return null;
  }
  function inputType(el) {
    var type = attr(el, 'type');
    if (type === null || type === '') type = el && typeof el.type === 'string' && el.type ? el.type : 'text';
    return String(type).toLowerCase();
  }
  function isFileInput(el) { return tagOf(el) === 'INPUT' && inputType(el) === 'file'; }

  var F = {
    optionsOf: optionsOf,
    selectOf: selectOf,
    inputType: inputType,
    optionValue: function (el) {
      var value = attr(el, 'value');
      return value !== null ? value : collapsedText(el);
    },
    optionText: collapsedText,
    selectValue: function (el) {
      var host = hostValue(el);
      if (host !== '') return host;
      var options = optionsOf(el);
      for (var i = 0; i < options.length; i++) {
        if (options[i].selected) return F.optionValue(options[i]);
      }
      return options.length ? F.optionValue(options[0]) : '';
    },
    setSelectValue: function (el, value) {
      var text = String(value);
      var options = optionsOf(el);
      var found = false;
      for (var i = 0; i < options.length; i++) {
        var match = !found && F.optionValue(options[i]) === text;
        if (match) found = true;
        F.setOptionSelectedState(options[i], match);
      }
      setHostValue(el, text);
    },
    // An option's selectedness, once a script set it (its dirtiness); the "selected" attribute is the default.
    setOptionSelectedState: function (el, selected) {
      var was = el.__morva_selected;
      el.__morva_selected = !!selected;
      // The engine's own state of the option follows, for :checked.
      if (was !== !!selected && typeof el.__setChecked === 'function') el.__setChecked(!!selected);
    },
    syncSelectValueFromOption: function (option) {
      if (tagOf(option) !== 'OPTION') return;
      var select = selectOf(option);
      if (!select || typeof select.__setValue !== 'function') return;
      if (attr(select, 'multiple') === null) {
        var options = optionsOf(select);
        for (var i = 0; i < options.length; i++) {
          if (options[i] !== option) F.setOptionSelectedState(options[i], false);
        }
      }
      setHostValue(select, F.optionValue(option));
    },
    // Checkedness is the control's own (with its dirty flag); the "checked" attribute is only its default.
    checkedValue: function (el) {
      if (typeof el.__getChecked === 'function') return el.__getChecked();
      return attr(el, 'checked') !== null;
    },
    setCheckedValue: function (el, checked) {
      if (typeof el.__setChecked === 'function') el.__setChecked(checked);
      else if (checked) setAttr(el, 'checked', '');
      else removeAttr(el, 'checked');
    },
    inputFilesValue: function (el) {
      if (!isFileInput(el)) return null;
      if (!el.__morva_files) el.__morva_files = makeFileList([]);
      return el.__morva_files;
    },
    setInputFiles: function (el, files) {
      var copy = [];
      if (files) for (var i = 0; i < files.length; i++) copy.push(files[i]);
      el.__morva_files = makeFileList(copy);
    },
    setInputValue: function (el, value) {
      var text = value === null || value === undefined ? '' : String(value);
      if (isFileInput(el)) {
        // A script may only clear a file input.
        if (text !== '') return;
        el.__morva_files = makeFileList([]);
        setHostValue(el, '');
        return;
      }
      setHostValue(el, text);
    },
    // An input's default value is its value attribute, which its value follows until edited (the dirty flag is
    // the control state's).
    defaultValue: function (el) {
      if (tagOf(el) === 'TEXTAREA') return textOf(el);
      var value = attr(el, 'value');
      return value === null ? '' : value;
    },
    setDefaultValue: function (el, value) {
      if (tagOf(el) === 'TEXTAREA') el.textContent = String(value);
      else setAttr(el, 'value', String(value));
    },
  };
  D.formControlProps = F;
  D.makeFileList = makeFileList;
  D.setInputFiles = F.setInputFiles;

  // ---- Interface objects and the members their objects share ----

  // The interface object `name`, made with its prototype under `parent`'s when no script has made it yet; the
  // script that completes the node interfaces links it into the rest of the chain.
  D.interfaceObject = D.interfaceObject || function (name, parent) {
    var ctor = g[name];
    if (typeof ctor === 'function') return ctor;
    // WebIDL: an interface without a constructor refuses to be called.
    ctor = function () { throw new TypeError('Illegal constructor'); };
    Object.defineProperty(ctor, 'name', { value: name });
    ctor.prototype = Object.create(parent ? parent.prototype : Object.prototype, {
      constructor: { value: ctor, writable: true, configurable: true },
    });
    g[name] = ctor;
    return ctor;
  };
  // Puts the `descriptors` on the prototype of each interface named, once for all its objects: the accessors and
  // methods read their node through `this`. A member defined there already gives way.
  D.shareMembers = D.shareMembers || function (interfaceNames, descriptors) {
    interfaceNames.forEach(function (name) {
      var proto = D.interfaceObject(name).prototype;
      Object.keys(descriptors).forEach(function (member) {
        var descriptor = descriptors[member];
        if (typeof descriptor !== 'object' || descriptor === null) {
          descriptor = { value: descriptor, writable: true, enumerable: true, configurable: true };
        }
        Object.defineProperty(proto, member, descriptor);
      });
    });
  };
  var NodeInterface = D.interfaceObject('Node');
  var ElementInterface = D.interfaceObject('Element', NodeInterface);
  var HTMLElementInterface = D.interfaceObject('HTMLElement', ElementInterface);
  D.interfaceObject('DocumentFragment', NodeInterface);

  var formInterfaces = ['HTMLInputElement', 'HTMLSelectElement', 'HTMLOptionElement', 'HTMLTextAreaElement',
    'HTMLButtonElement'];
  formInterfaces.forEach(function (name) { D.interfaceObject(name, HTMLElementInterface); });

  function defineOnPrototype(ctor, name, descriptor) {
    var proto = ctor && ctor.prototype;
    if (!proto || Object.prototype.hasOwnProperty.call(proto, name)) return;
    descriptor.configurable = true;
    Object.defineProperty(proto, name, descriptor);
  }
  function selectionAccessors(ctor) {
    defineOnPrototype(ctor, 'selectionStart', {
      get: function () { return typeof this.__getSelectionStart === 'function' ? this.__getSelectionStart() : 0; },
      set: function (value) {
        var start = Math.max(0, Number(value) || 0);
        var end = typeof this.__getSelectionEnd === 'function' ? this.__getSelectionEnd() : 0;
        if (end < start) end = start;
        if (typeof this.__setSelectionRange === 'function') this.__setSelectionRange(start, end, 'none');
      },
    });
    defineOnPrototype(ctor, 'selectionEnd', {
      get: function () { return typeof this.__getSelectionEnd === 'function' ? this.__getSelectionEnd() : 0; },
      set: function (value) {
        var end = Math.max(0, Number(value) || 0);
        var start = typeof this.__getSelectionStart === 'function' ? this.__getSelectionStart() : 0;
        if (start > end) start = end;
        if (typeof this.__setSelectionRange === 'function') this.__setSelectionRange(start, end, 'none');
      },
    });
    defineOnPrototype(ctor, 'setSelectionRange', {
      writable: true,
      value: function (start, end, direction) {
        start = Math.max(0, Number(start) || 0);
        end = Math.max(0, Number(end) || 0);
        if (typeof this.__setSelectionRange === 'function') {
          this.__setSelectionRange(start, end, direction === undefined ? 'none' : String(direction));
        }
      },
    });
  }
  defineOnPrototype(g.HTMLInputElement, 'checked', {
    get: function () { return F.checkedValue(this); },
    set: function (value) { F.setCheckedValue(this, !!value); },
  });
  defineOnPrototype(g.HTMLInputElement, 'value', {
    get: function () { return typeof this.__getValue === 'function' ? this.__getValue() : ''; },
    set: function (value) { F.setInputValue(this, value); },
  });
  defineOnPrototype(g.HTMLInputElement, 'files', {
    get: function () { return F.inputFilesValue(this); },
    set: function (files) { if (isFileInput(this)) F.setInputFiles(this, files); },
  });
  defineOnPrototype(g.HTMLSelectElement, 'value', {
    get: function () { return F.selectValue(this); },
    set: function (value) { F.setSelectValue(this, value); },
  });
  defineOnPrototype(g.HTMLOptionElement, 'value', {
    get: function () { return F.optionValue(this); },
    set: function (value) { setAttr(this, 'value', String(value)); },
  });
  selectionAccessors(g.HTMLInputElement);
  selectionAccessors(g.HTMLTextAreaElement);
  defineOnPrototype(g.HTMLTextAreaElement, 'value', {
    get: function () {
      var value = typeof this.__getValue === 'function' ? this.__getValue() : '';
      return value !== '' ? value : textOf(this);
    },
    set: function (value) { setHostValue(this, value === null || value === undefined ? '' : value); },
  });

  // ---- Element properties ----

  function tokensOf(el) {
    var name = typeof el.__getClassName === 'function' ? String(el.__getClassName()) : '';
    return name.split(/[ \t\n\f\r]+/).filter(function (t) { return t !== ''; });
  }
  function classListOf(el) {
    if (el.__morva_classList) return el.__morva_classList;
    function write(tokens) { if (typeof el.__setClassName === 'function') el.__setClassName(tokens.join(' ')); }
    var list = {
      add: function () {
        var tokens = tokensOf(el);
        var changed = false;
        for (var i = 0; i < arguments.length; i++) {
          var token = String(arguments[i]);
          if (token !== '' && tokens.indexOf(token) < 0) {
            tokens.push(token);
            changed = true;
          }
        }
        if (changed) write(tokens);
      },
      remove: function () {
        var tokens = tokensOf(el);
        var before = tokens.length;
        for (var i = 0; i < arguments.length; i++) {
          var token = String(arguments[i]);
          if (token !== '') tokens = tokens.filter(function (t) { return t !== token; });
        }
        if (tokens.length !== before) write(tokens);
      },
      toggle: function (token, force) {
        token = String(token);
        if (token === '') return false;
        var tokens = tokensOf(el);
        var present = tokens.indexOf(token) >= 0;
        if (force === true || (!present && force !== false)) {
          if (!present) {
            tokens.push(token);
            write(tokens);
          }
          return true;
        }
        if (present) write(tokens.filter(function (t) { return t !== token; }));
        return false;
      },
      contains: function (token) {
        token = String(token);
        return token !== '' && tokensOf(el).indexOf(token) >= 0;
      },
      item: function (index) {
        var tokens = tokensOf(el);
        index = Number(index);
        return index >= 0 && index < tokens.length ? tokens[Math.floor(index)] : null;
      },
      toString: function () { return tokensOf(el).join(' '); },
    };
    Object.defineProperty(list, 'length', { get: function () { return tokensOf(el).length; } });
    Object.defineProperty(list, 'value', {
      get: function () { return typeof el.__getClassName === 'function' ? String(el.__getClassName()) : ''; },
      set: function (v) { if (typeof el.__setClassName === 'function') el.__setClassName(String(v)); },
    });
    list[Symbol.iterator] = function () { return tokensOf(el)[Symbol.iterator](); };
    el.__morva_classList = list;
    return list;
  }
  function dataAttributeName(name) {
    return 'data-' + name.replace(/[A-Z]/g, function (c) { return '-' + c.toLowerCase(); });
  }
  function datasetOf(el) {
    if (el.__morva_dataset) return el.__morva_dataset;
    var dataset = new Proxy({}, {
      get: function (target, name) {
        return typeof name === 'string' ? attr(el, dataAttributeName(name)) : undefined;
      },
      set: function (target, name, value) {
        if (typeof name === 'string') setAttr(el, dataAttributeName(name), String(value));
        return true;
      },
      has: function (target, name) {
        return typeof name === 'string' && attr(el, dataAttributeName(name)) !== null;
      },
      deleteProperty: function (target, name) {
        if (typeof name === 'string') removeAttr(el, dataAttributeName(name));
        return true;
      },
    });
    Object.defineProperty(el, '__morva_dataset', { value: dataset, writable: true, configurable: true });
    return dataset;
  }
  function optionList(el) {
    var list = plainListOf(optionsOf(el));
    list.namedItem = function () { return null; };
    return list;
  }

  // The members every node or element object has, on their interfaces' prototypes.
  function accessor(get, set) { return { get: get, set: set, enumerable: true, configurable: true }; }
  function textOrEmpty(v) { return v === null || v === undefined ? '' : String(v); }
  function presentAttr(name) {
    return accessor(function () { return attr(this, name) !== null; },
      function (on) { if (on) setAttr(this, name, ''); else removeAttr(this, name); });
  }
  var textContent = accessor(function () {
    return typeof this.__getTextContent === 'function' ? this.__getTextContent() : '';
  }, function (v) {
    if (typeof this.__setTextContent === 'function') this.__setTextContent(textOrEmpty(v));
  });
  var parentNode = accessor(function () {
    return typeof this.__getParentNode === 'function' ? this.__getParentNode() : null;
  }, undefined);
  var members = {
    textContent: textContent,
    nodeValue: textContent,
    // Only null stands for the empty string here; undefined is the text "undefined".
    data: accessor(textContent.get, function (v) { textContent.set.call(this, v === null ? '' : String(v)); }),
    value: accessor(function () {
      var tag = tagOf(this);
      if (tag === 'OPTION') return F.optionValue(this);
      if (tag === 'SELECT') return F.selectValue(this);
      return typeof this.__getValue === 'function' ? this.__getValue() : '';
    }, function (v) {
      var tag = tagOf(this);
      if (tag === 'OPTION') setAttr(this, 'value', String(v));
      else if (tag === 'SELECT') F.setSelectValue(this, v);
      else F.setInputValue(this, v);
    }),
    defaultValue: accessor(function () { return F.defaultValue(this); }, function (v) { F.setDefaultValue(this, v); }),
    files: accessor(function () { return F.inputFilesValue(this); },
      function (files) { if (isFileInput(this)) F.setInputFiles(this, files); }),
    id: accessor(function () { var v = attr(this, 'id'); return v === null ? '' : v; },
      function (v) { setAttr(this, 'id', String(v)); }),
    draggable: accessor(function () { var v = attr(this, 'draggable'); return v === '' || v === 'true'; },
      function (v) { setAttr(this, 'draggable', v ? 'true' : 'false'); }),
    className: accessor(function () { return typeof this.__getClassName === 'function' ? this.__getClassName() : ''; },
      function (v) { if (typeof this.__setClassName === 'function') this.__setClassName(String(v)); }),
    classList: accessor(function () { return classListOf(this); }, undefined),
    innerHTML: accessor(function () { return typeof this.__getInnerHTML === 'function' ? this.__getInnerHTML() : ''; },
      function (v) {
        if (typeof this.__setInnerHTML === 'function') this.__setInnerHTML(textOrEmpty(v));
      }),
    outerHTML: accessor(function () { return typeof this.__getOuterHTML === 'function' ? this.__getOuterHTML() : ''; },
      undefined),
    parentNode: parentNode,
    // Only an element parent: the document element's parent, the document, is not one.
    parentElement: accessor(function () {
      var parent = typeof this.__getParentNode === 'function' ? this.__getParentNode() : null;
      return parent && parent.nodeType === 1 ? parent : null;
    }, undefined),
    // `childNodes` is every child node; `children` only the element children.
    childNodes: accessor(function () {
      var el = this;
      return cachedList(el, '__morva_childNodes', function () {
        return D.liveNodeList(function () { return D.listItems(el.__getChildren()); });
      });
    }, undefined),
    children: accessor(function () {
      var el = this;
      return cachedList(el, '__morva_children', function () {
        return D.liveCollection(function () { return D.listItems(el.__getChildren(true)); });
      });
    }, undefined),
    type: accessor(function () {
      var v = attr(this, 'type');
      var tag = tagOf(this);
      // An input's and a button's type are enumerated attributes: matched in ASCII case, an unknown or missing
      // value giving the default (HTML, "the input element", "the button element").
      var keyword = v === null ? '' : asciiLowercase(v);
      if (tag === 'INPUT') return inputTypes.indexOf(keyword) >= 0 ? keyword : 'text';
      if (tag === 'BUTTON') return buttonTypes.indexOf(keyword) >= 0 ? keyword : 'submit';
      return v !== null && v !== '' ? v.toLowerCase() : '';
    }, function (v) { setAttr(this, 'type', String(v)); }),
    noModule: presentAttr('nomodule'),
    checked: accessor(function () { return F.checkedValue(this); }, function (v) { F.setCheckedValue(this, !!v); }),
    defaultChecked: presentAttr('checked'),
    disabled: presentAttr('disabled'),
    multiple: presentAttr('multiple'),
    selected: accessor(function () {
      return typeof this.__morva_selected === 'boolean' ? this.__morva_selected : attr(this, 'selected') !== null;
    }, function (v) {
      F.setOptionSelectedState(this, !!v);
      if (v) F.syncSelectValueFromOption(this);
    }),
    defaultSelected: presentAttr('selected'),
    options: accessor(function () { return tagOf(this) === 'SELECT' ? optionList(this) : undefined; }, undefined),
    dataset: accessor(function () { return datasetOf(this); }, undefined),
  };
  ['firstChild', 'lastChild', 'nextSibling', 'previousSibling', 'nextElementSibling', 'previousElementSibling']
    .forEach(function (name) {
      var backing = '__get' + name.charAt(0).toUpperCase() + name.slice(1);
      members[name] = accessor(function () { return typeof this[backing] === 'function' ? this[backing]() : null; },
        undefined);
    });
  var nodeMembers = {};
  var parentMembers = {};
  ['textContent', 'nodeValue', 'data', 'parentNode', 'parentElement', 'childNodes', 'firstChild', 'lastChild',
    'nextSibling', 'previousSibling', 'nextElementSibling', 'previousElementSibling'].forEach(function (name) {
    nodeMembers[name] = members[name];
    delete members[name];
  });
  parentMembers.children = members.children;
  delete members.children;
  D.shareMembers(['Node'], nodeMembers);
  D.shareMembers(['Element', 'DocumentFragment'], parentMembers);
  D.shareMembers(['Element'], members);

  // The first link of the per-element hook, through which scripts add what only some elements carry.
  if (typeof D.defineElementProps !== 'function') D.defineElementProps = function () {};
})();
