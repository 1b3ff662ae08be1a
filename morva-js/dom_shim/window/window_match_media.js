// `matchMedia`: each query is registered natively, which answers its id and whether it matches now; the query
// lists are kept by id so the page runtime can tell them of a change.
(function () {
  'use strict';
  var g = globalThis;
  if (!(g.__morva_media_queries instanceof Map)) g.__morva_media_queries = new Map();
  g.__morva_matchMedia_fn = function (query) {
    var text = String(query);
    var answer = String(g.__morva_matchMedia_register(text)).split(':');
    var list = {
      matches: answer[1] === '1',
      media: text,
      _id: parseInt(answer[0], 10),
      _listeners: [],
      addListener: function (fn) { if (typeof fn === 'function') list._listeners.push(fn); },
      removeListener: function (fn) {
        list._listeners = list._listeners.filter(function (entry) { return entry !== fn; });
      },
      addEventListener: function (type, fn) { if (type === 'change') list.addListener(fn); },
      removeEventListener: function (type, fn) { if (type === 'change') list.removeListener(fn); },
    };
    g.__morva_media_queries.set(list._id, list);
    return list;
  };
})();
