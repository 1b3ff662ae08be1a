// Reflected content attributes of the HTML elements that no other script defines (HTML, "reflecting content
// attributes in IDL attributes"): strings as they stand, booleans by presence, URLs resolved against the
// document, integers parsed by the HTML rules with their defaults and limits, enumerated attributes by their
// keywords with their missing and invalid defaults. Also the URL parts of a and area (HTMLHyperlinkElementUtils).
// A member an element's interface already has is kept.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};

  function lower(text) { return String(text).replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }); }
  function define(name, member, descriptor) {
    var ctor = g[name];
    var proto = ctor && ctor.prototype;
    // An interface's own member is kept; one that only the shared Element members give is replaced.
    if (!proto || Object.prototype.hasOwnProperty.call(proto, member) || (name === 'HTMLElement' && member in proto)) {
      return;
    }
    descriptor.enumerable = true;
    descriptor.configurable = true;
    Object.defineProperty(proto, member, descriptor);
  }
  function baseURL() {
    var doc = g.document;
    if (doc && typeof doc.baseURI === 'string' && doc.baseURI) return doc.baseURI;
    return g.location ? String(g.location.href) : undefined;
  }
  function resolve(text) {
    try {
      return new URL(text, baseURL());
    } catch (e) {
      return null;
    }
  }
  // HTML's rules for parsing integers: leading white space, a sign, digits; null for anything else.
  function parseInteger(text) {
    var m = /^[\t\n\f\r ]*([+-]?)(\d+)/.exec(text);
    if (!m) return null;
    var n = Number(m[2]);
    return m[1] === '-' ? -n : n;
  }
  function string(attribute) {
    return {
      get: function () { var v = this.getAttribute(attribute); return v === null ? '' : v; },
      set: function (v) { this.setAttribute(attribute, String(v)); },
    };
  }
  function bool(attribute) {
    return {
      get: function () { return this.hasAttribute(attribute); },
      set: function (v) { if (v) this.setAttribute(attribute, ''); else this.removeAttribute(attribute); },
    };
  }
  function url(attribute) {
    return {
      get: function () {
        var v = this.getAttribute(attribute);
        if (v === null) return '';
        var parsed = resolve(v);
        return parsed ? parsed.href : v;
      },
      set: function (v) { this.setAttribute(attribute, String(v)); },
    };
  }
  // A long: the parsed value when it fits in 32 bits, else the default.
  function long(attribute, fallback) {
    return {
      get: function () {
        var v = this.getAttribute(attribute);
        var n = v === null ? null : parseInteger(v);
        return n !== null && n >= -2147483648 && n <= 2147483647 ? n : fallback;
      },
      set: function (v) { this.setAttribute(attribute, String(Number(v) | 0)); },
    };
  }
  // An unsigned long kept within [min, max] when `clamp`, else a value out of [min, 2147483647] reads the default.
  function unsigned(attribute, fallback, min, max, clamp) {
    return {
      get: function () {
        var v = this.getAttribute(attribute);
        var n = v === null ? null : parseInteger(v);
        if (n === null || n < 0 || n > 2147483647) return fallback;
        if (clamp) return Math.min(Math.max(n, min), max);
        return n < min ? fallback : n;
      },
      set: function (v) {
        var n = Number(v) >>> 0;
        var least = clamp ? 0 : min;
        this.setAttribute(attribute, String(n >= least && n <= 2147483647 ? n : fallback));
      },
    };
  }
  // HTML's rules for parsing floating-point numbers: leading white space, a sign, digits with an optional
  // fraction and exponent, whatever follows ignored; null for anything else or a value out of range.
  function parseFloatingPoint(text) {
    var m = /^[\t\n\f\r ]*([+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?)/.exec(text);
    if (!m) return null;
    var n = Number(m[1]);
    return isFinite(n) ? n : null;
  }
  function readDouble(el, attribute) {
    var v = el.getAttribute(attribute);
    return v === null ? null : parseFloatingPoint(v);
  }
  function finite(v) {
    var n = Number(v);
    if (!isFinite(n)) throw new TypeError('The provided double value is non-finite.');
    return n;
  }
  // A double greater than zero, else the default.
  function positiveDouble(attribute, fallback) {
    return {
      get: function () {
        var n = readDouble(this, attribute);
        return n !== null && n > 0 ? n : fallback;
      },
      set: function (v) {
        var n = finite(v);
        if (n > 0) this.setAttribute(attribute, String(n));
      },
    };
  }
  // A double whose reading `read` gives from the element's other attributes; any finite number is written.
  function computedDouble(attribute, read) {
    return {
      get: function () { return read(this, readDouble(this, attribute)); },
      set: function (v) { this.setAttribute(attribute, String(finite(v))); },
    };
  }
  function clamp(n, least, most) { return n < least ? least : n > most ? most : n; }
  // A meter's range: min defaults to 0, max to 1 and is never below min; low, high and optimum default to min,
  // max and the middle and are kept inside the range (high never below low); the value is kept inside it too.
  function meterMin(el) { var n = readDouble(el, 'min'); return n === null ? 0 : n; }
  function meterMax(el) { var n = readDouble(el, 'max'); return Math.max(n === null ? 1 : n, meterMin(el)); }
  function meterLow(el) {
    var n = readDouble(el, 'low');
    return clamp(n === null ? meterMin(el) : n, meterMin(el), meterMax(el));
  }
  var meter = {
    value: computedDouble('value', function (el, n) { return clamp(n === null ? 0 : n, meterMin(el), meterMax(el)); }),
    min: computedDouble('min', function (el) { return meterMin(el); }),
    max: computedDouble('max', function (el) { return meterMax(el); }),
    low: computedDouble('low', function (el) { return meterLow(el); }),
    high: computedDouble('high', function (el, n) {
      return clamp(n === null ? meterMax(el) : n, meterLow(el), meterMax(el));
    }),
    optimum: computedDouble('optimum', function (el, n) {
      var least = meterMin(el), most = meterMax(el);
      return clamp(n === null ? (least + most) / 2 : n, least, most);
    }),
  };
  // A progress bar's value lies in [0, max]; without a value attribute it is indeterminate, at position -1.
  var progressMax = positiveDouble('max', 1);
  var progress = {
    max: progressMax,
    value: computedDouble('value', function (el, n) {
      return n === null || n < 0 ? 0 : Math.min(n, progressMax.get.call(el));
    }),
    position: {
      get: function () { return this.hasAttribute('value') ? this.value / progressMax.get.call(this) : -1; },
    },
  };
  // A script made by script is async until its async attribute or member is first set ("force async"); the
  // markup's scripts never are.
  var asyncSet = new WeakSet();
  var scriptAsync = {
    get: function () {
      if (this.hasAttribute('async')) return true;
      return !asyncSet.has(this) && typeof D.madeByScript === 'function' && D.madeByScript(this);
    },
    set: function (v) {
      asyncSet.add(this);
      if (v) this.setAttribute('async', ''); else this.removeAttribute('async');
    },
  };
  // An element's nonce is kept apart from its attribute: writing the member leaves the attribute alone, and a
  // later change of the attribute is what the member reads again.
  var nonces = new WeakMap();
  var nonce = {
    get: function () {
      var v = this.getAttribute('nonce');
      var kept = nonces.get(this);
      if (kept && kept.attribute === v) return kept.value;
      return v === null ? '' : v;
    },
    set: function (v) { nonces.set(this, { value: String(v), attribute: this.getAttribute('nonce') }); },
  };
  function enumerated(attribute, keywords, missing, invalid) {
    return {
      get: function () {
        var v = this.getAttribute(attribute);
        if (v === null) return missing;
        var key = lower(v);
        return keywords.indexOf(key) >= 0 ? key : invalid;
      },
      set: function (v) { this.setAttribute(attribute, String(v)); },
    };
  }
  function nullableEnumerated(attribute, keywords, invalid) {
    var plain = enumerated(attribute, keywords, null, invalid);
    return {
      get: plain.get,
      set: function (v) { if (v === null) this.removeAttribute(attribute); else this.setAttribute(attribute, String(v)); },
    };
  }
  var referrerPolicies = ['', 'no-referrer', 'no-referrer-when-downgrade', 'same-origin', 'origin', 'strict-origin',
    'origin-when-cross-origin', 'strict-origin-when-cross-origin', 'unsafe-url'];
  var crossOrigin = nullableEnumerated('crossorigin', ['anonymous', 'use-credentials'], 'anonymous');
  var loading = enumerated('loading', ['lazy', 'eager'], 'eager', 'eager');
  var referrerPolicy = enumerated('referrerpolicy', referrerPolicies, '', '');

  // A body's or frameset's handlers of the window's own events read and set the window's.
  var windowHandlers = {};
  (D.windowReflectingEvents || []).forEach(function (type) {
    var name = 'on' + type;
    windowHandlers[name] = {
      get: function () {
        var fn = g.window ? g.window[name] : null;
        return fn === undefined ? null : fn;
      },
      set: function (fn) {
        if (g.window) g.window[name] = typeof fn === 'function' || (fn !== null && typeof fn === 'object') ? fn : null;
      },
    };
  });

  var table = {
    HTMLBodyElement: windowHandlers,
    HTMLFrameSetElement: windowHandlers,
    HTMLAnchorElement: {
      target: string('target'), download: string('download'), ping: string('ping'), rel: string('rel'),
      hreflang: string('hreflang'), type: string('type'), referrerPolicy: referrerPolicy, coords: string('coords'),
      charset: string('charset'), name: string('name'), rev: string('rev'), shape: string('shape'),
    },
    HTMLAreaElement: {
      alt: string('alt'), coords: string('coords'), shape: string('shape'), target: string('target'),
      download: string('download'), ping: string('ping'), rel: string('rel'), referrerPolicy: referrerPolicy,
      noHref: bool('nohref'),
    },
    HTMLOListElement: { reversed: bool('reversed'), start: long('start', 1), type: string('type'),
      compact: bool('compact') },
    HTMLUListElement: { compact: bool('compact'), type: string('type') },
    HTMLLIElement: { value: long('value', 0), type: string('type') },
    HTMLTableCellElement: {
      colSpan: unsigned('colspan', 1, 1, 1000, true), rowSpan: unsigned('rowspan', 1, 0, 65534, true),
      headers: string('headers'), abbr: string('abbr'),
      scope: enumerated('scope', ['row', 'col', 'rowgroup', 'colgroup'], '', ''),
      align: string('align'), axis: string('axis'), height: string('height'), width: string('width'),
      ch: string('char'), chOff: string('charoff'), noWrap: bool('nowrap'), vAlign: string('valign'),
      bgColor: string('bgcolor'),
    },
    HTMLTableColElement: { span: unsigned('span', 1, 1, 1000, true), align: string('align'), width: string('width') },
    HTMLImageElement: {
      alt: string('alt'), src: url('src'), srcset: string('srcset'), sizes: string('sizes'), crossOrigin: crossOrigin,
      useMap: string('usemap'), isMap: bool('ismap'), referrerPolicy: referrerPolicy,
      decoding: enumerated('decoding', ['sync', 'async', 'auto'], 'auto', 'auto'), loading: loading,
      name: string('name'), lowsrc: url('lowsrc'), align: string('align'), hspace: unsigned('hspace', 0, 0, 0, false),
      vspace: unsigned('vspace', 0, 0, 0, false), longDesc: url('longdesc'), border: string('border'),
    },
    HTMLIFrameElement: {
      src: url('src'), srcdoc: string('srcdoc'), name: string('name'), allow: string('allow'),
      allowFullscreen: bool('allowfullscreen'), width: string('width'), height: string('height'),
      referrerPolicy: referrerPolicy, loading: loading, align: string('align'), scrolling: string('scrolling'),
      frameBorder: string('frameborder'), longDesc: url('longdesc'), marginHeight: string('marginheight'),
      marginWidth: string('marginwidth'),
    },
    HTMLProgressElement: progress,
    HTMLMeterElement: meter,
    HTMLScriptElement: {
      async: scriptAsync, defer: bool('defer'), crossOrigin: crossOrigin, integrity: string('integrity'),
      referrerPolicy: referrerPolicy, charset: string('charset'), event: string('event'), htmlFor: string('for'),
    },
    HTMLTrackElement: {
      kind: enumerated('kind', ['subtitles', 'captions', 'descriptions', 'chapters', 'metadata'], 'subtitles',
        'metadata'),
      src: url('src'), srclang: string('srclang'), label: string('label'), default: bool('default'),
    },
    HTMLLinkElement: {
      href: url('href'), crossOrigin: crossOrigin, rel: string('rel'), media: string('media'),
      hreflang: string('hreflang'), type: string('type'), referrerPolicy: referrerPolicy,
      integrity: string('integrity'), charset: string('charset'), rev: string('rev'), target: string('target'),
      as: enumerated('as', ['fetch', 'audio', 'audioworklet', 'document', 'embed', 'font', 'image', 'manifest',
        'object', 'paintworklet', 'report', 'script', 'serviceworker', 'sharedworker', 'style', 'track', 'video',
        'webidentity', 'worker', 'xslt'], '', ''),
    },
    HTMLStyleElement: { media: string('media'), type: string('type') },
    HTMLHtmlElement: { version: string('version') },
    HTMLQuoteElement: { cite: url('cite') },
    HTMLModElement: { cite: url('cite'), dateTime: string('datetime') },
    HTMLTimeElement: { dateTime: string('datetime') },
    HTMLDataElement: { value: string('value') },
    HTMLMetaElement: { name: string('name'), content: string('content'), httpEquiv: string('http-equiv'),
      media: string('media'), scheme: string('scheme') },
    HTMLBaseElement: { target: string('target') },
    HTMLSourceElement: { src: url('src'), type: string('type'), srcset: string('srcset'), sizes: string('sizes'),
      media: string('media') },
    HTMLEmbedElement: { src: url('src'), type: string('type'), width: string('width'), height: string('height'),
      align: string('align'), name: string('name') },
    HTMLObjectElement: { data: url('data'), type: string('type'), name: string('name'), useMap: string('usemap'),
      width: string('width'), height: string('height') },
    HTMLMapElement: { name: string('name') },
    HTMLParamElement: { name: string('name'), value: string('value'), type: string('type'),
      valueType: string('valuetype') },
    HTMLPreElement: { width: long('width', 0) },
    HTMLHRElement: { align: string('align'), color: string('color'), noShade: bool('noshade'), size: string('size'),
      width: string('width') },
    HTMLDivElement: { align: string('align') },
    HTMLParagraphElement: { align: string('align') },
    HTMLHeadingElement: { align: string('align') },
    HTMLBRElement: { clear: string('clear') },
    HTMLTableElement: { align: string('align'), border: string('border'), frame: string('frame'),
      rules: string('rules'), summary: string('summary'), width: string('width'), bgColor: string('bgcolor'),
      cellPadding: string('cellpadding'), cellSpacing: string('cellspacing') },
    HTMLTableRowElement: { align: string('align'), ch: string('char'), chOff: string('charoff'),
      vAlign: string('valign'), bgColor: string('bgcolor') },
    HTMLTableSectionElement: { align: string('align'), ch: string('char'), chOff: string('charoff'),
      vAlign: string('valign') },
    HTMLTableCaptionElement: { align: string('align') },
    HTMLLegendElement: { align: string('align') },
    HTMLFontElement: { color: string('color'), face: string('face'), size: string('size') },
    HTMLDirectoryElement: { compact: bool('compact') },
    HTMLMenuElement: { compact: bool('compact') },
    HTMLDListElement: { compact: bool('compact') },
    HTMLDetailsElement: { name: string('name') },
    HTMLFormElement: { rel: string('rel') },
    HTMLElement: {
      autofocus: bool('autofocus'), nonce: nonce,
      enterKeyHint: enumerated('enterkeyhint', ['enter', 'done', 'go', 'next', 'previous', 'search', 'send'], '', ''),
    },
  };
  Object.keys(table).forEach(function (name) {
    var members = table[name];
    Object.keys(members).forEach(function (member) { define(name, member, members[member]); });
  });

  // ---- The URL parts of a and area: each reads the element's href as a URL, and a write changes that part and
  // writes the href back; an href that does not parse reads "" everywhere but href (":" for the protocol) and
  // takes no part writes. ----
  function hrefURL(el) {
    var v = el.getAttribute('href');
    return v === null ? null : resolve(v);
  }
  var parts = ['protocol', 'username', 'password', 'host', 'hostname', 'port', 'pathname', 'search', 'hash'];
  ['HTMLAnchorElement', 'HTMLAreaElement'].forEach(function (name) {
    define(name, 'origin', {
      get: function () { var u = hrefURL(this); return u ? u.origin : ''; },
    });
    parts.forEach(function (part) {
      define(name, part, {
        get: function () {
          var u = hrefURL(this);
          if (!u) return part === 'protocol' ? ':' : '';
          return u[part];
        },
        set: function (value) {
          var u = hrefURL(this);
          if (!u) return;
          u[part] = value;
          this.setAttribute('href', u.href);
        },
      });
    });
    define(name, 'toString', { value: function () { return this.href; }, writable: true });
  });
  define('HTMLAnchorElement', 'text', {
    get: function () { return this.textContent; },
    set: function (v) { this.textContent = String(v); },
  });
})();
