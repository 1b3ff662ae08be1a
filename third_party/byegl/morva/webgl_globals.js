// The WebGL interface objects: the two contexts (`WebGLRenderingContext`, `WebGL2RenderingContext`) with the
// standard's constants on them and their prototypes, and the interfaces of the objects contexts hand out. The
// library reads the constants and prototypes when its modules load, so this module is the bundle's first. The
// constructors throw, as the standard's do; `instanceof` the contexts is set up by the entry.
import * as constants from 'webgl-constants';

const g = globalThis;

const OBJECT_INTERFACES = ['WebGLActiveInfo', 'WebGLBuffer', 'WebGLFramebuffer', 'WebGLProgram', 'WebGLQuery',
  'WebGLRenderbuffer', 'WebGLSampler', 'WebGLShader', 'WebGLShaderPrecisionFormat', 'WebGLSync', 'WebGLTexture',
  'WebGLTransformFeedback', 'WebGLUniformLocation', 'WebGLVertexArrayObject'];

function glInterface(name, withConstants) {
  const ctor = {
    [name]: function () {
      throw new TypeError('Illegal constructor');
    },
  }[name];
  for (const key of Object.keys(constants)) {
    if (!withConstants || !key.startsWith('GL_')) continue;
    const value = { value: constants[key], enumerable: true };
    Object.defineProperty(ctor, key.slice(3), value);
    Object.defineProperty(ctor.prototype, key.slice(3), value);
  }
  return ctor;
}

for (const name of ['WebGLRenderingContext', 'WebGL2RenderingContext', ...OBJECT_INTERFACES]) {
  if (typeof g[name] !== 'function') {
    const withConstants = name.endsWith('RenderingContext');
    Object.defineProperty(g, name, { value: glInterface(name, withConstants), writable: true, configurable: true });
  }
}
