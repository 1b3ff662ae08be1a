// `btoa` and `atob` as HTML defines them (`atob` is the Infra standard's forgiving-base64 decode), and the byte
// forms the data objects use: `__morva_bytes_to_base64` (bytes), `__morva_base64_to_bytes` (text) and
// `__morva_bytes_to_binary` (bytes), one character per byte.
(function () {
  'use strict';
  var g = globalThis;
  var ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  var VALUES = new Int16Array(128).fill(-1);
  for (var i = 0; i < ALPHABET.length; i++) VALUES[ALPHABET.charCodeAt(i)] = i;
  var SLICE = 8192;

  function invalid(message) {
    return new g.DOMException(message, 'InvalidCharacterError');
  }

  // Base64 of `length` byte values read through `at`, with "=" padding.
  function encode(at, length) {
    var pieces = [];
    for (var start = 0; start < length; start += SLICE * 3) {
      var end = Math.min(length, start + SLICE * 3);
      var chars = [];
      for (var j = start; j < end; j += 3) {
        var b0 = at(j);
        var b1 = j + 1 < end ? at(j + 1) : 0;
        var b2 = j + 2 < end ? at(j + 2) : 0;
        chars.push(ALPHABET.charCodeAt(b0 >> 2), ALPHABET.charCodeAt(((b0 & 3) << 4) | (b1 >> 4)),
          j + 1 < end ? ALPHABET.charCodeAt(((b1 & 15) << 2) | (b2 >> 6)) : 61,
          j + 2 < end ? ALPHABET.charCodeAt(b2 & 63) : 61);
      }
      pieces.push(String.fromCharCode.apply(null, chars));
    }
    return pieces.join('');
  }

  // The forgiving-base64 decode into bytes; null when the text is not base64.
  function decode(text) {
    var data = text.replace(/[\t\n\f\r ]/g, '');
    if (data.length % 4 === 0) data = data.replace(/==?$/, '');
    if (data.length % 4 === 1) return null;
    var out = new Uint8Array(Math.floor(data.length * 3 / 4));
    var buffer = 0;
    var bits = 0;
    var at = 0;
    for (var k = 0; k < data.length; k++) {
      var code = data.charCodeAt(k);
      var value = code < 128 ? VALUES[code] : -1;
      if (value < 0) return null;
      buffer = (buffer << 6) | value;
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out[at++] = (buffer >> bits) & 0xff;
      }
    }
    return out;
  }

  function latin1Of(bytes) {
    var pieces = [];
    for (var start = 0; start < bytes.length; start += SLICE) {
      pieces.push(String.fromCharCode.apply(null, bytes.subarray(start, start + SLICE)));
    }
    return pieces.join('');
  }

  g.__morva_bytes_to_base64 = function (bytes) {
    return encode(function (j) { return bytes[j]; }, bytes.length);
  };
  g.__morva_bytes_to_binary = latin1Of;
  g.__morva_base64_to_bytes = function (text) {
    var bytes = decode(String(text));
    if (bytes === null) throw invalid('Invalid base64 input');
    return bytes;
  };

  if (typeof g.btoa !== 'function') {
    g.btoa = function btoa(data) {
      if (arguments.length === 0) throw new TypeError('btoa needs a text');
      var text = String(data);
      for (var j = 0; j < text.length; j++) {
        if (text.charCodeAt(j) > 0xff) throw invalid('btoa input contains characters outside Latin1');
      }
      return encode(function (at) { return text.charCodeAt(at); }, text.length);
    };
  }
  if (typeof g.atob !== 'function') {
    g.atob = function atob(data) {
      if (arguments.length === 0) throw new TypeError('atob needs a text');
      return latin1Of(g.__morva_base64_to_bytes(data));
    };
  }
  var w = g.window;
  if (w && w !== g) {
    if (typeof w.btoa !== 'function') w.btoa = g.btoa;
    if (typeof w.atob !== 'function') w.atob = g.atob;
  }
})();
