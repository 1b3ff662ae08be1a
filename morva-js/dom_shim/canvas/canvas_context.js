// The 2D context: `CanvasRenderingContext2D`, `Path2D` and `CanvasGradient`. The script keeps each context's
// drawing state, its saved states and its current path (in device coordinates: the transform is applied as each
// command is added), checks every argument, and sends finished drawing to the natives: plain-colour rectangles to
// the rectangle fast path, everything else as a path draw with its paint, clips and effects.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  if (typeof g.__morva_canvas2d !== 'function' || typeof g.__morva_canvasPaths !== 'function') return;

  var MAX_SAVES = 1024;
  var MAX_PATH = 65536;
  var MAX_CLIPS = 256;
  var MAX_DASH = 65536;
  var MAX_STOPS = 4096;
  var TAU = 2 * Math.PI;
  var COMPOSITES = ['source-over', 'source-in', 'source-out', 'source-atop', 'destination-over', 'destination-in',
    'destination-out', 'destination-atop', 'lighter', 'copy', 'xor', 'multiply', 'screen', 'overlay', 'darken',
    'lighten', 'color-dodge', 'color-burn', 'hard-light', 'soft-light', 'difference', 'exclusion', 'hue',
    'saturation', 'color', 'luminosity'];
  var CAPS = ['butt', 'round', 'square'];
  var JOINS = ['round', 'bevel', 'miter'];
  var ALIGNS = ['start', 'end', 'left', 'right', 'center'];
  var BASELINES = ['top', 'hanging', 'middle', 'alphabetic', 'ideographic', 'bottom'];
  var DIRECTIONS = ['inherit', 'ltr', 'rtl'];
  var QUALITIES = ['low', 'medium', 'high'];

  function domError(message, name) { return new g.DOMException(message, name); }
  function finite() {
    for (var i = 0; i < arguments.length; ++i) if (!isFinite(arguments[i])) return false;
    return true;
  }
  function needs(args, count) {
    if (args.length < count) throw new TypeError('Not enough arguments');
  }
  function numbers(args, count) {
    needs(args, count);
    var out = [];
    for (var i = 0; i < count; ++i) out.push(Number(args[i]));
    return out;
  }

  // ---- State ----

  function defaultState() {
    return {
      fillStyle: '#000000', strokeStyle: '#000000', fill: [0, 0, 0, 1], stroke: [0, 0, 0, 1],
      globalAlpha: 1, globalCompositeOperation: 'source-over',
      shadowBlur: 0, shadowOffsetX: 0, shadowOffsetY: 0, shadowColor: 'rgba(0, 0, 0, 0)', shadow: [0, 0, 0, 0],
      lineWidth: 1, transform: [1, 0, 0, 1, 0, 0], lineCap: 'butt', lineJoin: 'miter', miterLimit: 10,
      lineDashOffset: 0, dash: [], clips: [],
      font: '10px sans-serif', fontData: { families: ['sans-serif'], size: 10, weight: 400, italic: false },
      textAlign: 'start', textBaseline: 'alphabetic', direction: 'inherit',
      fontKerning: 'auto', fontStretch: 'normal', fontVariantCaps: 'normal', textRendering: 'auto',
      letterSpacing: '0px', wordSpacing: '0px', letter: 0, word: 0, lang: 'inherit',
      filter: 'none', filters: [],
      imageSmoothingEnabled: true, imageSmoothingQuality: 'low',
    };
  }
  function copyState(s) {
    var out = {};
    for (var key in s) out[key] = s[key];
    out.transform = s.transform.slice();
    out.dash = s.dash.slice();
    out.clips = s.clips.slice();
    out.filters = s.filters.slice();
    return out;
  }

  var records = new WeakMap();
  // The process's size write count, read in place as two 32-bit words: every write of a width or height
  // attribute, by whatever road, and every change of a canvas's revision or mode moves it. While it has not moved
  // since a record's serial was asked for, the serial still holds and is not asked for again. The two words after
  // it are the language write count: every write of a lang attribute, and every document put in another's place;
  // the two after those the computed-style count: every change that may leave a computed value read before stale
  // (a write that makes style or layout stale, a flush, a focus move).
  var sizeWatch = typeof g.__morva_canvasSizeWatch === 'function' ? g.__morva_canvasSizeWatch() : null;
  var sizeWords = sizeWatch ? new Uint32Array(sizeWatch) : null;
  var languageWords = sizeWords && sizeWords.length >= 4 ? sizeWords.subarray(2, 4) : null;
  var styleWords = sizeWords && sizeWords.length >= 6 ? sizeWords.subarray(4, 6) : null;
  // The context's record, brought up to date with its canvas: a new revision (the canvas was resized or reset)
  // drops the drawing state, the saved states and the path. The natives answer first a number that changes with
  // the snapshot, and the snapshot is read and parsed again only when it changed, which on the drawing road it
  // does not.
  // Whether the record's state was read under the canvas's present size counts and is still in step with it
  // (only with the counts watched).
  function fresh(r) {
    return sizeWords[0] === r.seenLow && sizeWords[1] === r.seenHigh && r.serial >= 0;
  }
  function rec(ctx) {
    var r = records.get(ctx);
    if (!r) throw new TypeError('Illegal CanvasRenderingContext2D receiver');
    // Whatever the caller does next may change the state: the rectangle natives wait for it to be mirrored again.
    var f = r.path.fields;
    if (f[PENDING] !== 0) settle(r.state, f);
    f[KEPT] = 0;
    if (sizeWords === null) return synced(r, g.__morva_canvasState(r.node, 'serial'));
    var low = sizeWords[0];
    var high = sizeWords[1];
    if (fresh(r)) return r;
    // Read before the serial is asked for, so that a write made after it moves the count past what was seen.
    r.seenLow = low;
    r.seenHigh = high;
    synced(r, g.__morva_canvasState(r.node, 'serial'));
    // What the path natives check before they take the call without this: the same test as above.
    f[SEEN_LOW] = low;
    f[SEEN_HIGH] = high;
    f[SEEN] = r.serial >= 0 ? 1 : 0;
    return r;
  }
  function synced(r, serial) {
    if (serial === r.serial && serial >= 0) return r;
    r.serial = serial;
    var text = g.__morva_canvasState(r.node, 'snapshot', '');
    if (text !== r.snapshotText) {
      var snap = JSON.parse(text);
      if (snap === null) throw domError('Canvas realm has been disposed', 'InvalidStateError');
      r.snapshotText = text;
      r.snapshot = snap;
      if (snap.revision !== r.revision) {
        r.revision = snap.revision;
        r.state = defaultState();
        r.stack = [];
        clearPath(r.path);
        transformed(r);
      }
    }
    return r;
  }
  function native2d(r, action, json) {
    var refused = g.__morva_canvas2d(r.node, action, json);
    if (refused) throw domError('Canvas 2D ' + action + ' failed', String(refused));
  }
  var DONE = '{"value":null}';
  function paths(action, value, flat) {
    var text = g.__morva_canvasPaths(action, JSON.stringify(value), flat);
    if (text === DONE) return null;
    var answer = JSON.parse(text);
    if (answer && answer.error) throw domError('Canvas path ' + action + ' failed', String(answer.error));
    return answer ? answer.value : undefined;
  }

  // ---- Colours ----

  function computedColor(canvas) {
    try {
      if (typeof g.getComputedStyle === 'function') {
        var c = g.getComputedStyle(canvas).color;
        if (c) return String(c);
      }
    } catch (e) { /* no style for a detached canvas */ }
    return 'black';
  }
  // The two forms pages write most, opaque hex and integer rgb(), read here as the colour native reads them
  // (every channel its byte / 255): a style set per fillRect would otherwise cost a native call and a parse.
  // They are read a character at a time, each once: a pattern's match went through the engine's slow road for
  // the joined strings pages build, and cost more than the draw.
  // `#rgb`, `#rrggbb`, `rgb(r,g,b)` and `rgba(r,g,b)` (any case, one to three digits a channel, one space at most
  // after each comma), else null.
  function quickColor(text) {
    var n = text.length, i, c;
    if (n < 4) return null;
    c = text.charCodeAt(0);
    if (c === 35) {
      if (n !== 4 && n !== 7) return null;
      var v = 0;
      for (i = 1; i < n; ++i) {
        c = text.charCodeAt(i);
        if (c >= 48 && c <= 57) c -= 48;
        else if ((c | 32) >= 97 && (c | 32) <= 102) c = (c | 32) - 87;
        else return null;
        // A short form's digit stands for two.
        v = n === 4 ? v * 256 + c * 17 : v * 16 + c;
      }
      return [(v >> 16) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255, 1];
    }
    if (n < 10 || (c | 32) !== 114 || (text.charCodeAt(1) | 32) !== 103 || (text.charCodeAt(2) | 32) !== 98) {
      return null;
    }
    i = (text.charCodeAt(3) | 32) === 97 ? 4 : 3;
    if (text.charCodeAt(i) !== 40) return null;
    var red = 0, green = 0, k = 0, digits = 0, value = 0;
    for (++i; i < n; ++i) {
      c = text.charCodeAt(i);
      if (c >= 48 && c <= 57) {
        if (++digits > 3) return null;
        value = value * 10 + (c - 48);
        continue;
      }
      if (digits === 0 || value > 255) return null;
      if (c === 44 && k < 2) {
        if (k++ === 0) red = value;
        else green = value;
        value = 0;
        digits = 0;
        if (text.charCodeAt(i + 1) === 32) ++i;
        continue;
      }
      return c === 41 && k === 2 && i === n - 1 ? [red / 255, green / 255, value / 255, 1] : null;
    }
    return null;
  }
  // [r, g, b, a] in 0..1, or null.
  function parseColor(value, canvas) {
    var text = String(value);
    var quick = quickColor(text);
    if (quick) return quick;
    if (/^\s*currentcolor\s*$/i.test(text)) text = canvas ? computedColor(canvas) : 'black';
    return JSON.parse(g.__morva_canvasColor(text));
  }
  function clamp01(v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
  // The colour a draw paints with: its alpha kept as a byte, as the browser keeps it, so every path that blends
  // it sees the same alpha. The byte is the alpha times 255 in single precision, halves up: 0.9 paints at 230 and
  // 0.7 at 179, where double precision lands a hair under the half. The written text keeps the alpha as stated.
  function drawnColour(c) {
    var byte = Math.round(Math.fround(Math.fround(clamp01(c[3])) * 255));
    return [clamp01(c[0]), clamp01(c[1]), clamp01(c[2]), byte / 255];
  }
  function hex2(n) { return (n < 16 ? '0' : '') + n.toString(16); }
  function serializeColor(c) {
    var r = Math.round(c[0] * 255), gr = Math.round(c[1] * 255), b = Math.round(c[2] * 255);
    if (c[3] === 1) return '#' + hex2(r) + hex2(gr) + hex2(b);
    return 'rgba(' + r + ', ' + gr + ', ' + b + ', ' + String(Math.round(c[3] * 1000) / 1000) + ')';
  }

  // ---- Gradients ----

  var gradients = new WeakMap();
  function CanvasGradient() { throw new TypeError('Illegal constructor'); }
  function newGradient(kind, args) {
    for (var i = 0; i < args.length; ++i) {
      if (!isFinite(args[i])) throw new TypeError('Non-finite gradient coordinate');
    }
    if (kind === 'radial' && (args[2] < 0 || args[5] < 0)) {
      throw domError('Negative gradient radius', 'IndexSizeError');
    }
    var gradient = Object.create(CanvasGradient.prototype);
    gradients.set(gradient, { kind: kind, args: args, stops: [] });
    return gradient;
  }
  CanvasGradient.prototype.addColorStop = function addColorStop(offset, color) {
    var r = gradients.get(this);
    if (!r) throw new TypeError('Illegal CanvasGradient receiver');
    needs(arguments, 2);
    var at = Number(offset);
    if (!isFinite(at)) throw new TypeError('Non-finite color stop');
    if (at < 0 || at > 1) throw domError('Invalid color stop offset', 'IndexSizeError');
    var c = parseColor(color, null);
    if (!c) throw domError('Invalid color stop', 'SyntaxError');
    if (r.stops.length >= MAX_STOPS) throw domError('Gradient stop limit', 'QuotaExceededError');
    var i = r.stops.length;
    while (i > 0 && r.stops[i - 1][0] > at) --i;
    r.stops.splice(i, 0, [at, c]);
  };
  Object.defineProperty(CanvasGradient.prototype, Symbol.toStringTag, { value: 'CanvasGradient', configurable: true });

  // ---- Patterns ----

  var patterns = new WeakMap();
  // The store keeps a pattern's pixels until its object is collected.
  var patternReleases = typeof g.FinalizationRegistry === 'function' ? new g.FinalizationRegistry(function (id) {
    try { paths('release', id); } catch (e) { /* the realm is gone */ }
  }) : null;
  function CanvasPattern() { throw new TypeError('Illegal constructor'); }
  CanvasPattern.prototype.setTransform = function setTransform(transform) {
    var p = patterns.get(this);
    if (!p) throw new TypeError('Illegal CanvasPattern receiver');
    var m = transform === undefined ? [1, 0, 0, 1, 0, 0] : matrixInit(transform);
    if (finite.apply(null, m)) p.transform = m;
  };
  Object.defineProperty(CanvasPattern.prototype, Symbol.toStringTag, { value: 'CanvasPattern', configurable: true });
  function newPattern(id, repeat) {
    var pattern = Object.create(CanvasPattern.prototype);
    patterns.set(pattern, { id: id, repeat: repeat, transform: [1, 0, 0, 1, 0, 0] });
    if (patternReleases) patternReleases.register(pattern, id);
    return pattern;
  }
  function product(t, m) {
    return [t[0] * m[0] + t[2] * m[1], t[1] * m[0] + t[3] * m[1], t[0] * m[2] + t[2] * m[3],
      t[1] * m[2] + t[3] * m[3], t[0] * m[4] + t[2] * m[5] + t[4], t[1] * m[4] + t[3] * m[5] + t[5]];
  }

  // The image-source object the natives resolve for a drawImage or createPattern argument; null while the source
  // is not ready (an image still loading). An empty canvas throws with `emptyMessage`.
  var VIDEO_READY = 2;
  function imageSourceOf(value, emptyMessage) {
    if (value === null || typeof value !== 'object') throw new TypeError('Unsupported image source');
    if (typeof g.HTMLVideoElement === 'function' && value instanceof g.HTMLVideoElement) {
      var media = value.__morva_media_id;
      return value.readyState >= VIDEO_READY && media !== undefined ? { video: String(media) } : null;
    }
    if (typeof g.ImageData === 'function' && value instanceof g.ImageData) {
      throw new TypeError('Unsupported image source');
    }
    if (typeof g.Blob === 'function' && value instanceof g.Blob) throw new TypeError('Unsupported image source');
    var source;
    try {
      source = g.__morva_image_source(value);
    } catch (e) {
      var bitmap = typeof g.ImageBitmap === 'function' && value instanceof g.ImageBitmap;
      if (!bitmap && e && e.name === 'InvalidStateError') return null;
      throw e;
    }
    if (!source || source.bytes !== undefined) throw new TypeError('Unsupported image source');
    if (source.canvas && (source.canvas.width === 0 || source.canvas.height === 0)) {
      throw domError(emptyMessage, 'InvalidStateError');
    }
    return source;
  }

  // The paint of a fill or stroke style, with the current transform for gradients and patterns.
  function paintOf(state, style, colour) {
    var pat = typeof style === 'object' && style !== null ? patterns.get(style) : undefined;
    if (pat) {
      return { kind: 'pattern', image: pat.id, matrix: product(state.transform, pat.transform), repeat: pat.repeat };
    }
    var gr = typeof style === 'object' && style !== null ? gradients.get(style) : undefined;
    if (gr) {
      return { kind: gr.kind, args: gr.args.slice(), matrix: state.transform.slice(),
        stops: gr.stops.map(function (s) { return [s[0], s[1].slice()]; }) };
    }
    return { kind: 'solid', color: colour.slice() };
  }
  // A colour style is its text, or undefined until that is first read.
  function isColour(style) { return style === undefined || typeof style === 'string'; }

  // ---- Effects ----

  function hasEffects(state) {
    if (state.globalCompositeOperation !== 'source-over' || state.filters.length) return true;
    return state.shadow[3] > 0 && (state.shadowBlur !== 0 || state.shadowOffsetX !== 0 || state.shadowOffsetY !== 0);
  }
  function effectsOf(state) {
    return { composite: state.globalCompositeOperation, shadow: state.shadow.slice(), blur: state.shadowBlur,
      offset: [state.shadowOffsetX, state.shadowOffsetY],
      filters: state.filters.map(function (f) { return Object.assign({}, f); }) };
  }

  // ---- Paths ----

  // A path's commands in device coordinates, one after another in a kept run of numbers (each its code, then its
  // numbers: `COMMAND_LENGTH` in all) after `PATH_AT` numbers left free, where a plain draw writes its head so the
  // run goes to the natives as it stands. The run grows by doubling and a new path reuses it: a page that draws
  // thousands of arcs makes no array for any of them. The path's own numbers sit beside the run in `fields`:
  // `END` where the run ends, `LAST` where the last command starts (-1 for none), `SIZE` the pieces the natives
  // will draw (each command one but an arc, which counts the cubics it stands for), `DRAWN` whether any command
  // is not a move (1 or 0), then the current point and the subpath's start, each a flag and two coordinates.
  // A context's path has one path for its life, emptied in place, and its fields also hold the current transform
  // and the size writes its record has seen: the context's path methods are natives that read and write these
  // numbers in place (`__morva_canvasPathNatives`), and fall back on the script below for anything else.
  var PATH_AT = 20;
  var COMMAND_LENGTH = [3, 3, 5, 7, 1, 14];
  // A path run larger than this is not kept for the next path.
  var KEPT_PATH = 4096;
  var END = 0, LAST = 1, SIZE = 2, DRAWN = 3, CURRENT = 4, CX = 5, CY = 6, START = 7, SX = 8, SY = 9;
  // A context's: its transform's six numbers, then the size write count its record last saw (two 32-bit words)
  // and 1 when the record was then up to date, then the run's length, which only the natives write; after them
  // the drawing state the rectangle natives read (see `mirrored`) and the canvas's node id as a number (-1 when
  // it is not one); then `FILL_HEAD`, 1 while the run's first `PATH_AT` numbers are the head that a plain fill()
  // of the current path would write now (`keepFillHead`), which lets the natives' fill send the run as it stands.
  var MATRIX = 10, SEEN_LOW = 16, SEEN_HIGH = 17, SEEN = 18;
  var FILL = 20, STROKE = 24, ALPHA = 28, PLAIN = 29, FILL_COLOUR = 30, STROKE_COLOUR = 31, STROKE_PLAIN = 32;
  var LINE_WIDTH = 33, KEPT = 34, PENDING = 35, NODE = 36, FILL_HEAD = 37, FIELDS = 48;
  // Then what the text native reads (canvas_text_images.js, `mirrorText`): the kept text settings index, and the
  // language and computed-style counts an inherited language and direction were read under.
  var TEXT_KEPT = 38;
  var bindPath = null, newContextObject = null;
  // A path; `owner` is the context whose current path it is (null for a Path2D's).
  function newPath(owner) {
    var f = new Float64Array(FIELDS);
    f[END] = PATH_AT;
    f[LAST] = -1;
    f[CX] = f[CY] = f[SX] = f[SY] = NaN;
    f[MATRIX] = 1;
    f[MATRIX + 3] = 1;
    var p = { numbers: new Float64Array(64), fields: f, owner: owner || null };
    if (p.owner && bindPath) bindPath(p.owner, p.numbers, f);
    return p;
  }
  // The run a context's natives write into, after it was replaced.
  function rebind(p) {
    p.fields[FILL_HEAD] = 0;
    if (p.owner && bindPath) bindPath(p.owner, p.numbers, p.fields);
  }
  // The path emptied in place, its run kept unless it grew large.
  function clearPath(p) {
    if (p.numbers.length > KEPT_PATH) {
      p.numbers = new Float64Array(64);
      rebind(p);
    }
    var f = p.fields;
    f[END] = PATH_AT;
    f[LAST] = -1;
    f[SIZE] = 0;
    f[DRAWN] = 0;
    f[CURRENT] = 0;
    f[START] = 0;
  }
  // A Path2D's copy of a path.
  function copyPath(p) {
    return { numbers: new Float64Array(p.numbers), fields: new Float64Array(p.fields), owner: null };
  }
  // The run with room for `count` more numbers.
  function room(p, count) {
    var b = p.numbers, need = p.fields[END] + count;
    if (need <= b.length) return b;
    var grown = b.length * 2;
    while (grown < need) grown *= 2;
    var larger = new Float64Array(grown);
    larger.set(b);
    p.numbers = larger;
    rebind(p);
    return larger;
  }
  // The commands as arrays, for the draws and tests that take them so.
  function commandList(p) {
    var b = p.numbers, out = [], at = PATH_AT, end = p.fields[END];
    while (at < end) {
      var n = COMMAND_LENGTH[b[at]], c = [];
      for (var j = 0; j < n; ++j) c.push(b[at + j]);
      out.push(c);
      at += n;
    }
    return out;
  }
  function apply(m, x, y) { return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]]; }
  function invert(m) {
    var det = m[0] * m[3] - m[1] * m[2];
    if (!det || !isFinite(det)) return null;
    return [m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, (m[2] * m[5] - m[3] * m[4]) / det,
      (m[1] * m[4] - m[0] * m[5]) / det];
  }
  // An arc command: [5, x, y, rx, ry, rotation, start, sweep, then the transform's six]. It weighs against the
  // path's bound as a piece for each sixteenth of a turn or less (`arcPieces`); the natives bound the curves they
  // cut it into on their own side.
  var ARC = 5;
  function arcPieces(sweep) {
    var n = Math.ceil(Math.abs(sweep) / (Math.PI / 8) - 1e-12);
    return n > 0 ? n : 0;
  }
  // The point at `angle` on the ellipse of an arc command, in device coordinates.
  function arcPoint(c, angle) {
    var cr = Math.cos(c[5]), sr = Math.sin(c[5]);
    var ex = c[3] * Math.cos(angle), ey = c[4] * Math.sin(angle);
    var x = c[1] + ex * cr - ey * sr, y = c[2] + ex * sr + ey * cr;
    return [c[8] * x + c[10] * y + c[12], c[9] * x + c[11] * y + c[13]];
  }
  function exhausted() { return domError('Canvas path exhausted', 'QuotaExceededError'); }
  function push(p, command) {
    var n = command.length, i, f = p.fields;
    for (i = 1; i < n; ++i) if (!isFinite(command[i])) return;
    var op = command[0];
    var weight = op === ARC ? arcPieces(command[7]) : 1;
    if (f[SIZE] + weight > MAX_PATH) throw exhausted();
    var b = room(p, n), at = f[END];
    for (i = 0; i < n; ++i) b[at + i] = command[i];
    f[LAST] = at;
    f[END] = at + n;
    f[SIZE] += weight;
    if (op !== 0) f[DRAWN] = 1;
    if (op === 4) {
      f[CURRENT] = f[START];
      f[CX] = f[SX];
      f[CY] = f[SY];
    } else if (op === ARC) {
      var end = arcPoint(command, command[6] + command[7]);
      if (isFinite(end[0]) && isFinite(end[1])) {
        f[CURRENT] = 1;
        f[CX] = end[0];
        f[CY] = end[1];
      }
    } else {
      f[CURRENT] = 1;
      f[CX] = command[n - 2];
      f[CY] = command[n - 1];
      if (op === 0) {
        f[START] = 1;
        f[SX] = f[CX];
        f[SY] = f[CY];
      }
    }
  }
  // A move (op 0) or line (op 1) to the device point (x, y), as `push` adds it.
  function pushPoint(p, op, x, y) {
    if (!(isFinite(x) && isFinite(y))) return;
    var f = p.fields;
    if (f[SIZE] + 1 > MAX_PATH) throw exhausted();
    var b = room(p, 3), at = f[END];
    b[at] = op;
    b[at + 1] = x;
    b[at + 2] = y;
    f[LAST] = at;
    f[END] = at + 3;
    f[SIZE] += 1;
    f[CURRENT] = 1;
    f[CX] = x;
    f[CY] = y;
    if (op === 0) {
      f[START] = 1;
      f[SX] = x;
      f[SY] = y;
    } else {
      f[DRAWN] = 1;
    }
  }
  function moveTo(p, m, x, y) { pushPoint(p, 0, m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]); }
  // A command that needs a current point starts the subpath at its first point when there is none.
  function ensureStart(p, m, x, y) { if (!p.fields[CURRENT]) moveTo(p, m, x, y); }
  function lineTo(p, m, x, y) {
    pushPoint(p, p.fields[CURRENT] ? 1 : 0, m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
  }
  function closePath(p) {
    var f = p.fields;
    if (!f[CURRENT] || f[LAST] < 0 || p.numbers[f[LAST]] === 4) return;
    if (f[DRAWN]) push(p, CLOSE);
  }
  var CLOSE = [4];
  function quadTo(p, m, cx, cy, x, y) {
    ensureStart(p, m, cx, cy);
    var c = apply(m, cx, cy), q = apply(m, x, y);
    push(p, [2, c[0], c[1], q[0], q[1]]);
  }
  function cubicTo(p, m, c1x, c1y, c2x, c2y, x, y) {
    ensureStart(p, m, c1x, c1y);
    var a = apply(m, c1x, c1y), b = apply(m, c2x, c2y), q = apply(m, x, y);
    push(p, [3, a[0], a[1], b[0], b[1], q[0], q[1]]);
  }
  function rect(p, m, x, y, w, h) {
    moveTo(p, m, x, y);
    lineTo(p, m, x + w, y);
    lineTo(p, m, x + w, y + h);
    lineTo(p, m, x, y + h);
    push(p, CLOSE);
  }
  // The sweep of an arc from `start` to `end`: at most a full turn in the drawing direction. Angles a whole
  // number of turns apart against that direction, as in arc(x, y, r, 0, 2 * Math.PI, true), go round once:
  // the way back to the same point is the whole circle, not nothing.
  function sweepOf(start, end, ccw) {
    var sweep = end - start, rest;
    if (!ccw) {
      if (sweep >= TAU) return TAU;
      rest = sweep % TAU;
      if (rest === 0 && sweep < 0) return TAU;
      return rest < 0 ? rest + TAU : rest;
    }
    if (sweep <= -TAU) return -TAU;
    rest = sweep % TAU;
    if (rest === 0 && sweep > 0) return -TAU;
    return rest > 0 ? rest - TAU : rest;
  }
  // The arc's start joined to the path by a line, then the arc as one command, which the natives cut into curves.
  // The commands are added here as `push` would add them, without its general work. An unturned ellipse
  // (rotation ±0) takes the cosine 1 and the sine ±0 the functions would give. The context's natives add an arc
  // by the same steps in the same order.
  function ellipseTo(p, m, x, y, rx, ry, rotation, start, end, ccw) {
    var f = p.fields;
    var sweep = sweepOf(start, end, ccw);
    var turned = rotation !== 0;
    var cr = turned ? Math.cos(rotation) : 1, sr = turned ? Math.sin(rotation) : rotation;
    var ex = rx * Math.cos(start), ey = ry * Math.sin(start);
    // The line to the arc's start, as `lineTo` adds it.
    var sx = x + ex * cr - ey * sr, sy = y + ex * sr + ey * cr;
    var qx = m[0] * sx + m[2] * sy + m[4], qy = m[1] * sx + m[3] * sy + m[5];
    var b, at;
    if (qx - qx + (qy - qy) === 0) {
      if (f[SIZE] + 1 > MAX_PATH) throw exhausted();
      b = room(p, 3);
      at = f[END];
      if (f[CURRENT]) {
        b[at] = 1;
        f[DRAWN] = 1;
      } else {
        b[at] = 0;
        f[START] = 1;
        f[SX] = qx;
        f[SY] = qy;
      }
      b[at + 1] = qx;
      b[at + 2] = qy;
      f[LAST] = at;
      f[END] = at + 3;
      f[SIZE] += 1;
      f[CURRENT] = 1;
      f[CX] = qx;
      f[CY] = qy;
    }
    // `arcPieces` of the sweep.
    var pieces = Math.ceil(Math.abs(sweep) / (Math.PI / 8) - 1e-12);
    if (!(pieces > 0)) return;
    // Each difference is 0 for a finite number and NaN for any other, so the sum is 0 only when all are finite.
    if (x - x + (y - y) + (rx - rx) + (ry - ry) + (rotation - rotation) + (start - start) + (sweep - sweep) +
        (m[0] - m[0]) + (m[1] - m[1]) + (m[2] - m[2]) + (m[3] - m[3]) + (m[4] - m[4]) + (m[5] - m[5]) !== 0) {
      return;
    }
    if (f[SIZE] + pieces > MAX_PATH) throw exhausted();
    b = room(p, 14);
    at = f[END];
    b[at] = ARC; b[at + 1] = x; b[at + 2] = y; b[at + 3] = rx; b[at + 4] = ry; b[at + 5] = rotation;
    b[at + 6] = start; b[at + 7] = sweep; b[at + 8] = m[0]; b[at + 9] = m[1]; b[at + 10] = m[2];
    b[at + 11] = m[3]; b[at + 12] = m[4]; b[at + 13] = m[5];
    f[LAST] = at;
    f[END] = at + 14;
    f[SIZE] += pieces;
    f[DRAWN] = 1;
    // The end point, as `arcPoint` finds it.
    var angle = start + sweep;
    ex = rx * Math.cos(angle);
    ey = ry * Math.sin(angle);
    var px = x + ex * cr - ey * sr, py = y + ex * sr + ey * cr;
    var endX = m[0] * px + m[2] * py + m[4], endY = m[1] * px + m[3] * py + m[5];
    if (endX - endX + (endY - endY) === 0) {
      f[CURRENT] = 1;
      f[CX] = endX;
      f[CY] = endY;
    }
  }
  function arcTo(p, m, x1, y1, x2, y2, radius) {
    if (radius < 0) throw domError('Negative arc radius', 'IndexSizeError');
    if (!p.fields[CURRENT]) return moveTo(p, m, x1, y1);
    var inverse = invert(m);
    if (!inverse) return;
    var x0y0 = apply(inverse, p.fields[CX], p.fields[CY]);
    var x0 = x0y0[0], y0 = x0y0[1];
    var ax = x0 - x1, ay = y0 - y1, bx = x2 - x1, by = y2 - y1;
    var la = Math.hypot(ax, ay), lb = Math.hypot(bx, by);
    var cross = ax * by - ay * bx;
    if (Math.abs(cross) < 1e-14 || la === 0 || lb === 0 || radius === 0) return lineTo(p, m, x1, y1);
    var cos = (ax * bx + ay * by) / (la * lb);
    var half = Math.acos(Math.max(-1, Math.min(1, cos))) / 2;
    var distance = radius / Math.tan(half);
    var t0 = [x1 + ax / la * distance, y1 + ay / la * distance];
    var t1 = [x1 + bx / lb * distance, y1 + by / lb * distance];
    // The centre lies along the bisector, radius / sin(half) from the corner.
    var bisx = ax / la + bx / lb, bisy = ay / la + by / lb;
    var bl = Math.hypot(bisx, bisy);
    var toCentre = radius / Math.sin(half);
    var cx = x1 + bisx / bl * toCentre, cy = y1 + bisy / bl * toCentre;
    var start = Math.atan2(t0[1] - cy, t0[0] - cx);
    var end = Math.atan2(t1[1] - cy, t1[0] - cx);
    lineTo(p, m, t0[0], t0[1]);
    ellipseTo(p, m, cx, cy, radius, radius, 0, start, end, cross > 0);
  }
  function radiusPair(value) {
    if (typeof value === 'object' && value !== null) {
      var rx = Number(value.x === undefined ? 0 : value.x), ry = Number(value.y === undefined ? 0 : value.y);
      return [rx, ry];
    }
    var n = Number(value);
    return [n, n];
  }
  function roundRect(p, m, x, y, w, h, radii) {
    var list = radii === undefined ? [0] : (typeof radii === 'object' && radii !== null &&
      typeof radii[Symbol.iterator] === 'function') ? Array.from(radii) : [radii];
    if (list.length < 1 || list.length > 4) throw new RangeError('Invalid roundRect radius count');
    var pairs = list.map(radiusPair);
    for (var i = 0; i < pairs.length; ++i) {
      if (!finite(pairs[i][0], pairs[i][1])) return;
      if (pairs[i][0] < 0 || pairs[i][1] < 0) throw new RangeError('Negative roundRect radius');
    }
    var tl, tr, br, bl;
    if (pairs.length === 1) tl = tr = br = bl = pairs[0];
    else if (pairs.length === 2) { tl = br = pairs[0]; tr = bl = pairs[1]; }
    else if (pairs.length === 3) { tl = pairs[0]; tr = bl = pairs[1]; br = pairs[2]; }
    else { tl = pairs[0]; tr = pairs[1]; br = pairs[2]; bl = pairs[3]; }
    // The box is drawn from (x, y) as if its sides were positive, then mirrored across each negative side: the
    // first radius stays at the starting corner, and a box mirrored once runs the other way round, so that it
    // winds against an unmirrored one.
    var sx = w < 0 ? -1 : 1, sy = h < 0 ? -1 : 1, aw = Math.abs(w), ah = Math.abs(h);
    var scale = Math.min(1, aw / (tl[0] + tr[0]) || 1, aw / (bl[0] + br[0]) || 1, ah / (tl[1] + bl[1]) || 1,
      ah / (tr[1] + br[1]) || 1);
    tl = [tl[0] * scale, tl[1] * scale]; tr = [tr[0] * scale, tr[1] * scale];
    br = [br[0] * scale, br[1] * scale]; bl = [bl[0] * scale, bl[1] * scale];
    var ccw = sx !== sy;
    var px = function (u) { return x + sx * u; }, py = function (v) { return y + sy * v; };
    // An angle about a corner's centre, mirrored as the box is.
    var angle = function (t) { return sx > 0 ? (sy > 0 ? t : -t) : (sy > 0 ? Math.PI - t : t + Math.PI); };
    var corner = function (cu, cv, r, from, to) {
      ellipseTo(p, m, px(cu), py(cv), r[0], r[1], 0, angle(from), angle(to), ccw);
    };
    moveTo(p, m, px(tl[0]), y);
    lineTo(p, m, px(aw - tr[0]), y);
    corner(aw - tr[0], tr[1], tr, -Math.PI / 2, 0);
    lineTo(p, m, px(aw), py(ah - br[1]));
    corner(aw - br[0], ah - br[1], br, 0, Math.PI / 2);
    lineTo(p, m, px(bl[0]), py(ah));
    corner(bl[0], ah - bl[1], bl, Math.PI / 2, Math.PI);
    lineTo(p, m, x, py(tl[1]));
    corner(tl[0], tl[1], tl, Math.PI, Math.PI * 1.5);
    push(p, [4]);
  }

  // The path methods shared by the context (under its transform) and Path2D (untransformed). Each converts its
  // numbers in order without an argument array; `access` answers the path and matrix as they are when the call
  // starts, before any conversion can run a page's script.
  var IDENTITY = [1, 0, 0, 1, 0, 0];
  function pathMethods(target, access) {
    target.moveTo = function moveToMethod(x, y) {
      var a = access(this), path = a.path, m = a.matrix;
      needs(arguments, 2);
      var vx = Number(x), vy = Number(y);
      if (isFinite(vx) && isFinite(vy)) moveTo(path, m, vx, vy);
    };
    target.lineTo = function lineToMethod(x, y) {
      var a = access(this), path = a.path, m = a.matrix;
      needs(arguments, 2);
      var vx = Number(x), vy = Number(y);
      if (isFinite(vx) && isFinite(vy)) lineTo(path, m, vx, vy);
    };
    target.quadraticCurveTo = function quadraticCurveTo(cx, cy, x, y) {
      var a = access(this), path = a.path, m = a.matrix;
      needs(arguments, 4);
      var v0 = Number(cx), v1 = Number(cy), v2 = Number(x), v3 = Number(y);
      if (isFinite(v0) && isFinite(v1) && isFinite(v2) && isFinite(v3)) quadTo(path, m, v0, v1, v2, v3);
    };
    target.bezierCurveTo = function bezierCurveTo(c1x, c1y, c2x, c2y, x, y) {
      var a = access(this), path = a.path, m = a.matrix;
      needs(arguments, 6);
      var v0 = Number(c1x), v1 = Number(c1y), v2 = Number(c2x), v3 = Number(c2y), v4 = Number(x), v5 = Number(y);
      if (isFinite(v0) && isFinite(v1) && isFinite(v2) && isFinite(v3) && isFinite(v4) && isFinite(v5)) {
        cubicTo(path, m, v0, v1, v2, v3, v4, v5);
      }
    };
    target.closePath = function closePathMethod() { closePath(access(this).path); };
    target.rect = function rectMethod(x, y, w, h) {
      var a = access(this), path = a.path, m = a.matrix;
      needs(arguments, 4);
      var v0 = Number(x), v1 = Number(y), v2 = Number(w), v3 = Number(h);
      if (isFinite(v0) && isFinite(v1) && isFinite(v2) && isFinite(v3)) rect(path, m, v0, v1, v2, v3);
    };
    target.roundRect = function roundRectMethod(x, y, w, h, radii) {
      var a = access(this), path = a.path, m = a.matrix;
      needs(arguments, 4);
      var v0 = Number(x), v1 = Number(y), v2 = Number(w), v3 = Number(h);
      if (isFinite(v0) && isFinite(v1) && isFinite(v2) && isFinite(v3)) roundRect(path, m, v0, v1, v2, v3, radii);
    };
    target.arc = function arc(x, y, radius, startAngle, endAngle, counterclockwise) {
      var a = access(this), path = a.path, m = a.matrix;
      if (arguments.length < 5) throw new TypeError('Not enough arguments');
      var v0 = Number(x), v1 = Number(y), v2 = Number(radius), v3 = Number(startAngle), v4 = Number(endAngle);
      // All finite (see `ellipseTo`).
      if (v0 - v0 + (v1 - v1) + (v2 - v2) + (v3 - v3) + (v4 - v4) !== 0) return;
      if (v2 < 0) throw domError('Negative arc radius', 'IndexSizeError');
      ellipseTo(path, m, v0, v1, v2, v2, 0, v3, v4, !!counterclockwise);
    };
    target.ellipse = function ellipse(x, y, rx, ry, rotation, startAngle, endAngle, counterclockwise) {
      var a = access(this), path = a.path, m = a.matrix;
      needs(arguments, 7);
      var v0 = Number(x), v1 = Number(y), v2 = Number(rx), v3 = Number(ry), v4 = Number(rotation),
        v5 = Number(startAngle), v6 = Number(endAngle);
      if (!(isFinite(v0) && isFinite(v1) && isFinite(v2) && isFinite(v3) && isFinite(v4) && isFinite(v5) &&
            isFinite(v6))) return;
      if (v2 < 0 || v3 < 0) throw domError('Negative ellipse radius', 'IndexSizeError');
      ellipseTo(path, m, v0, v1, v2, v3, v4, v5, v6, !!counterclockwise);
    };
    target.arcTo = function arcToMethod(x1, y1, x2, y2, radius) {
      var a = access(this), path = a.path, m = a.matrix;
      needs(arguments, 5);
      var v0 = Number(x1), v1 = Number(y1), v2 = Number(x2), v3 = Number(y2), v4 = Number(radius);
      if (isFinite(v0) && isFinite(v1) && isFinite(v2) && isFinite(v3) && isFinite(v4)) {
        arcTo(path, m, v0, v1, v2, v3, v4);
      }
    };
  }

  // ---- Path2D ----

  var path2ds = new WeakMap();
  function path2dRecord(value) {
    var p = path2ds.get(value);
    if (!p) throw new TypeError('Illegal Path2D receiver');
    return p;
  }
  function Path2D(source) {
    if (!new.target) throw new TypeError("Constructor Path2D requires 'new'");
    var p = newPath();
    if (source !== undefined && source !== null && path2ds.has(source)) {
      p = copyPath(path2ds.get(source));
    } else if (source !== undefined) {
      var commands = paths('svg', String(source));
      if (commands.length > MAX_PATH) throw domError('Canvas path exhausted', 'QuotaExceededError');
      commands.forEach(function (c) { push(p, c); });
    }
    path2ds.set(this, p);
  }
  var PATH2D_PATH = { path: null, matrix: IDENTITY };
  pathMethods(Path2D.prototype, function (self) {
    PATH2D_PATH.path = path2dRecord(self);
    return PATH2D_PATH;
  });
  Path2D.prototype.addPath = function addPath(path, transform) {
    var p = path2dRecord(this);
    var other = path2ds.get(path);
    if (!other) throw new TypeError('Expected Path2D');
    var m = IDENTITY;
    if (transform !== undefined && transform !== null) {
      var t = typeof g.DOMMatrix === 'function' && g.DOMMatrix.fromMatrix ? g.DOMMatrix.fromMatrix(transform)
        : transform;
      m = [t.a, t.b, t.c, t.d, t.e, t.f].map(Number);
      if (!finite.apply(null, m)) return;
    }
    commandList(other).forEach(function (c) { push(p, mapCommand(c, m)); });
  };
  Object.defineProperty(Path2D.prototype, Symbol.toStringTag, { value: 'Path2D', configurable: true });
  function mapCommand(c, m) {
    if (c[0] === ARC) return c.slice(0, 8).concat(product(m, c.slice(8)));
    var out = [c[0]];
    for (var i = 1; i < c.length; i += 2) {
      var q = apply(m, c[i], c[i + 1]);
      out.push(q[0], q[1]);
    }
    return out;
  }

  // ---- The context ----

  function Context2D() { throw new TypeError('Illegal constructor'); }
  var proto = Context2D.prototype;
  Object.defineProperty(proto, Symbol.toStringTag, { value: 'CanvasRenderingContext2D', configurable: true });
  Object.defineProperty(proto, 'canvas', {
    get: function () { return rec(this).canvas; }, enumerable: true, configurable: true,
  });
  // One holder for every call: each method reads it before it converts a number.
  var CONTEXT_PATH = { path: null, matrix: null };
  pathMethods(proto, function (self) {
    var r = rec(self);
    CONTEXT_PATH.path = r.path;
    CONTEXT_PATH.matrix = r.state.transform;
    return CONTEXT_PATH;
  });
  proto.beginPath = function beginPath() { clearPath(rec(this).path); };
  function accessor(name, get, set) {
    Object.defineProperty(proto, name, {
      get: function () { return get(rec(this).state, this); },
      set: function (value) {
        var r = rec(this);
        set(r, value, this);
        keepFillHead(r);
      },
      enumerable: true,
      configurable: true,
    });
  }
  function plain(name, check) {
    accessor(name, function (s) { return s[name]; }, function (r, value) {
      var v = check(value);
      if (v !== undefined) r.state[name] = v;
    });
  }
  function oneOf(list) { return function (value) { var t = String(value); return list.indexOf(t) >= 0 ? t : undefined; }; }
  function positive(value) { var n = Number(value); return isFinite(n) && n > 0 ? n : undefined; }
  function anyFinite(value) { var n = Number(value); return isFinite(n) ? n : undefined; }

  function style(which) {
    var key = which === 'fillStyle' ? 'fill' : 'stroke';
    var pendingBit = which === 'fillStyle' ? 1 : 2;
    // A colour a style native took while this setter converted its value is older than the value this setter
    // writes: it must not be settled over it.
    function written(r) { r.path.fields[PENDING] &= ~pendingBit; }
    // A colour's text is written when it is read (undefined until then): a page that sets a style per draw
    // seldom reads it back.
    accessor(which, function (s) {
      var v = s[which];
      return v === undefined ? (s[which] = serializeColor(s[key])) : v;
    }, function (r, value) {
      // An opaque colour read here is already the colour a draw paints with, its alpha a whole byte.
      if (typeof value === 'string') {
        var quick = quickColor(value);
        if (quick) {
          r.state[key] = quick;
          r.state[which] = undefined;
          return written(r);
        }
      }
      if (typeof value === 'object' && value !== null && gradients.has(value)) {
        r.state[which] = value;
        return written(r);
      }
      if (typeof value === 'object' && value !== null && patterns.has(value)) {
        paths('assignPattern', { node: r.node, image: patterns.get(value).id });
        r.state[which] = value;
        return written(r);
      }
      if (typeof value === 'symbol') throw new TypeError('Cannot convert Symbol to string');
      var c = parseColor(value, r.canvas);
      if (!c) return;
      var drawn = drawnColour(c);
      r.state[key] = drawn;
      r.state[which] = drawn[3] === c[3] ? undefined : serializeColor([drawn[0], drawn[1], drawn[2], clamp01(c[3])]);
      written(r);
    });
  }
  style('fillStyle');
  style('strokeStyle');
  plain('globalAlpha', function (value) { var n = Number(value); return isFinite(n) && n >= 0 && n <= 1 ? n : undefined; });
  plain('lineWidth', positive);
  plain('miterLimit', positive);
  plain('lineDashOffset', anyFinite);
  plain('lineCap', oneOf(CAPS));
  plain('lineJoin', oneOf(JOINS));
  plain('globalCompositeOperation', oneOf(COMPOSITES));
  plain('shadowBlur', function (value) { var n = Number(value); return isFinite(n) && n >= 0 ? n : undefined; });
  plain('shadowOffsetX', anyFinite);
  plain('shadowOffsetY', anyFinite);
  plain('textAlign', oneOf(ALIGNS));
  plain('textBaseline', oneOf(BASELINES));
  plain('direction', oneOf(DIRECTIONS));
  plain('imageSmoothingQuality', oneOf(QUALITIES));
  plain('imageSmoothingEnabled', function (value) { return !!value; });
  accessor('shadowColor', function (s) { return s.shadowColor; }, function (r, value) {
    if (typeof value === 'symbol') throw new TypeError('Cannot convert Symbol to string');
    var c = parseColor(value, r.canvas);
    if (!c) return;
    r.state.shadow = c;
    r.state.shadowColor = serializeColor([r.state.shadow[0], r.state.shadow[1], r.state.shadow[2], clamp01(c[3])]);
  });
  // The font set again to the text the state took it from, in units that do not hang on the canvas's style, while
  // the record is up to date: nothing changes, and the state mirrored for the natives still holds (a page that
  // sets its font before every draw keeps the natives' text road). Defined once, as every accessor is: a property
  // defined again would leave the prototype's properties slow to reach.
  Object.defineProperty(proto, 'font', {
    get: function () { return rec(this).state.font; },
    set: function (value) {
      var r = records.get(this);
      if (r !== undefined && typeof value === 'string' && value === r.state.fontSource && sizeWords !== null &&
          fresh(r)) {
        return;
      }
      r = rec(this);
      var text = String(value);
      var parsed = parseFont(text, r.canvas);
      if (parsed) {
        r.state.font = parsed.text;
        r.state.fontData = parsed.data;
        r.state.fontSource = parsed.relative ? undefined : text;
      }
      keepFillHead(r);
    },
    enumerable: true,
    configurable: true,
  });

  proto.setLineDash = function setLineDash(segments) {
    var r = rec(this);
    needs(arguments, 1);
    if (segments === null || typeof segments !== 'object' || typeof segments[Symbol.iterator] !== 'function') {
      throw new TypeError('Expected sequence');
    }
    var list = Array.from(segments, Number);
    if (list.some(function (v) { return !isFinite(v) || v < 0; })) return;
    if (list.length % 2) list = list.concat(list);
    if (list.length > MAX_DASH) throw domError('Dash limit', 'QuotaExceededError');
    r.state.dash = list;
    r.path.fields[KEPT] = 0;
  };
  proto.getLineDash = function getLineDash() { return rec(this).state.dash.slice(); };

  proto.save = function save() {
    var r = rec(this);
    if (r.stack.length >= MAX_SAVES) throw domError('Canvas 2D state stack exhausted', 'QuotaExceededError');
    r.stack.push(copyState(r.state));
  };
  proto.restore = function restore() {
    var r = rec(this);
    if (r.stack.length) {
      r.state = r.stack.pop();
      transformed(r);
    }
  };
  proto.reset = function reset() {
    var r = rec(this);
    native2d(r, 'reset', '{}');
    r.state = defaultState();
    r.stack = [];
    clearPath(r.path);
    transformed(r);
  };
  proto.isContextLost = function isContextLost() {
    var r = records.get(this);
    if (!r) throw new TypeError('Illegal CanvasRenderingContext2D receiver');
    return paths('lost', r.node) === true;
  };
  proto.getContextAttributes = function getContextAttributes() {
    var r = rec(this);
    return { alpha: r.options.alpha, colorSpace: r.options.colorSpace, colorType: r.options.colorType,
      desynchronized: false, willReadFrequently: r.options.willReadFrequently };
  };

  // ---- Transforms ----

  // The current transform copied beside the context's path, where its path natives read it: after every change.
  function transformed(r) {
    var t = r.state.transform, f = r.path.fields;
    for (var i = 0; i < 6; ++i) f[MATRIX + i] = t[i];
    keepFillHead(r);
  }
  function multiply(r, m) {
    var t = r.state.transform;
    var out = [t[0] * m[0] + t[2] * m[1], t[1] * m[0] + t[3] * m[1], t[0] * m[2] + t[2] * m[3],
      t[1] * m[2] + t[3] * m[3], t[0] * m[4] + t[2] * m[5] + t[4], t[1] * m[4] + t[3] * m[5] + t[5]];
    if (finite.apply(null, out)) {
      r.state.transform = out;
      transformed(r);
    }
  }
  proto.translate = function translate(x, y) {
    var r = rec(this), v = numbers(arguments, 2);
    if (finite(v[0], v[1])) multiply(r, [1, 0, 0, 1, v[0], v[1]]);
  };
  proto.scale = function scale(x, y) {
    var r = rec(this), v = numbers(arguments, 2);
    if (finite(v[0], v[1])) multiply(r, [v[0], 0, 0, v[1], 0, 0]);
  };
  proto.rotate = function rotate(angle) {
    var r = rec(this), v = numbers(arguments, 1);
    if (finite(v[0])) multiply(r, [Math.cos(v[0]), Math.sin(v[0]), -Math.sin(v[0]), Math.cos(v[0]), 0, 0]);
  };
  proto.transform = function transform(a, b, c, d, e, f) {
    var r = rec(this), v = numbers(arguments, 6);
    if (finite.apply(null, v)) multiply(r, v);
  };
  function matrixInit(value) {
    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) {
      throw new TypeError('Expected DOMMatrix2DInit');
    }
    var pairs = [['a', 'm11', 1], ['b', 'm12', 0], ['c', 'm21', 0], ['d', 'm22', 1], ['e', 'm41', 0],
      ['f', 'm42', 0]];
    return pairs.map(function (p) {
      var short = value[p[0]], long = value[p[1]];
      if (short !== undefined && long !== undefined && Number(short) !== Number(long) &&
          !(isNaN(Number(short)) && isNaN(Number(long)))) {
        throw new TypeError('Inconsistent matrix aliases');
      }
      return Number(short !== undefined ? short : long !== undefined ? long : p[2]);
    });
  }
  proto.setTransform = function setTransform(a, b, c, d, e, f) {
    var r = rec(this);
    var m = arguments.length === 0 ? [1, 0, 0, 1, 0, 0]
      : arguments.length === 1 ? matrixInit(a) : numbers(arguments, 6);
    if (finite.apply(null, m)) {
      r.state.transform = m;
      transformed(r);
    }
  };
  proto.resetTransform = function resetTransform() {
    var r = rec(this);
    r.state.transform = [1, 0, 0, 1, 0, 0];
    transformed(r);
  };
  proto.getTransform = function getTransform() {
    var t = rec(this).state.transform;
    return typeof g.DOMMatrix === 'function' ? new g.DOMMatrix(t.slice()) :
      { a: t[0], b: t[1], c: t[2], d: t[3], e: t[4], f: t[5] };
  };

  // ---- Drawing ----

  function singular(m) { return m[0] * m[3] - m[1] * m[2] === 0; }
  function strokeRecord(s) {
    return { width: s.lineWidth, cap: s.lineCap, join: s.lineJoin, miter: s.miterLimit, dash: s.dash.slice(),
      offset: s.lineDashOffset };
  }
  // A path draw in the current styles; `transform`, when given, is the pen's (text strokes use their placement).
  function drawRecord(r, commands, rule, stroking, clear, transform) {
    var s = r.state;
    var styleValue = stroking ? s.strokeStyle : s.fillStyle;
    var record = {
      path: commands, rule: rule, stroke: stroking ? strokeRecord(s) : null,
      transform: (transform || s.transform).slice(),
      clips: s.clips.slice(), paint: paintOf(s, styleValue, stroking ? s.stroke : s.fill), alpha: s.globalAlpha,
      clear: !!clear,
    };
    // Without effects the natives draw as if they were the defaults, so they are left out of the text.
    if (hasEffects(s)) record.effects = effectsOf(s);
    return record;
  }
  // The commands one after another in one run of numbers, as the natives take a draw's path.
  function flatCommands(commands) {
    var count = 0, i, j;
    for (i = 0; i < commands.length; ++i) count += commands[i].length;
    var out = new Float64Array(count), at = 0;
    for (i = 0; i < commands.length; ++i) {
      var c = commands[i];
      for (j = 0; j < c.length; ++j) out[at++] = c[j];
    }
    return out;
  }
  var NO_COMMANDS = [];
  var DRAW_HEAD = PATH_AT;
  // A draw in a solid colour without clips or effects, as one run of numbers (the natives' `drawNumbers`): the
  // rule, clear, transform, colour, alpha and pen, the dashes, then the path. The rest goes as a record.
  // Whether a draw in the current state can go as numbers.
  function plainDraw(s, stroking) {
    return s.clips.length === 0 && !hasEffects(s) && isColour(stroking ? s.strokeStyle : s.fillStyle);
  }
  // The numbers go out in a view of one kept buffer, which the natives copy at once: a fresh buffer for every
  // draw of a few dozen numbers cost more than the draw's own script. A draw larger than the kept size gets a
  // buffer of its own, so a huge path is not held after its draw.
  var KEPT_NUMBERS = 4096;
  var keptNumbers = new Float64Array(256);
  // A buffer of at least `size` numbers: the kept one, or for a draw larger than the kept size one of its own.
  function bufferOf(size) {
    if (size > KEPT_NUMBERS) return new Float64Array(size);
    if (size > keptNumbers.length) {
      var grown = keptNumbers.length;
      while (grown < size) grown *= 2;
      keptNumbers = new Float64Array(grown);
    }
    return keptNumbers;
  }
  // The numbers of a plain draw: its head, the dashes, then room for `count` numbers of path.
  // `before` numbers are left first for the caller's own.
  function drawNumbers(r, commands, rule, stroking, clear, before) {
    var out = writeDrawNumbers(r, commands, rule, stroking, clear, before || 0);
    return out.length === numbersWritten ? out : out.subarray(0, numbersWritten);
  }
  // How many numbers the last `writeDrawNumbers` wrote.
  var numbersWritten = 0;
  // A plain draw's numbers written into `bufferOf` their size, which it answers; `numbersWritten` says how many.
  function writeDrawNumbers(r, commands, rule, stroking, clear, o) {
    var s = r.state, count = 0, i, j;
    for (i = 0; i < commands.length; ++i) count += commands[i].length;
    var dash = stroking ? s.dash : NO_COMMANDS;
    numbersWritten = o + DRAW_HEAD + dash.length + count;
    var out = bufferOf(numbersWritten);
    writeDrawHead(out, o, s, rule === 'evenodd' ? 1 : 0, stroking, clear, dash.length);
    var at = o + DRAW_HEAD;
    for (i = 0; i < dash.length; ++i) out[at++] = dash[i];
    for (i = 0; i < commands.length; ++i) {
      var command = commands[i];
      for (j = 0; j < command.length; ++j) out[at++] = command[j];
    }
    return out;
  }
  // A plain draw's head at `o`: rule, clear, transform, colour, alpha and pen.
  function writeDrawHead(out, o, s, evenodd, stroking, clear, dashes) {
    out[o] = evenodd;
    out[o + 1] = clear ? 1 : 0;
    var t = s.transform, i;
    out[o + 2] = t[0]; out[o + 3] = t[1]; out[o + 4] = t[2]; out[o + 5] = t[3]; out[o + 6] = t[4]; out[o + 7] = t[5];
    var c = stroking ? s.stroke : s.fill;
    out[o + 8] = c[0]; out[o + 9] = c[1]; out[o + 10] = c[2]; out[o + 11] = c[3];
    out[o + 12] = s.globalAlpha;
    if (stroking) {
      out[o + 13] = 1;
      out[o + 14] = s.lineWidth;
      out[o + 15] = CAPS.indexOf(s.lineCap);
      out[o + 16] = JOINS.indexOf(s.lineJoin);
      out[o + 17] = s.miterLimit;
      out[o + 18] = s.lineDashOffset;
      out[o + 19] = dashes;
    } else {
      // The kept buffer holds an earlier draw's numbers: a fill's pen numbers are all zero.
      for (i = o + 13; i < o + DRAW_HEAD; ++i) out[i] = 0;
    }
  }
  // The buffer goes whole with the count of numbers that are the draw's: a view of its start for every fill cost
  // a typed array each, which a fresh page's uncompiled script makes slowly.
  function numbersDraw(r, commands, rule, stroking, clear) {
    var out = writeDrawNumbers(r, commands, rule, stroking, clear, 0);
    var text = g.__morva_canvasPaths('drawNumbers', r.node, out, numbersWritten);
    if (text === undefined || text === DONE) return;
    var answer = JSON.parse(text);
    throw domError('Canvas path draw failed', String(answer && answer.error));
  }
  // A plain draw of the current path without dashes: the head goes into the room the path keeps before its
  // commands and the path's own run goes to the natives with its count, nothing copied in script.
  function pathNumbersDraw(r, evenodd, stroking) {
    var p = r.path, out = p.numbers;
    writeDrawHead(out, 0, r.state, evenodd, stroking, false, 0);
    p.fields[FILL_HEAD] = evenodd === 0 && !stroking ? 1 : 0;
    var text = g.__morva_canvasPaths('drawNumbers', r.node, out, p.fields[END]);
    if (text === undefined || text === DONE) return;
    var answer = JSON.parse(text);
    throw domError('Canvas path draw failed', String(answer && answer.error));
  }
  // After any change of the drawing state: a fill head kept in the run is written again for the new state, or
  // dropped when a fill would no longer take the plain road (`fill`).
  function keepFillHead(r) {
    var f = r.path.fields, s = r.state;
    // Page code run by the change's conversions may have drawn a rectangle, which mirrored the state before it.
    f[KEPT] = 0;
    if (f[FILL_HEAD] !== 1) return;
    if (singular(s.transform) || !plainDraw(s, false)) f[FILL_HEAD] = 0;
    else writeDrawHead(r.path.numbers, 0, s, 0, false, false, 0);
  }
  function pathDraw(r, commands, rule, stroking, clear, transform) {
    if (transform === undefined && plainDraw(r.state, stroking)) return numbersDraw(r, commands, rule, stroking, clear);
    paths('draw', { node: r.node, draw: drawRecord(r, NO_COMMANDS, rule, stroking, clear, transform) },
      flatCommands(commands));
  }
  function rectCommands(m, x, y, w, h) {
    var p = newPath();
    rect(p, m, x, y, w, h);
    return commandList(p);
  }
  // The fast path's request, sixteen numbers (rectangle, transform, colour, stroke width, clear), filled afresh
  // for every rectangle.
  var RECT_NUMBERS = new Float64Array(16);
  var CLEAR_COLOUR = [0, 0, 0, 0];
  // A rectangle by the fast path when its state allows, else as a path.
  function drawRect(r, x, y, w, h, stroking, clear) {
    var s = r.state;
    var styleValue = stroking ? s.strokeStyle : s.fillStyle;
    var fast = !hasEffects(s) && s.clips.length === 0 && (clear || isColour(styleValue)) &&
      (!stroking || (s.dash.length === 0 && s.lineJoin === 'miter' && s.miterLimit === 10));
    if (fast) {
      var c = clear ? CLEAR_COLOUR : stroking ? s.stroke : s.fill;
      var t = s.transform;
      var n = RECT_NUMBERS;
      n[0] = x; n[1] = y; n[2] = w; n[3] = h;
      for (var i = 0; i < 6; ++i) n[4 + i] = t[i];
      n[10] = c[0]; n[11] = c[1]; n[12] = c[2]; n[13] = clear ? 0 : c[3] * s.globalAlpha;
      n[14] = stroking ? s.lineWidth : 0;
      n[15] = clear ? 1 : 0;
      var refused = g.__morva_canvas2d(r.node, 'draw', '', n);
      if (refused) throw domError('Canvas 2D draw failed', String(refused));
      return;
    }
    if (singular(s.transform)) return;
    pathDraw(r, rectCommands(s.transform, x, y, w, h), 'nonzero', stroking, clear);
  }
  // The rectangle calls convert their four numbers in order without an array: a page may make thousands of them
  // before its script is compiled, and the interpreter pays for every allocation and apply.
  proto.fillRect = function fillRect(x, y, w, h) {
    var r = rec(this);
    needs(arguments, 4);
    var a = Number(x), b = Number(y), c = Number(w), d = Number(h);
    if (!(isFinite(a) && isFinite(b) && isFinite(c) && isFinite(d)) || c === 0 || d === 0) return;
    drawRect(r, a, b, c, d, false, false);
  };
  proto.clearRect = function clearRect(x, y, w, h) {
    var r = rec(this);
    needs(arguments, 4);
    var a = Number(x), b = Number(y), c = Number(w), d = Number(h);
    if (!(isFinite(a) && isFinite(b) && isFinite(c) && isFinite(d)) || c === 0 || d === 0) return;
    drawRect(r, a, b, c, d, false, true);
  };
  proto.strokeRect = function strokeRect(x, y, w, h) {
    var r = rec(this);
    needs(arguments, 4);
    var a = Number(x), b = Number(y), c = Number(w), d = Number(h);
    if (!(isFinite(a) && isFinite(b) && isFinite(c) && isFinite(d)) || (c === 0 && d === 0)) return;
    drawRect(r, a, b, c, d, true, false);
  };

  // The colour styles' setters and the rectangles as natives, when the engine has them
  // (`__morva_canvasRectNatives`). A colour the setters take waits in the fields until `rec` moves it into the
  // state; the rectangles read the state `mirrored` there, which holds until `rec` is next called (whoever calls
  // it may change the state), and hand every other call to the script.
  // A colour the style natives set, moved into the state as the script's setter writes it.
  function settle(s, f) {
    var pending = f[PENDING];
    if (pending & 1) {
      s.fill = [f[FILL], f[FILL + 1], f[FILL + 2], f[FILL + 3]];
      s.fillStyle = undefined;
    }
    if (pending & 2) {
      s.stroke = [f[STROKE], f[STROKE + 1], f[STROKE + 2], f[STROKE + 3]];
      s.strokeStyle = undefined;
    }
    f[PENDING] = 0;
  }
  // What `drawRect` asks of the state, copied into the fields: the colours, the alpha, whether there is no clip
  // and no effect, whether each style is a colour, and whether the pen is one the fast path strokes.
  function mirrored(r) {
    var s = r.state, f = r.path.fields, c = s.fill, k = s.stroke;
    f[FILL] = c[0]; f[FILL + 1] = c[1]; f[FILL + 2] = c[2]; f[FILL + 3] = c[3];
    f[STROKE] = k[0]; f[STROKE + 1] = k[1]; f[STROKE + 2] = k[2]; f[STROKE + 3] = k[3];
    f[ALPHA] = s.globalAlpha;
    f[PLAIN] = s.clips.length === 0 && !hasEffects(s) ? 1 : 0;
    f[FILL_COLOUR] = isColour(s.fillStyle) ? 1 : 0;
    f[STROKE_COLOUR] = isColour(s.strokeStyle) ? 1 : 0;
    f[STROKE_PLAIN] = s.dash.length === 0 && s.lineJoin === 'miter' && s.miterLimit === 10 ? 1 : 0;
    f[LINE_WIDTH] = s.lineWidth;
    // The text native's settings index holds only for the state the text script mirrored (`mirrorText`).
    f[TEXT_KEPT] = -1;
    f[KEPT] = 1;
  }
  // A rectangle whose numbers the natives converted (kind 0 a fill, 1 a stroke, 2 a clear), drawn as the
  // script's method draws it after its conversions; the state is mirrored for the next.
  function convertedRect(ctx, x, y, w, h, kind) {
    var r = records.get(ctx), f = r.path.fields;
    if (f[PENDING] !== 0) settle(r.state, f);
    mirrored(r);
    drawRect(r, x, y, w, h, kind === 1, kind === 2);
  }
  function ruleOf(value) {
    if (value === undefined) return 'nonzero';
    var t = String(value);
    if (t !== 'nonzero' && t !== 'evenodd') throw new TypeError('Invalid fill rule');
    return t;
  }
  // The commands of an explicit Path2D under the current transform, or of the current path.
  function commandsOf(r, path) {
    if (path === undefined) return commandList(r.path);
    return commandList(path2dRecord(path)).map(function (c) { return mapCommand(c, r.state.transform); });
  }
  proto.fill = function fill(pathOrRule, rule) {
    var r = rec(this);
    // The current path by the non-zero rule, the usual fill, takes the plain road without the general steps.
    if (pathOrRule === undefined && !singular(r.state.transform) && plainDraw(r.state, false)) {
      return pathNumbersDraw(r, 0, false);
    }
    var explicit = path2ds.has(pathOrRule);
    var commands = explicit ? commandsOf(r, pathOrRule) : null;
    var chosen = ruleOf(explicit ? rule : pathOrRule);
    if (singular(r.state.transform)) return;
    if (!explicit && plainDraw(r.state, false)) return pathNumbersDraw(r, chosen === 'evenodd' ? 1 : 0, false);
    pathDraw(r, commands || commandList(r.path), chosen, false, false);
  };
  proto.stroke = function stroke(path) {
    var r = rec(this);
    if (path !== undefined && !path2ds.has(path)) throw new TypeError('Expected Path2D');
    var commands = path === undefined ? null : commandsOf(r, path);
    if (singular(r.state.transform)) return;
    if (!commands && r.state.dash.length === 0 && plainDraw(r.state, true)) return pathNumbersDraw(r, 0, true);
    pathDraw(r, commands || commandList(r.path), 'nonzero', true, false);
  };
  proto.clip = function clip(pathOrRule, rule) {
    var r = rec(this);
    var explicit = pathOrRule !== undefined && path2ds.has(pathOrRule);
    var commands = commandsOf(r, explicit ? pathOrRule : undefined);
    var chosen = ruleOf(explicit ? rule : pathOrRule);
    if (r.state.clips.length >= MAX_CLIPS) throw domError('Canvas clipping exhausted', 'QuotaExceededError');
    r.state.clips = r.state.clips.concat([{ path: commands.map(function (c) { return c.slice(); }), rule: chosen }]);
    keepFillHead(r);
  };
  // The context's path methods and fill() as natives, when the engine has them (see `newPath`). Each hands what it
  // does not take to the script method it replaces, and calls `trouble` for room in the run or for the error to
  // throw.
  var NATIVE_PATH_METHODS = ['beginPath', 'moveTo', 'lineTo', 'closePath', 'arc', 'ellipse', 'rect', 'fill'];
  var pathNatives = typeof g.__morva_canvasPathNatives === 'function' ?
    g.__morva_canvasPathNatives(NATIVE_PATH_METHODS.map(function (name) { return proto[name]; }),
      function trouble(ctx, code, detail) {
        if (code === 0) return void room(records.get(ctx).path, detail);
        if (code === 1) throw domError('Negative arc radius', 'IndexSizeError');
        if (code === 2) throw domError('Negative ellipse radius', 'IndexSizeError');
        if (code === 4) throw domError('Canvas path draw failed', String(detail));
        throw exhausted();
      }) : null;
  if (pathNatives) {
    bindPath = pathNatives[NATIVE_PATH_METHODS.length];
    newContextObject = pathNatives[NATIVE_PATH_METHODS.length + 1];
    NATIVE_PATH_METHODS.forEach(function (name, i) {
      var method = pathNatives[i];
      Object.defineProperty(method, 'name', { value: name, configurable: true });
      Object.defineProperty(method, 'length', { value: proto[name].length, configurable: true });
      proto[name] = method;
    });
  }
  // The rectangle natives read the fields of the context objects the path natives make: they come after them.
  var RECT_METHODS = ['fillRect', 'strokeRect', 'clearRect'];
  var STYLES = ['fillStyle', 'strokeStyle'];
  var rectNatives = pathNatives && typeof g.__morva_canvasRectNatives === 'function' ?
    g.__morva_canvasRectNatives(STYLES.map(function (name) { return Object.getOwnPropertyDescriptor(proto, name).set; })
      .concat(RECT_METHODS.map(function (name) { return proto[name]; })), convertedRect) : null;
  if (rectNatives) {
    STYLES.forEach(function (name, i) {
      var setter = rectNatives[i];
      Object.defineProperty(setter, 'name', { value: 'set ' + name, configurable: true });
      Object.defineProperty(proto, name, {
        get: Object.getOwnPropertyDescriptor(proto, name).get, set: setter, enumerable: true, configurable: true,
      });
    });
    RECT_METHODS.forEach(function (name, i) {
      var method = rectNatives[STYLES.length + i];
      Object.defineProperty(method, 'name', { value: name, configurable: true });
      Object.defineProperty(method, 'length', { value: proto[name].length, configurable: true });
      proto[name] = method;
    });
  }

  proto.isPointInPath = function isPointInPath(a, b, c, d) {
    var r = rec(this);
    var explicit = path2ds.has(a);
    needs(arguments, explicit ? 3 : 2);
    var x = Number(explicit ? b : a), y = Number(explicit ? c : b);
    var chosen = ruleOf(explicit ? d : c);
    if (!finite(x, y) || singular(r.state.transform)) return false;
    return paths('hit', { path: commandsOf(r, explicit ? a : undefined), rule: chosen, x: x, y: y, stroke: null,
      transform: r.state.transform.slice() }) === true;
  };
  proto.isPointInStroke = function isPointInStroke(a, b, c) {
    var r = rec(this);
    var explicit = path2ds.has(a);
    needs(arguments, explicit ? 3 : 2);
    var x = Number(explicit ? b : a), y = Number(explicit ? c : b);
    if (!finite(x, y) || singular(r.state.transform)) return false;
    return paths('hit', { path: commandsOf(r, explicit ? a : undefined), rule: 'nonzero', x: x, y: y,
      stroke: strokeRecord(r.state), transform: r.state.transform.slice() }) === true;
  };

  proto.createLinearGradient = function createLinearGradient(x0, y0, x1, y1) {
    rec(this);
    return newGradient('linear', numbers(arguments, 4));
  };
  proto.createRadialGradient = function createRadialGradient(x0, y0, r0, x1, y1, r1) {
    rec(this);
    return newGradient('radial', numbers(arguments, 6));
  };
  proto.createConicGradient = function createConicGradient(angle, x, y) {
    rec(this);
    return newGradient('conic', numbers(arguments, 3));
  };
  var REPETITIONS = ['repeat', 'repeat-x', 'repeat-y', 'no-repeat'];
  proto.createPattern = function createPattern(image, repetition) {
    rec(this);
    needs(arguments, 2);
    var repeat = repetition === null || repetition === '' ? 'repeat' : String(repetition);
    if (REPETITIONS.indexOf(repeat) < 0) throw domError('Invalid repetition', 'SyntaxError');
    var source = imageSourceOf(image, 'Empty pattern canvas');
    if (!source) return null;
    return newPattern(paths('pattern', source), repeat);
  };

  // ---- Fonts ----

  var GENERIC_FAMILIES = ['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui', 'math'];
  var FONT_UNITS = { px: 1, pt: 4 / 3, pc: 16, in: 96, cm: 96 / 2.54, mm: 96 / 25.4 };
  // One computed value of an element as getComputedStyle(el) reads it, without building the whole declaration
  // (text asks for the canvas's direction on every call). An element with a style attribute, whose declarations
  // may lose to the sheets' !important rules, goes through getComputedStyle, which refreshes its values first.
  function computedValue(el, name) {
    var cached = typeof g.__morva_getComputedStyleProp === 'function' &&
      typeof g.__morva_hasComputedStyle_nodeId === 'function' && typeof g.__morva_getComputedStyle_nodeId === 'function';
    try {
      if (el && cached && el.__node_id !== undefined &&
          !(typeof el.getAttribute === 'function' && el.getAttribute('style') !== null)) {
        var id = String(el.__node_id);
        if (!g.__morva_hasComputedStyle_nodeId(id)) g.__morva_getComputedStyle_nodeId(id);
        var value = g.__morva_getComputedStyleProp(id, name);
        return value ? String(value) : '';
      }
      if (el && typeof g.getComputedStyle === 'function') {
        return String(g.getComputedStyle(el).getPropertyValue(name) || '');
      }
    } catch (e) { /* no style for a detached canvas */ }
    return '';
  }
  function fontSizeOf(el) {
    var n = parseFloat(computedValue(el, 'font-size'));
    return isFinite(n) && n > 0 ? n : 16;
  }
  // What a relative font size is relative to: the canvas's computed font size, or for a canvas outside any document
  // (it has no style to read) the size of the default canvas font, 10px sans-serif, as the HTML standard says.
  var DETACHED_FONT_SIZE = 10;
  function canvasFontSize(canvas) {
    return canvas && canvas.isConnected === false ? DETACHED_FONT_SIZE : fontSizeOf(canvas);
  }
  // The font shorthand: optional style and weight words, a size (with an optional line height), families. It is
  // read by hand, as the pattern ^\s*((normal|italic|oblique|bold|bolder|lighter|\d+)\s+)*(\d*\.?\d+(e[+-]?\d+)?)
  // (px|pt|pc|in|cm|mm|em|rem|%)(\s*\/\s*\S+)?\s+(.+)$ (any ASCII case) reads it: a page's first font would
  // otherwise wait for that pattern's compilation, which cost more than the rest of its first text draw.
  var FONT_WORDS = ['normal', 'italic', 'oblique', 'bold', 'bolder', 'lighter'];
  var SIZE_UNITS = ['px', 'pt', 'pc', 'in', 'cm', 'mm', 'em', 'rem', '%'];
  // White space as patterns read it (\s), and the line ends a pattern's "." does not cross.
  function isSpace(c) {
    return c === 32 || (c >= 9 && c <= 13) || c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
      c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
  }
  function isLineEnd(c) { return c === 10 || c === 13 || c === 0x2028 || c === 0x2029; }
  function isDigit(c) { return c >= 48 && c <= 57; }
  function hasSpace(text) {
    for (var i = 0; i < text.length; ++i) if (isSpace(text.charCodeAt(i))) return true;
    return false;
  }
  // The text with its ASCII capitals made small (and no other letter).
  function asciiLower(text) {
    var out = '';
    for (var i = 0; i < text.length; ++i) {
      var c = text.charCodeAt(i);
      out += c >= 65 && c <= 90 ? String.fromCharCode(c + 32) : text[i];
    }
    return out;
  }
  function spaceEnd(text, at) {
    while (at < text.length && isSpace(text.charCodeAt(at))) ++at;
    return at;
  }
  // The families' text after white space that starts at `at` (at least one character of it), or null: what is left
  // when it holds no line end, else nothing; a text that ends in the white space leaves its last character.
  function familiesAfter(text, at) {
    var end = spaceEnd(text, at);
    if (end === at) return null;
    if (end === text.length) {
      return end - at >= 2 && !isLineEnd(text.charCodeAt(end - 1)) ? text.slice(end - 1) : null;
    }
    for (var i = end; i < text.length; ++i) if (isLineEnd(text.charCodeAt(i))) return null;
    return text.slice(end);
  }
  // The words, size, unit and families' text of a font shorthand, or null.
  function fontParts(text) {
    var at = spaceEnd(text, 0), words = [];
    for (;;) {
      var end = at;
      while (end < text.length && !isSpace(text.charCodeAt(end))) ++end;
      if (end === text.length || end === at) break;
      var word = text.slice(at, end), digits = true;
      for (var i = 0; i < word.length && digits; ++i) digits = isDigit(word.charCodeAt(i));
      if (!digits && FONT_WORDS.indexOf(asciiLower(word)) < 0) break;
      words.push(word);
      at = spaceEnd(text, end);
    }
    // The size: digits, a point and digits (digits needed after a point), then an exponent if one is written whole.
    var start = at;
    while (at < text.length && isDigit(text.charCodeAt(at))) ++at;
    if (text.charCodeAt(at) === 46 && isDigit(text.charCodeAt(at + 1))) {
      at += 2;
      while (at < text.length && isDigit(text.charCodeAt(at))) ++at;
    }
    if (at === start) return null;
    if ((text.charCodeAt(at) | 32) === 101) {
      var e = at + 1;
      if (text.charCodeAt(e) === 43 || text.charCodeAt(e) === 45) ++e;
      if (isDigit(text.charCodeAt(e))) {
        while (e < text.length && isDigit(text.charCodeAt(e))) ++e;
        at = e;
      }
    }
    var size = text.slice(start, at), unit = null;
    for (var u = 0; u < SIZE_UNITS.length && unit === null; ++u) {
      var name = SIZE_UNITS[u];
      if (asciiLower(text.slice(at, at + name.length)) === name) unit = name;
    }
    if (unit === null) return null;
    at += unit.length;
    // A line height: a slash between optional white space, then a run of anything else, which white space ends.
    var families = null, slash = spaceEnd(text, at);
    if (text.charCodeAt(slash) === 47) {
      var run = spaceEnd(text, slash + 1), runEnd = run;
      while (runEnd < text.length && !isSpace(text.charCodeAt(runEnd))) ++runEnd;
      if (runEnd > run && runEnd < text.length) families = familiesAfter(text, runEnd);
    }
    if (families === null) families = familiesAfter(text, at);
    if (families === null) return null;
    return { words: words, size: size, unit: unit, families: families };
  }
  function parseFont(text, canvas) {
    var m = fontParts(text);
    if (!m) return null;
    var italic = false, weight = 400;
    var words = m.words;
    for (var i = 0; i < words.length; ++i) {
      var w = words[i].toLowerCase();
      if (w === 'normal') continue;
      if (w === 'italic' || w === 'oblique') italic = true;
      else if (w === 'bold' || w === 'bolder') weight = 700;
      else if (w === 'lighter') weight = 300;
      else {
        var n = Number(w);
        if (!(n >= 1 && n <= 1000)) return null;
        weight = n;
      }
    }
    var size = Number(m.size);
    var unit = m.unit;
    if (unit === 'em') size *= canvasFontSize(canvas);
    else if (unit === '%') size *= canvasFontSize(canvas) / 100;
    else if (unit === 'rem') size *= fontSizeOf(g.document && g.document.documentElement);
    else size *= FONT_UNITS[unit];
    if (!isFinite(size)) return null;
    var families = [];
    var list = m.families.split(',');
    for (var j = 0; j < list.length; ++j) {
      var written = list[j].trim();
      var quote = written.charAt(0);
      var name = written.length >= 2 && (quote === '"' || quote === "'") && written.charAt(written.length - 1) === quote ?
        written.slice(1, -1).trim() : written;
      if (!name || name.indexOf(';') >= 0 || name.indexOf('{') >= 0 || name.indexOf('}') >= 0) return null;
      // The generic families are keywords: any case reads as lower case, unless quoted.
      if (name === written && GENERIC_FAMILIES.indexOf(name.toLowerCase()) >= 0) name = name.toLowerCase();
      families.push(name);
    }
    var prefix = (italic ? 'italic ' : '') + (weight === 400 ? '' : weight === 700 ? 'bold ' : weight + ' ');
    var shown = families.map(function (f) { return hasSpace(f) ? '"' + f + '"' : f; }).join(', ');
    return { text: prefix + size + 'px ' + shown, relative: unit === 'em' || unit === '%' || unit === 'rem',
      data: { families: families, size: size, weight: weight, italic: italic } };
  }
  D.parseCanvasFont = parseFont;

  // ---- Pixels ----

  var imageData = g.__morva_imageData;
  function pixelError(name) { return domError('Canvas pixel operation failed', String(name)); }
  function pixelInteger(value) { return imageData.integer(value); }
  proto.createImageData = function createImageData(a, b, c) {
    var r = rec(this);
    if (arguments.length < 1) throw new TypeError('Not enough pixel arguments');
    if (arguments.length === 1) {
      var source = imageData.record(a);
      return imageData.create(imageData.allocate(source.width, source.height,
        { colorSpace: source.colorSpace, pixelFormat: source.pixelFormat }, null));
    }
    var w = Math.abs(pixelInteger(a)), h = Math.abs(pixelInteger(b));
    return imageData.create(imageData.allocate(w, h, imageData.settings(c, { colorSpace: r.options.colorSpace }),
      null));
  };
  proto.getImageData = function getImageData(sx, sy, sw, sh, settings) {
    var r = rec(this);
    if (arguments.length < 4) throw new TypeError('Not enough pixel arguments');
    var rectangle = [pixelInteger(sx), pixelInteger(sy), pixelInteger(sw), pixelInteger(sh)];
    if (rectangle[2] === 0 || rectangle[3] === 0) throw domError('Empty pixel rectangle', 'IndexSizeError');
    var chosen = settings === undefined ? r.pixelSettings :
      imageData.settings(settings, { colorSpace: r.options.colorSpace });
    var answer = g.__morva_canvasPixels('read', JSON.stringify({ node: r.node, rect: rectangle,
      colorSpace: chosen.colorSpace, pixelFormat: chosen.pixelFormat }));
    if (typeof answer === 'string') throw pixelError(answer);
    var data = chosen.pixelFormat === 'rgba-float16' ? new g.Float16Array(answer) : new Uint8ClampedArray(answer);
    return imageData.create(imageData.allocate(Math.abs(rectangle[2]), Math.abs(rectangle[3]), chosen, data));
  };
  proto.putImageData = function putImageData(image, dx, dy, dirtyX, dirtyY, dirtyWidth, dirtyHeight) {
    var r = rec(this);
    if (arguments.length < 3) throw new TypeError('Not enough pixel arguments');
    var source = imageData.attached(imageData.record(image));
    var destination = [pixelInteger(dx), pixelInteger(dy)];
    var dirty = [0, 0, source.width, source.height];
    if (arguments.length > 3) {
      if (arguments.length < 7) throw new TypeError('Not enough pixel arguments');
      dirty = [pixelInteger(dirtyX), pixelInteger(dirtyY), pixelInteger(dirtyWidth), pixelInteger(dirtyHeight)];
    }
    var data = source.data;
    var answer = g.__morva_canvasPixels('write', JSON.stringify({ node: r.node, size: [source.width, source.height],
      destination: destination, dirty: dirty, colorSpace: source.colorSpace, pixelFormat: source.pixelFormat }),
      new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
    if (typeof answer === 'string') throw pixelError(answer);
  };

  // ---- Options and creation ----

  g.__morva_canvas2dOptions = function (options) {
    if (options === undefined || options === null) options = {};
    if (typeof options !== 'object' && typeof options !== 'function') {
      throw new TypeError('Expected CanvasRenderingContext2DSettings');
    }
    var colorSpace = options.colorSpace === undefined ? 'srgb' : String(options.colorSpace);
    if (colorSpace !== 'srgb' && colorSpace !== 'display-p3') throw new TypeError('Invalid Canvas 2D colorSpace');
    var colorType = options.colorType === undefined ? 'unorm8' : String(options.colorType);
    if (colorType !== 'unorm8' && colorType !== 'float16') throw new TypeError('Invalid Canvas 2D colorType');
    var toneMapping = 'standard';
    if (options.toneMapping !== undefined) {
      if (options.toneMapping === null || typeof options.toneMapping !== 'object') {
        throw new TypeError('Expected CanvasToneMapping');
      }
      toneMapping = options.toneMapping.mode === undefined ? 'standard' : String(options.toneMapping.mode);
      if (toneMapping !== 'standard' && toneMapping !== 'extended') {
        throw new TypeError('Invalid Canvas toneMapping mode');
      }
    }
    return { alpha: options.alpha === undefined ? true : !!options.alpha, colorSpace: colorSpace,
      colorType: colorType, toneMapping: toneMapping, willReadFrequently: !!options.willReadFrequently };
  };
  g.__morva_createCanvas2d = function (canvas, snapshot, options) {
    var node = D.canvasNode(canvas);
    var settings = options || g.__morva_canvas2dOptions(undefined);
    var refused = g.__morva_canvas2d(node, 'init', JSON.stringify({ alpha: settings.alpha }));
    if (refused === 'crowded') {
      // The surfaces are filling up: the canvases of removed elements script no longer holds can only be freed
      // once their objects are let go and collected.
      if (typeof D.letGoOfRemovedSoon === 'function') D.letGoOfRemovedSoon();
    } else if (refused) {
      throw domError('Canvas 2D init failed', String(refused));
    }
    var ctx = newContextObject ? newContextObject(proto, String(node)) : Object.create(proto);
    var first = snapshot();
    records.set(ctx, {
      node: node, canvas: canvas, options: settings, revision: first.revision, snapshotText: null, snapshot: first,
      serial: -1, seenLow: -1, seenHigh: -1, keptLang: { low: -1, high: -1, value: null },
      keptDirection: { low: -1, high: -1, value: null },
      state: defaultState(), stack: [], path: newPath(ctx),
    });
    // The rectangle natives find the canvas by its node id.
    var id = Number(node);
    var made = records.get(ctx);
    made.path.fields[NODE] = String(id >>> 0) === node ? id : -1;
    // The record brought up to date and the fill head written for the default state, as the first draw would
    // do them: the path natives then take a new context's first beginPath, arc and fill themselves.
    rec(ctx);
    made.path.fields[FILL_HEAD] = 1;
    keepFillHead(made);
    // What getImageData reads without settings of its own, chosen once.
    made.pixelSettings = imageData.settings(undefined, { colorSpace: settings.colorSpace });
    return ctx;
  };
  g.__morva_canvas2dInternals = { record: rec, native2d: native2d, paths: paths, proto: proto, pathDraw: pathDraw, drawRecord: drawRecord,
    plainDraw: plainDraw, drawNumbers: drawNumbers, keepFillHead: keepFillHead, mirrored: mirrored, TEXT_KEPT: TEXT_KEPT,
    DONE: DONE, languageWords: languageWords,
    styleWords: styleWords,
    hasEffects: hasEffects, effectsOf: effectsOf, imageSourceOf: imageSourceOf, mapCommand: mapCommand, product: product,
    singular: singular, needs: needs, numbers: numbers, finite: finite, domError: domError,
    fontSizeOf: fontSizeOf, computedValue: computedValue, parseColor: parseColor, computedColor: computedColor, commandsOf: commandsOf,
    isPath2D: function (value) { return path2ds.has(value); } };

  g.CanvasRenderingContext2D = Context2D;
  g.Path2D = Path2D;
  g.CanvasGradient = CanvasGradient;
  g.CanvasPattern = CanvasPattern;
})();
