// The element objects of a page: one object per node id, holding only its own state (its members are shared on its
// interface's prototype), built over the element natives, which take and give node ids as decimal text. It goes on
// from element_listeners.js, in that script's scope.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom;
  // Markup that may hold an event handler attribute (a quoted value before it may hold '>', so the test does not
  // look for the tag's start; text that merely reads like one costs a needless scan), or an img element.
  var HANDLER_ATTRIBUTE = /[\s"'\/]on[a-z]+\s*=/i;
  var IMG_TAG = /<img[\s\/>]/i;
  var scope = g.__morva_element_objects_scope;
  delete g.__morva_element_objects_scope;
  var sDispatching = scope.sDispatching, sUninitialized = scope.sUninitialized, XHTML = scope.XHTML,
    RAW_TEXT_CONTEXTS = scope.RAW_TEXT_CONTEXTS, SVG = scope.SVG, nativeReaders = scope.nativeReaders,
    call = scope.call, truthy = scope.truthy, clicking = scope.clicking, isDisabledControl = scope.isDisabledControl,
    hasId = scope.hasId, nodeIdOf = scope.nodeIdOf, isFragment = scope.isFragment, elementOf = scope.elementOf,
    idsOf = scope.idsOf, text = scope.text, number = scope.number, nodeList = scope.nodeList,
    setElementParentRead = scope.setElementParentRead, pointerKey = scope.pointerKey;

  // ---- Element objects ----

  // Empties a script-side fragment, handing back its children in order.
  function releaseFragmentChildren(fragment) {
    var children = fragment.__morva_fragment_children.splice(0);
    for (var i = 0; i < children.length; i++) children[i].__morva_fragment_parent = null;
    return children;
  }
  function takeOutOfFragment(node) {
    var fragment = node.__morva_fragment_parent;
    if (!fragment) return;
    var children = fragment.__morva_fragment_children;
    var at = children ? children.indexOf(node) : -1;
    if (at >= 0) children.splice(at, 1);
    node.__morva_fragment_parent = null;
  }
  function fragmentSibling(node, step, elementsOnly) {
    var children = node.__morva_fragment_parent.__morva_fragment_children;
    for (var i = children.indexOf(node) + step; i >= 0 && i < children.length; i += step) {
      if (!elementsOnly || children[i].nodeType === 1) return children[i];
    }
    return null;
  }
  // The steps that follow an insertion (scripts that become connected run) wait until every node a fragment
  // held is in place, as DOM's "insert" takes a fragment's children in one go.
  var insertingFragment = 0;
  // `parent`, where given, is the parent the node was put in just now.
  function afterInsert(node, parent) {
    if (insertingFragment === 0 && typeof D.afterInsert === 'function') D.afterInsert(node, parent);
  }
  // Runs `steps` as one DOM operation for the mutation observers: the child list records it queues on one parent
  // come out as one record.
  function asOneTreeChange(steps) {
    var native = g.__morva_native;
    var batching = !!native && typeof native.mutObBatch === 'function';
    if (batching) native.mutObBatch(1);
    try {
      return steps();
    } finally {
      if (batching) native.mutObBatch(0);
    }
  }
  D.asOneTreeChange = asOneTreeChange;
  function insertFragment(parent, fragment, refNode) {
    var moved = releaseFragmentChildren(fragment);
    insertingFragment++;
    try {
      asOneTreeChange(function () {
        for (var i = 0; i < moved.length; i++) parent.insertBefore(moved[i], refNode);
      });
    } finally {
      insertingFragment--;
    }
    if (!isFragment(parent)) moved.forEach(function (node) { afterInsert(node); });
  }
  function childIds(el) { return idsOf(call('__morva_el_childrenOf', [el.__node_id], '')); }

  var metricsNames = ['x', 'y', 'width', 'height', 'scrollTop', 'scrollLeft', 'scrollWidth', 'scrollHeight',
    'clientWidth', 'clientHeight', 'clientLeft', 'clientTop'];
  function layoutMetrics(el) {
    var parts = String(call('__morva_el_getLayoutMetrics', [el.__node_id], '') || '').split(',');
    var m = {};
    if (parts.length < 10) {
      var r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height, scrollTop: 0, scrollLeft: 0, scrollWidth: r.width,
        scrollHeight: r.height, clientWidth: r.width, clientHeight: r.height, clientLeft: 0, clientTop: 0 };
    }
    for (var i = 0; i < metricsNames.length; i++) {
      var value = Number(parts[i]);
      if (!isFinite(value)) {
        if (metricsNames[i] === 'scrollWidth' || metricsNames[i] === 'clientWidth') value = m.width;
        else if (metricsNames[i] === 'scrollHeight' || metricsNames[i] === 'clientHeight') value = m.height;
        else value = 0;
      }
      m[metricsNames[i]] = value;
    }
    return m;
  }
  function computedPosition(el) {
    var host = g.window && typeof g.window.getComputedStyle === 'function' ? g.window : g;
    if (typeof host.getComputedStyle !== 'function') return '';
    try {
      var style = host.getComputedStyle(el);
      if (!style) return '';
      var value = typeof style.getPropertyValue === 'function' ? style.getPropertyValue('position') : style.position;
      return value === undefined || value === null ? '' : String(value);
    } catch (e) {
      return '';
    }
  }
  function offsetParentOf(el) {
    if (el.nodeType !== 1 || computedPosition(el) === 'fixed') return null;
    var doc = g.document;
    var body = doc ? doc.body || null : null;
    var root = doc ? doc.documentElement || null : null;
    for (var node = el.parentElement; node; node = node.parentElement) {
      if (node.nodeType !== 1) break;
      if (node === body) return body;
      if (node === root) return body || root;
      var position = computedPosition(node);
      if (position !== '' && position !== 'static') return node;
    }
    return body;
  }

  // An attribute's namespace, prefix and local name by its qualified name: one set without a namespace has none
  // and its whole name is its local name.
  D.attributeParts = function (el, name, removedToo) {
    var namespace = el.__morva_attr_ns ? el.__morva_attr_ns[name] : undefined;
    // A mutation record of a removed attribute still names it by its namespace and local name.
    if (namespace === undefined && removedToo && el.__morva_attr_ns_removed) namespace = el.__morva_attr_ns_removed[name];
    if (namespace === undefined) return { namespace: null, prefix: null, localName: name };
    var colon = name.indexOf(':');
    return { namespace: namespace, prefix: colon < 0 ? null : name.slice(0, colon),
      localName: colon < 0 ? name : name.slice(colon + 1) };
  };
  // Elements and attributes whose names the tree cannot give back (a prefix, a namespace of their own, a local
  // name's case); while there are none, a clone needs no names copied.
  D.namedNodes = D.namedNodes || 0;
  // The qualified name of the element's attribute in `namespace` with `localName`, or null.
  // `el[method](name)` with the name as it is: the namespace forms reach attributes whose qualified names have
  // upper-case letters, which the forms by name lower-case first on HTML elements.
  D.attributeNameAsIs = 0;
  function asIs(el, method, name, value) {
    D.attributeNameAsIs++;
    try {
      return el[method](name, value);
    } finally {
      D.attributeNameAsIs--;
    }
  }
  D.attributeAsIs = asIs;
  function attributeNamed(el, namespace, localName) {
    var ns = noNamespace(namespace) ? null : String(namespace);
    var local = String(localName);
    if (!el.__morva_attr_ns) return ns === null && asIs(el, 'hasAttribute', local) ? local : null;
    var names = el.getAttributeNames();
    for (var i = 0; i < names.length; i++) {
      var parts = D.attributeParts(el, names[i]);
      if (parts.namespace === ns && parts.localName === local) return names[i];
    }
    return null;
  }

  // A clone's elements take the names and attribute namespaces of the nodes they copy, which the tree does not
  // keep.
  function copyNames(from, to) {
    var pending = [from, to];
    while (pending.length > 0) {
      var copy = pending.pop();
      var original = pending.pop();
      if (!original || !copy) continue;
      if (original.nodeType === 1) {
        if (copy.namespaceURI !== original.namespaceURI || copy.prefix !== original.prefix ||
            copy.localName !== original.localName) {
          D.setElementName(copy, original.namespaceURI, original.prefix, original.localName);
        }
        if (original.__morva_attr_ns) {
          var names = Object.create(null);
          for (var name in original.__morva_attr_ns) names[name] = original.__morva_attr_ns[name];
          Object.defineProperty(copy, '__morva_attr_ns', { value: names, writable: true, configurable: true });
        }
      }
      var a = original.nodeType === 1 || original.nodeType === 11 ? D.listItems(original.childNodes) : [];
      var b = a.length ? D.listItems(copy.childNodes) : [];
      for (var i = 0; i < a.length && i < b.length; i++) pending.push(a[i], b[i]);
    }
  }

  // The backing methods and public methods, shared by every element object (each reads its element as `this`).
  var methods = {
    __getTextContent: function () { return text(call('__morva_el_getTextContent', [this.__node_id], '')); },
    __setTextContent: function (v) { call('__morva_el_setTextContent', [this.__node_id, String(v)], undefined); },
    __getValue: function () { return text(call('__morva_el_getValue', [this.__node_id], '')); },
    __setValue: function (v) { call('__morva_el_setValue', [this.__node_id, String(v)], undefined); },
    // Without the checkedness natives (a bridge of fakes) the "checked" attribute stands in for checkedness.
    __getChecked: function () {
      if (nativeReaders.__morva_el_getChecked() === null) return this.hasAttribute('checked');
      return truthy(call('__morva_el_getChecked', [this.__node_id], false));
    },
    __setChecked: function (v) {
      if (nativeReaders.__morva_el_setChecked() !== null) {
        call('__morva_el_setChecked', [this.__node_id, !!v], undefined);
      } else if (v) {
        this.setAttribute('checked', '');
      } else {
        this.removeAttribute('checked');
      }
    },
    __getSelectionStart: function () { return number(call('__morva_el_getSelectionStart', [this.__node_id], 0)); },
    __getSelectionEnd: function () { return number(call('__morva_el_getSelectionEnd', [this.__node_id], 0)); },
    __setSelectionRange: function (start, end, direction) {
      call('__morva_el_setSelectionRange', [this.__node_id, Number(start), Number(end),
        direction === undefined || direction === null ? 'none' : String(direction)], undefined);
    },
    __getClassName: function () { return text(call('__morva_el_getClassName', [this.__node_id], '')); },
    __setClassName: function (v) { call('__morva_el_setClassName', [this.__node_id, String(v)], undefined); },
    __getInnerHTML: function () { return text(call('__morva_el_getInnerHTML', [this.__node_id], '')); },
    // An element whose content is raw text takes the markup as that text, unparsed (scripting is on).
    __setInnerHTML: function (v) {
      var native = this.namespaceURI === XHTML && RAW_TEXT_CONTEXTS[this.localName] === true ?
        '__morva_el_setTextContent' : '__morva_el_setInnerHTML';
      var markup = String(v);
      call(native, [this.__node_id, markup], undefined);
      if (native !== '__morva_el_setInnerHTML') return;
      // What the parser gives the elements it made: the handlers of their `on...` attributes, and the images'
      // loads, started at once as they are for the document's own markup.
      if (typeof D.takeHandlerAttributes === 'function' && HANDLER_ATTRIBUTE.test(markup)) {
        D.takeHandlerAttributes(this);
      }
      if (typeof D.startImagesIn === 'function' && IMG_TAG.test(markup)) D.startImagesIn(this);
    },
    __getOuterHTML: function () { return text(call('__morva_el_getOuterHTML', [this.__node_id], '')); },
    __getParentNode: function () {
      if (this.__morva_fragment_parent) return this.__morva_fragment_parent;
      var parent = elementOf(call('__morva_el_parentOf', [this.__node_id], null));
      if (parent) return parent;
      // The tree's root element is the page document's child.
      var doc = g.document;
      return doc && this.nodeType === 1 && doc.documentElement === this ? doc : null;
    },
    // Every child node, or with `elementsOnly` the element children.
    __getChildren: function (elementsOnly) {
      var nodes = isFragment(this) ? this.__morva_fragment_children.slice() : childIds(this).map(elementOf);
      nodes = nodes.filter(function (node) { return node && (!elementsOnly || node.nodeType === 1); });
      return nodeList(nodes);
    },
    __getFirstChild: function () {
      if (isFragment(this)) return this.__morva_fragment_children[0] || null;
      var ids = childIds(this);
      return ids.length ? elementOf(ids[0]) : null;
    },
    __getLastChild: function () {
      if (isFragment(this)) return this.__morva_fragment_children[this.__morva_fragment_children.length - 1] || null;
      var ids = childIds(this);
      return ids.length ? elementOf(ids[ids.length - 1]) : null;
    },
    __getNextSibling: function () {
      if (this.__morva_fragment_parent) return fragmentSibling(this, 1, false);
      return elementOf(call('__morva_el_nextSiblingOf', [this.__node_id], null));
    },
    __getPreviousSibling: function () {
      if (this.__morva_fragment_parent) return fragmentSibling(this, -1, false);
      var previous = elementOf(call('__morva_el_previousSiblingOf', [this.__node_id], null));
      if (previous) return previous;
      // A document's doctype comes before the rest of its children.
      var parent = this.__getParentNode();
      var doctype = parent && parent.nodeType === 9 ? parent.doctype : null;
      return doctype && doctype !== this && doctype.parentNode === parent ? doctype : null;
    },
    __getNextElementSibling: function () {
      if (this.__morva_fragment_parent) return fragmentSibling(this, 1, true);
      return elementOf(call('__morva_el_nextElementSiblingOf', [this.__node_id], null));
    },
    __getPreviousElementSibling: function () {
      if (this.__morva_fragment_parent) return fragmentSibling(this, -1, true);
      return elementOf(call('__morva_el_previousElementSiblingOf', [this.__node_id], null));
    },

    getAttribute: function (name) {
      var value = call('__morva_el_getAttribute', [this.__node_id, String(name)], null);
      return value === null || value === undefined || value === '__null__' ? null : String(value);
    },
    setAttribute: function (name, value) {
      call('__morva_el_setAttribute', [this.__node_id, String(name), String(value)], undefined);
      // Only a link's href and rel change what it loads; other elements pay one comparison.
      if (this.localName === 'link' && typeof D.linkAttributeChanged === 'function') {
        D.linkAttributeChanged(this, String(name).toLowerCase());
      }
    },
    removeAttribute: function (name) {
      var own = this.__morva_attr_ns;
      if (own && own[String(name)] !== undefined) {
        if (!this.__morva_attr_ns_removed) {
          Object.defineProperty(this, '__morva_attr_ns_removed', { value: Object.create(null), configurable: true });
        }
        this.__morva_attr_ns_removed[String(name)] = own[String(name)];
        delete own[String(name)];
      }
      call('__morva_el_removeAttribute', [this.__node_id, String(name)], undefined);
      if (this.localName === 'link' && typeof D.linkAttributeChanged === 'function') {
        D.linkAttributeChanged(this, String(name).toLowerCase());
      }
    },
    hasAttribute: function (name) {
      return truthy(call('__morva_el_hasAttribute', [this.__node_id, String(name)], false));
    },
    getAttributeNames: function () { return idsOf(call('__morva_el_getAttributeNames', [this.__node_id], '')); },
    // The tree keeps attributes by qualified name; the namespace of one set with a namespace is kept beside it.
    getAttributeNS: function (namespace, localName) {
      var name = attributeNamed(this, namespace, localName);
      return name === null ? null : asIs(this, 'getAttribute', name);
    },
    // DOM, "set an attribute value": an attribute of that namespace and local name keeps its qualified name.
    setAttributeNS: function (namespace, qualifiedName, value) {
      var parts = D.validateAndExtract(namespace, qualifiedName, 'attribute');
      var name = attributeNamed(this, parts.namespace, parts.localName);
      if (name === null) {
        name = parts.qualifiedName;
        if (parts.namespace !== null) {
          if (!this.__morva_attr_ns) {
            Object.defineProperty(this, '__morva_attr_ns', { value: Object.create(null), writable: true,
              configurable: true });
          }
          this.__morva_attr_ns[name] = parts.namespace;
          D.namedNodes++;
        } else if (this.__morva_attr_ns) {
          delete this.__morva_attr_ns[name];
        }
      }
      call('__morva_el_setAttribute', [this.__node_id, name, value === null || value === undefined ? '' : String(value)],
        undefined);
    },
    removeAttributeNS: function (namespace, localName) {
      var name = attributeNamed(this, namespace, localName);
      if (name !== null) asIs(this, 'removeAttribute', name);
    },
    hasAttributeNS: function (namespace, localName) { return attributeNamed(this, namespace, localName) !== null; },
    getElementsByTagName: function (name) { return D.elementsByQualifiedName(this, String(name)); },
    getElementsByTagNameNS: function (namespace, localName) {
      return D.elementsByNamespaceAndLocalName(this, namespace, String(localName));
    },
    appendChild: function (child) {
      if (!hasId(child)) return child;
      if (isFragment(child)) {
        insertFragment(this, child, null);
        return child;
      }
      takeOutOfFragment(child);
      if (isFragment(this)) {
        this.__morva_fragment_children.push(child);
        child.__morva_fragment_parent = this;
      } else {
        call('__morva_el_appendChild', [this.__node_id, child.__node_id], undefined);
        holdInserted(child);
        afterInsert(child, this);
      }
      return child;
    },
    insertBefore: function (newNode, refNode) {
      if (!hasId(newNode)) return newNode;
      if (isFragment(newNode)) {
        insertFragment(this, newNode, refNode);
        return newNode;
      }
      takeOutOfFragment(newNode);
      if (isFragment(this)) {
        var children = this.__morva_fragment_children;
        var at = refNode ? children.indexOf(refNode) : -1;
        if (at < 0) children.push(newNode);
        else children.splice(at, 0, newNode);
        newNode.__morva_fragment_parent = this;
      } else {
        call('__morva_el_insertBefore', [this.__node_id, newNode.__node_id, hasId(refNode) ? refNode.__node_id : ''],
          undefined);
        holdInserted(newNode);
        afterInsert(newNode, this);
      }
      return newNode;
    },
    removeChild: function (child) {
      if (typeof D.beforeRemove === 'function') D.beforeRemove(child);
      if (isFragment(this)) {
        if (child && child.__morva_fragment_parent === this) takeOutOfFragment(child);
      } else if (hasId(child)) {
        call('__morva_el_removeChild', [this.__node_id, child.__node_id], undefined);
      }
      return child;
    },
    replaceChild: function (newChild, oldChild) {
      if (typeof D.ensureReplaceValidity === 'function') D.ensureReplaceValidity(newChild, oldChild, this);
      if (newChild === oldChild) return oldChild;
      var self = this;
      // A doctype is no node of the engine's tree: it leaves and comes in through the document's own steps.
      if ((!hasId(newChild) && newChild.nodeType === 10) || (!hasId(oldChild) && oldChild.nodeType === 10)) {
        var next = oldChild.nextSibling === newChild ? newChild.nextSibling : oldChild.nextSibling;
        self.removeChild(oldChild);
        self.insertBefore(newChild, next);
        return oldChild;
      }
      if (!hasId(newChild) || !hasId(oldChild)) return oldChild;
      asOneTreeChange(function () {
        // A document's child goes first, as the document may hold one element only.
        if (self.nodeType === 9) {
          var reference = oldChild.nextSibling === newChild ? newChild.nextSibling : oldChild.nextSibling;
          self.removeChild(oldChild);
          self.insertBefore(newChild, reference);
          return;
        }
        self.insertBefore(newChild, oldChild);
        self.removeChild(oldChild);
      });
      return oldChild;
    },
    contains: function (other) {
      if (!hasId(other)) return false;
      if (other === this) return true;
      for (var node = other.__morva_fragment_parent; node; node = node.__morva_fragment_parent) {
        if (node === this) return true;
      }
      return truthy(call('__morva_el_contains', [this.__node_id, other.__node_id], false));
    },
    hasChildNodes: function () {
      if (isFragment(this)) return this.__morva_fragment_children.length > 0;
      return childIds(this).length > 0;
    },
    matches: function (selector) {
      if (arguments.length === 0) throw new TypeError("Failed to execute 'matches' on 'Element': 1 argument required.");
      return truthy(call('__morva_el_matches', [this.__node_id, String(selector)], false));
    },
    closest: function (selector) {
      if (arguments.length === 0) throw new TypeError("Failed to execute 'closest' on 'Element': 1 argument required.");
      // Every ancestor is tested with this element as :scope.
      var text = String(selector);
      for (var node = this; node; node = node.parentElement) {
        if (node.__node_id === undefined) {
          if (typeof node.matches === 'function' && node.matches(text)) return node;
        } else if (truthy(call('__morva_el_matches', [node.__node_id, text, this.__node_id], false))) {
          return node;
        }
      }
      return null;
    },
    remove: function () {
      if (this.__morva_fragment_parent) {
        this.__morva_fragment_parent.removeChild(this);
        return;
      }
      var parent = this.parentNode;
      if (parent && typeof parent.removeChild === 'function') parent.removeChild(this);
      else call('__morva_el_remove', [this.__node_id], undefined);
    },
    querySelector: function (selector) {
      return elementOf(call('__morva_el_querySelector', [this.__node_id, String(selector)], null));
    },
    querySelectorAll: function (selector) {
      return nodeList(idsOf(call('__morva_el_querySelectorAll', [this.__node_id, String(selector)], '')).map(elementOf)
        .filter(Boolean));
    },
    // The markup is parsed as the children of an element like the context (the element, or its parent for the
    // outer positions; a body for the document element's parent), then put in place as one fragment.
    insertAdjacentHTML: function (position, html) {
      var where = String(position).toLowerCase();
      var outer = where === 'beforebegin' || where === 'afterend';
      var context = outer ? this.parentNode : this;
      var doc = this.ownerDocument || g.document;
      var holder = doc.createElement(context && context.nodeType === 1 && context.localName !== 'html' &&
        context.namespaceURI === XHTML ? context.localName : 'body');
      holder.innerHTML = String(html);
      var fragment = doc.createDocumentFragment();
      while (holder.firstChild) fragment.appendChild(holder.firstChild);
      if (where === 'beforebegin') context.insertBefore(fragment, this);
      else if (where === 'afterbegin') this.insertBefore(fragment, this.firstChild);
      else if (where === 'beforeend') this.appendChild(fragment);
      else if (where === 'afterend') context.insertBefore(fragment, this.nextSibling);
    },
    insertAdjacentElement: function (position, element) {
      if (!hasId(element)) return null;
      var where = String(position).toLowerCase();
      var parent;
      switch (where) {
        case 'beforebegin':
          parent = this.parentNode;
          if (!parent) return null;
          parent.insertBefore(element, this);
          return element;
        case 'afterbegin':
          this.insertBefore(element, this.firstChild);
          return element;
        case 'beforeend':
          this.appendChild(element);
          return element;
        case 'afterend':
          parent = this.parentNode;
          if (!parent) return null;
          parent.insertBefore(element, this.nextSibling);
          return element;
        default:
          throw new Error('insertAdjacentElement: invalid position ' + position);
      }
    },
    insertAdjacentText: function (position, text) {
      var doc = g.document;
      if (!doc || typeof doc.createTextNode !== 'function') return;
      this.insertAdjacentElement(position, doc.createTextNode(String(text)));
    },
    cloneNode: function (deep) {
      deep = !!deep;
      if (!isFragment(this)) {
        var cloned = elementOf(call('__morva_el_cloneNode', [this.__node_id, deep], null));
        if (cloned) {
          if (D.namedNodes > 0) copyNames(this, cloned);
          if (typeof D.copyControlStates === 'function') D.copyControlStates(this, cloned, deep);
          if (cloned.ownerDocument !== this.ownerDocument) D.setNodeDocument(cloned, this.ownerDocument);
          return cloned;
        }
      }
      var doc = g.document;
      var copy;
      if (this.nodeType === 11) copy = doc.createDocumentFragment();
      else if (this.nodeType === 3) copy = doc.createTextNode(this.textContent);
      else if (this.nodeType === 8) copy = doc.createComment(this.textContent);
      else {
        copy = doc.createElement(this.localName);
        var names = this.getAttributeNames();
        for (var i = 0; i < names.length; i++) asIs(copy, 'setAttribute', names[i], asIs(this, 'getAttribute', names[i]));
        copyNames(this, copy);
      }
      if (deep) {
        var children = this.childNodes;
        for (var j = 0; j < children.length; j++) copy.appendChild(children[j].cloneNode(true));
      }
      return copy;
    },
    getBoundingClientRect: function () {
      var parts = String(call('__morva_el_getBoundingClientRect', [this.__node_id], '0,0,0,0') || '').split(',');
      var x = number(parts[0]);
      var y = number(parts[1]);
      var width = number(parts[2]);
      var height = number(parts[3]);
      return { x: x, y: y, width: width, height: height, top: y, right: x + width, bottom: y + height, left: x };
    },
    getClientRects: function () {
      var rect = this.getBoundingClientRect();
      return rect.width === 0 && rect.height === 0 ? [] : [rect];
    },
    scrollTo: function (xOrOptions, y) {
      var left;
      var top;
      if (xOrOptions !== null && typeof xOrOptions === 'object') {
        left = 'left' in xOrOptions ? number(xOrOptions.left) : this.scrollLeft;
        top = 'top' in xOrOptions ? number(xOrOptions.top) : this.scrollTop;
      } else {
        left = number(xOrOptions);
        top = number(y);
      }
      call('__morva_el_setScroll', [this.__node_id, left, top], undefined);
    },
    scrollIntoView: function (options) {
      var alignment = 'start';
      if (options === false) alignment = 'end';
      else if (options !== null && typeof options === 'object' &&
               (options.block === 'center' || options.block === 'end' || options.block === 'nearest')) {
        alignment = options.block;
      }
      call('__morva_el_scrollIntoView', [this.__node_id, alignment], undefined);
    },
    focus: function () { call('__morva_el_focus', [this.__node_id], undefined); },
    blur: function () { call('__morva_el_blur', [this.__node_id], undefined); },
    // HTML, "click()": nothing for a disabled form control or while this element's click() runs; otherwise an
    // untrusted click is dispatched at once, and its activation behaviour runs within the dispatch.
    click: function () {
      if (isDisabledControl(this) || clicking.has(this)) return;
      clicking.add(this);
      var id = this.__node_id;
      var wasUserInput = id !== undefined && call('__morva_el_click', [id, 'user-input', true], false) === true;
      try {
        var init = { bubbles: true, cancelable: true, composed: true, view: g.window || null };
        var event = typeof g.MouseEvent === 'function' ? new g.MouseEvent('click', init) : new g.Event('click', init);
        D.dispatchTreeEvent(this, event);
      } finally {
        clicking.delete(this);
        if (id !== undefined) call('__morva_el_click', [id, 'user-input', wasUserInput], undefined);
      }
    },
    setPointerCapture: function (pointerId) { D.setPointerCapture(this.__node_id, pointerId); },
    releasePointerCapture: function (pointerId) { D.releasePointerCapture(this.__node_id, pointerId); },
    hasPointerCapture: function (pointerId) { return D.pointerCapture[pointerKey(pointerId)] === String(this.__node_id); },
    addEventListener: function (type, fn, opts) {
      D.requireListenerArguments(arguments.length, 'addEventListener');
      D.addListener(this, '__listeners', type, fn, opts);
    },
    removeEventListener: function (type, fn, opts) {
      D.requireListenerArguments(arguments.length, 'removeEventListener');
      D.removeListener(this, '__listeners', type, fn, opts);
    },
    // Along the tree, as the standard dispatches an event at a node.
    dispatchEvent: function (event) {
      if (event === null || typeof event !== 'object') {
        throw new TypeError("Failed to execute 'dispatchEvent' on 'EventTarget': parameter 1 is not of type 'Event'.");
      }
      if (event[sDispatching]) throw D.errorFromText('InvalidStateError: The event is already being dispatched.');
      if (event[sUninitialized]) throw D.errorFromText('InvalidStateError: The event is not initialized.');
      // An event a script dispatches is not trusted, whoever made it (DOM, "dispatchEvent()").
      g.__morva_mark_trusted(event, false);
      return D.dispatchTreeEvent(this, event);
    },
  };
  methods.scroll = methods.scrollTo;
  // Given to the event path before the members move onto the prototypes.
  setElementParentRead(methods.__getParentNode);

  // The offset parent's left or top edge; 0 without one.
  function offsetParentEdge(el, edge) {
    var parent = offsetParentOf(el);
    return parent && typeof parent.getBoundingClientRect === 'function' ? parent.getBoundingClientRect()[edge] : 0;
  }
  function rounded(name) {
    return { get: function () { return Math.round(layoutMetrics(this)[name]); }, configurable: true };
  }
  var geometry = {
    offsetWidth: rounded('width'),
    offsetHeight: rounded('height'),
    offsetLeft: {
      get: function () {
        return Math.round(layoutMetrics(this).x - offsetParentEdge(this, 'left'));
      },
      configurable: true,
    },
    offsetTop: {
      get: function () {
        return Math.round(layoutMetrics(this).y - offsetParentEdge(this, 'top'));
      },
      configurable: true,
    },
    offsetParent: { get: function () { return offsetParentOf(this); }, configurable: true },
    clientWidth: rounded('clientWidth'),
    clientHeight: rounded('clientHeight'),
    clientLeft: rounded('clientLeft'),
    clientTop: rounded('clientTop'),
    scrollWidth: rounded('scrollWidth'),
    scrollHeight: rounded('scrollHeight'),
    scrollLeft: {
      get: function () { return layoutMetrics(this).scrollLeft; },
      set: function (value) {
        call('__morva_el_setScroll', [this.__node_id, number(value), this.scrollTop], undefined);
      },
      configurable: true,
    },
    scrollTop: {
      get: function () { return layoutMetrics(this).scrollTop; },
      set: function (value) {
        call('__morva_el_setScroll', [this.__node_id, this.scrollLeft, number(value)], undefined);
      },
      configurable: true,
    },
  };

  var handlerTypes = ['wheel', 'pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'gotpointercapture',
    'lostpointercapture', 'touchstart', 'touchmove', 'touchend', 'touchcancel'];
  var handlers = handlerTypes.map(function (type) {
    return {
      get: function () { return this.__morva_handlers && this.__morva_handlers[type] || null; },
      set: function (fn) {
        if (!this.__morva_handlers) {
          Object.defineProperty(this, '__morva_handlers', { value: Object.create(null), configurable: true });
        }
        var previous = this.__morva_handlers[type];
        if (typeof previous === 'function') this.removeEventListener(type, previous);
        this.__morva_handlers[type] = typeof fn === 'function' ? fn : null;
        if (typeof fn === 'function') this.addEventListener(type, fn);
      },
      enumerable: true,
      configurable: true,
    };
  });

  // Every object of an interface shares its members, on the interface's prototype: node-level ones on Node's, the
  // ones of a node that holds children on Element's and DocumentFragment's too, the HTML-only ones on
  // HTMLElement's, the rest on Element's.
  function takeMembers(from, names) {
    var taken = {};
    names.forEach(function (name) {
      taken[name] = from[name];
      delete from[name];
    });
    return taken;
  }
  D.shareMembers(['Node'], takeMembers(methods, ['__getTextContent', '__setTextContent', '__getParentNode',
    '__getChildren', '__getFirstChild', '__getLastChild', '__getNextSibling', '__getPreviousSibling',
    '__getNextElementSibling', '__getPreviousElementSibling', 'appendChild', 'insertBefore', 'removeChild',
    'replaceChild', 'contains', 'hasChildNodes', 'cloneNode', 'remove', 'addEventListener', 'removeEventListener',
    'dispatchEvent']));
  D.shareMembers(['Element', 'DocumentFragment'], takeMembers(methods, ['querySelector', 'querySelectorAll',
    'getElementsByTagName', 'getElementsByTagNameNS']));
  D.shareMembers(['HTMLElement'], takeMembers(methods, ['click']));
  D.shareMembers(['HTMLElement'], takeMembers(geometry, ['offsetWidth', 'offsetHeight', 'offsetLeft', 'offsetTop',
    'offsetParent']));
  D.shareMembers(['Element'], methods);
  D.shareMembers(['Element'], geometry);
  var elementPrototype = D.interfaceObject('Element').prototype;
  var ownHandlers = {};
  handlerTypes.forEach(function (type, k) {
    if (!(('on' + type) in elementPrototype)) ownHandlers['on' + type] = handlers[k];
  });
  D.shareMembers(['Element'], ownHandlers);

  // What most node objects hold, given once on their prototypes; an object whose value differs keeps its own.
  function defaultValue(proto, name, value) {
    if (proto && !Object.prototype.hasOwnProperty.call(proto, name)) {
      Object.defineProperty(proto, name, { value: value, writable: true, configurable: true });
    }
  }
  var nodeInterface = D.interfaceObject('Node');
  defaultValue(nodeInterface && nodeInterface.prototype, '__morva_fragment_parent', null);
  defaultValue(elementPrototype, 'namespaceURI', XHTML);
  defaultValue(elementPrototype, 'prefix', null);

  function noNamespace(namespace) { return namespace === null || namespace === undefined || namespace === ''; }

  // The prototype of a node's object: its node interface, an element's by its namespace and, for HTML, by its
  // local name.
  var interfaceOfType = { 3: 'Text', 4: 'CDATASection', 7: 'ProcessingInstruction', 8: 'Comment',
    10: 'DocumentType', 11: 'DocumentFragment' };
  function pick(name) { return typeof g[name] === 'function' ? g[name].prototype : null; }
  function prototypeFor(tag, nodeType, namespace) {
    var found = interfaceOfType[nodeType] ? pick(interfaceOfType[nodeType]) : null;
    if (found) return found;
    found = namespace === SVG ? pick('SVGElement') : null;
    if (found) return found;
    found = namespace !== XHTML ? pick('Element') : null;
    if (found) return found;
    var name = typeof D.htmlInterfaceName === 'function' ? D.htmlInterfaceName(tag) : 'HTMLElement';
    return pick(name) || pick('HTMLElement') || Object.prototype;
  }
  D.prototypeForElement = prototypeFor;

  // ---- Element names ----
  // An element keeps its namespace, namespace prefix and local name (DOM, "Interface Element"); its qualified name
  // is the prefix and the local name, and its tagName and nodeName are that name, in ASCII upper case for an HTML
  // element whose node document is an HTML document.
  // Pages use few names, and a name's upper case is asked for each element made: each is worked out once.
  var upperNames = new Map();
  function asciiUpper(value) {
    var known = upperNames.get(value);
    if (known !== undefined) return known;
    var upper = value.replace(/[a-z]+/g, function (c) { return c.toUpperCase(); });
    if (upperNames.size < 4096) upperNames.set(value, upper);
    return upper;
  }
  // String.prototype.toUpperCase of a tag name, for the element hooks that look for a few names: worked out once
  // per name.
  var upperCases = new Map();
  D.upperCaseOf = function (value) {
    var known = upperCases.get(value);
    if (known !== undefined) return known;
    var upper = String(value).toUpperCase();
    if (upperCases.size < 4096) upperCases.set(value, upper);
    return upper;
  };
  function isHtmlDocument(doc) {
    return !doc || doc === g.document || doc.contentType === undefined || doc.contentType === 'text/html';
  }
  D.isHtmlDocument = isHtmlDocument;
  function refreshTagName(el) {
    var qualified = el.prefix === null ? el.localName : el.prefix + ':' + el.localName;
    el.tagName = el.namespaceURI === XHTML && isHtmlDocument(el.ownerDocument) ? asciiUpper(qualified) : qualified;
    el.nodeName = el.tagName;
  }
  // Names an element object, taking the prototype of its interface.
  D.setElementName = function (el, namespace, prefix, localName) {
    el.namespaceURI = namespace;
    el.prefix = prefix;
    el.localName = localName;
    refreshTagName(el);
    var proto = prototypeFor(localName, 1, namespace);
    if (Object.getPrototypeOf(el) !== proto) Object.setPrototypeOf(el, proto);
  };
  // DOM, "adopt", for the node document: every inclusive descendant takes `doc`, and the elements' tag names
  // follow whether it is an HTML document.
  D.setNodeDocument = function (node, doc) {
    var pending = [node];
    while (pending.length > 0) {
      var at = pending.pop();
      if (!at || typeof at !== 'object' || at.ownerDocument === doc) continue;
      at.ownerDocument = doc;
      if (at.nodeType === 1 && typeof at.localName === 'string') refreshTagName(at);
      var children = at.nodeType === 1 || at.nodeType === 11 ? D.listItems(at.childNodes) : [];
      for (var i = 0; i < children.length; i++) pending.push(children[i]);
    }
  };
  var nodeNameOfType = { 3: '#text', 4: '#cdata-section', 8: '#comment', 11: '#document-fragment' };

  // Node objects are made as `new` makes them, by one constructor per prototype: V8 then sizes each prototype's
  // objects to hold the properties its first objects were given in the object itself, where Object.create gives
  // room for four and puts the rest in a second block.
  var makers = new Map();
  function nodeObjectMaker(proto) {
    var Make = makers.get(proto);
    if (Make === undefined) {
      Make = function (id) { this.__node_id = id; };
      Make.prototype = proto;
      makers.set(proto, Make);
    }
    return Make;
  }

  // The element object of a node, with its name parts: a parser's or engine's element has no prefix, its local
  // name is its tag; `prefix` and `localName` name one made by createElementNS.
  D.createElementFromSnapshot = function (nodeId, tagName, nodeType, nsUri, htmlId, prefix) {
    var type = Number(nodeType);
    if (!isFinite(type) || type === 0) type = 1;
    var local = String(tagName === undefined || tagName === null || tagName === '' ? 'unknown' : tagName);
    var namespace = nsUri === null || nsUri === undefined ? null : String(nsUri) === '' ? XHTML : String(nsUri);
    var Make = nodeObjectMaker(prototypeFor(local, type, namespace));
    var el = new Make(nodeIdOf(nodeId));
    // The shared `id` accessor reads an element's attribute; without it the id is kept as it came.
    if (type === 1 && !('id' in el)) el.id = htmlId === undefined || htmlId === null ? '' : String(htmlId);
    el.nodeType = type;
    el.ownerDocument = g.document || null;
    // A value the prototype already gives (see the defaults below) is not kept on each object: past four own
    // properties an object needs a second block for them.
    if (type === 1) {
      if (el.namespaceURI !== namespace) el.namespaceURI = namespace;
      var ownPrefix = prefix === undefined || prefix === '' ? null : prefix;
      if (el.prefix !== ownPrefix) el.prefix = ownPrefix;
      el.localName = local;
      refreshTagName(el);
    } else {
      el.nodeName = nodeNameOfType[type] || local;
      el.namespaceURI = null;
    }
    if (el.__morva_fragment_parent !== null) el.__morva_fragment_parent = null;
    if (type === 11) el.__morva_fragment_children = [];
    // The hooks later scripts install, in this order, each read by its own name (no computed lookups per node).
    if (typeof D.defineElementProps === 'function') D.defineElementProps(el);
    if (typeof D.upgradeMediaElement === 'function') D.upgradeMediaElement(el);
    if (typeof D.upgradeCanvasElement === 'function') D.upgradeCanvasElement(el);
    if (typeof D.upgradeImageElement === 'function') D.upgradeImageElement(el);
    D.elementCache[el.__node_id] = el;
    if (++cachedCount >= sweepAt) sweepSoon();
    return el;
  };

  // The element objects of nodes that left the document are held only weakly: a page that rebuilds a list would
  // otherwise keep every object it ever made. While script holds one it stays the node's object (and comes back
  // into the cache when asked for); the objects of a removed tree's other nodes are held by its root's object, so
  // a tree built apart (or taken out) keeps its objects, their listeners and properties, while script holds its
  // root, and they are the document's again once the tree is back in it. Once collected, the node's removed tree
  // is freed unless script holds another node of it. The cache is swept whenever it has grown by half since the
  // last sweep, once the script that grew it has run (as a microtask): an object let go stays alive to the end of
  // the script's job anyway (its weak reference keeps it so), and a tree a script builds apart and then puts in
  // the document, swept halfway, had every object let go and taken back again.
  //
  // A let-go object is known by a record { id, ref } (its weak reference), which names the root of the removed
  // tree the object was let go under, if any (`root`, its id). Only the roots of removed trees are
  // watched for collection: watching every node of a large tree built apart costs more than building it. A root's
  // record lists the records of the objects its tree holds; when the root goes, those already gone are released
  // with it and those script still holds are watched from then on.
  var kFirstSweep = 512;
  var cachedCount = 0;
  var sweepAt = kFirstSweep;
  var sweeping = false;
  var letGo = typeof WeakRef === 'function' ? new Map() : null;
  // The ids of let-go roots whose trees hold objects: each sweep asks whether they are back in the document, so
  // that their objects are the document's again. (A let-go object with no tree of its own is not asked after.)
  var letGoRoots = letGo ? new Set() : null;
  var collected = letGo && typeof FinalizationRegistry === 'function' ? new FinalizationRegistry(released) : null;
  function released(held) {
    if (letGo.get(held.id) === held) letGo.delete(held.id);
    letGoRoots.delete(held.id);
    var members = held.members;
    if (members) {
      for (var i = 0; i < members.length; i++) {
        var member = members[i];
        if (letGo.get(member.id) !== member) continue;
        var alive = member.ref.deref();
        if (alive) {
          collected.register(alive, member, member);
        } else {
          released(member);
        }
      }
    }
    if (!D.elementCache[held.id] && !letGo.has(held.id)) call('__morva_el_releaseNode', [held.id], 0);
  }
  function hideOn(el, name, value) {
    Object.defineProperty(el, name, { value: value, writable: true, configurable: true });
  }
  // The objects a root's removed tree holds, and the records of those let go; a let-go root's own record lists
  // them from then on.
  function treeOf(root) {
    if (!root.__morva_tree_objects) {
      hideOn(root, '__morva_tree_objects', []);
      hideOn(root, '__morva_tree_held', []);
      var held = letGo.get(root.__node_id);
      if (held && held.ref.deref() === root) {
        held.members = root.__morva_tree_held;
        letGoRoots.add(root.__node_id);
      }
    }
    return root;
  }
  function cache(id, el) {
    if (D.elementCache[id]) return;
    D.elementCache[id] = el;
    ++cachedCount;
  }
  // An object that is the document's again: strongly cached, no longer watched.
  function takeBack(id, el) {
    var held = letGo.get(id);
    if (held && held.ref.deref() === el) {
      letGo.delete(id);
      letGoRoots.delete(id);
      if (collected) collected.unregister(held);
    }
    cache(id, el);
  }
  // A tree back in the document no longer needs its root to hold its objects: they are cached again.
  function adoptTree(root) {
    var objects = root.__morva_tree_objects;
    if (!objects) return;
    delete root.__morva_tree_objects;
    delete root.__morva_tree_held;
    for (var i = 0; i < objects.length; i++) takeBack(objects[i].__node_id, objects[i]);
  }
  // A node put into a tree is held strongly again, and so are the objects its removed tree held and, when it was
  // taken out of another removed tree, those of that tree (the objects of its own nodes among them): a sweep asks
  // after cached objects only, so one let go while apart would stay let go in the document, and the next
  // collection would take it, with its listeners and own properties, once script let go of it. The next sweep
  // lets go again of those still out of the document.
  function holdInserted(node) {
    if (!letGo || letGo.size === 0) return;
    var id = node.__node_id;
    var held = letGo.get(id);
    if (held && held.ref.deref() === node) {
      takeBack(id, node);
      if (held.root !== null) {
        var formerRoot = D.elementCache[held.root];
        if (!formerRoot) {
          var rootHeld = letGo.get(held.root);
          formerRoot = rootHeld && rootHeld.ref.deref();
        }
        if (formerRoot) adoptTree(formerRoot);
      }
    }
    if (node.__morva_tree_objects) adoptTree(node);
  }
  // The object of a removed tree's root, left let go when it is.
  function rootObject(idText) {
    var id = nodeIdOf(idText);
    var held = D.elementCache[id] ? undefined : letGo.get(id);
    return (held && held.ref.deref()) || D.getOrCreateElement(id);
  }
  // Captured now: a page may replace queueMicrotask.
  var queueSweep = typeof g.queueMicrotask === 'function' ? g.queueMicrotask.bind(g) : null;
  var sweepQueued = false;
  // Asked for by a native holding something scarce per removed node (a canvas's pixels): the next sweep runs
  // however little the cache grew.
  var sweepAsked = false;
  function sweepSoon() {
    if (sweeping || sweepQueued) return;
    if (!queueSweep) {
      letGoOfRemoved();
      return;
    }
    sweepQueued = true;
    queueSweep(function () {
      sweepQueued = false;
      if (cachedCount >= sweepAt || sweepAsked) letGoOfRemoved();
    });
  }
  D.letGoOfRemovedSoon = function () {
    sweepAsked = true;
    sweepSoon();
  };
  function letGoOfRemoved() {
    sweeping = true;
    try {
      sweep();
    } finally {
      sweeping = false;
    }
    sweepAt = Math.max(kFirstSweep, cachedCount + (cachedCount >> 1));
    sweepAsked = false;
  }
  function sweep() {
    var ids = Object.keys(D.elementCache);
    cachedCount = ids.length;
    if (!letGo) return;
    // Let-go roots whose trees are back in the document are asked after with the cached objects.
    var roots = [];
    letGoRoots.forEach(function (id) { roots.push(id); });
    var asked = roots.length ? ids.concat(roots) : ids;
    var gone = idsOf(call('__morva_el_notConnectedAmong', [asked.join(',')], ''));
    var removed = Object.create(null);
    for (var i = 0; i < gone.length; i++) {
      var colon = gone[i].indexOf(':');
      var id = nodeIdOf(colon < 0 ? gone[i] : gone[i].slice(0, colon));
      removed[id] = true;
      var el = D.elementCache[id];
      // The document object and the window stand for no removed node.
      if (!el || el.nodeType === 9) continue;
      var held = { id: id, ref: new WeakRef(el), members: null, root: null };
      if (colon >= 0) {
        var root = rootObject(gone[i].slice(colon + 1));
        if (!root) continue;
        held.root = root.__node_id;
        treeOf(root).__morva_tree_objects.push(el);
        root.__morva_tree_held.push(held);
      } else {
        held.members = el.__morva_tree_held || null;
        if (held.members) letGoRoots.add(id);
        if (collected) collected.register(el, held, held);
      }
      letGo.set(id, held);
      delete D.elementCache[id];
      --cachedCount;
    }
    for (var j = 0; j < ids.length; j++) {
      var kept = removed[ids[j]] ? undefined : D.elementCache[ids[j]];
      if (kept && kept.__morva_tree_objects) adoptTree(kept);
    }
    for (var k = 0; k < roots.length; k++) {
      var entry = letGo.get(roots[k]);
      var back = entry && entry.ref.deref();
      if (!back) {
        letGoRoots.delete(roots[k]);
      } else if (!removed[roots[k]]) {
        takeBack(roots[k], back);
        adoptTree(back);
      }
    }
  }
  // The object of a node id that is still alive, cached or let go; undefined when there is none.
  D.knownElement = function (id) {
    var el = D.elementCache[id];
    if (el || !letGo) return el;
    var held = letGo.get(id);
    el = held && held.ref.deref();
    if (!el) return undefined;
    takeBack(id, el);
    return el;
  };

  // The one element object of a node id. The snapshot is "tag|nodeType|namespace|htmlId"; an html id may itself
  // hold "|", so only the first three separate.
  D.getOrCreateElement = function (nodeId) {
    if (nodeId === null || nodeId === undefined) return null;
    if (nodeId === '') return null;
    var id = nodeIdOf(nodeId);
    var cached = D.knownElement(id);
    if (cached) return cached;
    var snapshot = call('__morva_el_getSnapshot', [id], '');
    snapshot = snapshot === null || snapshot === undefined ? '' : String(snapshot);
    if (snapshot === '') return D.createElementFromSnapshot(id, 'unknown', 1, '', '');
    // The three separators found in place; only the parts are cut out.
    var first = snapshot.indexOf('|');
    var second = first < 0 ? -1 : snapshot.indexOf('|', first + 1);
    var third = second < 0 ? -1 : snapshot.indexOf('|', second + 1);
    var tag = first < 0 ? snapshot : snapshot.slice(0, first);
    var typeText = first < 0 ? '' : second < 0 ? snapshot.slice(first + 1) : snapshot.slice(first + 1, second);
    var namespace = second < 0 ? '' : third < 0 ? snapshot.slice(second + 1) : snapshot.slice(second + 1, third);
    var type = typeText === '1' ? 1 : parseInt(typeText, 10);
    return D.createElementFromSnapshot(id, tag || 'unknown', isNaN(type) ? 1 : type, namespace,
      third < 0 ? '' : snapshot.slice(third + 1));
  };
})();
