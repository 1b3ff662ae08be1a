// The page's WebGPU objects over the __morva_wgpu_* natives. The text is constant (the host id is the function's
// argument, handed over in a global the installation sets just before), so one code cache entry, made after the
// first run with every function that run compiled, serves every page and frame. The natives see tokens, numbers and JSON only;
// this side checks arguments as WebIDL would, keeps the page objects, promises, error scopes and events, and
// settles every promise from the one task list that the engine's task pump runs.
(function (hostId) {
  'use strict';
  const g = globalThis;
  delete g.__morva_wgpu_installingHostId;
  if (g.navigator && g.navigator.gpu) return;
  Object.defineProperty(g, '__morva_wgpu_hostId', { value: hostId });

  const N = {
    featureName: g.__morva_wgpu_featureName, isDeviceLost: g.__morva_wgpu_isDeviceLost,
    teardown: g.__morva_wgpu_teardown, releaseView: g.__morva_wgpu_releaseView,
    preferredFormat: g.__morva_wgpu_preferredFormat, requestAdapter: g.__morva_wgpu_requestAdapter,
    adapterInfo: g.__morva_wgpu_adapterInfo, adapterFeatures: g.__morva_wgpu_adapterFeatures,
    adapterLimits: g.__morva_wgpu_adapterLimits, adapterIsFallback: g.__morva_wgpu_adapterIsFallback,
    requestDevice: g.__morva_wgpu_requestDevice, setLabel: g.__morva_wgpu_setLabel,
    destroyDevice: g.__morva_wgpu_destroyDevice, createBuffer: g.__morva_wgpu_createBuffer,
    destroyBuffer: g.__morva_wgpu_destroyBuffer, writeBuffer: g.__morva_wgpu_writeBuffer,
    mapAsync: g.__morva_wgpu_mapAsync, mappedRange: g.__morva_wgpu_mappedRange,
    writeMappedRange: g.__morva_wgpu_writeMappedRange, unmapBuffer: g.__morva_wgpu_unmapBuffer,
    createSampler: g.__morva_wgpu_createSampler, createShaderModule: g.__morva_wgpu_createShaderModule,
    createTexture: g.__morva_wgpu_createTexture, destroyTexture: g.__morva_wgpu_destroyTexture,
    createTextureView: g.__morva_wgpu_createTextureView, writeTexture: g.__morva_wgpu_writeTexture,
    createBindGroupLayout: g.__morva_wgpu_createBindGroupLayout,
    createPipelineLayout: g.__morva_wgpu_createPipelineLayout, createBindGroup: g.__morva_wgpu_createBindGroup,
    createComputePipeline: g.__morva_wgpu_createComputePipeline,
    createRenderPipeline: g.__morva_wgpu_createRenderPipeline,
    hasPending: g.__morva_wgpu_hasPending,
    poll: g.__morva_wgpu_poll, command: g.__morva_wgpu_command, forget: g.__morva_wgpu_forget,
    canvas: g.__morva_wgpu_canvas, canvasFormat: g.__morva_wgpu_canvasFormat,
  };
  // Copies members as they are written (accessors stay accessors), which Object.assign would read instead.
  const extend = (target, source) => Object.defineProperties(target, Object.getOwnPropertyDescriptors(source));
  const parse = (text) => { try { return JSON.parse(text); } catch (e) { return null; } };

  // ---- Interface machinery ----
  // Attributes end in "*" when writable, operations in "!" when they report failures as a rejected promise.
  const SET_OPS = ['@@iterator/0', 'entries/0', 'forEach/1', 'has/1', 'keys/0', 'values/0'];
  const LABEL = ['label*'];
  const LIMIT_NAMES = ['maxBindGroups', 'maxBindGroupsPlusVertexBuffers', 'maxBindingsPerBindGroup', 'maxBufferSize',
    'maxColorAttachmentBytesPerSample', 'maxColorAttachments', 'maxComputeInvocationsPerWorkgroup',
    'maxComputeWorkgroupSizeX', 'maxComputeWorkgroupSizeY', 'maxComputeWorkgroupSizeZ',
    'maxComputeWorkgroupStorageSize', 'maxComputeWorkgroupsPerDimension', 'maxDynamicStorageBuffersPerPipelineLayout',
    'maxDynamicUniformBuffersPerPipelineLayout', 'maxImmediateSize', 'maxInterStageShaderVariables',
    'maxSampledTexturesPerShaderStage', 'maxSamplersPerShaderStage', 'maxStorageBufferBindingSize',
    'maxStorageBuffersInFragmentStage', 'maxStorageBuffersInVertexStage', 'maxStorageBuffersPerShaderStage',
    'maxStorageTexturesInFragmentStage', 'maxStorageTexturesInVertexStage', 'maxStorageTexturesPerShaderStage',
    'maxTextureArrayLayers', 'maxTextureDimension1D', 'maxTextureDimension2D', 'maxTextureDimension3D',
    'maxUniformBufferBindingSize', 'maxUniformBuffersPerShaderStage', 'maxVertexAttributes',
    'maxVertexBufferArrayStride', 'maxVertexBuffers', 'minStorageBufferOffsetAlignment',
    'minUniformBufferOffsetAlignment'];
  const PASS_DEBUG = ['insertDebugMarker/1', 'popDebugGroup/0', 'pushDebugGroup/1'];
  const GPU_LAYOUTS = {
    GPU: [['wgslLanguageFeatures'], ['getPreferredCanvasFormat/0', 'requestAdapter/0!']],
    GPUAdapter: [['features', 'info', 'isFallbackAdapter', 'limits'], ['requestDevice/0!']],
    GPUAdapterInfo: [['architecture', 'description', 'device', 'isFallbackAdapter', 'subgroupMaxSize',
      'subgroupMinSize', 'vendor'], []],
    GPUBindGroup: [LABEL, []],
    GPUBindGroupLayout: [LABEL, []],
    GPUBuffer: [['label*', 'mapState', 'size', 'usage'], ['destroy/0', 'getMappedRange/0', 'mapAsync/1!', 'unmap/0']],
    GPUCommandBuffer: [LABEL, []],
    GPUCommandEncoder: [LABEL, ['beginComputePass/0', 'beginRenderPass/1', 'clearBuffer/1', 'copyBufferToBuffer/2',
      'copyBufferToTexture/3', 'copyTextureToBuffer/3', 'copyTextureToTexture/3', 'finish/0'].concat(PASS_DEBUG,
      ['resolveQuerySet/5'])],
    GPUCompilationInfo: [['messages'], []],
    GPUCompilationMessage: [['length', 'lineNum', 'linePos', 'message', 'offset', 'type'], []],
    GPUComputePassEncoder: [LABEL, ['dispatchWorkgroups/1', 'dispatchWorkgroupsIndirect/2', 'end/0'].concat(PASS_DEBUG,
      ['setBindGroup/2', 'setPipeline/1'])],
    GPUComputePipeline: [LABEL, ['getBindGroupLayout/1']],
    GPUDevice: [['adapterInfo', 'features', 'label*', 'limits', 'lost', 'onuncapturederror*', 'queue'],
      ['addEventListener/2', 'createBindGroup/1', 'createBindGroupLayout/1', 'createBuffer/1', 'createCommandEncoder/0',
        'createComputePipeline/1', 'createComputePipelineAsync/1!', 'createPipelineLayout/1', 'createQuerySet/1',
        'createRenderBundleEncoder/1', 'createRenderPipeline/1', 'createRenderPipelineAsync/1!', 'createSampler/0',
        'createShaderModule/1', 'createTexture/1', 'destroy/0', 'dispatchEvent/1', 'popErrorScope/0!',
        'pushErrorScope/1', 'removeEventListener/2']],
    GPUDeviceLostInfo: [['message', 'reason'], []],
    GPUPipelineLayout: [LABEL, []],
    GPUQuerySet: [['count', 'label*', 'type'], ['destroy/0']],
    GPUQueue: [LABEL, ['copyExternalImageToTexture/3', 'onSubmittedWorkDone/0!', 'submit/1', 'writeBuffer/3',
      'writeTexture/4']],
    GPURenderBundle: [LABEL, []],
    GPURenderBundleEncoder: [LABEL, ['draw/1', 'drawIndexed/1', 'drawIndexedIndirect/2', 'drawIndirect/2', 'finish/0']
      .concat(PASS_DEBUG, ['setBindGroup/2', 'setIndexBuffer/2', 'setPipeline/1', 'setVertexBuffer/2'])],
    GPURenderPassEncoder: [LABEL, ['beginOcclusionQuery/1', 'draw/1', 'drawIndexed/1', 'drawIndexedIndirect/2',
      'drawIndirect/2', 'end/0', 'endOcclusionQuery/0', 'executeBundles/1'].concat(PASS_DEBUG, ['setBindGroup/2',
      'setBlendConstant/1', 'setIndexBuffer/2', 'setPipeline/1', 'setScissorRect/4', 'setStencilReference/1',
      'setVertexBuffer/2', 'setViewport/6'])],
    GPURenderPipeline: [LABEL, ['getBindGroupLayout/1']],
    GPUSampler: [LABEL, []],
    GPUShaderModule: [LABEL, ['getCompilationInfo/0!']],
    GPUSupportedFeatures: [['size'], SET_OPS],
    GPUSupportedLimits: [LIMIT_NAMES, []],
    GPUCanvasContext: [['canvas'], ['configure/1', 'getConfiguration/0', 'getCurrentTexture/0', 'unconfigure/0']],
    GPUTexture: [['depthOrArrayLayers', 'dimension', 'format', 'height', 'label*', 'mipLevelCount', 'sampleCount',
      'usage', 'width'], ['createView/0', 'destroy/0']],
    GPUTextureView: [LABEL, []],
    WGSLLanguageFeatures: [['size'], SET_OPS],
  };

  const GPU_INTERFACES = new Map();
  const GPU_IMPLEMENTATIONS = new WeakMap();
  const keyOf = (name) => (name === '@@iterator' ? Symbol.iterator : name);
  function gpuDefine(object, key, descriptor) {
    Object.defineProperty(object, key, Object.assign({}, descriptor, { configurable: true }));
  }
  function gpuMember(receiver, name, key) {
    const record = (receiver !== null && (typeof receiver === 'object' || typeof receiver === 'function'))
      ? GPU_IMPLEMENTATIONS.get(receiver) : undefined;
    if (!record || record.name !== name || !Object.prototype.hasOwnProperty.call(record.members, key)) {
      throw new TypeError('Illegal invocation');
    }
    return record.members[key];
  }
  function gpuInterface(name) {
    if (GPU_INTERFACES.has(name)) return GPU_INTERFACES.get(name);
    const layout = GPU_LAYOUTS[name];
    const ctor = ({ [name]: function () { throw new TypeError('Illegal constructor'); } })[name];
    const proto = ctor.prototype;
    gpuDefine(proto, Symbol.toStringTag, { value: name, writable: false, enumerable: false });
    for (const entry of layout[0]) {
      const writable = entry.endsWith('*');
      const key = writable ? entry.slice(0, -1) : entry;
      const descriptor = {
        enumerable: true,
        get: ({ [key]() { const m = gpuMember(this, name, key); return m.get ? m.get.call(this) : m.value; } })[key],
      };
      if (writable) {
        descriptor.set = ({ [key](value) {
          const m = gpuMember(this, name, key);
          if (m.set) m.set.call(this, value); else m.value = value;
        } })[key];
      }
      gpuDefine(proto, key, descriptor);
    }
    for (const entry of layout[1]) {
      const promise = entry.endsWith('!');
      const [opName, length] = (promise ? entry.slice(0, -1) : entry).split('/');
      const key = keyOf(opName);
      const fnName = key === Symbol.iterator ? '[Symbol.iterator]' : opName;
      const method = ({ [fnName](...args) {
        if (!promise) return gpuMember(this, name, key).value.apply(this, args);
        try { return gpuMember(this, name, key).value.apply(this, args); } catch (error) { return Promise.reject(error); }
      } })[fnName];
      gpuDefine(method, 'length', { value: Number(length), writable: false, enumerable: false });
      gpuDefine(proto, key, { value: method, writable: true, enumerable: true });
    }
    if (name === 'GPUSupportedFeatures' || name === 'WGSLLanguageFeatures') {
      gpuDefine(proto, 'keys', { value: proto.values, writable: true, enumerable: true });
      gpuDefine(proto, Symbol.iterator, { value: proto.values, writable: true, enumerable: false });
    }
    if (name === 'GPUDevice') inheritEventTarget(ctor);
    Object.defineProperty(ctor, 'prototype', { writable: false });
    Object.defineProperty(g, name, { value: ctor, writable: true, configurable: true, enumerable: false });
    GPU_INTERFACES.set(name, ctor);
    return ctor;
  }
  // The page's DOM (and its EventTarget) is installed after this script, so a device made later links up then.
  function inheritEventTarget(ctor) {
    if (typeof g.EventTarget !== 'function' || Object.getPrototypeOf(ctor) === g.EventTarget) return;
    Object.setPrototypeOf(ctor.prototype, g.EventTarget.prototype);
    Object.setPrototypeOf(ctor, g.EventTarget);
  }
  function gpuWrap(object, name) {
    const ctor = gpuInterface(name);
    if (name === 'GPUDevice') inheritEventTarget(ctor);
    const layout = GPU_LAYOUTS[name];
    const known = new Set(layout[0].map((a) => a.replace('*', '')).concat(
      layout[1].map((o) => keyOf(o.replace('!', '').split('/')[0]))));
    const members = Object.getOwnPropertyDescriptors(object);
    for (const key of Reflect.ownKeys(members)) {
      if (!members[key].configurable) throw new TypeError('GPU implementation member must be configurable');
      if (!known.has(key)) throw new TypeError('Unmapped GPU implementation member: ' + name + '.' + String(key));
      delete object[key];
    }
    GPU_IMPLEMENTATIONS.set(object, { name, members });
    Object.setPrototypeOf(object, ctor.prototype);
    return object;
  }
  function gpuReadonlySet(names, name) {
    const set = new Set(names);
    return gpuWrap({
      get size() { return set.size; },
      has(value) {
        if (typeof value === 'symbol') throw new TypeError('DOMString cannot be a Symbol');
        return set.has(String(value));
      },
      entries() { return set.entries(); },
      forEach(callback, thisArg) {
        if (typeof callback !== 'function') throw new TypeError('callback required');
        for (const value of set) callback.call(thisArg, value, value, this);
      },
      keys() { return set.values(); },
      values() { return set.values(); },
      [Symbol.iterator]() { return set.values(); },
    }, name || 'GPUSupportedFeatures');
  }
  function gpuData(object, name) {
    const data = {};
    for (const key of Object.keys(object)) gpuDefine(data, key, { value: object[key], enumerable: true, writable: false });
    return gpuWrap(data, name);
  }
  const gpuCopyData = (object) => Object.assign({}, object);
  function gpuError(name, message) {
    if (['OperationError', 'AbortError', 'NotSupportedError', 'InvalidStateError', 'SecurityError'].includes(name) &&
        typeof g.DOMException === 'function') {
      const error = new g.DOMException(message, name);
      if (!error.stack) gpuDefine(error, 'stack', { value: new Error(message).stack, writable: true });
      return error;
    }
    const Ctor = name === 'TypeError' ? TypeError : name === 'RangeError' ? RangeError : Error;
    const error = new Ctor(message);
    if (error.name !== name) error.name = name;
    return error;
  }
  for (const name of Object.keys(GPU_LAYOUTS)) gpuInterface(name);

  // ---- Task source ----
  const GPU_TASKS = [];
  const GPU_PENDING = new Map();
  let GPU_SHUTDOWN = false;
  const report = (error) => { if (g.console && typeof g.console.error === 'function') g.console.error(error); };
  const queueTask = (task) => { if (!GPU_SHUTDOWN) GPU_TASKS.push(task); };
  function gpuTaskResult(value) { return new Promise((resolve) => queueTask(() => resolve(value))); }
  function gpuTaskReject(error) { return new Promise((resolve, reject) => queueTask(() => reject(error))); }
  function runTask(task) { try { task(); } catch (error) { report(error); } }
  const DEVICES = new Map();
  g.__morva_wgpu_collect = function () {
    if (GPU_SHUTDOWN) return;
    const records = parse(N.poll()) || [];
    for (const record of records) {
      if (record && record.canvasError) {
        const entry = DEVICES.get(record.device);
        if (entry) entry.deliver(record.canvasError);
      } else if (record && record.lost) {
        const entry = DEVICES.get(record.device);
        if (entry) entry.lose(record);
      } else if (record && GPU_PENDING.has(record.request)) {
        const settle = GPU_PENDING.get(record.request);
        GPU_TASKS.push(() => {
          if (GPU_PENDING.get(record.request) !== settle) return;
          GPU_PENDING.delete(record.request);
          settle(record);
        });
      }
    }
  };
  g.__morva_wgpu_runTask = function () {
    if (GPU_SHUTDOWN || GPU_TASKS.length === 0) return false;
    runTask(GPU_TASKS.shift());
    return true;
  };
  g.__morva_wgpu_pumpErrors = function () { for (const task of GPU_TASKS.splice(0)) runTask(task); };
  g.__morva_wgpu_pump = function () { g.__morva_wgpu_collect(); g.__morva_wgpu_pumpErrors(); };
  g.__morva_wgpu_ready = () => GPU_TASKS.length > 0;
  g.__morva_wgpu_pending = () => GPU_PENDING.size > 0 || GPU_TASKS.length > 0 || N.hasPending() === true;
  g.__morva_wgpu_hostDispatch = function (token, kind, payload) {
    const entry = DEVICES.get(token);
    if (!entry) return;
    if (kind === 'uncapturederror') entry.deliver(payload);
    else if (kind === 'lost') entry.lose(payload);
  };
  g.__morva_wgpu_shutdown = function () {
    if (GPU_SHUTDOWN) return;
    for (const entry of Array.from(DEVICES.values())) entry.lose({ reason: 'destroyed', message: 'realm disposed' });
    if (typeof g.__morva_wgpu_canvasDispose === 'function') g.__morva_wgpu_canvasDispose();
    GPU_PENDING.clear();
    GPU_TASKS.length = 0;
    GPU_SHUTDOWN = true;
    N.teardown();
  };

  // Every wrapper that names a host object forgets its token when the page lets go of it, so a long render loop's
  // per-frame objects do not pile up on the host.
  const TOKEN_FINALIZERS = typeof g.FinalizationRegistry === 'function'
    ? new g.FinalizationRegistry((token) => { N.forget(token); }) : null;

  // ---- Error classes ----
  const ERROR_MESSAGES = new WeakMap();
  class GPUError {
    constructor(message) {
      if (new.target === GPUError || message === undefined) {
        throw new TypeError('GPUError is abstract and a message is required');
      }
      ERROR_MESSAGES.set(this, String(message));
    }
    get message() {
      if (!ERROR_MESSAGES.has(this)) throw new TypeError('Illegal invocation');
      return ERROR_MESSAGES.get(this);
    }
  }
  Object.defineProperty(GPUError.prototype, 'message', { enumerable: true });
  class GPUValidationError extends GPUError {}
  class GPUOutOfMemoryError extends GPUError {}
  class GPUInternalError extends GPUError {}
  const PIPELINE_REASONS = new WeakMap();
  const PipelineBase = typeof g.DOMException === 'function' ? g.DOMException : Error;
  class GPUPipelineError extends PipelineBase {
    constructor(message, options) {
      const reason = options && options.reason;
      if (reason !== 'validation' && reason !== 'internal') throw new TypeError('invalid pipeline error reason');
      if (PipelineBase === Error) { super(message === undefined ? '' : String(message)); this.name = 'GPUPipelineError'; }
      else super(message === undefined ? '' : String(message), 'GPUPipelineError');
      PIPELINE_REASONS.set(this, reason);
    }
    get reason() {
      if (!PIPELINE_REASONS.has(this)) throw new TypeError('Illegal invocation');
      return PIPELINE_REASONS.get(this);
    }
  }
  Object.defineProperty(GPUPipelineError.prototype, 'reason', { enumerable: true });
  const EventBase = typeof g.Event === 'function' ? g.Event : class {
    constructor(type, init) {
      this.type = String(type);
      this.bubbles = !!(init && init.bubbles);
      this.cancelable = !!(init && init.cancelable);
      this.defaultPrevented = false;
    }
    preventDefault() { if (this.cancelable) this.defaultPrevented = true; }
  };
  const EVENT_ERRORS = new WeakMap();
  class GPUUncapturedErrorEvent extends EventBase {
    constructor(type, init) {
      if (!init || !(init.error instanceof GPUError)) throw new TypeError('GPU error required');
      super(type, init);
      EVENT_ERRORS.set(this, init.error);
    }
    get error() {
      if (!EVENT_ERRORS.has(this)) throw new TypeError('Illegal invocation');
      return EVENT_ERRORS.get(this);
    }
  }
  Object.defineProperty(GPUUncapturedErrorEvent.prototype, 'error', { enumerable: true });
  for (const Class of [GPUError, GPUValidationError, GPUOutOfMemoryError, GPUInternalError, GPUPipelineError,
    GPUUncapturedErrorEvent]) {
    Object.defineProperty(Class.prototype, Symbol.toStringTag, { value: Class.name, configurable: true });
    Object.defineProperty(g, Class.name, { value: Class, writable: true, configurable: true, enumerable: false });
  }
  function makeGpuError(payload) {
    if (payload instanceof GPUError) return payload;
    const kind = payload && typeof payload === 'object' ? payload.kind : undefined;
    let message = payload && typeof payload === 'object' ? payload.message : payload;
    if (message === undefined) message = 'GPU operation failed';
    if (kind === 'out-of-memory') return new GPUOutOfMemoryError(message);
    if (kind === 'internal') return new GPUInternalError(message);
    return new GPUValidationError(message);
  }
  // What an answer delivers: its captured GPU error, else its error text.
  const answerError = (answer) => (answer && answer.gpuError) ? answer.gpuError : (answer ? answer.error : undefined);

  // ---- Registries ----
  const BUFFER_TOKENS = new WeakMap();
  const DEVICE_TOKENS = new WeakMap();
  const QUEUE_TOKENS = new WeakMap();
  const DEVICE_BUFFER_CLEANUPS = new WeakMap();
  const SHADER_TOKENS = new WeakMap();
  const TEXTURE_TOKENS = new WeakMap();
  const VIEW_TOKENS = new WeakMap();
  const SAMPLER_TOKENS = new WeakMap();
  const GROUP_LAYOUT_TOKENS = new WeakMap();
  const PIPELINE_LAYOUT_TOKENS = new WeakMap();

  function labelled(token, initial) {
    let label = initial === undefined ? '' : String(initial);
    return {
      get label() { return label; },
      set label(value) { label = String(value); N.setLabel(token, label); },
    };
  }
  function u64(value, fallback) {
    if (value === undefined) return fallback;
    const number = Number(value);
    if (!Number.isFinite(number) || number < 0 || number > 18446744073709551615) {
      throw new TypeError('render integer out of range');
    }
    return Math.trunc(number);
  }

  // ---- Device error scopes and events ----
  function installErrorScopes(impl, token, isLost) {
    const scopes = [];
    let closed = false;
    const listeners = [];
    let handler = null;
    let handlerEntry = null;
    let device = null;
    function dispatch(event) {
      if (typeof g.Event === 'function' && !(event instanceof g.Event)) throw new TypeError('Event required');
      let stopped = false;
      const previousStop = event.stopImmediatePropagation;
      try {
        gpuDefine(event, 'target', { value: device, writable: true });
        gpuDefine(event, 'currentTarget', { value: device, writable: true });
        gpuDefine(event, 'eventPhase', { value: 2, writable: true });
        gpuDefine(event, 'stopImmediatePropagation', { value: () => { stopped = true; }, writable: true });
      } catch (e) { /* a frozen event keeps its own members */ }
      const snapshot = listeners.filter((l) => l.capture).concat(listeners.filter((l) => !l.capture));
      for (const listener of snapshot) {
        if (stopped) break;
        if (listener.type !== String(event.type) || !listeners.includes(listener)) continue;
        if (listener.once) listeners.splice(listeners.indexOf(listener), 1);
        try {
          if (typeof listener.callback === 'function') listener.callback.call(device, event);
          else if (listener.callback && typeof listener.callback.handleEvent === 'function') {
            listener.callback.handleEvent(event);
          }
        } catch (error) { report(error); }
      }
      try {
        gpuDefine(event, 'currentTarget', { value: null, writable: true });
        gpuDefine(event, 'eventPhase', { value: 0, writable: true });
        if (previousStop === undefined) delete event.stopImmediatePropagation;
        else gpuDefine(event, 'stopImmediatePropagation', { value: previousStop, writable: true });
      } catch (e) { /* as above */ }
      return !event.defaultPrevented;
    }
    function deliver(payload) {
      if (closed || N.isDeviceLost(token) === true) return;
      const error = makeGpuError(payload);
      const filter = error instanceof GPUOutOfMemoryError ? 'out-of-memory'
        : error instanceof GPUInternalError ? 'internal' : 'validation';
      for (let i = scopes.length - 1; i >= 0; i--) {
        if (scopes[i].filter !== filter) continue;
        if (scopes[i].error === null) scopes[i].error = error;
        return;
      }
      queueTask(() => {
        if (closed || N.isDeviceLost(token) === true) return;
        dispatch(new GPUUncapturedErrorEvent('uncapturederror', { error, cancelable: true }));
      });
    }
    extend(impl, {
      pushErrorScope(filter) {
        const text = String(filter);
        if (text !== 'validation' && text !== 'out-of-memory' && text !== 'internal') {
          throw new TypeError('invalid GPUErrorFilter');
        }
        if (!isLost()) scopes.push({ filter: text, error: null });
      },
      popErrorScope() {
        if (isLost()) { scopes.length = 0; return gpuTaskResult(null); }
        if (scopes.length === 0) return Promise.reject(gpuError('OperationError', 'error scope stack is empty'));
        return gpuTaskResult(scopes.pop().error);
      },
      addEventListener(type, callback, options) {
        if (callback === null || callback === undefined) return;
        if (typeof callback !== 'function' && typeof callback !== 'object') {
          throw new TypeError('listener must be an object');
        }
        const flags = typeof options === 'boolean' ? { capture: options } : (options || {});
        const entry = { type: String(type), callback, capture: !!flags.capture, once: !!flags.once };
        if (flags.signal && flags.signal.aborted) return;
        if (listeners.some((l) => l.type === entry.type && l.callback === callback && l.capture === entry.capture)) return;
        listeners.push(entry);
        if (flags.signal && typeof flags.signal.addEventListener === 'function') {
          flags.signal.addEventListener('abort', () => {
            const index = listeners.indexOf(entry);
            if (index >= 0) listeners.splice(index, 1);
          });
        }
      },
      removeEventListener(type, callback, options) {
        const capture = typeof options === 'boolean' ? options : !!(options && options.capture);
        const index = listeners.findIndex((l) => l.type === String(type) && l.callback === callback && l.capture === capture);
        if (index >= 0) listeners.splice(index, 1);
      },
      dispatchEvent(event) { return dispatch(event); },
      get onuncapturederror() { return handler; },
      set onuncapturederror(value) {
        if (typeof value === 'function') {
          handler = value;
          if (!handlerEntry) {
            handlerEntry = { type: 'uncapturederror', callback(event) { return handler.call(this, event); }, capture: false };
            listeners.push(handlerEntry);
          }
        } else {
          handler = null;
          if (handlerEntry) listeners.splice(listeners.indexOf(handlerEntry), 1);
          handlerEntry = null;
        }
      },
    });
    return {
      deliver,
      close() { closed = true; scopes.length = 0; },
      bind(wrapped) { device = wrapped; },
    };
  }

  // ---- Buffers ----
  function makeBuffer(answer, deviceToken, deliver) {
    const token = answer.token;
    const size = answer.size;
    const usage = answer.usage;
    const real = answer.real === true;
    let mapState = answer.mapState === 'mapped' ? 'mapped' : 'unmapped';
    let mapWritable = mapState === 'mapped';
    let mapOffset = 0;
    let mapSize = mapState === 'mapped' ? size : 0;
    let ranges = [];
    let pendingRequest = null;
    let pendingReject = null;
    const cleanups = () => DEVICE_BUFFER_CLEANUPS.get(deliver);
    // Writes a write mapping's ranges back when flushing, and answers the ranges, which the native that ends the
    // mapping detaches.
    function releaseRanges(flush) {
      const released = ranges.map((range) => range.ab);
      for (const range of ranges) {
        if (flush && mapWritable && real && range.ab.byteLength === range.len) {
          N.writeMappedRange(token, range.off, new Uint8Array(range.ab));
        }
      }
      ranges = [];
      return released;
    }
    function cancelPending(reason) {
      if (pendingRequest === null) return;
      GPU_PENDING.delete(pendingRequest);
      const reject = pendingReject;
      pendingRequest = null;
      pendingReject = null;
      if (!GPU_SHUTDOWN && reject) reject(gpuError(reason, 'mapping was cancelled'));
    }
    function unmapWith(reason) {
      if (mapState === 'unmapped') return;
      const set = cleanups();
      if (set) set.delete(unmapCallback);
      cancelPending(reason);
      N.unmapBuffer(token, ...releaseRanges(true));
      mapState = 'unmapped';
      mapWritable = false;
      mapSize = 0;
    }
    const unmapCallback = (reason) => unmapWith(reason);
    const register = () => { const set = cleanups(); if (set) set.add(unmapCallback); };
    const impl = extend(labelled(token, answer.label), {
      get mapState() { return mapState; },
      get size() { return size; },
      get usage() { return usage; },
      getMappedRange(offset, rangeSize) {
        if (mapState !== 'mapped') throw gpuError('OperationError', 'buffer is not mapped');
        const off = offset === undefined ? 0 : Number(offset);
        const len = rangeSize === undefined ? Math.max(0, mapOffset + mapSize - off) : Number(rangeSize);
        if (!(off >= 0) || !(len >= 0) || off % 8 !== 0 || len % 4 !== 0 || off < mapOffset ||
            off + len > mapOffset + mapSize) {
          throw gpuError('OperationError', 'getMappedRange range is outside the mapped range');
        }
        if (ranges.some((r) => off < r.off + r.len && r.off < off + len)) {
          throw gpuError('OperationError', 'getMappedRange ranges must not overlap');
        }
        let ab = new ArrayBuffer(len);
        if (real) {
          try { ab = N.mappedRange(token, off, len); } catch (error) {
            throw gpuError('OperationError', String(error && error.message !== undefined ? error.message : error));
          }
        }
        ranges.push({ off, len, ab });
        return ab;
      },
      mapAsync(mode, offset, rangeSize) {
        if (mapState !== 'unmapped') {
          deliver('buffer is not in the unmapped state');
          return Promise.reject(gpuError('OperationError', 'buffer is not in the unmapped state'));
        }
        const off = u64(offset, 0);
        const len = u64(rangeSize, Math.max(0, size - off));
        const modeNumber = Number(mode);
        const answer = parse(N.mapAsync(token, Number.isNaN(modeNumber) ? 0 : modeNumber, off, len)) || {};
        mapState = 'pending';
        return new Promise((resolve, reject) => {
          if (!answer.ok) {
            deliver(answerError(answer));
            const request = {};
            pendingRequest = request;
            pendingReject = reject;
            queueTask(() => {
              if (pendingRequest !== request) return;
              pendingRequest = null;
              pendingReject = null;
              mapState = 'unmapped';
              reject(gpuError('OperationError', answer.error));
            });
            return;
          }
          pendingRequest = answer.request;
          pendingReject = reject;
          register();
          GPU_PENDING.set(answer.request, (record) => {
            pendingRequest = null;
            pendingReject = null;
            if (!record.ok) {
              mapState = 'unmapped';
              const set = cleanups();
              if (set) set.delete(unmapCallback);
              reject(gpuError(record.name || 'OperationError', record.error));
              return;
            }
            mapState = 'mapped';
            mapWritable = (modeNumber & 2) !== 0;
            mapOffset = off;
            mapSize = len;
            resolve(undefined);
          });
        });
      },
      unmap() { unmapWith('AbortError'); },
      destroy() {
        const set = cleanups();
        if (set) set.delete(unmapCallback);
        cancelPending('AbortError');
        N.destroyBuffer(token, ...releaseRanges(false));
        mapState = 'unmapped';
        mapSize = 0;
      },
    });
    if (mapState === 'mapped') register();
    const buffer = gpuWrap(impl, 'GPUBuffer');
    BUFFER_TOKENS.set(buffer, token);
    if (TOKEN_FINALIZERS) TOKEN_FINALIZERS.register(buffer, token);
    return buffer;
  }

  // ---- Queue ----
  function makeQueue(token, deliver) {
    const impl = extend(labelled(token, ''), {
      writeBuffer(buffer, bufferOffset, data, dataOffset, size) {
        if (!data || typeof data.byteLength !== 'number') throw new TypeError('writeBuffer data must be a BufferSource');
        const element = ArrayBuffer.isView(data) && data.BYTES_PER_ELEMENT ? data.BYTES_PER_ELEMENT : 1;
        const count = element === 1 ? data.byteLength : data.length;
        const start = dataOffset === undefined ? 0 : Number(dataOffset);
        const length = size === undefined ? count - start : Number(size);
        if (!(start >= 0) || !(length >= 0) || start + length > count) {
          throw gpuError('OperationError', 'writeBuffer data range is out of bounds');
        }
        const base = ArrayBuffer.isView(data) ? data.byteOffset : 0;
        const bytes = new Uint8Array(ArrayBuffer.isView(data) ? data.buffer : data, base + start * element,
          length * element);
        const target = BUFFER_TOKENS.has(buffer) ? BUFFER_TOKENS.get(buffer) : -1;
        const offsetNumber = Number(bufferOffset);
        const answer = parse(N.writeBuffer(target, Number.isNaN(offsetNumber) ? 0 : offsetNumber, bytes.byteLength, bytes,
          token)) || {};
        if (!answer.ok) deliver(answerError(answer));
      },
      submit(buffers) {
        if (buffers === null || buffers === undefined || typeof buffers[Symbol.iterator] !== 'function') {
          throw new TypeError('command buffers must be iterable');
        }
        const tokens = Array.from(buffers, (buffer) => renderToken(COMMAND_BUFFERS, buffer));
        const answer = parse(N.command(token, 'queue:submit', JSON.stringify({ buffers: tokens }))) || {};
        if (!answer.ok) deliver(answerError(answer));
      },
      onSubmittedWorkDone() {
        const answer = parse(N.command(token, 'queue:done', '{}')) || {};
        if (!answer.ok) return Promise.reject(gpuError('OperationError', answer.error));
        return new Promise((resolve, reject) => {
          GPU_PENDING.set(answer.request, (record) => {
            if (record.ok) resolve(undefined);
            else reject(gpuError(record.name || 'OperationError', record.error));
          });
        });
      },
      writeTexture(destination, data, dataLayout, size) {
        const d = destination || {};
        if (!data || typeof data.byteLength !== 'number') throw new TypeError('writeTexture data must be a BufferSource');
        const layout = dataLayout || {};
        const offset = layout.offset === undefined ? 0 : Number(layout.offset);
        if (!(offset >= 0) || offset > data.byteLength) throw gpuError('OperationError', 'writeTexture data offset is out of bounds');
        const base = ArrayBuffer.isView(data) ? data.byteOffset : 0;
        const bytes = new Uint8Array(ArrayBuffer.isView(data) ? data.buffer : data, base + offset,
          data.byteLength - offset);
        const meta = { queue: token, texture: TEXTURE_TOKENS.has(d.texture) ? TEXTURE_TOKENS.get(d.texture) : -1,
          mipLevel: d.mipLevel === undefined ? 0 : Number(d.mipLevel), aspect: d.aspect === undefined ? 'all' : String(d.aspect),
          origin: extentArray(d.origin, 0), size: extentArray(size, 1) };
        if (layout.bytesPerRow !== undefined) meta.bytesPerRow = Number(layout.bytesPerRow);
        if (layout.rowsPerImage !== undefined) meta.rowsPerImage = Number(layout.rowsPerImage);
        const answer = parse(N.writeTexture(JSON.stringify(meta), bytes)) || {};
        if (!answer.ok) deliver(answerError(answer));
      },
      copyExternalImageToTexture(source, destination, size) {
        if (!source || !destination || !TEXTURE_TOKENS.has(destination.texture)) {
          throw new TypeError('External copy requires source and GPUTexture');
        }
        const colorSpace = destination.colorSpace === undefined ? 'srgb' : String(destination.colorSpace);
        if (colorSpace !== 'srgb' && colorSpace !== 'display-p3') throw new TypeError('Invalid color space');
        const aspect = destination.aspect === undefined ? 'all' : String(destination.aspect);
        if (!['all', 'depth-only', 'stencil-only'].includes(aspect)) throw new TypeError('Invalid texture aspect');
        const described = typeof g.__morva_image_source === 'function' ? g.__morva_image_source(source.source) : null;
        if (!described || described.bytes !== undefined || described.size !== undefined) {
          throw new TypeError('External copy requires an image, bitmap or canvas');
        }
        const request = {
          queue: token, texture: TEXTURE_TOKENS.get(destination.texture),
          sourceOrigin: copyVector(source.origin, ['x', 'y'], [0, 0]).concat([0]),
          origin: copyVector(destination.origin, ['x', 'y', 'z'], [0, 0, 0]),
          size: copyVector(size, ['width', 'height', 'depthOrArrayLayers'], [0, 1, 1]),
          mipLevel: destination.mipLevel === undefined ? 0 : copyCoordinate(destination.mipLevel), aspect,
          flipY: source.flipY === true, colorSpace, premultipliedAlpha: destination.premultipliedAlpha === true,
        };
        Object.keys(described).forEach((key) => { request[key] = described[key]; });
        const answer = parse(g.__morva_wgpu_copyExternalImage(JSON.stringify(request))) || {};
        if (answer.exception) throw gpuError(answer.exception, answer.error);
        if (answer.typeError) throw new TypeError(answer.error);
        if (!answer.ok) deliver(answerError(answer));
      },
    });
    const queue = gpuWrap(impl, 'GPUQueue');
    QUEUE_TOKENS.set(queue, token);
    return queue;
  }


  // Methods of objects whose host half is still to come.
  const notBuilt = (name) => function () { throw gpuError('OperationError', name + ' is not available yet'); };

  // ---- Command recording ----
  // Encoders keep no state here: each method converts its arguments and sends one command to its host object.
  const COMMAND_BUFFERS = new WeakMap();
  const RENDER_PIPELINES = new WeakMap();
  const RENDER_GROUPS = new WeakMap();
  const COMPUTE_PIPELINES = new WeakMap();
  const RENDER_QUERIES = new WeakMap();
  const RENDER_BUNDLES = new WeakMap();
  const sendCommand = (token, action, args) => parse(N.command(token, action, JSON.stringify(args === undefined ? {} : args))) || {};
  function commandInteger(value, bits) {
    const number = Math.trunc(Number(value));
    if (!Number.isFinite(number) || number < 0 || number >= 2 ** bits) {
      throw new TypeError('command integer is outside its WebIDL range');
    }
    return number;
  }
  function renderUInt(value, bits) {
    const number = Math.trunc(Number(value));
    if (!Number.isFinite(number) || number < 0 || number >= 2 ** (bits || 32)) {
      throw new TypeError('render integer out of range');
    }
    return number;
  }
  function tokenOf(map, object, message) {
    if (object === null || (typeof object !== 'object' && typeof object !== 'function') || !map.has(object)) {
      throw new TypeError(message || 'expected a GPU resource');
    }
    return map.get(object);
  }
  const renderToken = (map, object) => tokenOf(map, object, 'expected a GPU render resource');
  function descriptorLabel(desc) {
    if (desc !== undefined && desc !== null && typeof desc !== 'object' && typeof desc !== 'function') {
      throw new TypeError('command descriptor must be a dictionary');
    }
    return desc && desc.label !== undefined && desc.label !== null ? String(desc.label) : '';
  }
  function timestampDescriptor(writes) {
    if (writes === undefined) return undefined;
    if (writes === null || typeof writes !== 'object') throw new TypeError('timestampWrites must be a dictionary');
    return {
      query: renderToken(RENDER_QUERIES, writes.querySet),
      beginningOfPassWriteIndex: writes.beginningOfPassWriteIndex === undefined ? undefined
        : renderUInt(writes.beginningOfPassWriteIndex),
      endOfPassWriteIndex: writes.endOfPassWriteIndex === undefined ? undefined : renderUInt(writes.endOfPassWriteIndex),
    };
  }
  function dynamicOffsets(args) {
    if (args.length < 2) throw new TypeError('index and bind group are required');
    const [index, group, offsets, start, length] = args;
    let list = [];
    if (offsets !== undefined && offsets !== null) {
      if (typeof offsets[Symbol.iterator] !== 'function') throw new TypeError('dynamic offsets must be iterable');
      list = Array.from(offsets, (offset) => renderUInt(offset));
    }
    if (args.length >= 4) {
      const from = renderUInt(start, 64);
      const count = renderUInt(length);
      if (from + count > list.length) throw gpuError('OperationError', 'dynamic offset data range is out of bounds');
      list = list.slice(from, from + count);
    }
    return { index: renderUInt(index), group: group === null || group === undefined ? null : renderToken(RENDER_GROUPS, group),
      offsets: list };
  }
  function debugMethods(token, deliver, prefix) {
    const send = (action, args) => { const a = sendCommand(token, prefix + action, args); if (!a.ok) deliver(answerError(a)); };
    return {
      pushDebugGroup(...args) { if (args.length === 0) throw new TypeError('label required'); send('pushDebugGroup', { label: String(args[0]) }); },
      popDebugGroup() { send('popDebugGroup', {}); },
      insertDebugMarker(...args) { if (args.length === 0) throw new TypeError('label required'); send('insertDebugMarker', { label: String(args[0]) }); },
    };
  }
  function installRenderCommands(impl, token, deliver) {
    const send = (action, args) => { const a = sendCommand(token, 'draw:' + action, args); if (!a.ok) deliver(answerError(a)); };
    extend(impl, debugMethods(token, deliver, 'draw:'));
    extend(impl, {
      setPipeline(pipeline) { send('setPipeline', { pipeline: renderToken(RENDER_PIPELINES, pipeline) }); },
      setBindGroup(...args) { send('setBindGroup', dynamicOffsets(args)); },
      setVertexBuffer(...args) {
        if (args.length < 2) throw new TypeError('slot and buffer are required');
        const [slot, buffer, offset, size] = args;
        send('setVertexBuffer', { slot: renderUInt(slot), buffer: buffer === null || buffer === undefined ? null
          : renderToken(BUFFER_TOKENS, buffer), offset: renderUInt(offset === undefined ? 0 : offset, 64),
          size: size === undefined ? undefined : renderUInt(size, 64) });
      },
      setIndexBuffer(buffer, format, offset, size) {
        const text = String(format);
        if (text !== 'uint16' && text !== 'uint32') throw new TypeError('invalid index format');
        send('setIndexBuffer', { buffer: renderToken(BUFFER_TOKENS, buffer), format: text,
          offset: renderUInt(offset === undefined ? 0 : offset, 64), size: size === undefined ? undefined : renderUInt(size, 64) });
      },
      draw(count, instances, first, firstInstance) {
        send('draw', { count: renderUInt(count), instances: renderUInt(instances === undefined ? 1 : instances),
          first: renderUInt(first === undefined ? 0 : first), firstInstance: renderUInt(firstInstance === undefined ? 0 : firstInstance) });
      },
      drawIndexed(count, instances, first, baseVertex, firstInstance) {
        const base = Math.trunc(Number(baseVertex === undefined ? 0 : baseVertex));
        if (!Number.isFinite(base) || base < -(2 ** 31) || base > 2 ** 31 - 1) throw new TypeError('baseVertex out of range');
        send('drawIndexed', { count: renderUInt(count), instances: renderUInt(instances === undefined ? 1 : instances),
          first: renderUInt(first === undefined ? 0 : first), baseVertex: base,
          firstInstance: renderUInt(firstInstance === undefined ? 0 : firstInstance) });
      },
      drawIndirect(buffer, offset) { send('drawIndirect', { buffer: renderToken(BUFFER_TOKENS, buffer), offset: renderUInt(offset, 64) }); },
      drawIndexedIndirect(buffer, offset) {
        send('drawIndexedIndirect', { buffer: renderToken(BUFFER_TOKENS, buffer), offset: renderUInt(offset, 64) });
      },
    });
  }
  function makeRenderPass(answer, deliver) {
    const token = answer.token;
    const impl = labelled(token, answer.label);
    const passSend = (action, args) => { const a = sendCommand(token, 'draw:' + action, args); if (!a.ok) deliver(answerError(a)); };
    installRenderCommands(impl, token, deliver);
    extend(impl, {
      end() { const a = sendCommand(token, 'endRenderPass', {}); if (!a.ok) deliver(answerError(a)); },
      beginOcclusionQuery(index) { passSend('beginOcclusionQuery', { index: renderUInt(index) }); },
      endOcclusionQuery() { passSend('endOcclusionQuery', {}); },
      executeBundles(bundles) {
        if (bundles === null || bundles === undefined || typeof bundles[Symbol.iterator] !== 'function') {
          throw new TypeError('bundles must be iterable');
        }
        passSend('executeBundles', { bundles: Array.from(bundles, (bundle) => renderToken(RENDER_BUNDLES, bundle)) });
      },
      setBlendConstant(color) {
        let values;
        if (color !== null && color !== undefined && typeof color[Symbol.iterator] === 'function') {
          values = Array.from(color);
          if (values.length !== 4) throw new TypeError('blend color needs four components');
        } else {
          const c = color || {};
          values = [c.r, c.g, c.b, c.a].map((v) => (v === undefined ? 0 : v));
        }
        values = values.map(Number);
        if (!values.every(Number.isFinite)) throw new TypeError('blend color must be finite');
        passSend('setBlendConstant', { values });
      },
      setScissorRect(x, y, width, height) {
        passSend('setScissorRect', { values: [x, y, width, height].map((v) => renderUInt(v)) });
      },
      setStencilReference(reference) { passSend('setStencilReference', { value: renderUInt(reference) }); },
      setViewport(...values) {
        const floats = values.slice(0, 6).map((v) => Math.fround(Number(v)));
        if (floats.length < 6 || !floats.every(Number.isFinite)) throw new TypeError('render float must be finite');
        passSend('setViewport', { values: floats });
      },
    });
    return gpuWrap(impl, 'GPURenderPassEncoder');
  }
  function makeComputePass(answer, deliver) {
    const token = answer.token;
    const send = (action, args) => { const a = sendCommand(token, 'compute:' + action, args); if (!a.ok) deliver(answerError(a)); };
    const impl = extend(labelled(token, answer.label), debugMethods(token, deliver, 'compute:'));
    extend(impl, {
      setPipeline(pipeline) { send('setPipeline', { pipeline: renderToken(COMPUTE_PIPELINES, pipeline) }); },
      setBindGroup(...args) { send('setBindGroup', dynamicOffsets(args)); },
      dispatchWorkgroups(x, y, z) {
        send('dispatchWorkgroups', { x: renderUInt(x), y: renderUInt(y === undefined ? 1 : y), z: renderUInt(z === undefined ? 1 : z) });
      },
      dispatchWorkgroupsIndirect(buffer, offset) {
        send('dispatchWorkgroupsIndirect', { buffer: renderToken(BUFFER_TOKENS, buffer), offset: renderUInt(offset, 64) });
      },
      end() { send('end', {}); },
    });
    return gpuWrap(impl, 'GPUComputePassEncoder');
  }
  // Copy origins and sizes: sequences of at most three items or dictionaries; an origin defaults to 0, a size's
  // height and depth to 1 (its width has no default).
  function copyExtent(value, origin) {
    let items;
    if (value !== null && value !== undefined && typeof value[Symbol.iterator] === 'function') {
      items = Array.from(value);
      if (items.length > 3) throw new TypeError('copy coordinates have at most three components');
    } else {
      const v = value || {};
      items = origin ? [v.x, v.y, v.z] : [v.width, v.height, v.depthOrArrayLayers];
    }
    const defaults = origin ? [0, 0, 0] : [undefined, 1, 1];
    return [0, 1, 2].map((i) => commandInteger(items[i] === undefined ? defaults[i] : items[i], 32));
  }
  function bufferCopy(copy) {
    if (copy === null || copy === undefined) throw new TypeError('copy buffer descriptor is required');
    return { buffer: tokenOf(BUFFER_TOKENS, copy.buffer), offset: commandInteger(copy.offset === undefined ? 0 : copy.offset, 64),
      bytesPerRow: copy.bytesPerRow === undefined ? undefined : commandInteger(copy.bytesPerRow, 32),
      rowsPerImage: copy.rowsPerImage === undefined ? undefined : commandInteger(copy.rowsPerImage, 32) };
  }
  function textureCopy(copy) {
    if (copy === null || copy === undefined) throw new TypeError('copy texture descriptor is required');
    const aspect = copy.aspect === undefined ? 'all' : String(copy.aspect);
    if (aspect !== 'all' && aspect !== 'depth-only' && aspect !== 'stencil-only') throw new TypeError('invalid texture aspect');
    return { texture: tokenOf(TEXTURE_TOKENS, copy.texture), mipLevel: commandInteger(copy.mipLevel === undefined ? 0 : copy.mipLevel, 32),
      origin: copyExtent(copy.origin, true), aspect };
  }
  // A texture given as a render attachment stands for a view of it made once, never through the page's own
  // createView (which a page may have replaced).
  const DEFAULT_ATTACHMENT_VIEWS = new WeakMap();
  function attachmentView(value) {
    if (TEXTURE_TOKENS.has(value)) {
      if (!DEFAULT_ATTACHMENT_VIEWS.has(value)) {
        const created = parse(N.createTextureView(TEXTURE_TOKENS.get(value), '{}')) || {};
        if (created.result !== 'ok') throw gpuError('OperationError', created.error || 'invalid attachment texture');
        DEFAULT_ATTACHMENT_VIEWS.set(value, created.token);
      }
      return DEFAULT_ATTACHMENT_VIEWS.get(value);
    }
    return tokenOf(VIEW_TOKENS, value);
  }
  function makeCommandEncoder(deviceToken, desc, deliver) {
    const created = sendCommand(deviceToken, 'create', { label: descriptorLabel(desc) });
    if (!created.ok) deliver(answerError(created));
    const token = created.token;
    const send = (action, args) => { const a = sendCommand(token, action, args); if (!a.ok) deliver(answerError(a)); return a; };
    const impl = extend(labelled(token, created.label), debugMethods(token, deliver, ''));
    extend(impl, {
      pushDebugGroup(...args) { if (args.length === 0) throw new TypeError('group label is required'); send('pushDebugGroup', { label: String(args[0]) }); },
      insertDebugMarker(...args) { if (args.length === 0) throw new TypeError('marker label is required'); send('insertDebugMarker', { label: String(args[0]) }); },
      copyBufferToBuffer(...args) {
        const short = args.length <= 3;
        const [source, sourceOffset, destination, destinationOffset, size] = short
          ? [args[0], 0, args[1], 0, args[2]] : args;
        send('copyBufferToBuffer', { source: tokenOf(BUFFER_TOKENS, source), sourceOffset: commandInteger(sourceOffset, 64),
          destination: tokenOf(BUFFER_TOKENS, destination), destinationOffset: commandInteger(destinationOffset, 64),
          size: size === undefined ? undefined : commandInteger(size, 64) });
      },
      clearBuffer(buffer, offset, size) {
        send('clearBuffer', { buffer: tokenOf(BUFFER_TOKENS, buffer), offset: commandInteger(offset === undefined ? 0 : offset, 64),
          size: size === undefined ? undefined : commandInteger(size, 64) });
      },
      beginRenderPass(desc) {
        const label = descriptorLabel(desc);
        if (!desc || desc.colorAttachments === null || desc.colorAttachments === undefined ||
            typeof desc.colorAttachments[Symbol.iterator] !== 'function') {
          throw new TypeError('beginRenderPass requires iterable colorAttachments');
        }
        const maxDrawCount = desc.maxDrawCount === undefined ? 50000000 : commandInteger(desc.maxDrawCount, 64);
        const colors = Array.from(desc.colorAttachments, (attachment) => {
          if (attachment === null || attachment === undefined) return null;
          const loadOp = String(attachment.loadOp);
          const storeOp = String(attachment.storeOp);
          if ((loadOp !== 'load' && loadOp !== 'clear') || (storeOp !== 'store' && storeOp !== 'discard')) {
            throw new TypeError('invalid attachment operation');
          }
          let clear = attachment.clearValue;
          if (clear === undefined) clear = [0, 0, 0, 0];
          else if (clear !== null && typeof clear[Symbol.iterator] === 'function') {
            clear = Array.from(clear);
            if (clear.length !== 4) throw new TypeError('clear color requires four components');
          } else {
            const c = clear || {};
            clear = [c.r, c.g, c.b, c.a].map((v) => (v === undefined ? 0 : v));
          }
          clear = clear.map(Number);
          if (!clear.every(Number.isFinite)) throw new TypeError('attachment clear value must be finite');
          const color = { view: attachmentView(attachment.view), loadOp, storeOp, clearValue: clear };
          if (attachment.resolveTarget !== undefined) color.resolveTarget = attachmentView(attachment.resolveTarget);
          if (attachment.depthSlice !== undefined) color.depthSlice = commandInteger(attachment.depthSlice, 32);
          return color;
        });
        let depthStencil;
        const ds = desc.depthStencilAttachment;
        if (ds !== undefined && ds !== null) {
          depthStencil = { view: attachmentView(ds.view), depthReadOnly: Boolean(ds.depthReadOnly),
            stencilReadOnly: Boolean(ds.stencilReadOnly),
            stencilClearValue: commandInteger(ds.stencilClearValue === undefined ? 0 : ds.stencilClearValue, 32) };
          for (const key of ['depthLoadOp', 'stencilLoadOp']) {
            if (ds[key] === undefined) continue;
            const op = String(ds[key]);
            if (op !== 'load' && op !== 'clear') throw new TypeError('invalid attachment operation');
            depthStencil[key] = op;
          }
          for (const key of ['depthStoreOp', 'stencilStoreOp']) {
            if (ds[key] === undefined) continue;
            const op = String(ds[key]);
            if (op !== 'store' && op !== 'discard') throw new TypeError('invalid attachment operation');
            depthStencil[key] = op;
          }
          if (ds.depthClearValue !== undefined) {
            const value = Math.fround(Number(ds.depthClearValue));
            if (!Number.isFinite(value)) throw new TypeError('attachment clear value must be finite');
            depthStencil.depthClearValue = value;
          }
        }
        const answer = send('beginRenderPass', { label, colors, depthStencil, timestampWrites: timestampDescriptor(desc.timestampWrites),
          query: desc.occlusionQuerySet === undefined ? undefined : renderToken(RENDER_QUERIES, desc.occlusionQuerySet),
          maxDrawCount });
        return makeRenderPass(answer, deliver);
      },
      beginComputePass(desc) {
        const label = descriptorLabel(desc);
        const answer = send('compute:begin', { label, timestampWrites: timestampDescriptor(desc && desc.timestampWrites) });
        return makeComputePass(answer, deliver);
      },
      finish(desc) {
        const answer = send('finish', { label: descriptorLabel(desc) });
        const buffer = gpuWrap(labelled(answer.token, answer.label), 'GPUCommandBuffer');
        COMMAND_BUFFERS.set(buffer, answer.token);
        if (TOKEN_FINALIZERS && answer.token !== undefined) TOKEN_FINALIZERS.register(buffer, answer.token);
        return buffer;
      },
      resolveQuerySet(querySet, first, count, buffer, offset) {
        send('resolveQuerySet', { query: renderToken(RENDER_QUERIES, querySet), first: commandInteger(first, 32),
          count: commandInteger(count, 32), buffer: tokenOf(BUFFER_TOKENS, buffer), offset: commandInteger(offset, 64) });
      },
      copyBufferToTexture(source, destination, size) {
        send('copyBufferToTexture', { source: bufferCopy(source), destination: textureCopy(destination), size: copyExtent(size, false) });
      },
      copyTextureToBuffer(source, destination, size) {
        send('copyTextureToBuffer', { source: textureCopy(source), destination: bufferCopy(destination), size: copyExtent(size, false) });
      },
      copyTextureToTexture(source, destination, size) {
        send('copyTextureToTexture', { source: textureCopy(source), destination: textureCopy(destination), size: copyExtent(size, false) });
      },
    });
    const encoder = gpuWrap(impl, 'GPUCommandEncoder');
    if (TOKEN_FINALIZERS && token !== undefined) TOKEN_FINALIZERS.register(encoder, token);
    return encoder;
  }

  // ---- Device ----
  function samplerRequest(descriptor) {
    const request = {};
    for (const key of ['addressModeU', 'addressModeV', 'addressModeW', 'compare', 'label', 'lodMaxClamp', 'lodMinClamp',
      'magFilter', 'maxAnisotropy', 'minFilter', 'mipmapFilter']) {
      const value = descriptor[key];
      if (value === undefined) continue;
      if (key === 'maxAnisotropy') {
        let number = Number(value);
        if (Number.isNaN(number)) number = 0;
        number = Math.min(65535, Math.max(0, number));
        const floor = Math.floor(number);
        const rest = number - floor;
        request[key] = rest > 0.5 || (rest === 0.5 && floor % 2 === 1) ? floor + 1 : floor;
      } else if (key === 'lodMaxClamp' || key === 'lodMinClamp') {
        const number = Math.fround(Number(value));
        if (!Number.isFinite(number)) throw new TypeError('sampler clamp must be finite');
        request[key] = number;
      } else {
        if (typeof value === 'symbol') throw new TypeError('sampler string cannot be a Symbol');
        request[key] = String(value);
      }
    }
    return request;
  }

  // The compilation messages are the creation answer's; each getCompilationInfo() settles with fresh copies.
  // Origins and extents arrive as sequences or as {x, y, z} / {width, height, depthOrArrayLayers} dictionaries.
  // The coordinates of an external copy: unsigned 32-bit after truncation, from an iterable of one to as many
  // items as there are names or from a dictionary of those names; missing items keep their defaults.
  function copyCoordinate(value) {
    const number = Math.trunc(Number(value));
    if (!Number.isFinite(number) || number < 0 || number > 4294967295) throw new TypeError('Invalid unsigned coordinate');
    return number;
  }
  function copyVector(value, names, defaults) {
    if (value === undefined || value === null) return defaults.slice();
    let items;
    if (typeof value[Symbol.iterator] === 'function') {
      items = Array.from(value);
      if (items.length < 1 || items.length > names.length) throw new TypeError('Invalid vector shape');
    } else {
      items = names.map((name) => value[name]);
    }
    return defaults.map((fallback, i) => (items[i] === undefined ? fallback : copyCoordinate(items[i])));
  }
  function extentArray(value, fallback) {
    if (value === undefined || value === null) return [fallback, fallback, fallback].slice(0, fallback ? 3 : 0);
    if (typeof value[Symbol.iterator] === 'function') return Array.from(value, Number);
    if (fallback) return [value.width, value.height, value.depthOrArrayLayers].map((v) => (v === undefined ? 1 : Number(v)));
    return [value.x, value.y, value.z].map((v) => (v === undefined ? 0 : Number(v)));
  }

  // `beforeUse` runs first in createView and destroy (a canvas's texture checks that it has not expired).
  function makeTexture(answer, deliver, beforeUse) {
    const token = answer.token;
    const touch = () => { if (beforeUse) beforeUse(); };
    const impl = extend(labelled(token, answer.label), {
      get width() { return answer.width; },
      get height() { return answer.height; },
      get depthOrArrayLayers() { return answer.depthOrArrayLayers; },
      get mipLevelCount() { return answer.mipLevelCount; },
      get sampleCount() { return answer.sampleCount; },
      get dimension() { return answer.dimension; },
      get format() { return answer.format; },
      get usage() { return answer.usage; },
      createView(descriptor) {
        touch();
        const d = descriptor || {};
        const request = { format: d.format === undefined ? null : String(d.format),
          dimension: d.dimension === undefined ? null : String(d.dimension),
          aspect: d.aspect === undefined ? 'all' : String(d.aspect),
          baseMipLevel: d.baseMipLevel === undefined ? 0 : Number(d.baseMipLevel),
          baseArrayLayer: d.baseArrayLayer === undefined ? 0 : Number(d.baseArrayLayer),
          label: d.label === undefined || d.label === null ? '' : String(d.label) };
        if (d.mipLevelCount !== undefined) request.mipLevelCount = Number(d.mipLevelCount);
        if (d.arrayLayerCount !== undefined) request.arrayLayerCount = Number(d.arrayLayerCount);
        const created = parse(N.createTextureView(token, JSON.stringify(request))) || {};
        if (created.result === 'type-error') throw new TypeError(created.error);
        if (created.error) deliver(answerError(created));
        const view = gpuWrap(labelled(created.token, created.label), 'GPUTextureView');
        if (created.token !== undefined) {
          VIEW_TOKENS.set(view, created.token);
          if (VIEW_FINALIZERS) VIEW_FINALIZERS.register(view, created.token);
        }
        return view;
      },
      destroy() { touch(); N.destroyTexture(token); },
    });
    const texture = gpuWrap(impl, 'GPUTexture');
    if (token !== undefined) TEXTURE_TOKENS.set(texture, token);
    return texture;
  }
  // A dropped view gives its native view back at once, so pages making views each frame stay inside their budget.
  const VIEW_FINALIZERS = typeof g.FinalizationRegistry === 'function'
    ? new g.FinalizationRegistry((token) => { N.releaseView(token); }) : null;

  // A layout or bind group from its creation answer: type errors thrown, every other failure reported to the
  // device, and an object made either way.
  function makeBindingObject(text, name, tokens, deliver) {
    const created = parse(text) || {};
    if (created.result === 'type-error') throw new TypeError(created.error);
    if (created.result === 'invalid-device') throw gpuError('OperationError', 'device is invalid');
    if (created.error) deliver(answerError(created));
    const object = gpuWrap(labelled(created.token, created.label), name);
    if (created.token !== undefined && created.error === undefined) {
      tokens.set(object, created.token);
      if (TOKEN_FINALIZERS) TOKEN_FINALIZERS.register(object, created.token);
    }
    return object;
  }

  function computePipelineAnswer(deviceToken, descriptor) {
    const d = descriptor || {};
    const compute = d.compute || {};
    if (compute.module === undefined) throw new TypeError('createComputePipeline requires compute.module');
    if (!SHADER_TOKENS.has(compute.module)) throw new TypeError('expected GPUShaderModule');
    let layout = 'auto';
    if (d.layout !== 'auto') {
      if (!PIPELINE_LAYOUT_TOKENS.has(d.layout)) throw new TypeError('expected GPUPipelineLayout');
      layout = PIPELINE_LAYOUT_TOKENS.get(d.layout);
    }
    const request = { layout, compute: { module: SHADER_TOKENS.get(compute.module),
      entryPoint: compute.entryPoint === undefined || compute.entryPoint === null ? null : String(compute.entryPoint) },
    label: d.label === undefined || d.label === null ? '' : String(d.label) };
    return parse(N.createComputePipeline(deviceToken, JSON.stringify(request))) || {};
  }
  // A render pipeline request: the page's descriptor with its shader modules and layout replaced by their tokens.
  function renderPipelineAnswer(deviceToken, descriptor) {
    const d = descriptor || {};
    const vertex = d.vertex || {};
    if (vertex.module === undefined) throw new TypeError('render pipeline requires vertex.module');
    const stage = (given) => {
      if (!SHADER_TOKENS.has(given.module)) throw new TypeError('expected GPUShaderModule');
      const read = Object.assign({}, given, { module: SHADER_TOKENS.get(given.module) });
      read.entryPoint = given.entryPoint === undefined || given.entryPoint === null ? null : String(given.entryPoint);
      delete read.constants;
      return read;
    };
    let layout = 'auto';
    if (d.layout !== 'auto') {
      if (!PIPELINE_LAYOUT_TOKENS.has(d.layout)) throw new TypeError('expected GPUPipelineLayout');
      layout = PIPELINE_LAYOUT_TOKENS.get(d.layout);
    }
    const request = { layout, vertex: stage(vertex), label: d.label === undefined || d.label === null ? '' : String(d.label) };
    if (d.fragment !== undefined && d.fragment !== null) request.fragment = stage(d.fragment);
    for (const key of ['primitive', 'depthStencil', 'multisample']) if (d[key] !== undefined) request[key] = d[key];
    return parse(N.createRenderPipeline(deviceToken, JSON.stringify(request))) || {};
  }
  // A pipeline object from its creation answer; getBindGroupLayout asks the host for the pipeline's layout.
  function makePipeline(created, deliver, name, layoutAction, tokens) {
    const token = created.token;
    const impl = extend(labelled(token, created.label), {
      getBindGroupLayout(index) {
        const answer = N.command(token === undefined ? -1 : token, layoutAction, JSON.stringify({ index: Number(index) }));
        return makeBindingObject(answer, 'GPUBindGroupLayout', GROUP_LAYOUT_TOKENS, deliver);
      },
    });
    const pipeline = gpuWrap(impl, name);
    if (token !== undefined && !created.error) {
      tokens.set(pipeline, token);
      if (TOKEN_FINALIZERS) TOKEN_FINALIZERS.register(pipeline, token);
    }
    return pipeline;
  }
  const makeRenderPipeline = (created, deliver) =>
    makePipeline(created, deliver, 'GPURenderPipeline', 'pipeline:layout', RENDER_PIPELINES);
  const makeComputePipeline = (created, deliver) =>
    makePipeline(created, deliver, 'GPUComputePipeline', 'compute:layout', COMPUTE_PIPELINES);

  function makeShaderModule(answer) {
    const messages = Array.isArray(answer.messages) ? answer.messages : [];
    const impl = extend(labelled(answer.token, answer.label), {
      getCompilationInfo() {
        const copies = Object.freeze(messages.map((m) => gpuData({ length: Number(m.length) || 0,
          lineNum: Number(m.lineNum) || 0, linePos: Number(m.linePos) || 0, message: String(m.message),
          offset: Number(m.offset) || 0, type: String(m.type) }, 'GPUCompilationMessage')));
        return gpuTaskResult(gpuData({ messages: copies }, 'GPUCompilationInfo'));
      },
    });
    const module = gpuWrap(impl, 'GPUShaderModule');
    if (answer.token !== undefined) {
      SHADER_TOKENS.set(module, answer.token);
      if (TOKEN_FINALIZERS) TOKEN_FINALIZERS.register(module, answer.token);
    }
    return module;
  }

  function makeDevice(answer, adapterInfo) {
    const token = answer.device;
    let lost = false;
    let resolveLost = null;
    const lostPromise = new Promise((resolve) => { resolveLost = resolve; });
    const impl = {
      get adapterInfo() { return adapterInfo; },
    };
    const features = gpuReadonlySet(answer.features || []);
    const limits = gpuData(answer.limits || {}, 'GPUSupportedLimits');
    extend(impl, { get features() { return features; }, get limits() { return limits; } });
    const scopes = installErrorScopes(impl, token, () => lost);
    const deliver = scopes.deliver;
    DEVICE_BUFFER_CLEANUPS.set(deliver, new Set());
    const queue = makeQueue(answer.queue, deliver);
    function lose(info) {
      if (lost) return;
      lost = true;
      const reason = info && info.reason === 'destroyed' ? 'AbortError' : 'OperationError';
      const set = DEVICE_BUFFER_CLEANUPS.get(deliver);
      if (set) { for (const callback of Array.from(set)) callback(reason); set.clear(); }
      scopes.close();
      DEVICES.delete(token);
      const lostInfo = gpuData({ message: String((info && info.message) || ''), reason: (info && info.reason) || 'unknown' },
        'GPUDeviceLostInfo');
      queueTask(() => resolveLost(lostInfo));
    }
    extend(impl, {
      get queue() { return queue; },
      createBuffer(descriptor) {
        const d = descriptor || {};
        if (d.size === undefined || d.usage === undefined) throw new TypeError('createBuffer requires size and usage');
        const request = { size: Number(d.size), usage: Number(d.usage), mappedAtCreation: !!d.mappedAtCreation,
          label: d.label === undefined || d.label === null ? '' : String(d.label) };
        const created = parse(N.createBuffer(token, JSON.stringify(request))) || {};
        if (created.result === 'range') throw new RangeError(created.error);
        if (created.result === 'invalid-device') throw gpuError('OperationError', 'device is invalid');
        if (created.result === 'invalid') deliver(answerError(created));
        return makeBuffer(created, token, deliver);
      },
      createSampler(descriptor) {
        if (descriptor !== undefined && descriptor !== null && typeof descriptor !== 'object' &&
            typeof descriptor !== 'function') {
          throw new TypeError('canvas configuration must be a dictionary');
        }
        const created = parse(N.createSampler(token, JSON.stringify(samplerRequest(descriptor || {})))) || {};
        if (created.result === 'type-error') throw new TypeError(created.error);
        if (created.result === 'invalid-device') throw gpuError('OperationError', 'device is invalid');
        if (created.error) deliver(answerError(created));
        const sampler = gpuWrap(labelled(created.token, created.label), 'GPUSampler');
        if (created.token !== undefined) SAMPLER_TOKENS.set(sampler, created.token);
        if (TOKEN_FINALIZERS && created.token !== undefined) TOKEN_FINALIZERS.register(sampler, created.token);
        return sampler;
      },
      createBindGroup(descriptor) {
        const d = descriptor || {};
        const entries = Array.from(d.entries === undefined ? [] : d.entries, (entry) => {
          const resource = entry.resource;
          const binding = Number(entry.binding);
          if (SAMPLER_TOKENS.has(resource)) return { binding, kind: 'sampler', token: SAMPLER_TOKENS.get(resource) };
          if (VIEW_TOKENS.has(resource)) return { binding, kind: 'textureView', token: VIEW_TOKENS.get(resource) };
          const buffer = resource && BUFFER_TOKENS.has(resource.buffer) ? resource.buffer : resource;
          if (!BUFFER_TOKENS.has(buffer)) throw new TypeError('bind group entry resource must be a GPU binding resource');
          const record = { binding, kind: 'buffer', token: BUFFER_TOKENS.get(buffer),
            offset: resource.offset === undefined ? 0 : Number(resource.offset) };
          if (resource.size !== undefined) record.size = Number(resource.size);
          return record;
        });
        const request = { layout: GROUP_LAYOUT_TOKENS.has(d.layout) ? GROUP_LAYOUT_TOKENS.get(d.layout) : -1, entries,
          label: d.label === undefined || d.label === null ? '' : String(d.label) };
        return makeBindingObject(N.createBindGroup(token, JSON.stringify(request)), 'GPUBindGroup', RENDER_GROUPS,
          deliver);
      },
      createBindGroupLayout(descriptor) {
        const d = descriptor || {};
        const request = { entries: Array.from(d.entries === undefined ? [] : d.entries),
          label: d.label === undefined || d.label === null ? '' : String(d.label) };
        return makeBindingObject(N.createBindGroupLayout(token, JSON.stringify(request)), 'GPUBindGroupLayout',
          GROUP_LAYOUT_TOKENS, deliver);
      },
      createCommandEncoder(desc) { return makeCommandEncoder(token, desc, deliver); },
      createComputePipeline(descriptor) {
        const created = computePipelineAnswer(token, descriptor);
        if (created.error) deliver(answerError(created));
        return makeComputePipeline(created, deliver);
      },
      createComputePipelineAsync(descriptor) {
        let created;
        try { created = computePipelineAnswer(token, descriptor); } catch (e) { return gpuTaskReject(e); }
        if (created.error && !created.lost) {
          const kind = created.gpuError && created.gpuError.kind === 'internal' ? 'internal' : 'validation';
          return gpuTaskReject(new GPUPipelineError(created.error, { reason: kind }));
        }
        return gpuTaskResult(makeComputePipeline(created, deliver));
      },
      createPipelineLayout(descriptor) {
        const d = descriptor || {};
        if (d.bindGroupLayouts === undefined) throw new TypeError('createPipelineLayout requires bindGroupLayouts');
        const request = { bindGroupLayouts: Array.from(d.bindGroupLayouts,
          (layout) => (GROUP_LAYOUT_TOKENS.has(layout) ? GROUP_LAYOUT_TOKENS.get(layout) : -1)),
        label: d.label === undefined || d.label === null ? '' : String(d.label) };
        return makeBindingObject(N.createPipelineLayout(token, JSON.stringify(request)), 'GPUPipelineLayout',
          PIPELINE_LAYOUT_TOKENS, deliver);
      },
      createQuerySet(desc) {
        if (!desc || desc.count === undefined) throw new TypeError('query type and count required');
        const type = String(desc.type);
        if (type !== 'occlusion' && type !== 'timestamp') throw new TypeError('invalid query type');
        const count = renderUInt(desc.count);
        const answer = sendCommand(token, 'query:create', { count, type, label: descriptorLabel(desc) });
        if (!answer.ok) deliver(answerError(answer));
        const querySet = gpuWrap(extend(labelled(answer.token, answer.label), {
          get type() { return type; },
          get count() { return count; },
          destroy() { sendCommand(answer.token, 'query:destroy', {}); },
        }), 'GPUQuerySet');
        if (answer.token !== undefined) RENDER_QUERIES.set(querySet, answer.token);
        return querySet;
      },
      createRenderBundleEncoder(desc) {
        if (!desc || desc.colorFormats === null || desc.colorFormats === undefined ||
            typeof desc.colorFormats[Symbol.iterator] !== 'function') {
          throw new TypeError('colorFormats required');
        }
        const request = { label: descriptorLabel(desc),
          colorFormats: Array.from(desc.colorFormats, (format) => (format === null ? null : String(format))),
          depthStencilFormat: desc.depthStencilFormat === undefined ? undefined : String(desc.depthStencilFormat),
          depthReadOnly: Boolean(desc.depthReadOnly), stencilReadOnly: Boolean(desc.stencilReadOnly),
          sampleCount: renderUInt(desc.sampleCount === undefined ? 1 : desc.sampleCount) };
        const answer = sendCommand(token, 'bundle:create', request);
        if (answer.typeError) throw new TypeError(answer.error);
        if (!answer.ok) deliver(answerError(answer));
        const encoderToken = answer.token;
        const impl = labelled(encoderToken, answer.label);
        installRenderCommands(impl, encoderToken, deliver);
        extend(impl, {
          finish(finishDesc) {
            if (finishDesc !== undefined && finishDesc !== null && typeof finishDesc !== 'object') {
              throw new TypeError('bundle descriptor must be a dictionary');
            }
            const finished = sendCommand(encoderToken, 'bundle:finish', { label: descriptorLabel(finishDesc) });
            if (!finished.ok) deliver(answerError(finished));
            const bundle = gpuWrap(labelled(finished.token, finished.label), 'GPURenderBundle');
            if (finished.token !== undefined) RENDER_BUNDLES.set(bundle, finished.token);
            return bundle;
          },
        });
        return gpuWrap(impl, 'GPURenderBundleEncoder');
      },
      createRenderPipeline(descriptor) {
        const created = renderPipelineAnswer(token, descriptor);
        if (created.result === 'type-error') throw new TypeError(created.error);
        if (created.error) deliver(answerError(created));
        return makeRenderPipeline(created, deliver);
      },
      createRenderPipelineAsync(descriptor) {
        let created;
        try { created = renderPipelineAnswer(token, descriptor); } catch (e) { return gpuTaskReject(e); }
        if (created.result === 'type-error') return gpuTaskReject(new TypeError(created.error));
        if (created.error && !created.lost) {
          const kind = created.gpuError && created.gpuError.kind && created.gpuError.kind !== 'validation' ? 'internal' : 'validation';
          return gpuTaskReject(new GPUPipelineError(created.error, { reason: kind }));
        }
        return gpuTaskResult(makeRenderPipeline(created, deliver));
      },
      createShaderModule(descriptor) {
        const d = descriptor || {};
        if (d.code === undefined) throw new TypeError('createShaderModule requires code');
        const request = { code: String(d.code), label: d.label === undefined || d.label === null ? '' : String(d.label) };
        const created = parse(N.createShaderModule(token, JSON.stringify(request))) || {};
        if (created.result === 'invalid-device') throw gpuError('OperationError', 'device is invalid');
        if (created.error) deliver(answerError(created));
        return makeShaderModule(created);
      },
      createTexture(descriptor) {
        const d = descriptor || {};
        if (d.format === undefined || d.usage === undefined || d.size === undefined) {
          throw new TypeError('createTexture requires format, size and usage');
        }
        const size = extentArray(d.size, 1);
        const request = { format: String(d.format), dimension: d.dimension === undefined ? '2d' : String(d.dimension),
          width: size[0], height: size.length > 1 ? size[1] : 1, depthOrArrayLayers: size.length > 2 ? size[2] : 1,
          mipLevelCount: d.mipLevelCount === undefined ? 1 : Number(d.mipLevelCount),
          sampleCount: d.sampleCount === undefined ? 1 : Number(d.sampleCount), usage: Number(d.usage),
          label: d.label === undefined || d.label === null ? '' : String(d.label) };
        const created = parse(N.createTexture(token, JSON.stringify(request))) || {};
        if (created.result === 'type-error') throw new TypeError(created.error);
        if (created.result === 'invalid-device') throw gpuError('OperationError', 'device is invalid');
        if (created.error) deliver(answerError(created));
        return makeTexture(created, deliver);
      },
      destroy() {
        N.destroyDevice(token);
        lose({ reason: 'destroyed', message: '' });
      },
    });
    extend(impl, labelled(token, answer.label));
    Object.defineProperty(impl, 'lost', { get() { return lostPromise; }, configurable: true, enumerable: true });
    const device = gpuWrap(impl, 'GPUDevice');
    scopes.bind(device);
    DEVICE_TOKENS.set(device, token);
    DEVICES.set(token, { device, resolveLost, deliver, lose });
    return device;
  }

  // ---- Canvas contexts ----
  // The host keeps each canvas's configuration and current texture by the canvas's id; this side sends it a fresh
  // snapshot of the element with every call, so a resize by any road is seen.
  function canvasCall(action, snapshot, configuration) {
    const answer = parse(N.canvas(action, JSON.stringify(snapshot === undefined ? null : snapshot),
      JSON.stringify(configuration === undefined ? null : configuration)));
    if (answer && answer.exception) throw gpuError(answer.exception, answer.error);
    return answer;
  }
  function canvasFormatName(value) {
    if (typeof value === 'symbol') throw new TypeError('invalid GPUTextureFormat');
    const text = String(value);
    if (N.canvasFormat(text) !== true) throw new TypeError('invalid GPUTextureFormat');
    return text;
  }
  function canvasEnum(value, fallback, allowed, name) {
    if (value === undefined) return fallback;
    if (typeof value === 'symbol' || !allowed.includes(String(value))) throw new TypeError('invalid ' + name);
    return String(value);
  }
  function canvasConfiguration(c) {
    if (c === undefined || c === null || (typeof c !== 'object' && typeof c !== 'function')) {
      throw new TypeError('canvas configuration must be a dictionary');
    }
    const alphaMode = canvasEnum(c.alphaMode, 'opaque', ['opaque', 'premultiplied'], 'GPUCanvasAlphaMode');
    const colorSpace = canvasEnum(c.colorSpace, 'srgb', ['srgb', 'display-p3'], 'PredefinedColorSpace');
    if (!DEVICE_TOKENS.has(c.device)) throw new TypeError('configuration requires a GPUDevice from this realm');
    if (c.format === undefined) throw new TypeError('configuration requires GPUTextureFormat');
    const format = canvasFormatName(c.format);
    let usage = 16;
    if (c.usage !== undefined) {
      const n = Number(c.usage);
      usage = Number.isFinite(n) ? ((Math.trunc(n) % 4294967296) + 4294967296) % 4294967296 : 0;
    }
    const viewFormats = [];
    if (c.viewFormats !== undefined) {
      if (c.viewFormats === null || typeof c.viewFormats[Symbol.iterator] !== 'function') {
        throw new TypeError('viewFormats must be iterable');
      }
      for (const view of c.viewFormats) viewFormats.push(canvasFormatName(view));
    }
    return { alphaMode, colorSpace, device: DEVICE_TOKENS.get(c.device), format, usage, viewFormats };
  }
  const deviceDelivery = (device) => {
    const entry = device ? DEVICES.get(DEVICE_TOKENS.get(device)) : undefined;
    return entry ? entry.deliver : () => {};
  };
  g.__morva_wgpu_canvasContext = function (canvas, snapshotOf) {
    let device = null;
    let texture = null;
    let textureToken;
    const fresh = () => snapshotOf();
    return gpuWrap({
      get canvas() { return canvas; },
      configure(configuration) {
        const request = canvasConfiguration(configuration);
        const answer = canvasCall('configure', fresh(), request) || {};
        device = configuration.device;
        texture = null;
        if (answer.ok === false || answer.gpuError) deviceDelivery(device)(answerError(answer));
      },
      unconfigure() {
        canvasCall('unconfigure', fresh(), null);
        device = null;
        texture = null;
      },
      getConfiguration() {
        const stored = canvasCall('configuration', fresh(), null);
        if (!stored || typeof stored !== 'object') return null;
        return Object.assign({}, stored, { device, toneMapping: { mode: 'standard' } });
      },
      getCurrentTexture() {
        const answer = canvasCall('acquire', fresh(), null) || {};
        if (texture && answer.token === textureToken) return texture;
        const deliver = deviceDelivery(device);
        if (answer.result === 'invalid') deliver(answerError(answer));
        texture = makeTexture(answer, deliver, () => { canvasCall('sync', fresh(), null); });
        textureToken = answer.token;
        return texture;
      },
    }, 'GPUCanvasContext');
  };
  g.__morva_wgpu_canvasResize = function (snapshot) { canvasCall('sync', snapshot, null); };
  // The WebGL layer's synchronous read-back: the texture's RGBA rows, top row first (the native exists only on
  // pages that have the layer).
  g.__morva_wgpu_readTextureSync = function (texture) {
    if (texture === null || typeof texture !== 'object' || !TEXTURE_TOKENS.has(texture)) {
      throw new TypeError('Expected a GPUTexture from this realm');
    }
    return g.__morva_wgpu_readTextureNative(TEXTURE_TOKENS.get(texture));
  };
  g.__morva_wgpu_canvasExpire = function () { canvasCall('expire-all', null, null); };
  g.__morva_wgpu_canvasDispose = function () { canvasCall('dispose', null, null); };

  // ---- Adapter and navigator.gpu ----
  function makeAdapter(token) {
    const features = gpuReadonlySet(parse(N.adapterFeatures(token)) || []);
    const limits = gpuData(parse(N.adapterLimits(token)) || {}, 'GPUSupportedLimits');
    const infoRecord = parse(N.adapterInfo(token)) || {};
    const info = gpuData(infoRecord, 'GPUAdapterInfo');
    const isFallback = N.adapterIsFallback(token) === true;
    return gpuWrap({
      get features() { return features; },
      get info() { return info; },
      get isFallbackAdapter() { return isFallback; },
      get limits() { return limits; },
      requestDevice(descriptor) {
        if (descriptor !== undefined && descriptor !== null && typeof descriptor !== 'object' &&
            typeof descriptor !== 'function') {
          throw new TypeError('device descriptor must be an object');
        }
        const d = descriptor || {};
        const requiredFeatures = [];
        if (d.requiredFeatures !== undefined) {
          if (d.requiredFeatures === null || typeof d.requiredFeatures[Symbol.iterator] !== 'function') {
            throw new TypeError('requiredFeatures must be iterable');
          }
          for (const feature of d.requiredFeatures) {
            if (typeof feature === 'symbol') throw new TypeError('GPUFeatureName cannot be a Symbol');
            requiredFeatures.push(String(feature));
          }
        }
        const requiredLimits = {};
        if (d.requiredLimits !== undefined && d.requiredLimits !== null) {
          if (typeof d.requiredLimits !== 'object' && typeof d.requiredLimits !== 'function') {
            throw new TypeError('requiredLimits must be an object');
          }
          for (const key of Object.keys(d.requiredLimits)) {
            const value = d.requiredLimits[key];
            if (value === undefined) continue;
            if (typeof value === 'bigint' || typeof value === 'symbol') {
              throw new TypeError('limit values must convert to Number');
            }
            requiredLimits[key] = Number(value);
          }
        }
        const label = d.label === undefined || d.label === null ? '' : String(d.label);
        const answer = parse(N.requestDevice(token, JSON.stringify({ requiredFeatures, requiredLimits, label }))) || {};
        if (!answer.ok) return gpuTaskReject(gpuError(answer.name || 'OperationError', answer.error));
        return gpuTaskResult(makeDevice(answer, gpuData(gpuCopyData(infoRecord), 'GPUAdapterInfo')));
      },
    }, 'GPUAdapter');
  }

  const wgslFeatures = gpuReadonlySet([], 'WGSLLanguageFeatures');
  const gpu = gpuWrap({
    get wgslLanguageFeatures() { return wgslFeatures; },
    getPreferredCanvasFormat() { return N.preferredFormat(); },
    requestAdapter(options) {
      if (options !== undefined && options !== null && typeof options !== 'object' && typeof options !== 'function') {
        throw new TypeError('adapter options must be an object');
      }
      const o = options || {};
      if (o.featureLevel !== undefined && o.featureLevel !== 'core' && o.featureLevel !== 'compatibility' &&
          String(o.featureLevel) !== 'core' && String(o.featureLevel) !== 'compatibility') {
        return gpuTaskResult(null);
      }
      let powerPreference;
      if (o.powerPreference !== undefined) {
        if (o.powerPreference !== 'low-power' && o.powerPreference !== 'high-performance') {
          throw new TypeError('Invalid GPUPowerPreference');
        }
        powerPreference = o.powerPreference;
      }
      const token = N.requestAdapter(JSON.stringify({ powerPreference, forceFallbackAdapter: !!o.forceFallbackAdapter }));
      return gpuTaskResult(token < 0 ? null : makeAdapter(token));
    },
  }, 'GPU');
  if (!g.navigator) g.navigator = {};
  Object.defineProperty(g.navigator, 'gpu', { value: gpu, configurable: true, enumerable: true });
})(globalThis.__morva_wgpu_installingHostId);
