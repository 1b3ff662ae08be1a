// What a page engine holds of WebGPU until the page first reaches for it: the host id, and in place of
// `navigator.gpu`, the interface constructors, the error classes and the shim's entry points, accessors that run
// the shim on first use and then read what it defined. Most pages never use WebGPU, and building its 28
// interfaces is most of what installing it costs. The task pump's hooks (ready, collect, runTask, pending) and the
// shutdown and canvas hooks stay undefined until then: before the shim runs there is no GPU work for them.
(function (hostId, load) {
  'use strict';
  const g = globalThis;
  delete g.__morva_wgpu_installingHostId;
  delete g.__morva_wgpu_loadShim;
  if (g.navigator && g.navigator.gpu) return;
  Object.defineProperty(g, '__morva_wgpu_hostId', { value: hostId });

  const GLOBALS = ['GPU', 'GPUAdapter', 'GPUAdapterInfo', 'GPUBindGroup', 'GPUBindGroupLayout', 'GPUBuffer',
    'GPUCanvasContext',
    'GPUCommandBuffer', 'GPUCommandEncoder', 'GPUCompilationInfo', 'GPUCompilationMessage', 'GPUComputePassEncoder',
    'GPUComputePipeline', 'GPUDevice', 'GPUDeviceLostInfo', 'GPUPipelineLayout', 'GPUQuerySet', 'GPUQueue',
    'GPURenderBundle', 'GPURenderBundleEncoder', 'GPURenderPassEncoder', 'GPURenderPipeline', 'GPUSampler',
    'GPUShaderModule', 'GPUSupportedFeatures', 'GPUSupportedLimits', 'GPUTexture', 'GPUTextureView',
    'WGSLLanguageFeatures', 'GPUError', 'GPUValidationError', 'GPUOutOfMemoryError', 'GPUInternalError',
    'GPUPipelineError', 'GPUUncapturedErrorEvent', '__morva_wgpu_pump', '__morva_wgpu_pumpErrors',
    '__morva_wgpu_hostDispatch', '__morva_wgpu_readTextureSync', '__morva_wgpu_canvasContext',
    '__morva_wgpu_canvasResize'];
  if (!g.navigator) g.navigator = {};
  const navigatorHeld = g.navigator;
  let loaded = false;
  // Takes every accessor away first, so that the shim defines the real members over nothing.
  function loadShim() {
    if (loaded) return;
    loaded = true;
    for (const name of GLOBALS) {
      const held = Object.getOwnPropertyDescriptor(g, name);
      if (held && held.get === accessors[name].get) delete g[name];
    }
    const held = Object.getOwnPropertyDescriptor(navigatorHeld, 'gpu');
    if (held && held.get === navigatorAccessor.get) delete navigatorHeld.gpu;
    g.__morva_wgpu_installingHostId = hostId;
    load();
  }
  function accessor(target, name, enumerable) {
    return {
      get() { loadShim(); return target[name]; },
      set(value) { loadShim(); target[name] = value; },
      configurable: true,
      enumerable,
    };
  }
  const accessors = {};
  for (const name of GLOBALS) {
    accessors[name] = accessor(g, name, false);
    Object.defineProperty(g, name, accessors[name]);
  }
  const navigatorAccessor = accessor(navigatorHeld, 'gpu', true);
  Object.defineProperty(navigatorHeld, 'gpu', navigatorAccessor);
})(globalThis.__morva_wgpu_installingHostId, globalThis.__morva_wgpu_loadShim);
