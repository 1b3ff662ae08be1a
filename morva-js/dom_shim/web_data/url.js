// `URL` over the native `__morva_url`, which parses, resolves and changes URLs by the URL Standard and answers all
// components at once. Each URL keeps the last answer and one `URLSearchParams` list tied to its query.
(function () {
  'use strict';
  var g = globalThis;
  var usv = g.__morva_usv;
  var records = new WeakMap();
  var FIELDS = ['protocol', 'username', 'password', 'host', 'hostname', 'port', 'pathname', 'search', 'hash'];

  function ask(request) {
    var answer = g.__morva_url(JSON.stringify(request));
    return answer === 'null' ? null : JSON.parse(answer);
  }
  // The last base text that parsed: pages resolve against the same few bases, which need checking once.
  var goodBase = null;

  // The parts of `input` against `base`; null when either does not parse.
  function parse(input, base) {
    var request = { url: usv(input) };
    if (base !== undefined) {
      request.base = usv(base);
      if (request.base !== goodBase) {
        if (ask({ url: request.base }) === null) return null;
        goodBase = request.base;
      }
    }
    return ask(request);
  }

  function own(url) {
    var record = records.get(url);
    if (!record) throw new TypeError('Illegal invocation');
    return record;
  }
  function replaceParts(url, parts) {
    var record = own(url);
    record.parts = parts;
    if (record.params) g.__morva_replace_query(record.params, parts.search);
  }

  function URL(input) {
    var base = arguments[1];
    if (!new.target) throw new TypeError("Constructor URL requires 'new'");
    if (arguments.length === 0) throw new TypeError('URL needs an input');
    var parts = parse(input, base);
    if (parts === null) throw new TypeError('Invalid URL');
    records.set(this, { parts: parts, params: null });
  }

  Object.defineProperty(URL.prototype, 'href', {
    get: function () { return own(this).parts.href; },
    set: function (value) {
      var parts = parse(value);
      if (parts === null) throw new TypeError('Invalid URL');
      replaceParts(this, parts);
    },
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(URL.prototype, 'origin', {
    get: function () { return own(this).parts.origin; },
    enumerable: true,
    configurable: true,
  });
  FIELDS.forEach(function (field) {
    Object.defineProperty(URL.prototype, field, {
      get: function () { return own(this).parts[field]; },
      set: function (value) {
        var parts = ask({ url: own(this).parts.href, field: field, value: usv(value) });
        if (parts === null) throw new TypeError('Invalid URL');
        replaceParts(this, parts);
      },
      enumerable: true,
      configurable: true,
    });
  });
  Object.defineProperty(URL.prototype, 'searchParams', {
    get: function () {
      var record = own(this);
      if (!record.params) {
        var params = new g.URLSearchParams(record.parts.search);
        var url = this;
        // A change to the list writes the URL's query (none for an empty list).
        g.__morva_own_search_params(params, function (query) {
          var parts = ask({ url: own(url).parts.href, field: 'search', value: query });
          if (parts !== null) own(url).parts = parts;
        });
        record.params = params;
      }
      return record.params;
    },
    enumerable: true,
    configurable: true,
  });
  URL.prototype.toString = function () { return own(this).parts.href; };
  URL.prototype.toJSON = function () { return own(this).parts.href; };
  URL.canParse = function (input) {
    var base = arguments[1];
    if (arguments.length === 0) throw new TypeError('URL.canParse needs an input');
    return parse(input, base) !== null;
  };
  URL.parse = function (input) {
    var base = arguments[1];
    if (arguments.length === 0) throw new TypeError('URL.parse needs an input');
    return parse(input, base) === null ? null : new URL(input, base);
  };
  Object.defineProperty(URL.prototype, Symbol.toStringTag, { value: 'URL', configurable: true });

  g.URL = URL;
})();
