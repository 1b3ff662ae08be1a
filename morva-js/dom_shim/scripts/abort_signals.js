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

  // Marks the signal aborted with `reason` and fires "abort"; nothing when it already is.
  function signalAbort(signal, reason) {
    var state = own(signal);
    if (state.aborted) return;
    state.aborted = true;
    state.reason = reason === undefined ? abortedError() : reason;
    signal.dispatchEvent({ type: 'abort' });
  }

  function AbortSignal() {
    if (!creating) throw new TypeError('Illegal constructor');
    signals.set(this, { aborted: false, reason: undefined, listeners: [] });
    this.onabort = null;
  }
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
  AbortSignal.prototype.addEventListener = function (type, fn, opts) {
    if (type !== 'abort' || typeof fn !== 'function') return;
    var listeners = own(this).listeners;
    for (var i = 0; i < listeners.length; i++) {
      if (listeners[i].fn === fn) return;
    }
    listeners.push({ fn: fn, once: !!(opts && typeof opts === 'object' && opts.once) });
  };
  AbortSignal.prototype.removeEventListener = function (type, fn) {
    if (type !== 'abort') return;
    var state = own(this);
    state.listeners = state.listeners.filter(function (entry) { return entry.fn !== fn; });
  };
  AbortSignal.prototype.dispatchEvent = function (event) {
    if (!event || event.type !== 'abort') return true;
    var state = own(this);
    try {
      event.target = this;
      event.currentTarget = this;
    } catch (e) {
      // A frozen event keeps its own members.
    }
    var calls = typeof this.onabort === 'function' ? [this.onabort] : [];
    state.listeners.forEach(function (entry) { calls.push(entry.fn); });
    state.listeners = state.listeners.filter(function (entry) { return !entry.once; });
    for (var i = 0; i < calls.length; i++) {
      try {
        calls[i].call(this, event);
      } catch (e) {
        // A listener's error is reported and the others still run.
        if (g.console && typeof g.console.error === 'function') g.console.error(e);
      }
    }
    return true;
  };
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
    var signal = newSignal();
    g.setTimeout(function () {
      signalAbort(signal, new g.DOMException('The operation timed out.', 'TimeoutError'));
    }, Number(ms) || 0);
    return signal;
  };
  AbortSignal.any = function (inputs) {
    var list = Array.from(inputs);
    var signal = newSignal();
    for (var i = 0; i < list.length; i++) {
      if (own(list[i]).aborted) {
        var state = own(signal);
        state.aborted = true;
        state.reason = own(list[i]).reason;
        return signal;
      }
    }
    // At the first abort among the inputs, the reason is that of the first aborted input in list order.
    var follow = function () {
      for (var k = 0; k < list.length; k++) {
        if (own(list[k]).aborted) {
          signalAbort(signal, own(list[k]).reason);
          return;
        }
      }
    };
    list.forEach(function (input) { input.addEventListener('abort', follow); });
    return signal;
  };

  function AbortController() {
    if (!new.target) throw new TypeError("Constructor AbortController requires 'new'");
    Object.defineProperty(this, 'signal', { value: newSignal(), enumerable: true });
  }
  AbortController.prototype.abort = function (reason) { signalAbort(this.signal, reason); };
  Object.defineProperty(AbortController.prototype, Symbol.toStringTag, {
    value: 'AbortController',
    configurable: true,
  });

  g.AbortSignal = AbortSignal;
  g.AbortController = AbortController;
})();
