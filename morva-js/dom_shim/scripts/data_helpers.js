// Helpers of the data objects' scripts: calling their natives, whose failure text "Name: message" becomes the
// exception it names (TypeError and RangeError as themselves, any other name a DOMException of that name), the
// USVString conversion the web's APIs apply to texts, and joining byte arrays.
(function () {
  'use strict';
  var g = globalThis;

  function exceptionOf(error) {
    if (!(error instanceof Error) || Object.getPrototypeOf(error) !== Error.prototype) return error;
    var match = /^([A-Za-z]*Error): ([\s\S]*)$/.exec(error.message);
    if (!match || match[1] === 'Error') return error;
    if (match[1] === 'TypeError') return new TypeError(match[2]);
    if (match[1] === 'RangeError') return new RangeError(match[2]);
    return new g.DOMException(match[2], match[1]);
  }

  function define(name, value) {
    if (typeof g[name] !== 'function') {
      Object.defineProperty(g, name, { value: value, configurable: true, writable: true });
    }
  }

  define('__morva_call_native', function (fn, args) {
    try {
      return fn.apply(undefined, args);
    } catch (e) {
      throw exceptionOf(e);
    }
  });

  // Each lone surrogate becomes U+FFFD.
  define('__morva_usv', function (value) {
    var text = String(value);
    if (!/[\uD800-\uDFFF]/.test(text)) return text;
    return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
  });

  // A new byte array holding the arrays of `pieces` one after another.
  define('__morva_concat_bytes', function (pieces) {
    var total = 0;
    pieces.forEach(function (bytes) { total += bytes.length; });
    var out = new Uint8Array(total);
    var at = 0;
    pieces.forEach(function (bytes) {
      out.set(bytes, at);
      at += bytes.length;
    });
    return out;
  });
})();
