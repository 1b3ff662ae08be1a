// Style sheet links that scripts insert, or whose href or rel they change. The page's loader fetched the sheets
// of the markup's links; a link that becomes connected later (or a connected one whose href changes) is fetched
// through the host's `emitHttpFetch`, the path and checks of the page's other fetches, off the page's thread. The
// answer becomes the link's sheet, in its place in document order, and the element gets its load event; a failed
// fetch or a status other than 2xx gives it an error event and no sheet. A link out of the document adds nothing
// to the cascade (it keeps its sheet for when it comes back); an answer for an href the link no longer names is
// dropped.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  var PREFIX = '__morva_link_fetch_cb_';
  // The href each link's sheet was (or is being) fetched from, by node id.
  var wanted = Object.create(null);
  var nextCallback = 0;

  function isLink(node) {
    var tag = node ? node.tagName : undefined;
    return typeof tag === 'string' && tag.length === 4 && tag.toLowerCase() === 'link';
  }
  function isStyleSheetLink(el) {
    var rel = el.getAttribute('rel');
    if (rel === null) return false;
    var words = rel.toLowerCase().split(/[\t\n\f\r ]+/);
    return words.indexOf('stylesheet') >= 0 && words.indexOf('alternate') < 0;
  }
  function connected(el) {
    var owner = el.ownerDocument;
    return el.isConnected !== false && (!owner || !g.document || owner === g.document);
  }
  function setSheet(el, text) {
    if (typeof g.__morva_cssom_setLinkSheet !== 'function') return;
    try {
      if (text === null) g.__morva_cssom_setLinkSheet(String(el.__node_id));
      else g.__morva_cssom_setLinkSheet(String(el.__node_id), text);
    } catch (e) {
      report(e);
    }
  }
  function report(e) {
    if (g.__morva && typeof g.__morva.reportError === 'function') g.__morva.reportError(e);
  }
  function fire(el, type) {
    var handler = typeof D.handlerIsListener === 'function' && D.handlerIsListener(el, type) ? null
      : type === 'load' ? el.onload : el.onerror;
    if (typeof handler === 'function') {
      try { handler.call(el, new Event(type)); } catch (e) { report(e); }
    }
    if (typeof el.dispatchEvent === 'function') el.dispatchEvent(new Event(type));
  }

  function update(el) {
    var id = el.__node_id;
    if (id === undefined) return;
    var href = connected(el) && isStyleSheetLink(el) ? el.getAttribute('href') : null;
    if (href === '') href = null;
    var key = href === null ? undefined : href;
    if (wanted[id] === key) return;
    if (wanted[id] !== undefined) setSheet(el, null);
    if (key === undefined) {
      delete wanted[id];
      return;
    }
    wanted[id] = key;
    var url = null;
    try {
      url = new URL(key, g.document && g.document.baseURI ? g.document.baseURI : g.location.href).href;
    } catch (e) {
      url = null;
    }
    if (url === null || typeof D.emitHttpFetch !== 'function') {
      setTimeout(function () { if (wanted[id] === key) fire(el, 'error'); }, 0);
      return;
    }
    var callbacks = g.__morva_fetch_callbacks = g.__morva_fetch_callbacks || {};
    var name = PREFIX + nextCallback++;
    callbacks[name] = function (answer) {
      delete callbacks[name];
      if (wanted[id] !== key) return;
      var value = answer || {};
      var status = Number(value.status);
      if (value.error || !(status >= 200 && status < 300)) {
        fire(el, 'error');
        return;
      }
      setSheet(el, value.body === undefined || value.body === null ? '' : String(value.body));
      fire(el, 'load');
    };
    D.emitHttpFetch(url, 'GET', '{}', '', name, 'no-cors', 'include');
  }

  // The markup's links were fetched with the page: they count as wanted already.
  var doc = g.document;
  if (doc && typeof doc.querySelectorAll === 'function') {
    D.listItems(doc.querySelectorAll('link')).forEach(function (el) {
      var href = el.getAttribute('href');
      if (el.__node_id !== undefined && href && isStyleSheetLink(el)) wanted[el.__node_id] = href;
    });
  }

  // Only links in the page's document load: a subtree built apart is searched once, when it is connected, not at
  // every insertion into it.
  function visit(node, each) {
    if (!node || typeof node !== 'object' || node.nodeType !== 1 || !connected(node)) return;
    if (isLink(node)) {
      each(node);
      return;
    }
    if (typeof node.querySelectorAll !== 'function') return;
    D.listItems(node.querySelectorAll('link')).forEach(each);
  }

  var before = D.afterInsert;
  D.afterInsert = function (node, knownParent) {
    if (typeof before === 'function') before(node, knownParent);
    visit(node, update);
  };
  D.linkAttributeChanged = function (el, name) {
    if (isLink(el) && (name === 'href' || name === 'rel')) update(el);
  };
})();
