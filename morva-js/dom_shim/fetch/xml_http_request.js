// `XMLHttpRequest` over `fetch`, asynchronous only: the ready states and events of the XMLHttpRequest Standard,
// time-outs, aborts, and responses as text (decoded by the charset the response names), JSON, array buffers or
// blobs. A generation counter makes every answer of an earlier request fall silent.
(function () {
  'use strict';
  var g = globalThis;
  var STATES = { UNSENT: 0, OPENED: 1, HEADERS_RECEIVED: 2, LOADING: 3, DONE: 4 };
  var RESPONSE_TYPES = ['', 'text', 'json', 'arraybuffer', 'blob'];
  var EVENT_TYPES = ['readystatechange', 'loadstart', 'progress', 'abort', 'error', 'load', 'timeout', 'loadend'];

  function invalidState(message) { return new g.DOMException(message, 'InvalidStateError'); }

  function XMLHttpRequest() {
    if (!new.target) throw new TypeError("Constructor XMLHttpRequest requires 'new'");
    this.readyState = 0;
    this.timeout = 0;
    this.withCredentials = false;
    this.responseType = '';
    this.upload = {};
    var self = this;
    EVENT_TYPES.forEach(function (type) { self['on' + type] = null; });
    Object.defineProperty(this, '__xhr', {
      value: {
        listeners: {}, generation: 0, method: 'GET', url: '', async: true, requestHeaders: null, sent: false,
        controller: null, timer: null, timedOut: false, mimeOverride: null, responseHeaders: null,
      },
    });
    clearResponse(this);
  }
  Object.keys(STATES).forEach(function (name) {
    XMLHttpRequest[name] = STATES[name];
    XMLHttpRequest.prototype[name] = STATES[name];
  });

  function clearResponse(xhr) {
    xhr.status = 0;
    xhr.statusText = '';
    xhr.response = xhr.responseType === '' || xhr.responseType === 'text' ? '' : null;
    xhr.responseText = '';
    xhr.responseURL = '';
    xhr.__xhr.responseHeaders = null;
  }
  function fire(xhr, type, loaded, total) {
    var event = {
      type: type, target: xhr, currentTarget: xhr, loaded: loaded || 0, total: total || 0,
      lengthComputable: (total || 0) > 0,
    };
    var handler = xhr['on' + type];
    var calls = typeof handler === 'function' ? [handler] : [];
    (xhr.__xhr.listeners[type] || []).forEach(function (fn) { calls.push(fn); });
    calls.forEach(function (fn) {
      try {
        fn.call(xhr, event);
      } catch (e) {
        if (g.console && typeof g.console.error === 'function') g.console.error(e);
      }
    });
  }
  function setState(xhr, state) {
    xhr.readyState = state;
    fire(xhr, 'readystatechange');
  }
  function stopTimer(x) {
    if (x.timer !== null) g.clearTimeout(x.timer);
    x.timer = null;
  }

  XMLHttpRequest.prototype.addEventListener = function (type, fn) {
    if (typeof fn !== 'function') return;
    var list = this.__xhr.listeners[type] = this.__xhr.listeners[type] || [];
    if (list.indexOf(fn) < 0) list.push(fn);
  };
  XMLHttpRequest.prototype.removeEventListener = function (type, fn) {
    var list = this.__xhr.listeners[type];
    if (list && list.indexOf(fn) >= 0) list.splice(list.indexOf(fn), 1);
  };

  XMLHttpRequest.prototype.open = function (method, url, async) {
    var x = this.__xhr;
    if (x.controller) x.controller.abort();
    stopTimer(x);
    x.generation++;
    x.method = String(method).toUpperCase();
    x.url = String(url);
    x.async = arguments.length < 3 ? true : !!async;
    // The request is built once to check the method and the URL; its errors are the caller's.
    new g.Request(x.url, { method: x.method });
    x.requestHeaders = new g.Headers();
    x.sent = false;
    x.timedOut = false;
    x.controller = null;
    clearResponse(this);
    setState(this, STATES.OPENED);
  };
  XMLHttpRequest.prototype.setRequestHeader = function (name, value) {
    var x = this.__xhr;
    if (this.readyState !== STATES.OPENED || x.sent) throw invalidState('Request is not open');
    x.requestHeaders.append(name, value);
  };
  XMLHttpRequest.prototype.overrideMimeType = function (type) {
    if (this.readyState === STATES.LOADING || this.readyState === STATES.DONE) throw invalidState('Response is loading');
    this.__xhr.mimeOverride = String(type);
  };
  XMLHttpRequest.prototype.getResponseHeader = function (name) {
    var headers = this.__xhr.responseHeaders;
    return headers ? headers.get(name) : null;
  };
  XMLHttpRequest.prototype.getAllResponseHeaders = function () {
    var headers = this.__xhr.responseHeaders;
    if (!headers) return '';
    var out = '';
    headers.forEach(function (value, name) { out += name + ': ' + value + '\r\n'; });
    return out;
  };

  // The decoder the response's charset names: the overriding type first, then the content type; UTF-8 without one,
  // and a plain decoder for a label the standard does not know.
  function decoderFor(type) {
    var match = /;\s*charset\s*=\s*"?([^;"\s]+)/i.exec(type || '');
    try {
      return new g.TextDecoder(match ? match[1] : 'utf-8');
    } catch (e) {
      return new g.TextDecoder();
    }
  }

  function fail(xhr, generation, error) {
    var x = xhr.__xhr;
    if (generation !== x.generation) return;
    x.generation++;
    stopTimer(x);
    clearResponse(xhr);
    setState(xhr, STATES.DONE);
    var type = x.timedOut ? 'timeout' : error && error.name === 'AbortError' ? 'abort' : 'error';
    fire(xhr, type);
    fire(xhr, 'loadend');
  }

  XMLHttpRequest.prototype.send = function (body) {
    var x = this.__xhr;
    var self = this;
    if (this.readyState !== STATES.OPENED || x.sent) throw invalidState('Request is not open');
    if (!x.async) {
      throw new g.DOMException('Synchronous XHR is outside the asynchronous loader profile', 'NotSupportedError');
    }
    if (RESPONSE_TYPES.indexOf(this.responseType) < 0) {
      throw new g.DOMException('Unsupported response type', 'NotSupportedError');
    }
    x.sent = true;
    x.controller = new g.AbortController();
    var generation = x.generation;
    var timeout = Number(this.timeout) || 0;
    if (timeout > 0) {
      x.timer = g.setTimeout(function () {
        x.timer = null;
        x.timedOut = true;
        if (x.controller) x.controller.abort();
        fail(self, generation, null);
      }, timeout);
    }
    fire(this, 'loadstart');
    var withoutBody = x.method === 'GET' || x.method === 'HEAD';
    g.fetch(x.url, {
      method: x.method,
      headers: x.requestHeaders,
      body: withoutBody || body === undefined ? null : body,
      credentials: this.withCredentials ? 'include' : 'same-origin',
      signal: x.controller.signal,
    }).then(function (response) {
      if (generation !== x.generation) return undefined;
      self.status = response.status;
      self.statusText = response.statusText;
      self.responseURL = response.url;
      x.responseHeaders = response.headers;
      setState(self, STATES.HEADERS_RECEIVED);
      return response.arrayBuffer().then(function (buffer) {
        if (generation !== x.generation) return;
        stopTimer(x);
        setState(self, STATES.LOADING);
        var type = x.mimeOverride !== null ? x.mimeOverride : response.headers.get('content-type') || '';
        var kind = self.responseType;
        if (kind === 'arraybuffer') {
          self.response = buffer;
        } else if (kind === 'blob') {
          self.response = new g.Blob([buffer], { type: type });
        } else {
          var text = decoderFor(type).decode(buffer);
          self.responseText = text;
          if (kind === 'json') {
            try {
              self.response = JSON.parse(text);
            } catch (e) {
              self.response = null;
            }
          } else {
            self.response = text;
          }
        }
        var size = buffer.byteLength;
        fire(self, 'progress', size, size);
        x.generation++;
        setState(self, STATES.DONE);
        fire(self, 'load', size, size);
        fire(self, 'loadend', size, size);
      });
    }).catch(function (error) { fail(self, generation, error); });
  };

  XMLHttpRequest.prototype.abort = function () {
    var x = this.__xhr;
    var running = x.sent && this.readyState !== STATES.DONE && this.readyState !== STATES.UNSENT;
    x.generation++;
    stopTimer(x);
    if (x.controller) x.controller.abort();
    x.controller = null;
    clearResponse(this);
    if (running) {
      x.sent = false;
      setState(this, STATES.DONE);
      fire(this, 'abort');
      fire(this, 'loadend');
    }
    this.readyState = STATES.UNSENT;
  };
  Object.defineProperty(XMLHttpRequest.prototype, Symbol.toStringTag, { value: 'XMLHttpRequest', configurable: true });

  g.XMLHttpRequest = XMLHttpRequest;
})();
