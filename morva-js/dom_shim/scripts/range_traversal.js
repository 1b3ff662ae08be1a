// Ranges (boundary points only: they never edit text), tree walkers and node iterators, attribute nodes, the
// character-data methods of text and comment nodes, and the append / before / after family of node methods.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  var doc = g.document;
  var ACCEPT = 1;
  var REJECT = 2;
  var SKIP = 3;

  function hasId(node) { return !!node && typeof node.__node_id === 'string' && node.__node_id !== ''; }
  function childNodes(node) {
    var list = node ? node.childNodes : null;
    var out = [];
    if (list) for (var i = 0; i < list.length; i++) out.push(list[i]);
    return out;
  }
  // A node's position among its parent's children; 0 without a parent.
  function indexOf(node) {
    var parent = node ? node.parentNode : null;
    if (!parent) return 0;
    var siblings = childNodes(parent);
    var at = siblings.indexOf(node);
    return at < 0 ? 0 : at;
  }
  function report(name) {
    if (typeof D.reportUnsupportedWebApi === 'function') {
      D.reportUnsupportedWebApi('Range.' + name, 'selection-range', 'partial',
        'Range placeholder does not implement full content or geometry semantics');
    }
  }
  function emptyFragment() {
    return doc && typeof doc.createDocumentFragment === 'function' ? doc.createDocumentFragment() : null;
  }

  // ---- Range ----
  if (typeof g.Range === 'undefined') {
    var Range = function Range() {
      var root = doc ? doc.documentElement || doc.body || null : null;
      this.startContainer = doc || null;
      this.startOffset = 0;
      this.endContainer = doc || null;
      this.endOffset = 0;
      this.collapsed = true;
      this.commonAncestorContainer = root;
    };
    Range.START_TO_START = 0;
    Range.START_TO_END = 1;
    Range.END_TO_END = 2;
    Range.END_TO_START = 3;
    var RP = Range.prototype;
    RP.START_TO_START = 0;
    RP.START_TO_END = 1;
    RP.END_TO_END = 2;
    RP.END_TO_START = 3;
    RP.__recompute = function () {
      this.collapsed = this.startContainer === this.endContainer && this.startOffset === this.endOffset;
    };
    RP.setStart = function (node, offset) {
      this.startContainer = node;
      this.startOffset = offset === undefined ? 0 : Number(offset) || 0;
      this.__recompute();
    };
    RP.setEnd = function (node, offset) {
      this.endContainer = node;
      this.endOffset = offset === undefined ? 0 : Number(offset) || 0;
      this.__recompute();
    };
    // The boundary before a node is (its parent, its index); after it, (its parent, its index + 1).
    RP.setStartBefore = function (node) { this.setStart(node.parentNode, indexOf(node)); };
    RP.setStartAfter = function (node) { this.setStart(node.parentNode, indexOf(node) + 1); };
    RP.setEndBefore = function (node) { this.setEnd(node.parentNode, indexOf(node)); };
    RP.setEndAfter = function (node) { this.setEnd(node.parentNode, indexOf(node) + 1); };
    RP.collapse = function (toStart) {
      if (toStart) {
        this.endContainer = this.startContainer;
        this.endOffset = this.startOffset;
      } else {
        this.startContainer = this.endContainer;
        this.startOffset = this.endOffset;
      }
      this.collapsed = true;
    };
    RP.selectNode = function (node) {
      var parent = node.parentNode;
      var at = indexOf(node);
      this.startContainer = parent;
      this.endContainer = parent;
      this.startOffset = at;
      this.endOffset = at + 1;
      this.collapsed = false;
    };
    RP.selectNodeContents = function (node) {
      var count = childNodes(node).length;
      this.startContainer = node;
      this.endContainer = node;
      this.startOffset = 0;
      this.endOffset = count;
      this.collapsed = count === 0;
    };
    RP.cloneRange = function () {
      var copy = new Range();
      copy.startContainer = this.startContainer;
      copy.startOffset = this.startOffset;
      copy.endContainer = this.endContainer;
      copy.endOffset = this.endOffset;
      copy.collapsed = this.collapsed;
      copy.commonAncestorContainer = this.commonAncestorContainer;
      return copy;
    };
    RP.detach = function () {};
    RP.getBoundingClientRect = function () {
      return { x: 0, y: 0, width: 0, height: 0, top: 0, right: 0, bottom: 0, left: 0 };
    };
    RP.getClientRects = function () { return []; };
    RP.compareBoundaryPoints = function () { return 0; };
    RP.toString = function () { return ''; };
    RP.createContextualFragment = function (html) {
      var fragment = emptyFragment();
      var div = doc.createElement('div');
      div.innerHTML = String(html);
      childNodes(div).forEach(function (child) { fragment.appendChild(child); });
      return fragment;
    };
    RP.insertNode = function (node) {
      var container = this.startContainer;
      if (container && typeof container.insertBefore === 'function') container.insertBefore(node, container.firstChild);
    };
    RP.deleteContents = function () { report('deleteContents'); };
    RP.surroundContents = function () { report('surroundContents'); };
    RP.extractContents = function () {
      report('extractContents');
      return emptyFragment();
    };
    RP.cloneContents = function () {
      report('cloneContents');
      return emptyFragment();
    };
    g.Range = Range;
  }
  if (doc && typeof doc === 'object' && typeof doc.createRange !== 'function') {
    doc.createRange = function () { return new g.Range(); };
  }
  if (typeof g.AbstractRange === 'undefined') g.AbstractRange = function AbstractRange() {};
  if (typeof g.StaticRange === 'undefined') {
    g.StaticRange = function StaticRange(init) {
      init = init || {};
      this.startContainer = init.startContainer === undefined ? null : init.startContainer;
      this.startOffset = Number(init.startOffset) || 0;
      this.endContainer = init.endContainer === undefined ? null : init.endContainer;
      this.endOffset = Number(init.endOffset) || 0;
      this.collapsed = this.startContainer === this.endContainer && this.startOffset === this.endOffset;
    };
  }

  // ---- Node filtering ----
  function filterNode(walker, node) {
    var type = typeof node.nodeType === 'number' && node.nodeType > 0 ? node.nodeType : 1;
    if (((walker.whatToShow >>> 0) & (1 << (type - 1))) === 0) return SKIP;
    var filter = walker.filter;
    if (!filter) return ACCEPT;
    var result = typeof filter === 'function' ? filter(node)
      : typeof filter.acceptNode === 'function' ? filter.acceptNode(node) : ACCEPT;
    return result === ACCEPT ? ACCEPT : result === REJECT ? REJECT : SKIP;
  }
  function whatToShow(value) {
    var mask = Number(value) >>> 0;
    return mask === 0 ? 0xFFFFFFFF : mask;
  }

  // A tree walker by the DOM standard's algorithms: a rejected node is left out with its descendants, a skipped
  // one only by itself.
  if (typeof g.TreeWalker === 'undefined') {
    var TreeWalker = function TreeWalker(root, show, filter) {
      this.root = root;
      this.whatToShow = whatToShow(show);
      this.filter = filter === undefined ? null : filter;
      this.currentNode = root;
    };
    var TW = TreeWalker.prototype;
    TW.parentNode = function () {
      var node = this.currentNode;
      while (node && node !== this.root) {
        node = node.parentNode;
        if (node && filterNode(this, node) === ACCEPT) {
          this.currentNode = node;
          return node;
        }
      }
      return null;
    };
    TW.__children = function (first) {
      var node = first ? this.currentNode.firstChild : this.currentNode.lastChild;
      while (node) {
        var result = filterNode(this, node);
        if (result === ACCEPT) {
          this.currentNode = node;
          return node;
        }
        if (result === SKIP) {
          var child = first ? node.firstChild : node.lastChild;
          if (child) {
            node = child;
            continue;
          }
        }
        while (node) {
          var sibling = first ? node.nextSibling : node.previousSibling;
          if (sibling) {
            node = sibling;
            break;
          }
          var parent = node.parentNode;
          if (!parent || parent === this.root || parent === this.currentNode) return null;
          node = parent;
        }
      }
      return null;
    };
    TW.firstChild = function () { return this.__children(true); };
    TW.lastChild = function () { return this.__children(false); };
    TW.__siblings = function (next) {
      var node = this.currentNode;
      if (node === this.root) return null;
      for (;;) {
        var sibling = next ? node.nextSibling : node.previousSibling;
        while (sibling) {
          node = sibling;
          var result = filterNode(this, node);
          if (result === ACCEPT) {
            this.currentNode = node;
            return node;
          }
          sibling = next ? node.firstChild : node.lastChild;
          if (result === REJECT || !sibling) sibling = next ? node.nextSibling : node.previousSibling;
        }
        node = node.parentNode;
        if (!node || node === this.root) return null;
        if (filterNode(this, node) === ACCEPT) return null;
      }
    };
    TW.nextSibling = function () { return this.__siblings(true); };
    TW.previousSibling = function () { return this.__siblings(false); };
    TW.previousNode = function () {
      var node = this.currentNode;
      while (node && node !== this.root) {
        var sibling = node.previousSibling;
        while (sibling) {
          node = sibling;
          var result = filterNode(this, node);
          while (result !== REJECT && node.lastChild) {
            node = node.lastChild;
            result = filterNode(this, node);
          }
          if (result === ACCEPT) {
            this.currentNode = node;
            return node;
          }
          sibling = node.previousSibling;
        }
        if (node === this.root || !node.parentNode) return null;
        node = node.parentNode;
        if (filterNode(this, node) === ACCEPT) {
          this.currentNode = node;
          return node;
        }
      }
      return null;
    };
    TW.nextNode = function () {
      var node = this.currentNode;
      var result = ACCEPT;
      for (;;) {
        while (result !== REJECT && node.firstChild) {
          node = node.firstChild;
          result = filterNode(this, node);
          if (result === ACCEPT) {
            this.currentNode = node;
            return node;
          }
        }
        var sibling = null;
        for (var temporary = node; temporary; temporary = temporary.parentNode) {
          if (temporary === this.root) return null;
          sibling = temporary.nextSibling;
          if (sibling) break;
        }
        if (!sibling) return null;
        node = sibling;
        result = filterNode(this, node);
        if (result === ACCEPT) {
          this.currentNode = node;
          return node;
        }
      }
    };
    g.TreeWalker = TreeWalker;
  }

  // A node iterator over the list of accepted nodes it collects on first use (the root and its descendants in
  // tree order).
  if (typeof g.NodeIterator === 'undefined') {
    var NodeIterator = function NodeIterator(root, show, filter) {
      this.root = root;
      this.whatToShow = whatToShow(show);
      this.filter = filter === undefined ? null : filter;
      this.referenceNode = root;
      this.pointerBeforeReferenceNode = true;
      this.__nodes = null;
      this.__index = -1;
    };
    NodeIterator.prototype.__collect = function () {
      if (this.__nodes) return this.__nodes;
      var nodes = [];
      var self = this;
      (function walk(node) {
        if (filterNode(self, node) === ACCEPT) nodes.push(node);
        childNodes(node).forEach(walk);
      })(this.root);
      this.__nodes = nodes;
      return nodes;
    };
    NodeIterator.prototype.nextNode = function () {
      var nodes = this.__collect();
      if (this.__index + 1 >= nodes.length) return null;
      this.__index += 1;
      this.referenceNode = nodes[this.__index];
      this.pointerBeforeReferenceNode = false;
      return this.referenceNode;
    };
    NodeIterator.prototype.previousNode = function () {
      var nodes = this.__collect();
      if (this.__index - 1 < 0) {
        this.__index = -1;
        return null;
      }
      this.__index -= 1;
      this.referenceNode = nodes[this.__index];
      this.pointerBeforeReferenceNode = true;
      return this.referenceNode;
    };
    NodeIterator.prototype.detach = function () {};
    g.NodeIterator = NodeIterator;
  }
  if (doc && typeof doc === 'object') {
    if (typeof doc.createTreeWalker !== 'function') {
      doc.createTreeWalker = function (root, show, filter) { return new g.TreeWalker(root, show, filter); };
    }
    if (typeof doc.createNodeIterator !== 'function') {
      doc.createNodeIterator = function (root, show, filter) { return new g.NodeIterator(root, show, filter); };
    }
  }

  // ---- Attribute nodes ----
  if (typeof g.Attr === 'undefined') {
    g.Attr = function Attr(name, value, owner) {
      this.name = String(name);
      this.localName = this.name;
      this.nodeName = this.name;
      this.value = value === undefined || value === null ? '' : String(value);
      this.nodeType = 2;
      this.ownerElement = owner === undefined ? null : owner;
      this.namespaceURI = null;
      this.prefix = null;
      this.specified = true;
    };
  }
  if (typeof g.NamedNodeMap === 'undefined') {
    var NamedNodeMap = function NamedNodeMap(element) {
      Object.defineProperty(this, '__element', { value: element });
    };
    NamedNodeMap.prototype.getNamedItem = function (name) {
      var value = this.__element.getAttribute(name);
      return value === null ? null : new g.Attr(name, value, this.__element);
    };
    NamedNodeMap.prototype.setNamedItem = function (attr) {
      var old = this.getNamedItem(attr.name);
      this.__element.setAttribute(attr.name, attr.value);
      return old;
    };
    NamedNodeMap.prototype.removeNamedItem = function (name) {
      var old = this.getNamedItem(name);
      this.__element.removeAttribute(name);
      return old;
    };
    NamedNodeMap.prototype.item = function (index) {
      var names = this.__element.getAttributeNames();
      index = Number(index);
      return index >= 0 && index < names.length ? this.getNamedItem(names[Math.floor(index)]) : null;
    };
    Object.defineProperty(NamedNodeMap.prototype, 'length', {
      get: function () { return this.__element.getAttributeNames().length; },
    });
    NamedNodeMap.prototype[Symbol.iterator] = function () {
      var self = this;
      var attrs = this.__element.getAttributeNames().map(function (name) { return self.getNamedItem(name); });
      return attrs[Symbol.iterator]();
    };
    g.NamedNodeMap = NamedNodeMap;
  }

  // ---- Character data ----
  if (typeof D.applyCharacterDataMethods !== 'function') {
    D.applyCharacterDataMethods = function (el) {
      var text = function () {
        var value = el.data !== undefined && el.data !== null ? el.data : el.textContent;
        return value === undefined || value === null ? '' : String(value);
      };
      var write = function (value) { if (typeof el.__setTextContent === 'function') el.__setTextContent(value); };
      el.substringData = function (offset, count) {
        offset = Number(offset) || 0;
        return text().substr(offset, Number(count) || 0);
      };
      el.appendData = function (data) { write(text() + String(data)); };
      el.insertData = function (offset, data) {
        var t = text();
        offset = Number(offset) || 0;
        write(t.slice(0, offset) + String(data) + t.slice(offset));
      };
      el.deleteData = function (offset, count) {
        var t = text();
        offset = Number(offset) || 0;
        write(t.slice(0, offset) + t.slice(offset + (Number(count) || 0)));
      };
      el.replaceData = function (offset, count, data) {
        var t = text();
        offset = Number(offset) || 0;
        write(t.slice(0, offset) + String(data) + t.slice(offset + (Number(count) || 0)));
      };
      Object.defineProperty(el, 'length', { get: function () { return text().length; }, configurable: true });
    };
  }
  if (typeof D.createElementFromSnapshot === 'function' && !D.createElementFromSnapshot.__morva_with_attributes) {
    var build = D.createElementFromSnapshot;
    var withAttributes = function () {
      var el = build.apply(this, arguments);
      if (el && !el.attributes) {
        Object.defineProperty(el, 'attributes', { value: new g.NamedNodeMap(el), writable: true, configurable: true });
      }
      if (el && (el.nodeType === 3 || el.nodeType === 8)) D.applyCharacterDataMethods(el);
      return el;
    };
    withAttributes.__morva_with_attributes = true;
    D.createElementFromSnapshot = withAttributes;
  }

  // ---- append / prepend / before / after ----
  function toNode(value) {
    if (hasId(value)) return value;
    return doc.createTextNode(String(value));
  }
  function mixin(proto, name, fn) {
    if (proto && typeof proto[name] !== 'function') {
      Object.defineProperty(proto, name, { value: fn, writable: true, configurable: true });
    }
  }
  var parents = [g.Element && g.Element.prototype, g.DocumentFragment && g.DocumentFragment.prototype];
  parents.forEach(function (proto) {
    mixin(proto, 'append', function () {
      for (var i = 0; i < arguments.length; i++) this.appendChild(toNode(arguments[i]));
    });
    mixin(proto, 'prepend', function () {
      var first = this.firstChild;
      for (var i = 0; i < arguments.length; i++) this.insertBefore(toNode(arguments[i]), first);
    });
    mixin(proto, 'replaceChildren', function () {
      var self = this;
      childNodes(this).forEach(function (child) { self.removeChild(child); });
      for (var i = 0; i < arguments.length; i++) this.appendChild(toNode(arguments[i]));
    });
  });
  var EP = g.Element && g.Element.prototype;
  mixin(EP, 'animate', function (keyframes, options) {
    return new g.Animation(new g.KeyframeEffect(this, keyframes, options));
  });
  mixin(EP, 'getAnimations', function () { return []; });
  // The ChildNode methods, which elements and character data share.
  [EP, g.CharacterData && g.CharacterData.prototype].forEach(function (proto) {
    if (!proto || typeof proto.replaceWith === 'function') return;
    mixin(proto, 'before', function () {
      var parent = this.parentNode;
      if (!parent) return;
      for (var i = 0; i < arguments.length; i++) parent.insertBefore(toNode(arguments[i]), this);
    });
    mixin(proto, 'after', function () {
      var parent = this.parentNode;
      if (!parent) return;
      var next = this.nextSibling;
      for (var i = 0; i < arguments.length; i++) parent.insertBefore(toNode(arguments[i]), next);
    });
    mixin(proto, 'replaceWith', function () {
      var parent = this.parentNode;
      if (!parent) return;
      for (var i = 0; i < arguments.length; i++) parent.insertBefore(toNode(arguments[i]), this);
      parent.removeChild(this);
    });
    mixin(proto, 'remove', function () {
      var parent = this.parentNode;
      if (parent) parent.removeChild(this);
    });
  });
})();
