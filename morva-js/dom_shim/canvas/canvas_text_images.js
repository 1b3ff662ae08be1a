// The 2D context's text, images and filters: `fillText`, `strokeText`, `measureText` (over the natives' shaped
// outlines and metrics), `drawImage`, the text settings the shaper reads, focus rings and the `filter` chain.
(function () {
  'use strict';
  var g = globalThis;
  var I = g.__morva_canvas2dInternals;
  if (!I || !I.proto) return;
  var proto = I.proto;
  var MAX_FILTERS = 64;

  function accessor(name, get, set) {
    Object.defineProperty(proto, name, {
      get: function () { return get(I.record(this).state); },
      set: function (value) {
        var r = I.record(this);
        set(r, value);
        I.keepFillHead(r);
      },
      enumerable: true,
      configurable: true,
    });
  }
  function keyword(name, list) {
    accessor(name, function (s) { return s[name]; }, function (r, value) {
      var t = String(value);
      if (list.indexOf(t) >= 0) r.state[name] = t;
    });
  }
  keyword('fontKerning', ['auto', 'normal', 'none']);
  keyword('fontStretch', ['ultra-condensed', 'extra-condensed', 'condensed', 'semi-condensed', 'normal',
    'semi-expanded', 'expanded', 'extra-expanded', 'ultra-expanded']);
  keyword('fontVariantCaps', ['normal', 'small-caps', 'all-small-caps', 'petite-caps', 'all-petite-caps',
    'unicase', 'titling-caps']);
  keyword('textRendering', ['auto', 'optimizeSpeed', 'optimizeLegibility', 'geometricPrecision']);
  accessor('lang', function (s) { return s.lang; }, function (r, value) { r.state.lang = String(value); });

  var SPACING_UNITS = { px: 1, pt: 4 / 3, rem: 16 };
  function spacing(name, key) {
    accessor(name, function (s) { return s[name]; }, function (r, value) {
      var m = /^\s*(-?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)(px|pt|em|rem)\s*$/i.exec(String(value));
      if (!m) return;
      var unit = m[2].toLowerCase();
      var pixels = Number(m[1]) * (unit === 'em' ? r.state.fontData.size : SPACING_UNITS[unit]);
      if (!isFinite(pixels)) return;
      r.state[name] = Number(m[1]) + unit;
      r.state[key] = pixels;
    });
  }
  spacing('letterSpacing', 'letter');
  spacing('wordSpacing', 'word');

  // ---- Text ----

  // The language "inherit" stands for: the canvas's lang, else the root's, else "en". It is read again only once
  // the language write count has moved (a lang attribute written anywhere, a document put in another's place), so
  // text drawn call after call asks no native for it.
  var languageWords = I.languageWords;
  function langOf(r) {
    return r.state.lang !== 'inherit' ? r.state.lang : whileCounted(languageWords, r.keptLang, r, inheritedLang);
  }
  // What `read` answers for `r`, read again only once the two-word count `words` has moved since `kept` took it;
  // the count is taken before the value is read, so that a change made during the read moves it past what was
  // seen. With no count, read each time.
  function whileCounted(words, kept, r, read) {
    if (!words) return read(r);
    var low = words[0], high = words[1];
    if (low === kept.low && high === kept.high && kept.value !== null) return kept.value;
    kept.low = low;
    kept.high = high;
    kept.value = read(r);
    return kept.value;
  }
  function inheritedLang(r) {
    var root = g.document && g.document.documentElement;
    return String((r.canvas && r.canvas.lang) || (root && root.lang) || 'en');
  }
  // The direction "inherit" stands for: the canvas's computed direction. It is read again only once the
  // computed-style count has moved (a write that makes style stale, a flush, a focus move), so text drawn call
  // after call reads no computed style.
  var styleWords = I.styleWords;
  function directionOf(r) {
    if (r.state.direction !== 'inherit') return r.state.direction;
    return whileCounted(styleWords, r.keptDirection, r, inheritedDirection);
  }
  function inheritedDirection(r) {
    return I.computedValue(r.canvas, 'direction') === 'rtl' ? 'rtl' : 'ltr';
  }
  function styleOf(r, direction, lang) {
    var s = r.state, f = s.fontData;
    return { families: f.families.slice(), size: f.size, weight: f.weight, italic: f.italic,
      direction: direction === undefined ? directionOf(r) : direction, align: s.textAlign,
      baseline: s.textBaseline, kerning: s.fontKerning, stretch: s.fontStretch, caps: s.fontVariantCaps,
      rendering: s.textRendering, letter: s.letter, word: s.word, lang: lang === undefined ? langOf(r) : lang };
  }
  // The text settings the natives have read, by their JSON: the index each is drawn by (-1 once the natives keep
  // no more, and the settings then go with each call). A state remembers the last settings it was drawn with.
  var keptStyles = new Map(), stylesFull = false;
  function keptStyle(r) {
    var s = r.state, f = s.fontData, direction = directionOf(r), lang = langOf(r);
    var k = s.textKept;
    if (k && k.font === s.font && k.size === f.size && k.weight === f.weight && k.italic === f.italic &&
        k.align === s.textAlign && k.baseline === s.textBaseline && k.kerning === s.fontKerning &&
        k.stretch === s.fontStretch && k.caps === s.fontVariantCaps && k.rendering === s.textRendering &&
        k.letter === s.letter && k.word === s.word && k.direction === direction && k.lang === lang) {
      return k;
    }
    var style = styleOf(r, direction, lang);
    var text = JSON.stringify(style);
    var index = keptStyles.get(text);
    if (index === undefined && stylesFull) index = -1;
    if (index === undefined) {
      var answer = JSON.parse(g.__morva_canvasPaths('textStyle', text));
      index = answer && typeof answer.value === 'number' ? answer.value : -1;
      // The map holds only what the natives keep, so it is bounded as they are; once they keep no more, they are
      // not asked again.
      if (index >= 0) keptStyles.set(text, index);
      else if (answer && answer.value === null) stylesFull = true;
    }
    s.textKept = { font: s.font, size: f.size, weight: f.weight, italic: f.italic, align: s.textAlign,
      baseline: s.textBaseline, kerning: s.fontKerning, stretch: s.fontStretch, caps: s.fontVariantCaps,
      rendering: s.textRendering, letter: s.letter, word: s.word, direction: direction, lang: lang, index: index,
      style: style };
    return s.textKept;
  }
  // The text, its font made ready. Its white space is made spaces by the natives, which shape every text.
  function prepare(r, text) {
    var prepared = String(text);
    if (typeof g.__morva_canvasUseFont === 'function') g.__morva_canvasUseFont(r.state.font, prepared);
    return prepared;
  }

  var METRICS = ['width', 'actualBoundingBoxLeft', 'actualBoundingBoxRight', 'actualBoundingBoxAscent',
    'actualBoundingBoxDescent', 'fontBoundingBoxAscent', 'fontBoundingBoxDescent', 'emHeightAscent',
    'emHeightDescent', 'hangingBaseline', 'alphabeticBaseline', 'ideographicBaseline'];
  var metricsOf = new WeakMap();
  function TextMetrics() { throw new TypeError('Illegal constructor'); }
  METRICS.forEach(function (name) {
    Object.defineProperty(TextMetrics.prototype, name, {
      get: function () {
        var m = metricsOf.get(this);
        if (!m) throw new TypeError('Illegal TextMetrics receiver');
        return m[name];
      },
      enumerable: true,
      configurable: true,
    });
  });
  Object.defineProperty(TextMetrics.prototype, Symbol.toStringTag, { value: 'TextMetrics', configurable: true });
  g.TextMetrics = TextMetrics;

  proto.measureText = function measureText(text) {
    var r = I.record(this);
    I.needs(arguments, 1);
    var metrics = Object.create(TextMetrics.prototype);
    // The metrics alone: the natives work the outlines' bounds out without sending the outlines.
    metricsOf.set(metrics, I.paths('measure', { text: prepare(r, text), style: styleOf(r) }).metrics);
    return metrics;
  };
  var NO_PATH = [];
  // The numbers of a text draw before the draw's own: settings index, x, y, maximum width, stroking.
  var TEXT_HEAD = 5;
  function drawText(ctx, args, stroking) {
    var r = I.record(ctx);
    I.needs(args, 3);
    var x = Number(args[1]), y = Number(args[2]);
    if (!I.finite(x, y)) return;
    var maxWidth = null;
    if (args.length > 3 && args[3] !== undefined) {
      maxWidth = Number(args[3]);
      if (!isFinite(maxWidth) || maxWidth <= 0) return;
    }
    var s = r.state;
    if (s.fontData.size === 0 || I.singular(s.transform)) return;
    // The native shapes, places and draws the outlines in one call (their path never comes back to the script);
    // on a refusal the steps run one at a time, so that the failing one throws as it would alone.
    // A draw in a plain colour goes as numbers beside the text's request, the rest as a record inside it.
    var text = prepare(r, args[0]);
    var kept = keptStyle(r);
    var plain = I.plainDraw(s, stroking);
    var reply;
    if (plain && kept.index >= 0) {
      // Kept settings by their index, and the text as it stands: no JSON either way.
      var numbers = I.drawNumbers(r, NO_PATH, 'nonzero', stroking, false, TEXT_HEAD);
      numbers[0] = kept.index;
      numbers[1] = x;
      numbers[2] = y;
      numbers[3] = maxWidth === null ? NaN : maxWidth;
      numbers[4] = stroking ? 1 : 0;
      reply = g.__morva_canvasPaths('textNumbers', text, numbers, r.node);
      if (reply === I.DONE && !stroking) return mirrorText(r, kept);
    } else {
      var request = { text: text, style: kept.style, node: r.node, x: x, y: y, maxWidth: maxWidth,
        stroking: stroking };
      var draw;
      if (plain) draw = I.drawNumbers(r, NO_PATH, 'nonzero', stroking, false);
      else request.draw = I.drawRecord(r, NO_PATH, 'nonzero', stroking, false);
      reply = g.__morva_canvasPaths('textDraw', JSON.stringify(request), draw);
    }
    if (reply === I.DONE) return;
    var drawn = JSON.parse(reply);
    if (drawn && !drawn.error) return;
    var answer = I.paths('text', { text: text, style: kept.style });
    var width = answer.metrics.width;
    var squeeze = maxWidth !== null && width > maxWidth ? maxWidth / width : 1;
    var placement = I.product(s.transform, [squeeze, 0, 0, 1, x, y]);
    var commands = answer.path.map(function (c) { return I.mapCommand(c, placement); });
    if (!commands.length) return;
    I.pathDraw(r, commands, 'nonzero', stroking, false, stroking ? placement : undefined);
  }
  // After a plain fill of text, the state it was drawn in, mirrored into the fields for the text native: the
  // settings index while it needs nothing of the script (a font that loads no face, the counts available) and,
  // for an inherited language or direction, the counts they were read under (-1 for a value the state sets).
  var TEXT_KEPT = I.TEXT_KEPT;
  function mirrorText(r, kept) {
    var s = r.state, f = r.path.fields, D = g.__morva_dom;
    var fontReady = typeof g.__morva_canvasUseFont !== 'function' ||
      (D && typeof D.canvasGenericFont === 'function' && D.canvasGenericFont(s.font));
    I.mirrored(r);
    f[TEXT_KEPT] = fontReady && languageWords && styleWords ? kept.index : -1;
    keptWords(f, TEXT_KEPT + 1, s.lang === 'inherit' ? r.keptLang : null);
    keptWords(f, TEXT_KEPT + 3, s.direction === 'inherit' ? r.keptDirection : null);
  }
  function keptWords(f, at, kept) {
    f[at] = kept ? kept.low : -1;
    f[at + 1] = kept ? kept.high : -1;
  }
  // The maximum width is optional, so it does not count in the methods' lengths; drawText reads it from arguments.
  proto.fillText = function fillText(text, x, y) { drawText(this, arguments, false); };
  proto.strokeText = function strokeText(text, x, y) { drawText(this, arguments, true); };
  // fillText as a native when the engine has one (`__morva_canvasTextNatives`): it draws plain text in the state
  // `mirrorText` left, and hands every other call to the script's method.
  var textNative = typeof g.__morva_canvasTextNatives === 'function' ?
    g.__morva_canvasTextNatives(proto.fillText) : null;
  if (textNative) {
    Object.defineProperty(textNative, 'name', { value: 'fillText', configurable: true });
    Object.defineProperty(textNative, 'length', { value: proto.fillText.length, configurable: true });
    proto.fillText = textNative;
  }

  // ---- Focus rings ----

  // A focused fallback element of the canvas gets a ring along the path: white 3 px under black 1 px.
  proto.drawFocusIfNeeded = function drawFocusIfNeeded(a, b) {
    var r = I.record(this);
    var explicit = I.isPath2D(a);
    I.needs(arguments, explicit ? 2 : 1);
    var element = explicit ? b : a;
    if (!element || element === r.canvas || typeof r.canvas.contains !== 'function' || !r.canvas.contains(element)) {
      return;
    }
    if (!g.document || g.document.activeElement !== element) return;
    var commands = I.commandsOf(r, explicit ? a : undefined);
    var quiet = { composite: 'source-over', shadow: [0, 0, 0, 0], blur: 0, offset: [0, 0], filters: [] };
    [[3, [1, 1, 1, 1]], [1, [0, 0, 0, 1]]].forEach(function (ring) {
      I.paths('draw', { node: r.node, draw: { path: commands, rule: 'nonzero',
        stroke: { width: ring[0], cap: 'round', join: 'round', miter: 10, dash: [], offset: 0 },
        transform: [1, 0, 0, 1, 0, 0], clips: r.state.clips.slice(), paint: { kind: 'solid', color: ring[1] },
        alpha: 1, clear: false, effects: quiet } });
    });
    if (typeof r.canvas.scrollIntoView === 'function') r.canvas.scrollIntoView({ block: 'nearest' });
  };

  // ---- Images ----

  // A draw of a decoded image with no clips and the plain effects (source-over, no shadow drawn, no filter) goes to
  // the natives as numbers in one kept buffer, which they copy at once: building its request and its text cost
  // more than drawing a picture of a few hundred pixels across.
  var IMAGE_NUMBER_COUNT = 20;
  var IMAGE_NUMBERS = new Float64Array(IMAGE_NUMBER_COUNT);
  // The image's token, the canvas's id, whether a crop follows, the crop, the destination, whether the image's own
  // size replaces the destination's, the transform, the global alpha and whether the draw is smoothed.
  function imageNumbers(token, id, crop, dest, intrinsic, s) {
    var n = IMAGE_NUMBERS, t = s.transform;
    n[0] = token;
    n[1] = id;
    n[2] = crop ? 1 : 0;
    n[3] = crop ? crop[0] : 0; n[4] = crop ? crop[1] : 0; n[5] = crop ? crop[2] : 0; n[6] = crop ? crop[3] : 0;
    n[7] = dest[0]; n[8] = dest[1]; n[9] = dest[2]; n[10] = dest[3];
    n[11] = intrinsic ? 1 : 0;
    n[12] = t[0]; n[13] = t[1]; n[14] = t[2]; n[15] = t[3]; n[16] = t[4]; n[17] = t[5];
    n[18] = s.globalAlpha;
    n[19] = s.imageSmoothingEnabled ? 1 : 0;
  }

  proto.drawImage = function drawImage(image) {
    var r = I.record(this);
    var count = arguments.length;
    if (count !== 3 && count !== 5 && count !== 9) throw new TypeError('Invalid drawImage overload');
    var source = I.imageSourceOf(image, 'Empty canvas image');
    if (!source) return;
    var v = Array.prototype.slice.call(arguments, 1).map(Number);
    if (!I.finite.apply(null, v)) return;
    var crop = null, dest = v, intrinsic = false;
    if (count === 3) {
      dest = [v[0], v[1], 0, 0];
      intrinsic = true;
    } else if (count === 9) {
      crop = v.slice(0, 4);
      dest = v.slice(4);
    }
    var s = r.state;
    if (typeof source.image === 'number' && s.clips.length === 0 && !I.hasEffects(s)) {
      imageNumbers(source.image, Number(r.snapshot.id), crop, dest, intrinsic, s);
      var reply = g.__morva_canvasPaths('imageNumbers', r.node, IMAGE_NUMBERS, IMAGE_NUMBER_COUNT);
      if (reply === undefined || reply === I.DONE) return;
      var answer = JSON.parse(reply);
      throw I.domError('Canvas path image failed', String(answer && answer.error));
    }
    I.paths('image', { source: source, node: r.node, id: Number(r.snapshot.id), crop: crop, dest: dest,
      intrinsic: intrinsic, transform: s.transform.slice(), clips: s.clips.slice(), alpha: s.globalAlpha,
      smooth: s.imageSmoothingEnabled, quality: s.imageSmoothingQuality, effects: I.effectsOf(s) });
  };

  // ---- Filters ----

  function unsupported(message) { return I.domError(message, 'NotSupportedError'); }
  var LENGTH_UNITS = { px: 1, pt: 4 / 3, pc: 16, in: 96, cm: 96 / 2.54, mm: 96 / 25.4, q: 96 / 101.6 };
  function length(text, r) {
    var m = /^(-?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)([a-z]*)$/i.exec(text);
    if (!m) return null;
    var n = Number(m[1]), unit = m[2].toLowerCase();
    if (unit === '') return n === 0 ? 0 : null;
    if (unit === 'ex' || unit === 'ch') throw unsupported('Canvas filter font-relative lengths require shared font metrics');
    if (unit === 'em') return n * I.fontSizeOf(r.canvas);
    if (unit === 'rem') return n * I.fontSizeOf(g.document && g.document.documentElement);
    return LENGTH_UNITS[unit] === undefined ? null : n * LENGTH_UNITS[unit];
  }
  var ANGLE_UNITS = { deg: Math.PI / 180, rad: 1, grad: Math.PI / 200, turn: 2 * Math.PI };
  function angle(text) {
    if (text === '') return 0;
    var m = /^(-?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)([a-z]*)$/i.exec(text);
    if (!m) return null;
    var n = Number(m[1]), unit = m[2].toLowerCase();
    if (unit === '') return n === 0 ? 0 : null;
    return ANGLE_UNITS[unit] === undefined ? null : n * ANGLE_UNITS[unit];
  }
  function amount(text) {
    if (text === '') return 1;
    var m = /^((?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)(%?)$/i.exec(text);
    if (!m) return null;
    return m[2] ? Number(m[1]) / 100 : Number(m[1]);
  }
  // The arguments of drop-shadow: lengths and at most one colour (which may hold spaces inside its parentheses).
  function shadowFilter(text, r) {
    var parts = text.match(/[a-z-]+\([^)]*\)|#[0-9a-f]+|[^\s]+/gi) || [];
    var lengths = [], color = null;
    for (var i = 0; i < parts.length; ++i) {
      var n = /^[-.\d]/.test(parts[i]) ? length(parts[i], r) : null;
      if (n !== null) {
        lengths.push(n);
        continue;
      }
      if (color) return null;
      color = I.parseColor(parts[i], r.canvas);
      if (!color) return null;
    }
    if (lengths.length < 2 || lengths.length > 3 || (lengths.length === 3 && lengths[2] < 0)) return null;
    if (!color) color = I.parseColor(I.computedColor(r.canvas), null) || [0, 0, 0, 1];
    return { kind: 'drop-shadow', value: lengths[2] || 0, offset: [lengths[0], lengths[1]], color: color };
  }
  // The filter list of a filter text, or null for a text the setter ignores.
  function parseFilters(text, r) {
    var out = [];
    var rest = text.trim();
    while (rest) {
      var m = /^([a-z-]+)\(/i.exec(rest);
      if (!m) return null;
      var depth = 0, end = -1;
      for (var i = m[0].length - 1; i < rest.length; ++i) {
        if (rest[i] === '(') ++depth;
        else if (rest[i] === ')' && --depth === 0) { end = i; break; }
      }
      if (end < 0) return null;
      var name = m[1].toLowerCase();
      var arg = rest.slice(m[0].length, end).trim();
      rest = rest.slice(end + 1).trim();
      if (name === 'url') throw unsupported('Canvas SVG filter references require the SVG filter-resource integration');
      if (/\b(calc|min|max|clamp)\s*\(/i.test(arg)) {
        throw unsupported('Canvas filter CSS math requires the shared CSS numeric-value evaluator');
      }
      var filter = null;
      if (name === 'blur') {
        var radius = arg === '' ? 0 : length(arg, r);
        if (radius !== null && radius >= 0) filter = { kind: 'blur', value: radius };
      } else if (name === 'drop-shadow') {
        filter = shadowFilter(arg, r);
      } else if (name === 'hue-rotate') {
        var turn = angle(arg);
        if (turn !== null) filter = { kind: 'hue-rotate', value: turn };
      } else if (['brightness', 'contrast', 'grayscale', 'invert', 'opacity', 'saturate', 'sepia'].indexOf(name) >= 0) {
        var value = amount(arg);
        if (value !== null) filter = { kind: name, value: value };
      }
      if (!filter) return null;
      out.push(Object.assign({ offset: [0, 0], color: [0, 0, 0, 0] }, filter));
    }
    return out;
  }
  accessor('filter', function (s) { return s.filter; }, function (r, value) {
    var text = String(value);
    if (text.trim() === 'none') {
      r.state.filter = 'none';
      r.state.filters = [];
      return;
    }
    var filters = parseFilters(text, r);
    if (!filters || !filters.length) return;
    if (filters.length > MAX_FILTERS) throw I.domError('Canvas filter chain limit', 'QuotaExceededError');
    r.state.filter = text;
    r.state.filters = filters;
  });
})();
