// Enables the WebGL layer and keeps its state in `__morva_byegl_status`: "pending" until the GPU admits it, then
// "ready", or "unavailable: " and the reason (the page still loads, without WebGL). Once ready, the canvas
// shutdown takes the layer's contexts and device down first.
(function () {
  'use strict';
  var g = globalThis;
  g.__morva_byegl_status = 'pending';
  g.__morva_byegl.enable().then(function (disable) {
    g.__morva_byegl_disable = disable;
    var previous = g.__morva_canvas_shutdown;
    g.__morva_canvas_shutdown = function () {
      disable();
      if (typeof previous === 'function') return previous.apply(this, arguments);
    };
    g.__morva_byegl_status = 'ready';
  }, function (error) {
    var text = String(error);
    g.__morva_byegl_status = 'unavailable: ' + text;
    console.warn('MORVA-WEBGL-UNAVAILABLE ' + text);
  });
})();
