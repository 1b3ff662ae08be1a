// The WebGL layer as pages get it: the byegl library (WebGL 1 and 2 over WebGPU) bound to this engine. Everything
// that ties the library to the platform lives here, so the library's sources stay as they were published:
// - the global `__morva_byegl`, whose `enable()` puts WebGL contexts behind `getContext` and resolves with the
//   function that takes them away again;
// - the context attributes the layer cannot honour yet, refused with one console warning;
// - `readPixels` and `finish`, which read textures back synchronously through `__morva_wgpu_readTextureSync`;
// - `instanceof WebGLRenderingContext` / `WebGL2RenderingContext`, answered by each context's version;
// - the device's uncaptured errors, kept in `diagnostics` and written to the console.
import './iterator_helpers.js';
import './webgl_globals.js';
import tgpu from 'typegpu';
import { ByeGLContext } from '../src/byegl-context.ts';
import { addContext, removeContext } from '../src/globals.ts';
import { getDevice, getWebGPUBuffer, getWGSLSource, importWebGPUBuffer, isIntercepted } from '../src/index.ts';
import { $internal } from '../src/types.ts';
import { ShaderkitWGSLGenerator } from '../src/wgsl/shaderkit-wgsl-generator.ts';

const g = globalThis;
const GL = g.WebGL2RenderingContext;
const CONTEXT_VERSIONS = { webgl: 1, 'experimental-webgl': 1, webgl2: 2 };
const ATTRIBUTES_WARNING =
  'MORVA-WEBGL-ATTRIBUTES: preserveDrawingBuffer, unpremultiplied/opaque alpha and stencil await fork qualification';
const COPY_SRC = 0x01;
const RENDER_ATTACHMENT = 0x10;

// Per context: its version, canvas, the canvas's WebGPU context and the framebuffer bound to it.
const records = new WeakMap();
// The WebGL context of each canvas that has one.
const canvasContexts = new WeakMap();
const diagnostics = [];
// While enabled: the device root, the `getContext` it replaced and the contexts it made.
let layer = null;
let enabling = null;

function contextVersion(value) {
  const record = value !== null && typeof value === 'object' ? records.get(value) : undefined;
  return record ? record.version : 0;
}

for (const [ctor, version] of [
  [g.WebGLRenderingContext, 1],
  [g.WebGL2RenderingContext, 2],
]) {
  Object.defineProperty(ctor, Symbol.hasInstance, { value: (value) => contextVersion(value) === version });
}

// The attributes whose behaviour differs from the layer's one drawing buffer (premultiplied, with alpha, no
// stencil, cleared after each frame).
function refusedAttributes(options) {
  if (options === null || typeof options !== 'object') return false;
  return !!options.preserveDrawingBuffer || options.premultipliedAlpha === false || options.alpha === false ||
    !!options.stencil;
}

// The canvas's drawing buffer must be readable for `readPixels`: every configuration of its WebGPU context adds
// COPY_SRC.
function readableConfigurations(gpuContext) {
  const configure = gpuContext.configure;
  Object.defineProperty(gpuContext, 'configure', {
    value(configuration) {
      const usage = configuration && configuration.usage !== undefined ? configuration.usage : RENDER_ATTACHMENT;
      return configure.call(this, Object.assign({}, configuration, { usage: usage | COPY_SRC }));
    },
    writable: true,
    configurable: true,
  });
}

function createContext(canvas, version, previous) {
  const gpuContext = previous.call(canvas, 'webgpu');
  if (!gpuContext || gpuContext.getConfiguration() !== null) return null;
  readableConfigurations(gpuContext);
  const context = new ByeGLContext(version, layer.root, canvas, new ShaderkitWGSLGenerator());
  records.set(context, { version, canvas, gpuContext, framebuffer: null, finishTexture: null });
  canvasContexts.set(canvas, context);
  layer.contexts.push(context);
  addContext(context);
  return context;
}

