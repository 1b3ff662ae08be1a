// `devicePixelRatio` reads the ratio the canvas state holds, which the window sets when its scale changes. A page
// may replace it with a value of its own, as with any replaceable window attribute.
(function () {
  'use strict';
  var g = globalThis;
  Object.defineProperty(g, 'devicePixelRatio', {
    configurable: true,
    enumerable: true,
    get: function () {
      return typeof g.__morva_canvasDpr === 'function' ? g.__morva_canvasDpr() : 1;
    },
    set: function (value) {
      Object.defineProperty(g, 'devicePixelRatio',
                            { value: value, writable: true, configurable: true, enumerable: true });
    }
  });
})();
