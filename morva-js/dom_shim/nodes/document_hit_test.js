// `document.elementFromPoint` and `elementsFromPoint`: from the runtime's hit geometry once a frame was drawn,
// else computed here from the element objects' rectangles and computed styles. Also `getAnimations`.
(function () {
  'use strict';
  var g = globalThis;
  var doc = g.document;
  if (!doc) return;

  function element(id) {
    var d = g.__morva_dom;
    return d && typeof d.getOrCreateElement === 'function' ? d.getOrCreateElement(String(id)) : null;
  }
  function rootElement() {
    return doc.documentElement || doc.body || null;
  }
  function fromNative(x, y) {
    var native = g.__morva_native;
    if (!native || typeof native.elementIdsFromPoint !== 'function') return undefined;
    var ids = native.elementIdsFromPoint(Number(x), Number(y));
    if (ids === undefined) return undefined;
    if (ids === null) return [];
    var hits = String(ids).split(',').filter(function (id) { return id !== ''; }).map(element)
      .filter(function (el) { return el !== null; });
    var root = rootElement();
    if (root && hits[hits.length - 1] !== root) hits.push(root);
    return hits;
  }

  function styleOf(el) {
    try {
      return typeof g.getComputedStyle === 'function' ? g.getComputedStyle(el) : null;
    } catch (e) {
      return null;
    }
  }
  function styleValue(style, name) {
    if (!style) return '';
    var value = typeof style.getPropertyValue === 'function' ? style.getPropertyValue(name) : style[name];
    return value === null || value === undefined ? '' : String(value);
  }
  // The element's bounding rectangle as left, top, width and height.
  function rectOf(el) {
    var rect = null;
    try {
      rect = typeof el.getBoundingClientRect === 'function' ? el.getBoundingClientRect() : null;
    } catch (e) {
      return null;
    }
    if (!rect) return null;
    return {
      left: Number(rect.left !== undefined ? rect.left : rect.x),
      top: Number(rect.top !== undefined ? rect.top : rect.y),
      width: Number(rect.width),
      height: Number(rect.height),
    };
  }
  function parentOf(el) {
    var parent = el.parentElement !== undefined ? el.parentElement : el.parentNode;
    return parent && parent.nodeType === 1 ? parent : null;
  }
  function childElements(el) {
    var out = [];
    var children = el.children;
    if (!children) return out;
    for (var i = 0; i < children.length; i++) if (children[i] && children[i].nodeType === 1) out.push(children[i]);
    return out;
  }
  function clipsAway(el, x, y) {
    if (styleValue(styleOf(el), 'position') === 'fixed') return false;
    for (var up = parentOf(el); up; up = parentOf(up)) {
      var style = styleOf(up);
      var rect = rectOf(up);
      if (rect) {
        if (styleValue(style, 'overflow-x') !== 'visible' && (x < rect.left || x > rect.left + rect.width)) return true;
        if (styleValue(style, 'overflow-y') !== 'visible' && (y < rect.top || y > rect.top + rect.height)) return true;
      }
      if (styleValue(style, 'position') === 'fixed') break;
    }
    return false;
  }
  function isCandidate(el, x, y) {
    var rect = rectOf(el);
    if (!rect || !(rect.width > 0) || !(rect.height > 0)) return false;
    if (x < rect.left || x > rect.left + rect.width || y < rect.top || y > rect.top + rect.height) return false;
    var style = styleOf(el);
    var visibility = styleValue(style, 'visibility');
    if (styleValue(style, 'pointer-events') === 'none' || styleValue(style, 'display') === 'none') return false;
    if (visibility === 'hidden' || visibility === 'collapse') return false;
    return !clipsAway(el, x, y);
  }
  function zIndexOf(el) {
    var z = parseInt(styleValue(styleOf(el), 'z-index'), 10);
    return isNaN(z) ? 0 : z;
  }

  function computeHits(x, y) {
    if (typeof x !== 'number' || typeof y !== 'number' || !isFinite(x) || !isFinite(y)) return [];
    var root = rootElement();
    if (!root) return [];
    var hits = [];
    var stack = [root];
    while (stack.length) {
      var el = stack.pop();
      if (isCandidate(el, x, y)) hits.push(el);
      var children = childElements(el);
      for (var i = children.length - 1; i >= 0; i--) stack.push(children[i]);
    }
    var chains = new Map();
    function chainOf(el) {
      var key = el.__node_id !== undefined ? el.__node_id : el;
      var chain = chains.get(key);
      if (chain) return chain;
      chain = [];
      for (var up = el; up; up = parentOf(up)) chain.unshift(up);
      chains.set(key, chain);
      return chain;
    }
    hits.sort(function (a, b) {
      var ca = chainOf(a);
      var cb = chainOf(b);
      var i = 0;
      while (i < ca.length && i < cb.length && ca[i] === cb[i]) i++;
      if (i === cb.length) return -1;  // a lies inside b
      if (i === ca.length) return 1;   // b lies inside a
      var za = zIndexOf(ca[i]);
      var zb = zIndexOf(cb[i]);
      if (za !== zb) return zb - za;
      var siblings = i > 0 ? childElements(ca[i - 1]) : [];
      return siblings.indexOf(cb[i]) - siblings.indexOf(ca[i]);
    });
    return hits;
  }

  doc.elementsFromPoint = function (x, y) {
    var hits = fromNative(x, y);
    return hits === undefined ? computeHits(x, y) : hits;
  };
  doc.elementFromPoint = function (x, y) {
    var hits = doc.elementsFromPoint(x, y);
    return hits.length ? hits[0] : null;
  };
  doc.getAnimations = function () { return []; };
})();
