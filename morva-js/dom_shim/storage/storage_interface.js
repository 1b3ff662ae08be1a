// The `Storage` interface over the page's two storage objects, and `StorageEvent`. Each of `localStorage` and
// `sessionStorage` becomes a Storage whose keys are also its named properties (HTML, "The Storage interface"):
// `storage[key]` reads the item (a name the prototype has stays the prototype's), `storage[key] = value` and
// defining a property store it, `delete storage[key]` removes it, `key in storage` asks for it, and its own keys
// are the storage's keys in order.
(function () {
  'use strict';
  var g = globalThis;
  var areas = new WeakMap();

  function areaOf(storage) {
    var area = areas.get(storage);
    if (!area) throw new TypeError('Illegal invocation');
    return area;
  }

  function Storage() { throw new TypeError('Illegal constructor'); }
  // Each method's arguments become texts (a key number for key()) here, where a throwing toString throws.
  function needs(count, given, name) {
    if (given < count) {
      throw new TypeError("Failed to execute '" + name + "' on 'Storage': " + count + ' argument' +
        (count > 1 ? 's' : '') + ' required, but only ' + given + ' present.');
    }
  }
  var methods = {
    getItem: function (key) { needs(1, arguments.length, 'getItem'); return areaOf(this).getItem(String(key)); },
    setItem: function (key, value) {
      needs(2, arguments.length, 'setItem');
      return areaOf(this).setItem(String(key), String(value));
    },
    removeItem: function (key) {
      needs(1, arguments.length, 'removeItem');
      return areaOf(this).removeItem(String(key));
    },
    clear: function () { return areaOf(this).clear(); },
    // An unsigned long, as WebIDL converts it: -1 is 4294967295, past any key.
    key: function (index) { needs(1, arguments.length, 'key'); return areaOf(this).key(Number(index) >>> 0); },
  };
  Object.keys(methods).forEach(function (name) {
    Object.defineProperty(Storage.prototype, name, {
      value: methods[name], writable: true, enumerable: true, configurable: true,
    });
  });
  Object.defineProperty(Storage.prototype, 'length', {
    get: function () { return areaOf(this).length; }, enumerable: true, configurable: true,
  });
  Object.defineProperty(Storage.prototype, Symbol.toStringTag, { value: 'Storage', configurable: true });

  function storageFor(area) {
    var target = Object.create(Storage.prototype);
    var has = function (key) { return area.getItem(key) !== null; };
    // A key names the item unless the prototype chain has a property of that name.
    var named = function (key) { return typeof key === 'string' && !(key in Storage.prototype) && has(key); };
    var storage = new Proxy(target, {
      get: function (t, key) { return named(key) ? area.getItem(key) : Reflect.get(t, key, storage); },
      set: function (t, key, value) {
        if (typeof key === 'symbol') return Reflect.set(t, key, value, storage);
        area.setItem(key, String(value));
        return true;
      },
      has: function (t, key) { return named(key) || Reflect.has(t, key); },
      deleteProperty: function (t, key) {
        if (named(key)) area.removeItem(key);
        return typeof key === 'symbol' ? Reflect.deleteProperty(t, key) : true;
      },
      defineProperty: function (t, key, descriptor) {
        if (typeof key === 'symbol') return Reflect.defineProperty(t, key, descriptor);
        if (!('value' in descriptor)) return false;
        area.setItem(key, String(descriptor.value));
        return true;
      },
      getOwnPropertyDescriptor: function (t, key) {
        if (named(key)) return { value: area.getItem(key), writable: true, enumerable: true, configurable: true };
        return Reflect.getOwnPropertyDescriptor(t, key);
      },
      ownKeys: function (t) {
        var keys = [];
        for (var i = 0; i < area.length; i++) keys.push(area.key(i));
        return keys.concat(Reflect.ownKeys(t));
      },
    });
    areas.set(storage, area);
    return storage;
  }

  ['localStorage', 'sessionStorage'].forEach(function (name) {
    var area = g[name];
    if (!area || typeof area.getItem !== 'function' || areas.has(area)) return;
    Object.defineProperty(g, name, { value: storageFor(area), writable: true, enumerable: true, configurable: true });
  });
  g.Storage = Storage;

  // ---- StorageEvent ----
  if (typeof g.StorageEvent === 'undefined' && typeof g.Event === 'function') {
    var StorageEvent = function StorageEvent(type) {
      var init = arguments[1];
      if (!(this instanceof StorageEvent)) {
        throw new TypeError("Failed to construct 'StorageEvent': Please use the 'new' operator.");
      }
      if (arguments.length === 0) {
        throw new TypeError("Failed to construct 'StorageEvent': 1 argument required, but only 0 present.");
      }
      g.Event.call(this, type, init);
      init = init || {};
      var text = function (value) { return value === undefined || value === null ? null : String(value); };
      this.key = text(init.key);
      this.oldValue = text(init.oldValue);
      this.newValue = text(init.newValue);
      this.url = init.url === undefined ? '' : String(init.url);
      var area = init.storageArea === undefined ? null : init.storageArea;
      if (area !== null && !(area instanceof g.Storage)) {
        throw new TypeError("Failed to construct 'StorageEvent': member storageArea is not of type Storage.");
      }
      this.storageArea = area;
    };
    StorageEvent.prototype = Object.create(g.Event.prototype, {
      constructor: { value: StorageEvent, writable: true, configurable: true },
    });
    // Only the type is required (the method's length is 1); the rest default to null, false or the empty text.
    StorageEvent.prototype.initStorageEvent = function (type) {
      if (arguments.length === 0) {
        throw new TypeError("Failed to execute 'initStorageEvent' on 'StorageEvent': 1 argument required.");
      }
      if (this[g.__morva_event_slots.dispatching]) return;
      var args = arguments;
      var text = function (value) { return value === undefined || value === null ? null : String(value); };
      this.initEvent(type, !!args[1], !!args[2]);
      this.key = text(args[3]);
      this.oldValue = text(args[4]);
      this.newValue = text(args[5]);
      this.url = args[6] === undefined ? '' : String(args[6]);
      var area = args[7] === undefined ? null : args[7];
      if (area !== null && !(area instanceof g.Storage)) {
        throw new TypeError("Failed to execute 'initStorageEvent' on 'StorageEvent': parameter 8 is not of type 'Storage'.");
      }
      this.storageArea = area;
    };
    g.StorageEvent = StorageEvent;
  }
})();