function replacementGetContext(previous) {
  return function getContext(contextId, ...rest) {
    const existing = canvasContexts.get(this);
    const version = CONTEXT_VERSIONS[String(contextId)];
    if (existing) return version === records.get(existing).version ? existing : null;
    if (!version || !layer) return previous.call(this, contextId, ...rest);
    if (refusedAttributes(rest[0])) {
      console.warn(ATTRIBUTES_WARNING);
      return null;
    }
    return createContext(this, version, previous);
  };
}

// The library makes a render pipeline and its layouts for every draw. Pipeline creation is the costliest call a draw
// makes, and a page's pipeline budget ran out within two frames of 1,000 draws; pipelines and layouts are
// immutable, so equal descriptors share one. The caches are bounded; a full one starts again.
const MAX_SHARED = 1024;
function sharePipelines(device) {
  const ids = new WeakMap();
  let nextId = 1;
  const idOf = (object) => {
    if (!ids.has(object)) ids.set(object, nextId++);
    return ids.get(object);
  };
  // GPU objects by identity, everything else by value.
  const keyOf = (descriptor) =>
    JSON.stringify(descriptor, (key, value) =>
      value !== null && typeof value === 'object' && !Array.isArray(value) &&
      Object.getPrototypeOf(value) !== Object.prototype ? '#' + idOf(value) : value);
  for (const name of ['createBindGroupLayout', 'createPipelineLayout', 'createRenderPipeline']) {
    const create = device[name];
    const shared = new Map();
    Object.defineProperty(device, name, {
      value(descriptor) {
        const key = keyOf(descriptor);
        let made = shared.get(key);
        if (!made) {
          if (shared.size >= MAX_SHARED) shared.clear();
          made = create.call(this, descriptor);
          shared.set(key, made);
        }
        return made;
      },
      writable: true,
      configurable: true,
    });
  }
}

function enable() {
  if (enabling) return enabling;
  enabling = tgpu.init().then((root) => {
    const Canvas = g.HTMLCanvasElement;
    const previous = Canvas.prototype.getContext;
    const replacement = replacementGetContext(previous);
    layer = { root, contexts: [] };
    sharePipelines(root.device);
    Canvas.prototype.getContext = replacement;
    root.device.addEventListener('uncapturederror', (event) => {
      const message = String(event && event.error ? event.error.message : event);
      if (diagnostics.length < 256) diagnostics.push(message);
      console.warn('MORVA-WEBGL-GPU ' + message);
    });
    let disabled = false;
    return function disable() {
      if (disabled) return;
      disabled = true;
      if (Canvas.prototype.getContext === replacement) Canvas.prototype.getContext = previous;
      for (const context of layer.contexts) {
        const record = records.get(context);
        canvasContexts.delete(record.canvas);
        removeContext(context);
        if (record.finishTexture) record.finishTexture.destroy();
        try {
          record.gpuContext.unconfigure();
        } catch (e) {
          // A canvas whose realm is gone has nothing left to unconfigure.
        }
      }
      layer = null;
      enabling = null;
      root.destroy();
    };
  });
  return enabling;
}

// ---- The context's members that need the platform ----

const proto = ByeGLContext.prototype;
const base = {
  bindFramebuffer: proto.bindFramebuffer,
  clear: proto.clear,
  linkProgram: proto.linkProgram,
  readPixels: proto.readPixels,
};

// The library places attributes itself when it links. A requested place is kept and compared after the link:
// pages that read the places back (as most engines do) work, and a page that relied on one it did not get is told.
const requestedLocations = new WeakMap();
proto.bindAttribLocation = function bindAttribLocation(program, index, name) {
  if (!requestedLocations.has(program)) requestedLocations.set(program, new Map());
  requestedLocations.get(program).set(String(name), Number(index));
};
proto.linkProgram = function linkProgram(program) {
  const linked = base.linkProgram.call(this, program);
  const requested = requestedLocations.get(program);
  if (requested && this.getProgramParameter(program, GL.LINK_STATUS)) {
    for (const [name, index] of requested) {
      const location = this.getAttribLocation(program, name);
      if (location !== -1 && location !== index) {
        console.warn('WebGL: attribute "' + name + '" was bound to ' + index + ' but linked at ' + location);
      }
    }
  }
  return linked;
};

