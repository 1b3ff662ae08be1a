// Canvas elements: `HTMLCanvasElement` with its size, `getContext`, export (`toDataURL`, `toBlob`) and the
// page's `devicePixelRatio`, over the canvas natives. Every read asks the natives for a fresh snapshot of the
// canvas (size, revision, context mode), so that attribute writes by any road are seen.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  if (typeof g.__morva_canvasState !== 'function') return;
  var XHTML = 'http://www.w3.org/1999/xhtml';
  var MAX_INT = 2147483647;

  // The records of the page's canvases and their contexts, forgotten at shutdown.
  var canvases = new WeakMap();
  var contexts = new WeakMap();

  function domError(message, name) { return new g.DOMException(message, name); }
  function canvasRecord(el) {
    var r = canvases.get(el);
    if (!r) throw new TypeError('Illegal HTMLCanvasElement receiver');
    return r;
  }
  function readState(node, action, mode) {
    var answer = JSON.parse(g.__morva_canvasState(node, action, mode || ''));
    if (answer === null) throw domError('Canvas realm has been disposed', 'InvalidStateError');
    return answer;
  }
  function snapshot(el) { return readState(canvasRecord(el).node, 'snapshot'); }
  // A WebGPU canvas's current texture is of the old size: the host lets it expire.
  function resized(el) {
    var state = readState(canvasRecord(el).node, 'resize');
    if (state.mode === 'webgpu' && contexts.has(el) && typeof g.__morva_wgpu_canvasResize === 'function') {
      g.__morva_wgpu_canvasResize(state);
    }
    return state;
  }

  var Canvas = g.HTMLCanvasElement;
  if (typeof Canvas !== 'function') {
    Canvas = function HTMLCanvasElement() { throw new TypeError('Illegal constructor'); };
    if (g.HTMLElement) Object.setPrototypeOf(Canvas.prototype, g.HTMLElement.prototype);
    g.HTMLCanvasElement = Canvas;
  }
  var proto = Canvas.prototype;
  // Attributes straight through the element natives, whichever methods the page put in their place.
  function elementSetAttribute(name, value) { g.__morva_el_setAttribute(this.__node_id, name, String(value)); }
  function elementRemoveAttribute(name) { g.__morva_el_removeAttribute(this.__node_id, name); }
  function elementHasAttribute(name) {
    var has = g.__morva_el_hasAttribute(this.__node_id, name);
    return has === true || has === 'true';
  }
  function elementGetAttribute(name) {
    var value = g.__morva_el_getAttribute(this.__node_id, name);
    return value === null || value === undefined || value === '__null__' ? null : String(value);
  }

  function setSize(el, name, fallback, value) {
    var n = Math.trunc(Number(value));
    if (!isFinite(n)) n = 0;
    n = n >>> 0;
    elementSetAttribute.call(el, name, String(n <= MAX_INT ? n : fallback));
    if (known(el)) resized(el);
  }
  // The attribute size by the HTML rules, for a canvas the natives do not know.
  function attributeSize(el, name, fallback) {
    var m = /^[ \t\n\f\r]*([+-]?)(\d+)/.exec(elementGetAttribute.call(el, name) || '');
    if (!m) return fallback;
    var n = Number(m[2]);
    return (m[1] === '-' && n !== 0) || n > MAX_INT ? fallback : n;
  }
  function known(el) { return canvases.has(el); }
  Object.defineProperty(proto, 'width', {
    get: function () { return known(this) ? snapshot(this).width : attributeSize(this, 'width', 300); },
    set: function (value) { setSize(this, 'width', 300, value); },
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(proto, 'height', {
    get: function () { return known(this) ? snapshot(this).height : attributeSize(this, 'height', 150); },
    set: function (value) { setSize(this, 'height', 150, value); },
    enumerable: true,
    configurable: true,
  });

  proto.getContext = function getContext(contextId, options) {
    var r = canvasRecord(this);
    if (arguments.length < 1) throw new TypeError('getContext requires contextId');
    var id = String(contextId);
    if (id === 'webgpu' && g.isSecureContext === false) return null;
    var existing = contexts.get(this);
    var settings = null;
    if (id === '2d' && typeof g.__morva_canvas2dOptions === 'function') {
      settings = g.__morva_canvas2dOptions(options);
      if (!existing && snapshot(this).mode === 'none' &&
          (settings.colorSpace !== 'srgb' || settings.colorType !== 'unorm8' ||
           settings.toneMapping !== 'standard')) {
        throw domError('Canvas 2D currently supports sRGB unorm8', 'NotSupportedError');
      }
    }
    var state = readState(r.node, 'select', id);
    if (state.policyError !== undefined) throw domError(String(state.policyError), 'NotSupportedError');
    if (state.diagnostic && typeof D.reportUnsupportedWebApi === 'function') {
      D.reportUnsupportedWebApi('HTMLCanvasElement.getContext(' + id + ')', 'canvas', 'unsupported',
        String(state.diagnostic));
    }
    if (!state.selected) return null;
    if (existing) return existing;
    var context = null;
    if (id === '2d' && typeof g.__morva_createCanvas2d === 'function') {
      var el = this;
      context = g.__morva_createCanvas2d(this, function () { return snapshot(el); }, settings);
    } else if (id === 'webgpu' && typeof g.__morva_wgpu_canvasContext === 'function') {
      var canvas = this;
      context = g.__morva_wgpu_canvasContext(this, function () { return snapshot(canvas); });
    }
    if (context) contexts.set(this, context);
    return context;
  };

  // The export request of a canvas: the node, its snapshot, the type and a quality in 0..1 or null.
  function exportRequest(el, type, quality) {
    var r = canvasRecord(el);
    var q = typeof quality === 'number' && quality >= 0 && quality <= 1 ? quality : null;
    return { node: r.node, canvas: snapshot(el), type: type === undefined ? 'image/png' : String(type), quality: q };
  }
  proto.toDataURL = function toDataURL(type, quality) {
    var answer = JSON.parse(g.__morva_canvasEncode(JSON.stringify(exportRequest(this, type, quality))));
    if (answer && answer.error) throw domError('Canvas export denied', String(answer.error));
    return answer.url;
  };
  proto.toBlob = function toBlob(callback, type, quality) {
    if (typeof callback !== 'function') throw new TypeError('Expected BlobCallback');
    var request = exportRequest(this, type, quality);
    var refused = g.__morva_canvasExportCheck(JSON.stringify(request));
    if (refused) throw domError('Canvas export denied', String(refused));
    // The job takes the pixels when it is queued: drawing after toBlob returns is not part of the blob. It
    // encodes on a worker; the callback runs in a later task either way.
    function deliver(blob) {
      try {
        callback(blob);
      } catch (e) {
        if (g.__morva && typeof g.__morva.reportError === 'function') g.__morva.reportError(e);
        else if (typeof g.reportError === 'function') g.reportError(e);
      }
    }
    function blobOf(answer) {
      if (!answer || typeof answer.body !== 'string' || typeof g.atob !== 'function' || typeof g.Blob !== 'function') {
        return null;
      }
      try {
        var text = g.atob(answer.body);
        var bytes = new Uint8Array(text.length);
        for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        return new g.Blob([bytes], { type: answer.type });
      } catch (e) {
        return null;
      }
    }
    g.__morva_asset_job(Object.assign({ kind: 'canvas-encode' }, request)).then(function (answer) {
      deliver(blobOf(answer));
    }, function () {
      g.setTimeout(function () { deliver(null); }, 0);
    });
  };

  // The snapshot of a canvas element for the image-source resolution, else null.
  g.__morva_canvas_image_source = function (value) {
    var r = value && canvases.get(value);
    return r ? readState(r.node, 'snapshot') : null;
  };

  Object.defineProperty(g, 'devicePixelRatio', {
    get: function () { return g.__morva_canvasDpr(); },
    set: function (value) { Object.defineProperty(g, 'devicePixelRatio', { value: value, writable: true,
      configurable: true, enumerable: true }); },
    enumerable: true,
    configurable: true,
  });

  function ownMethod(el, name, fn) {
    Object.defineProperty(el, name, { value: fn, writable: true, configurable: true });
  }
  D.upgradeCanvasElement = function (el) {
    if (!el || el.tagName !== 'CANVAS' || (el.namespaceURI && el.namespaceURI !== XHTML)) return;
    if (canvases.has(el)) return;
    var node = String(el.__node_id);
    if (JSON.parse(g.__morva_canvasState(node, 'snapshot', '')) === null) {
      if (typeof D.upgradeCanvasWithoutHost === 'function') D.upgradeCanvasWithoutHost(el);
      return;
    }
    canvases.set(el, { node: node });
    if (g.HTMLCanvasElement && Object.getPrototypeOf(el) !== proto &&
        !(proto.isPrototypeOf(el))) {
      Object.setPrototypeOf(el, proto);
    }
    if (typeof g.__morva_el_setAttribute !== 'function') return;
    // The size rules hold also when a page replaces the attribute methods of Element.
    ownMethod(el, 'setAttribute', function setAttribute(name, value) {
      if (arguments.length < 2) throw new TypeError('setAttribute requires name and value');
      var lower = String(name).toLowerCase();
      elementSetAttribute.call(el, lower, value);
      if (lower === 'width' || lower === 'height') resized(el);
    });
    ownMethod(el, 'removeAttribute', function removeAttribute(name) {
      if (arguments.length < 1) throw new TypeError('removeAttribute requires name');
      var lower = String(name).toLowerCase();
      var had = (lower === 'width' || lower === 'height') && elementHasAttribute.call(el, lower);
      elementRemoveAttribute.call(el, lower);
      if (had) resized(el);
    });
    ownMethod(el, 'getAttribute', function getAttribute(name) {
      if (arguments.length < 1) throw new TypeError('getAttribute requires name');
      return elementGetAttribute.call(el, String(name).toLowerCase());
    });
    ownMethod(el, 'hasAttribute', function hasAttribute(name) {
      if (arguments.length < 1) throw new TypeError('hasAttribute requires name');
      return elementHasAttribute.call(el, String(name).toLowerCase());
    });
  };
  if (D.elementCache) {
    Object.keys(D.elementCache).forEach(function (key) { D.upgradeCanvasElement(D.elementCache[key]); });
  }

  g.__morva_canvas_shutdown = function () {
    if (typeof g.__morva_wgpu_canvasDispose === 'function') g.__morva_wgpu_canvasDispose();
    g.__morva_canvasShutdown();
    // The canvases stay known, so that their members throw the disposed realm's error.
    contexts = new WeakMap();
  };
  // The 2D context's helpers read canvas snapshots through these.
  D.canvasSnapshot = snapshot;
  D.canvasNode = function (el) { return canvasRecord(el).node; };
})();
