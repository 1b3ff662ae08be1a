// The bridge helpers that open every section of the host API script: each section runs inside a function of its
// own that begins with these lines, so that each holds its own copy of them. The section's modules follow, then
// `globalThis.host = root.host;`.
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

