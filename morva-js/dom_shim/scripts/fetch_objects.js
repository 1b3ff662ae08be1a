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

  var headerLists = new WeakMap();

  function ownHeaders(headers) {
    var state = headerLists.get(headers);
    if (!state) throw new TypeError('Illegal invocation');
    return state;
  }
  function headerName(name) {
    var text = String(name);
    if (!TOKEN.test(text)) throw new TypeError('Invalid header name');
    return text.toLowerCase();
  }
  function headerValue(value) {
    var text = String(value).replace(/^[\t\n\r ]+|[\t\n\r ]+$/g, '');
    if (/[\0\r\n]/.test(text)) throw new TypeError('Invalid header value');
    return text;
  }
  function writable(headers) {
    var state = ownHeaders(headers);
    if (state.frozen) throw new TypeError('Immutable headers');
    return state;
  }

  function Headers(init) {
    if (!new.target) throw new TypeError("Constructor Headers requires 'new'");
    headerLists.set(this, { map: new Map(), frozen: false });
    if (init === undefined || init === null) return;
    if (typeof init !== 'object' && typeof init !== 'function') throw new TypeError('Headers init must be an object');
    var self = this;
    if (headerLists.has(init)) {
      ownHeaders(init).map.forEach(function (value, name) { self.append(name, value); });
    } else if (typeof init[Symbol.iterator] === 'function') {
      for (var pair of init) {
        var entry = Array.from(pair);
        if (entry.length !== 2) throw new TypeError('Header tuple requires two entries');
        this.append(entry[0], entry[1]);
      }
    } else {
      Object.keys(init).forEach(function (key) { self.append(key, init[key]); });
    }
  }
  Headers.prototype.append = function (name, value) {
    var state = writable(this);
    var key = headerName(name);
    var text = headerValue(value);
    state.map.set(key, state.map.has(key) ? state.map.get(key) + ', ' + text : text);
  };
  Headers.prototype.set = function (name, value) {
    var state = writable(this);
    state.map.set(headerName(name), headerValue(value));
  };
  Headers.prototype.delete = function (name) {
    var state = writable(this);
    state.map.delete(headerName(name));
  };
  Headers.prototype.get = function (name) {
    var map = ownHeaders(this).map;
    var key = headerName(name);
    return map.has(key) ? map.get(key) : null;
  };
  Headers.prototype.has = function (name) { return ownHeaders(this).map.has(headerName(name)); };

  // The entries sorted by name in code-unit order.
  function sortedEntries(headers) {
    var entries = Array.from(ownHeaders(headers).map.entries());
    entries.sort(function (x, y) { return x[0] < y[0] ? -1 : x[0] > y[0] ? 1 : 0; });
    return entries;
  }
  function headerIterator(headers, pick) {
    var entries = sortedEntries(headers);
    var index = 0;
    var it = {
      next: function () {
        if (index >= entries.length) return { value: undefined, done: true };
        return { value: pick(entries[index++]), done: false };
      },
    };
    it[Symbol.iterator] = function () { return it; };
    return it;
  }
  Headers.prototype.entries = function () { return headerIterator(this, function (e) { return [e[0], e[1]]; }); };
  Headers.prototype.keys = function () { return headerIterator(this, function (e) { return e[0]; }); };
  Headers.prototype.values = function () { return headerIterator(this, function (e) { return e[1]; }); };
  Headers.prototype[Symbol.iterator] = Headers.prototype.entries;
  Headers.prototype.forEach = function (fn, thisArg) {
    if (typeof fn !== 'function') throw new TypeError('forEach needs a function');
    var self = this;
    sortedEntries(this).forEach(function (e) { fn.call(thisArg, e[1], e[0], self); });
  };
  Object.defineProperty(Headers.prototype, Symbol.toStringTag, { value: 'Headers', configurable: true });

  function freezeHeaders(headers) {
    ownHeaders(headers).frozen = true;
    return headers;
  }
  function copyHeaders(headers) {
    var copy = new Headers(headers);
    if (ownHeaders(headers).frozen) freezeHeaders(copy);
    return copy;
  }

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
      return { bytes: null, stream: init, type: '' };
    }
    if (typeof g.Blob === 'function' && init instanceof g.Blob) {
      var blob = g.__morva_blob_data(init);
      return { bytes: new Uint8Array(blob.bytes), stream: null, type: blob.type };
    }
    if (init instanceof ArrayBuffer) return { bytes: new Uint8Array(init.slice(0)), stream: null, type: '' };
    if (ArrayBuffer.isView(init)) return { bytes: copyOfView(init), stream: null, type: '' };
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
    if (/[\r\n]/.test(statusText)) throw new TypeError('Invalid status text');
    var headers = new Headers(init.headers);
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
    var copy = new Response(null, { status: status, statusText: this.statusText });
    cloneBody(this, copy);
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
    credentials: ['omit', 'same-origin', 'include'],
    mode: ['cors', 'no-cors', 'same-origin'],
    redirect: ['follow', 'error', 'manual'],
  };
  var DEFAULTS = { credentials: 'same-origin', mode: 'cors', redirect: 'follow' };

  function requestUrl(input) {
    var text = String(input);
    if (typeof g.__morva_resource_url === 'function') {
      var mapped = g.__morva_resource_url(text);
      if (typeof mapped === 'string' && mapped !== '') text = mapped;
    }
    var base = g.location && g.location.href ? String(g.location.href) : 'about:blank';
    var url = new g.URL(text, base);
    if (url.username !== '' || url.password !== '') throw new TypeError('URL credentials are forbidden');
    return url.href;
  }

  // The body of a request made from another: the other's body, read through a new stream, leaves it used.
  function passOnBody(previous) {
    var body = ownBody(previous);
    if (!hasBody(body)) return { bytes: null, stream: null, type: '' };
    if (unusable(body)) throw new TypeError('Body already consumed');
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

  // Set while a request is cloned: its URL, already resolved.
  var cloneUrl = null;

  function Request(input, init) {
    if (!new.target) throw new TypeError("Constructor Request requires 'new'");
    init = init === undefined || init === null ? {} : init;
    var previous = bodies.has(input) && input instanceof Request ? input : null;
    var url = previous ? previous.url : cloneUrl !== null ? cloneUrl : requestUrl(input);
    var method = String(init.method !== undefined ? init.method : previous ? previous.method : 'GET').toUpperCase();
    if (!TOKEN.test(method) || method === 'CONNECT' || method === 'TRACE' || method === 'TRACK') {
      throw new TypeError('Invalid method');
    }
    var headers = init.headers !== undefined ? new Headers(init.headers)
      : previous ? new Headers(previous.headers) : new Headers();
    var policies = {};
    Object.keys(POLICIES).forEach(function (name) {
      var value = init[name] !== undefined ? String(init[name]) : previous ? previous[name] : DEFAULTS[name];
      if (POLICIES[name].indexOf(value) < 0) throw new TypeError('Invalid request policy');
      policies[name] = value;
    });
    var signal = init.signal ? init.signal : previous ? previous.signal : new g.AbortController().signal;
    var givesBody = init.body !== undefined && init.body !== null;
    var inheritsBody = !givesBody && previous !== null && hasBody(ownBody(previous));
    if ((givesBody || inheritsBody) && (method === 'GET' || method === 'HEAD')) {
      throw new TypeError('GET/HEAD request cannot have a body');
    }
    var extracted = givesBody ? extractBody(init.body) : inheritsBody ? passOnBody(previous)
      : { bytes: null, stream: null, type: '' };
    setBody(this, extracted, headers);
    defineFixed(this, 'url', url);
    defineFixed(this, 'method', method);
    defineFixed(this, 'headers', headers);
    defineFixed(this, 'credentials', policies.credentials);
    defineFixed(this, 'mode', policies.mode);
    defineFixed(this, 'redirect', policies.redirect);
    defineFixed(this, 'signal', signal);
  }
  installBodyMembers(Request.prototype);
  Request.prototype.clone = function () {
    var copy;
    cloneUrl = this.url;
    try {
      copy = new Request(this.url, {
        method: this.method,
        headers: this.headers,
        credentials: this.credentials,
        mode: this.mode,
        redirect: this.redirect,
        signal: this.signal,
      });
    } finally {
      cloneUrl = null;
    }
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
