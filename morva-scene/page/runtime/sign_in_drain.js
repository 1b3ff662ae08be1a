// `host.auth.pendingConsents()`: the consent requests the host keeps for this app, through the host function bridge.
(function () {
  'use strict';
  var g = globalThis;
  var host = g.window && g.window.host ? g.window.host : g.host;
  if (!host || !host.auth) return;
  host.auth.pendingConsents = function () {
    return new Promise(function (resolve, reject) {
      if (typeof g.__morva_host_call !== 'function') {
        reject(new Error('Host function bridge is not installed'));
        return;
      }
      try {
        var envelope = JSON.parse(g.__morva_host_call('auth', 'pendingConsents', '{}'));
        if (envelope && envelope.ok === true) {
          resolve(envelope.value);
          return;
        }
        var payload = envelope && envelope.error ? envelope.error : {};
        var error = new Error(payload.message || 'Host function failed');
        error.name = 'HostFunctionError';
        error.code = payload.code || 'host_error';
        reject(error);
      } catch (e) {
        reject(e);
      }
    });
  };
})();
