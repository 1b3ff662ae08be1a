// `fetch`: the request goes out as the page's "fetch" asset job (the network half applies the fetch rules), or,
// in an engine without asset jobs, through the host's `emitHttpFetch` with a callback in `__morva_fetch_callbacks`.
(function () {
  'use strict';
  var g = globalThis;
  var NO_BODY = [204, 205, 304, 0];
  var nextCallback = 0;

  function fixed(object, name, value) {
    Object.defineProperty(object, name, { value: value, enumerable: true, configurable: true, writable: false });
  }
  function plainHeaders(headers) {
    var out = {};
    headers.forEach(function (value, name) { out[name] = value; });
    return out;
  }

  function fromAssetJob(value) {
    var status = Number(value.status) || 0;
    var body = NO_BODY.indexOf(status) >= 0 || value.body === undefined || value.body === null ? null
      : g.__morva_base64_to_bytes(value.body);
    // The network's reason phrase is kept as it came; the constructor's check is for pages' own text.
    var response = new g.Response(body, { status: 200, headers: value.headers || {} });
    fixed(response, 'statusText', value.statusText === undefined ? '' : String(value.statusText));
    fixed(response, 'status', status);
    fixed(response, 'url', value.url === undefined ? '' : String(value.url));
    fixed(response, 'type', value.type === undefined ? 'basic' : String(value.type));
    fixed(response, 'redirected', !!value.redirected);
    g.__morva_freeze_headers(response.headers);
    return response;
  }

  function viaHost(request, bytes) {
    return new Promise(function (resolve, reject) {
      var callbacks = g.__morva_fetch_callbacks = g.__morva_fetch_callbacks || {};
      var name = '__morva_fetch_cb_' + nextCallback++;
      callbacks[name] = function (answer) {
        delete callbacks[name];
        try {
          var value = typeof answer === 'string' ? JSON.parse(answer) : answer || {};
          if (value.error || (Number(value.status) === 0 && !value.opaque)) {
            reject(new TypeError(value.error ? String(value.error) : 'Network error'));
            return;
          }
          var response;
          if (value.opaque) {
            response = new g.Response(null);
            fixed(response, 'status', 0);
            fixed(response, 'type', 'opaque');
          } else {
            var headers = value.headers || { 'content-type': value.content_type || 'text/plain' };
            response = new g.Response(value.body === undefined || value.body === null ? '' : String(value.body), {
              status: 200,
              headers: headers,
            });
            fixed(response, 'statusText', value.status_text === undefined ? '' : String(value.status_text));
            fixed(response, 'status', value.status === undefined ? 200 : Number(value.status));
            fixed(response, 'type', value.response_type === undefined ? 'basic' : String(value.response_type));
            fixed(response, 'url', value.url === undefined ? request.url : String(value.url));
          }
          g.__morva_freeze_headers(response.headers);
          resolve(response);
        } catch (e) {
          reject(e);
        }
      };
      var text = g.__morva_text_decode('UTF-8', bytes, false, false, false, 0);
      g.__morva_dom.emitHttpFetch(request.url, request.method, JSON.stringify(plainHeaders(request.headers)), text,
        name, request.mode, request.credentials);
    });
  }

  g.fetch = function fetch(input, options) {
    return new Promise(function (resolve) {
      var request = new g.Request(input, options);
      var signal = request.signal;
      if (signal && signal.aborted) {
        throw signal.reason !== undefined ? signal.reason : new g.DOMException('Aborted', 'AbortError');
      }
      resolve(g.__morva_consume_body(request).then(function (bytes) {
        if (typeof g.__morva_asset_job !== 'function') return viaHost(request, bytes);
        return g.__morva_asset_job({
          kind: 'fetch',
          url: request.url,
          method: request.method,
          headers: plainHeaders(request.headers),
          body: g.__morva_bytes_to_base64(bytes),
          mode: request.mode,
          credentials: request.credentials,
          redirect: request.redirect,
        }, undefined, signal).then(fromAssetJob);
      }));
    });
  };
})();
