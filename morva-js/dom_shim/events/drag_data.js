// Drag data (HTML drag and drop): `DataTransfer` with its item list (`DataTransferItemList`, `DataTransferItem`)
// and its file list (`FileList`), and the page's drag data stores, one transfer per drag, which the host fills and
// reads by store id.
// Published on `__morva_dom`: `createDataTransfer` (initialText), `getDragDataTransfer` (storeId),
// `getDragImageMeta` (storeId), `setDragFiles` (storeId, files), `clearDragDataTransfer` (storeId) and
// `setDragProtected` (storeId, types, fileTypes): while a drag from another program is only passing over the page,
// its transfer is in protected mode (HTML): the page sees the types ("Files" among them) and the items' kinds and
// types, but no data and no files; `setDragProtected` (storeId, null) ends it at the drop.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};

  var DROP_EFFECTS = ['none', 'copy', 'link', 'move'];
  var EFFECTS_ALLOWED = ['none', 'copy', 'copyLink', 'copyMove', 'link', 'linkMove', 'move', 'all', 'uninitialized'];

  function format(type) {
    var t = String(type).toLowerCase();
    if (t === 'text') return 'text/plain';
    if (t === 'url') return 'text/uri-list';
    return t;
  }
  function firstUrl(text) {
    var lines = String(text).split(/\r?\n/);
    for (var i = 0; i < lines.length; i++) {
      var line = lines[i].trim();
      if (line !== '' && line.charAt(0) !== '#') return line;
    }
    return '';
  }
  function isFile(value) {
    return !!value && typeof g.File === 'function' && value instanceof g.File;
  }
  function isElement(value) {
    if (!value || typeof value !== 'object' || value.nodeType !== 1) return false;
    if (typeof g.Element === 'function' && value instanceof g.Element) return true;
    return value.__node_id !== undefined && typeof value.tagName === 'string';
  }
  function finite(value) {
    var n = Number(value);
    return isFinite(n) ? n : 0;
  }
  function defineTag(proto, tag) {
    Object.defineProperty(proto, Symbol.toStringTag, { value: tag, configurable: true });
  }

  // The private state of a transfer, made at its first use; own dropEffect or effectAllowed data members given
  // before that become its first values.
  function state(dt) {
    if (dt._data) return dt;
    Object.defineProperty(dt, '_data', { value: Object.create(null), writable: true, configurable: true });
    Object.defineProperty(dt, '_order', { value: [], writable: true, configurable: true });
    Object.defineProperty(dt, '_files', { value: [], writable: true, configurable: true });
    Object.defineProperty(dt, '_dropEffect', { value: 'none', writable: true, configurable: true });
    Object.defineProperty(dt, '_effectAllowed', { value: 'uninitialized', writable: true, configurable: true });
    Object.defineProperty(dt, '_dragImage', { value: null, writable: true, configurable: true });
    Object.defineProperty(dt, '_stringItems', { value: Object.create(null), writable: true, configurable: true });
    Object.defineProperty(dt, '_fileItems', { value: new WeakMap(), writable: true, configurable: true });
    Object.defineProperty(dt, '_protected', { value: null, writable: true, configurable: true });
    Object.defineProperty(dt, '_itemsList', { value: null, writable: true, configurable: true });
    Object.defineProperty(dt, '_filesList', { value: null, writable: true, configurable: true });
    var own = Object.getOwnPropertyDescriptor(dt, 'dropEffect');
    if (own && 'value' in own) {
      delete dt.dropEffect;
      if (DROP_EFFECTS.indexOf(String(own.value)) >= 0) dt._dropEffect = String(own.value);
    }
    own = Object.getOwnPropertyDescriptor(dt, 'effectAllowed');
    if (own && 'value' in own) {
      delete dt.effectAllowed;
      if (EFFECTS_ALLOWED.indexOf(String(own.value)) >= 0) dt._effectAllowed = String(own.value);
    }
    return dt;
  }

  // ---- Items ----

  function DataTransferItem() { throw new TypeError('Illegal constructor'); }
  defineTag(DataTransferItem.prototype, 'DataTransferItem');
  function makeItem(dt, kind, type, file) {
    var item = Object.create(DataTransferItem.prototype);
    Object.defineProperty(item, 'kind', { value: kind, enumerable: true });
    Object.defineProperty(item, 'type', { value: type, enumerable: true });
    Object.defineProperty(item, '_transfer', { value: dt });
    Object.defineProperty(item, '_file', { value: file || null });
    return item;
  }
  DataTransferItem.prototype.getAsString = function (callback) {
    if (this.kind !== 'string' || typeof callback !== 'function') return;
    var dt = this._transfer;
    if (dt._protected) return;
    if (!(this.type in dt._data)) return;
    var text = dt._data[this.type];
    setTimeout(function () { callback(text); }, 0);
  };
  DataTransferItem.prototype.getAsFile = function () {
    return this.kind === 'file' && !this._transfer._protected ? this._file : null;
  };
  DataTransferItem.prototype.webkitGetAsEntry = function () {
    var file = this.getAsFile();
    if (!file) return null;
    return {
      isFile: true, isDirectory: false, name: file.name, fullPath: '/' + file.name, filesystem: null,
      file: function (callback) { if (typeof callback === 'function') callback(file); }
    };
  };

  function stringItem(dt, type) {
    var cached = dt._stringItems[type];
    if (!cached) cached = dt._stringItems[type] = makeItem(dt, 'string', type, null);
    return cached;
  }
  function fileItem(dt, file) {
    var cached = dt._fileItems.get(file);
    if (!cached) {
      cached = makeItem(dt, 'file', String(file.type || ''), file);
      dt._fileItems.set(file, cached);
    }
    return cached;
  }
  function currentItems(dt) {
    var out = [];
    var i;
    if (dt._protected) {
      for (i = 0; i < dt._protected.types.length; i++) out.push(stringItem(dt, dt._protected.types[i]));
      for (i = 0; i < dt._protected.fileTypes.length; i++) {
        out.push(makeItem(dt, 'file', dt._protected.fileTypes[i], null));
      }
      return out;
    }
    for (i = 0; i < dt._order.length; i++) out.push(stringItem(dt, dt._order[i]));
    for (i = 0; i < dt._files.length; i++) out.push(fileItem(dt, dt._files[i]));
    return out;
  }

  function DataTransferItemList() { throw new TypeError('Illegal constructor'); }
  defineTag(DataTransferItemList.prototype, 'DataTransferItemList');
  function itemsOf(list) { return currentItems(list._transfer); }
  Object.defineProperty(DataTransferItemList.prototype, 'length', {
    get: function () { return itemsOf(this).length; }, configurable: true
  });
  DataTransferItemList.prototype.item = function (index) {
    var items = itemsOf(this);
    var i = Math.trunc(Number(index));
    return i >= 0 && i < items.length ? items[i] : null;
  };
  DataTransferItemList.prototype.add = function (data, type) {
    var dt = this._transfer;
    if (typeof data === 'string') {
      if (arguments.length < 2) throw new TypeError('DataTransferItemList.add requires a type for string data');
      var f = format(type);
      if (f === '') throw new TypeError('DataTransferItemList.add requires a non-empty type for string data');
      if (f in dt._data) {
        throw new g.DOMException('DataTransferItemList already contains a string item for this type',
          'NotSupportedError');
      }
      dt.setData(f, data);
      return stringItem(dt, f);
    }
    if (isFile(data)) {
      dt._files.push(data);
      return fileItem(dt, data);
    }
    if (data) throw new TypeError('DataTransferItemList.add only accepts strings or File objects');
    return null;
  };
  DataTransferItemList.prototype.remove = function (index) {
    var dt = this._transfer;
    var items = currentItems(dt);
    var i = Math.trunc(Number(index));
    if (!(i >= 0 && i < items.length)) {
      throw new g.DOMException('DataTransferItemList index is out of range', 'IndexSizeError');
    }
    var item = items[i];
    if (item.kind === 'string') {
      dt.clearData(item.type);
    } else {
      var at = dt._files.indexOf(item._file);
      if (at >= 0) dt._files.splice(at, 1);
    }
  };
  DataTransferItemList.prototype.clear = function () {
    var dt = this._transfer;
    dt.clearData();
    dt._files.length = 0;
  };
  DataTransferItemList.prototype.forEach = function (callback, thisArg) {
    var items = itemsOf(this);
    for (var i = 0; i < items.length; i++) callback.call(thisArg, items[i], i, this);
  };
  DataTransferItemList.prototype[Symbol.iterator] = function () { return itemsOf(this)[Symbol.iterator](); };

  // ---- Files ----

  function FileList() { throw new TypeError('Illegal constructor'); }
  defineTag(FileList.prototype, 'FileList');
  function visibleFiles(dt) { return dt._protected ? [] : dt._files; }
  function filesOf(list) { return visibleFiles(list._transfer); }
  Object.defineProperty(FileList.prototype, 'length', {
    get: function () { return filesOf(this).length; }, configurable: true
  });
  FileList.prototype.item = function (index) {
    var files = filesOf(this);
    var i = Math.trunc(Number(index));
    return i >= 0 && i < files.length ? files[i] : null;
  };
  FileList.prototype.namedItem = function () { return null; };
  FileList.prototype.toString = function () { return '[object FileList]'; };
  FileList.prototype[Symbol.iterator] = function () { return filesOf(this).slice()[Symbol.iterator](); };

  // A live list over the transfer: its indexes read the current entries; writes to them and to `length` are
  // refused.
  function isIndex(key) { return typeof key === 'string' && /^(0|[1-9]\d*)$/.test(key); }
  function liveList(proto, dt, current) {
    var list = Object.create(proto);
    Object.defineProperty(list, '_transfer', { value: dt });
    return new Proxy(list, {
      get: function (target, key, receiver) {
        if (isIndex(key)) return current(dt)[Number(key)];
        return Reflect.get(target, key, receiver);
      },
      has: function (target, key) {
        if (isIndex(key)) return Number(key) < current(dt).length;
        return Reflect.has(target, key);
      },
      ownKeys: function (target) {
        return current(dt).map(function (_, i) { return String(i); }).concat(Reflect.ownKeys(target));
      },
      getOwnPropertyDescriptor: function (target, key) {
        if (isIndex(key)) {
          var entries = current(dt);
          var i = Number(key);
          return i < entries.length
            ? { value: entries[i], writable: false, enumerable: true, configurable: true } : undefined;
        }
        return Reflect.getOwnPropertyDescriptor(target, key);
      },
      set: function (target, key, value, receiver) {
        if (key === 'length' || isIndex(key)) return false;
        return Reflect.set(target, key, value, receiver);
      },
      defineProperty: function (target, key, descriptor) {
        if (key === 'length' || isIndex(key)) return false;
        return Reflect.defineProperty(target, key, descriptor);
      },
      deleteProperty: function (target, key) {
        if (isIndex(key)) return false;
        return Reflect.deleteProperty(target, key);
      }
    });
  }

  // ---- DataTransfer ----

  var DataTransfer = typeof g.DataTransfer === 'function' ? g.DataTransfer : function DataTransfer() {
    if (!(this instanceof DataTransfer)) throw new TypeError("Failed to construct 'DataTransfer'");
    state(this);
  };
  var proto = DataTransfer.prototype;
  defineTag(proto, 'DataTransfer');

  Object.defineProperty(proto, 'dropEffect', {
    get: function () { return state(this)._dropEffect; },
    set: function (value) {
      var v = String(value);
      if (DROP_EFFECTS.indexOf(v) >= 0) state(this)._dropEffect = v;
    },
    configurable: true
  });
  Object.defineProperty(proto, 'effectAllowed', {
    get: function () { return state(this)._effectAllowed; },
    set: function (value) {
      var v = String(value);
      if (EFFECTS_ALLOWED.indexOf(v) >= 0) state(this)._effectAllowed = v;
    },
    configurable: true
  });
  if (typeof proto.getData !== 'function') {
    proto.getData = function (type) {
      var dt = state(this);
      if (dt._protected) return '';
      var asked = String(type);
      var f = format(asked);
      if (!(f in dt._data)) return '';
      return asked.toLowerCase() === 'url' ? firstUrl(dt._data[f]) : dt._data[f];
    };
  }
  if (typeof proto.setData !== 'function') {
    proto.setData = function (type, value) {
      var dt = state(this);
      if (dt._protected) return;
      var f = format(type);
      if (f === '') return;
      if (!(f in dt._data)) dt._order.push(f);
      dt._data[f] = String(value);
    };
  }
  if (typeof proto.clearData !== 'function') {
    proto.clearData = function (type) {
      var dt = state(this);
      if (dt._protected) return;
      if (arguments.length === 0 || type === undefined) {
        dt._data = Object.create(null);
        dt._order = [];
        dt._stringItems = Object.create(null);
        return;
      }
      var f = format(type);
      if (!(f in dt._data)) return;
      delete dt._data[f];
      delete dt._stringItems[f];
      dt._order.splice(dt._order.indexOf(f), 1);
    };
  }
  if (typeof proto.setDragImage !== 'function') {
    proto.setDragImage = function (image, x, y) {
      var dt = state(this);
      if (!isElement(image)) throw new TypeError('DataTransfer.setDragImage requires an Element');
      var rect = null;
      if (typeof image.getBoundingClientRect === 'function') {
        var r = image.getBoundingClientRect() || {};
        rect = {
          x: finite(r.left !== undefined ? r.left : r.x), y: finite(r.top !== undefined ? r.top : r.y),
          width: finite(r.width), height: finite(r.height)
        };
      }
      var id = image.__node_id;
      dt._dragImage = { nodeId: id === undefined || id === null ? '' : String(id), x: finite(x), y: finite(y), rect: rect };
    };
  }
  Object.defineProperty(proto, 'types', {
    get: function () {
      var dt = state(this);
      var list;
      if (dt._protected) {
        list = dt._protected.types.slice();
        if (dt._protected.fileTypes.length) list.push('Files');
      } else {
        list = dt._order.slice();
        if (dt._files.length) list.push('Files');
      }
      Object.defineProperty(list, 'item', { value: function (i) { return i >= 0 && i < list.length ? list[i] : null; } });
      Object.defineProperty(list, 'contains', { value: function (v) { return list.indexOf(String(v)) >= 0; } });
      return Object.freeze(list);
    },
    configurable: true
  });
  Object.defineProperty(proto, 'items', {
    get: function () {
      var dt = state(this);
      if (!dt._itemsList) dt._itemsList = liveList(DataTransferItemList.prototype, dt, currentItems);
      return dt._itemsList;
    },
    configurable: true
  });
  Object.defineProperty(proto, 'files', {
    get: function () {
      var dt = state(this);
      if (!dt._filesList) dt._filesList = liveList(FileList.prototype, dt, visibleFiles);
      return dt._filesList;
    },
    configurable: true
  });

  if (typeof g.DataTransfer !== 'function') {
    Object.defineProperty(g, 'DataTransfer', { value: DataTransfer, writable: true, configurable: true });
  }
  ['DataTransferItemList', 'DataTransferItem', 'FileList'].forEach(function (name) {
    var ctor = { DataTransferItemList: DataTransferItemList, DataTransferItem: DataTransferItem, FileList: FileList }[name];
    if (typeof g[name] !== 'function') Object.defineProperty(g, name, { value: ctor, writable: true, configurable: true });
  });

  // ---- The page's drag data stores ----

  var stores = D.__dragDataTransfers = D.__dragDataTransfers || Object.create(null);
  function storeKey(id) {
    var key = id === undefined || id === null ? '' : String(id);
    return key === '' ? 'default' : key;
  }
  D.createDataTransfer = function (initialText) {
    var dt = new g.DataTransfer();
    if (initialText !== null && initialText !== undefined) dt.setData('text/plain', String(initialText));
    return dt;
  };
  D.getDragDataTransfer = function (storeId) {
    var key = storeKey(storeId);
    if (!stores[key]) stores[key] = D.createDataTransfer();
    return stores[key];
  };
  D.getDragImageMeta = function (storeId) {
    var dt = stores[storeKey(storeId)];
    return dt ? state(dt)._dragImage : null;
  };
  D.setDragFiles = function (storeId, files) {
    var dt = state(D.getDragDataTransfer(storeId));
    dt._files = Array.prototype.slice.call(files || []);
    return true;
  };
  D.setDragProtected = function (storeId, types, fileTypes) {
    var dt = state(D.getDragDataTransfer(storeId));
    if (types === null || types === undefined) {
      dt._protected = null;
      return true;
    }
    dt._data = Object.create(null);
    dt._order = [];
    dt._files = [];
    dt._stringItems = Object.create(null);
    var seen = Object.create(null);
    var list = [];
    Array.prototype.forEach.call(types, function (t) {
      var f = format(t);
      if (f !== '' && !seen[f]) { seen[f] = true; list.push(f); }
    });
    dt._protected = { types: list, fileTypes: Array.prototype.map.call(fileTypes || [], String) };
    return true;
  };
  D.clearDragDataTransfer = function (storeId) { delete stores[storeKey(storeId)]; };
})();
