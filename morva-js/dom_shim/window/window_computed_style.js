// `getComputedStyle`: the computed values the layout-read flush cached for the element, then its inline style,
// then the initial value of the box sides and transforms; every property name reads as a text. A generated
// ::before or ::after reads the values of its own node, a list item's ::marker the marker values cached with the
// item; an unknown pseudo-element gives an empty declaration.
(function () {
  'use strict';
  var g = globalThis;
  var sides = ['top', 'right', 'bottom', 'left', 'block-start', 'block-end', 'inline-start', 'inline-end'];
  var zeroPx = {};
  sides.forEach(function (side) {
    zeroPx['margin-' + side] = true;
    zeroPx['padding-' + side] = true;
    zeroPx['border-' + side + '-width'] = true;
  });
  var none = { transform: true, scale: true, translate: true, rotate: true };
  var listed = ['display', 'box-sizing', 'overflow', 'visibility', 'opacity', 'direction', 'width', 'height',
    'min-width', 'min-height', 'max-width', 'max-height', 'flex-direction', 'flex-wrap', 'flex-grow', 'flex-shrink',
    'flex-basis', 'align-items', 'align-self', 'align-content', 'justify-content', 'gap', 'order', 'margin',
    'padding', 'border', 'border-radius', 'color', 'background-color', 'background', 'font-family', 'font-size',
    'font-weight', 'font-style', 'line-height', 'text-align', 'text-decoration', 'white-space', 'letter-spacing',
    'word-spacing', 'text-transform', 'position', 'top', 'right', 'bottom', 'left', 'z-index', 'cursor',
    'pointer-events', 'user-select', 'transform', 'translate', 'scale', 'rotate', 'transform-origin', 'filter',
    'backdrop-filter', '-webkit-backdrop-filter', 'overflow-x', 'overflow-y'];
  sides.forEach(function (side) {
    listed.push('margin-' + side, 'padding-' + side, 'border-' + side + '-width');
  });

  function camel(name) {
    return name.replace(/^-/, '').replace(/-([a-z])/g, function (_, c) { return c.toUpperCase(); });
  }
  function kebab(name) {
    return name.replace(/[A-Z]/g, function (c) { return '-' + c.toLowerCase(); });
  }
  function inlineValue(element, name) {
    var style = element && element.style;
    if (!style || typeof style.getPropertyValue !== 'function') return '';
    var value = style.getPropertyValue(name);
    return value === null || value === undefined ? '' : String(value);
  }

  // The pseudo-elements a computed style may be asked for; the legacy one-colon form names only the first four.
  var pseudoElements = { before: true, after: true, 'first-line': true, 'first-letter': true, marker: false,
    placeholder: false, selection: false, backdrop: false, 'file-selector-button': false, 'grammar-error': false,
    'spelling-error': false, 'target-text': false };
  // CSSOM: no argument, or one that does not start with a colon, asks for the element itself (''); a text that is
  // no pseudo-element gives null, for an empty declaration.
  function pseudoName(argument) {
    if (argument === undefined || argument === null) return '';
    var text = String(argument);
    if (text.charAt(0) !== ':') return '';
    var parts = /^(::?)([A-Za-z][A-Za-z-]*)$/.exec(text);
    if (!parts) return null;
    var name = parts[2].toLowerCase();
    if (!Object.prototype.hasOwnProperty.call(pseudoElements, name)) return null;
    if (parts[1] === ':' && !pseudoElements[name]) return null;
    return name;
  }
  // What a pseudo-element without a node of its own takes from its element; the rest are initial values.
  var inherited = { color: true, 'font-family': true, 'font-size': true, 'font-weight': true, 'font-style': true,
    'line-height': true, 'text-align': true, 'white-space': true, 'letter-spacing': true, 'word-spacing': true,
    'text-transform': true, direction: true, visibility: true, cursor: true, 'pointer-events': true };
  var initial = { display: 'inline', position: 'static', opacity: '1', 'box-sizing': 'content-box', width: 'auto',
    height: 'auto', 'background-color': 'rgba(0, 0, 0, 0)', overflow: 'visible', 'overflow-x': 'visible',
    'overflow-y': 'visible', top: 'auto', right: 'auto', bottom: 'auto', left: 'auto', filter: 'none' };

  g.__morva_gcs = function (element, pseudoElement) {
    var id = element && element.__node_id !== undefined ? String(element.__node_id) : '';
    var pseudo = pseudoName(pseudoElement);
    var styleAttribute = element && typeof element.getAttribute === 'function' ? element.getAttribute('style') : null;
    // Inline declarations can lose to !important rules of the sheets, so the cache is refreshed once.
    if (styleAttribute) {
      g.__morva_refreshComputedStyle_nodeId(id);
    } else if (!g.__morva_hasComputedStyle_nodeId(id)) {
      g.__morva_getComputedStyle_nodeId(id);
    }
    // A generated pseudo-element is a node of its own, with its own style; read after the element's flush.
    var own = '';
    if (pseudo) {
      own = String(g.__morva_pseudoElementNode(id, pseudo) || '');
      if (own && !g.__morva_hasComputedStyle_nodeId(own)) g.__morva_getComputedStyle_nodeId(own);
    }
    function elementValue(name) {
      var cached = g.__morva_getComputedStyleProp(id, name);
      if (cached) return String(cached);
      var inline = inlineValue(element, name);
      if (inline) return inline;
      return '';
    }
    function fallback(name) {
      if (zeroPx[name]) return '0px';
      if (name === 'z-index') return 'auto';
      if (none[name]) return 'none';
      return '';
    }
    // The declaration is live: a read after a write or a focus move brings the cache up to date first (a read of
    // a node still cached costs only the check).
    function sync() {
      if (!g.__morva_hasComputedStyle_nodeId(id)) g.__morva_getComputedStyle_nodeId(id);
      if (own && !g.__morva_hasComputedStyle_nodeId(own)) g.__morva_getComputedStyle_nodeId(own);
    }
    // line-height resolves to a length: a number or percentage of the font size, an em length in pixels.
    function resolvedLineHeight(value) {
      var m = /^([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)(%|em|px)?$/i.exec(value);
      if (!m || (m[2] || '').toLowerCase() === 'px') return value;
      var size = parseFloat(valueOf('font-size'));
      if (!isFinite(size)) return value;
      var px = Number(m[1]) * size / ((m[2] || '') === '%' ? 100 : 1);
      return String(Number(px.toPrecision(6))) + 'px';
    }
    function valueOf(name) {
      if (name === 'line-height') return resolvedLineHeight(plainValueOf(name));
      return plainValueOf(name);
    }
    function plainValueOf(name) {
      if (pseudo === null) return '';
      sync();
      if (own) return String(g.__morva_getComputedStyleProp(own, name) || '') || fallback(name);
      // A list item's marker has no node: its values ride with the item's record.
      var marker = pseudo === 'marker' ? String(g.__morva_getComputedStyleProp(id, '::marker ' + name) || '') : '';
      if (marker) return marker;
      // A flex or grid container's pseudo-elements are its items, blockified.
      if (pseudo && name === 'display' && /^(inline-)?(flex|grid)$/.test(elementValue('display'))) return 'block';
      if (pseudo && !inherited[name]) return initial[name] || fallback(name);
      return elementValue(name) || fallback(name);
    }
    var names = pseudo === null ? [] : listed;
    // Read-only, as CSSOM's computed declarations are: every write throws.
    function readOnly() {
      var D = g.__morva_dom || {};
      throw D.errorFromText ? D.errorFromText('NoModificationAllowedError: These styles are computed, and ' +
        'therefore read-only.') : new TypeError('read-only');
    }
    var Declaration = g.CSSStyleDeclaration;
    var result = Object.create(typeof Declaration === 'function' ? Declaration.prototype : Object.prototype);
    result.getPropertyValue = function (name) { return valueOf(String(name)); };
    result.getPropertyPriority = function () { return ''; };
    result.setProperty = readOnly;
    result.removeProperty = readOnly;
    result.item = function (index) { return names[Number(index) >>> 0] || ''; };
    Object.defineProperty(result, 'length', { get: function () { return names.length; } });
    Object.defineProperty(result, 'cssText', { get: function () { return ''; }, set: readOnly });
    function read(name) {
      return { get: function () { return valueOf(name); }, set: readOnly, enumerable: true, configurable: true };
    }
    names.forEach(function (name) {
      Object.defineProperty(result, name, read(name));
      Object.defineProperty(result, camel(name), read(name));
    });
    Object.defineProperty(result, 'webkitBackdropFilter', read('-webkit-backdrop-filter'));
    if (typeof Proxy !== 'function') return result;
    return new Proxy(result, {
      get: function (target, key, receiver) {
        if (typeof key !== 'string' || key in target) return Reflect.get(target, key, receiver);
        if (/^(0|[1-9][0-9]*)$/.test(key)) return names[Number(key)];
        return valueOf(kebab(key));
      },
      set: function (target, key, value) {
        if (typeof key !== 'string') return Reflect.set(target, key, value);
        readOnly();
        return false;
      },
    });
  };
})();
