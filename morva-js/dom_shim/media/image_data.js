// `ImageData` (HTML): a pixel buffer of RGBA values within 8192 pixels a side and 64 MiB, and `__morva_imageData`,
// the helpers the canvas halves read image data through.
(function () {
  'use strict';
  var g = globalThis;
  var MAX_SIDE = 8192;
  var MAX_BYTES = 67108864;
  var COLOR_SPACES = ['srgb', 'display-p3', 'srgb-linear', 'display-p3-linear'];
  var FORMATS = ['rgba-unorm8', 'rgba-float16'];
  var records = new WeakMap();

  function domError(message, name) { return new g.DOMException(message, name); }
  function float16Array() { return typeof g.Float16Array === 'function' ? g.Float16Array : null; }

  function record(value) {
    var r = records.get(value);
    if (!r) throw new TypeError('Expected ImageData');
    return r;
  }
  function attached(r) {
    var perPixel = r.pixelFormat === 'rgba-float16' ? 8 : 4;
    if (r.data.byteLength !== r.width * r.height * perPixel) {
      throw domError('ImageData buffer is detached', 'InvalidStateError');
    }
    return r;
  }
  function settings(value, defaults) {
    var base = defaults || {};
    if (value === undefined || value === null) value = {};
    if (typeof value !== 'object' && typeof value !== 'function') throw new TypeError('Expected ImageDataSettings');
    var colorSpace = value.colorSpace === undefined ? base.colorSpace || 'srgb' : String(value.colorSpace);
    if (COLOR_SPACES.indexOf(colorSpace) < 0) throw new TypeError('Invalid image color space');
    var pixelFormat = value.pixelFormat === undefined ? base.pixelFormat || 'rgba-unorm8' : String(value.pixelFormat);
    if (FORMATS.indexOf(pixelFormat) < 0) throw new TypeError('Invalid image pixel format');
    if (pixelFormat === 'rgba-float16' && !float16Array()) {
      throw domError('Float16Array is unavailable in this engine', 'NotSupportedError');
    }
    return { colorSpace: colorSpace, pixelFormat: pixelFormat };
  }
  // A pixel coordinate or size of the canvas's methods: a finite number, truncated, within a signed 32-bit range.
  function integer(value) {
    var n = Number(value);
    if (!isFinite(n)) throw new TypeError('Non-finite pixel dimension');
    n = Math.trunc(n);
    if (n < -2147483648 || n > 2147483647) throw new TypeError('Pixel dimension outside IDL range');
    return n;
  }
  // A size of the ImageData constructor, read without range checks: modulo 2^32, and 0 for what is no finite number.
  function uint32(value) {
    var n = Number(value);
    return isFinite(n) ? n >>> 0 : 0;
  }
  function checkSize(width, height, pixelFormat) {
    if (width === 0 || height === 0) throw domError('ImageData dimensions must be nonzero', 'IndexSizeError');
    var bytes = width * height * 4 * (pixelFormat === 'rgba-float16' ? 2 : 1);
    if (width > MAX_SIDE || height > MAX_SIDE || bytes > MAX_BYTES) {
      throw domError('ImageData allocation exceeds the pixel budget', 'QuotaExceededError');
    }
  }
  function allocate(width, height, chosen, data) {
    checkSize(width, height, chosen.pixelFormat);
    if (!data) {
      var F16 = float16Array();
      data = chosen.pixelFormat === 'rgba-float16' ? new F16(width * height * 4)
        : new Uint8ClampedArray(width * height * 4);
    }
    return { width: width, height: height, colorSpace: chosen.colorSpace, pixelFormat: chosen.pixelFormat, data: data };
  }

  // An ImageData of a record the canvas made, without going through the constructor: a page's first
  // getImageData would otherwise compile the constructor's whole body to take its first line.
  function create(r) {
    var made = Object.create(ImageData.prototype);
    records.set(made, r);
    return made;
  }

  function ImageData(sw, sh) {
    if (!new.target) throw new TypeError("Constructor ImageData requires 'new'");
    if (arguments.length < 2) throw new TypeError('Not enough ImageData arguments');
    var first = arguments[0];
    var F16 = float16Array();
    var r;
    if (first instanceof Uint8ClampedArray || (F16 && first instanceof F16)) {
      var chosen = settings(arguments[3]);
      var isFloat = !(first instanceof Uint8ClampedArray);
      if (isFloat !== (chosen.pixelFormat === 'rgba-float16')) {
        throw domError('Pixel format and typed array disagree', 'InvalidStateError');
      }
      if (first.length === 0 || first.length % 4 !== 0) {
        throw domError('ImageData needs a nonempty multiple of four elements', 'InvalidStateError');
      }
      var pixels = first.length / 4;
      var width = uint32(arguments[1]);
      if (width === 0 || pixels % width !== 0 ||
          (arguments.length > 2 && arguments[2] !== undefined && uint32(arguments[2]) !== pixels / width)) {
        throw domError('ImageData dimensions do not match its data', 'IndexSizeError');
      }
      r = allocate(width, pixels / width, chosen, first);
    } else {
      r = allocate(uint32(sw), uint32(sh), settings(arguments[2]), null);
    }
    records.set(this, r);
  }
  ['data', 'width', 'height', 'colorSpace', 'pixelFormat'].forEach(function (name) {
    Object.defineProperty(ImageData.prototype, name, {
      get: function () { return record(this)[name]; },
      enumerable: true,
      configurable: true,
    });
  });
  Object.defineProperty(ImageData.prototype, Symbol.toStringTag, { value: 'ImageData', configurable: true });

  g.__morva_imageData = {
    record: record,
    attached: attached,
    settings: settings,
    integer: integer,
    allocate: allocate,
    create: create,
  };
  g.ImageData = ImageData;
})();
