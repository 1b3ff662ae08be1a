// Node members the other shim scripts leave out: base URLs, attribute nodes as nodes, the facts of the page's
// document, getElementById on fragments.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  var doc = g.document;
  var NP = g.Node && g.Node.prototype;
  if (!NP) return;

  function define(proto, name, descriptor) {
    if (!proto) return;
    if (typeof descriptor === 'function') {
      descriptor = { value: descriptor, writable: true, enumerable: true, configurable: true };
    } else {
      descriptor.configurable = true;
      if (descriptor.enumerable === undefined) descriptor.enumerable = true;
    }
    Object.defineProperty(proto, name, descriptor);
  }
  function pageURL() { return g.location ? String(g.location.href) : 'about:blank'; }

  // ---- The page's document ----
  // The page is decoded as UTF-8 and served as HTML; without a doctype it is in quirks mode.
  if (doc) {
    var facts = {
      characterSet: function () { return 'UTF-8'; },
      charset: function () { return 'UTF-8'; },
      inputEncoding: function () { return 'UTF-8'; },
      contentType: function () { return 'text/html'; },
      compatMode: function () {
        if (typeof D.documentModeOf !== 'function') return doc.doctype ? 'CSS1Compat' : 'BackCompat';
        return D.documentModeOf(doc.doctype) === 'quirks' ? 'BackCompat' : 'CSS1Compat';
      },
      URL: pageURL,
      documentURI: pageURL,
    };
    Object.keys(facts).forEach(function (name) {
      if (!(name in doc)) Object.defineProperty(doc, name, { get: facts[name], enumerable: true, configurable: true });
    });
  }

  // The ParentNode methods insert into the document itself, under the rules for a document's children.
  var EP = g.Element && g.Element.prototype;
  if (doc && EP) {
    ['append', 'prepend', 'replaceChildren'].forEach(function (name) {
      if (typeof EP[name] === 'function') {
        Object.defineProperty(doc, name, { value: EP[name], writable: true, enumerable: true, configurable: true });
      }
    });
  }

  // Elements have no shadow root: no shadow tree is ever attached.
  if (EP && !('shadowRoot' in EP)) define(EP, 'shadowRoot', { get: function () { return null; } });

  // ---- Base URLs ----
  // HTML, "document base URL": the first base element with an href, resolved against the document's URL; else
  // the document's URL. A node's is its node document's.
  function documentOf(node) { return node.nodeType === 9 ? node : node.ownerDocument || doc; }
  function documentBase(document) {
    var url = document === doc ? pageURL() : String(document.URL || 'about:blank');
    var base = typeof document.querySelector === 'function' ? document.querySelector('base[href]') : null;
    if (!base) return url;
    try {
      return new g.URL(base.getAttribute('href'), url).href;
    } catch (e) {
      return url;
    }
  }
  define(NP, 'baseURI', { get: function () { return documentBase(documentOf(this)); } });

  // ---- Attribute nodes ----
  // An Attr is a Node without children: its tree members answer nothing, and its clone keeps its names and value.
  var Attr = g.Attr;
  var AP = Attr && Attr.prototype;
  if (AP && Object.getPrototypeOf(AP) !== NP) {
    Object.setPrototypeOf(AP, NP);
    var none = { get: function () { return null; } };
    ['parentNode', 'parentElement', 'firstChild', 'lastChild', 'previousSibling', 'nextSibling']
      .forEach(function (name) { define(AP, name, none); });
    define(AP, 'childNodes', { get: function () { return D.nodeList([]); } });
    define(AP, 'hasChildNodes', function () { return false; });
    define(AP, 'isConnected', { get: function () { return false; } });
    define(AP, 'getRootNode', function () { return this; });
    define(AP, 'cloneNode', function () {
      var owner = this.ownerDocument || doc;
      var copy = this.namespaceURI ? owner.createAttributeNS(this.namespaceURI, this.name)
        : owner.createAttribute(this.localName);
      copy.value = this.value;
      return copy;
    });
    Object.defineProperty(AP, Symbol.toStringTag, { value: 'Attr', configurable: true });
  }

  // ---- Fragments ----
  // DOM, "NonElementParentNode": the first element of the fragment, in tree order, with the id.
  var FP = g.DocumentFragment && g.DocumentFragment.prototype;
  if (FP && typeof FP.getElementById !== 'function') {
    define(FP, 'getElementById', function (id) {
      id = String(id);
      if (id === '') return null;
      var pending = D.listItems(this.childNodes).reverse();
      while (pending.length > 0) {
        var node = pending.pop();
        if (node.nodeType !== 1) continue;
        if (node.getAttribute('id') === id) return node;
        var kids = D.listItems(node.childNodes);
        for (var i = kids.length - 1; i >= 0; i--) pending.push(kids[i]);
      }
      return null;
    });
  }


  // A fragment made by script holds its children itself, apart from the engine's tree: its text and its selector
  // queries go through them.
  function scriptFragment(node) { return Array.isArray(node.__morva_fragment_children); }
  if (FP) {
    var nodeText = Object.getOwnPropertyDescriptor(NP, 'textContent');
    define(FP, 'textContent', {
      get: function () {
        if (!scriptFragment(this)) return nodeText.get.call(this);
        var out = '';
        this.__morva_fragment_children.forEach(function (child) {
          if (child.nodeType === 1 || child.nodeType === 3 || child.nodeType === 4) out += child.textContent;
        });
        return out;
      },
      set: function (value) {
        if (!scriptFragment(this)) return nodeText.set.call(this, value);
        var text = value === null || value === undefined ? '' : String(value);
        while (this.firstChild) this.removeChild(this.firstChild);
        if (text !== '') this.appendChild((this.ownerDocument || doc).createTextNode(text));
      },
    });
    var selectOne = FP.querySelector;
    var selectAll = FP.querySelectorAll;
    if (typeof selectOne === 'function' && typeof selectAll === 'function') {
      var matchesIn = function (fragment, selectors, all) {
        // An invalid selector throws even where the fragment has no element to test it on.
        if (doc.documentElement) doc.documentElement.matches(selectors);
        var found = [];
        var children = fragment.__morva_fragment_children;
        for (var i = 0; i < children.length; i++) {
          var child = children[i];
          if (child.nodeType !== 1) continue;
          if (child.matches(selectors)) {
            found.push(child);
            if (!all) return found;
          }
          if (all) found = found.concat(D.listItems(child.querySelectorAll(selectors)));
          else {
            var inner = child.querySelector(selectors);
            if (inner) return [inner];
          }
        }
        return found;
      };
      define(FP, 'querySelector', function (selectors) {
        if (!scriptFragment(this)) return selectOne.call(this, selectors);
        return matchesIn(this, String(selectors), false)[0] || null;
      });
      define(FP, 'querySelectorAll', function (selectors) {
        if (!scriptFragment(this)) return selectAll.call(this, selectors);
        return D.nodeList(matchesIn(this, String(selectors), true));
      });
    }
  }

  // ---- Titles of documents made by script ----
  // HTML, "document.title": the first title element's text with ASCII whitespace stripped and collapsed; set, it
  // replaces that element's children, adding one to the head of an HTML document that has none.
  // Under an SVG svg root element the title is the root's first SVG title child instead, and setting one makes it
  // the root's first child.
  var DP = g.Document && g.Document.prototype;
  var XHTML = 'http://www.w3.org/1999/xhtml';
  var SVG = 'http://www.w3.org/2000/svg';
  function svgRoot(document) {
    var root = document.documentElement;
    return root && root.localName === 'svg' && root.namespaceURI === SVG ? root : null;
  }
  function svgTitle(root) {
    for (var child = root.firstElementChild; child; child = child.nextElementSibling) {
      if (child.localName === 'title' && child.namespaceURI === SVG) return child;
    }
    return null;
  }
  function titleElement(document) {
    var root = document.documentElement;
    if (!root) return null;
    if (svgRoot(document)) return svgTitle(root);
    if (root.localName === 'title' && root.namespaceURI === XHTML) return root;
    var found = root.getElementsByTagNameNS(XHTML, 'title');
    return found.length ? found[0] : null;
  }
  if (DP && !Object.getOwnPropertyDescriptor(DP, 'title')) {
    define(DP, 'title', {
      get: function () {
        var el = titleElement(this);
        return el ? String(el.textContent).replace(/[\t\n\f\r ]+/g, ' ').replace(/^ | $/g, '') : '';
      },
      set: function (value) {
        var svg = svgRoot(this);
        if (svg) {
          var title = svgTitle(svg) || svg.insertBefore(this.createElementNS(SVG, 'title'), svg.firstChild);
          title.textContent = String(value);
          return;
        }
        if (this.contentType !== 'text/html' && this.contentType !== 'application/xhtml+xml') return;
        var el = titleElement(this);
        if (!el) {
          var head = this.head;
          if (!head) return;
          el = head.appendChild(this.createElement('title'));
        }
        el.textContent = String(value);
      },
    });
  }

  // ---- The scrolling element (CSSOM View) ----
  // The root element; in quirks mode the body, unless it scrolls by itself (it and its parent clip their
  // overflow: "potentially scrollable"), which a document without a window never does.
  function clipsOverflow(style) {
    var clips = function (value) { return value !== undefined && value !== '' && value !== 'visible' && value !== 'clip'; };
    return !!style && (clips(style.overflowX) || clips(style.overflowY));
  }
  function potentiallyScrollable(document, body) {
    if (document !== doc || typeof g.getComputedStyle !== 'function' || !body.parentElement) return false;
    var own = g.getComputedStyle(body);
    if (!own || own.display === 'none') return false;
    return clipsOverflow(g.getComputedStyle(body.parentElement)) && clipsOverflow(own);
  }
  function scrollingElementOf(document) {
    if (document.compatMode !== 'BackCompat') return document.documentElement || null;
    var body = document.body || null;
    return body && !potentiallyScrollable(document, body) ? body : null;
  }
  if (DP && !Object.getOwnPropertyDescriptor(DP, 'scrollingElement')) {
    define(DP, 'scrollingElement', { get: function scrollingElement() { return scrollingElementOf(this); } });
  }
  if (doc && !('scrollingElement' in doc)) {
    Object.defineProperty(doc, 'scrollingElement', {
      get: function () { return scrollingElementOf(doc); }, enumerable: true, configurable: true,
    });
  }

  // ---- window.event ----
  // [Replaceable]: a script that assigns it keeps its own value.
  [g, g.window].forEach(function (target) {
    if (!target || typeof target !== 'object') return;
    var own = Object.getOwnPropertyDescriptor(target, 'event');
    if (own && (own.get || own.value !== undefined || !own.configurable)) return;
    Object.defineProperty(target, 'event', {
      get: function () { return D.currentEvent; },
      set: function (value) {
        // A copy of the window's members onto itself changes nothing.
        if (value === D.currentEvent) return;
        Object.defineProperty(target, 'event', { value: value, writable: true, enumerable: true, configurable: true });
      },
      enumerable: true, configurable: true,
    });
  });

  // ---- Abort signals ----
  // Made before the DOM's EventTarget was, they take its prototype now.
  if (g.AbortSignal && g.EventTarget && !(g.AbortSignal.prototype instanceof g.EventTarget)) {
    Object.setPrototypeOf(g.AbortSignal.prototype, g.EventTarget.prototype);
  }

  // ---- Documents made by script ----
  // Their doctype is held by the document object beside the tree's children: it leads their child list.
  if (DP && typeof NP.__getChildren === 'function') {
    var treeChildren = NP.__getChildren;
    var treeFirst = NP.__getFirstChild;
    // Besides the doctype it holds what a script put before the doctype (comments, processing instructions).
    var heldOf = function (document) {
      var held = document.__morva_fragment_children;
      return Array.isArray(held) ? held : [];
    };
    define(DP, '__getChildren', function (elementsOnly) {
      var list = treeChildren.call(this, elementsOnly);
      var held = elementsOnly ? [] : heldOf(this);
      return held.length ? D.nodeList(held.concat(D.listItems(list))) : list;
    });
    define(DP, '__getFirstChild', function () { return heldOf(this)[0] || treeFirst.call(this); });
    define(DP, 'hasChildNodes', function () { return heldOf(this).length > 0 || D.listItems(this.childNodes).length > 0; });
    var DTP = g.DocumentType && g.DocumentType.prototype;
    if (DTP) {
      var sibling = function (node, step) {
        var parent = node.parentNode;
        if (!parent || parent === doc || parent.nodeType !== 9) return Object.getOwnPropertyDescriptor(DTP, step < 0 ?
          '__morva_previous' : '__morva_next').get.call(node);
        var children = D.listItems(parent.childNodes);
        var at = children.indexOf(node);
        return at < 0 ? null : children[at + step] || null;
      };
      Object.defineProperty(DTP, '__morva_next', Object.getOwnPropertyDescriptor(DTP, 'nextSibling'));
      Object.defineProperty(DTP, '__morva_previous', Object.getOwnPropertyDescriptor(DTP, 'previousSibling'));
      define(DTP, 'nextSibling', { get: function () { return sibling(this, 1); } });
      define(DTP, 'previousSibling', { get: function () { return sibling(this, -1); } });
    }
  }

  // ---- Documents made by script: element queries and doctypes ----
  if (DP) {
    var elementChildren = function (document) {
      return D.listItems(document.childNodes).filter(function (child) { return child.nodeType === 1; });
    };
    if (!Object.getOwnPropertyDescriptor(DP, 'children')) {
      define(DP, 'children', {
        get: function () {
          var self = this;
          if (!this.__morva_children) {
            Object.defineProperty(this, '__morva_children', {
              value: D.liveCollection(function () { return elementChildren(self); }), configurable: true,
            });
          }
          return this.__morva_children;
        },
      });
      define(DP, 'firstElementChild', { get: function () { return elementChildren(this)[0] || null; } });
      define(DP, 'lastElementChild', { get: function () { return elementChildren(this).pop() || null; } });
      define(DP, 'childElementCount', { get: function () { return elementChildren(this).length; } });
    }
    if (typeof DP.getElementsByTagName !== 'function') {
      define(DP, 'getElementsByTagName', function (name) { return D.elementsByQualifiedName(this, String(name)); });
      define(DP, 'getElementsByTagNameNS', function (namespace, localName) {
        return D.elementsByNamespaceAndLocalName(this, namespace, String(localName));
      });
    }
    if (typeof DP.getElementsByClassName !== 'function' && EP && typeof EP.getElementsByClassName === 'function') {
      define(DP, 'getElementsByClassName', EP.getElementsByClassName);
    }
    // The doctype is held by the document object: inserting one puts it first (before the document element, as
    // the insertion checks demand), removing it takes it off.
    // A comment or processing instruction a script puts before a held node is held too, in its place.
    var heldIndex = function (document, node) {
      return node && node.__morva_fragment_parent === document ? heldOf(document).indexOf(node) : -1;
    };
    var placeHeld = function (document, node, child) {
      if (node.parentNode && node.parentNode !== document) node.parentNode.removeChild(node);
      D.setNodeDocument(node, document);
      var held = heldOf(document).filter(function (n) { return n !== node; });
      var at = child ? held.indexOf(child) : -1;
      if (at < 0) held.push(node);
      else held.splice(at, 0, node);
      document.__morva_fragment_children = held;
      node.__morva_fragment_parent = document;
      D.treeVersion++;
    };
    // Node's own methods are read at each call: the live-range steps take their place on first use.
    define(DP, 'insertBefore', function (node, child) {
      var beforeHeld = heldIndex(this, child) >= 0 && node && (node.nodeType === 7 || node.nodeType === 8);
      if (this === doc || !node || (node.nodeType !== 10 && !beforeHeld)) return NP.insertBefore.apply(this, arguments);
      if (arguments.length < 2) throw new TypeError("Failed to execute 'insertBefore' on 'Node': 2 arguments required.");
      D.ensurePreInsertValidity(node, this, child === undefined ? null : child);
      placeHeld(this, node, heldIndex(this, child) >= 0 ? child : null);
      return node;
    });
    define(DP, 'appendChild', function (node) {
      if (this === doc || !node || node.nodeType !== 10) return NP.appendChild.apply(this, arguments);
      return this.insertBefore(node, null);
    });
    define(DP, 'removeChild', function (child) {
      var at = heldIndex(this, child);
      if (this === doc || !child || (child.nodeType !== 10 && at < 0)) return NP.removeChild.apply(this, arguments);
      if (at < 0) throw D.errorFromText('NotFoundError: The node to be removed is not a child of this node.');
      if (typeof D.rangesBeforeRemove === 'function') D.rangesBeforeRemove(child);
      this.__morva_fragment_children = heldOf(this).filter(function (n) { return n !== child; });
      child.__morva_fragment_parent = null;
      D.treeVersion++;
      return child;
    });
  }
  // A doctype is a child of its document: the document contains it.
  if (doc && typeof doc.contains === 'function') {
    var pageContains = doc.contains;
    doc.contains = function (other) {
      if (other && other.nodeType === 10) return other.parentNode === doc;
      return pageContains.call(this, other);
    };
  }
  var treeContains = NP.contains;
  if (typeof treeContains === 'function') {
    define(NP, 'contains', function (other) {
      if (other && (other.nodeType === 10 || this.nodeType === 9) && this !== doc) {
        for (var up = other; up; up = up.parentNode) if (up === this) return true;
        return false;
      }
      return treeContains.call(this, other);
    });
  }

  // ---- DOMImplementation ----
  var implementation = doc && doc.implementation;
  if (implementation && typeof g.DOMImplementation !== 'function') {
    var DOMImplementation = function DOMImplementation() { throw new TypeError('Illegal constructor'); };
    DOMImplementation.prototype = Object.create(Object.prototype, {
      constructor: { value: DOMImplementation, writable: true, configurable: true },
    });
    Object.defineProperty(DOMImplementation.prototype, Symbol.toStringTag, {
      value: 'DOMImplementation', configurable: true,
    });
    ['createDocumentType', 'createDocument', 'createHTMLDocument', 'hasFeature'].forEach(function (name) {
      if (typeof implementation[name] !== 'function') return;
      define(DOMImplementation.prototype, name, implementation[name]);
      delete implementation[name];
    });
    Object.setPrototypeOf(implementation, DOMImplementation.prototype);
    g.DOMImplementation = DOMImplementation;
  }
})();
