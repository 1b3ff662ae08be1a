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

  // A node the engine knows: its id is a number (or, from a registry, a non-empty text).
  function hasId(node) {
    var id = node ? node.__node_id : undefined;
    return typeof id === 'number' || (typeof id === 'string' && id !== '');
  }
  function childNodes(node) {
    var list = node ? node.childNodes : null;
    var out = [];
    if (list) for (var i = 0; i < list.length; i++) out.push(list[i]);
    return out;
  }
  function emptyFragment() {
    return doc && typeof doc.createDocumentFragment === 'function' ? doc.createDocumentFragment() : null;
  }

  // ---- Node filtering ----
  // DOM, "filter": the whatToShow mask first, then the filter, called as a callback function or through its
  // acceptNode member (read afresh on every call). A filter that calls back into its own traversal is refused.
  function filterNode(walker, node) {
    if (walker.__active) throw D.errorFromText('InvalidStateError: The filter is already running.');
    var type = typeof node.nodeType === 'number' && node.nodeType > 0 ? node.nodeType : 1;
    if (((walker.__whatToShow >>> 0) & (1 << (type - 1))) === 0) return SKIP;
    var filter = walker.__filter;
    if (filter === null) return ACCEPT;
    walker.__active = true;
    var result;
    try {
      if (typeof filter === 'function') {
        result = filter.call(undefined, node);
      } else {
        var accept = filter.acceptNode;
        if (typeof accept !== 'function') throw new TypeError('The filter has no callable acceptNode member.');
        result = accept.call(filter, node);
      }
    } finally {
      walker.__active = false;
    }
    return (Number(result) & 0xFFFF) >>> 0;
  }
  function whatToShow(value) { return value === undefined ? 0xFFFFFFFF : Number(value) >>> 0; }
  // A node object: made by the engine, so Node.prototype (this realm's or a frame's) is in its chain; an object
  // that only looks like one is not.
  function isNode(value) {
    return value !== null && typeof value === 'object' && typeof value.nodeType === 'number' &&
      (hasId(value) || value === doc || value.nodeType === 9 || value.nodeType === 10 || value.nodeType === 2) &&
      (value === doc || hasNodePrototype(value));
  }
  function hasNodePrototype(value) {
    if (g.Node && g.Node.prototype && g.Node.prototype.isPrototypeOf(value)) return true;
    for (var proto = Object.getPrototypeOf(value); proto; proto = Object.getPrototypeOf(proto)) {
      var ctor = Object.prototype.hasOwnProperty.call(proto, 'constructor') ? proto.constructor : null;
      if (typeof ctor === 'function' && ctor.name === 'Node' && ctor.prototype === proto) return true;
    }
    return false;
  }
  // WebIDL: an operation of Node called on something else.
  function requireThisNode(value) {
    if (!isNode(value)) throw new TypeError('Illegal invocation');
  }
  function requireNode(value, what) {
    if (!isNode(value)) throw new TypeError(what + ": parameter 1 is not of type 'Node'.");
    return value;
  }
  function filterOf(filter) {
    if (filter === undefined || filter === null) return null;
    if (typeof filter !== 'function' && typeof filter !== 'object') {
      throw new TypeError("The provided value is not of type 'NodeFilter'.");
    }
    return filter;
  }
  // Read-only members over a walker's or iterator's own state.
  function readOnly(proto, names) {
    names.forEach(function (name) {
      Object.defineProperty(proto, name, {
        get: function () { return this['__' + name]; }, enumerable: true, configurable: true,
      });
    });
  }
  function privateState(object, values) {
    Object.keys(values).forEach(function (name) {
      Object.defineProperty(object, name, { value: values[name], writable: true, configurable: true });
    });
  }

  // A tree walker by the DOM standard's algorithms: a rejected node is left out with its descendants, a skipped
  // one only by itself.
  if (typeof g.TreeWalker === 'undefined') {
    var TreeWalker = function TreeWalker(root, show, filter) {
      if (!(this instanceof TreeWalker) || !isNode(root)) throw new TypeError('Illegal constructor');
      privateState(this, { __root: root, __whatToShow: whatToShow(show), __filter: filterOf(filter),
        __active: false, __current: root });
    };
    var TW = TreeWalker.prototype;
    readOnly(TW, ['root', 'whatToShow', 'filter']);
    Object.defineProperty(TW, 'currentNode', {
      get: function () { return this.__current; },
      set: function (node) { this.__current = requireNode(node, "Failed to set 'currentNode' on 'TreeWalker'"); },
      enumerable: true, configurable: true,
    });
    Object.defineProperty(TW, Symbol.toStringTag, { value: 'TreeWalker', configurable: true });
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

  // A node iterator by the DOM standard: a reference node and a pointer before or after it, moved by the tree's
  // removals (the iterators' "pre-removing steps") so that traversal goes on from where it stood.
  var liveIterators = [];
  function weakly(object) { return typeof g.WeakRef === 'function' ? new g.WeakRef(object) : { deref: function () { return object; } }; }
  // The node after `node` in tree order within `root`'s subtree (skipping `node`'s own descendants with `skip`).
  function followingWithin(node, root, skip) {
    if (!skip) {
      var first = node.firstChild;
      if (first) return first;
    }
    for (; node && node !== root; node = node.parentNode) {
      var next = node.nextSibling;
      if (next) return next;
    }
    return null;
  }
  function lastInclusiveDescendant(node) {
    for (var last = node.lastChild; last; last = node.lastChild) node = last;
    return node;
  }
  function precedingWithin(node, root) {
    if (node === root) return null;
    var previous = node.previousSibling;
    return previous ? lastInclusiveDescendant(previous) : node.parentNode;
  }
  D.iteratorsBeforeRemove = function (toBeRemoved) {
    for (var i = liveIterators.length - 1; i >= 0; i--) {
      var it = liveIterators[i].deref();
      if (!it) {
        liveIterators.splice(i, 1);
        continue;
      }
      // A removal that takes the root along (or the root itself) leaves the iterator's subtree whole.
      if (isInclusiveAncestor(toBeRemoved, it.__root) || !isInclusiveAncestor(toBeRemoved, it.__referenceNode)) {
        continue;
      }
      if (it.__pointerBeforeReferenceNode) {
        var next = followingWithin(toBeRemoved, it.__root, true);
        if (next) {
          it.__referenceNode = next;
          continue;
        }
        it.__pointerBeforeReferenceNode = false;
      }
      it.__referenceNode = precedingWithin(toBeRemoved, it.__root);
    }
  };
  if (typeof g.NodeIterator === 'undefined') {
    var NodeIterator = function NodeIterator(root, show, filter) {
      if (!(this instanceof NodeIterator) || !isNode(root)) throw new TypeError('Illegal constructor');
      privateState(this, { __root: root, __whatToShow: whatToShow(show), __filter: filterOf(filter),
        __active: false, __referenceNode: root, __pointerBeforeReferenceNode: true });
      liveIterators.push(weakly(this));
    };
    readOnly(NodeIterator.prototype, ['root', 'whatToShow', 'filter', 'referenceNode', 'pointerBeforeReferenceNode']);
    Object.defineProperty(NodeIterator.prototype, Symbol.toStringTag, { value: 'NodeIterator', configurable: true });
    // DOM, "traverse".
    NodeIterator.prototype.__traverse = function (forward) {
      var node = this.__referenceNode;
      var before = this.__pointerBeforeReferenceNode;
      for (;;) {
        if (forward) {
          if (!before) {
            node = followingWithin(node, this.__root, false);
            if (!node) return null;
          } else {
            before = false;
          }
        } else if (before) {
          node = precedingWithin(node, this.__root);
          if (!node) return null;
        } else {
          before = true;
        }
        if (filterNode(this, node) === ACCEPT) break;
      }
      this.__referenceNode = node;
      this.__pointerBeforeReferenceNode = before;
      return node;
    };
    NodeIterator.prototype.nextNode = function () { return this.__traverse(true); };
    NodeIterator.prototype.previousNode = function () { return this.__traverse(false); };
    NodeIterator.prototype.detach = function () {};
    g.NodeIterator = NodeIterator;
  }
  if (doc && typeof doc === 'object') {
    if (typeof doc.createTreeWalker !== 'function') {
      doc.createTreeWalker = function (root, show, filter) {
        return new g.TreeWalker(requireNode(root, "Failed to execute 'createTreeWalker' on 'Document'"), show, filter);
      };
    }
    if (typeof doc.createNodeIterator !== 'function') {
      doc.createNodeIterator = function (root, show, filter) {
        return new g.NodeIterator(requireNode(root, "Failed to execute 'createNodeIterator' on 'Document'"), show,
          filter);
      };
    }
  }

  // ---- Ranges ----
  // Live ranges by the DOM standard: boundary points (node, offset) that the tree's mutations keep valid, and the
  // content operations over them.
  function isCharacterData(node) { return !!node && (node.nodeType === 3 || node.nodeType === 4 || node.nodeType === 7 ||
    node.nodeType === 8); }
  function dataOf(node) {
    var value = node.data;
    return value === undefined || value === null ? '' : String(value);
  }
  function parentOf(node) { return node && node !== doc ? node.parentNode || null : null; }
  function childrenOf(node) {
    if (node === doc) {
      var list = doc.childNodes;
      if (list) return childNodes(doc);
      return doc.documentElement ? [doc.documentElement] : [];
    }
    return childNodes(node);
  }
  // DOM, "length" of a node.
  function nodeLength(node) {
    if (node.nodeType === 10 || node.nodeType === 2) return 0;
    if (isCharacterData(node)) return dataOf(node).length;
    return childrenOf(node).length;
  }
  function rootOf(node) {
    for (var parent = parentOf(node); parent; parent = parentOf(node)) node = parent;
    if (doc && node === doc.documentElement) return doc;
    return node;
  }
  function trueParent(node) {
    var parent = parentOf(node);
    // Only an element can be the document element.
    if (!parent && doc && node.nodeType === 1 && node === doc.documentElement) return doc;
    return parent;
  }
  function childIndex(node) {
    var parent = trueParent(node);
    return parent ? childrenOf(parent).indexOf(node) : 0;
  }
  function isInclusiveAncestor(ancestor, node) {
    for (; node; node = trueParent(node)) if (node === ancestor) return true;
    return false;
  }
  function ancestorsOf(node) {
    var out = [];
    for (; node; node = trueParent(node)) out.push(node);
    return out;
  }
  // DOM, "position of a boundary point relative to another": -1 before, 0 equal, 1 after.
  function comparePoints(nodeA, offsetA, nodeB, offsetB) {
    if (nodeA === nodeB) return offsetA === offsetB ? 0 : offsetA < offsetB ? -1 : 1;
    var a = ancestorsOf(nodeA).reverse();
    var b = ancestorsOf(nodeB).reverse();
    var i = 0;
    while (i < a.length && i < b.length && a[i] === b[i]) i++;
    if (i === a.length) {
      // nodeA is an ancestor of nodeB: compare offsetA with the index of nodeB's ancestor that is nodeA's child.
      return childIndex(b[i]) < offsetA ? 1 : -1;
    }
    if (i === b.length) return childIndex(a[i]) < offsetB ? -1 : 1;
    return childIndex(a[i]) < childIndex(b[i]) ? -1 : 1;
  }
  function requireBoundary(node, offset) {
    if (!isNode(node)) throw new TypeError("parameter 1 is not of type 'Node'.");
    if (node.nodeType === 10) throw D.errorFromText('InvalidNodeTypeError: The node is a doctype.');
    if (offset > nodeLength(node)) {
      throw D.errorFromText('IndexSizeError: The offset ' + offset + ' is larger than the node\'s length.');
    }
  }
  function offsetOf(value) { return Number(value) >>> 0; }

  var liveRanges = [];
  function eachLiveRange(fn) {
    for (var i = liveRanges.length - 1; i >= 0; i--) {
      var range = liveRanges[i].deref();
      if (range) fn(range);
      else liveRanges.splice(i, 1);
    }
  }
  D.hasLiveRanges = function () { return liveRanges.length > 0; };
  // Whether a removal has ranges or node iterators to move.
  function watched() { return liveRanges.length > 0 || liveIterators.length > 0; }
  // DOM, "removing steps" for live ranges, before `node` leaves its parent.
  D.rangesBeforeRemove = function (node) {
    if (liveIterators.length > 0) D.iteratorsBeforeRemove(node);
    if (liveRanges.length === 0) return;
    var parent = trueParent(node);
    if (!parent) return;
    var index = childIndex(node);
    eachLiveRange(function (range) {
      if (isInclusiveAncestor(node, range.__sc)) { range.__sc = parent; range.__so = index; }
      if (isInclusiveAncestor(node, range.__ec)) { range.__ec = parent; range.__eo = index; }
      if (range.__sc === parent && range.__so > index) range.__so -= 1;
      if (range.__ec === parent && range.__eo > index) range.__eo -= 1;
    });
  };
  // DOM, "insert", the step for live ranges, after `node` entered its parent.
  D.rangesAfterInsert = function (node) {
    if (liveRanges.length === 0) return;
    var parent = trueParent(node);
    if (!parent) return;
    var index = childIndex(node);
    eachLiveRange(function (range) {
      if (range.__sc === parent && range.__so > index) range.__so += 1;
      if (range.__ec === parent && range.__eo > index) range.__eo += 1;
    });
  };
  // DOM, "split a Text node", the steps for live ranges once `created` (the data after `offset`) follows `node`.
  D.rangesAfterSplit = function (node, created, offset) {
    if (liveRanges.length === 0) return;
    var parent = trueParent(node);
    var index = childIndex(node);
    eachLiveRange(function (range) {
      if (range.__sc === node && range.__so > offset) { range.__sc = created; range.__so -= offset; }
      if (range.__ec === node && range.__eo > offset) { range.__ec = created; range.__eo -= offset; }
      if (parent && range.__sc === parent && range.__so === index + 1) range.__so += 1;
      if (parent && range.__ec === parent && range.__eo === index + 1) range.__eo += 1;
    });
  };
  // DOM, "replace data", the step for live ranges.
  D.rangesReplaceData = function (node, offset, count, added) {
    if (liveRanges.length === 0) return;
    eachLiveRange(function (range) {
      if (range.__sc === node && range.__so > offset && range.__so <= offset + count) range.__so = offset;
      if (range.__ec === node && range.__eo > offset && range.__eo <= offset + count) range.__eo = offset;
      if (range.__sc === node && range.__so > offset + count) range.__so += added - count;
      if (range.__ec === node && range.__eo > offset + count) range.__eo += added - count;
    });
  };

  var AbstractRange = typeof g.AbstractRange === 'function' ? g.AbstractRange : function AbstractRange() {
    throw new TypeError('Illegal constructor');
  };
  var ARP = AbstractRange.prototype;
  [['startContainer', '__sc'], ['startOffset', '__so'], ['endContainer', '__ec'], ['endOffset', '__eo']]
    .forEach(function (pair) {
      Object.defineProperty(ARP, pair[0], {
        get: function () { return this[pair[1]]; }, enumerable: true, configurable: true,
      });
    });
  Object.defineProperty(ARP, 'collapsed', {
    get: function () { return this.__sc === this.__ec && this.__so === this.__eo; }, enumerable: true,
    configurable: true,
  });
  g.AbstractRange = AbstractRange;

  function setBoundaries(range, sc, so, ec, eo) {
    range.__sc = sc;
    range.__so = so;
    range.__ec = ec;
    range.__eo = eo;
  }
  function hidden(object, name, value) {
    Object.defineProperty(object, name, { value: value, writable: true, configurable: true });
  }
  D.placeRange = function (range, sc, so, ec, eo) { setBoundaries(range, sc, offsetOf(so), ec, offsetOf(eo)); };
  var Range = function Range() {
    if (!(this instanceof Range)) throw new TypeError("Failed to construct 'Range': Please use the 'new' operator.");
    ['__sc', '__so', '__ec', '__eo'].forEach(function (name) { hidden(this, name, null); }, this);
    setBoundaries(this, doc, 0, doc, 0);
    if (typeof g.WeakRef === 'function') liveRanges.push(new g.WeakRef(this));
  };
  Range.prototype = Object.create(ARP, { constructor: { value: Range, writable: true, configurable: true } });
  var RP = Range.prototype;
  var how = { START_TO_START: 0, START_TO_END: 1, END_TO_END: 2, END_TO_START: 3 };
  Object.keys(how).forEach(function (name) { Range[name] = how[name]; RP[name] = how[name]; });
  Object.defineProperty(RP, Symbol.toStringTag, { value: 'Range', configurable: true });
  Object.defineProperty(RP, 'commonAncestorContainer', {
    get: function () {
      var node = this.__sc;
      while (!isInclusiveAncestor(node, this.__ec)) node = trueParent(node);
      return node;
    },
    enumerable: true, configurable: true,
  });
  // DOM, "set the start or end".
  function setPoint(range, node, offset, start) {
    offset = offsetOf(offset);
    requireBoundary(node, offset);
    if (start) {
      if (rootOf(range.__sc) !== rootOf(node) || comparePoints(node, offset, range.__ec, range.__eo) > 0) {
        setBoundaries(range, node, offset, node, offset);
      } else {
        range.__sc = node;
        range.__so = offset;
      }
    } else if (rootOf(range.__sc) !== rootOf(node) || comparePoints(node, offset, range.__sc, range.__so) < 0) {
      setBoundaries(range, node, offset, node, offset);
    } else {
      range.__ec = node;
      range.__eo = offset;
    }
  }
  function parentOrThrow(node) {
    if (!isNode(node)) throw new TypeError("parameter 1 is not of type 'Node'.");
    var parent = trueParent(node);
    if (!parent) throw D.errorFromText('InvalidNodeTypeError: The node has no parent.');
    return parent;
  }
  RP.setStart = function (node, offset) { setPoint(this, node, offset, true); };
  RP.setEnd = function (node, offset) { setPoint(this, node, offset, false); };
  RP.setStartBefore = function (node) { setPoint(this, parentOrThrow(node), childIndex(node), true); };
  RP.setStartAfter = function (node) { setPoint(this, parentOrThrow(node), childIndex(node) + 1, true); };
  RP.setEndBefore = function (node) { setPoint(this, parentOrThrow(node), childIndex(node), false); };
  RP.setEndAfter = function (node) { setPoint(this, parentOrThrow(node), childIndex(node) + 1, false); };
  RP.collapse = function (toStart) {
    if (toStart) setBoundaries(this, this.__sc, this.__so, this.__sc, this.__so);
    else setBoundaries(this, this.__ec, this.__eo, this.__ec, this.__eo);
  };
  RP.selectNode = function (node) {
    var parent = parentOrThrow(node);
    var index = childIndex(node);
    setBoundaries(this, parent, index, parent, index + 1);
  };
  RP.selectNodeContents = function (node) {
    if (!isNode(node)) throw new TypeError("parameter 1 is not of type 'Node'.");
    if (node.nodeType === 10) throw D.errorFromText('InvalidNodeTypeError: The node is a doctype.');
    setBoundaries(this, node, 0, node, nodeLength(node));
  };
  RP.compareBoundaryPoints = function (type, source) {
    type = Number(type) & 0xFFFF;
    if (type > 3) throw D.errorFromText('NotSupportedError: The comparison method is not supported.');
    if (!(source instanceof Range)) throw new TypeError("parameter 2 is not of type 'Range'.");
    if (rootOf(this.__sc) !== rootOf(source.__sc)) {
      throw D.errorFromText('WrongDocumentError: The two ranges are in different trees.');
    }
    var mine = type === 0 || type === 3 ? [this.__sc, this.__so] : [this.__ec, this.__eo];
    var theirs = type === 0 || type === 1 ? [source.__sc, source.__so] : [source.__ec, source.__eo];
    if (type === 1) mine = [this.__ec, this.__eo];
    if (type === 3) { mine = [this.__sc, this.__so]; theirs = [source.__ec, source.__eo]; }
    return comparePoints(mine[0], mine[1], theirs[0], theirs[1]);
  };
  RP.comparePoint = function (node, offset) {
    offset = offsetOf(offset);
    if (rootOf(node) !== rootOf(this.__sc)) throw D.errorFromText('WrongDocumentError: The node is in another tree.');
    requireBoundary(node, offset);
    if (comparePoints(node, offset, this.__sc, this.__so) < 0) return -1;
    if (comparePoints(node, offset, this.__ec, this.__eo) > 0) return 1;
    return 0;
  };
  RP.isPointInRange = function (node, offset) {
    offset = offsetOf(offset);
    if (rootOf(node) !== rootOf(this.__sc)) return false;
    requireBoundary(node, offset);
    return comparePoints(node, offset, this.__sc, this.__so) >= 0 &&
      comparePoints(node, offset, this.__ec, this.__eo) <= 0;
  };
  RP.intersectsNode = function (node) {
    if (rootOf(node) !== rootOf(this.__sc)) return false;
    var parent = trueParent(node);
    if (!parent) return true;
    var index = childIndex(node);
    return comparePoints(parent, index, this.__ec, this.__eo) < 0 &&
      comparePoints(parent, index + 1, this.__sc, this.__so) > 0;
  };
  RP.cloneRange = function () {
    var copy = new Range();
    setBoundaries(copy, this.__sc, this.__so, this.__ec, this.__eo);
    return copy;
  };
  RP.detach = function () {};
  RP.getBoundingClientRect = function () {
    return { x: 0, y: 0, width: 0, height: 0, top: 0, right: 0, bottom: 0, left: 0 };
  };
  RP.getClientRects = function () { return []; };
  // The text of the Text nodes the range holds, in tree order.
  RP.toString = function () {
    var sc = this.__sc;
    var ec = this.__ec;
    if (sc === ec && sc.nodeType === 3) return dataOf(sc).slice(this.__so, this.__eo);
    var out = sc.nodeType === 3 ? dataOf(sc).slice(this.__so) : '';
    var self = this;
    (function walk(node) {
      childrenOf(node).forEach(function (child) {
        if (child.nodeType === 3 && child !== sc && child !== ec && contained(child, self)) out += dataOf(child);
        walk(child);
      });
    })(this.commonAncestorContainer);
    if (ec.nodeType === 3) out += dataOf(ec).slice(0, this.__eo);
    return out;
  };
  RP.createContextualFragment = function (html) {
    var fragment = emptyFragment();
    var div = doc.createElement('div');
    div.innerHTML = String(html);
    childNodes(div).forEach(function (child) { fragment.appendChild(child); });
    return fragment;
  };
  // DOM, "contained" and "partially contained".
  function contained(node, range) {
    if (rootOf(node) !== rootOf(range.__sc)) return false;
    return comparePoints(node, 0, range.__sc, range.__so) > 0 &&
      comparePoints(node, nodeLength(node), range.__ec, range.__eo) < 0;
  }
  function partiallyContained(node, range) {
    return isInclusiveAncestor(node, range.__sc) !== isInclusiveAncestor(node, range.__ec);
  }
  function replaceData(node, offset, count, data) {
    if (typeof node.replaceData === 'function') node.replaceData(offset, count, data);
  }
  function cloneShallow(node) { return node.cloneNode(false); }
  // DOM, "extract" and "deleteContents()": where the range ends up once its content is gone.
  function collapseForRemoval(range) {
    var sc = range.__sc;
    var ec = range.__ec;
    var node = sc;
    var offset = range.__so;
    if (!isInclusiveAncestor(sc, ec)) {
      var reference = sc;
      while (trueParent(reference) && !isInclusiveAncestor(trueParent(reference), ec)) reference = trueParent(reference);
      node = trueParent(reference);
      offset = childIndex(reference) + 1;
    }
    setBoundaries(range, node, offset, node, offset);
  }
  // DOM, "extract" (`clone` false) and "clone the contents" (`clone` true).
  function extractOrClone(range, clone) {
    var fragment = emptyFragment();
    if (range.collapsed) return fragment;
    var sc = range.__sc;
    var so = range.__so;
    var ec = range.__ec;
    var eo = range.__eo;
    if (sc === ec && isCharacterData(sc)) {
      var copy = cloneShallow(sc);
      copy.data = dataOf(sc).slice(so, eo);
      fragment.appendChild(copy);
      if (!clone) replaceData(sc, so, eo - so, '');
      return fragment;
    }
    var common = sc;
    while (!isInclusiveAncestor(common, ec)) common = trueParent(common);
    var firstPartial = null;
    if (!isInclusiveAncestor(sc, ec)) {
      firstPartial = childrenOf(common).filter(function (child) { return partiallyContained(child, range); })[0] || null;
    }
    var lastPartial = null;
    if (!isInclusiveAncestor(ec, sc)) {
      var partial = childrenOf(common).filter(function (child) { return partiallyContained(child, range); });
      lastPartial = partial[partial.length - 1] || null;
    }
    var containedChildren = childrenOf(common).filter(function (child) { return contained(child, range); });
    if (containedChildren.some(function (child) { return child.nodeType === 10; })) {
      throw D.errorFromText('HierarchyRequestError: The range holds a doctype.');
    }
    // The range collapses before the tree changes, so a script run by the removals sees it valid.
    if (!clone) collapseForRemoval(range);
    if (firstPartial) {
      if (isCharacterData(firstPartial)) {
        var first = cloneShallow(sc);
        first.data = dataOf(sc).slice(so);
        fragment.appendChild(first);
        if (!clone) replaceData(sc, so, nodeLength(sc) - so, '');
      } else {
        var firstClone = cloneShallow(firstPartial);
        fragment.appendChild(firstClone);
        var sub = new Range();
        setBoundaries(sub, sc, so, firstPartial, nodeLength(firstPartial));
        firstClone.appendChild(extractOrClone(sub, clone));
      }
    }
    containedChildren.forEach(function (child) {
      if (clone) fragment.appendChild(child.cloneNode(true));
      else fragment.appendChild(child);
    });
    if (lastPartial) {
      if (isCharacterData(lastPartial)) {
        var last = cloneShallow(ec);
        last.data = dataOf(ec).slice(0, eo);
        fragment.appendChild(last);
        if (!clone) replaceData(ec, 0, eo, '');
      } else {
        var lastClone = cloneShallow(lastPartial);
        fragment.appendChild(lastClone);
        var subEnd = new Range();
        setBoundaries(subEnd, lastPartial, 0, ec, eo);
        lastClone.appendChild(extractOrClone(subEnd, clone));
      }
    }
    return fragment;
  }
  RP.extractContents = function () { return extractOrClone(this, false); };
  RP.cloneContents = function () { return extractOrClone(this, true); };
  // DOM, "deleteContents()".
  RP.deleteContents = function () {
    if (this.collapsed) return;
    var sc = this.__sc;
    var so = this.__so;
    var ec = this.__ec;
    var eo = this.__eo;
    if (sc === ec && isCharacterData(sc)) {
      replaceData(sc, so, eo - so, '');
      return;
    }
    var self = this;
    var removed = [];
    (function walk(node) {
      childrenOf(node).forEach(function (child) {
        if (contained(child, self)) {
          if (removed.indexOf(trueParent(child)) < 0) removed.push(child);
        } else {
          walk(child);
        }
      });
    })(this.commonAncestorContainer);
    collapseForRemoval(this);
    if (isCharacterData(sc)) replaceData(sc, so, nodeLength(sc) - so, '');
    removed.forEach(function (node) {
      var parent = trueParent(node);
      if (parent) parent.removeChild(node);
    });
    if (isCharacterData(ec)) replaceData(ec, 0, eo, '');
  };
  // DOM, "insert" a node into a range.
  RP.insertNode = function (node) {
    if (!isNode(node)) throw new TypeError("parameter 1 is not of type 'Node'.");
    var sc = this.__sc;
    if (sc.nodeType === 7 || sc.nodeType === 8 || (sc.nodeType === 3 && !trueParent(sc)) || sc === node) {
      throw D.errorFromText('HierarchyRequestError: The node cannot be inserted here.');
    }
    var referenceNode = null;
    var parent;
    if (sc.nodeType === 3) {
      referenceNode = sc;
      parent = trueParent(sc);
    } else {
      referenceNode = childrenOf(sc)[this.__so] || null;
      parent = sc;
    }
    if (sc.nodeType === 3) {
      referenceNode = typeof sc.splitText === 'function' ? sc.splitText(this.__so) : sc.nextSibling;
    }
    if (node === referenceNode) referenceNode = node.nextSibling;
    if (trueParent(node)) trueParent(node).removeChild(node);
    var newOffset = referenceNode ? childIndex(referenceNode) : nodeLength(parent);
    newOffset += node.nodeType === 11 ? childrenOf(node).length : 1;
    parent.insertBefore(node, referenceNode);
    if (this.collapsed) setBoundaries(this, this.__sc, this.__so, parent, newOffset);
  };
  RP.surroundContents = function (newParent) {
    var self = this;
    var blocked = false;
    (function walk(node) {
      childrenOf(node).forEach(function (child) {
        if (child.nodeType !== 3 && partiallyContained(child, self)) blocked = true;
        walk(child);
      });
    })(this.commonAncestorContainer);
    if (blocked) throw D.errorFromText('InvalidStateError: The range partially holds a non-Text node.');
    var type = newParent.nodeType;
    if (type === 9 || type === 10 || type === 11) {
      throw D.errorFromText('InvalidNodeTypeError: The new parent cannot surround the range.');
    }
    var fragment = this.extractContents();
    childNodes(newParent).forEach(function (child) { newParent.removeChild(child); });
    this.insertNode(newParent);
    newParent.appendChild(fragment);
    this.selectNode(newParent);
  };
  g.Range = Range;
  if (doc && typeof doc === 'object') {
    doc.createRange = function () { return new Range(); };
  }

  // Static ranges: boundary points taken as given, checked only for their node types.
  var StaticRange = function StaticRange(init) {
    if (!(this instanceof StaticRange)) throw new TypeError("Failed to construct 'StaticRange': Please use 'new'.");
    if (init === null || typeof init !== 'object') {
      throw new TypeError("Failed to construct 'StaticRange': 1 argument required.");
    }
    ['startContainer', 'startOffset', 'endContainer', 'endOffset'].forEach(function (name) {
      if (init[name] === undefined) {
        throw new TypeError("Failed to construct 'StaticRange': required member " + name + ' is undefined.');
      }
    });
    [init.startContainer, init.endContainer].forEach(function (node) {
      if (!isNode(node)) throw new TypeError("Failed to construct 'StaticRange': the container is not a Node.");
      if (node.nodeType === 10 || node.nodeType === 2) {
        throw D.errorFromText('InvalidNodeTypeError: A static range cannot hold a doctype or an attribute.');
      }
    });
    hidden(this, '__sc', init.startContainer);
    hidden(this, '__so', offsetOf(init.startOffset));
    hidden(this, '__ec', init.endContainer);
    hidden(this, '__eo', offsetOf(init.endOffset));
  };
  StaticRange.prototype = Object.create(ARP, { constructor: { value: StaticRange, writable: true, configurable: true } });
  Object.defineProperty(StaticRange.prototype, Symbol.toStringTag, { value: 'StaticRange', configurable: true });
  g.StaticRange = StaticRange;

  // ---- Attribute nodes ----
  // An element's attribute node, its names from the element's record of attribute namespaces; one with an owner
  // reads and writes its value through the element.
  if (typeof g.Attr === 'undefined') {
    g.Attr = function Attr(name, value, owner) {
      var parts = owner && typeof D.attributeParts === 'function' ? D.attributeParts(owner, String(name))
        : { namespace: null, prefix: null, localName: String(name) };
      this.name = String(name);
      this.localName = parts.localName;
      this.nodeName = this.name;
      this.nodeType = 2;
      this.ownerElement = owner === undefined ? null : owner;
      this.namespaceURI = parts.namespace;
      this.prefix = parts.prefix;
      this.specified = true;
      if (!this.ownerElement) this.__morva_value = value === undefined || value === null ? '' : String(value);
    };
    Object.defineProperty(g.Attr.prototype, 'value', {
      get: function () {
        if (!this.ownerElement) return this.__morva_value;
        var value = D.attributeAsIs(this.ownerElement, 'getAttribute', this.name);
        return value === null ? '' : value;
      },
      set: function (value) {
        if (this.ownerElement) D.attributeAsIs(this.ownerElement, 'setAttribute', this.name, value);
        else this.__morva_value = String(value);
      },
      enumerable: true, configurable: true,
    });
    // Both are nullable: null sets the empty string.
    var attrValue = Object.getOwnPropertyDescriptor(g.Attr.prototype, 'value');
    ['nodeValue', 'textContent'].forEach(function (name) {
      Object.defineProperty(g.Attr.prototype, name, {
        get: attrValue.get,
        set: function (value) { attrValue.set.call(this, value === null || value === undefined ? '' : value); },
        enumerable: true, configurable: true,
      });
    });
  }
  if (typeof g.NamedNodeMap === 'undefined') {
    // The element's Attr objects, one per attribute name while the attribute stays.
    var attrOf = function (el, name) {
      var cache = el.__morva_attr_nodes;
      if (!cache) {
        cache = Object.create(null);
        Object.defineProperty(el, '__morva_attr_nodes', { value: cache, configurable: true });
      }
      return cache[name] || (cache[name] = new g.Attr(name, null, el));
    };
    var isIndex = D.isArrayIndex;
    // Indexes and attribute names read the element's attributes as they are now.
    var mapHandler = {
      get: function (target, key, receiver) {
        if (isIndex(key)) return target.item(Number(key)) || undefined;
        if (typeof key === 'string' && !(key in target)) {
          var named = target.getNamedItem(key);
          if (named) return named;
        }
        return Reflect.get(target, key, receiver);
      },
      has: function (target, key) {
        if (isIndex(key)) return Number(key) < target.length;
        if (typeof key === 'string' && !(key in target) && target.getNamedItem(key)) return true;
        return Reflect.has(target, key);
      },
      // The indexes, then the attributes' qualified names (DOM, "supported property names": for an HTML element
      // of an HTML document, those without ASCII upper case).
      ownKeys: function (target) {
        var keys = [];
        for (var i = 0; i < target.length; i++) keys.push(String(i));
        var el = target.__element;
        var lowerOnly = el.namespaceURI === 'http://www.w3.org/1999/xhtml' && D.isHtmlDocument(el.ownerDocument);
        el.getAttributeNames().forEach(function (name) {
          if (keys.indexOf(name) < 0 && !(lowerOnly && /[A-Z]/.test(name)) && !(name in target)) keys.push(name);
        });
        return keys.concat(D.publicKeys(target));
      },
      getOwnPropertyDescriptor: function (target, key) {
        if (isIndex(key)) {
          var item = target.item(Number(key));
          return item ? { value: item, writable: false, enumerable: true, configurable: true } : undefined;
        }
        if (typeof key === 'string' && !(key in target)) {
          var named = target.getNamedItem(key);
          if (named) return { value: named, writable: false, enumerable: false, configurable: true };
        }
        return Reflect.getOwnPropertyDescriptor(target, key);
      },
      set: function (target, key, value) {
        if (isIndex(key)) return false;
        return Reflect.set(target, key, value);
      },
    };
    var NamedNodeMap = function NamedNodeMap(element) {
      Object.defineProperty(this, '__element', { value: element, configurable: true });
      return new Proxy(this, mapHandler);
    };
    NamedNodeMap.prototype.getNamedItem = function (name) {
      var el = this.__element;
      name = String(name);
      return el.hasAttribute(name) ? attrOf(el, name) : null;
    };
    NamedNodeMap.prototype.getNamedItemNS = function (namespace, localName) {
      var el = this.__element;
      var names = el.getAttributeNames();
      var ns = namespace === undefined || namespace === '' ? null : namespace;
      for (var i = 0; i < names.length; i++) {
        var parts = D.attributeParts(el, names[i]);
        if (parts.namespace === ns && parts.localName === String(localName)) return attrOf(el, names[i]);
      }
      return null;
    };
    NamedNodeMap.prototype.setNamedItem = function (attr) {
      var old = this.getNamedItem(attr.name);
      if (attr.namespaceURI) this.__element.setAttributeNS(attr.namespaceURI, attr.name, attr.value);
      else this.__element.setAttribute(attr.name, attr.value);
      return old;
    };
    NamedNodeMap.prototype.removeNamedItem = function (name) {
      var old = this.getNamedItem(name);
      if (old === null) throw D.errorFromText("NotFoundError: No attribute named '" + name + "'.");
      this.__element.removeAttribute(name);
      if (this.__element.__morva_attr_nodes) delete this.__element.__morva_attr_nodes[old.name];
      return old;
    };
    NamedNodeMap.prototype.item = function (index) {
      var names = this.__element.getAttributeNames();
      index = Number(index);
      return index >= 0 && index < names.length ? attrOf(this.__element, names[Math.floor(index)]) : null;
    };
    Object.defineProperty(NamedNodeMap.prototype, 'length', {
      get: function () { return this.__element.getAttributeNames().length; },
    });
    NamedNodeMap.prototype[Symbol.iterator] = Array.prototype.values;
    g.NamedNodeMap = NamedNodeMap;
  }

  // ---- Character data ----
  // DOM, "Interface CharacterData": offsets and counts in UTF-16 code units, an offset past the data refused, and
  // every change made through "replace data" so live ranges follow it.
  var CDP = g.CharacterData && g.CharacterData.prototype;
  function requireArguments(count, given, name) {
    if (given < count) {
      throw new TypeError("Failed to execute '" + name + "' on 'CharacterData': " + count +
        ' arguments required, but only ' + given + ' present.');
    }
  }
  function checkedOffset(node, offset) {
    var length = dataOf(node).length;
    offset = offsetOf(offset);
    if (offset > length) {
      throw D.errorFromText('IndexSizeError: The offset ' + offset + ' is greater than the length ' + length + '.');
    }
    return offset;
  }
  function writeData(node, value) {
    if (typeof node.__morva_writeData === 'function') node.__morva_writeData(value);
  }
  function replaceDataSteps(node, offset, count, data) {
    var text = dataOf(node);
    offset = checkedOffset(node, offset);
    count = Math.min(offsetOf(count), text.length - offset);
    data = String(data);
    writeData(node, text.slice(0, offset) + data + text.slice(offset + count));
    D.rangesReplaceData(node, offset, count, data.length);
  }
  if (CDP) {
    var characterData = {
      substringData: function (offset, count) {
        requireArguments(2, arguments.length, 'substringData');
        offset = checkedOffset(this, offset);
        return dataOf(this).substr(offset, offsetOf(count));
      },
      appendData: function (data) {
        requireArguments(1, arguments.length, 'appendData');
        replaceDataSteps(this, dataOf(this).length, 0, data);
      },
      insertData: function (offset, data) {
        requireArguments(2, arguments.length, 'insertData');
        replaceDataSteps(this, offset, 0, data);
      },
      deleteData: function (offset, count) {
        requireArguments(2, arguments.length, 'deleteData');
        replaceDataSteps(this, offset, count, '');
      },
      replaceData: function (offset, count, data) {
        requireArguments(3, arguments.length, 'replaceData');
        replaceDataSteps(this, offset, count, data);
      },
    };
    Object.keys(characterData).forEach(function (name) {
      Object.defineProperty(CDP, name, { value: characterData[name], writable: true, configurable: true });
    });
    Object.defineProperty(CDP, 'length', {
      get: function () { return dataOf(this).length; }, enumerable: true, configurable: true,
    });
  }
  D.applyCharacterDataMethods = function () {};

  // The tree mutations of the element objects, with the steps live ranges take around them. Every element object
  // shares one function of each.
  var base = null;
  function hierarchyError(message) { return D.errorFromText('HierarchyRequestError: ' + message); }
  function isDocumentNode(node) { return node === doc || node.nodeType === 9; }
  function elementChildCount(parent) {
    var count = 0;
    childrenOf(parent).forEach(function (c) { if (c.nodeType === 1) count++; });
    return count;
  }
  // Whether `parent` holds a doctype after (or, with `before`, before) `child` (null: the end).
  function doctypeAround(parent, child, before) {
    var children = childrenOf(parent);
    var at = child ? children.indexOf(child) : children.length;
    for (var i = 0; i < children.length; i++) {
      if (children[i].nodeType === 10 && (before ? i < at : i >= at)) return true;
    }
    return false;
  }
  function elementAfter(parent, child) {
    if (!child) return false;
    var children = childrenOf(parent);
    for (var i = children.indexOf(child); i >= 0 && i < children.length; i++) if (children[i].nodeType === 1) return true;
    return false;
  }
  // DOM, "ensure pre-insertion validity" of `node` into `parent` before `child`.
  D.ensurePreInsertValidity = function (node, parent, child) {
    requireThisNode(parent);
    if (!isNode(node)) throw new TypeError("parameter 1 is not of type 'Node'.");
    if (child !== null && child !== undefined && !isNode(child)) throw new TypeError("parameter 2 is not of type 'Node'.");
    var parentType = parent.nodeType;
    if (parentType !== 1 && parentType !== 9 && parentType !== 11) throw hierarchyError('The parent cannot have children.');
    // Only an element or a fragment holds other nodes.
    var holder = node.nodeType === 1 || node.nodeType === 11;
    if (node === parent || (holder && typeof node.contains === 'function' && node.contains(parent))) {
      throw hierarchyError('The new child contains the parent.');
    }
    if (child && trueParent(child) !== parent) {
      throw D.errorFromText('NotFoundError: The node before which the new node is to be inserted is not a child of this node.');
    }
    var type = node.nodeType;
    if (type === 9 || type === 2 || !(type === 1 || type === 3 || type === 4 || type === 7 || type === 8 || type === 10 ||
        type === 11)) {
      throw hierarchyError('Nodes of this type cannot be inserted.');
    }
    var toDocument = isDocumentNode(parent);
    if ((type === 3 && toDocument) || (type === 10 && !toDocument)) throw hierarchyError('The node cannot go there.');
    if (!toDocument) return;
    if (type === 11) {
      var kids = childNodes(node);
      var elements = kids.filter(function (c) { return c.nodeType === 1; }).length;
      if (elements > 1 || kids.some(function (c) { return c.nodeType === 3; })) {
        throw hierarchyError('A document has one element child and no text.');
      }
      if (elements === 1 && (elementChildCount(parent) > 0 || (child && child.nodeType === 10) ||
          elementAfter(parent, child) || doctypeAround(parent, child, false))) {
        throw hierarchyError('A document has one element child, after its doctype.');
      }
    } else if (type === 1) {
      if (elementChildCount(parent) > 0 || (child && child.nodeType === 10) || doctypeAround(parent, child, false)) {
        throw hierarchyError('A document has one element child, after its doctype.');
      }
    } else if (type === 10) {
      var list = childrenOf(parent);
      var hasDoctype = list.some(function (c) { return c.nodeType === 10; });
      var elementBefore = false;
      var at = child ? list.indexOf(child) : list.length;
      for (var i = 0; i < at; i++) if (list[i].nodeType === 1) elementBefore = true;
      if (hasDoctype || elementBefore || (!child && elementChildCount(parent) > 0)) {
        throw hierarchyError('A document has one doctype, before its element.');
      }
    }
  };
  // DOM, "replace a child" steps 1-6: the checks before `child` of `parent` gives way to `node`.
  D.ensureReplaceValidity = function (node, child, parent) {
    requireThisNode(parent);
    if (!isNode(node)) throw new TypeError("parameter 1 is not of type 'Node'.");
    if (!isNode(child)) throw new TypeError("parameter 2 is not of type 'Node'.");
    var parentType = parent.nodeType;
    if (parentType !== 1 && parentType !== 9 && parentType !== 11) throw hierarchyError('The parent cannot have children.');
    var holder = node.nodeType === 1 || node.nodeType === 11;
    if (node === parent || (holder && typeof node.contains === 'function' && node.contains(parent))) {
      throw hierarchyError('The new child contains the parent.');
    }
    if (trueParent(child) !== parent) {
      throw D.errorFromText('NotFoundError: The node to be replaced is not a child of this node.');
    }
    var type = node.nodeType;
    if (!(type === 1 || type === 3 || type === 4 || type === 7 || type === 8 || type === 10 || type === 11)) {
      throw hierarchyError('Nodes of this type cannot be inserted.');
    }
    var toDocument = isDocumentNode(parent);
    if ((type === 3 && toDocument) || (type === 10 && !toDocument)) throw hierarchyError('The node cannot go there.');
    if (!toDocument) return;
    var list = childrenOf(parent);
    var at = list.indexOf(child);
    var otherElement = list.some(function (c) { return c.nodeType === 1 && c !== child; });
    var doctypeAfter = list.slice(at + 1).some(function (c) { return c.nodeType === 10; });
    if (type === 11) {
      var kids = childNodes(node);
      var elements = kids.filter(function (c) { return c.nodeType === 1; }).length;
      if (elements > 1 || kids.some(function (c) { return c.nodeType === 3; })) {
        throw hierarchyError('A document has one element child and no text.');
      }
      if (elements === 1 && (otherElement || doctypeAfter)) {
        throw hierarchyError('A document has one element child, after its doctype.');
      }
    } else if (type === 1) {
      if (otherElement || doctypeAfter) throw hierarchyError('A document has one element child, after its doctype.');
    } else if (type === 10) {
      var otherDoctype = list.some(function (c) { return c.nodeType === 10 && c !== child; });
      var elementBefore = list.slice(0, at).some(function (c) { return c.nodeType === 1; });
      if (otherDoctype || elementBefore) throw hierarchyError('A document has one doctype, before its element.');
    }
  };
  var mutations = {
    appendChild: function (node) { return mutations.insertBefore.call(this, node, null); },
    insertBefore: function (node, child) {
      if (arguments.length < 2) throw new TypeError("Failed to execute 'insertBefore' on 'Node': 2 arguments required.");
      D.ensurePreInsertValidity(node, this, child === undefined ? null : child);
      // DOM, "insert" adopts the node into the parent's node document first.
      var into = this.nodeType === 9 ? this : this.ownerDocument;
      if (into && node.ownerDocument !== into) D.setNodeDocument(node, into);
      // Script-side fragments change without a native.
      D.treeVersion++;
      var moving = watched() && hasId(node) && node.nodeType !== 11;
      var intoFragment = this.nodeType === 11 && Array.isArray(this.__morva_fragment_children);
      // The old parent is asked for only where it is needed: live ranges, or a move into a script-side fragment.
      var oldParent = (moving || intoFragment) && hasId(node) && node.nodeType !== 11 ? trueParent(node) : null;
      if (moving && oldParent) D.rangesBeforeRemove(node);
      // A node moved into a script-side fragment leaves its parent in the tree first, as any insertion takes it.
      if (intoFragment && oldParent && oldParent !== doc && !node.__morva_fragment_parent) {
        base.removeChild.call(oldParent, node);
      }
      var result = child === null || child === undefined ? base.appendChild.call(this, node)
        : base.insertBefore.call(this, node, child);
      if (moving && trueParent(node) === this) D.rangesAfterInsert(node);
      return result;
    },
    removeChild: function (child) {
      requireThisNode(this);
      if (!isNode(child)) throw new TypeError("Failed to execute 'removeChild' on 'Node': parameter 1 is not of type 'Node'.");
      if (trueParent(child) !== this) {
        throw D.errorFromText('NotFoundError: The node to be removed is not a child of this node.');
      }
      D.treeVersion++;
      if (watched() && hasId(child)) D.rangesBeforeRemove(child);
      return base.removeChild.call(this, child);
    },
    __setTextContent: function (value) {
      if (watched()) {
        if (isCharacterData(this)) {
          replaceDataSteps(this, 0, dataOf(this).length, value === null || value === undefined ? '' : value);
          return;
        }
        childrenOf(this).reverse().forEach(D.rangesBeforeRemove);
      }
      base.__setTextContent.call(this, value);
    },
    __setInnerHTML: function (value) {
      if (watched()) childrenOf(this).reverse().forEach(D.rangesBeforeRemove);
      base.__setInnerHTML.call(this, value);
    },
    __morva_writeData: function (value) { base.__setTextContent.call(this, value); },
  };
  var mutationNames = Object.keys(mutations);
  // The prototype in Element's chain that defines `name`, or null.
  function definingPrototype(name) {
    for (var proto = g.Element && g.Element.prototype; proto; proto = Object.getPrototypeOf(proto)) {
      if (Object.prototype.hasOwnProperty.call(proto, name)) return proto;
    }
    return null;
  }
  // Shared members are replaced once, where they are defined; an element whose member is its own gets the wrapper
  // on itself. Character data shares its data write.
  function takeBase(el) {
    if (base) return true;
    if (typeof el.insertBefore !== 'function' || typeof el.__setTextContent !== 'function') return false;
    base = {};
    mutationNames.forEach(function (name) {
      if (name === '__morva_writeData') return;
      base[name] = el[name];
      var proto = Object.prototype.hasOwnProperty.call(el, name) ? null : definingPrototype(name);
      if (proto && proto[name] === base[name]) {
        Object.defineProperty(proto, name, { value: mutations[name], writable: true, enumerable: true,
          configurable: true });
      }
    });
    base.__morva_writeData = base.__setTextContent;
    return true;
  }
  function takeMutations(el) {
    if (!takeBase(el)) return;
    for (var i = 0; i < mutationNames.length; i++) {
      var name = mutationNames[i];
      if (name === '__morva_writeData') continue;
      if (Object.prototype.hasOwnProperty.call(el, name) && el[name] !== mutations[name]) el[name] = mutations[name];
    }
  }
  if (g.CharacterData) {
    Object.defineProperty(g.CharacterData.prototype, '__morva_writeData', { value: mutations.__morva_writeData,
      writable: true, configurable: true });
  }
  // An element's attribute map, made on first use and kept.
  if (g.Element && !Object.prototype.hasOwnProperty.call(g.Element.prototype, 'attributes')) {
    Object.defineProperty(g.Element.prototype, 'attributes', {
      get: function () {
        var map = this.__morva_attributes;
        if (!map) {
          map = new g.NamedNodeMap(this);
          Object.defineProperty(this, '__morva_attributes', { value: map, configurable: true });
        }
        return map;
      },
      enumerable: true, configurable: true,
    });
  }
  if (typeof D.createElementFromSnapshot === 'function' && !D.createElementFromSnapshot.__morva_with_mutations) {
    var build = D.createElementFromSnapshot;
    var withMutations = function () {
      var el = build.apply(this, arguments);
      if (el) takeMutations(el);
      return el;
    };
    withMutations.__morva_with_mutations = true;
    D.createElementFromSnapshot = withMutations;
  }
  if (D.elementCache) Object.keys(D.elementCache).forEach(function (key) { takeMutations(D.elementCache[key]); });

  // ---- append / prepend / before / after ----
  function nodeDocumentOf(node) { return (node && node.nodeType === 9 ? node : node && node.ownerDocument) || doc; }
  // DOM, "convert nodes into a node": strings become Text nodes; more than one node goes into a fragment.
  function convertNodes(context, values) {
    var owner = nodeDocumentOf(context);
    var nodes = [];
    for (var i = 0; i < values.length; i++) {
      nodes.push(isNode(values[i]) ? values[i] : owner.createTextNode(String(values[i])));
    }
    if (nodes.length === 1) return nodes[0];
    var fragment = owner.createDocumentFragment();
    for (var j = 0; j < nodes.length; j++) fragment.appendChild(nodes[j]);
    return fragment;
  }
  function argumentList(args) { return Array.prototype.slice.call(args); }
  // The first sibling of `node` in direction `step` that is not one of `nodes` (DOM's viable siblings).
  function viableSibling(node, nodes, step) {
    var sibling = step < 0 ? node.previousSibling : node.nextSibling;
    while (sibling && nodes.indexOf(sibling) >= 0) sibling = step < 0 ? sibling.previousSibling : sibling.nextSibling;
    return sibling;
  }
  function mixin(proto, name, fn) {
    if (proto && !(fn.__morva_mixin && proto[name] === fn)) {
      fn.__morva_mixin = true;
      Object.defineProperty(proto, name, { value: fn, writable: true, configurable: true });
    }
  }
  var parents = [g.Element && g.Element.prototype, g.DocumentFragment && g.DocumentFragment.prototype];
  var parentMethods = {
    append: function () { this.appendChild(convertNodes(this, argumentList(arguments))); },
    prepend: function () { this.insertBefore(convertNodes(this, argumentList(arguments)), this.firstChild); },
    replaceChildren: function () {
      var node = convertNodes(this, argumentList(arguments));
      if (typeof D.ensurePreInsertValidity === 'function') D.ensurePreInsertValidity(node, this, null);
      var self = this;
      var replace = function () {
        childNodes(self).forEach(function (child) { self.removeChild(child); });
        self.appendChild(node);
      };
      if (typeof D.asOneTreeChange === 'function') D.asOneTreeChange(replace);
      else replace();
    },
  };
  parents.forEach(function (proto) {
    Object.keys(parentMethods).forEach(function (name) { mixin(proto, name, parentMethods[name]); });
  });
  var EP = g.Element && g.Element.prototype;
  if (EP && typeof EP.animate !== 'function') {
    mixin(EP, 'animate', function (keyframes, options) {
      return new g.Animation(new g.KeyframeEffect(this, keyframes, options));
    });
  }
  if (EP && typeof EP.getAnimations !== 'function') mixin(EP, 'getAnimations', function () { return []; });
  // The ChildNode methods, which elements, character data and doctypes share.
  var childMethods = {
    before: function () {
      var parent = this.parentNode;
      if (!parent) return;
      var nodes = argumentList(arguments);
      var previous = viableSibling(this, nodes, -1);
      var node = convertNodes(this, nodes);
      parent.insertBefore(node, previous ? previous.nextSibling : parent.firstChild);
    },
    after: function () {
      var parent = this.parentNode;
      if (!parent) return;
      var nodes = argumentList(arguments);
      var next = viableSibling(this, nodes, 1);
      parent.insertBefore(convertNodes(this, nodes), next);
    },
    replaceWith: function () {
      var parent = this.parentNode;
      if (!parent) return;
      var nodes = argumentList(arguments);
      var next = viableSibling(this, nodes, 1);
      var node = convertNodes(this, nodes);
      if (this.parentNode === parent) parent.replaceChild(node, this);
      else parent.insertBefore(node, next);
    },
    remove: function () {
      var parent = this.parentNode;
      if (parent) parent.removeChild(this);
    },
  };
  [EP, g.CharacterData && g.CharacterData.prototype, g.DocumentType && g.DocumentType.prototype]
    .forEach(function (proto) {
      if (!proto) return;
      Object.keys(childMethods).forEach(function (name) {
        if (name === 'remove' && typeof proto.remove === 'function') return;
        mixin(proto, name, childMethods[name]);
      });
    });

  // ---- normalize ----
  // DOM, "normalize()": every exclusive Text descendant drops when empty and takes in the data of the Text nodes
  // right after it; live ranges on the merged nodes move onto the one that stays.
  function isExclusiveText(node) { return !!node && node.nodeType === 3; }
  function normalizeChildren(parent) {
    var children = childNodes(parent);
    for (var i = 0; i < children.length; i++) {
      var node = children[i];
      if (!isExclusiveText(node)) {
        if (node.nodeType === 1 || node.nodeType === 11) normalizeChildren(node);
        continue;
      }
      if (node.parentNode !== parent) continue;
      var length = dataOf(node).length;
      if (length === 0) {
        parent.removeChild(node);
        continue;
      }
      var following = [];
      var data = '';
      for (var next = node.nextSibling; isExclusiveText(next); next = next.nextSibling) {
        following.push(next);
        data += dataOf(next);
      }
      if (following.length === 0) continue;
      replaceDataSteps(node, length, 0, data);
      following.forEach(function (current) {
        var index = childIndex(current);
        eachLiveRange(function (range) {
          if (range.__sc === current) { range.__so += length; range.__sc = node; }
          if (range.__ec === current) { range.__eo += length; range.__ec = node; }
          if (range.__sc === parent && range.__so === index) { range.__sc = node; range.__so = length; }
          if (range.__ec === parent && range.__eo === index) { range.__ec = node; range.__eo = length; }
        });
        length += dataOf(current).length;
      });
      following.forEach(function (current) { parent.removeChild(current); });
    }
  }
  if (g.Node) {
    Object.defineProperty(g.Node.prototype, 'normalize', {
      value: function () { if (this.nodeType === 1 || this.nodeType === 11 || this.nodeType === 9) normalizeChildren(this); },
      writable: true, configurable: true,
    });
  }

  // ---- Namespace lookups ----
  var XML_NS = 'http://www.w3.org/XML/1998/namespace';
  var XMLNS_NS = 'http://www.w3.org/2000/xmlns/';
  function attributeNodes(el) {
    var map = el.attributes;
    var out = [];
    if (map) for (var i = 0; i < map.length; i++) out.push(map[i]);
    return out;
  }
  // The element DOM's "locate a namespace" starts from for a node of any kind, or null.
  function lookupElement(node) {
    switch (node.nodeType) {
      case 1: return node;
      case 9: return node.documentElement || null;
      case 10: case 11: return null;
      case 2: return node.ownerElement || null;
      default: return node.parentElement || null;
    }
  }
  // DOM, "locate a namespace".
  function locateNamespace(el, prefix) {
    for (; el; el = el.parentElement) {
      if (prefix === 'xml') return XML_NS;
      if (prefix === 'xmlns') return XMLNS_NS;
      if (el.namespaceURI !== null && el.namespaceURI !== undefined && (el.prefix || null) === prefix) {
        return el.namespaceURI;
      }
      var attrs = attributeNodes(el);
      for (var i = 0; i < attrs.length; i++) {
        var a = attrs[i];
        if (a.namespaceURI !== XMLNS_NS) continue;
        if ((a.prefix === 'xmlns' && a.localName === prefix) ||
            (prefix === null && a.prefix === null && a.localName === 'xmlns')) {
          return a.value === '' ? null : a.value;
        }
      }
    }
    return null;
  }
  // DOM, "locate a namespace prefix".
  function locatePrefix(el, namespace) {
    for (; el; el = el.parentElement) {
      if (el.namespaceURI === namespace && el.prefix) return el.prefix;
      var attrs = attributeNodes(el);
      for (var i = 0; i < attrs.length; i++) {
        if (attrs[i].prefix === 'xmlns' && attrs[i].value === namespace) return attrs[i].localName;
      }
    }
    return null;
  }
  function nullableText(value) { return value === null || value === undefined || value === '' ? null : String(value); }
  if (g.Node) {
    var namespaceMethods = {
      lookupNamespaceURI: function (prefix) { return locateNamespace(lookupElement(this), nullableText(prefix)); },
      lookupPrefix: function (namespace) {
        namespace = nullableText(namespace);
        return namespace === null ? null : locatePrefix(lookupElement(this), namespace);
      },
      isDefaultNamespace: function (namespace) {
        return locateNamespace(lookupElement(this), null) === nullableText(namespace);
      },
    };
    Object.keys(namespaceMethods).forEach(function (name) {
      Object.defineProperty(g.Node.prototype, name, { value: namespaceMethods[name], writable: true,
        configurable: true });
    });
  }
})();
