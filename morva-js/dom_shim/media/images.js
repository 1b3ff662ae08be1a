// Images (HTML): img elements and `Image` that decode through the page's "image" asset jobs, SVG `image` elements
// through a proxy image, and `ImageBitmap` with `createImageBitmap` through "bitmap" jobs. Decoded images stay
// with the host as tokens; a token is closed (`__morva_image_close`) when replaced, closed or collected.
// Published: `__morva_dom.upgradeImageElement` (el), `__morva_dom.startDocumentImages` (), `__morva_image_source`
// (value), `__morva_svgImageLoading`, `__morva_images_delay_load` ().
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  var XHTML = 'http://www.w3.org/1999/xhtml';
  var SVG = 'http://www.w3.org/2000/svg';
  var images = new WeakMap();
  var svgImages = new WeakMap();
  var bitmaps = new WeakMap();

  function encodingError(message) { return new g.DOMException(message, 'EncodingError'); }
  function invalidState(message) { return new g.DOMException(message, 'InvalidStateError'); }
  function closeToken(token) {
    if (token && typeof g.__morva_image_close === 'function') g.__morva_image_close(token);
  }
  function reportError(e) {
    if (g.console && typeof g.console.error === 'function') g.console.error(e);
  }
  var finalizer = typeof g.FinalizationRegistry === 'function'
    ? new g.FinalizationRegistry(function (lifetime) { closeToken(lifetime.token); }) : null;

  // Interface objects: their prototypes sit under the element interfaces when those exist.
  function iface(name, parentName) {
    var existing = g[name];
    if (typeof existing === 'function') return existing;
    var ctor = function () { throw new TypeError('Illegal constructor'); };
    Object.defineProperty(ctor, 'name', { value: name });
    if (typeof g[parentName] !== 'function') {
      var parent = function () { throw new TypeError('Illegal constructor'); };
      Object.defineProperty(parent, 'name', { value: parentName });
      g[parentName] = parent;
    }
    ctor.prototype = Object.create(g[parentName].prototype, {
      constructor: { value: ctor, writable: true, configurable: true },
    });
    g[name] = ctor;
    return ctor;
  }
  var HTMLImageElement = iface('HTMLImageElement', 'HTMLElement');
  var SVGImageElement = iface('SVGImageElement', 'SVGElement');

  function attr(el, name) { return typeof el.getAttribute === 'function' ? el.getAttribute(name) : null; }
  function crossOriginOf(el) {
    var value = attr(el, 'crossorigin');
    if (value === null) return null;
    return String(value).toLowerCase() === 'use-credentials' ? 'use-credentials' : 'anonymous';
  }
  function resolve(url) {
    var text = String(url);
    if (typeof g.__morva_resource_url === 'function') {
      var mapped = g.__morva_resource_url(text);
      if (typeof mapped === 'string' && mapped !== '') text = mapped;
    }
    var base = (g.document && g.document.baseURI) || (g.location && g.location.href) || 'about:blank';
    try {
      return new g.URL(text, base).href;
    } catch (e) {
      return text;
    }
  }

  function fire(el, type) {
    var handler = typeof D.handlerIsListener === 'function' && D.handlerIsListener(el, type) ? null : el['on' + type];
    if (typeof handler === 'function') {
      try {
        handler.call(el, new g.Event(type));
      } catch (e) {
        reportError(e);
      }
    }
    if (typeof el.dispatchEvent === 'function') {
      try {
        el.dispatchEvent(new g.Event(type));
      } catch (e) {
        reportError(e);
      }
    }
  }

  // ---- img elements ----

  // The img loads in flight delay the document's load event (HTML, "delay the load event"), each for at most
  // LOAD_DELAY_CAP_MS after its element began loading, so a fetch that never settles cannot hold it for good.
  var LOAD_DELAY_CAP_MS = 30000;
  var delaying = new Set();
  function clockMs() {
    return g.performance && typeof g.performance.now === 'function' ? g.performance.now() : Date.now();
  }
  function delayLoad(s) {
    if (delaying.has(s)) return;
    s.delaySince = clockMs();
    delaying.add(s);
  }
  function undelayLoad(s) { delaying.delete(s); }
  g.__morva_images_delay_load = function () {
    if (delaying.size === 0) return false;
    var now = clockMs();
    var held = false;
    delaying.forEach(function (s) {
      if (now - s.delaySince < LOAD_DELAY_CAP_MS) held = true;
      else delaying.delete(s);
    });
    return held;
  };

  function load(el, url) {
    var s = images.get(el);
    var generation = ++s.generation;
    if (s.controller) s.controller.abort();
    s.controller = null;
    closeToken(s.bitmap && s.bitmap.image);
    s.lifetime.token = 0;
    s.bitmap = null;
    var text = url === null || url === undefined ? '' : String(url);
    if (text === '') {
      undelayLoad(s);
      s.url = '';
      s.complete = true;
      s.promise = Promise.reject(encodingError('Empty image source'));
      s.promise.catch(function () {});
      return;
    }
    s.url = resolve(text);
    s.complete = false;
    delayLoad(s);
    var crossOrigin = s.crossOrigin = crossOriginOf(el);
    var request = {
      kind: 'image',
      url: s.url,
      mode: crossOrigin === null ? 'no-cors' : 'cors',
      credentials: crossOrigin === 'anonymous' ? 'same-origin' : 'include',
    };
    var controller = s.controller = new g.AbortController();
    s.promise = g.__morva_asset_job(request, undefined, controller.signal).then(function (result) {
      if (generation !== s.generation) {
        closeToken(result && result.image);
        throw encodingError('Image changed');
      }
      s.bitmap = result;
      s.lifetime.token = result.image;
      s.complete = true;
      s.controller = null;
      // Settled before the element's own event, whose handler may start another load.
      undelayLoad(s);
      if (typeof g.__morva_image_bind === 'function') g.__morva_image_bind(String(el.__node_id), s.url, result.image);
      fire(el, 'load');
    }, function (error) {
      if (generation !== s.generation) throw encodingError('Image changed');
      s.complete = true;
      s.controller = null;
      undelayLoad(s);
      fire(el, 'error');
      throw encodingError(error && error.message !== undefined ? error.message : String(error));
    });
    s.promise.catch(function () {});
  }

  // The leading decimal digits of a dimension attribute (after white space and "+"); nothing without any.
  function attributeDimension(value) {
    if (value === null) return null;
    var match = /^[\t\n\f\r ]*\+?(\d+)/.exec(String(value));
    if (!match) return null;
    var n = Number(match[1]);
    return n > 4294967295 ? 0 : n;
  }
  function px(text) {
    var n = parseFloat(text);
    return isFinite(n) ? n : 0;
  }
  function dimension(el, axis) {
    var s = images.get(el);
    var isWidth = axis === 'width';
    if (el.isConnected && typeof el.getClientRects === 'function' && el.getClientRects().length > 0 &&
        typeof g.getComputedStyle === 'function') {
      var style = g.getComputedStyle(el);
      var sides = isWidth ? ['left', 'right'] : ['top', 'bottom'];
      var padding = px(style.getPropertyValue('padding-' + sides[0])) + px(style.getPropertyValue('padding-' + sides[1]));
      var used = parseFloat(style.getPropertyValue(axis));
      if (isFinite(used)) {
        if (style.getPropertyValue('box-sizing') === 'border-box') {
          used -= padding + px(style.getPropertyValue('border-' + sides[0] + '-width')) +
            px(style.getPropertyValue('border-' + sides[1] + '-width'));
        }
      } else {
        used = (isWidth ? el.clientWidth : el.clientHeight) - padding;
      }
      return Math.max(0, Math.trunc(used));
    }
    var fromAttribute = attributeDimension(attr(el, axis));
    if (fromAttribute !== null) return fromAttribute;
    return s && s.bitmap ? s.bitmap[axis] : 0;
  }
  function setDimension(el, axis, value) {
    var n = Number(value);
    n = isFinite(n) ? n >>> 0 : 0;
    el.setAttribute(axis, String(n > 2147483647 ? 0 : n));
  }

  function ownImage(el) {
    var s = images.get(el);
    if (!s) throw new TypeError('Illegal invocation');
    return s;
  }
  var imageMembers = {
    src: {
      get: function () { ownImage(this); return attr(this, 'src') === null ? '' : resolve(attr(this, 'src')); },
      set: function (value) { this.setAttribute('src', String(value)); },
    },
    currentSrc: { get: function () { return ownImage(this).url; } },
    complete: { get: function () { return ownImage(this).complete; } },
    naturalWidth: { get: function () { var b = ownImage(this).bitmap; return b ? b.width : 0; } },
    naturalHeight: { get: function () { var b = ownImage(this).bitmap; return b ? b.height : 0; } },
    width: {
      get: function () { return dimension(this, 'width'); },
      set: function (value) { setDimension(this, 'width', value); },
    },
    height: {
      get: function () { return dimension(this, 'height'); },
      set: function (value) { setDimension(this, 'height', value); },
    },
    crossOrigin: {
      get: function () { return crossOriginOf(this); },
      set: function (value) {
        if (value === null) this.removeAttribute('crossorigin');
        else this.setAttribute('crossorigin', String(value));
      },
    },
  };
  Object.keys(imageMembers).forEach(function (name) {
    var d = imageMembers[name];
    Object.defineProperty(HTMLImageElement.prototype, name, { get: d.get, set: d.set, enumerable: true, configurable: true });
  });
  HTMLImageElement.prototype.decode = function () {
    var s = ownImage(this);
    if (!s.promise) return Promise.reject(encodingError('Image has no source'));
    var generation = s.generation;
    return s.promise.then(function () {
      if (generation !== s.generation || !s.bitmap) throw encodingError('Image changed');
    });
  };

  // Attribute writes that change what the element shows reload it.
  function wrapAttributes(el, onChange) {
    var set = el.setAttribute;
    var remove = el.removeAttribute;
    if (typeof set !== 'function' || typeof remove !== 'function') return;
    Object.defineProperty(el, 'setAttribute', {
      value: function (name, value) {
        set.call(this, name, value);
        onChange(String(name).toLowerCase());
      },
      configurable: true,
      writable: true,
    });
    Object.defineProperty(el, 'removeAttribute', {
      value: function (name) {
        remove.call(this, name);
        onChange(String(name).toLowerCase());
      },
      configurable: true,
      writable: true,
    });
  }

  function upgradeImg(el) {
    if (images.has(el)) return;
    Object.setPrototypeOf(el, HTMLImageElement.prototype);
    var s = {
      complete: true, bitmap: null, generation: 0, promise: null, url: '', controller: null, lifetime: { token: 0 },
      // The request mode of the last load.
      crossOrigin: null,
      // When the element began delaying the load event.
      delaySince: 0,
    };
    images.set(el, s);
    if (finalizer) finalizer.register(el, s.lifetime);
    wrapAttributes(el, function (name) {
      if (name === 'src') load(el, attr(el, 'src'));
      else if (name === 'crossorigin' && attr(el, 'src') !== null && crossOriginOf(el) !== s.crossOrigin) {
        load(el, attr(el, 'src'));
      }
    });
    if (attr(el, 'src') !== null) load(el, attr(el, 'src'));
  }

  // The img elements the parser made start loading when the page boots, as they would while it is parsed, rather
  // than when a script first reaches their objects.
  D.startDocumentImages = function () {
    if (g.document) D.startImagesIn(g.document);
  };
  // Likewise the img elements markup just made under `root`.
  D.startImagesIn = function (root) {
    if (!root || typeof root.getElementsByTagName !== 'function') return;
    var list = root.getElementsByTagName('img');
    for (var i = 0; i < list.length; i++) D.upgradeImageElement(list[i]);
  };

  // ---- SVG image elements ----

  function svgHref(el) {
    var href = attr(el, 'href');
    return href !== null ? href : attr(el, 'xlink:href');
  }
  function upgradeSvgImage(el) {
    if (svgImages.has(el)) return;
    Object.setPrototypeOf(el, SVGImageElement.prototype);
    var proxy = new g.Image();
    var s = { proxy: proxy };
    svgImages.set(el, s);
    proxy.onload = function () { fire(el, 'load'); };
    proxy.onerror = function () { fire(el, 'error'); };
    function sync() {
      var crossOrigin = attr(el, 'crossorigin');
      if (crossOrigin === null) proxy.removeAttribute('crossorigin');
      else proxy.setAttribute('crossorigin', crossOrigin);
      var href = svgHref(el);
      if (href === null) proxy.removeAttribute('src');
      else proxy.setAttribute('src', href);
    }
    wrapAttributes(el, function (name) {
      if (name === 'crossorigin' || /href$/.test(name)) sync();
    });
    if (svgHref(el) !== null || attr(el, 'crossorigin') !== null) sync();
  }
  Object.defineProperty(SVGImageElement.prototype, 'crossOrigin', {
    get: function () { return crossOriginOf(this); },
    set: imageMembers.crossOrigin.set,
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(SVGImageElement.prototype, 'href', {
    get: function () {
      var el = this;
      return {
        get baseVal() { var h = svgHref(el); return h === null ? '' : h; },
        set baseVal(value) {
          if (attr(el, 'href') === null && attr(el, 'xlink:href') !== null) el.setAttribute('xlink:href', String(value));
          else el.setAttribute('href', String(value));
        },
        get animVal() { var h = svgHref(el); return h === null ? '' : h; },
      };
    },
    enumerable: true,
    configurable: true,
  });

  // A tag name in upper case, through the element objects' memo where they are installed.
  function upperCase(text) { return D && D.upperCaseOf ? D.upperCaseOf(text) : text.toUpperCase(); }
  D.upgradeImageElement = function (el) {
    if (!el || typeof el !== 'object') return;
    var tag = String(el.tagName || '');
    if (el.namespaceURI === SVG && tag.toLowerCase() === 'image') {
      upgradeSvgImage(el);
      return;
    }
    if (upperCase(tag) !== 'IMG' || (el.namespaceURI !== XHTML && el.namespaceURI !== null &&
        el.namespaceURI !== undefined)) {
      return;
    }
    upgradeImg(el);
  };

  function Image(width, height) {
    if (!new.target) throw new TypeError("Constructor Image requires 'new'");
    var el = g.document.createElement('img');
    D.upgradeImageElement(el);
    if (width !== undefined) el.width = width;
    if (height !== undefined) el.height = height;
    return el;
  }
  Image.prototype = HTMLImageElement.prototype;
  g.Image = Image;

  g.__morva_svgImageLoading = function (value) {
    var s = svgImages.get(value);
    if (!s) return false;
    var proxied = images.get(s.proxy);
    return !proxied || !proxied.bitmap;
  };

  // ---- Image bitmaps ----

  var creatingBitmap = false;
  function ImageBitmap() {
    if (!creatingBitmap) throw new TypeError('Illegal constructor');
  }
  function ownBitmap(value) {
    var b = bitmaps.get(value);
    if (!b) throw new TypeError('Illegal receiver');
    return b;
  }
  Object.defineProperty(ImageBitmap.prototype, 'width', {
    get: function () { var b = ownBitmap(this); return b.token ? b.width : 0; },
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(ImageBitmap.prototype, 'height', {
    get: function () { var b = ownBitmap(this); return b.token ? b.height : 0; },
    enumerable: true,
    configurable: true,
  });
  ImageBitmap.prototype.close = function () {
    var b = ownBitmap(this);
    if (!b.token) return;
    closeToken(b.token);
    b.token = 0;
    b.lifetime.token = 0;
  };
  Object.defineProperty(ImageBitmap.prototype, Symbol.toStringTag, { value: 'ImageBitmap', configurable: true });
  function newBitmap(result) {
    creatingBitmap = true;
    var bitmap;
    try {
      bitmap = new ImageBitmap();
    } finally {
      creatingBitmap = false;
    }
    var b = { token: result.image, width: result.width, height: result.height, lifetime: { token: result.image } };
    bitmaps.set(bitmap, b);
    if (finalizer) finalizer.register(bitmap, b.lifetime);
    return bitmap;
  }
  g.ImageBitmap = ImageBitmap;

  g.__morva_image_source = function (value) {
    if (svgImages.has(value)) return g.__morva_image_source(svgImages.get(value).proxy);
    if (bitmaps.has(value)) {
      var b = bitmaps.get(value);
      if (!b.token) throw invalidState('ImageBitmap is closed');
      return { image: b.token };
    }
    if (images.has(value)) {
      var s = images.get(value);
      if (!s.bitmap) throw invalidState('Image has not decoded');
      return { image: s.bitmap.image };
    }
    if (typeof g.ImageData === 'function' && value instanceof g.ImageData) {
      var r = g.__morva_imageData.attached(g.__morva_imageData.record(value));
      return {
        size: [r.width, r.height],
        colorSpace: r.colorSpace,
        pixelFormat: r.pixelFormat,
        bytes: new Uint8Array(r.data.buffer, r.data.byteOffset, r.data.byteLength),
      };
    }
    if (typeof g.__morva_canvas_image_source === 'function') {
      var canvas = g.__morva_canvas_image_source(value);
      if (canvas !== undefined && canvas !== null) return { canvas: canvas };
    }
    if (typeof g.Blob === 'function' && value instanceof g.Blob) return { bytes: g.__morva_blob_data(value).bytes };
    throw new TypeError('Unsupported image source');
  };

  var CHOICES = {
    imageOrientation: ['from-image', 'flipY'],
    premultiplyAlpha: ['default', 'none', 'premultiply'],
    colorSpaceConversion: ['default', 'none'],
    resizeQuality: ['low', 'medium', 'high', 'pixelated'],
  };
  function bitmapOptions(value) {
    var options = value === undefined || value === null ? {} : value;
    var out = {};
    Object.keys(CHOICES).forEach(function (name) {
      if (options[name] === undefined) return;
      var choice = String(options[name]);
      if (CHOICES[name].indexOf(choice) < 0) throw new TypeError('Invalid ' + name);
      out[name] = choice;
    });
    ['resizeWidth', 'resizeHeight'].forEach(function (name) {
      if (options[name] === undefined) return;
      var n = Number(options[name]);
      if (!isFinite(n) || n < 1 || n > 4294967295) throw new RangeError('Invalid resize dimension');
      out[name] = Math.trunc(n);
    });
    return out;
  }
  function int32(value) {
    var n = Number(value);
    return isFinite(n) ? n | 0 : 0;
  }

  g.createImageBitmap = function createImageBitmap(source) {
    var count = arguments.length;
    var args = Array.prototype.slice.call(arguments, 1);
    return new Promise(function (resolvePromise) {
      if (count === 0) throw new TypeError('Image source is required');
      var crop = null;
      var options;
      if (args.length >= 4) {
        crop = args.slice(0, 4).map(int32);
        options = args[4];
      } else {
        options = args[0];
      }
      var chosen = bitmapOptions(options);
      var fields = g.__morva_image_source(source);
      var bytes = fields.bytes;
      var request = { kind: 'bitmap', options: chosen };
      if (crop) request.crop = crop;
      Object.keys(fields).forEach(function (key) { if (key !== 'bytes') request[key] = fields[key]; });
      resolvePromise(g.__morva_asset_job(request, bytes).then(newBitmap));
    });
  };

  // Elements made before this script ran.
  if (D.elementCache) {
    Object.keys(D.elementCache).forEach(function (id) { D.upgradeImageElement(D.elementCache[id]); });
  }
})();
