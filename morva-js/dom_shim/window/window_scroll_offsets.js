// The window's scroll offset, as the window natives store it.
(function () {
  'use strict';
  var w = globalThis.window;
  if (!w) return;
  [['scrollX', '__morva_window_scrollX'], ['pageXOffset', '__morva_window_scrollX'],
    ['scrollY', '__morva_window_scrollY'], ['pageYOffset', '__morva_window_scrollY']].forEach(function (pair) {
    Object.defineProperty(w, pair[0], {
      get: function () { return globalThis[pair[1]](); }, configurable: true, enumerable: true,
    });
  });
})();
