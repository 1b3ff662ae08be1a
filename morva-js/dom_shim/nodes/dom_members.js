// Node and element members over the tree the other scripts give: DOMTokenList (classList, relList), text
// splitting, toggleAttribute, attribute factories, and the reflected global attributes of HTML elements
// (hidden, title, lang, dir, translate, accessKey, tabIndex, inputMode) with dataset, and innerText and outerText.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  var doc = g.document;
  var NP = g.Node && g.Node.prototype;
  var EP = g.Element && g.Element.prototype;
  var HP = g.HTMLElement && g.HTMLElement.prototype;

  function domError(name, message) { return D.errorFromText(name + ': ' + message); }
  function define(proto, name, descriptor) {
    if (!proto) return;
    if (typeof descriptor === 'function') descriptor = { value: descriptor, writable: true };
    descriptor.configurable = true;
    Object.defineProperty(proto, name, descriptor);
  }
  function asciiLower(text) { return text.replace(/[A-Z]/g, function (c) { return c.toLowerCase(); }); }
  // An attribute name may hold no whitespace, "/", ">", "=" or NUL, and may not be empty; answers the name.
  function checkAttributeName(name) {
    if (!/^[^\t\n\f\r \/>=\0]+$/.test(name)) {
      throw domError('InvalidCharacterError', "'" + name + "' is not a valid attribute name.");
    }
    return name;
  }
  function isHtmlElement(el) { return el.namespaceURI === 'http://www.w3.org/1999/xhtml'; }
  function inHtmlDocument(el) {
    var owner = el.ownerDocument || doc;
    return !owner || owner === doc || owner.contentType === undefined || owner.contentType === 'text/html';
  }

  // ---- DOMTokenList ----
  var WHITESPACE = /[\t\n\f\r ]+/;
  function orderedSet(value) {
    var tokens = [];
    String(value).split(WHITESPACE).forEach(function (token) {
      if (token !== '' && tokens.indexOf(token) < 0) tokens.push(token);
    });
    return tokens;
  }
  function checkToken(token) {
    token = String(token);
    if (token === '') throw domError('SyntaxError', 'The token provided must not be empty.');
    if (/[\t\n\f\r ]/.test(token)) {
      throw domError('InvalidCharacterError', "The token provided ('" + token + "') contains whitespace.");
    }
    return token;
  }
  // Tokens an attribute accepts, for supports(); lists without any throw a TypeError there.
  var supportedTokens = {
    rel: ['alternate', 'author', 'bookmark', 'external', 'help', 'license', 'next', 'nofollow', 'noopener',
      'noreferrer', 'opener', 'prev', 'search', 'tag', 'stylesheet', 'icon', 'preload', 'prefetch', 'preconnect',
      'dns-prefetch', 'modulepreload', 'manifest'],
  };
  function DOMTokenList() { throw new TypeError('Illegal constructor'); }
  var TP = DOMTokenList.prototype;
  function tokenList(el, attribute) {
    var list = Object.create(TP);
    Object.defineProperty(list, '__element', { value: el, configurable: true });
    Object.defineProperty(list, '__attribute', { value: attribute, configurable: true });
    return new Proxy(list, tokenListHandler);
  }
  function valueOf(list) {
    var value = list.__element.getAttribute(list.__attribute);
    return value === null ? '' : value;
  }
  function tokensOf(list) { return orderedSet(valueOf(list)); }
  // DOM, "update steps": no attribute and no tokens adds none.
  function update(list, tokens) {
    if (list.__element.getAttribute(list.__attribute) === null && tokens.length === 0) return;
    list.__element.setAttribute(list.__attribute, tokens.join(' '));
  }
  var isIndex = D.isArrayIndex || function (key) { return typeof key === 'string' && /^(0|[1-9][0-9]*)$/.test(key); };
  var tokenListHandler = {
    get: function (target, key, receiver) {
      if (isIndex(key)) {
        var token = tokensOf(target)[Number(key)];
        return token === undefined ? undefined : token;
      }
      return Reflect.get(target, key, receiver);
    },
    has: function (target, key) {
      if (isIndex(key)) return Number(key) < tokensOf(target).length;
      return Reflect.has(target, key);
    },
    ownKeys: function (target) {
      return tokensOf(target).map(function (t, i) { return String(i); }).concat(D.publicKeys(target));
    },
    getOwnPropertyDescriptor: function (target, key) {
      if (isIndex(key)) {
        var token = tokensOf(target)[Number(key)];
        return token === undefined ? undefined : { value: token, writable: false, enumerable: true, configurable: true };
      }
      return Reflect.getOwnPropertyDescriptor(target, key);
    },
    set: function (target, key, value, receiver) {
      if (isIndex(key)) return true;
      return Reflect.set(target, key, value, receiver);
    },
  };
  define(TP, 'length', { get: function () { return tokensOf(this).length; } });
  define(TP, 'value', {
    get: function () { return valueOf(this); },
    set: function (value) { this.__element.setAttribute(this.__attribute, String(value)); },
  });
  define(TP, 'item', function (index) {
    var token = tokensOf(this)[Number(index) >>> 0];
    return token === undefined ? null : token;
  });
  define(TP, 'contains', function (token) { return tokensOf(this).indexOf(String(token)) >= 0; });
  define(TP, 'add', function () {
    var added = Array.prototype.map.call(arguments, checkToken);
    var tokens = tokensOf(this);
    added.forEach(function (token) { if (tokens.indexOf(token) < 0) tokens.push(token); });
    update(this, tokens);
  });
  define(TP, 'remove', function () {
    var removed = Array.prototype.map.call(arguments, checkToken);
    var tokens = tokensOf(this).filter(function (token) { return removed.indexOf(token) < 0; });
    update(this, tokens);
  });
  define(TP, 'toggle', function (token, force) {
    token = checkToken(token);
    var tokens = tokensOf(this);
    var at = tokens.indexOf(token);
    if (at >= 0) {
      if (force === undefined || !force) {
        tokens.splice(at, 1);
        update(this, tokens);
        return false;
      }
      return true;
    }
    if (force === undefined || force) {
      tokens.push(token);
      update(this, tokens);
      return true;
    }
    return false;
  });
  define(TP, 'replace', function (token, newToken) {
    token = checkToken(token);
    newToken = checkToken(newToken);
    var tokens = tokensOf(this);
    var at = tokens.indexOf(token);
    if (at < 0) return false;
    var existing = tokens.indexOf(newToken);
    if (existing >= 0 && existing !== at) {
      tokens[Math.min(at, existing)] = newToken;
      tokens.splice(Math.max(at, existing), 1);
    } else {
      tokens[at] = newToken;
    }
    update(this, tokens);
    return true;
  });
  define(TP, 'supports', function (token) {
    var supported = supportedTokens[this.__attribute];
    if (!supported) {
      throw new TypeError("DOMTokenList has no supported tokens for the '" + this.__attribute + "' attribute.");
    }
    return supported.indexOf(asciiLower(String(token))) >= 0;
  });
  define(TP, 'toString', function () { return valueOf(this); });
  // Web IDL: a list with indexes and a length iterates with the array methods themselves.
  ['forEach', 'keys', 'values', 'entries'].forEach(function (name) { define(TP, name, Array.prototype[name]); });
  define(TP, Symbol.iterator, Array.prototype.values);
  define(TP, Symbol.toStringTag, { value: 'DOMTokenList' });
  g.DOMTokenList = DOMTokenList;

  // `classList`, `relList` (a, area, link): one list per element, and [PutForwards=value].
  function tokenListMember(proto, member, attribute) {
    define(proto, member, {
      get: function () {
        var key = '__morva_list_' + member;
        if (!this[key]) Object.defineProperty(this, key, { value: tokenList(this, attribute), configurable: true });
        return this[key];
      },
      set: function (value) { this[member].value = value; },
      enumerable: true,
    });
  }
  tokenListMember(EP, 'classList', 'class');
  ['HTMLAnchorElement', 'HTMLAreaElement', 'HTMLLinkElement', 'HTMLFormElement'].forEach(function (name) {
    if (g[name]) tokenListMember(g[name].prototype, 'relList', 'rel');
  });
  if (g.HTMLOutputElement) tokenListMember(g.HTMLOutputElement.prototype, 'htmlFor', 'for');
  if (g.HTMLLinkElement) tokenListMember(g.HTMLLinkElement.prototype, 'sizes', 'sizes');
  if (g.HTMLIFrameElement) tokenListMember(g.HTMLIFrameElement.prototype, 'sandbox', 'sandbox');
  if (!HP || !Object.getOwnPropertyDescriptor(HP, 'rel')) {
    ['HTMLAnchorElement', 'HTMLAreaElement', 'HTMLLinkElement'].forEach(function (name) {
      if (!g[name] || Object.getOwnPropertyDescriptor(g[name].prototype, 'rel')) return;
      define(g[name].prototype, 'rel', {
        get: function () { var v = this.getAttribute('rel'); return v === null ? '' : v; },
        set: function (v) { this.setAttribute('rel', String(v)); },
        enumerable: true,
      });
    });
  }

  // ---- The page's document as a Node ----
  // The page's document object is made apart from the Document interface: it takes the Node members it lacks
  // that read nothing but its document element.
  if (doc && NP) {
    ['lookupNamespaceURI', 'lookupPrefix', 'isDefaultNamespace', 'normalize'].forEach(function (name) {
      if (typeof doc[name] !== 'function' && typeof NP[name] === 'function') define(doc, name, NP[name]);
    });
    if (doc.nodeName === undefined) define(doc, 'nodeName', { value: '#document' });
    ['textContent', 'nodeValue'].forEach(function (name) {
      if (!(name in doc)) define(doc, name, { get: function () { return null; }, set: function () {} });
    });
  }
  // Documents made by script find their elements through their document element.
  var DP = g.Document && g.Document.prototype;
  if (DP) {
    var within = function (self, selector, all) {
      var root = self.documentElement;
      if (!root) return all ? D.nodeList([]) : null;
      var found = root.querySelectorAll(selector);
      var list = D.listItems(found);
      if (root.matches(selector)) list.unshift(root);
      return all ? D.nodeList(list) : list[0] || null;
    };
    if (typeof DP.querySelector !== 'function') define(DP, 'querySelector', function (s) { return within(this, s, false); });
    if (typeof DP.querySelectorAll !== 'function') {
      define(DP, 'querySelectorAll', function (s) { return within(this, s, true); });
    }
    if (typeof DP.getElementById !== 'function') {
      define(DP, 'getElementById', function (id) {
        var root = this.documentElement;
        if (!root) return null;
        if (root.id === String(id)) return root;
        return D.listItems(root.querySelectorAll('*')).filter(function (e) { return e.id === String(id); })[0] || null;
      });
    }
    // Each document has its own implementation (made on first read, then the same one), whose doctypes are that
    // document's.
    if (!('implementation' in DP) && doc && doc.implementation) {
      define(DP, 'implementation', {
        get: function () {
          if (!this.__morva_implementation) {
            var own = Object.create(Object.getPrototypeOf(doc.implementation));
            Object.defineProperty(own, '__morva_document', { value: this });
            Object.defineProperty(this, '__morva_implementation', { value: own });
          }
          return this.__morva_implementation;
        },
      });
    }
  }

  // ---- compareDocumentPosition with attributes ----
  // DOM, "compareDocumentPosition()": an attribute stands where its element does, after it and before its
  // children; two attributes of one element keep their order in its attribute list.
  var nodeComparison = (EP && EP.compareDocumentPosition) || (NP && NP.compareDocumentPosition);
  var disconnectedOrder = new WeakMap();
  var nextOrder = 1;
  function orderOf(node) {
    if (!disconnectedOrder.has(node)) disconnectedOrder.set(node, nextOrder++);
    return disconnectedOrder.get(node);
  }
  if (typeof nodeComparison === 'function' && !nodeComparison.__morva_attributes) {
    var withAttributes = function (other) {
      if (this.nodeType !== 2 && (!other || other.nodeType !== 2)) return nodeComparison.call(this, other);
      if (this === other) return 0;
      var node1 = other, node2 = this, attr1 = null, attr2 = null;
      if (node1.nodeType === 2) { attr1 = node1; node1 = attr1.ownerElement; }
      if (node2.nodeType === 2) {
        attr2 = node2;
        node2 = attr2.ownerElement;
        if (attr1 && node1 && node1 === node2) {
          var map = node2.attributes;
          for (var i = 0; i < map.length; i++) {
            if (map[i] === attr1) return 32 | 2;
            if (map[i] === attr2) return 32 | 4;
          }
        }
      }
      if (!node1 || !node2) {
        return 1 | 32 | (orderOf(other) < orderOf(this) ? 2 : 4);
      }
      if (node1 === node2) return attr2 ? 8 | 2 : 16 | 4;
      var result = nodeComparison.call(node2, node1);
      if (result & 1) return result;
      if (attr1) result &= ~8;
      if (attr2) result &= ~16;
      return result;
    };
    withAttributes.__morva_attributes = true;
    [NP, EP, g.Attr && g.Attr.prototype].forEach(function (proto) {
      if (proto) define(proto, 'compareDocumentPosition', withAttributes);
    });
  }

  // ---- nodeValue ----
  // DOM: the data of character data, the value of an attribute, null (and no effect when set) for the rest.
  if (NP) {
    var textDescriptor = Object.getOwnPropertyDescriptor(NP, 'textContent');
    var nodeValue = {
      get: function () {
        var type = this.nodeType;
        if (type === 3 || type === 4 || type === 7 || type === 8) return textDescriptor.get.call(this);
        return null;
      },
      set: function (value) {
        var type = this.nodeType;
        if (type === 3 || type === 4 || type === 7 || type === 8) textDescriptor.set.call(this, value === null ? '' : value);
      },
      enumerable: true,
    };
    [NP, g.CharacterData && g.CharacterData.prototype, EP, HP].forEach(function (proto) {
      if (proto && Object.getOwnPropertyDescriptor(proto, 'nodeValue')) define(proto, 'nodeValue', Object.assign({}, nodeValue));
    });
    define(NP, 'nodeValue', Object.assign({}, nodeValue));
  }
  var DTP = g.DocumentType && g.DocumentType.prototype;
  if (DTP) ['textContent', 'nodeValue'].forEach(function (name) {
    define(DTP, name, { get: function () { return null; }, set: function () {} });
  });

  // ---- textContent ----
  // Setting an element's or fragment's text to the empty string leaves no child at all.
  var text = NP && Object.getOwnPropertyDescriptor(NP, 'textContent');
  if (text && text.set && !text.set.__morva_empty_aware) {
    var setText = text.set;
    var emptyAware = function (value) {
      setText.call(this, value);
      if ((this.nodeType === 1 || this.nodeType === 11) && (value === null || value === undefined || value === '')) {
        var only = this.firstChild;
        if (only && only.nodeType === 3 && only.data === '' && !only.nextSibling) this.removeChild(only);
      }
    };
    emptyAware.__morva_empty_aware = true;
    define(NP, 'textContent', { get: text.get, set: emptyAware, enumerable: text.enumerable });
  }

  // ---- Attributes ----
  // DOM: an HTML element of an HTML document finds and sets its attributes by their names in ASCII lower case.
  // An attribute whose qualified name has upper-case letters (one set through setAttributeNS) is not found by
  // these: only by the namespace forms.
  ['getAttribute', 'setAttribute', 'hasAttribute', 'removeAttribute', 'getAttributeNode'].forEach(function (name) {
    var original = EP && EP[name];
    if (typeof original !== 'function' || original.__morva_lower_cased) return;
    var changesHandler = name === 'setAttribute' || name === 'removeAttribute';
    var lowered = function (qualifiedName) {
      if (name === 'setAttribute') {
        if (arguments.length < 2) {
          throw new TypeError("Failed to execute 'setAttribute' on 'Element': 2 arguments required.");
        }
        checkAttributeName(String(qualifiedName));
      }
      if (typeof qualifiedName === 'string' && /[A-Z]/.test(qualifiedName) && isHtmlElement(this) &&
          inHtmlDocument(this) && !D.attributeNameAsIs) {
        arguments[0] = asciiLower(qualifiedName);
      }
      var result = original.apply(this, arguments);
      // An event handler content attribute ("on" first) sets or clears the element's handler.
      if (changesHandler && typeof qualifiedName === 'string' && qualifiedName.charCodeAt(0) === 111 &&
          qualifiedName.charCodeAt(1) === 110 && typeof D.handlerAttributeChanged === 'function') {
        D.handlerAttributeChanged(this, arguments[0], name === 'setAttribute' ? String(arguments[1]) : null);
      }
      return result;
    };
    lowered.__morva_lower_cased = true;
    define(EP, name, lowered);
  });
  define(EP, 'toggleAttribute', function (qualifiedName, force) {
    var name = checkAttributeName(String(qualifiedName));
    if (isHtmlElement(this) && inHtmlDocument(this)) name = asciiLower(name);
    if (!this.hasAttribute(name)) {
      if (force === undefined || force) {
        this.setAttribute(name, '');
        return true;
      }
      return false;
    }
    if (force === undefined || !force) {
      this.removeAttribute(name);
      return false;
    }
    return true;
  });
  define(EP, 'slot', {
    get: function () { var v = this.getAttribute('slot'); return v === null ? '' : v; },
    set: function (v) { this.setAttribute('slot', String(v)); },
    enumerable: true,
  });

  // Attr nodes: the element's attribute map hands out one Attr per attribute; setAttributeNode puts a given Attr
  // in its place, and an Attr that leaves its element keeps its last value and loses its owner.
  function attrCache(el) {
    if (!el.__morva_attr_nodes) Object.defineProperty(el, '__morva_attr_nodes', { value: Object.create(null), configurable: true });
    return el.__morva_attr_nodes;
  }
  function detachAttr(el, attr) {
    if (!attr || attr.ownerElement !== el) return;
    attr.__morva_value = attr.value;
    attr.ownerElement = null;
    var cache = el.__morva_attr_nodes;
    if (cache && cache[attr.name] === attr) delete cache[attr.name];
  }
  if (EP && g.Attr) {
    var removeAttribute = EP.removeAttribute;
    define(EP, 'removeAttribute', function (qualifiedName) {
      var cache = this.__morva_attr_nodes;
      if (cache) {
        var name = String(qualifiedName);
        var lowered = isHtmlElement(this) && inHtmlDocument(this) ? asciiLower(name) : name;
        detachAttr(this, cache[name] || cache[lowered]);
      }
      return removeAttribute.apply(this, arguments);
    });
    define(EP, 'setAttributeNode', function (attr) {
      if (!attr || attr.nodeType !== 2) {
        throw new TypeError("Failed to execute 'setAttributeNode' on 'Element': parameter 1 is not of type 'Attr'.");
      }
      if (attr.ownerElement && attr.ownerElement !== this) {
        throw domError('InUseAttributeError', 'The attribute is in use by another element.');
      }
      var old = attr.namespaceURI ? this.attributes.getNamedItemNS(attr.namespaceURI, attr.localName)
        : this.getAttributeNode(attr.name);
      if (old === attr) return attr;
      var value = attr.value;
      detachAttr(this, old);
      if (attr.namespaceURI) this.setAttributeNS(attr.namespaceURI, attr.name, value);
      else this.setAttribute(attr.name, value);
      attrCache(this)[attr.name] = attr;
      attr.ownerElement = this;
      return old || null;
    });
    define(EP, 'setAttributeNodeNS', function (attr) { return this.setAttributeNode(attr); });
    define(EP, 'removeAttributeNode', function (attr) {
      if (!attr || attr.nodeType !== 2) {
        throw new TypeError("Failed to execute 'removeAttributeNode' on 'Element': parameter 1 is not of type 'Attr'.");
      }
      if (attr.ownerElement !== this || this.getAttributeNode(attr.name) !== attr) {
        throw domError('NotFoundError', 'The attribute is not an attribute of this element.');
      }
      var name = attr.name;
      detachAttr(this, attr);
      removeAttribute.call(this, name);
      return attr;
    });
    var MP = g.NamedNodeMap && g.NamedNodeMap.prototype;
    if (MP) {
      define(MP, 'setNamedItem', function (attr) { return this.__element.setAttributeNode(attr); });
      define(MP, 'setNamedItemNS', function (attr) { return this.__element.setAttributeNode(attr); });
      define(MP, 'removeNamedItemNS', function (namespace, localName) {
        var attr = this.getNamedItemNS(namespace, localName);
        if (!attr) throw domError('NotFoundError', "No attribute '" + localName + "' in that namespace.");
        return this.__element.removeAttributeNode(attr);
      });
      var removeNamed = MP.removeNamedItem;
      define(MP, 'removeNamedItem', function (name) {
        var attr = this.getNamedItem(name);
        if (!attr) return removeNamed.apply(this, arguments);
        return this.__element.removeAttributeNode(attr);
      });
    }
  }

  // ---- Text ----
  var TextProto = g.Text && g.Text.prototype;
  // DOM, "split a Text node": the data after `offset` moves into a new node right after this one; live ranges
  // follow through "replace data" and the insertion.
  define(TextProto, 'splitText', function (offset) {
    var data = String(this.data);
    offset = Number(offset) >>> 0;
    if (offset > data.length) {
      throw domError('IndexSizeError', 'The offset ' + offset + ' is larger than the Text node\'s length.');
    }
    var owner = this.ownerDocument || doc;
    var created = owner.createTextNode(data.slice(offset));
    var parent = this.parentNode;
    if (parent) {
      parent.insertBefore(created, this.nextSibling);
      if (typeof D.rangesAfterSplit === 'function') D.rangesAfterSplit(this, created, offset);
    }
    this.replaceData(offset, data.length - offset, '');
    return created;
  });
  define(TextProto, 'wholeText', {
    get: function () {
      var first = this;
      while (first.previousSibling && first.previousSibling.nodeType === 3) first = first.previousSibling;
      var text = '';
      for (var node = first; node && node.nodeType === 3; node = node.nextSibling) text += node.data;
      return text;
    },
    enumerable: true,
  });

  // ---- Document factories ----
  var DocProto = g.Document && g.Document.prototype;
  function attrFactory(target) {
    if (!target) return;
    if (typeof target.createAttribute !== 'function') {
      define(target, 'createAttribute', function (localName) {
        var name = checkAttributeName(String(localName));
        if (this === doc || this.contentType === 'text/html') name = asciiLower(name);
        var attr = new g.Attr(name, '');
        if (attr.ownerDocument !== this) Object.defineProperty(attr, 'ownerDocument', { value: this, writable: true, configurable: true });
        return attr;
      });
    }
    if (typeof target.createAttributeNS !== 'function') {
      define(target, 'createAttributeNS', function (namespace, qualifiedName) {
        var parts = D.validateAndExtract(namespace, qualifiedName, 'attribute');
        var attr = new g.Attr(parts.qualifiedName, '');
        attr.namespaceURI = parts.namespace;
        attr.prefix = parts.prefix;
        attr.localName = parts.localName;
        Object.defineProperty(attr, 'ownerDocument', { value: this, writable: true, configurable: true });
        return attr;
      });
    }
  }
  attrFactory(DocProto);
  attrFactory(doc);

  // DOM, "createElement()": the name must be a valid element local name.
  var validElementName = D.validElementLocalName;
  [DocProto, doc].forEach(function (target) {
    var create = target && Object.prototype.hasOwnProperty.call(target, 'createElement') ? target.createElement : null;
    if (typeof create !== 'function' || create.__morva_checked || typeof validElementName !== 'function') return;
    var checked = function (localName) {
      var name = String(localName);
      if (!validElementName(name)) {
        throw domError('InvalidCharacterError', "The tag name provided ('" + name + "') is not a valid name.");
      }
      return create.apply(this, arguments);
    };
    checked.__morva_checked = true;
    define(target, 'createElement', checked);
  });
  // DOM, "importNode()": a document or a shadow root cannot be imported.
  [DocProto, doc].forEach(function (target) {
    var importNode = target && Object.prototype.hasOwnProperty.call(target, 'importNode') ? target.importNode : null;
    if (typeof importNode !== 'function' || importNode.__morva_checked) return;
    var checked = function (node) {
      if (node && node.nodeType === 9) throw domError('NotSupportedError', 'A document cannot be imported.');
      return importNode.apply(this, arguments);
    };
    checked.__morva_checked = true;
    define(target, 'importNode', checked);
  });
  // The ParentNode methods of documents made by script.
  if (DocProto && EP) {
    ['append', 'prepend', 'replaceChildren'].forEach(function (name) {
      if (typeof DocProto[name] !== 'function' && typeof EP[name] === 'function') define(DocProto, name, EP[name]);
    });
  }
  if (EP && typeof EP.hasAttributes !== 'function') {
    define(EP, 'hasAttributes', function () { return this.getAttributeNames().length > 0; });
  }
  var AP = g.Attr && g.Attr.prototype;
  if (AP && !('ownerDocument' in AP)) {
    define(AP, 'ownerDocument', {
      get: function () {
        if (Object.prototype.hasOwnProperty.call(this, '__morva_owner_document')) return this.__morva_owner_document;
        return this.ownerElement ? this.ownerElement.ownerDocument : doc;
      },
      set: function (value) { Object.defineProperty(this, '__morva_owner_document', { value: value, writable: true, configurable: true }); },
    });
  }

  if (EP && typeof EP.webkitMatchesSelector !== 'function' && typeof EP.matches === 'function') {
    define(EP, 'webkitMatchesSelector', function (selectors) { return this.matches(selectors); });
  }
  // insertAdjacent*: a position other than the four (in any case) is a SyntaxError; the element form takes
  // nodes only (the text form goes through it with a Text node).
  var positions = ['beforebegin', 'afterbegin', 'beforeend', 'afterend'];
  ['insertAdjacentElement', 'insertAdjacentText', 'insertAdjacentHTML'].forEach(function (name) {
    var original = EP && EP[name];
    if (typeof original !== 'function' || original.__morva_checked) return;
    var checked = function (where, value) {
      if (positions.indexOf(asciiLower(String(where))) < 0) {
        throw domError('SyntaxError', "The value provided ('" + where + "') is not one of 'beforeBegin', " +
          "'afterBegin', 'beforeEnd', or 'afterEnd'.");
      }
      if (name === 'insertAdjacentElement' && (value === null || typeof value !== 'object' ||
          typeof value.nodeType !== 'number')) {
        throw new TypeError("Failed to execute 'insertAdjacentElement' on 'Element': parameter 2 is not of type 'Element'.");
      }
      var outside = asciiLower(String(where));
      if (name === 'insertAdjacentHTML' && (outside === 'beforebegin' || outside === 'afterend')) {
        var parent = this.parentNode;
        if (!parent || parent.nodeType === 9) {
          throw domError('NoModificationAllowedError', 'The element has no parent element to insert next to.');
        }
      }
      return original.apply(this, arguments);
    };
    checked.__morva_checked = true;
    define(EP, name, checked);
  });

  // ---- Reflected global attributes ----
  function stringReflect(proto, member, attribute) {
    define(proto, member, {
      get: function () { var v = this.getAttribute(attribute); return v === null ? '' : v; },
      set: function (v) { this.setAttribute(attribute, String(v)); },
      enumerable: true,
    });
  }
  function keepIfDefined(proto, member) { return proto && Object.getOwnPropertyDescriptor(proto, member); }
  if (HP) {
    if (!keepIfDefined(HP, 'title')) stringReflect(HP, 'title', 'title');
    if (!keepIfDefined(HP, 'lang')) stringReflect(HP, 'lang', 'lang');
    if (!keepIfDefined(HP, 'accessKey')) stringReflect(HP, 'accessKey', 'accesskey');
    // hidden: "until-found" reads as itself, any other value as true; writing "until-found" keeps it.
    define(HP, 'hidden', {
      get: function () {
        var v = this.getAttribute('hidden');
        if (v === null) return false;
        return asciiLower(v) === 'until-found' ? 'until-found' : true;
      },
      set: function (v) {
        if (typeof v === 'string' && asciiLower(v) === 'until-found') this.setAttribute('hidden', 'until-found');
        else if (v) this.setAttribute('hidden', '');
        else this.removeAttribute('hidden');
      },
      enumerable: true,
    });
    // Enumerated attributes: a known keyword in any case reads as its canonical form, anything else as "".
    var enumerated = function (member, attribute, keywords) {
      define(HP, member, {
        get: function () {
          var v = this.getAttribute(attribute);
          var key = v === null ? null : asciiLower(v);
          return key !== null && keywords.indexOf(key) >= 0 ? key : '';
        },
        set: function (v) { this.setAttribute(attribute, String(v)); },
        enumerable: true,
      });
    };
    enumerated('dir', 'dir', ['ltr', 'rtl', 'auto']);
    enumerated('inputMode', 'inputmode', ['none', 'text', 'tel', 'url', 'email', 'numeric', 'decimal', 'search']);
    // HTML, "translate": yes or no on the element or its nearest ancestor that says, yes at the top.
    define(HP, 'translate', {
      get: function () {
        for (var node = this; node && node.nodeType === 1; node = node.parentElement) {
          var v = node.getAttribute('translate');
          if (v === null) continue;
          v = asciiLower(v);
          if (v === '' || v === 'yes') return true;
          if (v === 'no') return false;
        }
        return true;
      },
      set: function (v) { this.setAttribute('translate', v ? 'yes' : 'no'); },
      enumerable: true,
    });
    define(HP, 'draggable', {
      get: function () {
        var v = this.getAttribute('draggable');
        if (v !== null && asciiLower(v) === 'true') return true;
        if (v !== null && asciiLower(v) === 'false') return false;
        var local = this.localName;
        return local === 'img' || (local === 'a' && this.hasAttribute('href'));
      },
      set: function (v) { this.setAttribute('draggable', v ? 'true' : 'false'); },
      enumerable: true,
    });
    // HTML, "tabIndex": the attribute as an integer, else 0 for the elements focusable by default, else -1.
    var focusableByDefault = ['a', 'area', 'button', 'frame', 'iframe', 'input', 'object', 'select', 'textarea'];
    var parseInteger = function (value) {
      var match = /^[\t\n\f\r ]*([+-]?[0-9]+)/.exec(value);
      if (!match) return null;
      var n = parseInt(match[1], 10);
      return n >= -2147483648 && n <= 2147483647 ? n : null;
    };
    define(HP, 'tabIndex', {
      get: function () {
        var v = this.getAttribute('tabindex');
        var n = v === null ? null : parseInteger(v);
        if (n !== null) return n;
        var local = this.localName;
        if (focusableByDefault.indexOf(local) >= 0) return 0;
        if (local === 'summary') {
          var parent = this.parentElement;
          if (parent && parent.localName === 'details') {
            for (var child = parent.firstElementChild; child; child = child.nextElementSibling) {
              if (child.localName === 'summary') return child === this ? 0 : -1;
            }
          }
        }
        return -1;
      },
      set: function (v) { this.setAttribute('tabindex', String((Number(v) || 0) | 0)); },
      enumerable: true,
    });

    // HTML, "dataset": a DOMStringMap over the data-* attributes, names turned camelCase.
    var toCamel = function (name) {
      return name.replace(/-([a-z])/g, function (m, c) { return c.toUpperCase(); });
    };
    var toAttribute = function (name) {
      if (/-[a-z]/.test(name)) throw domError('SyntaxError', "'" + name + "' is not a valid property name.");
      return 'data-' + name.replace(/[A-Z]/g, function (c) { return '-' + c.toLowerCase(); });
    };
    var dataNames = function (el) {
      return el.getAttributeNames().filter(function (name) {
        return name.slice(0, 5) === 'data-' && !/[A-Z]/.test(name);
      }).map(function (name) { return toCamel(name.slice(5)); });
    };
    var reading = function (el, name) {
      if (typeof name !== 'string' || /-[a-z]/.test(name)) return null;
      return el.getAttribute(toAttribute(name));
    };
    var DOMStringMap = function DOMStringMap() { throw new TypeError('Illegal constructor'); };
    g.DOMStringMap = DOMStringMap;
    Object.defineProperty(DOMStringMap.prototype, Symbol.toStringTag, { value: 'DOMStringMap', configurable: true });
    var datasetHandler = {
      get: function (target, name, receiver) {
        if (typeof name === 'string' && !(name in DOMStringMap.prototype)) {
          var value = reading(target.__element, name);
          return value === null ? undefined : value;
        }
        return Reflect.get(target, name, receiver);
      },
      set: function (target, name, value) {
        if (typeof name !== 'string') return Reflect.set(target, name, value);
        target.__element.setAttribute(toAttribute(name), String(value));
        return true;
      },
      has: function (target, name) {
        return typeof name === 'string' ? reading(target.__element, name) !== null : Reflect.has(target, name);
      },
      deleteProperty: function (target, name) {
        if (typeof name === 'string' && !/-[a-z]/.test(name)) target.__element.removeAttribute(toAttribute(name));
        return true;
      },
      ownKeys: function (target) { return dataNames(target.__element); },
      getOwnPropertyDescriptor: function (target, name) {
        var value = reading(target.__element, name);
        return value === null ? undefined : { value: value, writable: true, enumerable: true, configurable: true };
      },
      defineProperty: function (target, name, descriptor) {
        if (typeof name !== 'string' || !('value' in descriptor)) return false;
        target.__element.setAttribute(toAttribute(name), String(descriptor.value));
        return true;
      },
    };
    define(HP, 'dataset', {
      get: function () {
        if (!this.__morva_string_map) {
          var target = Object.create(DOMStringMap.prototype);
          Object.defineProperty(target, '__element', { value: this, configurable: true });
          Object.defineProperty(this, '__morva_string_map', { value: new Proxy(target, datasetHandler), configurable: true });
        }
        return this.__morva_string_map;
      },
      enumerable: true,
    });

    // outerHTML's setter: the markup parsed in the parent's context replaces the element.
    var outer = Object.getOwnPropertyDescriptor(EP, 'outerHTML');
    if (outer && !outer.set) {
      define(EP, 'outerHTML', {
        get: outer.get,
        set: function (markup) {
          var parent = this.parentNode;
          if (!parent) return;
          if (parent.nodeType === 9) {
            throw domError('NoModificationAllowedError', "The element's parent is the document.");
          }
          var context = parent.nodeType === 11 ? (this.ownerDocument || doc).createElement('body') : parent;
          var holder = (this.ownerDocument || doc).createElement(context.localName || 'body');
          holder.innerHTML = markup === null || markup === undefined ? '' : String(markup);
          var fragment = (this.ownerDocument || doc).createDocumentFragment();
          while (holder.firstChild) fragment.appendChild(holder.firstChild);
          parent.replaceChild(fragment, this);
        },
        enumerable: true,
      });
    }
  }

  // ---- innerText, outerText ----
  // The getter asks one native for the subtree's rendered text; an element not being rendered answers its text
  // content. The setters turn each line break ("\n", "\r\n", "\r") into a <br> between text nodes.
  if (HP) {
    var renderedTextOf = function (el) {
      var read = typeof __morva_el_getInnerText === 'function' ? __morva_el_getInnerText : null;
      var answer = read && el.__node_id !== undefined ? read(el.__node_id) : undefined;
      if (typeof answer === 'string') return answer;
      var content = el.textContent;
      return content === null || content === undefined ? '' : String(content);
    };
    var renderedTextNodes = function (el, value) {
      var owner = el.ownerDocument || doc;
      var text = value === null ? '' : String(value);
      var nodes = [];
      var lines = text.split(/\r\n|\r|\n/);
      for (var i = 0; i < lines.length; i++) {
        if (i > 0) nodes.push(owner.createElement('br'));
        if (lines[i] !== '') nodes.push(owner.createTextNode(lines[i]));
      }
      return nodes;
    };
    var mergeWithNext = function (node) {
      var next = node && node.nextSibling;
      if (!node || node.nodeType !== 3 || !next || next.nodeType !== 3) return;
      node.data = node.data + next.data;
      next.parentNode.removeChild(next);
    };
    var innerTextAccessor = {
      get: function () { return renderedTextOf(this); },
      set: function (value) {
        var nodes = renderedTextNodes(this, value);
        this.textContent = '';
        for (var i = 0; i < nodes.length; i++) this.appendChild(nodes[i]);
      },
      enumerable: true,
    };
    define(HP, 'innerText', innerTextAccessor);
    define(HP, 'outerText', {
      get: innerTextAccessor.get,
      set: function (value) {
        var parent = this.parentNode;
        if (!parent) throw domError('NoModificationAllowedError', 'The element has no parent.');
        var previous = this.previousSibling;
        var next = this.nextSibling;
        var nodes = renderedTextNodes(this, value);
        var owner = this.ownerDocument || doc;
        if (nodes.length === 0) nodes.push(owner.createTextNode(''));
        var fragment = owner.createDocumentFragment();
        for (var i = 0; i < nodes.length; i++) fragment.appendChild(nodes[i]);
        parent.replaceChild(fragment, this);
        if (next && next.previousSibling) mergeWithNext(next.previousSibling);
        if (previous) mergeWithNext(previous);
      },
      enumerable: true,
    });
  }
})();
