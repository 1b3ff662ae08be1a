// `requestIdleCallback` and `cancelIdleCallback`: each callback runs in its own zero-delay timer task with a
// deadline that always leaves 50 ms.
(function () {
  'use strict';
  var g = globalThis;
  if (typeof g.requestIdleCallback === 'function') return;

  var nextId = 1;
  var pending = new Map();

  g.requestIdleCallback = function (callback, options) {
    if (typeof callback !== 'function') throw new TypeError('requestIdleCallback needs a function');
    var id = nextId++;
    var didTimeout = !!(options && Number(options.timeout) > 0);
    var timer = g.setTimeout(function () {
      if (!pending.has(id)) return;
      pending.delete(id);
      callback({ didTimeout: didTimeout, timeRemaining: function () { return 50; } });
    }, 0);
    pending.set(id, timer);
    return id;
  };
  g.cancelIdleCallback = function (id) {
    if (!pending.has(id)) return;
    g.clearTimeout(pending.get(id));
    pending.delete(id);
  };
})();
