// Asset jobs on the script side: `__morva_asset_job` starts a job through the asset natives and gives a promise,
// which `__morva_asset_complete` settles when the pump delivers the job's result.
// The host admits only a few jobs at once. A job that captures nothing when it is asked for (an element's image or
// media load, a bitmap from bytes) waits for a free place instead of failing, in the order it was asked for; the
// pump calls `__morva_asset_drain` whenever jobs leave the host. Fetches and jobs that read a canvas or a decoded
// image at once are still refused when the host is full.
(function () {
  'use strict';
  var g = globalThis;
  var pending = new Map();
  var waiting = [];
  var BUSY = 'QuotaExceededError: too many pending asset jobs';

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

  function abortReasonOf(signal) {
    return signal && signal.reason !== undefined ? signal.reason : new DOMException('Aborted', 'AbortError');
  }

  // Asks the host for the job: false when the host is full, else the promise is settled or waits for its result.
  function start(entry) {
    var answer = JSON.parse(g.__morva_asset_request(JSON.stringify(entry.request), entry.bytes));
    if (answer.error === BUSY && entry.mayWait) return false;
    var signal = entry.signal;
    if (entry.onAbort) signal.removeEventListener('abort', entry.onAbort);
    if (answer.error) {
      entry.reject(errorFromText(answer.error));
      return true;
    }
    var id = answer.id;
    var onAbort = null;
    if (signal && typeof signal.addEventListener === 'function') {
      onAbort = function () {
        if (!pending.has(id)) return;
        pending.delete(id);
        g.__morva_asset_cancel(id);
        entry.reject(abortReasonOf(signal));
      };
      signal.addEventListener('abort', onAbort, { once: true });
    }
    pending.set(id, {
      resolve: entry.resolve,
      reject: entry.reject,
      cleanup: function () {
        if (onAbort && typeof signal.removeEventListener === 'function') signal.removeEventListener('abort', onAbort);
      },
    });
    return true;
  }

  // A job may wait when it is not a fetch and reads no canvas or decoded image of the page when it is asked for.
  function mayWait(request) {
    return request !== null && typeof request === 'object' && request.kind !== undefined && request.kind !== 'fetch' &&
      request.kind !== 'canvas-encode' && request.canvas === undefined && request.image === undefined;
  }

  // Starts the waiting jobs in order until the host is full again.
  g.__morva_asset_drain = function () {
    while (waiting.length > 0 && start(waiting[0])) waiting.shift();
  };

  g.__morva_asset_job = function (request, bytes, signal) {
    return new Promise(function (resolve, reject) {
      if (signal && signal.aborted) {
        reject(abortReasonOf(signal));
        return;
      }
      var entry = {
        request: request, bytes: bytes, signal: signal, resolve: resolve, reject: reject, onAbort: null,
        mayWait: mayWait(request),
      };
      // Behind the jobs already waiting, so loads start in the order they were asked for.
      if (entry.mayWait && waiting.length > 0) {
        wait(entry);
        return;
      }
      if (!start(entry)) wait(entry);
    });
  };

  function wait(entry) {
    // The bytes are the caller's view, which may change while the job waits: the job keeps them as they were.
    if (ArrayBuffer.isView(entry.bytes)) entry.bytes = entry.bytes.slice();
    else if (entry.bytes instanceof ArrayBuffer) entry.bytes = entry.bytes.slice(0);
    var signal = entry.signal;
    if (signal && typeof signal.addEventListener === 'function') {
      entry.onAbort = function () {
        var at = waiting.indexOf(entry);
        if (at < 0) return;
        waiting.splice(at, 1);
        entry.reject(abortReasonOf(signal));
      };
      signal.addEventListener('abort', entry.onAbort, { once: true });
    }
    waiting.push(entry);
  }
})();