proto.bindFramebuffer = function bindFramebuffer(target, framebuffer) {
  const record = records.get(this);
  if (record && (target === GL.FRAMEBUFFER || target === GL.DRAW_FRAMEBUFFER || target === GL.READ_FRAMEBUFFER)) {
    record.framebuffer = framebuffer || null;
  }
  return base.bindFramebuffer.call(this, target, framebuffer);
};

// The textures the bound framebuffer draws into: the canvas's current texture, or the framebuffer's colour
// attachments.
function colorTargets(record) {
  if (!record.framebuffer) return [record.gpuContext.getCurrentTexture()];
  const attachments = record.framebuffer[$internal].colorAttachments || [];
  return attachments.filter((attachment) => attachment).map((attachment) => attachment[$internal].gpuTexture);
}

// The library clears the colour only with the next draw; a page that clears and reads back (or shows a frame
// without drawing) must see the clear, so the colour is cleared here at once and the library keeps the rest.
proto.clear = function clear(mask) {
  const record = records.get(this);
  if (!record || !layer || (mask & GL.COLOR_BUFFER_BIT) === 0) return base.clear.call(this, mask);
  const [r, gr, b, a] = this.getParameter(GL.COLOR_CLEAR_VALUE);
  const device = layer.root.device;
  const encoder = device.createCommandEncoder({ label: 'morva WebGL clear' });
  for (const texture of colorTargets(record)) {
    const pass = encoder.beginRenderPass({
      colorAttachments: [
        { view: texture.createView(), loadOp: 'clear', storeOp: 'store', clearValue: { r, g: gr, b, a } },
      ],
    });
    pass.end();
  }
  device.queue.submit([encoder.finish()]);
  return base.clear.call(this, mask & ~GL.COLOR_BUFFER_BIT);
};

// WebGL rows run bottom to top, texture rows top to bottom. Pixels outside the drawing buffer stay as they were.
proto.readPixels = function readPixels(x, y, width, height, format, type, pixels) {
  const record = records.get(this);
  if (!record) return base.readPixels.apply(this, arguments);
  if (format !== GL.RGBA || type !== GL.UNSIGNED_BYTE) {
    throw new TypeError('readPixels supports RGBA / UNSIGNED_BYTE only');
  }
  if (!pixels || !ArrayBuffer.isView(pixels)) throw new TypeError('readPixels needs an ArrayBufferView');
  const out = new Uint8Array(pixels.buffer, pixels.byteOffset, pixels.byteLength);
  if (width * height * 4 > out.length) throw new RangeError('readPixels: the buffer is too small');
  const texture = colorTargets(record)[0];
  if (!texture) return;
  const data = new Uint8Array(g.__morva_wgpu_readTextureSync(texture));
  const textureWidth = texture.width;
  const textureHeight = texture.height;
  for (let row = 0; row < height; ++row) {
    const sourceRow = textureHeight - 1 - (y + row);
    if (sourceRow < 0 || sourceRow >= textureHeight) continue;
    for (let column = 0; column < width; ++column) {
      const sourceColumn = x + column;
      if (sourceColumn < 0 || sourceColumn >= textureWidth) continue;
      const from = (sourceRow * textureWidth + sourceColumn) * 4;
      const to = (row * width + column) * 4;
      out[to] = data[from];
      out[to + 1] = data[from + 1];
      out[to + 2] = data[from + 2];
      out[to + 3] = data[from + 3];
    }
  }
};

// Every draw is submitted when it is made; waiting for one small read-back waits for all of them.
proto.finish = function finish() {
  const record = records.get(this);
  if (!record || !layer) return;
  if (!record.finishTexture) {
    record.finishTexture = layer.root.device.createTexture({
      size: [1, 1],
      format: 'rgba8unorm',
      usage: COPY_SRC | RENDER_ATTACHMENT,
    });
  }
  g.__morva_wgpu_readTextureSync(record.finishTexture);
};

proto.flush = function flush() {};

Object.defineProperty(g, '__morva_byegl', {
  value: Object.freeze({
    enable,
    contextVersion,
    diagnostics,
    getDevice,
    getWGSLSource,
    getWebGPUBuffer,
    importWebGPUBuffer,
    isIntercepted,
  }),
  configurable: true,
});
