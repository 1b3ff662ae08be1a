// The host API, section 2: the environment.
(function () {
  'use strict';
  var root = typeof window !== 'undefined' ? window : globalThis;
  if (!root.host || typeof root.host !== 'object') root.host = {};

  function hasOwn(object, property) {
    return Object.prototype.hasOwnProperty.call(object, property);
  }

  function makeError(payload) {
    var error = new Error((payload && payload.message) || 'Host function failed');
    error.name = 'HostFunctionError';
    error.code = (payload && payload.code) || 'host_error';
    return error;
  }

  function capsHas(id) {
    var caps = Array.isArray(root.__ZUNO_CAPABILITIES__) ? root.__ZUNO_CAPABILITIES__ : globalThis.__ZUNO_CAPABILITIES__;
    return Array.isArray(caps) && caps.indexOf(id) !== -1;
  }

  // The bridge answers at once with an envelope: the value, or the error to throw.
  function call(moduleName, methodName, args) {
    if (typeof __morva_host_call !== 'function') {
      throw makeError({ code: 'host_unavailable', message: 'Host function bridge is not installed' });
    }
    var envelope = JSON.parse(__morva_host_call(moduleName, methodName, JSON.stringify(args || {})));
    if (envelope && envelope.ok === true) return envelope.value;
    throw makeError(envelope && envelope.error);
  }

  // The call is made at once; only its settling waits for a later turn.
  function asyncCall(moduleName, methodName, args) {
    return new Promise(function (resolve, reject) {
      try {
        resolve(call(moduleName, methodName, args));
      } catch (error) {
        reject(error);
      }
    });
  }

  // ---- host.env: the page's read-only map ----
  root.host.env = {
    get: function (key) {
      return asyncCall('env', 'get', { key: String(key || '') });
    },
    has: function (key) {
      return asyncCall('env', 'has', { key: String(key || '') });
    },
    list: function () {
      return asyncCall('env', 'list', {});
    },
  };

  globalThis.host = root.host;
})();
