// `Headers`, `Request` and `Response` (Fetch Standard) with the body members they share. Bodies are bytes or a
// stream of byte chunks; reading one holds at most 32 MiB. `__morva_consume_body` (request or response) gives the
// body's bytes once; `__morva_freeze_headers` (headers) makes a header list immutable.
(function () {
  'use strict';
  var g = globalThis;
  var BODY_BUDGET = 33554432;
  var TOKEN = /^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/;
  var NULL_BODY_STATUS = [101, 103, 204, 205, 304];

  // ---- Headers ----

  // A header list keeps its entries in insertion order with the name as first given; names compare without case.
  // The guard says which names a list ignores: "request" the forbidden request headers, "request-no-cors" all but
  // the CORS-safelisted ones, "response" set-cookie; "immutable" refuses every change.
  var headerLists = new WeakMap();
  var FORBIDDEN_REQUEST = ['accept-charset', 'accept-encoding', 'access-control-request-headers',
    'access-control-request-method', 'connection', 'content-length', 'cookie', 'cookie2', 'date', 'dnt', 'expect',
    'host', 'keep-alive', 'origin', 'referer', 'set-cookie', 'te', 'trailer', 'transfer-encoding', 'upgrade', 'via'];
  var METHOD_OVERRIDES = ['x-http-method', 'x-http-method-override', 'x-method-override'];
  var FORBIDDEN_METHODS = ['CONNECT', 'TRACE', 'TRACK'];
  var FORBIDDEN_RESPONSE = ['set-cookie', 'set-cookie2'];
  var NO_CORS_SAFELISTED = ['accept', 'accept-language', 'content-language', 'content-type'];
  var CORS_UNSAFE_BYTE = /[\0-\x08\x0a-\x1f"():<>?@[\\\]{}\x7f]/;
  var SAFELISTED_TYPES = ['application/x-www-form-urlencoded', 'multipart/form-data', 'text/plain'];

  function ownHeaders(headers) {
    var state = headerLists.get(headers);
    if (!state) throw new TypeError('Illegal invocation');
    return state;
  }
  // WebIDL ByteString: a code unit above 0xFF cannot be a byte.
  function byteString(value) {
    if (typeof value === 'symbol') throw new TypeError('Cannot convert a Symbol to a ByteString');
    var text = String(value);
    if (/[^\0-\xff]/.test(text)) throw new TypeError('Value is not a ByteString');
    return text;
  }
  function headerName(name) {
    var text = byteString(name);
    if (!TOKEN.test(text)) throw new TypeError('Invalid header name');
    return text;
  }
  // Leading and trailing HTTP whitespace is dropped; what is left must hold no NUL, CR or LF.
  function headerValue(value) {
    var text = byteString(value).replace(/^[\t\n\r ]+|[\t\n\r ]+$/g, '');
    if (/[\0\r\n]/.test(text)) throw new TypeError('Invalid header value');
    return text;
  }
  function lower(name) { return name.toLowerCase(); }
  function findHeader(list, key) {
    for (var i = 0; i < list.length; ++i) {
      if (lower(list[i][0]) === key) return i;
    }
    return -1;
  }
  function combinedValue(list, key) {
    var values = [];
    list.forEach(function (entry) { if (lower(entry[0]) === key) values.push(entry[1]); });
    return values.length === 0 ? null : values.join(', ');
  }
  function forbiddenRequestHeader(key, value) {
    if (FORBIDDEN_REQUEST.indexOf(key) >= 0 || key.indexOf('proxy-') === 0 || key.indexOf('sec-') === 0) return true;
    if (METHOD_OVERRIDES.indexOf(key) < 0) return false;
    return value.split(',').some(function (method) {
      return FORBIDDEN_METHODS.indexOf(method.replace(/^[\t ]+|[\t ]+$/g, '').toUpperCase()) >= 0;
    });
  }
  function corsSafelisted(key, value) {
    if (value.length > 128) return false;
    if (key === 'accept') return !CORS_UNSAFE_BYTE.test(value);
    if (key === 'accept-language' || key === 'content-language') return /^[0-9A-Za-z *,\-.;=]*$/.test(value);
    if (key === 'content-type') {
      if (CORS_UNSAFE_BYTE.test(value)) return false;
      var essence = value.split(';')[0].replace(/^[\t\n\r ]+|[\t\n\r ]+$/g, '').toLowerCase();
      return SAFELISTED_TYPES.indexOf(essence) >= 0;
    }
    return false;
  }
  // Whether the guard lets a change to `key` (with `value` for append and set) through; "immutable" throws.
  function guardAllows(state, key, value) {
    if (state.guard === 'immutable') throw new TypeError('Immutable headers');
    if (state.guard === 'request') return !forbiddenRequestHeader(key, value === undefined ? '' : value);
    if (state.guard === 'response') return FORBIDDEN_RESPONSE.indexOf(key) < 0;
    if (state.guard === 'request-no-cors') {
      if (value === undefined) return NO_CORS_SAFELISTED.indexOf(key) >= 0;
      var existing = combinedValue(state.list, key);
      return corsSafelisted(key, existing === null ? value : existing + ', ' + value);
    }
    return true;
  }
  function appendHeader(state, name, value) {
    var key = lower(name);
    if (!guardAllows(state, key, value)) return;
    var at = findHeader(state.list, key);
    state.list.push([at >= 0 ? state.list[at][0] : name, value]);
  }
  function fillHeaders(state, init) {
    if (init === null || (typeof init !== 'object' && typeof init !== 'function')) {
      throw new TypeError('Headers init must be an object');
    }
    var iterate = init[Symbol.iterator];
    if (iterate !== undefined && iterate !== null) {
      if (typeof iterate !== 'function') throw new TypeError('Headers init is not iterable');
      var pairs = [];
      for (var pair of init) {
        if (typeof pair !== 'object' || pair === null) throw new TypeError('Header tuple must be a sequence');
        var entry = Array.from(pair, byteString);
        if (entry.length !== 2) throw new TypeError('Header tuple requires two entries');
        pairs.push(entry);
      }
      pairs.forEach(function (p) { appendHeader(state, headerName(p[0]), headerValue(p[1])); });
      return;
    }
    var record = [];
    Reflect.ownKeys(init).forEach(function (key) {
      var descriptor = Reflect.getOwnPropertyDescriptor(init, key);
      if (descriptor !== undefined && descriptor.enumerable) record.push([byteString(key), byteString(init[key])]);
    });
    record.forEach(function (p) { appendHeader(state, headerName(p[0]), headerValue(p[1])); });
  }
  // A header list for a request or response; `guard` applies while `init` fills it.
  function makeHeaders(init, guard) {
    var headers = Object.create(Headers.prototype);
    var state = { list: [], guard: guard || 'none' };
    headerLists.set(headers, state);
    if (init !== undefined) fillHeaders(state, init);
    return headers;
  }

  function Headers(init) {
    if (!new.target) throw new TypeError("Constructor Headers requires 'new'");
    var state = { list: [], guard: 'none' };
    headerLists.set(this, state);
    if (init !== undefined) fillHeaders(state, init);
  }
  Headers.prototype.append = function (name, value) {
    var state = ownHeaders(this);
    appendHeader(state, headerName(name), headerValue(value));
  };
  Headers.prototype.set = function (name, value) {
    var state = ownHeaders(this);
    var checked = headerName(name);
    var text = headerValue(value);
    var key = lower(checked);
    if (state.guard === 'request-no-cors') {
      if (NO_CORS_SAFELISTED.indexOf(key) < 0 || !corsSafelisted(key, text)) return;
    } else if (!guardAllows(state, key, text)) {
      return;
    }
    var at = findHeader(state.list, key);
    if (at < 0) {
      state.list.push([checked, text]);
      return;
    }
    state.list[at][1] = text;
    state.list = state.list.filter(function (entry, index) { return index <= at || lower(entry[0]) !== key; });
  };
  Headers.prototype.delete = function (name) {
    var state = ownHeaders(this);
    var key = lower(headerName(name));
    if (!guardAllows(state, key)) return;
    state.list = state.list.filter(function (entry) { return lower(entry[0]) !== key; });
  };
  Headers.prototype.get = function (name) {
    return combinedValue(ownHeaders(this).list, lower(headerName(name)));
  };
  Headers.prototype.getSetCookie = function () {
    var values = [];
    ownHeaders(this).list.forEach(function (entry) { if (lower(entry[0]) === 'set-cookie') values.push(entry[1]); });
    return values;
  };
  Headers.prototype.has = function (name) {
    return findHeader(ownHeaders(this).list, lower(headerName(name))) >= 0;
  };

  // What iteration shows: lower-case names in code-unit order, each name's values joined by ", ", except that
  // every set-cookie value stays its own entry.
  function sortedEntries(headers) {
    var list = ownHeaders(headers).list;
    var names = [];
    list.forEach(function (entry) {
      var key = lower(entry[0]);
      if (names.indexOf(key) < 0) names.push(key);
    });
    names.sort(function (x, y) { return x < y ? -1 : x > y ? 1 : 0; });
    var entries = [];
    names.forEach(function (key) {
      if (key !== 'set-cookie') {
        entries.push([key, combinedValue(list, key)]);
        return;
      }
      list.forEach(function (entry) { if (lower(entry[0]) === key) entries.push([key, entry[1]]); });
    });
    return entries;
  }

  g.__morva_pair_iterable(Headers.prototype, 'Headers', sortedEntries);
  Object.defineProperty(Headers.prototype, Symbol.toStringTag, { value: 'Headers', configurable: true });

  function freezeHeaders(headers) {
    ownHeaders(headers).guard = 'immutable';
    return headers;
  }
  // A copy with the same entries and guard.
  function copyHeaders(headers) {
    var state = ownHeaders(headers);
    var copy = makeHeaders(undefined, state.guard);
    ownHeaders(copy).list = state.list.map(function (entry) { return [entry[0], entry[1]]; });
    return copy;
  }
  function setHeaderGuard(headers, guard) { ownHeaders(headers).guard = guard; }

  // ---- Bodies ----

  var bodies = new WeakMap();

  function ownBody(holder) {
    var body = bodies.get(holder);
    if (!body) throw new TypeError('Illegal invocation');
    return body;
  }
  function utf8(text) { return g.__morva_text_encode(String(text)); }
  function copyOfView(view) { return new Uint8Array(view.buffer.slice(view.byteOffset, view.byteOffset + view.byteLength)); }

  // A body from what a page passes: the bytes (or a stream) and the content type it implies.
  function extractBody(init) {
    if (init === undefined || init === null) return { bytes: null, stream: null, type: '' };
    if (typeof g.ReadableStream === 'function' && init instanceof g.ReadableStream) {
      // A stream someone else reads, or has read from, cannot become a body.
      if (init.locked || disturbed(init)) throw new TypeError('Body stream is locked or disturbed');
      return { bytes: null, stream: init, type: '' };
    }
    if (typeof g.Blob === 'function' && init instanceof g.Blob) {
      var blob = g.__morva_blob_data(init);
      return { bytes: new Uint8Array(blob.bytes), stream: null, type: blob.type };
    }
    if (init instanceof ArrayBuffer) return { bytes: new Uint8Array(init.slice(0)), stream: null, type: '' };
    if (ArrayBuffer.isView(init)) return { bytes: copyOfView(init), stream: null, type: '' };
    if (typeof g.FormData === 'function' && init instanceof g.FormData) {
      var form = g.__morva_form_data_encode(init);
      return { bytes: form.bytes, stream: null, type: form.type };
    }
    if (typeof g.URLSearchParams === 'function' && init instanceof g.URLSearchParams) {
      return { bytes: utf8(init.toString()), stream: null, type: 'application/x-www-form-urlencoded;charset=UTF-8' };
    }
    return { bytes: utf8(init), stream: null, type: 'text/plain;charset=UTF-8' };
  }
  function setBody(holder, extracted, headers) {
    bodies.set(holder, { bytes: extracted.bytes, stream: extracted.stream, used: false });
    if (extracted.type && !headers.has('content-type')) headers.set('content-type', extracted.type);
  }
  function hasBody(body) { return body.bytes !== null || body.stream !== null; }
  function streamOfBytes(bytes) {
    return new g.ReadableStream({
      start: function (controller) {
        if (bytes.length > 0) controller.enqueue(bytes);
        controller.close();
      },
    });
  }
  function disturbed(stream) { return g.__morva_stream_disturbed(stream); }
  function unusable(body) { return body.used || (body.stream !== null && (body.stream.locked || disturbed(body.stream))); }
  function budgetError() { return new RangeError('Body exceeds byte budget'); }

  // The body's bytes, once: a used or locked body refuses, a stream is read to its end.
  function consumeBody(holder) {
    var body;
    try {
      body = ownBody(holder);
    } catch (e) {
      return Promise.reject(e);
    }
    if (unusable(body)) return Promise.reject(new TypeError('Body already consumed'));
    if (!hasBody(body)) return Promise.resolve(new Uint8Array(0));
    body.used = true;
    if (body.bytes !== null) {
      var bytes = body.bytes;
      body.bytes = new Uint8Array(0);
      return bytes.length > BODY_BUDGET ? Promise.reject(budgetError()) : Promise.resolve(bytes);
    }
    var reader = body.stream.getReader();
    var chunks = [];
    var total = 0;
    function next() {
      return reader.read().then(function (result) {
        if (result.done) return g.__morva_concat_bytes(chunks);
        var chunk = result.value;
        if (!(chunk instanceof Uint8Array)) {
          var wrong = new TypeError('Body stream must contain bytes');
          return reader.cancel(wrong).then(function () { throw wrong; });
        }
        total += chunk.length;
        if (total > BODY_BUDGET) {
          var error = budgetError();
          return reader.cancel(error).then(function () { throw error; });
        }
        chunks.push(chunk);
        return next();
      });
    }
    return next();
  }
  function cloneBody(holder, target) {
    var body = ownBody(holder);
    if (body.used || (body.stream !== null && body.stream.locked)) throw new TypeError('Body already consumed');
    var copy = { bytes: null, stream: null, used: false };
    if (body.stream !== null) {
      var branches = body.stream.tee();
      body.stream = branches[0];
      copy.stream = branches[1];
    } else if (body.bytes !== null) {
      copy.bytes = new Uint8Array(body.bytes);
    }
    bodies.set(target, copy);
  }
  function exactBuffer(bytes) {
    if (bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength) return bytes.buffer;
    return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  }

  var bodyMembers = {
    arrayBuffer: function () { return consumeBody(this).then(exactBuffer); },
    bytes: function () { return consumeBody(this).then(function (bytes) { return new Uint8Array(exactBuffer(bytes)); }); },
    text: function () {
      return consumeBody(this).then(function (bytes) {
        return g.__morva_text_decode('UTF-8', bytes, false, false, false, 0);
      });
    },
    json: function () { return this.text().then(function (text) { return JSON.parse(text); }); },
    blob: function () {
      var type = this.headers.get('content-type');
      return consumeBody(this).then(function (bytes) { return new g.Blob([bytes], { type: type === null ? '' : type }); });
    },
  };
  bodyMembers.formData = function () {
    var type = this.headers.get('content-type');
    return consumeBody(this).then(function (bytes) { return g.__morva_form_data_parse(bytes, type); });
  };
  function installBodyMembers(proto) {
    Object.keys(bodyMembers).forEach(function (name) { proto[name] = bodyMembers[name]; });
    Object.defineProperty(proto, 'bodyUsed', {
      get: function () {
        var body = ownBody(this);
        return body.used || (body.stream !== null && disturbed(body.stream));
      },
      enumerable: true,
      configurable: true,
    });
    Object.defineProperty(proto, 'body', {
      get: function () {
        var body = ownBody(this);
        if (body.stream === null && body.bytes === null) return null;
        if (body.stream === null) {
          // Read once as a stream, the bytes move into it.
          body.stream = streamOfBytes(new Uint8Array(body.bytes));
          body.bytes = null;
          if (body.used) body.stream.cancel();
        }
        return body.stream;
      },
      enumerable: true,
      configurable: true,
    });
  }

  // Own members of a request or response, read-only to pages; fetch sets them again from the network's answer.
  function defineFixed(object, name, value) {
    Object.defineProperty(object, name, { value: value, enumerable: true, configurable: true, writable: false });
  }

  // ---- Response ----

  function Response(body, init) {
    if (!new.target) throw new TypeError("Constructor Response requires 'new'");
    init = init === undefined || init === null ? {} : init;
    var status = init.status === undefined ? 200 : Number(init.status);
    if (!Number.isInteger(status) || status < 200 || status > 599) throw new RangeError('Invalid response status');
    var statusText = init.statusText === undefined ? '' : String(init.statusText);
    // A reason phrase: tabs, blanks, visible ASCII and bytes above 0x7F; no controls, nothing wider than a byte.
    if (/[^\t\x20-\x7e\x80-\xff]/.test(statusText)) throw new TypeError('Invalid status text');
    var headers = makeHeaders(init.headers, 'response');
    var extracted = extractBody(body);
    if ((extracted.bytes !== null || extracted.stream !== null) && NULL_BODY_STATUS.indexOf(status) >= 0) {
      throw new TypeError('Null-body status');
    }
    setBody(this, extracted, headers);
    defineFixed(this, 'headers', headers);
    defineFixed(this, 'status', status);
    defineFixed(this, 'statusText', statusText);
    defineFixed(this, 'url', '');
    defineFixed(this, 'type', 'default');
    defineFixed(this, 'redirected', false);
  }
  installBodyMembers(Response.prototype);
  Object.defineProperty(Response.prototype, 'ok', {
    get: function () { return this.status >= 200 && this.status <= 299; },
    enumerable: true,
    configurable: true,
  });
  Response.prototype.clone = function () {
    var status = this.status >= 200 && this.status <= 599 ? this.status : 200;
    var copy = new Response(null, { status: status });
    cloneBody(this, copy);
    defineFixed(copy, 'statusText', this.statusText);
    defineFixed(copy, 'headers', copyHeaders(this.headers));
    defineFixed(copy, 'url', this.url);
    defineFixed(copy, 'type', this.type);
    defineFixed(copy, 'redirected', this.redirected);
    defineFixed(copy, 'status', this.status);
    return copy;
  };
  Response.error = function () {
    var response = new Response(null);
    defineFixed(response, 'status', 0);
    defineFixed(response, 'type', 'error');
    freezeHeaders(response.headers);
    return response;
  };
  Response.redirect = function (url, status) {
    var code = status === undefined ? 302 : Number(status);
    if ([301, 302, 303, 307, 308].indexOf(code) < 0) throw new RangeError('Invalid redirect status');
    var base = g.location && g.location.href ? String(g.location.href) : 'about:blank';
    var target = new g.URL(url, base).href;
    var response = new Response(null, { status: code, headers: { location: target } });
    freezeHeaders(response.headers);
    return response;
  };
  Response.json = function (data, init) {
    var text = JSON.stringify(data);
    if (text === undefined) throw new TypeError('Response.json data is not JSON');
    var options = init === undefined || init === null ? {} : init;
    var headers = new Headers(options.headers);
    if (!headers.has('content-type')) headers.set('content-type', 'application/json');
    return new Response(text, { status: options.status, statusText: options.statusText, headers: headers });
  };
  Object.defineProperty(Response.prototype, Symbol.toStringTag, { value: 'Response', configurable: true });

  // ---- Request ----

  var POLICIES = {
    mode: ['navigate', 'same-origin', 'no-cors', 'cors'],
    credentials: ['omit', 'same-origin', 'include'],
    cache: ['default', 'no-store', 'reload', 'no-cache', 'force-cache', 'only-if-cached'],
    redirect: ['follow', 'error', 'manual'],
    referrerPolicy: ['', 'no-referrer', 'no-referrer-when-downgrade', 'same-origin', 'origin', 'strict-origin',
      'origin-when-cross-origin', 'strict-origin-when-cross-origin', 'unsafe-url'],
    duplex: ['half'],
    priority: ['high', 'low', 'auto'],
  };
  var INIT_MEMBERS = ['method', 'headers', 'body', 'referrer', 'referrerPolicy', 'mode', 'credentials', 'cache',
    'redirect', 'integrity', 'keepalive', 'signal', 'duplex', 'priority', 'window'];
  var NORMALISED_METHODS = ['DELETE', 'GET', 'HEAD', 'OPTIONS', 'POST', 'PUT'];
  var CORS_SAFELISTED_METHODS = ['GET', 'HEAD', 'POST'];

  function baseUrl() { return g.location && g.location.href ? String(g.location.href) : 'about:blank'; }
  function requestUrl(input) {
    var text = String(input);
    if (typeof g.__morva_resource_url === 'function') {
      var mapped = g.__morva_resource_url(text);
      if (typeof mapped === 'string' && mapped !== '') text = mapped;
    }
    var url = new g.URL(text, baseUrl());
    if (url.username !== '' || url.password !== '') throw new TypeError('URL credentials are forbidden');
    return url.href;
  }
  function policy(name, value) {
    var text = String(value);
    if (POLICIES[name].indexOf(text) < 0) throw new TypeError('Invalid request policy');
    return text;
  }
  // A method is a token, never CONNECT, TRACE or TRACK; the standard ones are upper-cased, others kept as given.
  function requestMethod(value) {
    var text = byteString(value);
    var upper = text.toUpperCase();
    if (!TOKEN.test(text) || FORBIDDEN_METHODS.indexOf(upper) >= 0) throw new TypeError('Invalid method');
    return NORMALISED_METHODS.indexOf(upper) >= 0 ? upper : text;
  }
  // The referrer an init names: "no-referrer" for the empty text, "client" for about:client or another origin.
  function initReferrer(value) {
    var text = String(value);
    if (text === '') return 'no-referrer';
    var url = new g.URL(text, baseUrl());
    var here = g.location && g.location.href ? new g.URL(String(g.location.href)).origin : 'null';
    if (url.href === 'about:client' || url.origin !== here) return 'client';
    return url.href;
  }

  // The body of a request made from another: the other's body, read through a new stream, leaves it used.
  function passOnBody(previous) {
    var body = ownBody(previous);
    var source = body.stream !== null ? body.stream : streamOfBytes(body.bytes);
    body.used = true;
    body.bytes = null;
    body.stream = source;
    var reader = source.getReader();
    var stream = new g.ReadableStream({
      pull: function (controller) {
        return reader.read().then(function (result) {
          if (result.done) controller.close();
          else controller.enqueue(result.value);
        });
      },
      cancel: function (reason) { return reader.cancel(reason); },
    }, { highWaterMark: 0 });
    return { bytes: null, stream: stream, type: '' };
  }

  // A request's own fields, kept from page writes; the members read them.
  var requests = new WeakMap();
  function ownRequest(request) {
    var state = requests.get(request);
    if (!state) throw new TypeError('Illegal invocation');
    return state;
  }

  function Request(input, init) {
    if (!new.target) throw new TypeError("Constructor Request requires 'new'");
    if (init !== undefined && init !== null && typeof init !== 'object' && typeof init !== 'function') {
      throw new TypeError('Request init must be an object');
    }
    init = init === undefined || init === null ? {} : init;
    var previous = requests.has(input) ? input : null;
    var from = previous ? ownRequest(previous) : null;
    var fields = from ? Object.assign({}, from) : {
      url: requestUrl(input), method: 'GET', referrer: 'client', referrerPolicy: '', mode: null,
      credentials: 'same-origin', cache: 'default', redirect: 'follow', integrity: '', keepalive: false,
      reloadNavigation: false, historyNavigation: false, duplex: 'half',
    };
    var given = INIT_MEMBERS.filter(function (name) { return init[name] !== undefined; });
    if (init.window !== undefined && init.window !== null) throw new TypeError('Request window must be null');
    if (given.length > 0) {
      if (fields.mode === 'navigate') fields.mode = 'same-origin';
      fields.reloadNavigation = false;
      fields.historyNavigation = false;
      fields.referrer = 'client';
      fields.referrerPolicy = '';
    }
    if (init.referrer !== undefined) fields.referrer = initReferrer(init.referrer);
    if (init.referrerPolicy !== undefined) fields.referrerPolicy = policy('referrerPolicy', init.referrerPolicy);
    var mode = init.mode !== undefined ? policy('mode', init.mode) : from ? null : 'cors';
    if (mode === 'navigate') throw new TypeError('Invalid request policy');
    if (mode !== null) fields.mode = mode;
    if (init.credentials !== undefined) fields.credentials = policy('credentials', init.credentials);
    if (init.cache !== undefined) fields.cache = policy('cache', init.cache);
    if (fields.cache === 'only-if-cached' && fields.mode !== 'same-origin') {
      throw new TypeError("Cache mode only-if-cached needs mode same-origin");
    }
    if (init.redirect !== undefined) fields.redirect = policy('redirect', init.redirect);
    if (init.integrity !== undefined) fields.integrity = String(init.integrity);
    if (init.keepalive !== undefined) fields.keepalive = !!init.keepalive;
    if (init.method !== undefined) fields.method = requestMethod(init.method);
    if (init.duplex !== undefined) fields.duplex = policy('duplex', init.duplex);
    if (init.priority !== undefined) policy('priority', init.priority);
    var signal = init.signal !== undefined ? init.signal : previous ? from.signal : null;
    if (signal !== null && !(typeof g.AbortSignal === 'function' && signal instanceof g.AbortSignal)) {
      throw new TypeError('Request signal must be an AbortSignal');
    }
    // The request's own signal follows the given one.
    fields.signal = signal !== null && typeof g.AbortSignal.any === 'function' ? g.AbortSignal.any([signal])
      : signal !== null ? signal : new g.AbortController().signal;

    var guard = fields.mode === 'no-cors' ? 'request-no-cors' : 'request';
    if (guard === 'request-no-cors' && CORS_SAFELISTED_METHODS.indexOf(fields.method) < 0) {
      throw new TypeError('Method is not allowed in no-cors mode');
    }
    var headers;
    if (given.length === 0 && previous) {
      headers = copyHeaders(previous.headers);
    } else {
      var source = init.headers !== undefined ? init.headers : previous ? previous.headers : undefined;
      headers = makeHeaders(undefined, guard);
      if (source !== undefined && headerLists.has(source)) {
        ownHeaders(source).list.forEach(function (entry) { appendHeader(ownHeaders(headers), entry[0], entry[1]); });
      } else if (source !== undefined) {
        fillHeaders(ownHeaders(headers), source);
      }
    }
    setHeaderGuard(headers, guard);

    var givesBody = init.body !== undefined && init.body !== null;
    var inputHasBody = previous !== null && hasBody(ownBody(previous));
    if ((givesBody || inputHasBody) && (fields.method === 'GET' || fields.method === 'HEAD')) {
      throw new TypeError('GET/HEAD request cannot have a body');
    }
    var extracted;
    if (givesBody) {
      extracted = extractBody(init.body);
      if (extracted.stream !== null) {
        if (init.duplex === undefined) throw new TypeError('A stream body needs duplex "half"');
        if (fields.mode !== 'same-origin' && fields.mode !== 'cors') {
          throw new TypeError('A stream body needs mode cors or same-origin');
        }
      }
    } else if (inputHasBody) {
      if (unusable(ownBody(previous))) throw new TypeError('Body already consumed');
      extracted = passOnBody(previous);
    } else {
      extracted = { bytes: null, stream: null, type: '' };
    }
    setBody(this, extracted, headers);
    fields.headers = headers;
    requests.set(this, fields);
  }
  installBodyMembers(Request.prototype);

  function requestMember(name, read) {
    Object.defineProperty(Request.prototype, name, {
      get: function () { return read(ownRequest(this)); },
      enumerable: true,
      configurable: true,
    });
  }
  ['method', 'url', 'headers', 'referrerPolicy', 'mode', 'credentials', 'cache', 'redirect', 'integrity',
    'keepalive', 'signal', 'duplex'].forEach(function (name) {
    requestMember(name, function (fields) { return fields[name]; });
  });
  requestMember('destination', function () { return ''; });
  requestMember('referrer', function (fields) {
    return fields.referrer === 'no-referrer' ? '' : fields.referrer === 'client' ? 'about:client' : fields.referrer;
  });
  requestMember('isReloadNavigation', function (fields) { return fields.reloadNavigation; });
  requestMember('isHistoryNavigation', function (fields) { return fields.historyNavigation; });

  Request.prototype.clone = function () {
    var fields = ownRequest(this);
    var body = ownBody(this);
    if (unusable(body)) throw new TypeError('Body already consumed');
    var copy = Object.create(Request.prototype);
    var copied = Object.assign({}, fields);
    copied.headers = copyHeaders(fields.headers);
    copied.signal = typeof g.AbortSignal.any === 'function' ? g.AbortSignal.any([fields.signal]) : fields.signal;
    requests.set(copy, copied);
    cloneBody(this, copy);
    return copy;
  };
  Object.defineProperty(Request.prototype, Symbol.toStringTag, { value: 'Request', configurable: true });

  g.__morva_consume_body = consumeBody;
  g.__morva_freeze_headers = freezeHeaders;
  g.Headers = Headers;
  g.Request = Request;
  g.Response = Response;
})();
