// `__morva_babylon_webgpu_preflight` (descriptor): what a Babylon app under the WebGPU-only profile awaits before it
// starts. It rejects as the engine's own start would, with the profile's diagnostic as the message: no WebGPU, or no
// adapter the profile accepts; then it asks for a device with the app's descriptor as given (before the app could
// drop required features it lacks) and gives that device back at once. A refused device request rejects with the
// request's own error.
(function () {
  'use strict';
  var g = globalThis;
  var preflightError = g.__morva_bwg_preflightError;
  async function preflight(descriptor) {
    var gpu = g.navigator ? g.navigator.gpu : undefined;
    if (!gpu) throw new g.DOMException(preflightError('missing'), 'NotSupportedError');
    var adapter = await gpu.requestAdapter();
    if (!adapter) throw new g.DOMException(preflightError('adapter'), 'NotSupportedError');
    var device = await adapter.requestDevice(descriptor);
    device.destroy();
  }
  Object.defineProperty(g, '__morva_babylon_webgpu_preflight', {
    value: preflight,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
