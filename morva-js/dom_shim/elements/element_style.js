// An element's inline style object over the style natives, and its `src` and `href` accessors, shared by every
// element object.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};

  var names = ['display', 'boxSizing', 'overflow', 'overflowX', 'overflowY', 'visibility', 'opacity', 'width',
    'height', 'minWidth', 'minHeight', 'maxWidth', 'maxHeight', 'flexDirection', 'flexWrap', 'flexGrow', 'flexShrink',
    'flexBasis',
    'flex', 'alignItems', 'alignSelf', 'alignContent', 'justifyContent', 'justifyItems', 'justifySelf', 'gap', 'rowGap',
    'columnGap', 'order', 'gridTemplateColumns', 'gridTemplateRows', 'gridAutoColumns', 'gridAutoRows', 'gridAutoFlow',
    'gridColumn', 'gridColumnStart', 'gridColumnEnd', 'gridRow', 'gridRowStart', 'gridRowEnd', 'margin', 'marginTop',
    'marginRight', 'marginBottom', 'marginLeft', 'padding', 'paddingTop', 'paddingRight', 'paddingBottom',
    'paddingLeft', 'border', 'borderColor', 'borderWidth', 'borderStyle', 'borderRadius', 'borderTop', 'borderBottom',
    'borderLeft', 'borderRight', 'color', 'backgroundColor', 'background', 'fontFamily', 'fontSize', 'fontWeight',
    'fontStyle', 'lineHeight', 'textAlign', 'textDecoration', 'whiteSpace', 'letterSpacing', 'wordSpacing',
    'textTransform', 'position', 'top', 'right', 'bottom', 'left', 'zIndex', 'cursor', 'pointerEvents', 'userSelect'];
  function cssName(name) {
    return name.replace(/[A-Z]/g, function (c) { return '-' + c.toLowerCase(); });
  }
  function text(value) { return value === null || value === undefined ? '' : String(value); }

  // The CSSOM's declaration interface, which inline and computed styles share.
  var Declaration = g.CSSStyleDeclaration;
  if (typeof Declaration !== 'function') {
    Declaration = function CSSStyleDeclaration() { throw new TypeError('Illegal constructor'); };
    Object.defineProperty(Declaration.prototype, Symbol.toStringTag,
      { value: 'CSSStyleDeclaration', configurable: true });
    g.CSSStyleDeclaration = Declaration;
  }
  // A declaration text cut at its top-level semicolons: one inside a string, url() or other function stays
  // (a data URL's ";base64,").
  function topLevelPieces(text) {
    var out = [];
    var depth = 0;
    var quote = '';
    var start = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text.charAt(i);
      if (quote) {
        if (c === '\\') i++;
        else if (c === quote) quote = '';
      } else if (c === '"' || c === "'") {
        quote = c;
      } else if (c === '(' || c === '[' || c === '{') {
        depth++;
      } else if ((c === ')' || c === ']' || c === '}') && depth > 0) {
        depth--;
      } else if (c === ';' && depth === 0) {
        out.push(text.slice(start, i));
        start = i + 1;
      }
    }
    out.push(text.slice(start));
    return out;
  }
  // The declarations of a style attribute's text, in order: [name, value, important].
  function pieces(cssText) {
    var out = [];
    topLevelPieces(String(cssText || '')).forEach(function (piece) {
      var colon = piece.indexOf(':');
      if (colon < 0) return;
      var name = piece.slice(0, colon).trim();
      var value = piece.slice(colon + 1).trim();
      var important = /\s*!\s*important$/i.exec(value);
      if (important) value = value.slice(0, important.index);
      if (name !== '') out.push([name.indexOf('--') === 0 ? name : name.toLowerCase(), value, !!important]);
    });
    return out;
  }
  function isIndex(key) { return typeof D.isArrayIndex === 'function' ? D.isArrayIndex(key) : /^\d+$/.test(key); }

  // ---- Shorthands ----
  // CSSOM keeps a declaration block of longhands: a shorthand written through setProperty, cssText or the style
  // attribute sets each of its longhands (those it leaves out take their initial values), and reads back from
  // them when every one is there with one priority, in the shortest form. Each component is checked with the
  // engine's own value parsers (CSS.supports).
  var WIDE = { initial: true, inherit: true, unset: true, revert: true, 'revert-layer': true };
  var SIDES = ['top', 'right', 'bottom', 'left'];
  function sided(prefix, suffix) { return SIDES.map(function (side) { return prefix + side + suffix; }); }
  // Longhands whose words a shorthand must tell apart more closely than the value parsers do.
  var IMAGE = /^(none|url\(|(repeating-)?(linear|radial|conic)-gradient\()/i;
  var WORD_FORMS = {
    'list-style-image': IMAGE,
    'background-image': IMAGE,
    'font-style': /^(normal|italic|oblique)$/i,
    'font-variant': /^(normal|small-caps)$/i,
    'font-weight': /^(normal|bold|bolder|lighter|\d+)$/i,
    'font-stretch': /^(normal|(ultra-|extra-|semi-)?(condensed|expanded)|\d+(\.\d+)?%)$/i,
    'background-repeat': /^(repeat|repeat-x|repeat-y|no-repeat|space|round)$/i,
    'background-attachment': /^(scroll|fixed|local)$/i,
  };
  function accepts(name, value) {
    // currentcolor is a color wherever a color is, whatever the value parsers take.
    if (/(^|-)color$/.test(name) && value.toLowerCase() === 'currentcolor') return true;
    var form = WORD_FORMS[name];
    if (form && !form.test(value) && !WIDE[value.toLowerCase()]) return false;
    var css = g.CSS;
    return !css || typeof css.supports !== 'function' || css.supports(name, value);
  }
  // The value's top-level words: white space inside parentheses or quotes does not split.
  function words(value) {
    var out = [];
    var current = '';
    var depth = 0;
    var quote = '';
    for (var i = 0; i < value.length; i++) {
      var c = value.charAt(i);
      if (quote) {
        if (c === quote) quote = '';
      } else if (c === '"' || c === "'") {
        quote = c;
      } else if (c === '(') {
        depth++;
      } else if (c === ')') {
        depth = Math.max(0, depth - 1);
      } else if (depth === 0 && /\s/.test(c)) {
        if (current !== '') out.push(current);
        current = '';
        continue;
      }
      current += c;
    }
    if (current !== '') out.push(current);
    return out;
  }
  // top, right, bottom, left from one to four words.
  var boxKind = {
    parse: function (longhands, parts) {
      if (parts.length < 1 || parts.length > 4) return null;
      var four = [parts[0], parts[1] || parts[0], parts[2] || parts[0], parts[3] || parts[1] || parts[0]];
      for (var i = 0; i < 4; i++) if (!accepts(longhands[i], four[i])) return null;
      return four;
    },
    serialize: function (values) {
      var t = values[0], r = values[1], b = values[2], l = values[3];
      if (l !== r) return [t, r, b, l].join(' ');
      if (b !== t) return [t, r, b].join(' ');
      return r !== t ? t + ' ' + r : t;
    },
  };
  var pairKind = {
    parse: function (longhands, parts) {
      if (parts.length < 1 || parts.length > 2) return null;
      var two = [parts[0], parts[1] || parts[0]];
      return accepts(longhands[0], two[0]) && accepts(longhands[1], two[1]) ? two : null;
    },
    serialize: function (values) { return values[0] === values[1] ? values[0] : values.join(' '); },
  };
  // Components in any order, each word going to the first longhand not yet given that takes it.
  function anyOrderKind(initials) {
    return {
      parse: function (longhands, parts) {
        if (parts.length < 1 || parts.length > longhands.length) return null;
        var values = longhands.map(function () { return null; });
        for (var i = 0; i < parts.length; i++) {
          var placed = false;
          for (var j = 0; j < longhands.length && !placed; j++) {
            if (values[j] === null && accepts(longhands[j], parts[i])) {
              values[j] = parts[i];
              placed = true;
            }
          }
          if (!placed) return null;
        }
        return values.map(function (v, k) { return v === null ? initials[k] : v; });
      },
      serialize: function (values) {
        var given = values.filter(function (v, k) { return v !== initials[k]; });
        return given.length === 0 ? values[0] : given.join(' ');
      },
    };
  }
  var borderSide = anyOrderKind(['medium', 'none', 'currentcolor']);
  var flexKind = {
    parse: function (longhands, parts) {
      if (parts.length === 1 && parts[0].toLowerCase() === 'none') return ['0', '0', 'auto'];
      if (parts.length === 1 && parts[0].toLowerCase() === 'auto') return ['1', '1', 'auto'];
      if (parts.length < 1 || parts.length > 3) return null;
      var numbers = [];
      var basis = null;
      for (var i = 0; i < parts.length; i++) {
        var number = /^[+]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(parts[i]);
        if (number && basis === null && numbers.length < 2) numbers.push(String(Number(parts[i])));
        else if (number && basis !== null && numbers.length === 1 && parts[i] !== '0') return null;
        else if (basis === null && accepts('flex-basis', parts[i])) basis = parts[i];
        else if (number && numbers.length < 2) numbers.push(String(Number(parts[i])));
        else return null;
      }
      if (numbers.length === 0) numbers.push('1');
      return [numbers[0], numbers.length > 1 ? numbers[1] : '1', basis === null ? '0%' : basis];
    },
    serialize: function (values) { return values.join(' '); },
  };
  // [ style || variant || weight || stretch ]? size [ / line-height ]? family
  var fontInitials = ['normal', 'normal', 'normal', 'normal', null, 'normal', null];
  var fontKind = {
    parse: function (longhands, parts, value) {
      var values = fontInitials.slice();
      var i = 0;
      for (; i < parts.length && i < 4; i++) {
        var word = parts[i];
        if (word.toLowerCase() === 'normal') continue;
        var slot = -1;
        for (var j = 0; j < 4 && slot < 0; j++) {
          if (values[j] === 'normal' && accepts(longhands[j], word) && !accepts('font-size', word)) slot = j;
        }
        if (slot < 0) break;
        values[slot] = word;
      }
      if (i >= parts.length) return null;
      var size = parts[i];
      var slash = size.indexOf('/');
      var height = null;
      if (slash >= 0) {
        height = size.slice(slash + 1);
        size = size.slice(0, slash);
      }
      if (!accepts('font-size', size)) return null;
      i++;
      if (height === '' || (height === null && parts[i] && parts[i].charAt(0) === '/')) {
        height = parts[i].slice(1);
        i++;
        if (height === '') height = parts[i++];
      }
      if (height !== null && !(height && accepts('line-height', height))) return null;
      var family = parts.slice(i).join(' ');
      if (family === '' || !accepts('font-family', family)) return null;
      values[4] = size;
      values[5] = height === null ? 'normal' : height;
      values[6] = family;
      return values;
    },
    serialize: function (values) {
      var lead = values.slice(0, 4).filter(function (v) { return v !== 'normal'; });
      var size = values[5] === 'normal' ? values[4] : values[4] + '/' + values[5];
      return lead.concat([size, values[6]]).join(' ');
    },
  };
  var backgroundKind = {
    parse: function (longhands, parts) {
      var values = [null, null, null, null, null];
      var rest = [];
      parts.forEach(function (word) {
        for (var j = 0; j < 4; j++) {
          if (values[j] === null && accepts(longhands[j], word)) {
            values[j] = word;
            return;
          }
        }
        rest.push(word);
      });
      if (rest.length > 0) {
        var position = rest.join(' ');
        if (!accepts('background-position', position)) return null;
        values[4] = position;
      }
      var initials = ['transparent', 'none', 'repeat', 'scroll', '0% 0%'];
      return values.map(function (v, k) { return v === null ? initials[k] : v; });
    },
    serialize: anyOrderKind(['transparent', 'none', 'repeat', 'scroll', '0% 0%']).serialize,
  };
  var SHORTHANDS = {
    margin: [boxKind, sided('margin-', '')],
    padding: [boxKind, sided('padding-', '')],
    inset: [boxKind, SIDES],
    'border-width': [boxKind, sided('border-', '-width')],
    'border-style': [boxKind, sided('border-', '-style')],
    'border-color': [boxKind, sided('border-', '-color')],
    'border-radius': [boxKind, ['border-top-left-radius', 'border-top-right-radius', 'border-bottom-right-radius',
      'border-bottom-left-radius']],
    gap: [pairKind, ['row-gap', 'column-gap']],
    overflow: [pairKind, ['overflow-x', 'overflow-y']],
    flex: [flexKind, ['flex-grow', 'flex-shrink', 'flex-basis']],
    'list-style': [anyOrderKind(['outside', 'none', 'disc']),
      ['list-style-position', 'list-style-image', 'list-style-type']],
    font: [fontKind, ['font-style', 'font-variant', 'font-weight', 'font-stretch', 'font-size', 'line-height',
      'font-family']],
    background: [backgroundKind, ['background-color', 'background-image', 'background-repeat',
      'background-attachment', 'background-position']],
    outline: [anyOrderKind(['currentcolor', 'none', 'medium']), ['outline-color', 'outline-style', 'outline-width']],
  };
  // The legacy page-break properties: names for the break properties' page values, which read back through
  // them but never stand in for them in a block's text.
  function legacyBreakKind(words) {
    return {
      parse: function (longhands, parts) {
        if (parts.length !== 1) return null;
        var word = parts[0].toLowerCase();
        if (!Object.prototype.hasOwnProperty.call(words, word)) return null;
        return [words[word]];
      },
      serialize: function (values) {
        for (var word in words) if (words[word] === values[0]) return word;
        return '';
      },
    };
  }
  var PAGE_BREAK = { auto: 'auto', always: 'page', avoid: 'avoid', left: 'left', right: 'right' };
  SHORTHANDS['page-break-before'] = [legacyBreakKind(PAGE_BREAK), ['break-before']];
  SHORTHANDS['page-break-after'] = [legacyBreakKind(PAGE_BREAK), ['break-after']];
  SHORTHANDS['page-break-inside'] = [legacyBreakKind({ auto: 'auto', avoid: 'avoid' }), ['break-inside']];
  var LEGACY = { 'page-break-before': true, 'page-break-after': true, 'page-break-inside': true };
  ['margin', 'padding', 'inset'].forEach(function (box) {
    var prefix = box === 'inset' ? 'inset-' : box + '-';
    ['inline', 'block'].forEach(function (axis) {
      SHORTHANDS[prefix + axis] = [pairKind, [prefix + axis + '-start', prefix + axis + '-end']];
    });
  });
  SIDES.forEach(function (side) {
    SHORTHANDS['border-' + side] = [borderSide, ['width', 'style', 'color'].map(function (part) {
      return 'border-' + side + '-' + part;
    })];
  });
  // border also resets border-image, which it cannot set: it reads back only while border-image is "none".
  var borderLonghands = [].concat(SHORTHANDS['border-width'][1], SHORTHANDS['border-style'][1],
    SHORTHANDS['border-color'][1], ['border-image']);
  // border: one side's value for all four.
  SHORTHANDS.border = [{
    parse: function (longhands, parts) {
      var side = borderSide.parse(['border-top-width', 'border-top-style', 'border-top-color'], parts);
      if (!side) return null;
      return longhands.map(function (name) {
        return name === 'border-image' ? 'none' : side[['width', 'style', 'color'].indexOf(name.split('-')[2])];
      });
    },
    serialize: function (values, longhands) {
      if (values[longhands.indexOf('border-image')] !== 'none') return '';
      var text = null;
      for (var i = 0; i < 4; i++) {
        var side = SIDES[i];
        var own = ['width', 'style', 'color'].map(function (part) {
          return values[longhands.indexOf('border-' + side + '-' + part)];
        });
        var serialized = borderSide.serialize(own);
        if (text !== null && serialized !== text) return '';
        text = serialized;
      }
      return text;
    },
  }, borderLonghands];
  // Which shorthands a longhand reads back through, the widest first.
  var PREFERENCE = ['border', 'border-width', 'border-style', 'border-color', 'border-top', 'border-right',
    'border-bottom', 'border-left'].concat(Object.keys(SHORTHANDS).filter(function (name) {
    return name.indexOf('border') !== 0 && !LEGACY[name];
  })).concat(['border-radius']);
  var covering = {};
  PREFERENCE.forEach(function (name) {
    SHORTHANDS[name][1].forEach(function (longhand) { (covering[longhand] = covering[longhand] || []).push(name); });
  });
  function isShorthand(name) { return Object.prototype.hasOwnProperty.call(SHORTHANDS, name); }
  var SUBSTITUTED = /\b(var|env)\(/i;
  // The longhand values of `value` for the shorthand; RAW for a value the engine takes that is kept whole (one
  // with var(), or a form the split here does not know); null for a value that is no value of the shorthand.
  var RAW = 'raw';
  function expand(name, value) {
    var entry = SHORTHANDS[name];
    var parts = words(value);
    if (parts.length === 1 && WIDE[parts[0].toLowerCase()]) {
      return entry[1].map(function () { return parts[0].toLowerCase(); });
    }
    if (SUBSTITUTED.test(value)) return RAW;
    if (parts.length === 0 || value.indexOf('!') >= 0) return null;
    var values = entry[0].parse(entry[1], parts, value);
    if (values) return values;
    return accepts(name, value) ? RAW : null;
  }
  // ---- Values as CSSOM serializes them ----
  // Numbers in their shortest form (".5em" is "0.5em", "-0" is "0", "+3" is "3"), strings in double quotes,
  // url() with a quoted URL and a counter() without its default style. Words, functions and white space stay as
  // written; a value with var(), env() or attr() keeps its text, as those are kept unparsed.
  var KEPT_WHOLE = /\b(var|env|attr)\(/i;
  var NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?/i;
  function serializedNumber(written) {
    var x = Number(written);
    if (!isFinite(x)) return written;
    if (x === 0) return '0';
    if (!/[.e]/i.test(written)) return Math.abs(x) < 1e15 ? String(x) : written;
    return String(Number(x.toPrecision(6)));
  }
  function quoted(content) { return '"' + content.replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"'; }
  // The string opening at `start` (a quote): its content with escapes taken out, and where it ends.
  function readString(value, start) {
    var quote = value.charAt(start);
    var content = '';
    var i = start + 1;
    for (; i < value.length && value.charAt(i) !== quote; i++) {
      var c = value.charAt(i);
      if (c === '\\' && i + 1 < value.length) {
        var next = value.charAt(i + 1);
        if (/[0-9a-f]/i.test(next)) {
          var hex = /^[0-9a-f]{1,6}\s?/i.exec(value.slice(i + 1))[0];
          var code = parseInt(hex, 16);
          content += code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)
            ? String.fromCodePoint(code) : '\ufffd';
          i += hex.length;
        } else if (next !== '\n') {
          content += next;
          i++;
        } else {
          i++;
        }
        continue;
      }
      content += c;
    }
    return { content: content, end: Math.min(i + 1, value.length) };
  }
  function identChar(c) { return /[A-Za-z0-9_\-\\#.]/.test(c) || c > '\x7f'; }
  function normalizedValue(value) {
    var out = '';
    for (var i = 0; i < value.length;) {
      var c = value.charAt(i);
      var before = i > 0 ? value.charAt(i - 1) : '';
      if (c === '"' || c === "'") {
        var string = readString(value, i);
        out += quoted(string.content);
        i = string.end;
        continue;
      }
      if (!identChar(before) && /^url\(/i.test(value.slice(i, i + 4))) {
        var close = value.indexOf(')', i + 4);
        var inner = value.slice(i + 4, close < 0 ? value.length : close).trim();
        var url = inner.charAt(0) === '"' || inner.charAt(0) === "'" ? readString(inner, 0).content : inner;
        out += 'url(' + quoted(url) + ')';
        i = close < 0 ? value.length : close + 1;
        continue;
      }
      var number = identChar(before) ? null : NUMBER.exec(value.slice(i));
      if (number && (c !== '.' || number[0].length > 1)) {
        out += serializedNumber(number[0]);
        i += number[0].length;
        continue;
      }
      out += c;
      i++;
    }
    return out.replace(/\bcounter\(\s*([^,()\s]+)\s*,\s*decimal\s*\)/gi, 'counter($1)');
  }
  var serialized = Object.create(null);
  var serializedCount = 0;
  // Properties of lengths alone, where a zero without a unit is the length 0px.
  var LENGTH_ONLY = /^(margin|padding|inset|top|right|bottom|left|width|height|gap|row-gap|column-gap|flex-basis|(min|max)-(width|height)|(margin|padding|inset)-.+|border(-.+)?-width|border(-.+)?-radius|letter-spacing|word-spacing|text-indent|font-size|outline-width|outline-offset|border-spacing|background-position|background-size)$/;
  function serializeValue(name, value) {
    if (value === '0' && LENGTH_ONLY.test(name)) return '0px';
    // Keywords read back in lower case, as the engine keeps them.
    if (/[A-Z]/.test(value) && typeof g.__morva_css_lower_keyword_case === 'function') {
      value = g.__morva_css_lower_keyword_case(name, value);
    }
    if (name.indexOf('--') === 0 || KEPT_WHOLE.test(value) || !/['"\d]|url\(|counter\(/i.test(value)) return value;
    if (value in serialized) return serialized[value];
    if (serializedCount >= 1024) {
      serialized = Object.create(null);
      serializedCount = 0;
    }
    serializedCount++;
    return (serialized[value] = normalizedValue(value));
  }
  // Whether a longhand takes a value, remembered: a block is read again on every property read.
  var accepted = Object.create(null);
  var acceptedCount = 0;
  function acceptsLonghand(name, value) {
    if (name.indexOf('--') === 0 || SUBSTITUTED.test(value)) return true;
    // What border resets border-image to reads back.
    if (name === 'border-image' && (value === 'none' || WIDE[value.toLowerCase()])) return true;
    var key = name + ':' + value;
    if (key in accepted) return accepted[key];
    if (acceptedCount >= 1024) {
      accepted = Object.create(null);
      acceptedCount = 0;
    }
    acceptedCount++;
    return (accepted[key] = accepts(name, value));
  }
  // Writes a shorthand's value into a block: its longhands, or the shorthand whole in place of them.
  function putShorthand(block, name, values, important) {
    var longhands = SHORTHANDS[name][1];
    if (values === RAW) return false;
    for (var i = block.length - 1; i >= 0; i--) if (block[i][0] === name) block.splice(i, 1);
    longhands.forEach(function (longhand, i) { put(block, longhand, values[i], important); });
    return true;
  }
  function putRaw(block, name, value, important) {
    var longhands = SHORTHANDS[name][1];
    for (var i = block.length - 1; i >= 0; i--) if (longhands.indexOf(block[i][0]) >= 0) block.splice(i, 1);
    put(block, name, value, important);
  }
  function lowerName(name) {
    var trimmed = String(name).trim();
    return trimmed.indexOf('--') === 0 ? trimmed : trimmed.toLowerCase();
  }
  // Sets one declaration of a block ([name, value, important] in order): in place when the name is there, or,
  // while a text is read, after the others (a later declaration of a property takes the later place).
  var reading = false;
  function put(block, name, value, important) {
    for (var i = 0; i < block.length; i++) {
      if (block[i][0] !== name) continue;
      if (!reading) {
        block[i] = [name, value, important];
        return;
      }
      // A declaration without "!important" does not take the place of one with it.
      if (block[i][2] && !important) return;
      block.splice(i, 1);
      break;
    }
    block.push([name, value, important]);
  }
  // The declaration block of a style text: shorthands expanded, declarations with values their property does not
  // take (or of no property the engine knows) dropped, as CSSOM's parse of a declaration block drops them.
  // Blocks read, by text: a style is read again on every property read, mostly from a text it had before. Each
  // caller gets its own copy of the list (the declarations in it are replaced, never changed in place).
  var blocks = Object.create(null);
  var blockCount = 0;
  function blockOf(text) {
    var key = String(text);
    var known = blocks[key];
    if (known) return known.slice();
    var block = [];
    reading = true;
    try {
      readInto(block, key);
    } finally {
      reading = false;
    }
    if (blockCount >= 256) {
      blocks = Object.create(null);
      blockCount = 0;
    }
    blockCount++;
    blocks[key] = block;
    return block.slice();
  }
  function readInto(block, text) {
    pieces(text).forEach(function (d) {
      if (!isShorthand(d[0])) {
        if (d[1] !== '' && acceptsLonghand(d[0], d[1])) put(block, d[0], serializeValue(d[0], d[1]), d[2]);
        return;
      }
      var values = expand(d[0], d[1]);
      if (!values) return;
      if (values !== RAW) values = values.map(function (v, i) { return serializeValue(SHORTHANDS[d[0]][1][i], v); });
      if (!putShorthand(block, d[0], values, d[2])) putRaw(block, d[0], serializeValue(d[0], d[1]), d[2]);
    });
    return block;
  }
  function find(block, name) {
    for (var i = 0; i < block.length; i++) if (block[i][0] === name) return block[i];
    return null;
  }
  // A shorthand's value from the block: empty unless every longhand is there with one priority.
  function shorthandValue(block, name) {
    var entry = SHORTHANDS[name];
    var kept = find(block, name);
    if (kept) return { value: kept[1], important: kept[2] };
    var values = [];
    var important = null;
    for (var i = 0; i < entry[1].length; i++) {
      var d = find(block, entry[1][i]);
      if (!d || (important !== null && important !== d[2])) return null;
      important = d[2];
      values.push(d[1]);
    }
    var wide = values.filter(function (v) { return WIDE[v]; }).length;
    if (wide > 0) return wide === values.length && values.every(function (v) { return v === values[0]; })
      ? { value: values[0], important: important } : null;
    var value = entry[0].serialize(values, entry[1]);
    return value ? { value: value, important: important } : null;
  }
  // CSSOM, "serialize a CSS declaration block": longhands a shorthand covers whole go out as that shorthand.
  function blockText(block) {
    var done = {};
    var out = [];
    block.forEach(function (d) {
      if (done[d[0]]) return;
      var candidates = covering[d[0]] || [];
      for (var i = 0; i < candidates.length; i++) {
        // A shorthand kept whole goes out at its own place; a longhand after it goes out on its own.
        if (find(block, candidates[i])) continue;
        var whole = shorthandValue(block, candidates[i]);
        if (!whole) continue;
        SHORTHANDS[candidates[i]][1].forEach(function (longhand) { done[longhand] = true; });
        out.push(candidates[i] + ': ' + whole.value + (whole.important ? ' !important' : '') + ';');
        return;
      }
      done[d[0]] = true;
      out.push(d[0] + ': ' + d[1] + (d[2] ? ' !important' : '') + ';');
    });
    return out.join(' ');
  }
  // Whether a write of `name` needs the block rather than the engine's own write of that one declaration: the
  // text has a priority, or a declaration other than `name` that shares a longhand with it.
  function needsBlock(text, name) {
    if (text.indexOf('!') >= 0) return true;
    if (!isShorthand(name)) {
      var names = covering[name] || [];
      for (var i = 0; i < names.length; i++) if (text.indexOf(names[i]) >= 0) return true;
      return false;
    }
    var own = SHORTHANDS[name][1];
    return pieces(text).some(function (d) {
      if (d[0] === name) return false;
      if (own.indexOf(d[0]) >= 0) return true;
      return isShorthand(d[0]) && SHORTHANDS[d[0]][1].some(function (longhand) { return own.indexOf(longhand) >= 0; });
    });
  }

  // What the rule styles of the CSSOM read their declarations with.
  D.declarationBlock = { blockOf: blockOf, blockText: blockText, find: find, isShorthand: isShorthand,
    shorthandValue: shorthandValue, expand: expand, acceptsLonghand: acceptsLonghand,
    serializeValue: serializeValue };

  function makeStyle(el) {
    var id = function () { return el.__node_id; };
    var style = Object.create(Declaration.prototype);
    function rawText() { return text(D.callNative('__morva_style_getCssText', [id()], '')); }
    function declared() { return blockOf(rawText()); }
    function writeBlock(block) { D.callNative('__morva_style_setCssText', [id(), blockText(block)], undefined); }
    Object.assign(style, {
      getPropertyValue: function (name) {
        var wanted = lowerName(name);
        var block = declared();
        if (isShorthand(wanted)) {
          var whole = shorthandValue(block, wanted);
          return whole ? whole.value : '';
        }
        var declaration = find(block, wanted);
        return declaration ? declaration[1] : '';
      },
      getPropertyPriority: function (name) {
        var wanted = lowerName(name);
        var block = declared();
        if (isShorthand(wanted)) {
          var whole = shorthandValue(block, wanted);
          return whole && whole.important ? 'important' : '';
        }
        var declaration = find(block, wanted);
        return declaration && declaration[2] ? 'important' : '';
      },
      item: function (index) {
        var declaration = declared()[Number(index) >>> 0];
        return declaration ? declaration[0] : '';
      },
      // A priority other than "" or "important" (in any case) leaves the declaration as it was.
      setProperty: function (name, value, priority) {
        var v = text(value).trim();
        var important = text(priority).toLowerCase();
        if (important !== '' && important !== 'important') return;
        if (v === '') {
          style.removeProperty(name);
          return;
        }
        // A priority belongs in its own argument: in the value it makes a value no property takes.
        if (/!\s*important$/i.test(v)) return;
        var wanted = lowerName(name);
        var raw = rawText();
        if (important === '' && !LEGACY[wanted] && !needsBlock(raw, wanted) &&
          (!isShorthand(wanted) || expand(wanted, v))) {
          // One declaration that shares no longhand with the others: the engine's own write, which applies it at
          // once; a shorthand stays whole in the text and reads back through its longhands.
          D.callNative('__morva_style_set', [id(), String(name), v], undefined);
          return;
        }
        var block = blockOf(raw);
        if (isShorthand(wanted)) {
          var values = expand(wanted, v);
          if (!values) return;
          if (!putShorthand(block, wanted, values, !!important)) putRaw(block, wanted, v, !!important);
        } else {
          if (!acceptsLonghand(wanted, v)) return;
          put(block, wanted, v, !!important);
        }
        writeBlock(block);
      },
      removeProperty: function (name) {
        var wanted = lowerName(name);
        var old = style.getPropertyValue(wanted);
        var raw = rawText();
        if (!needsBlock(raw, wanted)) {
          D.callNative('__morva_style_remove', [id(), String(name)], undefined);
          return old;
        }
        var gone = isShorthand(wanted) ? SHORTHANDS[wanted][1].concat([wanted]) : [wanted];
        var block = blockOf(raw);
        var kept = block.filter(function (d) { return gone.indexOf(d[0]) < 0; });
        if (kept.length !== block.length) writeBlock(kept);
        return old;
      },
    });
    Object.defineProperty(style, 'length', { get: function () { return declared().length; }, enumerable: true });
    Object.defineProperty(style, 'cssFloat', {
      get: function () { return style.getPropertyValue('float'); },
      set: function (value) { style.setProperty('float', value); },
      enumerable: true,
    });
    Object.defineProperty(style, 'cssText', {
      get: function () { return blockText(declared()); },
      set: function (value) { writeBlock(blockOf(text(value))); },
      enumerable: true,
    });
    names.forEach(function (name) {
      var css = cssName(name);
      Object.defineProperty(style, name, {
        get: function () { return style.getPropertyValue(css); },
        set: function (value) { style.setProperty(css, value); },
        enumerable: true,
      });
    });
    if (typeof Proxy !== 'function') return style;
    return new Proxy(style, {
      get: function (target, name) {
        if (typeof name !== 'string' || name in target) return target[name];
        if (isIndex(name)) {
          var declaration = declared()[Number(name)];
          return declaration ? declaration[0] : undefined;
        }
        return target.getPropertyValue(name.indexOf('-') >= 0 ? name : cssName(name));
      },
      set: function (target, name, value) {
        if (typeof name !== 'string') {
          target[name] = value;
          return true;
        }
        if (name in target) {
          var descriptor = Object.getOwnPropertyDescriptor(target, name);
          if (descriptor && descriptor.set) descriptor.set.call(target, value);
          else if (!descriptor || !descriptor.get) target[name] = value;
          return true;
        }
        if (isIndex(name)) return true;
        target.setProperty(name.indexOf('-') >= 0 ? name : cssName(name), value);
        return true;
      },
      has: function (target, name) {
        if (typeof name !== 'string') return name in target;
        return Object.prototype.hasOwnProperty.call(target, name) || target.getPropertyValue(cssName(name)) !== '';
      },
    });
  }

  function urlAccessor(name) {
    return {
      get: function () {
        var value = this.getAttribute(name);
        if (value === null || value === undefined) return '';
        try {
          var base = g.window && g.window.location ? g.window.location.href : undefined;
          if (base === undefined) return value;
          return new URL(value, base).href;
        } catch (e) {
          return value;
        }
      },
      set: function (value) {
        if (value === null || value === undefined) this.removeAttribute(name);
        else this.setAttribute(name, String(value));
      },
      enumerable: true,
      configurable: true,
    };
  }
  var members = {
    style: {
      get: function () {
        if (!this.__morva_style_proxy) {
          Object.defineProperty(this, '__morva_style_proxy',
            { value: makeStyle(this), writable: true, configurable: true });
        }
        return this.__morva_style_proxy;
      },
      set: function (value) { this.style.cssText = value; },
      enumerable: true,
      configurable: true,
    },
    src: urlAccessor('src'),
    href: urlAccessor('href'),
  };

  D.shareMembers(['Element'], members);
})();
