// The event constructors beyond the minimal `Event` and `CustomEvent`, and `instanceof` for the plain event objects
// the native side dispatches: each constructor's instance test looks at the object's own members.
(function () {
  'use strict';
  var g = globalThis;
  var Base = g.Event;
  if (typeof Base !== 'function') return;
  // The symbols keying an event's slots and dispatch flags, shared by the engine's scripts.
  var S = g.__morva_event_slots;

  function num(value) {
    var n = Number(value);
    return value === undefined || value === null || isNaN(n) ? 0 : n;
  }
  function derive(name, init, parent) {
    var Parent = parent || Base;
    var ctor = function (type, opts) {
      if (new.target === undefined) throw new TypeError("Failed to construct '" + name + "': Please use 'new'.");
      Base.call(this, type, opts);
      init.call(this, opts || {});
    };
    Object.defineProperty(ctor, 'name', { value: name });
    Object.defineProperty(ctor, 'length', { value: 1 });
    Object.setPrototypeOf(ctor, Parent);
    ctor.prototype = Object.create(Parent.prototype, {
      constructor: { value: ctor, writable: true, configurable: true },
      [Symbol.toStringTag]: { value: name, configurable: true },
    });
    return ctor;
  }
  // UIEventInit: the view is a window or null.
  function uiFields(opts) {
    var view = opts.view === undefined ? null : opts.view;
    if (view !== null && view !== g && view !== g.window) {
      throw new TypeError("Failed to read the 'view' property from 'UIEventInit': The provided value is not of " +
        "type 'Window'.");
    }
    this[S.view] = view;
    this.detail = num(opts.detail) | 0;
  }
  function modifierFields(opts) {
    this.ctrlKey = !!opts.ctrlKey;
    this.shiftKey = !!opts.shiftKey;
    this.altKey = !!opts.altKey;
    this.metaKey = !!opts.metaKey;
  }
  function relatedTargetOf(opts) {
    var related = opts.relatedTarget === undefined ? null : opts.relatedTarget;
    if (related !== null && (typeof related !== 'object' || typeof related.addEventListener !== 'function')) {
      throw new TypeError("Failed to read the 'relatedTarget' property: The provided value is not of type " +
        "'EventTarget'.");
    }
    return related;
  }
  function mouseFields(opts) {
    uiFields.call(this, opts);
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
    this.button = num(opts.button) << 16 >> 16;
    this.buttons = num(opts.buttons) & 0xFFFF;
    this.relatedTarget = relatedTargetOf(opts);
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
  function defineIfMissing(name, make) {
    if (typeof g[name] === 'undefined') g[name] = make();
  }

  defineIfMissing('PopStateEvent', function () {
    return derive('PopStateEvent', function (opts) {
      Object.defineProperty(this, 'state', { value: opts.state === undefined ? null : opts.state, enumerable: true });
      Object.defineProperty(this, 'hasUAVisualTransition', { value: !!opts.hasUAVisualTransition, enumerable: true });
    });
  });
  // XHR's and the File API's progress: how much of how much is done.
  defineIfMissing('ProgressEvent', function () {
    return derive('ProgressEvent', function (opts) {
      this.lengthComputable = !!opts.lengthComputable;
      this.loaded = num(opts.loaded);
      this.total = num(opts.total);
    });
  });
  // The view is the prototype's read-only accessor over a slot, as the Event members are: the window it names
  // stays out of an enumeration (and out of JSON, where it would be a cycle).
  defineIfMissing('UIEvent', function () {
    var ctor = derive('UIEvent', uiFields);
    Object.defineProperty(ctor.prototype, 'view', {
      get: Object.defineProperty(function () {
        if (this[S.isEvent] !== true) throw new TypeError('Illegal invocation');
        var view = this[S.view];
        return view === undefined ? null : view;
      }, 'name', { value: 'get view' }),
      enumerable: true, configurable: true,
    });
    return ctor;
  });
  defineIfMissing('FocusEvent', function () {
    return derive('FocusEvent', function (opts) {
      uiFields.call(this, opts);
      this.relatedTarget = relatedTargetOf(opts);
    }, g.UIEvent);
  });
  defineIfMissing('MouseEvent', function () {
    var ctor = derive('MouseEvent', mouseFields, g.UIEvent);
    ctor.prototype.getModifierState = getModifierState;
    return ctor;
  });
  defineIfMissing('DragEvent', function () {
    var ctor = derive('DragEvent', function (opts) {
      mouseFields.call(this, opts);
      this.dataTransfer = opts.dataTransfer !== undefined ? opts.dataTransfer : null;
    }, g.MouseEvent);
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
  defineIfMissing('WheelEvent', function () {
    var ctor = derive('WheelEvent', function (opts) {
      mouseFields.call(this, opts);
      this.deltaX = num(opts.deltaX);
      this.deltaY = num(opts.deltaY);
      this.deltaZ = num(opts.deltaZ);
      this.deltaMode = num(opts.deltaMode) >>> 0;
    }, g.MouseEvent);
    ctor.DOM_DELTA_PIXEL = ctor.prototype.DOM_DELTA_PIXEL = 0;
    ctor.DOM_DELTA_LINE = ctor.prototype.DOM_DELTA_LINE = 1;
    ctor.DOM_DELTA_PAGE = ctor.prototype.DOM_DELTA_PAGE = 2;
    return ctor;
  });
  defineIfMissing('PointerEvent', function () {
    return derive('PointerEvent', function (opts) {
      mouseFields.call(this, opts);
      this.pointerId = num(opts.pointerId) | 0;
      this.width = opts.width === undefined ? 1 : num(opts.width);
      this.height = opts.height === undefined ? 1 : num(opts.height);
      this.pressure = num(opts.pressure);
      this.tangentialPressure = num(opts.tangentialPressure);
      this.tiltX = num(opts.tiltX) | 0;
      this.tiltY = num(opts.tiltY) | 0;
      this.twist = num(opts.twist) | 0;
      this.pointerType = opts.pointerType === undefined ? '' : String(opts.pointerType);
      this.isPrimary = !!opts.isPrimary;
    }, g.MouseEvent);
  });
  defineIfMissing('KeyboardEvent', function () {
    var ctor = derive('KeyboardEvent', function (opts) {
      uiFields.call(this, opts);
      modifierFields.call(this, opts);
      this.key = opts.key === undefined ? '' : String(opts.key);
      this.code = opts.code === undefined ? '' : String(opts.code);
      this.location = num(opts.location) >>> 0;
      this.repeat = !!opts.repeat;
      this.isComposing = !!opts.isComposing;
      this.charCode = num(opts.charCode) >>> 0;
      this.keyCode = num(opts.keyCode) >>> 0;
      // The legacy key number: the key code, else the character code.
      this.which = num(opts.which) >>> 0 || this.keyCode || this.charCode;
    }, g.UIEvent);
    ctor.prototype.getModifierState = getModifierState;
    ['DOM_KEY_LOCATION_STANDARD', 'DOM_KEY_LOCATION_LEFT', 'DOM_KEY_LOCATION_RIGHT', 'DOM_KEY_LOCATION_NUMPAD']
      .forEach(function (name, value) { ctor[name] = ctor.prototype[name] = value; });
    return ctor;
  });
  // The legacy init methods of UIEvent, MouseEvent and KeyboardEvent: like initEvent, nothing while the event is
  // being dispatched.
  function legacyInit(ctor, name, fill) {
    if (typeof ctor !== 'function' || typeof ctor.prototype[name] === 'function') return;
    ctor.prototype[name] = function (type) {
      if (arguments.length === 0) {
        throw new TypeError("Failed to execute '" + name + "' on '" + ctor.name + "': 1 argument required.");
      }
      if (this[S.dispatching]) return;
      this.initEvent(type, arguments[1], arguments[2]);
      this[S.view] = arguments[3] === undefined ? null : arguments[3];
      fill.call(this, arguments);
    };
  }
  legacyInit(g.UIEvent, 'initUIEvent', function (args) { this.detail = num(args[4]) | 0; });
  legacyInit(g.MouseEvent, 'initMouseEvent', function (args) {
    this.detail = num(args[4]) | 0;
    this.screenX = num(args[5]);
    this.screenY = num(args[6]);
    this.clientX = num(args[7]);
    this.clientY = num(args[8]);
    this.ctrlKey = !!args[9];
    this.altKey = !!args[10];
    this.shiftKey = !!args[11];
    this.metaKey = !!args[12];
    this.button = num(args[13]) << 16 >> 16;
    this.relatedTarget = args[14] === undefined ? null : args[14];
  });
  legacyInit(g.KeyboardEvent, 'initKeyboardEvent', function (args) {
    this.key = args[4] === undefined ? '' : String(args[4]);
    this.location = num(args[5]) >>> 0;
    this.ctrlKey = !!args[6];
    this.altKey = !!args[7];
    this.shiftKey = !!args[8];
    this.metaKey = !!args[9];
  });

  defineIfMissing('InputEvent', function () {
    return derive('InputEvent', function (opts) {
      uiFields.call(this, opts);
      this.data = opts.data === undefined || opts.data === null ? null : String(opts.data);
      this.isComposing = !!opts.isComposing;
      this.inputType = opts.inputType === undefined ? '' : String(opts.inputType);
      this.dataTransfer = opts.dataTransfer === undefined ? null : opts.dataTransfer;
    }, g.UIEvent);
  });
  defineIfMissing('CompositionEvent', function () {
    return derive('CompositionEvent', function (opts) {
      uiFields.call(this, opts);
      this.data = opts.data === undefined ? '' : String(opts.data);
    }, g.UIEvent);
  });


  // The other event interfaces a page may make: each takes its own dictionary members.
  function stringOr(value, fallback) { return value === undefined ? fallback : String(value); }
  defineIfMissing('HashChangeEvent', function () {
    return derive('HashChangeEvent', function (opts) {
      this.oldURL = stringOr(opts.oldURL, '');
      this.newURL = stringOr(opts.newURL, '');
    });
  });
  defineIfMissing('PageTransitionEvent', function () {
    return derive('PageTransitionEvent', function (opts) { this.persisted = !!opts.persisted; });
  });
  defineIfMissing('BeforeUnloadEvent', function () {
    var ctor = function BeforeUnloadEvent() { throw new TypeError('Illegal constructor'); };
    ctor.prototype = Object.create(Base.prototype, {
      constructor: { value: ctor, writable: true, configurable: true },
    });
    return ctor;
  });
  defineIfMissing('MessageEvent', function () {
    return derive('MessageEvent', function (opts) {
      this.data = opts.data === undefined ? null : opts.data;
      this.origin = stringOr(opts.origin, '');
      this.lastEventId = stringOr(opts.lastEventId, '');
      this.source = opts.source === undefined ? null : opts.source;
      this.ports = opts.ports === undefined ? [] : Array.from(opts.ports);
    });
  });
  defineIfMissing('SubmitEvent', function () {
    return derive('SubmitEvent', function (opts) {
      this.submitter = opts.submitter === undefined ? null : opts.submitter;
    });
  });
  defineIfMissing('FormDataEvent', function () {
    return derive('FormDataEvent', function (opts) {
      if (opts.formData === undefined) {
        throw new TypeError("Failed to construct 'FormDataEvent': required member formData is undefined.");
      }
      this.formData = opts.formData;
    });
  });
  ['TransitionEvent', 'AnimationEvent'].forEach(function (name) {
    defineIfMissing(name, function () {
      return derive(name, function (opts) {
        if (name === 'TransitionEvent') this.propertyName = stringOr(opts.propertyName, '');
        else this.animationName = stringOr(opts.animationName, '');
        this.elapsedTime = num(opts.elapsedTime);
        this.pseudoElement = stringOr(opts.pseudoElement, '');
      });
    });
  });
  ['DeviceMotionEvent', 'DeviceOrientationEvent'].forEach(function (name) {
    defineIfMissing(name, function () {
      return derive(name, function (opts) {
        var fields = name === 'DeviceMotionEvent' ? ['acceleration', 'accelerationIncludingGravity', 'rotationRate']
          : ['alpha', 'beta', 'gamma'];
        var self = this;
        fields.forEach(function (field) { self[field] = opts[field] === undefined ? null : opts[field]; });
        if (name === 'DeviceMotionEvent') this.interval = num(opts.interval);
        else this.absolute = !!opts.absolute;
      });
    });
  });

  var D = g.__morva_dom = g.__morva_dom || {};
  var doc = g.document;

  // ---- document.createEvent ----
  // DOM, "createEvent()": the interface by its legacy name, in any case; the event is not yet initialised.
  var legacyNames = { event: 'Event', events: 'Event', htmlevents: 'Event', svgevents: 'Event',
    customevent: 'CustomEvent', mouseevent: 'MouseEvent', mouseevents: 'MouseEvent', uievent: 'UIEvent',
    uievents: 'UIEvent', keyboardevent: 'KeyboardEvent', focusevent: 'FocusEvent', touchevent: 'TouchEvent',
    dragevent: 'DragEvent', compositionevent: 'CompositionEvent', textevent: 'CompositionEvent',
    hashchangeevent: 'HashChangeEvent', messageevent: 'MessageEvent',
    storageevent: 'StorageEvent', beforeunloadevent: 'BeforeUnloadEvent', devicemotionevent: 'DeviceMotionEvent',
    deviceorientationevent: 'DeviceOrientationEvent' };
  function beforeUnloadEvent() {
    var event = new Base('');
    Object.setPrototypeOf(event, g.BeforeUnloadEvent.prototype);
    Object.defineProperty(event, 'returnValue', { value: '', writable: true, enumerable: true, configurable: true });
    return event;
  }
  if (doc && typeof doc === 'object') {
    doc.createEvent = function (name) {
      if (arguments.length === 0) {
        throw new TypeError("Failed to execute 'createEvent' on 'Document': 1 argument required.");
      }
      var key = String(name).replace(/[A-Z]/g, function (c) { return c.toLowerCase(); });
      var ctor = legacyNames[key] ? g[legacyNames[key]] : null;
      if (typeof ctor !== 'function') {
        throw D.errorFromText("NotSupportedError: The provided event type ('" + name + "') is invalid.");
      }
      var event = ctor === g.BeforeUnloadEvent ? beforeUnloadEvent() : new ctor('');
      // Not dispatchable until an init method names its type.
      event[S.uninitialized] = true;
      setMember(event, 'timeStamp', typeof g.performance !== 'undefined' ? g.performance.now() : Date.now());
      return event;
    };
  }

  // ---- Dispatch flags ----
  // An event being dispatched cannot be dispatched again; while it is, its init methods do nothing.
  function requireEvent(event, where) {
    if (event === null || typeof event !== 'object') {
      throw new TypeError("Failed to execute 'dispatchEvent' on '" + where + "': parameter 1 is not of type 'Event'.");
    }
    if (event[S.dispatching]) throw D.errorFromText('InvalidStateError: The event is already being dispatched.');
    if (event[S.uninitialized]) throw D.errorFromText('InvalidStateError: The event is not initialized.');
  }
  var eventMember = typeof g.__morva_event_member === 'function' ? g.__morva_event_member
    : function (event, name, value) { event[name] = value; };
  function setMember(event, name, value) {
    try {
      eventMember(event, name, value);
    } catch (e) {
      // A read-only member stays as it is.
    }
  }
  function flagged(dispatch, where) {
    return function (target, store, event) {
      requireEvent(event, where);
      event[S.dispatching] = true;
      try {
        setMember(event, 'target', target);
        setMember(event, 'eventPhase', 2);
        return dispatch.call(this, target, store, event);
      } finally {
        event[S.dispatching] = false;
        setMember(event, 'eventPhase', 0);
        setMember(event, 'currentTarget', null);
        event[S.stopped] = false;
        event[S.immediateStopped] = false;
      }
    };
  }
  if (typeof D.dispatchLocalEvent === 'function' && !D.dispatchLocalEvent.__morva_flagged) {
    D.dispatchLocalEvent = flagged(D.dispatchLocalEvent, 'EventTarget');
    D.dispatchLocalEvent.__morva_flagged = true;
  }
  var win = g.window && typeof g.window === 'object' ? g.window : null;
  if (win && typeof win.dispatchEvent === 'function' && !win.dispatchEvent.__morva_flagged) {
    var windowDispatch = win.dispatchEvent;
    var checked = function dispatchEvent(event) {
      requireEvent(event, 'Window');
      return windowDispatch.call(this, event);
    };
    checked.__morva_flagged = true;
    win.dispatchEvent = checked;
    if (g !== win) g.dispatchEvent = checked;
  }

  // The path of an event being dispatched, the target first's reverse: the window outermost; empty otherwise.
  if (typeof Base.prototype.composedPath !== 'function') {
    Base.prototype.composedPath = function () {
      if (!this[S.dispatching] || !this.target) return [];
      var path = [];
      for (var node = this.target; node && path.indexOf(node) < 0; node = node.parentNode) path.push(node);
      // The page's document and window close the path of a node in the page's tree only.
      var top = path[path.length - 1];
      if (doc && top !== doc && top && top.nodeType !== 9 && top.isConnected === true) path.push(doc);
      if (path[path.length - 1] === doc && win) path.push(win);
      return path;
    };
  }

  // ---- Event handlers ----
  // HTML, "event handlers": an element's `onclick` and its kin, set as an IDL attribute or as a content attribute
  // (whose text is compiled, on first use, as the body of a function of `event`). The handler's listener is added
  // when it is first set and keeps its place among the element's listeners while the handler changes; null takes
  // it out. A handler that returns false cancels the event.
  var handlerEvents = ['click', 'dblclick', 'auxclick', 'contextmenu', 'change', 'input', 'submit', 'reset',
    'invalid', 'focus', 'blur', 'focusin', 'focusout', 'keydown', 'keyup', 'keypress', 'mousedown', 'mouseup',
    'mousemove', 'mouseover', 'mouseout', 'mouseenter', 'mouseleave', 'scroll', 'select',
    'toggle', 'beforeinput', 'abort', 'cancel', 'close', 'copy', 'cut', 'paste', 'drag', 'dragend', 'dragenter',
    'dragleave', 'dragover', 'dragstart', 'drop', 'formdata', 'selectstart', 'selectionchange', 'slotchange',
    'animationstart', 'animationiteration', 'animationend', 'animationcancel', 'transitionrun', 'transitionstart',
    'transitionend', 'transitioncancel', 'beforetoggle', 'scrollend', 'load', 'error'];
  var EP = g.HTMLElement && g.HTMLElement.prototype;
  function handlersOf(el) {
    var handlers = el.__morva_idl_handlers;
    if (!handlers) {
      handlers = Object.create(null);
      Object.defineProperty(el, '__morva_idl_handlers', { value: handlers, configurable: true });
    }
    return handlers;
  }
  // The handler's function, compiling its content attribute's text the first time it is asked for.
  function handlerValue(el, entry) {
    if (entry.source !== null) {
      var source = entry.source;
      entry.source = null;
      try {
        entry.fn = new Function('event', source);
      } catch (e) {
        entry.fn = null;
        if (g.__morva && typeof g.__morva.reportError === 'function') g.__morva.reportError(e);
      }
    }
    return entry.fn;
  }
  function setHandler(el, type, fn, source) {
    var handlers = handlersOf(el);
    var entry = handlers[type];
    if (source === null && (fn === null || (typeof fn !== 'function' && typeof fn !== 'object'))) {
      if (entry) {
        el.removeEventListener(type, entry.listener);
        delete handlers[type];
      }
      return;
    }
    if (entry) {
      entry.fn = source === null ? fn : null;
      entry.source = source;
      return;
    }
    entry = { fn: source === null ? fn : null, source: source, listener: null };
    entry.listener = function (event) {
      var handler = handlerValue(el, entry);
      var result = typeof handler === 'function' ? handler.call(this, event) : undefined;
      if (result === false && typeof event.preventDefault === 'function') event.preventDefault();
      return result;
    };
    handlers[type] = entry;
    el.addEventListener(type, entry.listener);
  }
  var handlerTypes = Object.create(null);
  if (EP) {
    handlerEvents.forEach(function (type) {
      var name = 'on' + type;
      if (Object.prototype.hasOwnProperty.call(EP, name)) return;
      handlerTypes[name] = type;
      Object.defineProperty(EP, name, {
        get: function () {
          var entry = this.__morva_idl_handlers && this.__morva_idl_handlers[type];
          return entry ? handlerValue(this, entry) : null;
        },
        set: function (fn) { setHandler(this, type, fn, null); },
        enumerable: true, configurable: true,
      });
    });
  }
  // A body's (or frameset's) handlers of the window's own events are the window's: setting its content attribute
  // sets the window's (the members are the element reflection's).
  var windowReflecting = ['blur', 'error', 'focus', 'load', 'resize', 'scroll', 'afterprint', 'beforeprint',
    'beforeunload', 'hashchange', 'languagechange', 'message', 'messageerror', 'offline', 'online', 'pagehide',
    'pageshow', 'popstate', 'rejectionhandled', 'storage', 'unhandledrejection', 'unload'];
  D.windowReflectingEvents = windowReflecting;
  function setWindowHandler(name, fn) {
    var w = g.window;
    if (w) w[name] = typeof fn === 'function' || (fn !== null && typeof fn === 'object') ? fn : null;
  }
  function reflectsWindow(el, name) {
    var tag = el.tagName;
    return (tag === 'BODY' || tag === 'FRAMESET') && windowReflecting.indexOf(name.slice(2)) >= 0;
  }
  // The window's error handler takes the reported error's parts as its arguments.
  function compileWindowHandler(name, source) {
    try {
      return name === 'onerror' ? new Function('event', 'source', 'lineno', 'colno', 'error', source)
        : new Function('event', source);
    } catch (e) {
      if (g.__morva && typeof g.__morva.reportError === 'function') g.__morva.reportError(e);
      return null;
    }
  }

  // Whether `el`'s `on<type>` handler is one of its listeners (an HTML element's), so that whoever fires the event
  // only dispatches it; another object's plain `on...` property is the firer's to call.
  D.handlerIsListener = function (el, type) {
    return !!EP && EP.isPrototypeOf(el) && handlerTypes['on' + type] === type;
  };

  // A content attribute `on...` of an HTML element set (to `value`) or removed (null).
  D.handlerAttributeChanged = function (el, name, value) {
    var lowered = String(name).toLowerCase();
    if (reflectsWindow(el, lowered)) {
      setWindowHandler(lowered, value === null ? null : compileWindowHandler(lowered, String(value)));
      return;
    }
    var type = handlerTypes[lowered];
    if (!type || !EP || !EP.isPrototypeOf(el)) return;
    if (value === null) setHandler(el, type, null, null);
    else setHandler(el, type, null, String(value));
  };

  // The `on...` attributes of the elements under `root` (markup just parsed into it) become their handlers.
  D.takeHandlerAttributes = function (root) {
    if (!root || typeof root.querySelectorAll !== 'function') return;
    var all = root.querySelectorAll('*');
    for (var i = 0; i < all.length; i++) {
      var el = all[i];
      var names = typeof el.getAttributeNames === 'function' ? el.getAttributeNames() : [];
      for (var k = 0; k < names.length; k++) {
        var name = names[k];
        if (name.length > 2 && name.charCodeAt(0) === 111 && name.charCodeAt(1) === 110) {
          D.handlerAttributeChanged(el, name, el.getAttribute(name));
        }
      }
    }
  };

  // ---- Activation behaviour ----
  // DOM, "dispatch", for a click that is a MouseEvent: the target, or for a bubbling click the nearest ancestor,
  // with activation behaviour takes its legacy-pre-activation steps first (a checkbox or radio button flips), its
  // canceled-activation steps when a listener cancels the click, and its activation behaviour otherwise: a
  // checkbox's or radio button's input and change events, a submit button's form submission, a label's click on
  // its control; a reset button's, a link's, a summary's and a file input's defaults are the page runtime's.
  function isToggle(node) {
    if (!node || node.tagName !== 'INPUT' || typeof node.getAttribute !== 'function') return false;
    var type = String(node.type);
    return type === 'checkbox' || type === 'radio';
  }
  function buttonType(node) {
    var type = String(node.getAttribute('type') || '').toLowerCase();
    if (node.tagName === 'BUTTON') return type === 'reset' || type === 'button' ? type : 'submit';
    return type === 'submit' || type === 'image' ? 'submit' : type === 'reset' ? 'reset' : '';
  }
  // The kind of activation behaviour a node has, or '' for none.
  function activationKind(node) {
    if (!node || typeof node.getAttribute !== 'function' || node.nodeType !== 1) return '';
    var tag = node.tagName;
    if (isToggle(node)) return 'toggle';
    if (tag === 'INPUT' && String(node.getAttribute('type') || '').toLowerCase() === 'file') return 'defaults';
    if (tag === 'BUTTON' || tag === 'INPUT') return buttonType(node);
    if (tag === 'LABEL') return 'label';
    if ((tag === 'A' || tag === 'AREA') && node.hasAttribute('href')) return 'defaults';
    if (tag === 'SUMMARY') return 'defaults';
    return '';
  }
  function activationTarget(target, event) {
    if (activationKind(target)) return target;
    if (!event.bubbles) return null;
    for (var node = target ? target.parentNode : null; node; node = node.parentNode) {
      if (activationKind(node)) return node;
    }
    return null;
  }
  var labelable = { BUTTON: true, METER: true, OUTPUT: true, PROGRESS: true, SELECT: true, TEXTAREA: true };
  function isLabelable(node) {
    if (!node || node.nodeType !== 1) return false;
    if (node.tagName === 'INPUT') return String(node.getAttribute('type') || '').toLowerCase() !== 'hidden';
    return labelable[node.tagName] === true;
  }
  // HTML, "labeled control": the element its for attribute names, else its first labelable descendant.
  function labeledControl(label) {
    var named = label.getAttribute('for');
    if (named !== null) {
      var found = g.document && typeof g.document.getElementById === 'function' ? g.document.getElementById(named)
        : null;
      return isLabelable(found) ? found : null;
    }
    var all = typeof label.querySelectorAll === 'function' ? label.querySelectorAll('*') : [];
    for (var i = 0; i < all.length; i++) if (isLabelable(all[i])) return all[i];
    return null;
  }
  function activate(kind, activator, target) {
    if ((kind === 'submit' || kind === 'reset') && activator.hasAttribute('disabled')) return;
    if (kind === 'submit') {
      var form = activator.form;
      if (form && typeof form.requestSubmit === 'function') form.requestSubmit(activator);
    } else if (kind === 'reset' || kind === 'defaults') {
      if (activator.__node_id !== undefined) D.callNative('__morva_el_click', [activator.__node_id, 'defaults']);
    } else if (kind === 'label') {
      var control = labeledControl(activator);
      // A click on the control itself, or inside it, is the control's own.
      if (!control || control === target || (typeof control.contains === 'function' && control.contains(target))) {
        return;
      }
      if (activationKind(control)) control.click();
      else if (typeof control.focus === 'function') control.focus();
    }
  }
  function fire(target, type) {
    var event = new g.Event(type, { bubbles: true, cancelable: false });
    g.__morva_mark_trusted(event, true);
    D.dispatchTreeEvent(target, event);
  }
  if (typeof D.dispatchTreeEvent === 'function' && !D.dispatchTreeEvent.__morva_activation) {
    var treeDispatch = D.dispatchTreeEvent;
    D.dispatchTreeEvent = function (target, event) {
      var mouse = typeof g.MouseEvent === 'function' && event && event.type === 'click' && event instanceof g.MouseEvent;
      var activator = mouse ? activationTarget(target, event) : null;
      if (!activator) return treeDispatch.call(this, target, event);
      var kind = activationKind(activator);
      if (kind !== 'toggle') {
        var dispatched = treeDispatch.call(this, target, event);
        if (!(event.defaultPrevented || event[S.prevented])) activate(kind, activator, target);
        return dispatched;
      }
      var wasChecked = !!activator.checked;
      if (activator.type === 'checkbox') activator.checked = !wasChecked;
      else activator.checked = true;
      var result = treeDispatch.call(this, target, event);
      if (event.defaultPrevented || event[S.prevented]) {
        activator.checked = wasChecked;
      } else if (activator.isConnected !== false && activator.checked !== wasChecked) {
        fire(activator, 'input');
        fire(activator, 'change');
      }
      return result;
    };
    D.dispatchTreeEvent.__morva_activation = true;
  }

  var ordinaryInstance = Function.prototype[Symbol.hasInstance];
  function isObject(value) { return value !== null && (typeof value === 'object' || typeof value === 'function'); }
  var tests = {
    Event: function (v) { return v[S.isEvent] === true || typeof v.type === 'string'; },
    UIEvent: function (v) { return v[S.isEvent] === true || typeof v.type === 'string'; },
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
        // An event made by the constructor (or a subclass) is one by its prototype chain; the native side's plain
        // event objects are told by their members.
        value: function (value) {
          return isObject(value) && (ordinaryInstance.call(ctor, value) || tests[name](value));
        },
        configurable: true,
      });
    } catch (e) {
      // A constructor that refuses the test keeps the engine's own.
    }
  });
})();
