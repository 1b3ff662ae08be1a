// Web fonts for canvas text: `FontFace`, `document.fonts` and the discovery of the page's @font-face rules. A face
// whose bytes are known is checked by the font native; a face in the set is registered with the canvas fonts, so
// that canvas text can name its family.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  if (typeof g.__morva_canvasFont !== 'function') return;

  function domError(message, name) { return new g.DOMException(message, name); }
  function fontNative(action, face, bytes) {
    var refused = g.__morva_canvasFont(JSON.stringify({ action: action, family: face.family,
      weight: face.weightNumber, italic: face.italic }), bytes);
    if (refused) throw domError('Font decode failed', String(refused));
  }
  function weightNumber(weight) {
    if (weight === 'bold') return 700;
    var n = Number(weight);
    return isFinite(n) && n === Math.floor(n) && n >= 0 ? n : 400;
  }
  function bytesOf(source) {
    if (source instanceof ArrayBuffer) return new Uint8Array(source);
    if (ArrayBuffer.isView(source)) return new Uint8Array(source.buffer, source.byteOffset, source.byteLength);
    return null;
  }

  var faces = new WeakMap();
  var members = [];
  function face(value) {
    var f = faces.get(value);
    if (!f) throw new TypeError('Illegal FontFace receiver');
    return f;
  }
  function settle(f, error) {
    f.status = error ? 'error' : 'loaded';
    if (error) f.reject(error);
    else f.resolve(f.object);
  }
  function FontFace(family, source, descriptors) {
    if (!new.target) throw new TypeError("Constructor FontFace requires 'new'");
    if (arguments.length < 2) throw new TypeError('Missing FontFace arguments');
    var d = descriptors || {};
    var f = { object: this, family: String(family), style: d.style === undefined ? 'normal' : String(d.style),
      weight: d.weight === undefined ? 'normal' : String(d.weight), status: 'unloaded', bytes: null,
      source: null, loading: null };
    f.weightNumber = weightNumber(f.weight);
    f.italic = f.style !== 'normal';
    f.loaded = new Promise(function (resolve, reject) { f.resolve = resolve; f.reject = reject; });
    f.loaded.catch(function () {});
    faces.set(this, f);
    var bytes = bytesOf(source);
    if (bytes) {
      f.bytes = bytes.slice();
      try {
        fontNative('validate', f, f.bytes);
        settle(f, null);
      } catch (e) {
        settle(f, e);
      }
    } else {
      f.source = String(source);
    }
  }
  ['family', 'style', 'weight', 'status', 'loaded'].forEach(function (name) {
    Object.defineProperty(FontFace.prototype, name, {
      get: function () { return face(this)[name]; }, enumerable: true, configurable: true,
    });
  });
  Object.defineProperty(FontFace.prototype, Symbol.toStringTag, { value: 'FontFace', configurable: true });
  FontFace.prototype.load = function load() {
    var f = face(this);
    if (f.status !== 'unloaded') return f.loaded;
    var m = /url\(\s*(['"]?)([^'")]+)\1\s*\)/.exec(f.source || '');
    if (!m) {
      settle(f, domError('Unsupported font source', 'SyntaxError'));
      return f.loaded;
    }
    f.status = 'loading';
    startLoad(f, g.fetch(m[2]).then(function (response) {
      if (!response.ok) throw domError('Font fetch failed', 'NetworkError');
      return response.arrayBuffer();
    }).then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      fontNative('validate', f, bytes);
      f.bytes = bytes;
      if (members.indexOf(f.object) >= 0) fontNative('register', f, bytes);
      settle(f, null);
    }, function (e) {
      settle(f, e);
    }));
    return f.loaded;
  };
  g.FontFace = FontFace;

  // ---- document.fonts ----

  var set = typeof g.EventTarget === 'function' ? new g.EventTarget() : {};
  var batch = null;
  function fire(type, list) {
    var event = typeof g.Event === 'function' ? new g.Event(type) : { type: type };
    event.fontfaces = list;
    if (typeof set.dispatchEvent === 'function') set.dispatchEvent(event);
    if (typeof set['on' + type] === 'function') set['on' + type](event);
  }
  function startLoad(f, promise) {
    if (!batch) {
      batch = { pending: 0, loaded: [], failed: [] };
      batch.done = new Promise(function (resolve) { batch.resolve = resolve; });
      fire('loading', []);
    }
    var current = batch;
    ++current.pending;
    promise.then(function () {
      (f.status === 'loaded' ? current.loaded : current.failed).push(f.object);
      if (--current.pending) return;
      if (batch === current) batch = null;
      fire('loadingdone', current.loaded);
      if (current.failed.length) fire('loadingerror', current.failed);
      current.resolve(set);
    });
  }
  function definitions() {
    var list = [];
    try { list = JSON.parse(g.__morva_canvasCSSFonts()); } catch (e) { /* no live document */ }
    return list;
  }
  function absolute(url, base) {
    try {
      return new g.URL(url).href;
    } catch (e) {
      var against = base || (g.document && g.document.baseURI) || (g.location && g.location.href);
      if (typeof g.__morva_resource_url === 'function' && against) against = g.__morva_resource_url(against) || against;
      try { return new g.URL(url, against).href; } catch (f) { return url; }
    }
  }
  var discovered = {};
  function discover() {
    var list = definitions();
    if (!list.length) return;
    list.forEach(function (d) {
      var url = absolute(d.url, d.base);
      var key = [d.family, url, d.weight, d.style].join('\n');
      if (discovered[key]) return;
      var made = new FontFace(d.family, 'url(' + JSON.stringify(url) + ')', { weight: d.weight, style: d.style });
      discovered[key] = made;
      members.push(made);
    });
  }
  // The families canvas text takes as generic kinds rather than names (any case, never quoted).
  var GENERIC_KINDS = ['serif', 'sans-serif', 'system-ui', 'monospace', 'cursive', 'fantasy'];
  // The families of a font text, lower case: the last text's are kept, since canvas text asks on every call with
  // the same font; and whether they are all generic kinds written as keywords.
  var lastFont = null, lastFamilies = null, lastGeneric = false;
  function familiesOf(font) {
    var text = String(font);
    if (text === lastFont) return lastFamilies;
    var parsed = typeof D.parseCanvasFont === 'function' ? D.parseCanvasFont(text, null) : null;
    if (!parsed) throw domError('Invalid font', 'SyntaxError');
    lastFamilies = parsed.data.families.map(function (f) { return f.toLowerCase(); });
    lastGeneric = text.indexOf('"') < 0 && text.indexOf("'") < 0 && text.indexOf('\\') < 0 &&
      lastFamilies.every(function (f) { return GENERIC_KINDS.indexOf(f) >= 0; });
    lastFont = text;
    return lastFamilies;
  }
  function genericOnly(font) {
    try {
      familiesOf(font);
      return lastGeneric;
    } catch (e) {
      return false;
    }
  }
  // Whether canvas text in the font needs nothing of `__morva_canvasUseFont`: the text native draws it then.
  D.canvasGenericFont = genericOnly;
  function named(font) {
    var families = familiesOf(font);
    if (!members.length) return members;
    return members.filter(function (m) { return families.indexOf(face(m).family.toLowerCase()) >= 0; });
  }
  Object.defineProperty(set, 'status', {
    get: function () { return batch ? 'loading' : 'loaded'; }, enumerable: true, configurable: true,
  });
  Object.defineProperty(set, 'size', {
    get: function () { return members.length; }, enumerable: true, configurable: true,
  });
  Object.defineProperty(set, 'ready', {
    get: function () {
      discover();
      members.forEach(function (m) { if (face(m).status === 'unloaded') m.load(); });
      return batch ? batch.done : Promise.resolve(set);
    },
    enumerable: true,
    configurable: true,
  });
  set.add = function add(value) {
    var f = face(value);
    if (members.indexOf(value) >= 0) return set;
    if (f.bytes && f.status === 'loaded') fontNative('register', f, f.bytes);
    members.push(value);
    return set;
  };
  set.delete = function remove(value) {
    var at = members.indexOf(value);
    if (at < 0) return false;
    members.splice(at, 1);
    fontNative('remove', face(value), undefined);
    return true;
  };
  set.clear = function clear() { members.slice().forEach(function (m) { set.delete(m); }); };
  set.has = function has(value) { return members.indexOf(value) >= 0; };
  set.values = function values() { return members.slice()[Symbol.iterator](); };
  set.keys = set.values;
  set.entries = function entries() { return members.map(function (m) { return [m, m]; })[Symbol.iterator](); };
  set.forEach = function forEach(callback, thisArg) {
    members.slice().forEach(function (m) { callback.call(thisArg, m, m, set); });
  };
  set[Symbol.iterator] = set.values;
  set.load = function load(font, text) {
    try {
      discover();
      return Promise.all(named(font).map(function (m) { return m.load(); }));
    } catch (e) {
      return Promise.reject(e);
    }
  };
  set.check = function check(font, text) {
    discover();
    return named(font).every(function (m) { return face(m).status === 'loaded'; });
  };
  if (g.document) {
    Object.defineProperty(g.document, 'fonts', { value: set, configurable: true, enumerable: true, writable: true });
  }

  // Before canvas text: the page's @font-face faces are known, and those of the font's families start loading. A
  // font of generic kinds alone names no face a rule can give (a rule's family is a name, never a generic
  // keyword), so the page's sheets are not read for it: text in such a font costs the same whatever the document.
  g.__morva_canvasUseFont = function (font, text) {
    if (genericOnly(font)) return;
    discover();
    try {
      var list = named(font);
      for (var i = 0; i < list.length; ++i) if (face(list[i]).status === 'unloaded') list[i].load();
    } catch (e) { /* a font the context accepted always parses */ }
  };
})();
