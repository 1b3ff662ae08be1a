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

  // One poller shared by every subscriber of a queue: `drain` runs at once, every 1500 ms, when the window gains
  // focus and when the page becomes visible. Gives the function that stops it.
  function startDrainPoller(drain) {
    function onVisibility() {
      if (typeof document !== 'undefined' && document && document.visibilityState === 'hidden') return;
      drain();
    }
    if (typeof root.addEventListener === 'function') {
      root.addEventListener('focus', drain);
      root.addEventListener('visibilitychange', onVisibility);
    }
    var interval = typeof setInterval === 'function' ? setInterval(drain, 1500) : null;
    drain();
    return function () {
      if (typeof root.removeEventListener === 'function') {
        root.removeEventListener('focus', drain);
        root.removeEventListener('visibilitychange', onVisibility);
      }
      if (interval !== null && typeof clearInterval === 'function') clearInterval(interval);
    };
  }

  // Adds `callback` to `list`; gives the function that takes it out again (once) and calls `onEmpty` when that
  // leaves the list empty.
  function addSubscriber(list, callback, onEmpty) {
    list.push(callback);
    var subscribed = true;
    return function () {
      if (!subscribed) return;
      subscribed = false;
      var index = list.indexOf(callback);
      if (index !== -1) list.splice(index, 1);
      if (list.length === 0) onEmpty();
    };
  }
