// The page's document takes its place in the Node interfaces' prototype chain (HTMLDocument, Document, Node,
// EventTarget), after every other shim script has given it its own members (document_members.js).
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom || {};
  var doc = g.document;
  if (!D.pageDocumentIsNode || !doc || typeof g.HTMLDocument !== 'function') return;
  // Document's own accessors read the document element through the children, which read it back: only a
  // document that answers it itself (the page's, over the document natives) takes the prototype.
  if (!Object.prototype.hasOwnProperty.call(doc, 'documentElement')) return;
  if (Object.getPrototypeOf(doc) === Object.prototype) Object.setPrototypeOf(doc, g.HTMLDocument.prototype);
})();
