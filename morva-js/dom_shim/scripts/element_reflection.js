// Reflected content attributes of the HTML elements that no other script defines (HTML, "reflecting content
// attributes in IDL attributes"): strings as they stand, booleans by presence, URLs resolved against the
// document, integers parsed by the HTML rules with their defaults and limits, enumerated attributes by their
// keywords with their missing and invalid defaults. Also the URL parts of a and area (HTMLHyperlinkElementUtils).
// A member an element's interface already has is kept.
(function () {
  'use strict';
  var g = globalThis;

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
  // A double greater than zero, else the default.
  function positiveDouble(attribute, fallback) {
    return {
      get: function () {
        var v = this.getAttribute(attribute);
        var n = v === null ? NaN : parseFloat(v);
        return isFinite(n) && n > 0 ? n : fallback;
      },
      set: function (v) {
        var n = Number(v);
        if (!isFinite(n)) throw new TypeError('The provided double value is non-finite.');
        if (n > 0) this.setAttribute(attribute, String(n));
      },
    };
  }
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

  var table = {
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
    HTMLProgressElement: { max: positiveDouble('max', 1) },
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
    HTMLElement: {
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
