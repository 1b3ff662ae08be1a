// Asset jobs on the script side: `__morva_asset_job` starts a job through the asset natives and gives a promise,
// which `__morva_asset_complete` settles when the pump delivers the job's result.
(function () {
  'use strict';
  var g = globalThis;
  var pending = new Map();

  // "Name: message" as the named exception: TypeError and RangeError as themselves, any other name a DOMException.
  function errorFromText(text) {
    var parts = String(text).split(':');
    var name = parts.shift();
    var message = parts.join(':').replace(/^ /, '');
    if (name === 'TypeError') return new TypeError(message);
    if (name === 'RangeError') return new RangeError(message);
    return new DOMException(message, name);
  }

  g.__morva_asset_complete = function (id, result) {
    var job = pending.get(id);
    if (!job) return;
    pending.delete(id);
    job.cleanup();
    if (result && result.error) {
      job.reject(errorFromText(result.error));
    } else {
      job.resolve(result ? result.value : undefined);
    }
  };

  g.__morva_asset_job = function (request, bytes, signal) {
    return new Promise(function (resolve, reject) {
      function abortReason() {
        return signal && signal.reason !== undefined ? signal.reason : new DOMException('Aborted', 'AbortError');
      }
      if (signal && signal.aborted) {
        reject(abortReason());
        return;
      }
      var answer = JSON.parse(g.__morva_asset_request(JSON.stringify(request), bytes));
      if (answer.error) {
        reject(errorFromText(answer.error));
        return;
      }
      var id = answer.id;
      var onAbort = null;
      if (signal && typeof signal.addEventListener === 'function') {
        onAbort = function () {
          if (!pending.has(id)) return;
          pending.delete(id);
          g.__morva_asset_cancel(id);
          reject(abortReason());
        };
        signal.addEventListener('abort', onAbort, { once: true });
      }
      pending.set(id, {
        resolve: resolve,
        reject: reject,
        cleanup: function () {
          if (onAbort && typeof signal.removeEventListener === 'function') signal.removeEventListener('abort', onAbort);
        },
      });
    });
  };
})();
