// Ranges (boundary points only: they never edit text), tree walkers and node iterators. node_mutations.js goes on in
// this script's scope with attribute nodes, the character-data methods and the append / before / after family.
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
  // What the script after this one (node_mutations.js) takes of its scope: it reads it from this global and
  // removes it.
  g.__morva_range_traversal_scope = { doc: doc, hasId: hasId, childNodes: childNodes, isNode: isNode,
    requireThisNode: requireThisNode, isCharacterData: isCharacterData, dataOf: dataOf, childrenOf: childrenOf,
    trueParent: trueParent, childIndex: childIndex, offsetOf: offsetOf, eachLiveRange: eachLiveRange,
    watched: watched };
})();
