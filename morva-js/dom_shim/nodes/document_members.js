// The page's document, after dom_interfaces.js and in its scope: its doctype and its members as a Node, node
// equality, attribute nodes of elements, the live element collections and the ParentNode members.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom;
  var scope = g.__morva_dom_interfaces_scope;
  delete g.__morva_dom_interfaces_scope;
  var Node = scope.Node, page = scope.page, makeDoctype = scope.makeDoctype;

  // The page's doctype: the page's tree keeps no node for it, so its object is made from the markup's declaration
  // (none when the markup had none); a page without a live document has an html one.
  if (page && !page.doctype) {
    var pageDoctype = null;
    Object.defineProperty(page, 'doctype', {
      get: function () {
        if (!pageDoctype) {
          var fields = ['html', '', ''];
          if (typeof g.__morva_doc_getDoctype === 'function') {
            var declared = g.__morva_doc_getDoctype();
            if (declared === null) return null;
            if (typeof declared === 'string') fields = JSON.parse(declared);
          }
          pageDoctype = makeDoctype(page, fields[0], fields[1], fields[2]);
          pageDoctype.__morva_fragment_parent = page;
        }
        return pageDoctype.__morva_fragment_parent === page ? pageDoctype : null;
      },
      configurable: true,
    });
    // A doctype inserted where the page has none becomes the page's.
    D.placePageDoctype = function (doctype) {
      if (doctype.parentNode && doctype.parentNode !== page) doctype.parentNode.removeChild(doctype);
      if (typeof D.setNodeDocument === 'function') D.setNodeDocument(doctype, page);
      pageDoctype = doctype;
      doctype.__morva_fragment_parent = page;
      D.treeVersion++;
      return doctype;
    };
  }

  // The page's document's children: its doctype, its document element and the comments after it.
  var pageExtras = [];
  var pageChildren = null;
  if (page && !('childNodes' in page)) {
    pageChildren = function () {
      var out = [];
      if (page.doctype) out.push(page.doctype);
      if (page.documentElement) out.push(page.documentElement);
      return pageExtras.length ? out.concat(pageExtras) : out;
    };
    var pageChildList = D.liveNodeList(pageChildren);
    var pageElementList = D.liveCollection(function () {
      return page.documentElement ? [page.documentElement] : [];
    });
    Object.defineProperties(page, {
      childNodes: { get: function () { return pageChildList; }, configurable: true },
      children: { get: function () { return pageElementList; }, configurable: true },
      firstChild: { get: function () { return pageChildren()[0] || null; }, configurable: true },
      lastChild: { get: function () { return pageChildren().pop() || null; }, configurable: true },
      firstElementChild: { get: function () { return page.documentElement || null; }, configurable: true },
      lastElementChild: { get: function () { return page.documentElement || null; }, configurable: true },
      childElementCount: { get: function () { return page.documentElement ? 1 : 0; }, configurable: true },
    });
    if (typeof page.hasChildNodes !== 'function') page.hasChildNodes = function () { return !!page.documentElement; };
  }

  // The page's document as a Node: an HTMLDocument, Document, Node and EventTarget by its prototype chain, with
  // the Node members that read its own place (it has no parent and no siblings) and the child-list methods under
  // the DOM's rule for a document's children: one doctype and one element at most, no text. The tree keeps no
  // node for the doctype or for comments beside the document element: those live here.
  if (page && pageChildren && Object.getPrototypeOf(page) === Object.prototype) {
    var hierarchyError = function (what) {
      return D.errorFromText('HierarchyRequestError: ' + what + ' may not be a child of the document.');
    };
    var fragmentElements = function (node) {
      var kids = D.listItems(node.childNodes);
      if (kids.some(function (k) { return k.nodeType === 3 || k.nodeType === 4; })) throw hierarchyError('Text');
      return kids.filter(function (k) { return k.nodeType === 1; }).length;
    };
    // DOM, "ensure pre-insertion validity" for the document as the parent; `replacing` leaves the count.
    var checkDocumentChild = function (node, replacing) {
      if (node === null || typeof node !== 'object' || typeof node.nodeType !== 'number') {
        throw new TypeError("Failed to execute on 'Node': parameter 1 is not of type 'Node'.");
      }
      var hasElement = !!page.documentElement && page.documentElement !== replacing;
      switch (node.nodeType) {
        case 1:
          if (hasElement) throw hierarchyError('Only one element');
          return;
        case 11: {
          var elements = fragmentElements(node);
          if (elements > 1 || (elements === 1 && hasElement)) throw hierarchyError('Only one element');
          return;
        }
        case 10:
          if (page.doctype && page.doctype !== replacing) throw hierarchyError('Only one doctype');
          return;
        case 7: case 8:
          return;
        default:
          throw hierarchyError(node.nodeType === 9 ? 'A document' : 'Text');
      }
    };
    var placeExtra = function (node, before) {
      var old = pageExtras.indexOf(node);
      if (old >= 0) pageExtras.splice(old, 1);
      else if (node.parentNode && typeof node.parentNode.removeChild === 'function') node.parentNode.removeChild(node);
      var at = before ? pageExtras.indexOf(before) : -1;
      if (at < 0) pageExtras.push(node);
      else pageExtras.splice(at, 0, node);
      Object.defineProperty(node, 'parentNode', { value: page, configurable: true, writable: true });
      D.treeVersion++;
    };
    var dropExtra = function (node) {
      var at = pageExtras.indexOf(node);
      if (at < 0) return false;
      pageExtras.splice(at, 1);
      delete node.parentNode;
      D.treeVersion++;
      return true;
    };
    var refuseRootMove = function () {
      return D.errorFromText('NotSupportedError: The document element of the page cannot be moved.');
    };
    var pageInsert = function (node, before) {
      checkDocumentChild(node, null);
      if (node.nodeType === 7 || node.nodeType === 8) {
        placeExtra(node, before);
        return node;
      }
      if (node.nodeType === 11 && fragmentElements(node) === 0) {
        D.listItems(node.childNodes).forEach(function (child) { pageInsert(child, before); });
        return node;
      }
      // A doctype or an element where the page has none: the page keeps exactly one of each.
      throw refuseRootMove();
    };
    // The prototype itself is set by the last shim script (document_node.js), once every script has given the
    // page's document its own members: a script that asks whether the document has one must not find the
    // prototype's, which forwards to the document's own.
    D.pageDocumentIsNode = true;
    var readOnly = function (name, value) {
      Object.defineProperty(page, name, { get: function () { return value; }, configurable: true });
    };
    ['parentNode', 'parentElement', 'nextSibling', 'previousSibling', 'ownerDocument'].forEach(function (name) {
      if (!Object.prototype.hasOwnProperty.call(page, name)) readOnly(name, null);
    });
    // Defined once (a replaced accessor would leave the document's properties in a dictionary).
    ['nodeValue', 'textContent'].forEach(function (name) {
      Object.defineProperty(page, name, { get: function () { return null; }, set: function () {}, configurable: true });
    });
    readOnly('isConnected', true);
    // A doctype goes back only where the page has none, and before its document element.
    var insertDoctype = function (node, child) {
      checkDocumentChild(node, null);
      if (page.documentElement && child !== page.documentElement) throw hierarchyError('A doctype after the element');
      if (typeof D.placePageDoctype !== 'function') throw refuseRootMove();
      return D.placePageDoctype(node);
    };
    page.appendChild = function (node) {
      if (node && node.nodeType === 10) return insertDoctype(node, null);
      return pageInsert(node, null);
    };
    page.insertBefore = function (node, child) {
      if (child !== null && child !== undefined && pageChildren().indexOf(child) < 0) {
        throw D.errorFromText('NotFoundError: The node before which to insert is not a child of the document.');
      }
      if (node && node.nodeType === 10) return insertDoctype(node, child === undefined ? null : child);
      checkDocumentChild(node, null);
      return pageInsert(node, child === page.documentElement || child === page.doctype ? null : child);
    };
    page.removeChild = function (child) {
      if (dropExtra(child)) return child;
      if (child && child === page.doctype) {
        if (typeof D.rangesBeforeRemove === 'function') D.rangesBeforeRemove(child);
        child.__morva_fragment_parent = null;
        return child;
      }
      if (pageChildren().indexOf(child) < 0) {
        throw D.errorFromText('NotFoundError: The node to be removed is not a child of the document.');
      }
      throw refuseRootMove();
    };
    page.replaceChild = function (node, child) {
      if (pageChildren().indexOf(child) < 0) {
        throw D.errorFromText('NotFoundError: The node to be replaced is not a child of the document.');
      }
      checkDocumentChild(node, child);
      if (pageExtras.indexOf(child) >= 0 && (node.nodeType === 7 || node.nodeType === 8)) {
        placeExtra(node, child);
        dropExtra(child);
        return child;
      }
      throw refuseRootMove();
    };
    page.compareDocumentPosition = function (other) {
      if (other === page) return 0;
      if (other && typeof page.contains === 'function' && page.contains(other)) return 20;
      return D.treePosition(page, other);
    };
  }

  // DOM, "equals".
  function attributesEqual(a, b) {
    var namesA = typeof a.getAttributeNames === 'function' ? a.getAttributeNames() : [];
    var namesB = typeof b.getAttributeNames === 'function' ? b.getAttributeNames() : [];
    if (namesA.length !== namesB.length) return false;
    return namesA.every(function (name) {
      var parts = D.attributeParts(a, name);
      var value = b.getAttributeNS(parts.namespace, parts.localName);
      return value !== null && value === D.attributeAsIs(a, 'getAttribute', name);
    });
  }
  function childList(node) {
    var list = node.childNodes;
    var out = [];
    if (list) for (var i = 0; i < list.length; i++) out.push(list[i]);
    return out;
  }
  function nodesEqual(a, b) {
    if (a.nodeType !== b.nodeType) return false;
    switch (a.nodeType) {
      case 10:
        if (a.name !== b.name || a.publicId !== b.publicId || a.systemId !== b.systemId) return false;
        break;
      case 1:
        if (a.namespaceURI !== b.namespaceURI || (a.prefix || null) !== (b.prefix || null) ||
            a.localName !== b.localName || !attributesEqual(a, b)) return false;
        break;
      case 2:
        return a.namespaceURI === b.namespaceURI && a.localName === b.localName && a.value === b.value;
      case 7:
        if (a.target !== b.target || a.data !== b.data) return false;
        break;
      case 3: case 4: case 8:
        if (a.data !== b.data) return false;
        break;
      default:
        break;
    }
    var childrenA = childList(a);
    var childrenB = childList(b);
    if (childrenA.length !== childrenB.length) return false;
    for (var i = 0; i < childrenA.length; i++) if (!nodesEqual(childrenA[i], childrenB[i])) return false;
    return true;
  }
  Node.prototype.isEqualNode = function (other) {
    if (other === null || other === undefined) return false;
    if (typeof other !== 'object' || typeof other.nodeType !== 'number') {
      throw new TypeError("Failed to execute 'isEqualNode' on 'Node': parameter 1 is not of type 'Node'.");
    }
    return nodesEqual(this, other);
  };
  if (page && typeof page.isEqualNode !== 'function') page.isEqualNode = Node.prototype.isEqualNode;

  // `new Text(data)` and `new Comment(data)` make nodes of the page's document.
  [['Text', 'createTextNode'], ['Comment', 'createComment']].forEach(function (pair) {
    var old = g[pair[0]];
    if (!old || old.__morva_constructs || !page) return;
    var ctor = function (data) {
      if (!(this instanceof ctor)) throw new TypeError("Failed to construct '" + pair[0] + "': Please use 'new'.");
      return page[pair[1]](data === undefined ? '' : String(data));
    };
    Object.defineProperty(ctor, 'name', { value: pair[0] });
    ctor.prototype = old.prototype;
    Object.defineProperty(ctor.prototype, 'constructor', { value: ctor, writable: true, configurable: true });
    ctor.__morva_constructs = true;
    g[pair[0]] = ctor;
    if (g.window && typeof g.window === 'object') g.window[pair[0]] = ctor;
  });


  // ---- Attribute nodes of elements ----
  if (g.Element && typeof g.Element.prototype.getAttributeNode !== 'function') {
    g.Element.prototype.getAttributeNode = function (name) {
      if (this.attributes && typeof this.attributes.getNamedItem === 'function') {
        return this.attributes.getNamedItem(name);
      }
      var value = this.getAttribute(name);
      return value === null || typeof g.Attr !== 'function' ? null : new g.Attr(String(name), value, this);
    };
  }

  // ---- Live element collections ----
  // getElementsByTagName, -NS and -ClassName and the document's element lists are live HTMLCollections: a read
  // after the tree changed walks it again.
  // Every native that changes the tree or an attribute moves the tree version on, whoever calls it.
  ['__morva_el_appendChild', '__morva_el_insertBefore', '__morva_el_removeChild', '__morva_el_remove',
    '__morva_el_setAttribute', '__morva_el_removeAttribute', '__morva_el_setClassName', '__morva_el_setTextContent',
    '__morva_el_setInnerHTML', '__morva_el_insertAdjacentHTML', '__morva_doc_setTitle'].forEach(function (name) {
    var native = g[name];
    if (typeof native !== 'function' || native.__morva_moves_version) return;
    var moving = function () {
      D.treeVersion++;
      return native.apply(this, arguments);
    };
    moving.__morva_moves_version = true;
    g[name] = moving;
  });
  function elementChildList(node) { return D.listItems(node.children); }
  function descendantsWhere(root, accepts) {
    var found = [];
    var pending = root ? elementChildList(root).reverse() : [];
    while (pending.length > 0) {
      var el = pending.pop();
      if (accepts(el)) found.push(el);
      var children = elementChildList(el);
      for (var i = children.length - 1; i >= 0; i--) pending.push(children[i]);
    }
    return found;
  }
  var XHTML = 'http://www.w3.org/1999/xhtml';
  function asciiLower(text) { return text.replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }); }
  function localNameOf(el) {
    if (typeof el.localName === 'string') return el.localName;
    var tag = String(el.tagName || '');
    var local = tag.slice(tag.indexOf(':') + 1);
    return el.namespaceURI === XHTML ? asciiLower(local) : local;
  }
  function qualifiedNameOf(el) {
    if (typeof el.localName !== 'string') return String(el.tagName || '');
    return el.prefix ? el.prefix + ':' + el.localName : el.localName;
  }
  // DOM, "list of elements with qualified name": an HTML element of an HTML document matches the name in ASCII
  // lower case, any other element the name as it is.
  function byQualifiedName(name) {
    var lower = asciiLower(name);
    return function (el) {
      if (name === '*') return true;
      var html = el.namespaceURI === XHTML && D.isHtmlDocument(el.ownerDocument);
      return qualifiedNameOf(el) === (html ? lower : name);
    };
  }
  function byNamespaceAndLocalName(namespace, localName) {
    var wanted = namespace === null || namespace === undefined || namespace === '' ? null : String(namespace);
    return function (el) {
      var own = el.namespaceURI === undefined ? null : el.namespaceURI;
      return (wanted === '*' || own === wanted) && (localName === '*' || localNameOf(el) === localName);
    };
  }
  function classTokens(value) {
    return String(value === null || value === undefined ? '' : value).split(/[ \t\n\f\r]+/)
      .filter(function (token) { return token !== ''; });
  }
  function byClassNames(names) {
    var wanted = classTokens(names);
    return function (el) {
      if (wanted.length === 0) return false;
      var own = classTokens(typeof el.getAttribute === 'function' ? el.getAttribute('class') : '');
      return wanted.every(function (token) { return own.indexOf(token) >= 0; });
    };
  }
  function liveDescendants(rootOf, accepts) {
    return D.liveCollection(function () { return descendantsWhere(rootOf(), accepts); });
  }
  function itself(node) { return function () { return node; }; }
  // The page's document element stands under a stand-in root, as the page's document is no element.
  function pageRoot() {
    var root = page ? page.documentElement : null;
    return root ? { children: [root] } : null;
  }
  D.elementsByQualifiedName = function (root, name) {
    return liveDescendants(itself(root), byQualifiedName(String(name)));
  };
  D.elementsByNamespaceAndLocalName = function (root, namespace, localName) {
    return liveDescendants(itself(root), byNamespaceAndLocalName(namespace, String(localName)));
  };
  function liveByClassName(names) { return liveDescendants(itself(this), byClassNames(names)); }
  if (page) {
    page.getElementsByTagName = function (name) { return liveDescendants(pageRoot, byQualifiedName(String(name))); };
    page.getElementsByTagNameNS = function (namespace, localName) {
      return liveDescendants(pageRoot, byNamespaceAndLocalName(namespace, String(localName)));
    };
    page.getElementsByClassName = function (names) { return liveDescendants(pageRoot, byClassNames(names)); };
    page.getElementsByName = function (name) {
      name = String(name);
      return D.liveNodeList(function () {
        return descendantsWhere(pageRoot(), function (el) {
          return el.namespaceURI === XHTML && el.getAttribute('name') === name;
        });
      });
    };
    var lists = {
      images: function (el) { return el.tagName === 'IMG'; },
      embeds: function (el) { return el.tagName === 'EMBED'; },
      plugins: function (el) { return el.tagName === 'EMBED'; },
      forms: function (el) { return el.tagName === 'FORM'; },
      scripts: function (el) { return el.tagName === 'SCRIPT'; },
      links: function (el) { return (el.tagName === 'A' || el.tagName === 'AREA') && el.hasAttribute('href'); },
    };
    Object.keys(lists).forEach(function (name) {
      var accepts = function (el) { return el.namespaceURI === XHTML && lists[name](el); };
      var list = null;
      Object.defineProperty(page, name, {
        get: function () { return list || (list = liveDescendants(pageRoot, accepts)); },
        configurable: true,
      });
    });
  }
  D.shareMembers(['Element', 'DocumentFragment'], { getElementsByClassName: liveByClassName });

  // The ParentNode members over the element children.
  function elementFrom(node, step) {
    while (node && node.nodeType !== 1) node = node[step];
    return node || null;
  }
  D.shareMembers(['Element', 'DocumentFragment'], {
    firstElementChild: {
      get: function () { return elementFrom(this.firstChild, 'nextSibling'); }, enumerable: true, configurable: true,
    },
    lastElementChild: {
      get: function () { return elementFrom(this.lastChild, 'previousSibling'); }, enumerable: true,
      configurable: true,
    },
    childElementCount: {
      get: function () { return D.listItems(this.children).length; }, enumerable: true, configurable: true,
    },
  });

  if (typeof g.__morva_syncWindowGlobalsToGlobalThis === 'function') g.__morva_syncWindowGlobalsToGlobalThis();
})();
