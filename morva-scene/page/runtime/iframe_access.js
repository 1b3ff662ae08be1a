// Access across inline frames, both halves in every page. As a child, `__morvaDispatchIframeRemote` (request JSON)
// answers its embedder's requests about the objects it handed out. As a parent, `contentWindow` and
// `contentDocument` of HTMLIFrameElement: a same-origin frame's window and document as proxies that forward every
// read, write and call through `__morva_iframe_access`, a cross-origin frame's window as an opaque object that
// only carries messages (HTML, "cross-origin objects").
(function () {
  'use strict';
  var g = globalThis;
  if (g.__morvaDispatchIframeRemote) return;

  function domError(message, name) {
    return typeof g.DOMException === 'function' ? new g.DOMException(message, name) : new Error(message);
  }
  function tagOf(value) {
    return Object.prototype.toString.call(value).slice(8, -1);
  }
  function isObject(value) {
    return value !== null && (typeof value === 'object' || typeof value === 'function');
  }

  // ---- The child's side ----

  var handedOut = [];
  var idOf = new Map();
  function remoteId(object) {
    var id = idOf.get(object);
    if (id === undefined) {
      handedOut.push(object);
      id = handedOut.length;
      idOf.set(object, id);
    }
    return id;
  }
  function lookup(id) {
    var object = typeof id === 'number' && id >= 1 ? handedOut[id - 1] : undefined;
    if (object === undefined) throw domError('remote object was retired', 'InvalidStateError');
    return object;
  }
  function pack(value, receiver) {
    if (value === undefined) return { kind: 'undefined' };
    if (!isObject(value)) return { kind: 'value', value: value };
    return {
      kind: 'remote', id: remoteId(value),
      thisId: typeof value === 'function' && isObject(receiver) ? remoteId(receiver) : 0,
      valueType: typeof value, tag: tagOf(value),
    };
  }
  function unpack(encoded) {
    if (!encoded || encoded.kind === 'undefined') return undefined;
    if (encoded.kind === 'remote') return lookup(encoded.id);
    return encoded.value;
  }

  Object.defineProperty(g, '__morvaDispatchIframeRemote', {
    configurable: true, writable: true,
    value: function (requestJson) {
      var answer;
      try {
        var request = JSON.parse(String(requestJson));
        switch (request.op) {
          case 'root':
            answer = pack(request.target === 'document' ? g.document : g);
            break;
          case 'get': {
            var target = lookup(request.id);
            answer = pack(Reflect.get(target, String(request.key)), target);
            break;
          }
          case 'set':
            lookup(request.id)[String(request.key)] = unpack(request.value);
            answer = { kind: 'value', value: true };
            break;
          case 'apply': {
            var fn = lookup(request.id);
            var receiver = request.thisId ? lookup(request.thisId) : undefined;
            var args = (request.args || []).map(unpack);
            answer = pack(Reflect.apply(fn, receiver, args));
            break;
          }
          default:
            throw new TypeError('unsupported iframe remote operation');
        }
      } catch (e) {
        answer = { kind: 'error', name: (e && e.name) || 'Error', message: String((e && e.message) || e) };
      }
      return JSON.stringify(answer);
    },
  });

  // ---- The parent's side ----

  var Frame = g.HTMLIFrameElement;
  if (!Frame || !Frame.prototype) return;

  function access(nodeId, request) {
    var native = g.__morva_iframe_access;
    if (typeof native !== 'function') throw domError('iframe browsing context is unavailable', 'InvalidStateError');
    var answer;
    try {
      answer = JSON.parse(String(native(String(nodeId), JSON.stringify(request))));
    } catch (e) {
      throw domError('iframe access failed', 'Error');
    }
    if (!answer || answer.kind === 'error') {
      throw domError((answer && answer.message) || 'iframe access failed', (answer && answer.name) || 'Error');
    }
    return answer;
  }
  function meta(nodeId) {
    var answer = access(nodeId, { op: 'meta' });
    return answer.kind === 'meta' ? answer : null;
  }
  function checkGeneration(nodeId, generation) {
    var now = meta(nodeId);
    if (!now || now.generation !== generation) {
      throw domError('iframe browsing context was replaced', 'InvalidStateError');
    }
  }

  var proxies = Object.create(null);
  var remoteOf = new WeakMap();

  function encode(value) {
    var remote = isObject(value) ? remoteOf.get(value) : undefined;
    if (remote) return { kind: 'remote', id: remote.id };
    if (typeof value === 'function') throw new TypeError('cannot pass this function across realms');
    if (value === undefined) return { kind: 'undefined' };
    return { kind: 'value', value: value };
  }
  function request(nodeId, generation, body) {
    checkGeneration(nodeId, generation);
    return decode(nodeId, generation, access(nodeId, body));
  }
  function decode(nodeId, generation, answer) {
    if (answer.kind === 'undefined') return undefined;
    if (answer.kind === 'value') return answer.value;
    if (answer.kind === 'remote') return remoteProxy(nodeId, generation, answer);
    throw domError('iframe access failed', 'Error');
  }
  function remoteProxy(nodeId, generation, info) {
    var key = nodeId + ':' + generation + ':' + info.id + ':' + (info.thisId || 0);
    if (proxies[key]) return proxies[key];
    var target = info.valueType === 'function' ? function () {} : {};
    var proxy = new Proxy(target, {
      get: function (t, property) {
        if (property === Symbol.toStringTag) return info.tag;
        if (property === 'then' || typeof property === 'symbol') return undefined;
        return request(nodeId, generation, { op: 'get', id: info.id, key: property });
      },
      set: function (t, property, value) {
        if (typeof property === 'symbol') return false;
        request(nodeId, generation, { op: 'set', id: info.id, key: property, value: encode(value) });
        return true;
      },
      apply: function (t, receiver, args) {
        var own = isObject(receiver) ? remoteOf.get(receiver) : undefined;
        return request(nodeId, generation, {
          op: 'apply', id: info.id, thisId: own ? own.id : (info.thisId || 0),
          args: Array.prototype.map.call(args, encode),
        });
      },
    });
    remoteOf.set(proxy, { nodeId: nodeId, id: info.id });
    proxies[key] = proxy;
    return proxy;
  }
  function remoteRoot(nodeId, generation, which) {
    return request(nodeId, generation, { op: 'root', target: which });
  }

  function denied() {
    return domError('cross-origin frame access is denied', 'SecurityError');
  }
  function opaqueWindow(nodeId, generation) {
    var key = 'opaque:' + nodeId + ':' + generation;
    if (proxies[key]) return proxies[key];
    var post = function postMessage(data, targetOrigin) {
      checkGeneration(nodeId, generation);
      access(nodeId, {
        op: 'postMessage', data: data, targetOrigin: targetOrigin === undefined ? '/' : String(targetOrigin),
      });
    };
    var self = new Proxy(Object.create(null), {
      get: function (t, property) {
        if (property === 'window' || property === 'self' || property === 'frames') return self;
        if (property === 'top' || property === 'parent') return g;
        if (property === 'closed') return false;
        if (property === 'postMessage') return post;
        throw denied();
      },
      set: function () { throw denied(); },
      defineProperty: function () { throw denied(); },
      deleteProperty: function () { throw denied(); },
    });
    proxies[key] = self;
    return self;
  }

  function frameMeta(element) {
    var raw = element ? element.__node_id : undefined;
    var nodeId = raw === undefined || raw === null ? '' : String(raw);
    if (nodeId === '') return null;
    try {
      var now = meta(nodeId);
      return now ? { nodeId: nodeId, generation: now.generation, sameOrigin: !!now.sameOrigin } : null;
    } catch (e) {
      return null;
    }
  }

  Object.defineProperty(Frame.prototype, 'contentWindow', {
    configurable: true, enumerable: true,
    get: function () {
      var frame = frameMeta(this);
      if (!frame) return null;
      if (!frame.sameOrigin) return opaqueWindow(frame.nodeId, frame.generation);
      return remoteRoot(frame.nodeId, frame.generation, 'window');
    },
  });
  Object.defineProperty(Frame.prototype, 'contentDocument', {
    configurable: true, enumerable: true,
    get: function () {
      var frame = frameMeta(this);
      if (!frame || !frame.sameOrigin) return null;
      return remoteRoot(frame.nodeId, frame.generation, 'document');
    },
  });
})();
