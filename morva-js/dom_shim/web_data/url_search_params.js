// `URLSearchParams`: the list of name-value pairs of an application/x-www-form-urlencoded query (URL Standard),
// kept entirely in script. `__morva_replace_query` (params, query) swaps a list's pairs for those of a query; a
// URL that owns a list learns of each change through the list's owner hook.
(function () {
  'use strict';
  var g = globalThis;
  var usv = g.__morva_usv;
  var lists = new WeakMap();

  function own(params) {
    var state = lists.get(params);
    if (!state) throw new TypeError('Illegal invocation');
    return state;
  }

  // "+" is a blank and "%" with two hexadecimal digits a byte; the bytes are then read as UTF-8.
  function decodePiece(piece) {
    if (piece.indexOf('%') < 0 && piece.indexOf('+') < 0 && !/[^\x00-\x7f]/.test(piece)) return piece;
    var bytes = [];
    for (var i = 0; i < piece.length; i++) {
      var c = piece.charCodeAt(i);
      if (c === 0x2b) {
        bytes.push(0x20);
      } else if (c === 0x25 && /^[0-9A-Fa-f]{2}$/.test(piece.substr(i + 1, 2))) {
        bytes.push(parseInt(piece.substr(i + 1, 2), 16));
        i += 2;
      } else if (c < 0x80) {
        bytes.push(c);
      } else {
        var end = c >= 0xd800 && c <= 0xdbff && i + 1 < piece.length ? i + 2 : i + 1;
        var encoded = g.__morva_text_encode(piece.slice(i, end));
        for (var k = 0; k < encoded.length; k++) bytes.push(encoded[k]);
        i = end - 1;
      }
    }
    return g.__morva_text_decode('UTF-8', new Uint8Array(bytes), false, true, false, 0);
  }

  function parseQuery(query) {
    var text = String(query);
    if (text.charAt(0) === '?') text = text.slice(1);
    var pairs = [];
    var pieces = text.split('&');
    for (var i = 0; i < pieces.length; i++) {
      var piece = pieces[i];
      if (piece === '') continue;
      var at = piece.indexOf('=');
      if (at < 0) {
        pairs.push([decodePiece(piece), '']);
      } else {
        pairs.push([decodePiece(piece.slice(0, at)), decodePiece(piece.slice(at + 1))]);
      }
    }
    return pairs;
  }

  // The standard's encoding: everything but ASCII letters, digits and *-._ percent-encoded, blanks as "+".
  function encodePart(text) {
    return encodeURIComponent(usv(text)).replace(/[!'()~]/g, function (c) {
      return '%' + c.charCodeAt(0).toString(16).toUpperCase();
    }).replace(/%20/g, '+');
  }

  function changed(state) {
    if (state.owner) state.owner(serialize(state.pairs));
  }
  function serialize(pairs) {
    return pairs.map(function (pair) { return encodePart(pair[0]) + '=' + encodePart(pair[1]); }).join('&');
  }

  function URLSearchParams() {
    var init = arguments[0];
    if (!new.target) throw new TypeError("Constructor URLSearchParams requires 'new'");
    var pairs = [];
    if (init !== undefined && init !== null && (typeof init === 'object' || typeof init === 'function')) {
      if (typeof init[Symbol.iterator] === 'function') {
        for (var item of init) {
          if (item === null || (typeof item !== 'object' && typeof item !== 'function')) {
            throw new TypeError('Query pair requires two entries');
          }
          var entry = Array.from(item);
          if (entry.length !== 2) throw new TypeError('Query pair requires two entries');
          pairs.push([usv(entry[0]), usv(entry[1])]);
        }
      } else {
        // A record: keys that become one scalar-value string keep the first one's place and the last value.
        var at = new Map();
        Object.keys(init).forEach(function (key) {
          var name = usv(key);
          var value = usv(init[key]);
          if (at.has(name)) {
            pairs[at.get(name)][1] = value;
          } else {
            at.set(name, pairs.length);
            pairs.push([name, value]);
          }
        });
      }
    } else if (init !== undefined) {
      pairs = parseQuery(usv(init));
    }
    lists.set(this, { pairs: pairs, owner: null });
  }

  var proto = URLSearchParams.prototype;
  proto.append = function (name, value) {
    var state = own(this);
    state.pairs.push([usv(name), usv(value)]);
    changed(state);
  };
  proto.delete = function (name, value) {
    var state = own(this);
    var key = usv(name);
    var match = value === undefined ? null : usv(value);
    state.pairs = state.pairs.filter(function (pair) {
      return !(pair[0] === key && (match === null || pair[1] === match));
    });
    changed(state);
  };
  proto.get = function (name) {
    var key = usv(name);
    var pairs = own(this).pairs;
    for (var i = 0; i < pairs.length; i++) {
      if (pairs[i][0] === key) return pairs[i][1];
    }
    return null;
  };
  proto.getAll = function (name) {
    var key = usv(name);
    return own(this).pairs.filter(function (pair) { return pair[0] === key; }).map(function (pair) { return pair[1]; });
  };
  proto.has = function (name, value) {
    var key = usv(name);
    var match = value === undefined ? null : usv(value);
    return own(this).pairs.some(function (pair) { return pair[0] === key && (match === null || pair[1] === match); });
  };
  proto.set = function (name, value) {
    var state = own(this);
    var key = usv(name);
    var text = usv(value);
    var found = false;
    state.pairs = state.pairs.filter(function (pair) {
      if (pair[0] !== key) return true;
      if (found) return false;
      found = true;
      pair[1] = text;
      return true;
    });
    if (!found) state.pairs.push([key, text]);
    changed(state);
  };
  proto.sort = function () {
    var state = own(this);
    // A stable sort by name in code-unit order.
    state.pairs.sort(function (x, y) { return x[0] < y[0] ? -1 : x[0] > y[0] ? 1 : 0; });
    changed(state);
  };
  Object.defineProperty(proto, 'size', {
    get: function () { return own(this).pairs.length; },
    enumerable: true,
    configurable: true,
  });
  proto.forEach = function (fn, thisArg) {
    if (typeof fn !== 'function') throw new TypeError('forEach needs a function');
    var state = own(this);
    for (var i = 0; i < state.pairs.length; i++) fn.call(thisArg, state.pairs[i][1], state.pairs[i][0], this);
  };
  proto.toString = function () { return serialize(own(this).pairs); };

  // Iterators walk the live list: a pair added while iterating is met.
  function iterator(params, pick) {
    var state = own(params);
    var index = 0;
    var it = {
      next: function () {
        if (index >= state.pairs.length) return { value: undefined, done: true };
        var pair = state.pairs[index++];
        return { value: pick(pair), done: false };
      },
    };
    it[Symbol.iterator] = function () { return it; };
    Object.defineProperty(it, Symbol.toStringTag, { value: 'URLSearchParams Iterator' });
    return it;
  }
  proto.entries = function () { return iterator(this, function (pair) { return [pair[0], pair[1]]; }); };
  proto.keys = function () { return iterator(this, function (pair) { return pair[0]; }); };
  proto.values = function () { return iterator(this, function (pair) { return pair[1]; }); };
  proto[Symbol.iterator] = proto.entries;
  Object.defineProperty(proto, Symbol.toStringTag, { value: 'URLSearchParams', configurable: true });

  g.__morva_replace_query = function (params, query) {
    own(params).pairs = parseQuery(query);
  };
  // Ties a list to its URL: `owner` (query text) runs after every change.
  g.__morva_own_search_params = function (params, owner) {
    own(params).owner = owner;
  };
  g.URLSearchParams = URLSearchParams;
})();
