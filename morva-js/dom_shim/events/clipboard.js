// The clipboard on the script side: `navigator.clipboard` (writeText, readText, write, read) over the natives of
// `__morva_clipboard_native`, `ClipboardEvent`, and `__morva_clipboard`, the page's in-memory clipboard text that
// the host keeps in step with the system clipboard (getText, setText).
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  if (!g.__morva_clipboard_native || typeof g.__morva_clipboard_native !== 'object') {
    g.__morva_clipboard_native = {};
  }
  var memory = '';

  // Calls a native of the clipboard object: its parsed answer, or undefined without the native; an answer with
  // `error` throws.
  function callNative(name, args) {
    var natives = g.__morva_clipboard_native;
    var fn = natives && natives[name];
    if (typeof fn !== 'function') return undefined;
    var text = fn.apply(natives, args);
    var answer = JSON.parse(text === undefined || text === null || text === '' ? '{}' : String(text));
    if (answer && answer.error !== undefined) throw D.errorFromText ? D.errorFromText(String(answer.error))
      : new Error(String(answer.error));
    return answer;
  }

  var clipboard = {
    writeText: function (text) {
      var value = String(text);
      return new Promise(function (resolve, reject) {
        try {
          callNative('writeText', [value]);
          memory = value;
          resolve();
        } catch (e) {
          reject(e);
        }
      });
    },
    readText: function () {
      return new Promise(function (resolve, reject) {
        try {
          var answer = callNative('readText', []);
          if (answer && typeof answer.text === 'string') memory = answer.text;
          resolve(memory);
        } catch (e) {
          reject(e);
        }
      });
    },
    write: function (items) {
      var first = items && items[0];
      if (first && typeof first.getType === 'function') {
        return Promise.resolve(first.getType('text/plain')).then(function (blob) {
          return blob && typeof blob.text === 'function' ? blob.text() : String(blob);
        }).then(function (text) { return clipboard.writeText(text); });
      }
      return Promise.resolve();
    },
    read: function () { return Promise.resolve([]); }
  };

  if (!g.navigator) g.navigator = {};
  try {
    Object.defineProperty(g.navigator, 'clipboard', { value: clipboard, configurable: true, enumerable: true });
  } catch (e) {
    g.navigator.clipboard = clipboard;
  }

  if (typeof g.ClipboardEvent !== 'function') {
    var ClipboardEvent = function ClipboardEvent(type, init) {
      var options = init || {};
      this.type = String(type);
      this.bubbles = options.bubbles === undefined ? true : !!options.bubbles;
      this.cancelable = options.cancelable === undefined ? true : !!options.cancelable;
      var data = options.clipboardData;
      if (data === undefined) {
        data = typeof D.createDataTransfer === 'function' ? D.createDataTransfer(memory) : null;
      }
      this.clipboardData = data;
      this.defaultPrevented = false;
      this.target = null;
    };
    ClipboardEvent.prototype.preventDefault = function () { this.defaultPrevented = true; };
    ClipboardEvent.prototype.stopPropagation = function () {};
    Object.defineProperty(g, 'ClipboardEvent', { value: ClipboardEvent, writable: true, configurable: true });
  }

  g.__morva_clipboard = {
    getText: function () { return memory; },
    setText: function (text) { memory = String(text); }
  };
})();
