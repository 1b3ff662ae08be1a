// `document.hidden` and `document.visibilityState` over one flag that the page runtime sets through
// `__morva_changePageVisibility` when the window shows or hides the page.
(function () {
  'use strict';
  var g = globalThis;
  var visible = true;
  if (g.document) {
    Object.defineProperty(g.document, 'hidden', {
      get: function () { return !visible; }, configurable: true, enumerable: true,
    });
    Object.defineProperty(g.document, 'visibilityState', {
      get: function () { return visible ? 'visible' : 'hidden'; }, configurable: true, enumerable: true,
    });
  }
  g.__morva_changePageVisibility = function (value) { visible = !!value; };
})();
