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

  // Where an error was thrown: the place the runtime names, else the error's own fileName, lineNumber and
  // columnNumber, else the first frame of its stack that names a script by its URL.
  var FRAME = /^\s+at (?:.*\()?((?:https?|file|blob|data):.*?):(\d+):(\d+)\)?$/;
  function placeOf(err, where) {
    if (where) {
      return { filename: String(where.filename), line: Number(where.lineno) || 0, column: Number(where.colno) || 0 };
    }
    var place = { filename: '', line: 0, column: 0 };
    if (!err || (typeof err !== 'object' && typeof err !== 'function')) return place;
    if (err.fileName !== undefined) {
      place.filename = String(err.fileName);
      place.line = typeof err.lineNumber === 'number' ? err.lineNumber : 0;
      place.column = typeof err.columnNumber === 'number' ? err.columnNumber : 0;
      return place;
    }
    var stack;
    try {
      stack = err.stack;
    } catch (e) {
      return place;
    }
    if (typeof stack !== 'string') return place;
    var lines = stack.split('\n');
    for (var i = 1; i < lines.length; i++) {
      var m = FRAME.exec(lines[i]);
      if (m) return { filename: m[1], line: Number(m[2]), column: Number(m[3]) };
    }
    return place;
  }

  var w = g.window;
  R.reportError = function (err, where) {
    var message = err && err.message !== undefined ? String(err.message) : String(err);
    var place = placeOf(err, where);
    var filename = place.filename, line = place.line, column = place.column;
    if (w && typeof w.onerror === 'function') {
      if (w.onerror(message, filename, line, column, err) === true) return;
    }
    if (w && typeof w.dispatchEvent === 'function') {
      w.dispatchEvent(new g.ErrorEvent('error', { cancelable: true, message: message, filename: filename, lineno: line,
        colno: column, error: err }));
    }
  };
  // Gives true when a handler took the rejection (prevented the event's default).
  R.reportUnhandledRejection = function (reason, promise) {
    if (w && typeof w.onunhandledrejection === 'function') {
      var event = new g.PromiseRejectionEvent('unhandledrejection',
        { cancelable: true, reason: reason, promise: promise });
      w.onunhandledrejection(event);
      if (event.defaultPrevented) return true;
    }
    if (w && typeof w.addEventListener === 'function' && typeof w.dispatchEvent === 'function') {
      return !w.dispatchEvent(new g.PromiseRejectionEvent('unhandledrejection', { cancelable: true, reason: reason,
        promise: promise }));
    }
    return false;
  };
  // reportError(e): reports e as an uncaught exception would be.
  if (typeof g.reportError !== 'function') {
    g.reportError = function reportError(e) {
      if (arguments.length < 1) {
        throw new TypeError("Failed to execute 'reportError' on 'Window': 1 argument required, but only 0 present.");
      }
      R.reportError(e);
    };
  }
  if (w) {
    if (w.onerror === undefined) w.onerror = null;
    if (w.onunhandledrejection === undefined) w.onunhandledrejection = null;
  }
})();
