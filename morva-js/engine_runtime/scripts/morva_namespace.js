// The engine's own script API, `morva`: mutations handed to the embedding, the guarded asset fetch, and HTTP
// requests that the embedding answers through a named callback. A member a page defined first is kept.
(function () {
  'use strict';
  var g = globalThis;
  var morva = g.morva || (g.morva = {});
  morva.core = morva.core || {};
  morva.assets = morva.assets || {};
  morva.http = morva.http || {};
  if (typeof morva.core.dispatchMutation !== 'function') {
    morva.core.dispatchMutation = function (jsonStr) { return g.__morva_core_dispatchMutation(jsonStr); };
  }
  if (typeof morva.assets.fetch !== 'function') {
    morva.assets.fetch = function (path) { return g.__morva_assets_fetch(path); };
  }
  if (typeof morva.http.get !== 'function') {
    morva.http.get = function (url) {
      var http = morva.http;
      if (!http._token) {
        http._token = 0;
        http._callbacks = {};
      }
      http._token += 1;
      var name = '__morva_http_cb_' + http._token.toString(36);
      return new Promise(function (resolve, reject) {
        function forget() {
          delete http._callbacks[name];
          delete g[name];
        }
        var callback = function (payload) {
          var value = payload;
          if (typeof payload === 'string') {
            try {
              value = JSON.parse(payload);
            } catch (e) {
              value = payload;
            }
          }
          forget();
          resolve(value);
        };
        http._callbacks[name] = callback;
        g[name] = callback;
        if (typeof morva.core.dispatchMutation === 'function') {
          var taken = morva.core.dispatchMutation(
            JSON.stringify({ type: 'http_fetch', url: String(url), method: 'get', callback: name }));
          // Nothing takes the request: it could never settle.
          if (taken === false) {
            forget();
            reject(new DOMException('http.get is not available: nothing handles "http_fetch" mutations',
              'NotSupportedError'));
          }
        }
      });
    };
  }
})();
