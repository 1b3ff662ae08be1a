// The window's named properties (HTML, "named access on the Window object"): an element of the document with an
// id, or an embed, form, img or object with a name, is reachable as a property of the window under that id or
// name, below the window's own properties and its prototype's. Two or more such elements give a collection of
// them in tree order. A proxy holds the names' place in the window's prototype chain, and looks them up in the
// document only when the chain above it has no such property.
(function () {
  'use strict';
  var g = globalThis;
  var doc = g.document;
  if (!doc || typeof doc.getElementById !== 'function' || typeof Proxy !== 'function') return;
  // Window.prototype, then the named properties, then EventTarget.prototype, as the window's chain runs; a page
  // whose prototype has members of its own (none but `constructor` in this engine) keeps them below.
  var above = Object.getPrototypeOf(g);
  var eventTarget = typeof g.EventTarget === 'function' ? g.EventTarget.prototype : null;
  if (eventTarget && above && Object.getOwnPropertyNames(above).every(function (n) { return n === 'constructor'; })) {
    above = eventTarget;
  }
  var NAMED = { EMBED: true, FORM: true, IMG: true, OBJECT: true };

  function namedElements(name) {
    if (name === '') return [];
    var found = [];
    var byId = doc.getElementById(name);
    var selector = '[id="' + name.replace(/["\\]/g, '\\$&') + '"],embed[name],form[name],img[name],object[name]';
    if (!byId && !doc.querySelector('embed[name],form[name],img[name],object[name]')) return [];
    var all = doc.querySelectorAll(selector);
    for (var i = 0; i < all.length; i++) {
      var el = all[i];
      if (el.id === name || (NAMED[el.tagName] && el.getAttribute('name') === name)) found.push(el);
    }
    return found;
  }
  function lookup(name) {
    var found = namedElements(name);
    if (found.length === 0) return undefined;
    if (found.length === 1) return found[0];
    var D = g.__morva_dom;
    if (!D || typeof D.liveCollection !== 'function') return found;
    return D.liveCollection(function () { return namedElements(name); });
  }
  var target = Object.create(above);
  var named = new Proxy(target, {
    has: function (t, key) {
      if (Reflect.has(t, key)) return true;
      return typeof key === 'string' && namedElements(key).length > 0;
    },
    get: function (t, key, receiver) {
      if (typeof key !== 'string' || Reflect.has(t, key)) return Reflect.get(t, key, receiver);
      return lookup(key);
    },
    getOwnPropertyDescriptor: function (t, key) {
      var own = Reflect.getOwnPropertyDescriptor(t, key);
      if (own || typeof key !== 'string') return own;
      var value = lookup(key);
      return value === undefined ? undefined : { value: value, writable: true, enumerable: false, configurable: true };
    },
    defineProperty: function () { return false; },
    deleteProperty: function () { return false; },
    setPrototypeOf: function () { return false; },
  });
  var WindowProto = Object.create(named);
  if (typeof g.Window !== 'function') {
    var Window = function Window() { throw new TypeError('Illegal constructor'); };
    Window.prototype = WindowProto;
    Object.defineProperty(WindowProto, 'constructor', { value: Window, writable: true, configurable: true });
    Object.defineProperty(WindowProto, Symbol.toStringTag, { value: 'Window', configurable: true });
    Object.defineProperty(g, 'Window', { value: Window, writable: true, configurable: true });
  }
  try {
    Object.setPrototypeOf(g, WindowProto);
  } catch (e) { /* a global whose prototype is fixed keeps no named properties */ }
})();
