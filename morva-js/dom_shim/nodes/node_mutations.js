// Node methods, after range_traversal.js and in its scope: attribute nodes, the character-data methods of text and
// comment nodes, the tree mutations of the element objects with the steps live ranges take around them, the append /
// before / after family, normalize() and the namespace lookups.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom;
  var scope = g.__morva_range_traversal_scope;
  delete g.__morva_range_traversal_scope;
  var doc = scope.doc, hasId = scope.hasId, childNodes = scope.childNodes, isNode = scope.isNode,
    requireThisNode = scope.requireThisNode, isCharacterData = scope.isCharacterData, dataOf = scope.dataOf,
    childrenOf = scope.childrenOf, trueParent = scope.trueParent, childIndex = scope.childIndex,
    offsetOf = scope.offsetOf, eachLiveRange = scope.eachLiveRange, watched = scope.watched;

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
