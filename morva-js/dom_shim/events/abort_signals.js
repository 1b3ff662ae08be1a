// `AbortController` and `AbortSignal` (DOM Standard) with the statics `abort`, `timeout` and `any`. An engine that
// has them keeps its own.
(function () {
  'use strict';
  var g = globalThis;
  if (typeof g.AbortController === 'function') return;

  var signals = new WeakMap();
  var creating = false;

  function own(signal) {
    var state = signals.get(signal);
    if (!state) throw new TypeError('Illegal invocation');
    return state;
  }
  function newSignal() {
    creating = true;
    try {
      return new AbortSignal();
    } finally {
      creating = false;
    }
  }
  function abortedError() { return new g.DOMException('The operation was aborted.', 'AbortError'); }

  // DOM, "signal abort": the reason is set on the signal and on its dependents that are not aborted yet; then the
  // signal's abort steps run (its algorithms, then its "abort" event), then each dependent's.
  function signalAbort(signal, reason) {
    var state = own(signal);
    if (state.aborted) return;
    state.aborted = true;
    state.reason = reason === undefined ? abortedError() : reason;
    var dependents = [];
    state.dependents.forEach(function (held) {
      var dependent = held.deref();
      if (!dependent) return;
      var inner = own(dependent);
      if (inner.aborted) return;
      inner.aborted = true;
      inner.reason = state.reason;
      dependents.push(dependent);
    });
    runAbortSteps(signal);
    dependents.forEach(runAbortSteps);
  }
  function runAbortSteps(signal) {
    var state = own(signal);
    var algorithms = state.algorithms.splice(0);
    algorithms.forEach(function (step) { step(); });
    var event = typeof g.Event === 'function' ? new g.Event('abort') : { type: 'abort' };
    if (typeof g.__morva_mark_trusted === 'function') g.__morva_mark_trusted(event, true);
    signal.dispatchEvent(event);
  }
  // Steps the platform runs when the signal aborts, before its event.
  var D = g.__morva_dom = g.__morva_dom || {};
  D.addAbortAlgorithm = function (signal, step) {
    var state = own(signal);
    if (!state.aborted) state.algorithms.push(step);
  };

  // A source holds its dependents weakly, as a signal that nothing else holds can never be observed.
  function hold(signal) {
    if (typeof g.WeakRef === 'function') return new g.WeakRef(signal);
    return { deref: function () { return signal; } };
  }
  // A signal is an EventTarget. Where the DOM's EventTarget is not there yet, a small stand-in with the same
  // listener records serves until the DOM interfaces take the signal's prototype under theirs.
  function StandInTarget() {}
  StandInTarget.prototype.addEventListener = function (type, fn, opts) {
    if (fn === null || fn === undefined) return;
    var capture = opts !== null && typeof opts === 'object' ? !!opts.capture : !!opts;
    var list = this.__listeners[String(type)] || (this.__listeners[String(type)] = []);
    for (var i = 0; i < list.length; i++) if (list[i].fn === fn && list[i].capture === capture) return;
    list.push({ fn: fn, capture: capture, once: !!(opts && typeof opts === 'object' && opts.once), passive: false });
  };
  StandInTarget.prototype.removeEventListener = function (type, fn, opts) {
    var capture = opts !== null && typeof opts === 'object' ? !!opts.capture : !!opts;
    var list = this.__listeners[String(type)];
    if (!list) return;
    for (var i = 0; i < list.length; i++) {
      if (list[i].fn === fn && list[i].capture === capture) {
        list.splice(i, 1);
        return;
      }
    }
  };
  StandInTarget.prototype.dispatchEvent = function (event) {
    var self = this;
    try {
      if (typeof g.__morva_event_member === 'function') {
        g.__morva_event_member(event, 'target', self);
        g.__morva_event_member(event, 'currentTarget', self);
      } else {
        event.target = self;
        event.currentTarget = self;
      }
    } catch (e) {
      // A frozen event keeps its own members.
    }
    var list = this.__listeners[String(event.type)];
    if (!list) return true;
    list.slice().forEach(function (entry) {
      if (list.indexOf(entry) < 0) return;
      if (entry.once) list.splice(list.indexOf(entry), 1);
      try {
        if (typeof entry.fn === 'function') entry.fn.call(self, event);
        else entry.fn.handleEvent(event);
      } catch (e) {
        if (g.console && typeof g.console.error === 'function') g.console.error(e);
      }
    });
    return true;
  };
  var Target = typeof g.EventTarget === 'function' ? g.EventTarget : StandInTarget;
  function AbortSignal() {
    if (!creating) throw new TypeError('Illegal constructor');
    Object.defineProperty(this, '__listeners', { value: Object.create(null), writable: true, configurable: true });
    signals.set(this, { aborted: false, reason: undefined, algorithms: [], dependents: [], sources: null,
      handler: null, handlerListener: null });
  }
  AbortSignal.prototype = Object.create(Target.prototype, {
    constructor: { value: AbortSignal, writable: true, configurable: true },
  });
  Object.defineProperty(AbortSignal.prototype, 'aborted', {
    get: function () { return own(this).aborted; },
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(AbortSignal.prototype, 'reason', {
    get: function () { return own(this).reason; },
    enumerable: true,
    configurable: true,
  });
  // The `onabort` event handler: its listener keeps the place where the handler was first set.
  Object.defineProperty(AbortSignal.prototype, 'onabort', {
    get: function () { return own(this).handler; },
    set: function (fn) {
      var state = own(this);
      var value = typeof fn === 'function' || (fn !== null && typeof fn === 'object') ? fn : null;
      if (value === null) {
        if (state.handlerListener) this.removeEventListener('abort', state.handlerListener);
        state.handlerListener = null;
      } else if (!state.handlerListener) {
        state.handlerListener = function (event) {
          if (typeof state.handler === 'function') return state.handler.call(this, event);
          return undefined;
        };
        this.addEventListener('abort', state.handlerListener);
      }
      state.handler = value;
    },
    enumerable: true,
    configurable: true,
  });
  AbortSignal.prototype.throwIfAborted = function () {
    var state = own(this);
    if (state.aborted) throw state.reason;
  };
  Object.defineProperty(AbortSignal.prototype, Symbol.toStringTag, { value: 'AbortSignal', configurable: true });

  AbortSignal.abort = function (reason) {
    var signal = newSignal();
    var state = own(signal);
    state.aborted = true;
    state.reason = reason === undefined ? abortedError() : reason;
    return signal;
  };
  AbortSignal.timeout = function (ms) {
    if (arguments.length === 0) throw new TypeError("Failed to execute 'timeout' on 'AbortSignal': 1 argument required.");
    var delay = Number(ms);
    if (!isFinite(delay) || delay < 0 || delay > Number.MAX_SAFE_INTEGER) {
      throw new TypeError("Failed to execute 'timeout' on 'AbortSignal': Value is outside the 'unsigned long long' " +
        'value range.');
    }
    var signal = newSignal();
    g.setTimeout(function () {
      signalAbort(signal, new g.DOMException('The operation timed out.', 'TimeoutError'));
    }, Math.floor(delay));
    return signal;
  };
  // DOM, "create a dependent abort signal": aborted at once when an input is, else following the inputs' sources
  // (an input that is itself dependent stands for its own sources).
  AbortSignal.any = function (inputs) {
    var list = Array.from(inputs);
    list.forEach(own);
    var signal = newSignal();
    var state = own(signal);
    for (var i = 0; i < list.length; i++) {
      if (own(list[i]).aborted) {
        state.aborted = true;
        state.reason = own(list[i]).reason;
        return signal;
      }
    }
    state.sources = [];
    list.forEach(function (input) {
      var sources = own(input).sources || [input];
      sources.forEach(function (source) {
        if (state.sources.indexOf(source) >= 0) return;
        state.sources.push(source);
        own(source).dependents.push(hold(signal));
      });
    });
    return signal;
  };

  // Each controller's signal, kept where only the controller's own members reach it.
  var controllers = new WeakMap();
  function signalOf(controller) {
    var signal = (controller !== null && typeof controller === 'object') ? controllers.get(controller) : undefined;
    if (!signal) throw new TypeError('Illegal invocation');
    return signal;
  }
  function AbortController() {
    if (!new.target) throw new TypeError("Constructor AbortController requires 'new'");
    controllers.set(this, newSignal());
  }
  Object.defineProperty(AbortController.prototype, 'signal', {
    get: function () { return signalOf(this); },
    enumerable: true,
    configurable: true,
  });
  AbortController.prototype.abort = function (reason) { signalAbort(signalOf(this), reason); };
  Object.defineProperty(AbortController.prototype, Symbol.toStringTag, {
    value: 'AbortController',
    configurable: true,
  });

  g.AbortSignal = AbortSignal;
  g.AbortController = AbortController;
})();
