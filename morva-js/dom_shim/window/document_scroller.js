// The document's scrolling element: in standards mode the root element, whose scroll position is the window's
// (CSSOM View), so reading and writing it reads and moves the window.
(function () {
  'use strict';
  var g = globalThis;
  var doc = g.document;
  if (!doc || typeof doc !== 'object') return;

  function win() { return g.window || g; }
  // A scroll position made safe: a number, 0 when not finite, never below 0.
  function safe(value) {
    var n = Number(value);
    if (!isFinite(n)) return 0;
    return n < 0 ? 0 : n;
  }
  function current(axis) { return Number(win()[axis]) || 0; }
  function scrollWindow(left, top) {
    var w = win();
    if (typeof w.scrollTo === 'function') w.scrollTo(left, top);
  }
  function scrollToFrom(args) {
    var left = current('scrollX');
    var top = current('scrollY');
    var first = args[0];
    if (first !== null && typeof first === 'object') {
      if (first.left !== undefined) left = first.left;
      if (first.top !== undefined) top = first.top;
    } else if (args.length > 0) {
      left = first;
      top = args.length > 1 ? args[1] : top;
    }
    scrollWindow(safe(left), safe(top));
  }

  function patch(root) {
    if (!root || (typeof root !== 'object' && typeof root !== 'function')) return;
    if (Object.prototype.hasOwnProperty.call(root, '__morva_document_scroller__')) return;
    Object.defineProperty(root, '__morva_document_scroller__', { value: true });
    Object.defineProperty(root, 'scrollLeft', {
      get: function () { return current('scrollX'); },
      set: function (value) { scrollWindow(safe(value), current('scrollY')); },
      configurable: true,
      enumerable: true,
    });
    Object.defineProperty(root, 'scrollTop', {
      get: function () { return current('scrollY'); },
      set: function (value) { scrollWindow(current('scrollX'), safe(value)); },
      configurable: true,
      enumerable: true,
    });
    root.scrollTo = function () { scrollToFrom(arguments); };
    root.scroll = root.scrollTo;
  }

  function rootElement() {
    var root = doc.documentElement;
    return root === undefined ? null : root;
  }

  function defineGetter(name, get) {
    try {
      Object.defineProperty(doc, name, { get: get, configurable: true });
    } catch (e) {
      // A document that fixed the member keeps its own.
    }
  }
  defineGetter('compatMode', function () { return 'CSS1Compat'; });
  defineGetter('scrollingElement', function () {
    var root = rootElement();
    patch(root);
    return root;
  });
  patch(rootElement());
})();
