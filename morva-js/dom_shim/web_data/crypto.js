// `crypto`: `getRandomValues` filling the whole array from the system's secure generator in one native call,
// `randomUUID`, and `subtle.digest` with SHA-256. Members the object already has are kept.
(function () {
  'use strict';
  var g = globalThis;
  var call = g.__morva_call_native;
  var crypto = g.crypto && typeof g.crypto === 'object' ? g.crypto : {};

  if (typeof crypto.getRandomValues !== 'function') {
    crypto.getRandomValues = function (array) { return call(g.__morva_crypto_fill, [array]); };
  }
  if (typeof crypto.randomUUID !== 'function') {
    // A version 4 UUID (RFC 4122): 16 random bytes with the version and variant bits set.
    crypto.randomUUID = function () {
      var bytes = crypto.getRandomValues(new Uint8Array(16));
      bytes[6] = (bytes[6] & 0x0f) | 0x40;
      bytes[8] = (bytes[8] & 0x3f) | 0x80;
      var hex = '';
      for (var i = 0; i < 16; i++) {
        if (i === 4 || i === 6 || i === 8 || i === 10) hex += '-';
        hex += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
      }
      return hex;
    };
  }
  var subtle = crypto.subtle && typeof crypto.subtle === 'object' ? crypto.subtle : {};
  if (typeof subtle.digest !== 'function') {
    subtle.digest = function (algorithm, data) {
      return new Promise(function (resolve) {
        var name = typeof algorithm === 'string' ? algorithm : algorithm && algorithm.name;
        if (name === undefined || name === null) throw new TypeError('Algorithm name is required');
        var normalised = String(name).toUpperCase().replace(/_/g, '-');
        if (normalised !== 'SHA-256') throw new TypeError('Unsupported digest algorithm: ' + normalised);
        if (!(data instanceof ArrayBuffer) && !ArrayBuffer.isView(data)) {
          throw new TypeError('digest data must be an ArrayBuffer or ArrayBufferView');
        }
        resolve(call(g.__morva_crypto_digest, [normalised, data]));
      });
    };
  }
  crypto.subtle = subtle;
  g.crypto = crypto;
})();
