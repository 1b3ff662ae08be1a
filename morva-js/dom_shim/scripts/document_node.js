// The page's document takes its place in the Node interfaces' prototype chain (HTMLDocument, Document, Node,
// EventTarget), after every other shim script has given it its own members (dom_interfaces.js).
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom || {};
  var doc = g.document;
  if (!D.pageDocumentIsNode || !doc || typeof g.HTMLDocument !== 'function') return;
  if (Object.getPrototypeOf(doc) === Object.prototype) Object.setPrototypeOf(doc, g.HTMLDocument.prototype);
})();
