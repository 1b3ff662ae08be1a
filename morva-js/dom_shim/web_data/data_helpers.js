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

  // The pair-iterable members of a WebIDL interface on `proto`: entries, keys, values, the iterator and forEach.
  // Each step asks `pairsOf` (an object of the interface) for its [name, value] pairs as they are then, by
  // position, so changes made while iterating show; `pairsOf` throws for an object of another kind.
  define('__morva_pair_iterable', function (proto, name, pairsOf) {
    var states = new WeakMap();
    var iteratorProto = Object.create(Object.getPrototypeOf(Object.getPrototypeOf([][Symbol.iterator]())));
    iteratorProto.next = function () {
      var state = states.get(this);
      if (!state) throw new TypeError('Illegal invocation');
      var pairs = pairsOf(state.target);
      if (state.index >= pairs.length) return { value: undefined, done: true };
      var pair = pairs[state.index++];
      var value = state.kind === 'key' ? pair[0] : state.kind === 'value' ? pair[1] : [pair[0], pair[1]];
      return { value: value, done: false };
    };
    Object.defineProperty(iteratorProto, Symbol.toStringTag, { value: name + ' Iterator', configurable: true });
    function iterate(target, kind) {
      pairsOf(target);
      var it = Object.create(iteratorProto);
      states.set(it, { target: target, kind: kind, index: 0 });
      return it;
    }
    proto.entries = function () { return iterate(this, 'key+value'); };
    proto.keys = function () { return iterate(this, 'key'); };
    proto.values = function () { return iterate(this, 'value'); };
    proto[Symbol.iterator] = proto.entries;
    proto.forEach = function (fn, thisArg) {
      var pairs = pairsOf(this);
      if (typeof fn !== 'function') throw new TypeError('forEach needs a function');
      for (var i = 0; i < pairs.length; pairs = pairsOf(this), ++i) fn.call(thisArg, pairs[i][1], pairs[i][0], this);
    };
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
