// Uncaught errors and unhandled rejections as the window sees them: `ErrorEvent`, `PromiseRejectionEvent`, and the
// two entry points the page runtime calls, `__morva.reportError` and `__morva.reportUnhandledRejection`.
(function () {
  'use strict';
  var g = globalThis;
  var R = g.__morva = g.__morva || {};

  function plainEvent(self, type, init, fields) {
    init = init || {};
    self.type = String(type);
    for (var name in fields) self[name] = init[name] !== undefined ? init[name] : fields[name];
    self.bubbles = !!init.bubbles;
    self.cancelable = !!init.cancelable;
    self.defaultPrevented = false;
  }
  function eventMethods(ctor) {
    ctor.prototype.preventDefault = function () { this.defaultPrevented = true; };
    ctor.prototype.stopPropagation = function () {};
    ctor.prototype.stopImmediatePropagation = function () {};
  }
  if (typeof g.ErrorEvent === 'undefined') {
    g.ErrorEvent = function ErrorEvent(type, init) {
      plainEvent(this, type, init, { message: '', filename: '', lineno: 0, colno: 0, error: null });
    };
    eventMethods(g.ErrorEvent);
  }
  if (typeof g.PromiseRejectionEvent === 'undefined') {
    g.PromiseRejectionEvent = function PromiseRejectionEvent(type, init) {
      plainEvent(this, type, init, { reason: null, promise: null });
    };
    eventMethods(g.PromiseRejectionEvent);
  }

  var w = g.window;
  R.reportError = function (err) {
    var message = err && err.message !== undefined ? String(err.message) : String(err);
    var filename = err && err.fileName !== undefined ? String(err.fileName) : '';
    var line = err && typeof err.lineNumber === 'number' ? err.lineNumber : 0;
    var column = err && typeof err.columnNumber === 'number' ? err.columnNumber : 0;
    if (w && typeof w.onerror === 'function') {
      if (w.onerror(message, filename, line, column, err) === true) return;
    }
    if (w && typeof w.dispatchEvent === 'function') {
      w.dispatchEvent(new g.ErrorEvent('error', { cancelable: true, message: message, filename: filename, lineno: line,
        colno: column, error: err }));
    }
  };
  R.reportUnhandledRejection = function (reason, promise) {
    if (w && typeof w.onunhandledrejection === 'function') {
      var event = new g.PromiseRejectionEvent('unhandledrejection',
        { cancelable: true, reason: reason, promise: promise });
      w.onunhandledrejection(event);
      if (event.defaultPrevented) return;
    }
    if (w && typeof w.addEventListener === 'function' && typeof w.dispatchEvent === 'function') {
      w.dispatchEvent(new g.PromiseRejectionEvent('unhandledrejection', { cancelable: true, reason: reason,
        promise: promise }));
    }
  };
  if (w) {
    if (w.onerror === undefined) w.onerror = null;
    if (w.onunhandledrejection === undefined) w.onunhandledrejection = null;
  }
})();
