// `Blob` and `File` (File API): bytes kept in script, never shared with callers (every read copies), and object
// URLs through the host's `__morva_object_url`. Published: `__morva_blob_data` (blob) -> {bytes, type} and
// `__morva_body_bytes` (value) -> a fresh byte array by the rules of a blob part.
(function () {
  'use strict';
  var g = globalThis;
  var records = new WeakMap();

  // A type holding anything outside printable ASCII is no type; otherwise it is lower-cased.
  function normaliseType(type) {
    var text = type === undefined ? '' : String(type);
    return /[^\x20-\x7e]/.test(text) ? '' : text.toLowerCase();
  }
  function bytesOf(part) {
    if (records.has(part)) return new Uint8Array(records.get(part).bytes);
    if (part instanceof ArrayBuffer) return new Uint8Array(part.slice(0));
    if (ArrayBuffer.isView(part)) {
      return new Uint8Array(part.buffer.slice(part.byteOffset, part.byteOffset + part.byteLength));
    }
    return g.__morva_text_encode(String(part));
  }
  // The parts' bytes, copied once into one array.
  function joined(parts) {
    var pieces = [];
    for (var part of parts) {
      if (records.has(part)) pieces.push(records.get(part).bytes);
      else if (part instanceof ArrayBuffer) pieces.push(new Uint8Array(part));
      else if (ArrayBuffer.isView(part)) pieces.push(new Uint8Array(part.buffer, part.byteOffset, part.byteLength));
      else pieces.push(g.__morva_text_encode(String(part)));
    }
    return g.__morva_concat_bytes(pieces);
  }
  function own(blob) {
    var record = records.get(blob);
    if (!record) throw new TypeError('Expected Blob');
    return record;
  }

  function Blob(parts, options) {
    if (!new.target) throw new TypeError("Constructor Blob requires 'new'");
    var list = parts === undefined ? [] : parts;
    if (typeof list === 'string' || list === null || typeof list !== 'object' ||
        typeof list[Symbol.iterator] !== 'function') {
      throw new TypeError('Blob parts must be a sequence');
    }
    var type = options !== undefined && options !== null ? options.type : undefined;
    records.set(this, { bytes: joined(list), type: normaliseType(type) });
  }
  Object.defineProperty(Blob.prototype, 'size', {
    get: function () { return own(this).bytes.length; },
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(Blob.prototype, 'type', {
    get: function () { return own(this).type; },
    enumerable: true,
    configurable: true,
  });
  Blob.prototype.text = function () {
    var self = this;
    return new Promise(function (resolve) {
      resolve(g.__morva_text_decode('UTF-8', own(self).bytes, false, false, false, 0));
    });
  };
  Blob.prototype.arrayBuffer = function () {
    var self = this;
    return new Promise(function (resolve) { resolve(own(self).bytes.slice().buffer); });
  };
  // A position from a number: truncated, counted from the end when negative, within 0 and the size.
  function position(value, size, fallback) {
    if (value === undefined) return fallback;
    var n = Math.trunc(Number(value));
    if (isNaN(n)) n = 0;
    if (n < 0) return Math.max(size + n, 0);
    return Math.min(n, size);
  }
  Blob.prototype.slice = function (start, end, contentType) {
    var bytes = own(this).bytes;
    var from = position(start, bytes.length, 0);
    var to = Math.max(from, position(end, bytes.length, bytes.length));
    var blob = new Blob([], { type: contentType });
    records.get(blob).bytes = bytes.slice(from, to);
    return blob;
  };
  Blob.prototype.stream = function () {
    var bytes = own(this).bytes.slice();
    return new g.ReadableStream({
      start: function (controller) {
        if (bytes.length > 0) controller.enqueue(bytes);
        controller.close();
      },
    });
  };
  Object.defineProperty(Blob.prototype, Symbol.toStringTag, { value: 'Blob', configurable: true });

  function File(parts, name, options) {
    if (!new.target) throw new TypeError("Constructor File requires 'new'");
    if (arguments.length < 2) throw new TypeError('File needs its parts and a name');
    var blob = Reflect.construct(Blob, [parts, options], new.target);
    var modified = options !== undefined && options !== null ? options.lastModified : undefined;
    var time = modified === undefined ? Date.now() : Math.trunc(Number(modified));
    Object.defineProperty(blob, 'name', { value: String(name), enumerable: true });
    Object.defineProperty(blob, 'lastModified', { value: isNaN(time) ? 0 : time, enumerable: true });
    Object.defineProperty(blob, 'webkitRelativePath', { value: '', enumerable: true });
    return blob;
  }
  File.prototype = Object.create(Blob.prototype, {
    constructor: { value: File, writable: true, configurable: true },
  });
  Object.setPrototypeOf(File, Blob);
  Object.defineProperty(File.prototype, Symbol.toStringTag, { value: 'File', configurable: true });

  g.__morva_blob_data = own;
  g.__morva_body_bytes = bytesOf;
  g.Blob = Blob;
  g.File = File;

  if (typeof g.URL === 'function') {
    g.URL.createObjectURL = function (blob) {
      var record = own(blob);
      if (typeof g.__morva_object_url !== 'function') {
        throw new g.DOMException('Object URLs require the browser asset host', 'NotSupportedError');
      }
      var url = g.__morva_object_url('', record.bytes, record.type);
      if (!url) throw new g.DOMException('Blob URL budget exceeded', 'QuotaExceededError');
      return String(url);
    };
    g.URL.revokeObjectURL = function (url) {
      if (typeof g.__morva_object_url === 'function') g.__morva_object_url(String(url));
    };
  }
})();
