// The event constructors beyond the minimal `Event` and `CustomEvent`, and `instanceof` for the plain event objects
// the native side dispatches: each constructor's instance test looks at the object's own members.
(function () {
  'use strict';
  var g = globalThis;
  var Base = g.Event;
  if (typeof Base !== 'function') return;

  function num(value) {
    var n = Number(value);
    return value === undefined || value === null || isNaN(n) ? 0 : n;
  }
  function derive(name, init) {
    var ctor = function (type, opts) {
      Base.call(this, type, opts);
      init.call(this, opts || {});
    };
    Object.defineProperty(ctor, 'name', { value: name });
    ctor.prototype = Object.create(Base.prototype, {
      constructor: { value: ctor, writable: true, configurable: true },
    });
    return ctor;
  }
  function mouseFields(opts) {
    this.view = opts.view !== undefined ? opts.view : g.window || null;
    this.detail = num(opts.detail);
    this.screenX = num(opts.screenX);
    this.screenY = num(opts.screenY);
    this.clientX = num(opts.clientX);
    this.clientY = num(opts.clientY);
    this.pageX = opts.pageX !== undefined ? num(opts.pageX) : this.clientX;
    this.pageY = opts.pageY !== undefined ? num(opts.pageY) : this.clientY;
    this.offsetX = num(opts.offsetX);
    this.offsetY = num(opts.offsetY);
    this.movementX = num(opts.movementX);
    this.movementY = num(opts.movementY);
    this.ctrlKey = !!opts.ctrlKey;
    this.shiftKey = !!opts.shiftKey;
    this.altKey = !!opts.altKey;
    this.metaKey = !!opts.metaKey;
    this.button = num(opts.button);
    this.buttons = num(opts.buttons);
    this.relatedTarget = opts.relatedTarget !== undefined ? opts.relatedTarget : null;
  }
  function getModifierState(key) {
    switch (key) {
      case 'Control': return !!this.ctrlKey;
      case 'Shift': return !!this.shiftKey;
      case 'Alt': return !!this.altKey;
      case 'Meta': return !!this.metaKey;
      default: return false;
    }
  }
  function copyAll(opts) {
    for (var name in opts) this[name] = opts[name];
  }
  function defineIfMissing(name, make) {
    if (typeof g[name] === 'undefined') g[name] = make();
  }

  defineIfMissing('PopStateEvent', function () {
    return derive('PopStateEvent', function (opts) {
      Object.defineProperty(this, 'state', { value: opts.state === undefined ? null : opts.state, enumerable: true });
      Object.defineProperty(this, 'hasUAVisualTransition', { value: !!opts.hasUAVisualTransition, enumerable: true });
    });
  });
  defineIfMissing('MouseEvent', function () {
    var ctor = derive('MouseEvent', mouseFields);
    ctor.prototype.getModifierState = getModifierState;
    return ctor;
  });
  defineIfMissing('DragEvent', function () {
    var ctor = derive('DragEvent', function (opts) {
      mouseFields.call(this, opts);
      this.dataTransfer = opts.dataTransfer !== undefined ? opts.dataTransfer : null;
    });
    ctor.prototype.getModifierState = getModifierState;
    return ctor;
  });
  defineIfMissing('Touch', function () {
    return function Touch(init) {
      init = init || {};
      this.identifier = num(init.identifier);
      this.target = init.target !== undefined ? init.target : null;
      this.clientX = num(init.clientX);
      this.clientY = num(init.clientY);
      this.pageX = init.pageX !== undefined ? num(init.pageX) : this.clientX;
      this.pageY = init.pageY !== undefined ? num(init.pageY) : this.clientY;
      this.screenX = init.screenX !== undefined ? num(init.screenX) : this.clientX;
      this.screenY = init.screenY !== undefined ? num(init.screenY) : this.clientY;
      this.radiusX = num(init.radiusX);
      this.radiusY = num(init.radiusY);
      this.rotationAngle = num(init.rotationAngle);
      this.force = init.force !== undefined ? num(init.force) : 1;
    };
  });
  defineIfMissing('TouchList', function () {
    var TouchList = function TouchList(touches) {
      touches = touches || [];
      this.length = touches.length;
      for (var i = 0; i < touches.length; i++) this[i] = touches[i];
    };
    TouchList.prototype.item = function (index) {
      index = Number(index);
      return index >= 0 && index < this.length ? this[Math.floor(index)] : null;
    };
    return TouchList;
  });
  defineIfMissing('TouchEvent', function () {
    return derive('TouchEvent', function (opts) {
      this.touches = opts.touches || [];
      this.targetTouches = opts.targetTouches || [];
      this.changedTouches = opts.changedTouches || [];
      this.ctrlKey = !!opts.ctrlKey;
      this.shiftKey = !!opts.shiftKey;
      this.altKey = !!opts.altKey;
      this.metaKey = !!opts.metaKey;
    });
  });
  ['PointerEvent', 'KeyboardEvent', 'UIEvent', 'FocusEvent', 'WheelEvent', 'InputEvent'].forEach(function (name) {
    defineIfMissing(name, function () { return derive(name, copyAll); });
  });

  function isObject(value) { return value !== null && (typeof value === 'object' || typeof value === 'function'); }
  var tests = {
    Event: function (v) { return v.__is_event === true || typeof v.type === 'string'; },
    UIEvent: function (v) { return v.__is_event === true || typeof v.type === 'string'; },
    PointerEvent: function (v) { return typeof v.pointerId === 'number'; },
    MouseEvent: function (v) { return typeof v.button === 'number' && typeof v.key !== 'string'; },
    KeyboardEvent: function (v) { return typeof v.key === 'string'; },
    FocusEvent: function (v) {
      return typeof v.type === 'string' && (v.type.indexOf('focus') === 0 || v.type === 'blur');
    },
    WheelEvent: function (v) { return typeof v.deltaY === 'number'; },
    InputEvent: function (v) { return v.type === 'input' || v.type === 'beforeinput'; },
    DragEvent: function (v) { return typeof v.type === 'string' && v.type.indexOf('drag') === 0; },
    TouchEvent: function (v) { return isObject(v.changedTouches) && typeof v.changedTouches.length === 'number'; },
  };
  Object.keys(tests).forEach(function (name) {
    var ctor = g[name];
    if (typeof ctor !== 'function') return;
    try {
      Object.defineProperty(ctor, Symbol.hasInstance, {
        value: function (value) { return isObject(value) && tests[name](value); },
        configurable: true,
      });
    } catch (e) {
      // A constructor that refuses the test keeps the engine's own.
    }
  });
})();
