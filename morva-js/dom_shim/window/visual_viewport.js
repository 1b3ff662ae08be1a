// `window.visualViewport`: the visual viewport's size, offsets and scale as the host reports them, with its
// "resize" and "scroll" events. The host calls `__morva_visual_viewport_set` when the viewport changes and
// `__morva_visual_viewport_page_scrolled` after the page scrolled.
(function () {
  'use strict';
  var g = globalThis;
  var w = g.window;
  if (!w || (typeof w !== 'object' && typeof w !== 'function') || w.visualViewport) return;

  var TYPES = ['resize', 'scroll'];
  var state = { width: 0, height: 0, offsetLeft: 0, offsetTop: 0, scale: 1 };
  var listeners = { resize: [], scroll: [] };
  var viewport = { onresize: null, onscroll: null };

  function readOnly(name) {
    Object.defineProperty(viewport, name, { get: function () { return state[name]; }, enumerable: true });
  }
  ['width', 'height', 'offsetLeft', 'offsetTop', 'scale'].forEach(readOnly);
  Object.defineProperty(viewport, 'pageLeft', {
    get: function () { return (Number(w.scrollX) || 0) + state.offsetLeft; },
    enumerable: true,
  });
  Object.defineProperty(viewport, 'pageTop', {
    get: function () { return (Number(w.scrollY) || 0) + state.offsetTop; },
    enumerable: true,
  });
  Object.defineProperty(viewport, '__morva_listeners', { value: listeners });

  function captureOf(opts) {
    return opts !== null && typeof opts === 'object' ? !!opts.capture : !!opts;
  }
  viewport.addEventListener = function (type, fn, opts) {
    if (typeof fn !== 'function' || TYPES.indexOf(type) < 0) return;
    var capture = captureOf(opts);
    var list = listeners[type];
    for (var i = 0; i < list.length; i++) {
      if (list[i].fn === fn && list[i].capture === capture) return;
    }
    list.push({ fn: fn, capture: capture });
  };
  viewport.removeEventListener = function (type, fn, opts) {
    if (TYPES.indexOf(type) < 0) return;
    var capture = captureOf(opts);
    var list = listeners[type];
    for (var i = list.length - 1; i >= 0; i--) {
      if (list[i].fn === fn && list[i].capture === capture) {
        list.splice(i, 1);
        return;
      }
    }
  };

  function fire(type) {
    var event = {
      type: type,
      target: viewport,
      currentTarget: viewport,
      bubbles: false,
      cancelable: false,
      defaultPrevented: false,
      preventDefault: function () {},
      stopPropagation: function () {},
      stopImmediatePropagation: function () {},
    };
    var handler = viewport['on' + type];
    if (typeof handler === 'function') {
      try {
        handler.call(viewport, event);
      } catch (e) {
        // A handler's error does not stop the others.
      }
    }
    var list = listeners[type].slice();
    for (var i = 0; i < list.length; i++) {
      try {
        list[i].fn.call(viewport, event);
      } catch (e) {
        // As above.
      }
    }
  }
  viewport.dispatchEvent = function (event) {
    var type = event && event.type;
    if (TYPES.indexOf(type) >= 0) fire(type);
    return true;
  };

  g.__morva_visual_viewport_set = function (width, height, offsetLeft, offsetTop, scale) {
    var next = {
      width: Number(width) || 0,
      height: Number(height) || 0,
      offsetLeft: Number(offsetLeft) || 0,
      offsetTop: Number(offsetTop) || 0,
      scale: Number(scale) || 1,
    };
    var resized = next.width !== state.width || next.height !== state.height || next.scale !== state.scale;
    var scrolled = next.offsetLeft !== state.offsetLeft || next.offsetTop !== state.offsetTop;
    state = next;
    if (resized) fire('resize');
    if (scrolled) fire('scroll');
  };
  g.__morva_visual_viewport_page_scrolled = function () { fire('scroll'); };

  Object.defineProperty(w, 'visualViewport', { value: viewport, configurable: true, enumerable: true, writable: true });
})();
