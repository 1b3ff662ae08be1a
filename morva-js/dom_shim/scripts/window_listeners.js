// The window's listeners: kept on the script side in `window.__morva_listeners`, where the native dispatch reads
// them, and handed on to the window listener natives when the page has them. A second registration of the same
// (type, function, capture) is ignored, as the standard says.
(function () {
  'use strict';
  var g = globalThis;
  var w = g.window;
  var D = g.__morva_dom;
  if (!w || (typeof w !== 'object' && typeof w !== 'function') || !D || typeof D.addListener !== 'function') return;
  var nativeAdd = typeof w.addEventListener === 'function' ? w.addEventListener : null;
  var nativeRemove = typeof w.removeEventListener === 'function' ? w.removeEventListener : null;
  if (nativeAdd && nativeAdd.__morva_window_listener_wrapper === true) return;

  var add = function addEventListener(type, fn, opts) {
    if (typeof fn === 'function') D.addListener(w, '__morva_listeners', type, fn, opts);
    if (nativeAdd) return nativeAdd.apply(w, arguments);
  };
  var remove = function removeEventListener(type, fn, opts) {
    if (typeof fn === 'function') D.removeListener(w, '__morva_listeners', type, fn, opts);
    if (nativeRemove) return nativeRemove.apply(w, arguments);
  };
  add.__morva_window_listener_wrapper = true;
  remove.__morva_window_listener_wrapper = true;
  w.addEventListener = add;
  w.removeEventListener = remove;
  if (typeof w.dispatchEvent !== 'function') {
    w.dispatchEvent = function dispatchEvent(event) { return D.dispatchLocalEvent(w, w.__morva_listeners, event); };
  }

  // A document object without listener methods of its own keeps its listeners the way elements do.
  var doc = g.document;
  if (doc && typeof doc === 'object' && typeof doc.addEventListener !== 'function') {
    doc.addEventListener = function addEventListener(type, fn, opts) {
      D.addListener(doc, '__listeners', type, fn, opts);
    };
    doc.removeEventListener = function removeEventListener(type, fn, opts) {
      D.removeListener(doc, '__listeners', type, fn, opts);
    };
    if (typeof doc.dispatchEvent !== 'function') {
      doc.dispatchEvent = function dispatchEvent(event) { return D.dispatchTreeEvent(doc, event); };
    }
  }
})();
