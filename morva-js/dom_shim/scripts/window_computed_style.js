// `getComputedStyle`: the computed values the layout-read flush cached for the element, then its inline style,
// then the initial value of the box sides and transforms; every property name reads as a text.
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

  g.__morva_gcs = function (element) {
    var id = element && element.__node_id !== undefined ? String(element.__node_id) : '';
    var styleAttribute = element && typeof element.getAttribute === 'function' ? element.getAttribute('style') : null;
    // Inline declarations can lose to !important rules of the sheets, so the cache is refreshed once.
    if (styleAttribute) {
      g.__morva_refreshComputedStyle_nodeId(id);
    } else if (!g.__morva_hasComputedStyle_nodeId(id)) {
      g.__morva_getComputedStyle_nodeId(id);
    }
    function valueOf(name) {
      var cached = g.__morva_getComputedStyleProp(id, name);
      if (cached) return String(cached);
      var inline = inlineValue(element, name);
      if (inline) return inline;
      if (zeroPx[name]) return '0px';
      if (name === 'z-index') return 'auto';
      if (none[name]) return 'none';
      return '';
    }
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
    result.item = function (index) { return listed[Number(index) >>> 0] || ''; };
    Object.defineProperty(result, 'length', { get: function () { return listed.length; } });
    Object.defineProperty(result, 'cssText', { get: function () { return ''; }, set: readOnly });
    listed.forEach(function (name) {
      var value = valueOf(name);
      result[name] = value;
      result[camel(name)] = value;
    });
    result.webkitBackdropFilter = result['-webkit-backdrop-filter'];
    if (typeof Proxy !== 'function') return result;
    return new Proxy(result, {
      get: function (target, key, receiver) {
        if (typeof key !== 'string' || key in target) return Reflect.get(target, key, receiver);
        if (/^(0|[1-9][0-9]*)$/.test(key)) return listed[Number(key)];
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
