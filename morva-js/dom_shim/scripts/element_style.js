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
  // The declarations of a style attribute's text, in order: [name, value, important].
  function pieces(cssText) {
    var out = [];
    String(cssText || '').split(';').forEach(function (piece) {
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

  function makeStyle(el) {
    var id = function () { return el.__node_id; };
    var style = Object.create(Declaration.prototype);
    function declared() { return pieces(style.cssText); }
    function found(name) {
      var wanted = String(name).indexOf('--') === 0 ? String(name) : String(name).toLowerCase();
      return declared().find(function (d) { return d[0] === wanted; }) || null;
    }
    Object.assign(style, {
      getPropertyValue: function (name) {
        var value = D.callNative('__morva_style_get', [id(), String(name)], '');
        return value === null || value === undefined ? '' : String(value);
      },
      getPropertyPriority: function (name) {
        var declaration = found(name);
        return declaration && declaration[2] ? 'important' : '';
      },
      item: function (index) {
        var declaration = declared()[Number(index) >>> 0];
        return declaration ? declaration[0] : '';
      },
      // A priority other than "" or "important" (in any case) leaves the declaration as it was.
      setProperty: function (name, value, priority) {
        var v = text(value);
        var important = text(priority).toLowerCase();
        if (important !== '' && important !== 'important') return;
        if (v === '') {
          style.removeProperty(name);
          return;
        }
        // The inline store keeps values without their priority.
        D.callNative('__morva_style_set', [id(), String(name), v], undefined);
      },
      removeProperty: function (name) {
        var old = style.getPropertyValue(name);
        D.callNative('__morva_style_remove', [id(), String(name)], undefined);
        return old;
      },
      toString: function () { return style.cssText; },
    });
    Object.defineProperty(style, 'length', { get: function () { return declared().length; }, enumerable: true });
    Object.defineProperty(style, 'cssFloat', {
      get: function () { return style.getPropertyValue('float'); },
      set: function (value) { style.setProperty('float', value); },
      enumerable: true,
    });
    Object.defineProperty(style, 'cssText', {
      get: function () { return text(D.callNative('__morva_style_getCssText', [id()], '')); },
      set: function (value) { D.callNative('__morva_style_setCssText', [id(), text(value)], undefined); },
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
