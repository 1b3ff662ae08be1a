// `TextEncoder` and `TextDecoder` of the Encoding Standard over the text codec natives: the encoder writes UTF-8
// straight into its result, the decoder honours every label of the standard, `fatal`, `ignoreBOM` and `stream`.
// An engine's own classes are kept.
(function () {
  'use strict';
  var g = globalThis;
  var call = g.__morva_call_native;

  if (typeof g.TextEncoder !== 'function') {
    var TextEncoder = function TextEncoder() {
      if (!new.target) throw new TypeError("Constructor TextEncoder requires 'new'");
    };
    Object.defineProperty(TextEncoder.prototype, 'encoding', {
      get: function () { return 'utf-8'; },
      enumerable: true,
      configurable: true,
    });
    TextEncoder.prototype.encode = function (input) {
      return call(g.__morva_text_encode, [input === undefined ? '' : String(input)]);
    };
    TextEncoder.prototype.encodeInto = function (source, destination) {
      if (!(destination instanceof Uint8Array)) throw new TypeError('encodeInto needs a Uint8Array destination');
      return call(g.__morva_text_encode_into, [String(source), destination]);
    };
    Object.defineProperty(TextEncoder.prototype, Symbol.toStringTag, { value: 'TextEncoder', configurable: true });
    g.TextEncoder = TextEncoder;
  }

  if (typeof g.TextDecoder !== 'function') {
    var decoders = new WeakMap();
    var nextId = 1;
    // A decoder collected in the middle of a stream releases what its last piece left.
    var streams = typeof g.FinalizationRegistry === 'function'
      ? new g.FinalizationRegistry(function (id) { g.__morva_text_decode_release(id); }) : null;

    var own = function (decoder) {
      var state = decoders.get(decoder);
      if (!state) throw new TypeError('Illegal invocation');
      return state;
    };

    var TextDecoder = function TextDecoder() {
      var label = arguments[0];
      var options = arguments[1];
      if (!new.target) throw new TypeError("Constructor TextDecoder requires 'new'");
      var text = label === undefined ? 'utf-8' : String(label);
      var name = g.__morva_encoding_for_label(text);
      if (name === null || name === 'replacement') {
        throw new RangeError("The encoding label provided ('" + text + "') is invalid.");
      }
      options = options === undefined || options === null ? {} : options;
      decoders.set(this, {
        name: name,
        fatal: !!options.fatal,
        ignoreBOM: !!options.ignoreBOM,
        id: nextId++,
        registered: false,
      });
    };
    [['encoding', function (s) { return s.name.toLowerCase(); }], ['fatal', function (s) { return s.fatal; }],
      ['ignoreBOM', function (s) { return s.ignoreBOM; }]].forEach(function (member) {
      Object.defineProperty(TextDecoder.prototype, member[0], {
        get: function () { return member[1](own(this)); },
        enumerable: true,
        configurable: true,
      });
    });
    TextDecoder.prototype.decode = function () {
      var input = arguments[0];
      var options = arguments[1];
      var state = own(this);
      // Arrays of byte numbers are taken as the bytes they list.
      if (Array.isArray(input)) input = Uint8Array.from(input);
      if (input !== undefined && !(input instanceof ArrayBuffer) && !ArrayBuffer.isView(input) &&
          !(typeof SharedArrayBuffer === 'function' && input instanceof SharedArrayBuffer)) {
        throw new TypeError('decode needs an ArrayBuffer or an ArrayBufferView');
      }
      var stream = !!(options && options.stream);
      if (stream && streams && !state.registered) {
        streams.register(this, state.id);
        state.registered = true;
      }
      return call(g.__morva_text_decode, [state.name, input, state.fatal, state.ignoreBOM, stream, state.id]);
    };
    Object.defineProperty(TextDecoder.prototype, Symbol.toStringTag, { value: 'TextDecoder', configurable: true });
    g.TextDecoder = TextDecoder;
  }
})();
