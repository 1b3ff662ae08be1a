// The global object is the window. The six values the page runtime changes are copied onto it from a window
// object that is not the global (a page that replaced `window`), here and whenever the runtime calls
// `__morva_syncWindowGlobalsToGlobalThis`; then `window`, `self`, `top`, `parent` and `frames` name the global.
(function () {
  'use strict';
  var g = globalThis;
  var values = ['location', 'history', 'navigator', 'innerWidth', 'innerHeight', 'devicePixelRatio'];
  g.__morva_syncWindowGlobalsToGlobalThis = function () {
    var w = g.window;
    if (!w || w === g || typeof w !== 'object') return;
    values.forEach(function (name) {
      try {
        if (w[name] !== undefined) g[name] = w[name];
      } catch (e) { /* a value that cannot be set stays */ }
    });
  };
  g.__morva_syncWindowGlobalsToGlobalThis();
  ['window', 'self', 'top', 'parent', 'frames'].forEach(function (name) {
    try {
      g[name] = g;
    } catch (e) { /* read-only in this engine */ }
  });
  if (!g.__morva_listeners || typeof g.__morva_listeners !== 'object') g.__morva_listeners = {};
  if (typeof g.dispatchEvent !== 'function') {
    g.dispatchEvent = function (event) {
      var d = g.__morva_dom;
      if (!d || typeof d.dispatchLocalEvent !== 'function') return true;
      return d.dispatchLocalEvent(g, g.__morva_listeners, event);
    };
  }
  if (typeof g.getSelection !== 'function') {
    g.getSelection = function () { return { anchorNode: null, anchorOffset: 0, focusNode: null, focusOffset: 0 }; };
  }
})();
