// `structuredClone` through the engine's value serializer (the native `__morva_structured_clone`); what it cannot
// copy throws a DataCloneError.
(function () {
  'use strict';
  var g = globalThis;
  if (typeof g.structuredClone === 'function') return;
  g.structuredClone = function structuredClone(value) {
    if (arguments.length === 0) throw new TypeError('structuredClone needs a value');
    return g.__morva_call_native(g.__morva_structured_clone, [value]);
  };
})();
