// `history.length`, `history.state` (the state text parsed as JSON, a text that is not JSON as it is) and
// `history.scrollRestoration`.
(function () {
  'use strict';
  var g = globalThis;
  var history = g.__morva_hist_tmp;
  delete g.__morva_hist_tmp;
  if (!history) return;
  Object.defineProperty(history, 'length', {
    get: function () { return history.__getLength(); }, configurable: true, enumerable: true,
  });
  Object.defineProperty(history, 'state', {
    get: function () {
      var text = history.__getState();
      if (text === null || text === undefined) return null;
      try {
        return JSON.parse(text);
      } catch (e) {
        return text;
      }
    },
    configurable: true, enumerable: true,
  });
  history.scrollRestoration = 'auto';
})();
