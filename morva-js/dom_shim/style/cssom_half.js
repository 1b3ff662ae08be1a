// The style-sheet object model over the __morva_cssom_* natives: `document.styleSheets`,
// `document.adoptedStyleSheets`, constructable `CSSStyleSheet`, rule lists, style and media rules with their
// declarations, and the `sheet` of style elements. The objects keep no copy of a sheet: every read asks the
// natives, so they always show the document's current rules, and every edit goes through the document.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom || (g.__morva_dom = {});

  function hidden(object, name, value) {
    Object.defineProperty(object, name, { value: value, writable: true, configurable: true, enumerable: false });
  }
  function getter(object, name, get, set) {
    Object.defineProperty(object, name, { get: get, set: set, configurable: true, enumerable: true });
  }
  // An attribute or method of a rule or sheet object as its interface holds it: on the prototype (where scripts
  // and feature tests look for it), reading the object's own state through `this`.
  function slots(object) {
    if (!Object.prototype.hasOwnProperty.call(object, '__morva_members')) hidden(object, '__morva_members', {});
    return object.__morva_members;
  }
  function slotOf(object, name) {
    var own = object && object.__morva_members;
    return own && Object.prototype.hasOwnProperty.call(own, name) ? own[name] : null;
  }
  function member(object, name, get, set, proto) {
    slots(object)[name] = { get: get, set: set };
    var holder = proto || Object.getPrototypeOf(object);
    var existing = Object.getOwnPropertyDescriptor(holder, name);
    if (existing && existing.get && existing.get.__morva_member) return;
    var read = function () {
      var slot = slotOf(this, name);
      return slot ? slot.get.call(this) : undefined;
    };
    hidden(read, '__morva_member', true);
    Object.defineProperty(holder, name, {
      get: read,
      set: function (value) {
        var slot = slotOf(this, name);
        if (slot && slot.set) slot.set.call(this, value);
      },
      configurable: true,
      enumerable: true,
    });
  }
  function method(object, name, fn) {
    slots(object)[name] = { get: fn };
    var holder = Object.getPrototypeOf(object);
    var existing = Object.getOwnPropertyDescriptor(holder, name);
    if (existing && typeof existing.value === 'function' && existing.value.__morva_member) return;
    var call = function () {
      var slot = slotOf(this, name);
      if (!slot) throw new TypeError('Illegal invocation');
      return slot.get.apply(this, arguments);
    };
    hidden(call, '__morva_member', true);
    hidden(holder, name, call);
  }
  function ruleBase() { return g.CSSRule && g.CSSRule.prototype; }
  function element(id) {
    return typeof D.getOrCreateElement === 'function' ? D.getOrCreateElement(String(id)) : null;
  }
  function isIndexKey(key) {
    return typeof key === 'string' && /^(0|[1-9][0-9]*)$/.test(key);
  }
  // Indexed access through a proxy where the engine has one: only canonical non-negative integer texts.
  function indexed(list, item) {
    if (typeof Proxy !== 'function') return list;
    return new Proxy(list, {
      get: function (target, key, receiver) {
        return isIndexKey(key) ? (item(Number(key)) || undefined) : Reflect.get(target, key, receiver);
      },
      has: function (target, key) {
        return isIndexKey(key) ? item(Number(key)) !== null : Reflect.has(target, key);
      },
    });
  }
  function iterable(list, length, item) {
    hidden(list, 'forEach', function (fn, thisArg) {
      for (var i = 0, n = length(); i < n; i++) fn.call(thisArg, item(i), i, list);
    });
    hidden(list, Symbol.iterator, function () {
      var i = 0;
      return {
        next: function () {
          return i < length() ? { value: item(i++), done: false } : { value: undefined, done: true };
        },
      };
    });
  }
  // CSSOM's MediaList over a media text: `writeText` stores a new text (none for a list that cannot change).
  var MediaList = g.MediaList;
  if (typeof MediaList !== 'function') {
    MediaList = function MediaList() { throw new TypeError('Illegal constructor'); };
    Object.defineProperty(MediaList.prototype, Symbol.toStringTag, { value: 'MediaList', configurable: true });
    g.MediaList = MediaList;
  }
  // Whether a query (white space collapsed) reads as a media query: "[not|only] type [and (...)]*", or
  // parenthesised conditions joined by "and" or "or", each perhaps after "not". What is inside the parentheses
  // is not judged: an unknown feature is a query that matches nothing, not an invalid one.
  var TYPED_QUERY = /^((only|not) )?(?!(and|or|not|only|layer)$)[a-z_-][a-z0-9_-]*( and (not )?\(\))*$/;
  var CONDITION_QUERY = /^(not )?\(\)( (and|or) (not )?\(\))*$/;
  function validQuery(query) {
    var text = query.toLowerCase();
    var flat = '';
    var depth = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text.charAt(i);
      if (c === '(') {
        if (depth++ === 0) flat += '(';
      } else if (c === ')') {
        if (depth === 0) return false;
        if (--depth === 0) flat += ')';
      } else if (depth === 0) {
        flat += c;
      }
    }
    return depth === 0 && (TYPED_QUERY.test(flat) || CONDITION_QUERY.test(flat));
  }
  // A media query as CSSOM serializes it: the media type, keywords and feature names in lower case, ": " after a
  // feature name, no white space inside the parentheses' edges, and a leading "all and " left out.
  function serializedQuery(query) {
    var out = '';
    var depth = 0;
    var inName = false;
    for (var i = 0; i < query.length; i++) {
      var c = query.charAt(i);
      if (c === ' ') {
        if (out !== '' && out.slice(-1) !== ' ' && out.slice(-1) !== '(') out += ' ';
        continue;
      }
      if (c === '(') {
        depth++;
        inName = true;
      } else if (c === ')') {
        if (out.slice(-1) === ' ') out = out.slice(0, -1);
        depth = Math.max(0, depth - 1);
        inName = false;
      } else if (c === ':' && depth > 0 && inName) {
        if (out.slice(-1) === ' ') out = out.slice(0, -1);
        out += ': ';
        inName = false;
        continue;
      }
      out += depth === 0 || inName ? c.toLowerCase() : c;
    }
    out = out.trim();
    return out.indexOf('all and ') === 0 ? out.slice(8) : out;
  }
  // The queries of a media text; one that is not a media query reads as "not all", as CSSOM's media lists do.
  function mediaQueries(text) {
    return String(text || '').split(',').map(function (q) { return q.trim().replace(/\s+/g, ' '); })
      .filter(function (q) { return q !== ''; })
      .map(function (q) { return validQuery(q) ? serializedQuery(q) : 'not all'; });
  }
  function mediaList(textOf, writeText) {
    var list = Object.create(MediaList.prototype);
    function queries() { return mediaQueries(textOf()); }
    function write(items) { if (writeText) writeText(items.join(', ')); }
    getter(list, 'mediaText', function () { return queries().join(', '); },
      function (value) { write(mediaQueries(value === null ? '' : value)); });
    getter(list, 'length', function () { return queries().length; });
    hidden(list, 'item', function (i) {
      var item = queries()[Number(i) >>> 0];
      return item === undefined ? null : item;
    });
    hidden(list, 'appendMedium', function (medium) {
      if (arguments.length === 0) throw new TypeError("Failed to execute 'appendMedium': 1 argument required");
      var items = queries();
      var text = mediaQueries(medium)[0];
      if (text === undefined || items.indexOf(text) >= 0) return;
      items.push(text);
      write(items);
    });
    hidden(list, 'deleteMedium', function (medium) {
      if (arguments.length === 0) throw new TypeError("Failed to execute 'deleteMedium': 1 argument required");
      var items = queries();
      var text = mediaQueries(medium)[0];
      var at = text === undefined ? -1 : items.indexOf(text);
      if (at < 0) throw new g.DOMException('Failed to delete the medium: not in the list.', 'NotFoundError');
      items.splice(at, 1);
      write(items);
    });
    hidden(list, 'toString', function () { return list.mediaText; });
    return indexed(list, function (i) { return list.item(i); });
  }

  if (typeof g.CSSRule !== 'function') g.CSSRule = function CSSRule() {};
  // The rule type constants, read-only on the interface object and its prototype alike.
  var kinds = { STYLE_RULE: 1, CHARSET_RULE: 2, IMPORT_RULE: 3, MEDIA_RULE: 4, FONT_FACE_RULE: 5, PAGE_RULE: 6,
    KEYFRAMES_RULE: 7, KEYFRAME_RULE: 8, MARGIN_RULE: 9, NAMESPACE_RULE: 10, COUNTER_STYLE_RULE: 11,
    SUPPORTS_RULE: 12, FONT_FEATURE_VALUES_RULE: 14 };
  Object.keys(kinds).forEach(function (name) {
    [g.CSSRule, g.CSSRule.prototype].forEach(function (target) {
      var own = Object.getOwnPropertyDescriptor(target, name);
      if (own && !own.configurable) return;
      Object.defineProperty(target, name, { value: kinds[name], writable: false, enumerable: true, configurable: false });
    });
  });
  // Interface objects by their names, each after the one it inherits from (CSSRule where none is named).
  var ruleInterfaces = [['CSSRuleList'], ['StyleSheetList'], ['CSSStyleRule'], ['CSSImportRule'],
    ['CSSNamespaceRule'], ['CSSGroupingRule'], ['CSSConditionRule', 'CSSGroupingRule'],
    ['CSSMediaRule', 'CSSConditionRule'], ['CSSSupportsRule', 'CSSConditionRule'],
    ['CSSContainerRule', 'CSSConditionRule'], ['CSSPropertyRule'],
    ['CSSLayerBlockRule', 'CSSGroupingRule'], ['CSSLayerStatementRule'], ['CSSFontFaceRule'],
    ['CSSKeyframesRule'], ['CSSKeyframeRule']];
  ruleInterfaces.forEach(function (entry) {
    var name = entry[0];
    if (typeof g[name] === 'function') return;
    var ctor = function () { throw new TypeError('Illegal constructor'); };
    Object.defineProperty(ctor, 'name', { value: name, configurable: true });
    if (/Rule$/.test(name)) {
      var base = entry[1] ? g[entry[1]] : g.CSSRule;
      ctor.prototype = Object.create(base.prototype,
        { constructor: { value: ctor, writable: true, configurable: true } });
    }
    Object.defineProperty(ctor.prototype, Symbol.toStringTag, { value: name, configurable: true });
    g[name] = ctor;
  });

  var constructedMedia = Object.create(null);
  function metadata(id) {
    var parsed = null;
    var text = g.__morva_cssom_sheetMetadataJson(id);
    if (typeof text === 'string') {
      try { parsed = JSON.parse(text); } catch (e) { parsed = null; }
    }
    var m = parsed && typeof parsed === 'object' ? parsed : {};
    return {
      href: typeof m.href === 'string' ? m.href : null,
      media: typeof m.media === 'string' ? m.media : '',
      title: typeof m.title === 'string' && m.title !== '' ? m.title : null,
      type: typeof m.type_attr === 'string' ? m.type_attr : 'text/css',
      disabled: m.disabled === true,
      constructed: m.constructed === true,
    };
  }
  function ruleRecord(id, path) {
    var text = g.__morva_cssom_ruleJson(id, path);
    if (typeof text === 'string' && text !== '') {
      try {
        var parsed = JSON.parse(text);
        if (parsed && typeof parsed === 'object') return parsed;
      } catch (e) { /* read the rule text instead */ }
    }
    var css = String(g.__morva_cssom_ruleText(id, path) || '');
    var open = css.indexOf('{');
    var close = css.lastIndexOf('}');
    return {
      css_text: css,
      selector_text: open >= 0 ? css.slice(0, open).trim() : css.trim(),
      style_text: open >= 0 && close > open ? css.slice(open + 1, close).trim() : '',
      type_name: 'style', condition_text: '', rules: [],
    };
  }
  // An index argument as WebIDL's unsigned long reads it (0 when omitted).
  function ruleIndex(index) { return index === undefined ? 0 : Number(index) >>> 0; }
  // A rule edit the natives refused, as the DOMException CSSOM names: an index past the list, a text that is not
  // one rule, a rule that may not stand there.
  var EDIT_ERRORS = [
    [/out of bounds/, 'IndexSizeError'],
    [/^Only basic style rules are supported inside/, 'HierarchyRequestError'],
    [/^An @namespace rule cannot be added/, 'InvalidStateError'],
    [/^(An @import rule|An @namespace rule|A rule cannot come before)/, 'HierarchyRequestError'],
    [/^(Only basic style rules|Cannot insert an empty|A constructed sheet takes no @import)/, 'SyntaxError'],
  ];
  function ruleEdit(run) {
    try {
      return run();
    } catch (e) {
      var message = e && e.message !== undefined ? String(e.message) : String(e);
      var known = EDIT_ERRORS.find(function (entry) { return entry[0].test(message); });
      if (!known || typeof g.DOMException !== 'function') throw e;
      throw new g.DOMException(message, known[1]);
    }
  }

  function declarationPieces(text) {
    return String(text || '').split(';').filter(function (piece) { return piece.trim() !== ''; });
  }
  function declarations(id, path, rule, fontFace) {
    var style = Object.create(g.CSSStyleDeclaration ? g.CSSStyleDeclaration.prototype : Object.prototype);
    getter(style, 'parentRule', function () { return rule || null; });
    function text() { return String(ruleRecord(id, path).style_text || ''); }
    // The block of longhands a style or keyframe rule's declarations make; nothing for a font face's descriptors.
    function block() {
      var B = (g.__morva_dom || {}).declarationBlock;
      return B && !fontFace ? B.blockOf(text()) : null;
    }
    getter(style, 'cssText', function () {
      var longhands = block();
      return longhands ? g.__morva_dom.declarationBlock.blockText(longhands) : text();
    }, function (value) {
      var B = (g.__morva_dom || {}).declarationBlock;
      var written = B && !fontFace ? B.blockText(B.blockOf(String(value))) : String(value);
      g.__morva_cssom_setRuleStyleText(id, path, written);
    });
    getter(style, 'length', function () {
      var longhands = block();
      return longhands ? longhands.length : declarationPieces(text()).length;
    });
    // The declared value of a property, its "!important" apart; null when the rule does not declare it.
    function declared(name) {
      var wanted = String(name).trim().toLowerCase();
      var pieces = declarationPieces(text());
      for (var i = 0; i < pieces.length; i++) {
        var colon = pieces[i].indexOf(':');
        if (colon < 0 || pieces[i].slice(0, colon).trim().toLowerCase() !== wanted) continue;
        var value = pieces[i].slice(colon + 1).trim();
        var important = /\s*!\s*important$/i.exec(value);
        if (important) value = value.slice(0, important.index);
        var B = (g.__morva_dom || {}).declarationBlock;
        return { value: B ? B.serializeValue(wanted, value) : value, important: !!important };
      }
      return null;
    }
    // A property read from the rule's declarations as a block of longhands: a longhand of a shorthand it declares
    // and a shorthand whose longhands it declares read as the later declarations left them.
    function fromBlock(longhands, name) {
      var B = g.__morva_dom.declarationBlock;
      var wanted = String(name).trim();
      if (wanted.indexOf('--') !== 0) wanted = wanted.toLowerCase();
      if (B.isShorthand(wanted)) return B.shorthandValue(longhands, wanted);
      var found = B.find(longhands, wanted);
      return found ? { value: found[1], important: found[2] } : null;
    }
    function lookUp(name) {
      var longhands = block();
      return longhands ? fromBlock(longhands, name) : declared(name);
    }
    hidden(style, 'getPropertyValue', function (name) {
      var found = lookUp(name);
      return found ? found.value : '';
    });
    hidden(style, 'getPropertyPriority', function (name) {
      var found = lookUp(name);
      return found && found.important ? 'important' : '';
    });
    hidden(style, 'setProperty', function (name, value, priority) {
      var text = value === null || value === undefined ? '' : String(value);
      var important = priority === null || priority === undefined ? '' : String(priority);
      // A priority other than "important" (in any case) leaves the declaration as it is; an empty value removes it.
      if (important !== '' && important.toLowerCase() !== 'important') return;
      if (text === '') {
        style.removeProperty(name);
        return;
      }
      // A value its property does not take leaves the rule as it was; a font face's descriptors are no properties.
      var B = (g.__morva_dom || {}).declarationBlock;
      var wanted = String(name).trim().toLowerCase();
      if (B && !fontFace && !(B.isShorthand(wanted) ? B.expand(wanted, text.trim()) : B.acceptsLonghand(wanted,
        text.trim()))) {
        return;
      }
      g.__morva_cssom_setRuleProperty(id, path, String(name), text, important);
    });
    // The value removed, without its priority, as getPropertyValue read it.
    hidden(style, 'removeProperty', function (name) {
      var old = style.getPropertyValue(name);
      var removed = g.__morva_cssom_removeRuleProperty(id, path, String(name));
      return typeof removed === 'string' && removed !== '' ? old : '';
    });
    hidden(style, 'item', function (index) {
      var longhands = block();
      if (longhands) return longhands[Number(index) >>> 0] ? longhands[Number(index) >>> 0][0] : '';
      var piece = declarationPieces(text())[Number(index)];
      if (piece === undefined) return '';
      var colon = piece.indexOf(':');
      return (colon >= 0 ? piece.slice(0, colon) : piece).trim();
    });
    if (typeof Proxy !== 'function') return style;
    // Property names as attributes too: camel case (backgroundColor), dashed (background-color), cssFloat.
    function cssName(key) {
      if (key === 'cssFloat') return 'float';
      return key.indexOf('-') >= 0 ? key : key.replace(/[A-Z]/g, function (c) { return '-' + c.toLowerCase(); });
    }
    return new Proxy(style, {
      get: function (target, key, receiver) {
        if (typeof key !== 'string' || key in target) return Reflect.get(target, key, receiver);
        return target.getPropertyValue(cssName(key));
      },
      set: function (target, key, value, receiver) {
        if (typeof key !== 'string' || key in target) return Reflect.set(target, key, value, receiver);
        target.setProperty(cssName(key), value);
        return true;
      },
    });
  }

  var STATEMENTS = { import: { type: 3, ctor: 'CSSImportRule' }, namespace: { type: 10, ctor: 'CSSNamespaceRule' } };
  // The interface and `type` of each kind of record (layer rules have type 0, as CSSOM gives newer rules).
  var KINDS = { style: ['CSSStyleRule', 1], media: ['CSSMediaRule', 4], supports: ['CSSSupportsRule', 12],
    layer: ['CSSLayerBlockRule', 0], 'layer-statement': ['CSSLayerStatementRule', 0],
    'font-face': ['CSSFontFaceRule', 5], keyframes: ['CSSKeyframesRule', 7], keyframe: ['CSSKeyframeRule', 8],
    container: ['CSSContainerRule', 0], property: ['CSSPropertyRule', 0] };
  // A property rule's descriptors by name, from its "name: value;" text (a quoted value may hold a semicolon).
  function descriptors(text) {
    var found = Object.create(null);
    var parts = String(text).match(/(?:"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|[^;"'])+/g) || [];
    parts.forEach(function (part) {
      var colon = part.indexOf(':');
      if (colon > 0) found[part.slice(0, colon).trim().toLowerCase()] = part.slice(colon + 1).trim();
    });
    return found;
  }
  // A container rule's condition as name and query: "card (min-width: 1px)" gives "card" and the rest.
  function containerParts(text) {
    var m = /^(?!(?:not|and|or)(?![\w-]))(-?[A-Za-z_][\w-]*)(?:\s+|$)(.*)$/i.exec(String(text).trim());
    return m ? { name: m[1], query: m[2].trim() } : { name: '', query: String(text).trim() };
  }
  function ruleAt(sheet, id, path, parentRule) {
    var kind = ruleRecord(id, path).type_name;
    var statement = STATEMENTS[kind];
    var shape = statement ? [statement.ctor, statement.type] : (KINDS[kind] || KINDS.style);
    var rule = Object.create(g[shape[0]].prototype);
    member(rule, 'cssText', function () { return String(ruleRecord(id, path).css_text || ''); }, undefined, ruleBase());
    member(rule, 'parentStyleSheet', function () { return sheet; }, undefined, ruleBase());
    member(rule, 'parentRule', function () { return parentRule || null; }, undefined, ruleBase());
    member(rule, 'type', function () { return shape[1]; }, undefined, ruleBase());
    function condition() { return String(ruleRecord(id, path).condition_text || ''); }
    if (statement) {
      if (kind === 'import') {
        // The URL as written, and the media queries after it.
        var importParts = function () {
          var text = String(ruleRecord(id, path).css_text || '');
          var m = /^@import\s+(?:url\(\s*(?:"([^"]*)"|'([^']*)'|([^)\s]*))\s*\)|"([^"]*)"|'([^']*)')\s*([^;]*)/i.exec(text);
          if (!m) return { href: '', media: '' };
          var href = [m[1], m[2], m[3], m[4], m[5]].find(function (part) { return part !== undefined; });
          return { href: href || '', media: (m[6] || '').trim() };
        };
        member(rule, 'href', function () { return importParts().href; });
        var importMedia = null;
        member(rule, 'media', function () {
          return importMedia || (importMedia = mediaList(function () { return importParts().media; },
            function (text) { setRuleMedia(id, path, text); }));
        }, function (value) { rule.media.mediaText = value; });
        member(rule, 'styleSheet', function () { return null; });
      }
      return rule;
    }
    if (kind === 'layer-statement') {
      member(rule, 'nameList', function () {
        return Object.freeze(condition().split(',').map(function (name) { return name.trim(); })
          .filter(function (name) { return name !== ''; }));
      });
      return rule;
    }
    if (kind === 'property') {
      var descriptor = function (name) { return descriptors(ruleRecord(id, path).style_text || '')[name]; };
      member(rule, 'name', condition);
      member(rule, 'syntax', function () {
        var text = descriptor('syntax');
        if (text === undefined) return '';
        var quoted = /^(["'])([\s\S]*)\1$/.exec(text);
        return quoted ? quoted[2].replace(/\\([\s\S])/g, '$1') : text;
      });
      member(rule, 'inherits', function () { return String(descriptor('inherits') || '').toLowerCase() === 'true'; });
      member(rule, 'initialValue', function () {
        var text = descriptor('initial-value');
        return text === undefined ? null : text;
      });
      return rule;
    }
    if (kind === 'font-face' || kind === 'keyframe' || !KINDS[kind] || kind === 'style') {
      var style = null;
      member(rule, 'style', function () {
        return style || (style = declarations(id, path, rule, kind === 'font-face'));
      }, function (value) { rule.style.cssText = value; });
      if (kind === 'font-face') return rule;
      if (kind === 'keyframe') {
        member(rule, 'keyText', function () { return String(ruleRecord(id, path).selector_text || ''); },
          function (value) { setSelectorText(id, path, String(value), true); });
        return rule;
      }
      member(rule, 'selectorText', function () { return String(ruleRecord(id, path).selector_text || ''); },
        function (value) { setSelectorText(id, path, String(value), false); });
      // The selector and the declarations, each in its serialized form.
      if (kind === 'style') {
        member(rule, 'cssText', function () {
          var body = rule.style.cssText;
          return rule.selectorText + (body ? ' { ' + body + ' }' : ' { }');
        });
      }
      return rule;
    }
    var nested = null;
    member(rule, 'cssRules', function () { return nested || (nested = ruleList(sheet, id, path, rule)); });
    if (kind === 'keyframes') {
      member(rule, 'name', condition);
      // The index of the last keyframe whose keys are `key` (as CSSOM compares them, after from/to), or -1.
      var keyframeIndex = function (key) {
        var wanted = String(key).split(',').map(function (k) {
          k = k.trim().toLowerCase();
          return k === 'from' ? '0%' : k === 'to' ? '100%' : k;
        }).join(', ');
        var list = rule.cssRules;
        for (var i = list.length - 1; i >= 0; i--) {
          if (list.item(i).keyText === wanted) return i;
        }
        return -1;
      };
      method(rule, 'findRule', function (key) {
        var at = keyframeIndex(key);
        return at < 0 ? null : rule.cssRules.item(at);
      });
      method(rule, 'appendRule', function (text) {
        // A text that is no keyframe is ignored, as CSSOM's appendRule does.
        try {
          g.__morva_cssom_insertRule(id, String(text), rule.cssRules.length, path);
        } catch (e) { /* not a keyframe */ }
      });
      method(rule, 'deleteRule', function (key) {
        var at = keyframeIndex(key);
        if (at >= 0) g.__morva_cssom_deleteRule(id, at, path);
      });
      return rule;
    }
    if (kind === 'layer') member(rule, 'name', condition);
    if (kind === 'media' || kind === 'supports' || kind === 'container') member(rule, 'conditionText', condition);
    if (kind === 'container') {
      member(rule, 'containerName', function () { return containerParts(condition()).name; });
      member(rule, 'containerQuery', function () { return containerParts(condition()).query; });
    }
    var ruleMedia = null;
    if (kind === 'media') {
      member(rule, 'media', function () {
        return ruleMedia || (ruleMedia = mediaList(condition, function (text) { setRuleMedia(id, path, text); }));
      }, function (value) { rule.media.mediaText = value; });
    }
    method(rule, 'insertRule', function (text, index) {
      return ruleEdit(function () { return g.__morva_cssom_insertRule(id, String(text), ruleIndex(index), path); });
    });
    method(rule, 'deleteRule', function (index) {
      ruleEdit(function () { g.__morva_cssom_deleteRule(id, ruleIndex(index), path); });
    });
    return rule;
  }

  // A new selector for a style rule: the rule is replaced in its place by one with the same declarations; a text
  // the sheet refuses leaves it as it was.
  // Whether each comma-separated part (outside brackets and strings) is a selector, as CSS.supports judges.
  function isSelectorList(text) {
    if (!g.CSS || typeof g.CSS.supports !== 'function') return true;
    var parts = [];
    var depth = 0;
    var quote = '';
    var start = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text[i];
      if (quote) {
        if (c === '\\') i++;
        else if (c === quote) quote = '';
      } else if (c === '"' || c === "'") {
        quote = c;
      } else if (c === '(' || c === '[') {
        depth++;
      } else if (c === ')' || c === ']') {
        depth--;
      } else if (c === ',' && depth === 0) {
        parts.push(text.slice(start, i));
        start = i + 1;
      }
    }
    parts.push(text.slice(start));
    return parts.every(function (part) { return g.CSS.supports('selector(' + part + ')'); });
  }
  function setSelectorText(id, path, selector, keyframe) {
    // A text that is not a selector list (for a keyframe, a key list, which the natives check) leaves the rule
    // as it is.
    if (/[{};]/.test(selector) || (!keyframe && !isSelectorList(selector))) return;
    replaceRule(id, path, selector + ' { ' + String(ruleRecord(id, path).style_text || '') + ' }');
  }
  // The rule at `path` replaced in its place by the rule `text` makes; a text the sheet refuses leaves it.
  function replaceRule(id, path, text) {
    var slash = path.lastIndexOf('/');
    var parent = slash < 0 ? '' : path.slice(0, slash);
    var index = Number(path.slice(slash + 1));
    try {
      g.__morva_cssom_insertRule(id, text, index, parent);
    } catch (e) {
      return;
    }
    g.__morva_cssom_deleteRule(id, index + 1, parent);
  }
  // A media or import rule with a new media list, its block or URL kept.
  function setRuleMedia(id, path, media) {
    var css = String(ruleRecord(id, path).css_text || '');
    var open = css.indexOf('{');
    if (open >= 0) {
      replaceRule(id, path, '@media ' + media + ' ' + css.slice(open));
      return;
    }
    var m = /^@import\s+(url\([^)]*\)|"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')/i.exec(css);
    if (m) replaceRule(id, path, '@import ' + m[1] + (media ? ' ' + media : '') + ';');
  }

  function ruleList(sheet, id, parentPath, parentRule) {
    var ruleObjects = Object.create(null);
    var list = Object.create(g.CSSRuleList.prototype);
    function length() {
      if (metadata(id).disabled) return 0;
      return Number(g.__morva_cssom_ruleCount(id, parentPath)) || 0;
    }
    function item(index) {
      var n = Number(index);
      if (!Number.isInteger(n) || n < 0 || n >= length()) return null;
      var path = parentPath === '' ? String(n) : parentPath + '/' + n;
      // The same rule object while the rule at that place stays the same rule.
      var record = ruleRecord(id, path);
      var key = path;
      var known = ruleObjects[key];
      if (known && known.type === record.type_name && known.text === record.css_text) return known.rule;
      var rule = ruleAt(sheet, id, path, parentRule);
      ruleObjects[key] = { type: record.type_name, text: record.css_text, rule: rule };
      return rule;
    }
    getter(list, 'length', length);
    hidden(list, 'item', item);
    iterable(list, length, item);
    return indexed(list, item);
  }

  var cache = D.styleSheetCache || (D.styleSheetCache = Object.create(null));
  function sheetFor(id) {
    id = String(id);
    if (cache[id]) return cache[id];
    var sheet = Object.create(g.CSSStyleSheet.prototype);
    hidden(sheet, '__morva_node_id', id);
    var rules = null;
    function topRules() { return rules || (rules = ruleList(sheet, id, '', null)); }
    member(sheet, 'ownerNode', function () { return metadata(id).constructed ? null : element(id); });
    member(sheet, 'cssRules', topRules);
    member(sheet, 'rules', topRules);
    member(sheet, 'cssText', function () { return String(g.__morva_cssom_cssText(id) || ''); });
    member(sheet, 'disabled', function () { return metadata(id).disabled; },
      function (value) { g.__morva_cssom_setDisabled(id, !!value); });
    member(sheet, 'href', function () { return metadata(id).href; });
    member(sheet, 'title', function () { return metadata(id).title; });
    member(sheet, 'type', function () { return metadata(id).type; });
    // A constructed sheet's media list is its own; another sheet's is its owner's "media" attribute, read as it
    // stands (a script-made style element has no parsed body to carry it, and the attribute may change).
    var mediaObject = null;
    member(sheet, 'media', function () {
      return mediaObject || (mediaObject = mediaList(function () {
        var m = metadata(id);
        if (m.constructed) return constructedMedia[id] !== undefined ? constructedMedia[id] : m.media;
        var owner = element(id);
        if (owner && typeof owner.getAttribute === 'function') {
          var attribute = owner.getAttribute('media');
          return attribute === null ? '' : String(attribute);
        }
        return m.media;
      }, function (text) {
        if (metadata(id).constructed) {
          constructedMedia[id] = text;
          return;
        }
        var owner = element(id);
        if (owner && typeof owner.setAttribute === 'function') owner.setAttribute('media', text);
      }));
    }, function (value) { sheet.media.mediaText = value; });
    member(sheet, 'ownerRule', function () { return null; });
    member(sheet, 'parentStyleSheet', function () { return null; });
    method(sheet, 'insertRule', function (rule, index) {
      return ruleEdit(function () {
        if (metadata(id).constructed && /^\s*@import(?![\w-])/i.test(String(rule))) {
          throw new Error('A constructed sheet takes no @import rule');
        }
        return g.__morva_cssom_insertRule(id, String(rule), ruleIndex(index), '');
      });
    });
    method(sheet, 'deleteRule', function (index) {
      ruleEdit(function () { g.__morva_cssom_deleteRule(id, ruleIndex(index), ''); });
    });
    // The legacy pair: removeRule is deleteRule; addRule appends "selector { style }" and answers -1.
    method(sheet, 'removeRule', function (index) { sheet.deleteRule(index === undefined ? 0 : index); });
    method(sheet, 'addRule', function (selector, style, index) {
      var text = (selector === undefined ? 'undefined' : String(selector)) + ' { ' +
        (style === undefined ? 'undefined' : String(style)) + ' }';
      sheet.insertRule(text, index === undefined ? sheet.cssRules.length : index);
      return -1;
    });
    method(sheet, 'replaceSync', function (text) {
      if (!metadata(id).constructed) {
        var D = g.__morva_dom;
        var message = 'NotAllowedError: replaceSync needs a constructed style sheet.';
        throw D && D.errorFromText ? D.errorFromText(message) : new Error(message);
      }
      g.__morva_cssom_replaceSync(id, String(text));
    });
    method(sheet, 'replace', function (text) {
      try {
        sheet.replaceSync(text);
      } catch (e) {
        return Promise.reject(e);
      }
      return Promise.resolve(sheet);
    });
    cache[id] = sheet;
    return sheet;
  }

  var Old = g.CSSStyleSheet;
  if (!(typeof Old === 'function' && Old.__morva_constructable)) {
    var proto = typeof Old === 'function' && Old.prototype ? Old.prototype : {};
    var CSSStyleSheet = function CSSStyleSheet() {
      if (!new.target) throw new TypeError("Constructor CSSStyleSheet requires 'new'");
      if (typeof g.__morva_cssom_createConstructedSheet !== 'function') {
        throw new Error('Constructed stylesheet creation requires host DOM runtime');
      }
      var options = arguments[0];
      var id = g.__morva_cssom_createConstructedSheet();
      var sheet = sheetFor(id);
      if (options !== undefined && options !== null) {
        var media = options.media;
        if (media !== undefined) constructedMedia[id] = typeof media === 'string' ? media : String(media.mediaText);
        if (options.disabled) sheet.disabled = true;
      }
      return sheet;
    };
    CSSStyleSheet.prototype = proto;
    hidden(CSSStyleSheet, '__morva_constructable', true);
    g.CSSStyleSheet = CSSStyleSheet;
  }

  var doc = g.document;
  if (doc && !('styleSheets' in doc)) {
    getter(doc, 'styleSheets', function () {
      var list = Object.create(g.StyleSheetList.prototype);
      function ids() {
        return String(g.__morva_cssom_styleSheetNodeIds() || '').split(',').filter(function (id) { return id !== ''; });
      }
      function length() { return ids().length; }
      function item(index) {
        var n = Number(index);
        var all = ids();
        return Number.isInteger(n) && n >= 0 && n < all.length ? sheetFor(all[n]) : null;
      }
      getter(list, 'length', length);
      hidden(list, 'item', item);
      iterable(list, length, item);
      return indexed(list, item);
    });
  }
  if (doc && !('adoptedStyleSheets' in doc)) {
    getter(doc, 'adoptedStyleSheets', function () {
      return String(g.__morva_cssom_adoptedStyleSheetNodeIds() || '').split(',')
        .filter(function (id) { return id !== ''; }).map(sheetFor);
    }, function (value) {
      if (value === null || value === undefined || typeof value.length !== 'number') {
        throw new TypeError('Document.adoptedStyleSheets must be array-like');
      }
      var ids = [];
      for (var i = 0; i < value.length; i++) {
        var entry = value[i];
        if (!entry || entry.__morva_node_id === undefined || !metadata(entry.__morva_node_id).constructed) {
          throw new TypeError('Document.adoptedStyleSheets entries must be constructed CSSStyleSheet objects');
        }
        ids.push(entry.__morva_node_id);
      }
      g.__morva_cssom_setAdoptedStyleSheets(ids.join(','));
    });
  }

  D.getStyleSheetForNode = function (id) { return sheetFor(id); };
  // A tag name in upper case, through the element objects' memo where they are installed.
  function upperCase(text) { return D && D.upperCaseOf ? D.upperCaseOf(text) : text.toUpperCase(); }
  var previous = D.defineElementProps;
  if (!(previous && previous.__morva_style_sheet)) {
    var withSheet = function (el) {
      if (typeof previous === 'function') previous.apply(this, arguments);
      var tag = el ? upperCase(String(el.tagName || el.nodeName || '')) : '';
      if ((tag === 'STYLE' || tag === 'LINK') && !Object.prototype.hasOwnProperty.call(el, 'sheet')) {
        // A link has a sheet only while it carries one (a loaded style sheet link); a style element always does.
        var sheetOf = function () {
          if (tag === 'LINK' && typeof g.__morva_cssom_sheetMetadataJson(this.__node_id) !== 'string') return null;
          return sheetFor(this.__node_id);
        };
        // On the element's own interface where it has one, as the attribute of HTMLStyleElement and
        // HTMLLinkElement; on the element itself otherwise.
        var ctor = g[tag === 'STYLE' ? 'HTMLStyleElement' : 'HTMLLinkElement'];
        var proto = Object.getPrototypeOf(el);
        var shared = typeof ctor === 'function' && proto === ctor.prototype;
        if (!shared || !Object.prototype.hasOwnProperty.call(proto, 'sheet')) {
          Object.defineProperty(shared ? proto : el, 'sheet', { get: sheetOf, configurable: true, enumerable: true });
        }
      }
    };
    hidden(withSheet, '__morva_style_sheet', true);
    D.defineElementProps = withSheet;
  }
})();
