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

  // The parts as converted in order (blobs and buffers as they are, anything else to text at once), then the
  // options bag read member by member in name order, as Web IDL converts the constructor's arguments.
  // WebIDL's sequence conversion: the iterator method, read once by the caller, is called and stepped through.
  function convertedParts(list, iteratorMethod) {
    var parts = [];
    var iterator = iteratorMethod.call(list);
    for (var step = iterator.next(); !step.done; step = iterator.next()) {
      var part = step.value;
      parts.push(records.has(part) || part instanceof ArrayBuffer || ArrayBuffer.isView(part) ? part : String(part));
    }
    return parts;
  }
  function blobOptions(options) {
    if (options === undefined || options === null) return { endings: 'transparent', type: '' };
    if (typeof options !== 'object' && typeof options !== 'function') {
      throw new TypeError("Failed to construct 'Blob': The provided value is not of type 'BlobPropertyBag'.");
    }
    var endings = options.endings;
    endings = endings === undefined ? 'transparent' : String(endings);
    if (endings !== 'transparent' && endings !== 'native') {
      throw new TypeError("Failed to construct 'Blob': The provided value '" + endings +
                          "' is not a valid enum value of type EndingType.");
    }
    var type = options.type;
    return { endings: endings, type: type === undefined ? '' : String(type) };
  }
  // File API, "convert line endings to native": every CR LF, CR and LF becomes this platform's LF.
  function nativeLineEndings(text) { return text.replace(/\r\n|\r/g, '\n'); }

  function Blob() {
    if (!new.target) throw new TypeError("Constructor Blob requires 'new'");
    var list = arguments[0] === undefined ? [] : arguments[0];
    var iteratorMethod = list !== null && typeof list === 'object' ? list[Symbol.iterator] : undefined;
    if (typeof iteratorMethod !== 'function') throw new TypeError('Blob parts must be a sequence');
    var parts = convertedParts(list, iteratorMethod);
    var options = blobOptions(arguments[1]);
    if (options.endings === 'native') {
      parts = parts.map(function (part) { return typeof part === 'string' ? nativeLineEndings(part) : part; });
    }
    records.set(this, { bytes: joined(parts), type: normaliseType(options.type) });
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
  Blob.prototype.bytes = function () {
    var self = this;
    return new Promise(function (resolve) { resolve(own(self).bytes.slice()); });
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

  function File(parts, name) {
    var options = arguments[2];
    if (!new.target) throw new TypeError("Constructor File requires 'new'");
    if (arguments.length < 2) throw new TypeError('File needs its parts and a name');
    var blob = Reflect.construct(Blob, [parts, options], new.target);
    var modified = options !== undefined && options !== null ? options.lastModified : undefined;
    var time = modified === undefined ? Date.now() : Math.trunc(Number(modified));
    Object.defineProperty(blob, 'name', { value: g.__morva_usv(name), enumerable: true });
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
      if (arguments.length === 0) throw new TypeError('revokeObjectURL needs a URL');
      if (typeof g.__morva_object_url === 'function') g.__morva_object_url(String(url));
    };
  }
})();
