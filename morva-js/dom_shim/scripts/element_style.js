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

  function makeStyle(el) {
    var id = function () { return el.__node_id; };
    var style = {
      getPropertyValue: function (name) {
        var value = D.callNative('__morva_style_get', [id(), String(name)], '');
        return value === null || value === undefined ? '' : String(value);
      },
      setProperty: function (name, value) {
        var v = text(value);
        if (v === '') {
          style.removeProperty(name);
          return;
        }
        D.callNative('__morva_style_set', [id(), String(name), v], undefined);
      },
      removeProperty: function (name) {
        var old = style.getPropertyValue(name);
        D.callNative('__morva_style_remove', [id(), String(name)], undefined);
        return old;
      },
      toString: function () { return style.cssText; },
    };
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
        return target.getPropertyValue(cssName(name));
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
        target.setProperty(cssName(name), value);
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
