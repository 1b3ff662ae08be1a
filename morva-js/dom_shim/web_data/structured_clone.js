// `structuredClone` through the engine's value serializer (the native `__morva_structured_clone`); what it cannot
// copy throws a DataCloneError. Blobs and Files are the page's own objects, which the serializer would copy as
// plain objects: a value that holds one is walked here, each Blob or File copied as a new one over the same bytes
// and everything else between them through the serializer.
(function () {
  'use strict';
  var g = globalThis;
  if (typeof g.structuredClone === 'function') return;
  function native(value) { return g.__morva_call_native(g.__morva_structured_clone, [value]); }
  function isBlob(value) { return typeof g.Blob === 'function' && value instanceof g.Blob; }
  function isWalked(value) {
    if (value === null || typeof value !== 'object') return false;
    return Array.isArray(value) || Object.getPrototypeOf(value) === Object.prototype || Object.getPrototypeOf(value) === null;
  }
  // Whether a Blob is reachable through arrays and plain objects.
  function holdsBlob(value, seen) {
    if (isBlob(value)) return true;
    if (!isWalked(value) || seen.has(value)) return false;
    seen.add(value);
    return Object.keys(value).some(function (key) { return holdsBlob(value[key], seen); });
  }
  function copyBlob(blob) {
    var isFile = typeof g.File === 'function' && blob instanceof g.File;
    if (isFile) return new g.File([blob], blob.name, { type: blob.type, lastModified: blob.lastModified });
    return new g.Blob([blob], { type: blob.type });
  }
  function copy(value, memo) {
    if (memo.has(value)) return memo.get(value);
    if (isBlob(value)) {
      var blob = copyBlob(value);
      memo.set(value, blob);
      return blob;
    }
    if (!isWalked(value)) return native(value);
    var out = Array.isArray(value) ? new Array(value.length) : {};
    memo.set(value, out);
    Object.keys(value).forEach(function (key) { out[key] = copy(value[key], memo); });
    return out;
  }
  g.structuredClone = function structuredClone(value) {
    if (arguments.length === 0) throw new TypeError('structuredClone needs a value');
    if (holdsBlob(value, new Set())) return copy(value, new Map());
    return native(value);
  };
})();
