// The component getters of `location` and its three writable members over the native methods the window
// registration put on it.
(function () {
  'use strict';
  var g = globalThis;
  var loc = g.__morva_loc_tmp;
  delete g.__morva_loc_tmp;
  if (!loc) return;
  ['protocol', 'hostname', 'host', 'port', 'origin', 'search'].forEach(function (name) {
    Object.defineProperty(loc, name, {
      get: function () { return loc.__get(name); }, configurable: true, enumerable: true,
    });
  });
  [['href', '__setHref'], ['pathname', '__setPathname'], ['hash', '__setHash']].forEach(function (pair) {
    Object.defineProperty(loc, pair[0], {
      get: function () { return loc.__get(pair[0]); },
      set: function (value) { loc[pair[1]](String(value)); },
      configurable: true, enumerable: true,
    });
  });
})();
