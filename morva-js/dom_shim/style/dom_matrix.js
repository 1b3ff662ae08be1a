// DOMMatrixReadOnly and DOMMatrix, two-dimensional only: the six components a to f with their 4x4 aliases, built
// from nothing, an array, another matrix or a CSS transform list, each transform function multiplied into the
// running matrix in order (as CSS Transforms composes a list).
(function () {
  'use strict';
  var g = globalThis;
  if (typeof g.DOMMatrixReadOnly === 'function' && typeof g.DOMMatrix === 'function') {
    mirror();
    return;
  }

  var NAMES = ['a', 'b', 'c', 'd', 'e', 'f'];
  var IDENTITY = [1, 0, 0, 1, 0, 0];
  var ALIASES = { m11: 0, m12: 1, m21: 2, m22: 3, m41: 4, m42: 5 };
  var FIXED = { m13: 0, m14: 0, m23: 0, m24: 0, m31: 0, m32: 0, m34: 0, m43: 0, m33: 1, m44: 1 };
  var components = new WeakMap();

  function finiteOr(value, fallback) {
    var n = Number(value);
    return isFinite(n) ? n : fallback;
  }

  // m × n, both as [a, b, c, d, e, f] of the matrix [[a, c, e], [b, d, f], [0, 0, 1]].
  function multiply(m, n) {
    return [
      m[0] * n[0] + m[2] * n[1],
      m[1] * n[0] + m[3] * n[1],
      m[0] * n[2] + m[2] * n[3],
      m[1] * n[2] + m[3] * n[3],
      m[0] * n[4] + m[2] * n[5] + m[4],
      m[1] * n[4] + m[3] * n[5] + m[5],
    ];
  }

  var NUMBER = /([-+]?\d*\.?\d+(?:[eE][-+]?\d+)?)([a-zA-Z%]*)/g;

  // The numbers of an argument list with their units.
  function numbersOf(text) {
    var out = [];
    var match;
    NUMBER.lastIndex = 0;
    while ((match = NUMBER.exec(text)) !== null) out.push({ value: Number(match[1]), unit: match[2].toLowerCase() });
    return out;
  }

  var TURN = { deg: Math.PI / 180, rad: 1, grad: Math.PI / 200, turn: 2 * Math.PI, '': Math.PI / 180 };

  function length(args, i) {
    var arg = args[i];
    return arg && isFinite(arg.value) ? arg.value : 0;
  }
  function factor(args, i, fallback) {
    var arg = args[i];
    return arg && isFinite(arg.value) ? arg.value : fallback;
  }
  function angle(args, i) {
    var arg = args[i];
    if (!arg || !isFinite(arg.value) || !Object.prototype.hasOwnProperty.call(TURN, arg.unit)) return 0;
    return arg.value * TURN[arg.unit];
  }

  // The matrix of one transform function; null for a function without a 2D effect (the 3D ones).
  function functionMatrix(name, args) {
    switch (name.toLowerCase()) {
      case 'matrix':
        return args.length >= 6 ? args.slice(0, 6).map(function (a, i) { return finiteOr(a.value, IDENTITY[i]); })
          : null;
      case 'matrix3d':
        return args.length >= 16 ? [0, 1, 4, 5, 12, 13].map(function (at, i) {
          return finiteOr(args[at].value, IDENTITY[i]);
        }) : null;
      case 'translate':
      case 'translate3d':
        return [1, 0, 0, 1, length(args, 0), length(args, 1)];
      case 'translatex':
        return [1, 0, 0, 1, length(args, 0), 0];
      case 'translatey':
        return [1, 0, 0, 1, 0, length(args, 0)];
      case 'scale':
      case 'scale3d': {
        var sx = factor(args, 0, 1);
        return [sx, 0, 0, args.length > 1 ? factor(args, 1, 1) : sx, 0, 0];
      }
      case 'scalex':
        return [factor(args, 0, 1), 0, 0, 1, 0, 0];
      case 'scaley':
        return [1, 0, 0, factor(args, 0, 1), 0, 0];
      case 'rotate':
      case 'rotatez': {
        var r = angle(args, 0);
        var cos = Math.cos(r);
        var sin = Math.sin(r);
        return [cos, sin, -sin, cos, 0, 0];
      }
      case 'skew':
        return [1, Math.tan(angle(args, 1)), Math.tan(angle(args, 0)), 1, 0, 0];
      case 'skewx':
        return [1, 0, Math.tan(angle(args, 0)), 1, 0, 0];
      case 'skewy':
        return [1, Math.tan(angle(args, 0)), 0, 1, 0, 0];
      default:
        return null;
    }
  }

  function fromText(text) {
    var running = IDENTITY.slice();
    var call = /([A-Za-z][A-Za-z0-9]*)\s*\(([^)]*)\)/g;
    var match;
    while ((match = call.exec(text)) !== null) {
      var m = functionMatrix(match[1], numbersOf(match[2]));
      if (m) running = multiply(running, m);
    }
    return running;
  }

  function fromInit(init) {
    if (init === null || init === undefined || init === '' || init === 'none') return IDENTITY.slice();
    if (Array.isArray(init)) return NAMES.map(function (_, i) { return finiteOr(init[i], IDENTITY[i]); });
    if (typeof init === 'object') {
      var aliases = ['m11', 'm12', 'm21', 'm22', 'm41', 'm42'];
      return NAMES.map(function (name, i) {
        if (init[name] !== undefined) return finiteOr(init[name], IDENTITY[i]);
        if (init[aliases[i]] !== undefined) return finiteOr(init[aliases[i]], IDENTITY[i]);
        return IDENTITY[i];
      });
    }
    return fromText(String(init));
  }

  function own(matrix) {
    var m = components.get(matrix);
    if (!m) throw new TypeError('Illegal invocation');
    return m;
  }

  function DOMMatrixReadOnly(init) {
    if (!new.target) throw new TypeError("Constructor DOMMatrixReadOnly requires 'new'");
    components.set(this, fromInit(init));
  }
  function DOMMatrix(init) {
    if (!new.target) throw new TypeError("Constructor DOMMatrix requires 'new'");
    components.set(this, fromInit(init));
  }
  DOMMatrix.prototype = Object.create(DOMMatrixReadOnly.prototype, {
    constructor: { value: DOMMatrix, writable: true, configurable: true },
  });
  Object.setPrototypeOf(DOMMatrix, DOMMatrixReadOnly);

  function defineComponent(name, index) {
    Object.defineProperty(DOMMatrixReadOnly.prototype, name, {
      get: function () { return own(this)[index]; },
      enumerable: true,
      configurable: true,
    });
    Object.defineProperty(DOMMatrix.prototype, name, {
      get: function () { return own(this)[index]; },
      set: function (value) { own(this)[index] = finiteOr(value, IDENTITY[index]); },
      enumerable: true,
      configurable: true,
    });
  }
  NAMES.forEach(defineComponent);
  Object.keys(ALIASES).forEach(function (name) { defineComponent(name, ALIASES[name]); });
  Object.keys(FIXED).forEach(function (name) {
    Object.defineProperty(DOMMatrixReadOnly.prototype, name, {
      get: function () { return FIXED[name]; },
      enumerable: true,
      configurable: true,
    });
  });
  Object.defineProperty(DOMMatrixReadOnly.prototype, 'is2D', {
    get: function () { return true; },
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(DOMMatrixReadOnly.prototype, 'isIdentity', {
    get: function () {
      var m = own(this);
      return m[0] === 1 && m[1] === 0 && m[2] === 0 && m[3] === 1 && m[4] === 0 && m[5] === 0;
    },
    enumerable: true,
    configurable: true,
  });
  DOMMatrixReadOnly.prototype.toString = function () {
    return 'matrix(' + own(this).join(', ') + ')';
  };
  DOMMatrixReadOnly.fromMatrix = function (other) { return new this(other); };
  DOMMatrix.fromMatrix = function (other) { return new this(other); };
  Object.defineProperty(DOMMatrixReadOnly.prototype, Symbol.toStringTag, {
    value: 'DOMMatrixReadOnly',
    configurable: true,
  });
  Object.defineProperty(DOMMatrix.prototype, Symbol.toStringTag, { value: 'DOMMatrix', configurable: true });

  g.DOMMatrixReadOnly = DOMMatrixReadOnly;
  g.DOMMatrix = DOMMatrix;
  mirror();

  function mirror() {
    var w = g.window;
    if (!w || w === g) return;
    if (typeof w.DOMMatrixReadOnly !== 'function') w.DOMMatrixReadOnly = g.DOMMatrixReadOnly;
    if (typeof w.DOMMatrix !== 'function') w.DOMMatrix = g.DOMMatrix;
  }
})();
