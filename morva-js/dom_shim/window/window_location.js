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
  function quietly(fn) { try { return fn(); } catch (e) { return null; } }
  // HTML's indicated part of the document for a fragment: the first element with that id, else the first `a`
  // with that name, tried with the fragment as written and then percent-decoded; none for an empty fragment.
  function indicated(hash) {
    var doc = g.document;
    var fragment = String(hash || '').replace(/^#/, '');
    if (!doc || fragment === '') return null;
    function find(name) {
      var el = quietly(function () { return doc.getElementById(name); });
      if (el) return el;
      var named = quietly(function () { return doc.getElementsByName(name); }) || [];
      for (var i = 0; i < named.length; i++) {
        if (named[i] && String(named[i].localName).toLowerCase() === 'a') return named[i];
      }
      return null;
    }
    var decoded = quietly(function () { return decodeURIComponent(fragment); });
    return find(fragment) || (decoded !== null && decoded !== fragment ? find(decoded) : null);
  }
  // The document's target element (:target) follows the fragment of the location.
  function updateTarget() {
    if (typeof g.__morva_el_setTarget !== 'function') return;
    var el = indicated(loc.__get('hash'));
    g.__morva_el_setTarget(el && el.__node_id !== undefined ? String(el.__node_id) : '');
  }
  [['href', '__setHref'], ['pathname', '__setPathname'], ['hash', '__setHash']].forEach(function (pair) {
    Object.defineProperty(loc, pair[0], {
      get: function () { return loc.__get(pair[0]); },
      set: function (value) {
        loc[pair[1]](String(value));
        if (pair[0] === 'hash') updateTarget();
      },
      configurable: true, enumerable: true,
    });
  });
  // `location = url` on the window navigates as `location.href = url` does; `location` stays this object. The
  // object itself assigned back (a replaced window's values copied over) changes nothing.
  Object.defineProperty(g, 'location', {
    get: function () { return loc; },
    set: function (value) { if (value !== loc) loc.href = value; },
    configurable: true, enumerable: true,
  });
  // A page opened at a fragment has its target once its markup is parsed.
  if (g.document && typeof g.document.addEventListener === 'function') {
    quietly(function () { g.document.addEventListener('DOMContentLoaded', updateTarget); });
  }
})();
