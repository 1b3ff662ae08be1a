// `pushState` and `replaceState` hand the state to the natives as JSON text (null and undefined as null),
// passing on as many arguments as the page gave. A refused URL throws the DOMException the native names.
(function () {
  'use strict';
  var history = globalThis.__morva_hist_tmp;
  if (!history) return;
  ['pushState', 'replaceState'].forEach(function (name) {
    var native = history[name];
    if (typeof native !== 'function' || native.__morva_state_json) return;
    var wrapped = function (state) {
      var args = Array.prototype.slice.call(arguments);
      args[0] = state === null || state === undefined ? null : JSON.stringify(state);
      try {
        return native.apply(history, args);
      } catch (e) {
        var D = globalThis.__morva_dom;
        throw D && typeof D.nativeError === 'function' ? D.nativeError(e) : e;
      }
    };
    Object.defineProperty(wrapped, '__morva_state_json', { value: true });
    history[name] = wrapped;
  });
})();
