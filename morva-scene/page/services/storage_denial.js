// A page with an opaque origin that is no local app page has no storage: reading either storage object throws.
// The accessors cannot be reconfigured, so no later script hands the page a storage area after all.
(function () {
  'use strict';
  ['localStorage', 'sessionStorage'].forEach(function (name) {
    Object.defineProperty(globalThis, name, {
      configurable: false,
      enumerable: true,
      get: function () { throw new DOMException('Opaque document storage is denied', 'SecurityError'); },
    });
  });
})();
