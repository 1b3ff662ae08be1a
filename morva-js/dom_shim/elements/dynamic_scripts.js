// Classic scripts inserted by script. A script element made by script, or one the page's markup left empty, is
// prepared (HTML, "prepare the script element") when it becomes connected, and when it is connected and its
// children change: one without `src` runs its child text at once, as global code with `document.currentScript`
// set; a `<script src>` is fetched through the host's `emitHttpFetch`, with the element's integrity, nonce,
// crossorigin and node id as "x-morva-script-*" request headers (the page runtime takes them out again and checks
// the request against the page's script policy). On the answer the script runs, then the element gets its load
// event; a failed, refused or blocked fetch gives it an error event instead. An element starts at most once.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  var PREFIX = '__morva_script_fetch_cb_';
  var CLASSIC = ['', 'text/javascript', 'application/javascript', 'text/ecmascript', 'application/ecmascript',
    'application/x-javascript', 'text/x-javascript', 'text/jscript', 'text/livescript'];
  // Node ids of the script elements made by script; the parser's own have run (or been skipped) already.
  var created = Object.create(null);
  var started = Object.create(null);
  var nextCallback = 0;

  function isScript(node) {
    var tag = node ? node.tagName : undefined;
    return typeof tag === 'string' && tag.length === 6 && (tag === 'SCRIPT' || tag.toLowerCase() === 'script');
  }
  function isClassic(el) {
    var type = el.getAttribute('type');
    if (type === null) {
      var language = el.getAttribute('language');
      return language === null || language === '' || /^javascript$/i.test(language);
    }
    return CLASSIC.indexOf(type.trim().toLowerCase()) >= 0;
  }
  // Connected to the page's document: a document made by script has no browsing context and runs no scripts.
  function connected(el) {
    var owner = el.ownerDocument;
    return el.isConnected !== false && (!owner || !g.document || owner === g.document);
  }

  function fire(el, type, message) {
    // An HTML element's handler is one of its listeners: the dispatch runs it, with an error event that says why.
    var listens = typeof D.handlerIsListener === 'function' && D.handlerIsListener(el, type);
    if (listens) {
      var event = new Event(type);
      if (type === 'error' && message) event.message = message;
      if (typeof el.dispatchEvent === 'function') el.dispatchEvent(event);
      return;
    }
    if (type === 'load') {
      if (typeof el.onload === 'function') {
        try { el.onload(new Event('load')); } catch (e) { report(e); }
      }
    } else if (typeof el.onerror === 'function') {
      try { el.onerror(message ? new Error(message) : new Event('error')); } catch (e) { report(e); }
    }
    if (typeof el.dispatchEvent === 'function') el.dispatchEvent(new Event(type));
  }
  function report(e) {
    if (g.__morva && typeof g.__morva.reportError === 'function') g.__morva.reportError(e);
  }

  function run(el, source) {
    var doc = g.document;
    var before = doc ? doc.__morvaCurrentScriptNodeId : null;
    if (doc) doc.__morvaCurrentScriptNodeId = el.__node_id;
    try {
      (0, eval)(source);
    } catch (e) {
      report(e);
    } finally {
      if (doc) doc.__morvaCurrentScriptNodeId = before === undefined ? null : before;
    }
    if (typeof g.__morva_syncWindowGlobalsToGlobalThis === 'function') g.__morva_syncWindowGlobalsToGlobalThis();
  }

  function childText(el) {
    var text = '';
    var children = D.listItems(el.childNodes);
    for (var i = 0; i < children.length; i++) if (children[i].nodeType === 3) text += children[i].data;
    return text;
  }
  function prepare(el) {
    var id = el.__node_id;
    if (id === undefined || started[id] || !(created[id] || leftEmpty[id])) return;
    var external = el.hasAttribute('src');
    var source = external ? '' : childText(el);
    if (!external && source === '') return;
    if (!connected(el) || !isClassic(el)) return;
    started[id] = true;
    if (!external) {
      run(el, source);
      return;
    }
    var src = el.getAttribute('src');
    var url = null;
    try {
      if (src !== '') url = new URL(src, g.document && g.document.baseURI ? g.document.baseURI : g.location.href).href;
    } catch (e) {
      url = null;
    }
    if (url === null || typeof D.emitHttpFetch !== 'function') {
      setTimeout(function () { fire(el, 'error', ''); }, 0);
      return;
    }
    var callbacks = g.__morva_fetch_callbacks = g.__morva_fetch_callbacks || {};
    var name = PREFIX + nextCallback++;
    callbacks[name] = function (answer) {
      delete callbacks[name];
      var value = answer || {};
      if (value.error) {
        fire(el, 'error', String(value.error));
        return;
      }
      run(el, value.body === undefined || value.body === null ? '' : String(value.body));
      fire(el, 'load', '');
    };
    var headers = { 'x-morva-script-node-id': String(id) };
    var facts = { integrity: 'x-morva-script-integrity', nonce: 'x-morva-script-nonce',
      crossorigin: 'x-morva-script-credentials-mode' };
    for (var attribute in facts) {
      var text = el.getAttribute(attribute);
      if (text !== null) headers[facts[attribute]] = text;
    }
    D.emitHttpFetch(url, 'GET', JSON.stringify(headers), '', name, 'cors', 'same-origin');
  }

  var doc = g.document;
  ['createElement', 'createElementNS'].forEach(function (name) {
    var make = doc && doc[name];
    if (typeof make !== 'function') return;
    doc[name] = function () {
      var el = make.apply(this, arguments);
      if (isScript(el) && el.__node_id !== undefined) created[el.__node_id] = true;
      return el;
    };
  });
  D.madeByScript = function (el) { return el.__node_id !== undefined && created[el.__node_id] === true; };
  // The markup's scripts ran as the page loaded, but for the empty ones without `src`, which wait for content.
  var leftEmpty = Object.create(null);
  if (doc && typeof doc.querySelectorAll === 'function') {
    D.listItems(doc.querySelectorAll('script')).forEach(function (el) {
      if (!el.hasAttribute('src') && childText(el) === '') leftEmpty[el.__node_id] = true;
    });
  }

  // Called with every node the element objects connect: the scripts of an inserted subtree are prepared in tree
  // order, after the script the node went into, whose children changed. The caller may name that parent.
  D.afterInsert = function (node, knownParent) {
    if (!node || typeof node !== 'object') return;
    var parent = knownParent === undefined ? node.parentNode : knownParent;
    if (isScript(parent)) prepare(parent);
    if (isScript(node)) {
      prepare(node);
      return;
    }
    if (node.nodeType !== 1 || typeof node.querySelectorAll !== 'function' || !connected(node)) return;
    var inner = D.listItems(node.querySelectorAll('script'));
    for (var i = 0; i < inner.length; i++) prepare(inner[i]);
  };

  // Setting a script's text changes its children.
  var ScriptElement = g.HTMLScriptElement;
  var nodeText = g.Node && Object.getOwnPropertyDescriptor(g.Node.prototype, 'textContent');
  if (ScriptElement && nodeText && nodeText.set) {
    var textAccessor = {
      get: function () { return childText(this); },
      set: function (value) {
        nodeText.set.call(this, value);
        prepare(this);
      },
      enumerable: true, configurable: true,
    };
    Object.defineProperty(ScriptElement.prototype, 'text', textAccessor);
    Object.defineProperty(ScriptElement.prototype, 'textContent', {
      get: nodeText.get, set: textAccessor.set, enumerable: true, configurable: true,
    });
  }
})();
