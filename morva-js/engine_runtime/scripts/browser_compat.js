// The browser globals a page engine starts with, and the script-side queues that native code drives: microtasks,
// MessageChannel tasks, animation-frame callbacks and the callbacks of native timers. Every global is defined only
// where it is missing, so evaluating this twice changes nothing.
(function () {
  'use strict';
  var g = globalThis;
  ['window', 'self', 'top', 'parent', 'frames'].forEach(function (name) {
    if (typeof g[name] === 'undefined') g[name] = g;
  });
  if (typeof g.navigator === 'undefined') {
    g.navigator = {
      userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) ' +
        'Chrome/135.0.0.0 Safari/537.36',
      platform: '',
      language: 'en-US',
      languages: ['en-US'],
    };
  }
  if (typeof g.location === 'undefined') {
    g.location = {
      href: 'about:blank', origin: 'null', protocol: 'about:', host: '', hostname: '', port: '',
      pathname: 'blank', search: '', hash: '',
    };
  }
  if (typeof g.document === 'undefined') g.document = {};

  if (typeof g.DOMException === 'undefined') {
    var DOMException = function DOMException(message, name) {
      if (!(this instanceof DOMException)) throw new TypeError("Constructor DOMException requires 'new'");
      var error = new Error(message === undefined ? '' : String(message));
      Object.defineProperty(this, 'message', { value: error.message, writable: true, configurable: true });
      Object.defineProperty(this, 'name', {
        value: name === undefined ? 'Error' : String(name), writable: true, configurable: true,
      });
      Object.defineProperty(this, 'stack', { value: error.stack, writable: true, configurable: true });
    };
    DOMException.prototype = Object.create(Error.prototype, {
      constructor: { value: DOMException, writable: true, configurable: true },
    });
    g.DOMException = DOMException;
  }

  var R = g.__morva;
  if (!R) R = g.__morva = {};
  if (R.__installed === true) return;

  R.timerId = 0;
  R.timers = [];
  R.intervalId = 0;
  R.intervals = [];
  R.microtasks = [];
  R.messageTasks = [];
  R.deferredMessageTasks = [];
  R.missingApis = [];
  R.timerCallbacks = new Map();
  R.rafId = 0;
  R.rafCallbacks = [];

  // An exception no page code caught: the page's console error line (so the window shows it by default) and its
  // last recorded error.
  function reportError(prefix, e) {
    var text = R.recordError(prefix, e);
    if (typeof console !== 'undefined' && typeof console.error === 'function') console.error(text);
  }
  // An exception a task or microtask callback leaves uncaught also goes to the window as an "error" event (HTML,
  // "report an exception") once the window's reporting is installed.
  function dispatchUncaught(e) {
    if (typeof R.reportError !== 'function') return;
    try {
      R.reportError(e);
    } catch (ignored) {
      // A throwing error listener is not reported again.
    }
  }
  // Both, for whatever runs a task's callback (timers, posted messages, animation frames, microtasks).
  R.reportUncaught = function (prefix, e) {
    reportError(prefix, e);
    dispatchUncaught(e);
  };

  R.reportMissingApi = function (name) {
    R.missingApis.push(name ? String(name) : 'unknown');
  };
  R.recordError = function (prefix, e) {
    var message = e && e.message !== undefined ? e.message : String(e);
    var text = prefix + ' ' + message;
    if (e && e.stack) text += '\n' + e.stack;
    g.__morva_lastError = text;
    return text;
  };
  R.enqueueTimer = function (fn, args) {
    R.timerId = (R.timerId + 1) >>> 0;
    R.timers.push({ id: R.timerId, fn: fn, args: args || [] });
    return R.timerId;
  };
  R.cancelTimer = function (id) {
    R.timers = R.timers.filter(function (t) { return t.id !== id; });
    R.intervals = R.intervals.filter(function (t) { return t.id !== id; });
  };
  R.enqueueMicrotask = function (fn) {
    if (typeof fn === 'function') R.microtasks.push(fn);
  };
  R.enqueueMessageTask = function (fn) {
    if (typeof fn === 'function') R.deferredMessageTasks.push(fn);
  };
  R.promoteDeferredMessageTasks = function () {
    var deferred = R.deferredMessageTasks;
    R.deferredMessageTasks = [];
    for (var i = 0; i < deferred.length; i++) R.messageTasks.push(deferred[i]);
  };
  R.fireTimers = function (ids) {
    for (var i = 0; i < ids.length; i++) {
      var entry = R.timerCallbacks.get(ids[i]);
      if (!entry) continue;
      if (!entry.is_interval) R.timerCallbacks.delete(ids[i]);
      try {
        // A timer's callback is called with the window as its `this`.
        entry.fn.apply(g.window, entry.args);
      } catch (e) {
        R.reportUncaught('[fireTimers]', e);
      }
    }
  };
  R.pumpQueuedMicrotasks = function () {
    while (R.microtasks.length) {
      var batch = R.microtasks;
      R.microtasks = [];
      for (var i = 0; i < batch.length; i++) {
        try {
          batch[i]();
        } catch (e) {
          R.reportUncaught('[pump]', e);
        }
      }
    }
  };
  R.pumpPostedMessageTasks = function () {
    while (R.messageTasks.length) {
      var task = R.messageTasks.shift();
      try {
        task();
      } catch (e) {
        R.reportUncaught('[pump]', e);
      }
      R.pumpQueuedMicrotasks();
    }
  };
  // One posted message, for a host that runs the microtask checkpoint after each task: false when none waits.
  R.runOnePostedMessageTask = function () {
    if (!R.messageTasks.length) return false;
    var task = R.messageTasks.shift();
    try {
      task();
    } catch (e) {
      R.reportUncaught('[pump]', e);
    }
    return true;
  };
  R.pumpMicrotasks = function () {
    R.pumpQueuedMicrotasks();
    R.pumpPostedMessageTasks();
  };
  R.pumpReadyTasks = function (includeAnimationFrame) {
    R.pumpQueuedMicrotasks();
    R.pumpPostedMessageTasks();
    R.pumpQueuedMicrotasks();
    if (typeof g.__morva_native === 'undefined') {
      var timers = R.timers;
      R.timers = [];
      for (var i = 0; i < timers.length; i++) {
        try {
          timers[i].fn.apply(undefined, timers[i].args);
        } catch (e) {
          R.reportUncaught('[pump]', e);
        }
      }
      R.pumpQueuedMicrotasks();
      var intervals = R.intervals.slice();
      for (var j = 0; j < intervals.length; j++) intervals[j].fn();
      R.pumpQueuedMicrotasks();
    }
    if (includeAnimationFrame) {
      var frame = R.rafCallbacks;
      R.rafCallbacks = [];
      var now = Date.now();
      for (var k = 0; k < frame.length; k++) {
        try {
          frame[k].fn(now);
        } catch (e) {
          R.reportUncaught('[rAF]', e);
        }
      }
      R.pumpQueuedMicrotasks();
    }
  };
  R.pump = function () { R.pumpReadyTasks(true); };
  R.pumpWithoutAnimationFrame = function () { R.pumpReadyTasks(false); };
  R.__installed = true;

  // A handler that is not a function is script text, run in the global scope when the timer fires.
  function timerHandler(fn) {
    if (typeof fn === 'function') return fn;
    var source = String(fn);
    return function () { (0, eval)(source); };
  }
  function schedule(fn, ms, args, repeat) {
    var handler = timerHandler(fn);
    // The timeout is a WebIDL long: wrapped to 32 bits, and a negative one is 0.
    var delay = Number(ms) | 0;
    if (delay < 0) delay = 0;
    var native = g.__morva_native;
    if (native && typeof native.scheduleTimer === 'function') {
      var id = native.scheduleTimer(delay, repeat);
      R.timerCallbacks.set(id, { fn: handler, args: args, is_interval: repeat });
      return id;
    }
    if (repeat) {
      R.intervalId = (R.intervalId + 1) >>> 0;
      R.intervals.push({ id: R.intervalId, fn: function () { handler.apply(g.window, args); }, delay: delay });
      return R.intervalId;
    }
    return R.enqueueTimer(handler, args);
  }
  function clear(id) {
    var native = g.__morva_native;
    if (native && typeof native.cancelTimer === 'function') {
      native.cancelTimer(id);
      R.timerCallbacks.delete(id);
    } else {
      R.cancelTimer(id);
    }
  }
  // Their lengths are those of their IDL operations: the handler alone is required, and clearing takes no argument.
  g.setTimeout = function setTimeout(fn) {
    return schedule(fn, arguments[1], Array.prototype.slice.call(arguments, 2), false);
  };
  g.setInterval = function setInterval(fn) {
    return schedule(fn, arguments[1], Array.prototype.slice.call(arguments, 2), true);
  };
  g.clearTimeout = function clearTimeout() { clear(arguments[0]); };
  g.clearInterval = function clearInterval() { clear(arguments[0]); };
  // A page's microtask joins the engine's own job queue, so it runs in order with promise reactions; what it
  // throws is reported as an uncaught exception.
  var promiseThen = Promise.prototype.then;
  var settled = Promise.resolve();
  g.queueMicrotask = function queueMicrotask(fn) {
    if (typeof fn !== 'function') {
      throw new TypeError("Failed to execute 'queueMicrotask' on 'Window': parameter 1 is not of type 'Function'.");
    }
    promiseThen.call(settled, function () {
      try {
        fn();
      } catch (e) {
        R.reportUncaught('[queueMicrotask]', e);
      }
    });
  };
  g.requestAnimationFrame = function (fn) {
    R.rafId = (R.rafId + 1) >>> 0;
    R.rafCallbacks.push({ id: R.rafId, fn: fn });
    return R.rafId;
  };
  g.cancelAnimationFrame = function (id) {
    for (var i = 0; i < R.rafCallbacks.length; i++) {
      if (R.rafCallbacks[i].id === id) {
        R.rafCallbacks.splice(i, 1);
        return;
      }
    }
  };

  function MessagePort() {
    this.onmessage = null;
    this._peer = null;
  }
  // The ports a message transfers (its transfer list, or the list of an options bag) arrive as the event's
  // frozen `ports`.
  MessagePort.prototype.postMessage = function (message, transfer) {
    var peer = this._peer;
    var list = transfer !== null && typeof transfer === 'object' && !Array.isArray(transfer) ? transfer.transfer
      : transfer;
    var ports = Object.freeze(Array.isArray(list) ? list.filter(function (item) {
      return item instanceof MessagePort;
    }) : []);
    R.enqueueMessageTask(function () {
      if (peer && typeof peer.onmessage === 'function') peer.onmessage({ data: message, target: peer, ports: ports });
    });
  };
  Object.defineProperty(MessagePort.prototype, Symbol.toStringTag, { value: 'MessagePort', configurable: true });
  MessagePort.prototype.start = function () {};
  MessagePort.prototype.close = function () { this._peer = null; };
  g.MessageChannel = function MessageChannel() {
    this.port1 = new MessagePort();
    this.port2 = new MessagePort();
    this.port1._peer = this.port2;
    this.port2._peer = this.port1;
  };

  function timeStamp() {
    return typeof g.performance !== 'undefined' && typeof g.performance.now === 'function' ? g.performance.now()
      : Date.now();
  }
  // The events the engine made itself (user input, lifecycle, the defaults that follow them). Pages can neither
  // set isTrusted nor redefine it; the engine marks its events through __morva_mark_trusted.
  var trustedEvents = new WeakSet();
  var trustedMember = {
    get: function isTrusted() { return trustedEvents.has(this); },
    enumerable: true, configurable: false,
  };
  if (typeof g.__morva_mark_trusted === 'undefined') {
    Object.defineProperty(g, '__morva_mark_trusted', {
      value: function (event, trusted) {
        if (event === null || (typeof event !== 'object' && typeof event !== 'function')) return;
        if (trusted === true) trustedEvents.add(event);
        else trustedEvents.delete(event);
      },
    });
  }
  // The Event members are the prototype's read-only accessors over the event's own slots (DOM, "Interface Event");
  // the engine's dispatch writes the slots through __morva_event_member. The slots and the dispatch's own flags are
  // keyed by symbols, one set shared with the engine's other scripts through __morva_event_slots, so that a page
  // enumerating an event sees none of them. Each getter and each store names its slot outright, so that every read
  // and write stays a plain property access.
  var S = g.__morva_event_slots;
  if (!S) {
    S = Object.freeze({
      isEvent: Symbol('isEvent'), type: Symbol('type'), target: Symbol('target'),
      currentTarget: Symbol('currentTarget'), eventPhase: Symbol('eventPhase'), bubbles: Symbol('bubbles'),
      cancelable: Symbol('cancelable'), defaultPrevented: Symbol('defaultPrevented'), composed: Symbol('composed'),
      timeStamp: Symbol('timeStamp'), stopped: Symbol('stopped'), immediateStopped: Symbol('immediateStopped'),
      prevented: Symbol('prevented'), dispatching: Symbol('dispatching'), inPassive: Symbol('inPassive'),
      uninitialized: Symbol('uninitialized'), view: Symbol('view'),
    });
    Object.defineProperty(g, '__morva_event_slots', { value: S });
  }
  var isEvent = S.isEvent;
  // Each symbol held in a variable of its own, so that a slot access costs no more than a named one.
  var sBubbles = S.bubbles, sCancelable = S.cancelable, sComposed = S.composed, sCurrentTarget = S.currentTarget,
    sDefaultPrevented = S.defaultPrevented, sDispatching = S.dispatching, sEventPhase = S.eventPhase,
    sImmediateStopped = S.immediateStopped, sInPassive = S.inPassive, sPrevented = S.prevented, sStopped = S.stopped,
    sTarget = S.target, sTimeStamp = S.timeStamp, sType = S.type, sUninitialized = S.uninitialized, sView = S.view;
  function illegal() { return new TypeError('Illegal invocation'); }
  // The getters answer for events only (a brand check).
  var getters = {
    type: function () { if (this[isEvent] !== true) throw illegal(); return this[sType]; },
    target: function () { if (this[isEvent] !== true) throw illegal(); return this[sTarget]; },
    currentTarget: function () { if (this[isEvent] !== true) throw illegal(); return this[sCurrentTarget]; },
    eventPhase: function () { if (this[isEvent] !== true) throw illegal(); return this[sEventPhase]; },
    bubbles: function () { if (this[isEvent] !== true) throw illegal(); return this[sBubbles]; },
    cancelable: function () { if (this[isEvent] !== true) throw illegal(); return this[sCancelable]; },
    defaultPrevented: function () { if (this[isEvent] !== true) throw illegal(); return this[sDefaultPrevented]; },
    composed: function () { if (this[isEvent] !== true) throw illegal(); return this[sComposed]; },
    timeStamp: function () { if (this[isEvent] !== true) throw illegal(); return this[sTimeStamp]; },
  };
  function setSlot(event, name, value) {
    switch (name) {
      case 'target': event[sTarget] = value; return true;
      case 'currentTarget': event[sCurrentTarget] = value; return true;
      case 'eventPhase': event[sEventPhase] = value; return true;
      case 'defaultPrevented': event[sDefaultPrevented] = value; return true;
      case 'type': event[sType] = value; return true;
      case 'bubbles': event[sBubbles] = value; return true;
      case 'cancelable': event[sCancelable] = value; return true;
      case 'composed': event[sComposed] = value; return true;
      case 'timeStamp': event[sTimeStamp] = value; return true;
      case 'view': event[sView] = value; return true;
      default: return false;
    }
  }
  if (typeof g.__morva_event_member === 'undefined') {
    Object.defineProperty(g, '__morva_event_member', {
      value: function (event, name, value) {
        if (event === null || typeof event !== 'object' || event[isEvent] !== true || !setSlot(event, name, value)) {
          event[name] = value;
        }
      },
    });
  }
  function initEvent(event, type, opts) {
    // WebIDL: a dictionary argument is undefined, null or an object.
    if (opts !== undefined && opts !== null && typeof opts !== 'object' && typeof opts !== 'function') {
      throw new TypeError("Failed to construct 'Event': The provided value is not of type 'EventInit'.");
    }
    opts = opts || {};
    // WebIDL DOMString: a symbol has no string form.
    if (typeof type === 'symbol') {
      throw new TypeError("Failed to construct 'Event': Cannot convert a Symbol to a string.");
    }
    var name = String(type);
    var bubbles = !!opts.bubbles;
    var cancelable = !!opts.cancelable;
    var composed = !!opts.composed;
    event[isEvent] = true;
    event[sType] = name;
    event[sBubbles] = bubbles;
    event[sCancelable] = cancelable;
    event[sComposed] = composed;
    event[sDefaultPrevented] = false;
    event[sTimeStamp] = timeStamp();
    event[sTarget] = null;
    event[sCurrentTarget] = null;
    event[sEventPhase] = 0;
    // isTrusted is the event's own accessor, one getter shared by every event (DOM, [LegacyUnforgeable]).
    Object.defineProperty(event, 'isTrusted', trustedMember);
  }
  function Event(type, opts) {
    if (arguments.length === 0) throw new TypeError("Failed to construct 'Event': 1 argument required, but only 0 present.");
    initEvent(this, type, opts);
  }
  // The phase constants (DOM, "Interface Event"), on the interface and its prototype.
  var phases = { NONE: 0, CAPTURING_PHASE: 1, AT_TARGET: 2, BUBBLING_PHASE: 3 };
  Object.keys(phases).forEach(function (name) {
    var constant = { value: phases[name], enumerable: true };
    Object.defineProperty(Event, name, constant);
    Object.defineProperty(Event.prototype, name, constant);
  });
  // An interface's length counts its required arguments; its prototype names it.
  function shapeInterface(ctor, name, parent) {
    Object.defineProperty(ctor, 'length', { value: 1 });
    Object.defineProperty(ctor.prototype, Symbol.toStringTag, { value: name, configurable: true });
    if (parent) Object.setPrototypeOf(ctor, parent);
  }
  shapeInterface(Event, 'Event', null);
  Object.keys(getters).forEach(function (name) {
    var get = getters[name];
    Object.defineProperty(get, 'name', { value: 'get ' + name });
    Object.defineProperty(Event.prototype, name, { get: get, enumerable: true, configurable: true });
  });
  Event.prototype.stopPropagation = function () { this[sStopped] = true; };
  Event.prototype.stopImmediatePropagation = function () {
    this[sStopped] = true;
    this[sImmediateStopped] = true;
  };
  Event.prototype.preventDefault = function () {
    if (this.cancelable && !this[sInPassive]) {
      this[sDefaultPrevented] = true;
      this[sPrevented] = true;
    }
  };
  // The legacy stop flag: setting it true stops propagation, setting it false does nothing.
  Object.defineProperty(Event.prototype, 'cancelBubble', {
    get: function () { return !!this[sStopped]; },
    set: function (value) { if (value) this[sStopped] = true; },
    enumerable: true, configurable: true,
  });
  Object.defineProperty(Event.prototype, 'returnValue', {
    get: function () { return !this.defaultPrevented; },
    set: function (value) { if (!value) this.preventDefault(); },
    enumerable: true, configurable: true,
  });
  Object.defineProperty(Event.prototype, 'srcElement', {
    get: function () { return this.target; },
    enumerable: true, configurable: true,
  });
  // An event being dispatched keeps its type and flags; any other is initialised afresh, its stop and cancel
  // flags cleared.
  Event.prototype.initEvent = function (type, bubbles, cancelable) {
    if (arguments.length === 0) throw new TypeError("Failed to execute 'initEvent' on 'Event': 1 argument required.");
    if (this[sDispatching]) return;
    delete this[sUninitialized];
    initEvent(this, type, { bubbles: bubbles, cancelable: cancelable });
    trustedEvents.delete(this);
    this[sStopped] = false;
    this[sImmediateStopped] = false;
    this[sPrevented] = false;
  };
  function CustomEvent(type, opts) {
    if (arguments.length === 0) {
      throw new TypeError("Failed to construct 'CustomEvent': 1 argument required, but only 0 present.");
    }
    initEvent(this, type, opts);
    this[customDetail] = opts && opts.detail !== undefined ? opts.detail : null;
  }
  // The detail is the prototype's read-only accessor over a slot, like the Event members.
  var customDetail = Symbol('detail');
  CustomEvent.prototype = Object.create(Event.prototype, {
    constructor: { value: CustomEvent, writable: true, configurable: true },
    detail: {
      get: function detail() {
        if (this[isEvent] !== true || !(customDetail in this)) throw illegal();
        return this[customDetail];
      },
      enumerable: true, configurable: true,
    },
  });
  shapeInterface(CustomEvent, 'CustomEvent', Event);
  Object.defineProperty(Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get, 'name',
    { value: 'get detail' });
  CustomEvent.prototype.initCustomEvent = function (type, bubbles, cancelable, detail) {
    if (arguments.length === 0) {
      throw new TypeError("Failed to execute 'initCustomEvent' on 'CustomEvent': 1 argument required.");
    }
    if (this[sDispatching]) return;
    this.initEvent(type, bubbles, cancelable);
    this[customDetail] = detail === undefined ? null : detail;
  };
  if (typeof g.Event === 'undefined') g.Event = Event;
  if (typeof g.CustomEvent === 'undefined') g.CustomEvent = CustomEvent;
})();
