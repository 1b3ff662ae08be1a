// `WebSocket` over the page's socket natives: the URL and protocols checked as the WebSocket standard says, the
// states and `bufferedAmount` kept here, and the events the page runtime hands to `__morva_ws_dispatch`.
(function () {
  'use strict';
  var g = globalThis;
  if (typeof g.__morva_ws_connect !== 'function') return;

  var CONNECTING = 0;
  var OPEN = 1;
  var CLOSING = 2;
  var CLOSED = 3;
  var sockets = new Map();

  function domError(message, name) {
    if (typeof g.DOMException === 'function') return new g.DOMException(message, name);
    var error = new Error(message);
    error.name = name;
    return error;
  }
  function nativeError(e) {
    var D = g.__morva_dom;
    return D && typeof D.nativeError === 'function' ? D.nativeError(e) : e;
  }
  function call(fn, args) {
    try {
      return fn.apply(undefined, args);
    } catch (e) {
      throw nativeError(e);
    }
  }

  // Text with lone surrogates replaced, through a UTF-8 round trip; and its UTF-8 size.
  function wellFormed(value) {
    var text = String(value);
    try {
      return decodeURIComponent(encodeURIComponent(text));
    } catch (e) {
      return text.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(^|[^\ud800-\udbff])[\udc00-\udfff]/g,
        function (match, before) { return (before || '') + '\ufffd'; });
    }
  }
  function utf8Size(text) {
    var size = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (c < 0x80) size += 1;
      else if (c < 0x800) size += 2;
      else if (c >= 0xd800 && c <= 0xdbff) { size += 4; i++; }
      else size += 3;
    }
    return size;
  }

  var alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  // Base64 of a binary string, for a page without btoa.
  function encodeBinary(binary) {
    if (typeof g.btoa === 'function') return g.btoa(binary);
    var out = '';
    for (var i = 0; i < binary.length; i += 3) {
      var n = (binary.charCodeAt(i) << 16) | ((binary.charCodeAt(i + 1) || 0) << 8) | (binary.charCodeAt(i + 2) || 0);
      out += alphabet[(n >> 18) & 63] + alphabet[(n >> 12) & 63] +
        (i + 1 < binary.length ? alphabet[(n >> 6) & 63] : '=') + (i + 2 < binary.length ? alphabet[n & 63] : '=');
    }
    return out;
  }
  function decodeBinary(text) {
    if (typeof g.atob === 'function') return g.atob(text);
    var out = '';
    var bits = 0;
    var value = 0;
    for (var i = 0; i < text.length && text[i] !== '='; i++) {
      value = (value << 6) | alphabet.indexOf(text[i]);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += String.fromCharCode((value >> bits) & 255);
      }
    }
    return out;
  }

  function base64OfBytes(bytes) {
    var chunks = [];
    for (var at = 0; at < bytes.length; at += 32768) {
      var slice = bytes.subarray(at, Math.min(at + 32768, bytes.length));
      var binary = '';
      for (var i = 0; i < slice.length; i++) binary += String.fromCharCode(slice[i]);
      chunks.push(encodeBinary(binary));
    }
    return chunks;
  }
  function bytesOfBase64(text) {
    var binary = decodeBinary(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // An absolute URL's parts, for an engine without the URL class.
  function parseAbsolute(text) {
    var match = /^([A-Za-z][A-Za-z0-9+.-]*:)\/\/([^\/?#]*)([^?#]*)(\?[^#]*)?(#.*)?$/.exec(text);
    if (!match) throw new TypeError('Invalid URL');
    var host = match[2].replace(/^.*@/, '');
    var hostname = /^\[/.test(host) ? host.replace(/^(\[[^\]]*\]).*$/, '$1') : host.replace(/:\d*$/, '');
    var parts = { protocol: match[1].toLowerCase(), hostname: hostname.toLowerCase(), hash: match[5] || '' };
    parts.rest = match[2] + (match[3] || '/') + (match[4] || '') + parts.hash;
    Object.defineProperty(parts, 'href', { get: function () { return parts.protocol + '//' + parts.rest; } });
    return parts;
  }

  function resolveUrl(url) {
    var base = g.location && typeof g.location.href === 'string' ? g.location.href : undefined;
    var parsed;
    try {
      if (typeof g.URL === 'function') parsed = base === undefined ? new g.URL(String(url)) : new g.URL(String(url), base);
      else parsed = parseAbsolute(String(url));
    } catch (e) {
      throw domError('Invalid WebSocket URL', 'SyntaxError');
    }
    if (parsed.protocol === 'http:') parsed.protocol = 'ws:';
    else if (parsed.protocol === 'https:') parsed.protocol = 'wss:';
    if ((parsed.protocol !== 'ws:' && parsed.protocol !== 'wss:') || !parsed.hostname ||
        /\s/.test(parsed.hostname) || parsed.hash !== '') {
      throw domError('Invalid WebSocket URL', 'SyntaxError');
    }
    return parsed;
  }

  var tokenPattern = /^[A-Za-z0-9!#$%&'*+\-.^_`|~]+$/;
  function protocolList(protocols) {
    if (protocols === undefined) return [];
    var list = [];
    if (protocols !== null && typeof protocols === 'object' && typeof protocols[Symbol.iterator] === 'function') {
      for (var p of protocols) list.push(String(p));
    } else {
      list.push(String(protocols));
    }
    var seen = new Set();
    list.forEach(function (p) {
      if (!tokenPattern.test(p) || seen.has(p)) throw domError('Invalid or repeated WebSocket protocol', 'SyntaxError');
      seen.add(p);
    });
    return list;
  }

  function mixedContent(url) {
    var page = g.location && g.location.protocol;
    if (page !== 'https:' || url.protocol !== 'ws:') return false;
    var host = url.hostname;
    return !(host === 'localhost' || host === '127.0.0.1' || host === '[::1]' || /\.localhost$/.test(host));
  }

  var Base = typeof g.EventTarget === 'function' ? g.EventTarget : function () {};

  function WebSocket(url, protocols) {
    if (!(this instanceof WebSocket)) throw new TypeError("Failed to construct 'WebSocket': use new");
    try { Base.call(this); } catch (e) { /* an EventTarget that cannot be called: the listeners below */ }
    var parsed = resolveUrl(url);
    var list = protocolList(protocols);
    this._url = parsed.href;
    this._readyState = CONNECTING;
    this._protocol = '';
    this._extensions = '';
    this._bufferedAmount = 0;
    this._binaryType = 'blob';
    this._listeners = {};
    this.onopen = null;
    this.onmessage = null;
    this.onerror = null;
    this.onclose = null;
    this._id = call(g.__morva_ws_connect, [this._url, JSON.stringify(list), mixedContent(parsed)]);
    sockets.set(this._id, this);
  }
  WebSocket.prototype = Object.create(Base.prototype);
  WebSocket.prototype.constructor = WebSocket;
  [['CONNECTING', CONNECTING], ['OPEN', OPEN], ['CLOSING', CLOSING], ['CLOSED', CLOSED]].forEach(function (pair) {
    Object.defineProperty(WebSocket, pair[0], { value: pair[1], enumerable: true });
    Object.defineProperty(WebSocket.prototype, pair[0], { value: pair[1], enumerable: true });
  });
  ['url', 'readyState', 'protocol', 'extensions', 'bufferedAmount'].forEach(function (name) {
    Object.defineProperty(WebSocket.prototype, name, {
      get: function () { return this['_' + name]; }, configurable: true, enumerable: true,
    });
  });
  Object.defineProperty(WebSocket.prototype, 'binaryType', {
    get: function () { return this._binaryType; },
    set: function (value) { if (value === 'blob' || value === 'arraybuffer') this._binaryType = value; },
    configurable: true, enumerable: true,
  });

  // The EventTarget of the prelude when there is one; these for a page without it.
  if (typeof WebSocket.prototype.addEventListener !== 'function') {
    WebSocket.prototype.addEventListener = function (type, fn) {
      if (typeof fn !== 'function' && !(fn && typeof fn.handleEvent === 'function')) return;
      var list = this._listeners[type] || (this._listeners[type] = []);
      if (list.indexOf(fn) < 0) list.push(fn);
    };
    WebSocket.prototype.removeEventListener = function (type, fn) {
      var list = this._listeners[type];
      if (list) this._listeners[type] = list.filter(function (entry) { return entry !== fn; });
    };
    WebSocket.prototype.dispatchEvent = function (event) {
      var list = (this._listeners[event.type] || []).slice();
      for (var i = 0; i < list.length; i++) {
        try {
          if (typeof list[i] === 'function') list[i].call(this, event);
          else list[i].handleEvent(event);
        } catch (e) {
          if (g.console && typeof g.console.error === 'function') g.console.error(e);
        }
      }
      return true;
    };
  }

  WebSocket.prototype.send = function (data) {
    if (this._readyState === CONNECTING) throw domError('WebSocket is not open', 'InvalidStateError');
    var bytes = null;
    if (typeof g.Blob === 'function' && data instanceof g.Blob && typeof g.__morva_blob_data === 'function') {
      bytes = new Uint8Array(g.__morva_blob_data(data));
    } else if (data instanceof ArrayBuffer) {
      bytes = new Uint8Array(data);
    } else if (ArrayBuffer.isView(data)) {
      bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    }
    if (bytes !== null) {
      this._bufferedAmount += bytes.length;
      if (this._readyState !== OPEN) return;
      var id = this._id;
      base64OfBytes(bytes).forEach(function (chunk) { call(g.__morva_ws_send_binary, [id, chunk]); });
      return;
    }
    var text = wellFormed(data);
    this._bufferedAmount += utf8Size(text);
    if (this._readyState !== OPEN) return;
    call(g.__morva_ws_send, [this._id, text]);
  };

  WebSocket.prototype.close = function (code, reason) {
    if (code !== undefined) {
      code = Number(code);
      if (!Number.isInteger(code) || !(code === 1000 || (code >= 3000 && code <= 4999))) {
        throw domError('Invalid WebSocket close code', 'InvalidAccessError');
      }
    }
    var text = reason === undefined ? '' : wellFormed(reason);
    if (utf8Size(text) > 123) throw domError('WebSocket close reason exceeds 123 UTF-8 bytes', 'SyntaxError');
    if (this._readyState === CLOSING || this._readyState === CLOSED) return;
    this._readyState = CLOSING;
    call(g.__morva_ws_close, [this._id, code === undefined ? 0 : code, text]);
  };

  function makeEvent(type, socket) {
    var event;
    try {
      event = new g.Event(type);
    } catch (e) {
      event = { type: type };
    }
    try {
      Object.defineProperty(event, 'target', { value: socket, configurable: true });
      Object.defineProperty(event, 'currentTarget', { value: socket, configurable: true });
    } catch (e) {
      event.target = socket;
      event.currentTarget = socket;
    }
    return event;
  }

  g.__morva_ws_dispatch = function (id, detail) {
    var socket = sockets.get(id);
    if (!socket || !detail) return;
    var type = detail.type;
    if (type === 'buffered') {
      socket._bufferedAmount = Math.max(0, socket._bufferedAmount - (Number(detail.bytes) || 0));
      return;
    }
    var data = detail.data;
    if (type === 'message' && detail.binary) {
      var bytes = bytesOfBase64(String(data));
      data = socket._binaryType === 'arraybuffer' || typeof g.Blob !== 'function' ? bytes.buffer : new g.Blob([bytes]);
    }
    if (type === 'open') {
      socket._protocol = detail.protocol || '';
      socket._extensions = detail.extensions || '';
      socket._readyState = OPEN;
    } else if (type === 'error' || type === 'close') {
      socket._readyState = CLOSED;
    }
    var event = makeEvent(type, socket);
    if (type === 'message') {
      event.data = data;
      event.origin = detail.origin || '';
    } else if (type === 'close') {
      event.code = detail.code || 0;
      event.reason = detail.reason || '';
      event.wasClean = !!detail.wasClean;
    } else if (type === 'error' && detail.message !== undefined) {
      event.message = detail.message;
    }
    var handler = socket['on' + type];
    if (typeof handler === 'function') {
      try {
        handler.call(socket, event);
      } catch (e) {
        if (g.console && typeof g.console.error === 'function') g.console.error(e);
      }
    }
    socket.dispatchEvent(event);
    if (type === 'close') sockets.delete(id);
  };

  g.WebSocket = WebSocket;
  if (g.window && g.window !== g) g.window.WebSocket = WebSocket;
})();
