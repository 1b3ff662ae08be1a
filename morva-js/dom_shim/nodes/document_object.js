// The page's `document`: a plain object over the __morva_doc_* natives. Ids come back as decimal texts (lists
// joined by ","), and every id becomes its one element object through the prelude's __morva_dom. Also `CSS`'s
// `supports` and `escape` where the engine has none.
(function () {
  'use strict';
  var g = globalThis;
  var XHTML = 'http://www.w3.org/1999/xhtml';

  function dom() {
    return g.__morva_dom || {};
  }
  // The one element object of an id (a number or its decimal text).
  function element(id) {
    if (id === null || id === undefined || id === '') return null;
    var d = dom();
    var known = d.elementCache ? d.elementCache[id] : undefined;
    if (known) return known;
    return typeof d.getOrCreateElement === 'function' ? d.getOrCreateElement(id) : null;
  }
  function idsOf(text) {
    if (!text) return [];
    return String(text).split(',').filter(function (id) { return id !== ''; });
  }
  function hidden(object, name, value) {
    Object.defineProperty(object, name, { value: value, writable: true, configurable: true, enumerable: false });
  }
  function nodeList(items) {
    var list = {};
    for (var i = 0; i < items.length; i++) list[i] = items[i];
    hidden(list, 'length', items.length);
    hidden(list, 'item', function (index) {
      var at = Number(index);
      return at >= 0 && at < items.length ? items[Math.floor(at)] : null;
    });
    hidden(list, 'forEach', function (fn, thisArg) {
      for (var j = 0; j < items.length; j++) fn.call(thisArg, items[j], j, list);
    });
    hidden(list, Symbol.iterator, function () { return items[Symbol.iterator](); });
    return list;
  }
  function elementsOf(text) {
    return nodeList(idsOf(text).map(element).filter(function (el) { return el !== null; }));
  }
  function accessor(object, name, get, set) {
    Object.defineProperty(object, name, { get: get, set: set, configurable: true, enumerable: true });
  }

  var doc = {};
  hidden(doc, '__listeners', {});
  Object.defineProperty(doc, 'nodeType', { value: 9, enumerable: true, configurable: true });
  // The title's text with its ASCII white space stripped and collapsed.
  accessor(doc, 'title', function () {
    return String(g.__morva_doc_getTitle()).replace(/[\t\n\f\r ]+/g, ' ').replace(/^ | $/g, '');
  },
    function (v) { g.__morva_doc_setTitle(String(v || '')); });
  // Setting the body: a body or frameset element takes the place of the current one, or is appended to the root
  // element when there is none.
  // Documents made by script set theirs the same way.
  function setBody(document, value) {
    if (!g.HTMLElement || !(value instanceof g.HTMLElement)) {
      if (value !== null) throw new TypeError("Failed to set the 'body' property on 'Document': not an HTMLElement.");
    }
    var tag = value ? value.tagName : '';
    if (tag !== 'BODY' && tag !== 'FRAMESET') {
      throw domError('HierarchyRequestError: The new body element is of type \'' + (value ? value.localName : 'null') +
        "'. It must be either a 'BODY' or 'FRAMESET' element.");
    }
    var current = document.body;
    if (current === value) return;
    if (current && current.parentNode) {
      current.parentNode.replaceChild(value, current);
      return;
    }
    var root = document.documentElement;
    if (!root) throw domError('HierarchyRequestError: No document element exists.');
    root.appendChild(value);
  }
  (g.__morva_dom = g.__morva_dom || {}).setDocumentBody = setBody;
  accessor(doc, 'body', function () { return element(g.__morva_doc_getBody()); }, function (value) {
    setBody(doc, value);
  });
  // The head is the document element's first HTML head child, whatever its prefix; the native's answer (the
  // markup's head, or a detached one it keeps for scripts) stands when the document element has none.
  accessor(doc, 'head', function () {
    var root = doc.documentElement;
    for (var child = root ? root.firstElementChild : null; child; child = child.nextElementSibling) {
      if (child.localName === 'head' && child.namespaceURI === 'http://www.w3.org/1999/xhtml') return child;
    }
    return element(g.__morva_doc_getHead());
  });
  accessor(doc, 'documentElement', function () { return element(g.__morva_doc_getDocumentElement()); });
  // The script element whose code is running, by the node id the script runner keeps on the document.
  accessor(doc, 'currentScript', function () {
    var id = doc.__morvaCurrentScriptNodeId;
    return id === null || id === undefined || id === '' ? null : element(id);
  });
  accessor(doc, 'activeElement', function () {
    if (typeof g.__morva_doc_getActiveElement !== 'function') return doc.body;
    var id = g.__morva_doc_getActiveElement();
    return id === '' ? doc.body : element(id);
  });
  accessor(doc, 'readyState', function () {
    return typeof g.__morva_doc_getReadyState === 'function' ? g.__morva_doc_getReadyState() : 'complete';
  });
  // `hidden` and `visibilityState` are page_visibility.js's. The shim defines each of the document's accessors
  // once: V8 keeps an object whose accessor is replaced in a dictionary, and then every `document.x` is a lookup
  // in it and optimised code cannot take a method's load as a constant.
  accessor(doc, 'cookie', function () { return g.__morva_doc_getCookie(); },
    function (v) { g.__morva_doc_setCookie(String(v)); });

  // A document query; a selector that does not parse comes back from the native as its SyntaxError.
  function query(native, text) {
    try {
      return native(text);
    } catch (e) {
      var d = dom();
      throw typeof d.nativeError === 'function' ? d.nativeError(e) : e;
    }
  }
  function elementById(id) {
    return element(g.__morva_doc_getElementById(typeof id === 'string' ? id : String(id)));
  }
  function querySelector(selector) {
    return element(query(g.__morva_doc_querySelector, typeof selector === 'string' ? selector : String(selector)));
  }
  // getElementById and querySelector('#id') are the engine's own functions where it has them
  // (__morva_doc_idQueryNatives): they answer a text asked of this document from the id index, and keep the
  // element objects they found while the index and the id filter stay the same. What they do not take (another
  // `this`, an argument that is not a string, any other selector) comes to the two above, which ask the natives
  // each time.
  var direct = typeof g.__morva_doc_idQueryNatives === 'function'
    ? g.__morva_doc_idQueryNatives(doc, element, elementById, querySelector) : null;
  doc.getElementById = direct ? direct[0] : elementById;
  doc.querySelector = direct ? direct[1] : querySelector;
  doc.querySelectorAll = function (selector) {
    var found = elementsOf(query(g.__morva_doc_querySelectorAll, String(selector)));
    // A static NodeList once the node interfaces are there.
    var d = dom();
    return typeof d.nodeList === 'function' ? d.nodeList(Array.prototype.slice.call(found)) : found;
  };
  doc.getElementsByTagName = function (tag) { return elementsOf(g.__morva_doc_getElementsByTagName(String(tag))); };
  doc.getElementsByTagNameNS = function (namespace, localName) {
    var root = doc.documentElement;
    var D = g.__morva_dom;
    if (!root || !D || !D.elementsByNamespaceAndLocalName) return [];
    return D.elementsByNamespaceAndLocalName({ children: [root] }, namespace, String(localName));
  };
  doc.getElementsByClassName = function (names) {
    return elementsOf(g.__morva_doc_getElementsByClassName(String(names)));
  };
  doc.contains = function (other) {
    if (other === doc) return true;
    var root = doc.documentElement;
    if (!root || other === null || other === undefined) return false;
    return other === root || (typeof root.contains === 'function' && root.contains(other) === true);
  };
  ['append', 'prepend', 'replaceChildren'].forEach(function (name) {
    doc[name] = function () {
      var target = doc.documentElement || doc.body;
      if (target && typeof target[name] === 'function') return target[name].apply(target, arguments);
      var d = dom();
      if (typeof d.reportUnsupportedWebApi === 'function') {
        d.reportUnsupportedWebApi('Document.ParentNodeMixin.' + name, 'dom-mutation', 'partial',
          'Document has no documentElement/body target for ParentNode delegation');
      }
      return undefined;
    };
  });

  // A name of ASCII letters and digits needs no snapshot: the native makes an element of its lower case, in the
  // HTML namespace, with no id (an svg element takes its own namespace, so it goes through the snapshot).
  var plainTag = /^[A-Za-z][A-Za-z0-9]*$/;
  function newNode(id, name, type) {
    var d = dom();
    if (id === '' || id === null || id === undefined || typeof d.createElementFromSnapshot !== 'function') {
      return element(id);
    }
    return d.elementCache[id] || d.createElementFromSnapshot(id, name, type, type === 1 ? XHTML : '', '');
  }
  doc.createElement = function (tag) {
    var name = String(tag);
    var id = g.__morva_doc_createElement(name);
    if (!plainTag.test(name)) return element(id);
    name = name.toLowerCase();
    return name === 'svg' ? element(id) : newNode(id, name, 1);
  };
  var XML_NS = 'http://www.w3.org/XML/1998/namespace';
  var XMLNS_NS = 'http://www.w3.org/2000/xmlns/';
  function domError(text) {
    var d = dom();
    return typeof d.errorFromText === 'function' ? d.errorFromText(text) : new Error(text);
  }
  // DOM, "validate and extract": the namespace (null for none), the prefix and the local name of a qualified
  // name split at its colons, or the InvalidCharacterError or NamespaceError the pair earns. `context` is
  // 'element' or 'attribute', whose local names follow different rules.
  var NOT_IN_PREFIX = /[\t\n\f\r \/>\0]/;
  var NOT_IN_ATTRIBUTE_NAME = /[\t\n\f\r \/>=\0]/;
  function validElementLocalName(name) {
    if (/^[A-Za-z]/.test(name)) return !NOT_IN_PREFIX.test(name);
    return /^[:_\u0080-\uffff][A-Za-z0-9\-.:_\u0080-\uffff]*$/.test(name);
  }
  function validateAndExtract(namespace, qualifiedName, context) {
    var ns = namespace === null || namespace === undefined || namespace === '' ? null : String(namespace);
    var name = String(qualifiedName);
    // The local name is what stands between the first colon and the next one.
    var split = name.split(':');
    var prefix = split.length < 2 ? null : split[0];
    var local = split.length < 2 ? name : split[1];
    var validLocal = context === 'attribute' ? local !== '' && !NOT_IN_ATTRIBUTE_NAME.test(local)
      : validElementLocalName(local);
    if ((prefix !== null && (prefix === '' || NOT_IN_PREFIX.test(prefix))) || !validLocal) {
      throw domError("InvalidCharacterError: '" + name + "' is not a valid qualified name.");
    }
    var wrong = (prefix !== null && ns === null) || (prefix === 'xml' && ns !== XML_NS) ||
      ((name === 'xmlns' || prefix === 'xmlns') && ns !== XMLNS_NS) ||
      (ns === XMLNS_NS && name !== 'xmlns' && prefix !== 'xmlns');
    if (wrong) throw domError("NamespaceError: '" + name + "' does not fit the namespace.");
    return { namespace: ns, prefix: prefix, localName: local,
      qualifiedName: prefix === null ? local : prefix + ':' + local };
  }
  dom().validateAndExtract = validateAndExtract;
  dom().validElementLocalName = validElementLocalName;
  doc.createElementNS = function (namespace, qualifiedName) {
    var parts = validateAndExtract(namespace, qualifiedName, 'element');
    var id = g.__morva_doc_createElement(parts.qualifiedName);
    if (id === '' || id === null || id === undefined) return null;
    var d = dom();
    if (typeof d.createElementFromSnapshot !== 'function') return element(id);
    // The qualified name keeps its case in every namespace.
    if (parts.prefix !== null || parts.namespace !== XHTML || /[A-Z]/.test(parts.localName)) {
      d.namedNodes = (d.namedNodes || 0) + 1;
    }
    return d.createElementFromSnapshot(String(id), parts.localName, 1, parts.namespace, '', parts.prefix);
  };
  doc.createTextNode = function (text) {
    return newNode(g.__morva_doc_createTextNode(String(text)), '#text', 3);
  };
  doc.createComment = function (text) {
    return element(g.__morva_doc_createComment(String(text)));
  };
  doc.createDocumentFragment = function () { return element(g.__morva_doc_createDocumentFragment()); };
  doc.createEvent = function () {
    var event = {
      type: '', bubbles: false, cancelable: false, defaultPrevented: false,
      initEvent: function (type, bubbles, cancelable) {
        event.type = String(type);
        event.bubbles = !!bubbles;
        event.cancelable = !!cancelable;
      },
      preventDefault: function () { if (event.cancelable) event.defaultPrevented = true; },
      stopPropagation: function () { event.__stopped = true; },
      stopImmediatePropagation: function () { event.__stopped = true; event.__stoppedImmediately = true; },
    };
    return event;
  };

  function listenerMethods(target) {
    target.addEventListener = function (type, fn, options) {
      var d = dom();
      // The shared listener steps: options read first, callback objects, duplicates, once, passive and signal.
      if (typeof d.addListener === 'function') {
        d.requireListenerArguments(arguments.length, 'addEventListener');
        return d.addListener(target, '__listeners', type, fn, options);
      }
      if (typeof fn !== 'function') return;
      var opts = typeof d.listenerOptions === 'function' ? d.listenerOptions(options)
        : { capture: !!options, once: false };
      var store = target.__listeners;
      var key = String(type);
      (store[key] || (store[key] = [])).push({ fn: fn, capture: !!opts.capture, once: !!opts.once });
      if (typeof d.noteListener === 'function') d.noteListener(key, 1);
    };
    target.removeEventListener = function (type, fn, options) {
      var d = dom();
      if (typeof d.removeListener === 'function') {
        d.requireListenerArguments(arguments.length, 'removeEventListener');
        return d.removeListener(target, '__listeners', type, fn, options);
      }
      var opts = typeof d.listenerOptions === 'function' ? d.listenerOptions(options) : { capture: !!options };
      var list = target.__listeners[String(type)];
      if (!list) return;
      for (var i = 0; i < list.length; i++) {
        if (list[i].fn === fn && list[i].capture === !!opts.capture) {
          list.splice(i, 1);
          if (typeof d.noteListener === 'function') d.noteListener(String(type), -1);
          return;
        }
      }
    };
    target.dispatchEvent = function (event) {
      var d = dom();
      if (typeof g.__morva_mark_trusted === 'function') g.__morva_mark_trusted(event, false);
      if (typeof d.dispatchLocalEvent !== 'function') return true;
      return d.dispatchLocalEvent(target, target.__listeners, event);
    };
  }
  listenerMethods(doc);
  doc.oninput = null;

  var shared = ['createElement', 'createElementNS', 'createTextNode', 'createComment', 'createDocumentFragment',
    'createEvent', 'querySelector', 'querySelectorAll', 'getElementById', 'getElementsByTagName',
    'getElementsByClassName'];
  doc.implementation = {
    createHTMLDocument: function (title) {
      var html = doc.createElement('html');
      var head = doc.createElement('head');
      var body = doc.createElement('body');
      if (html && head) html.appendChild(head);
      if (html && body) html.appendChild(body);
      var other = { nodeType: 9, documentElement: html, head: head, body: body,
        title: title === undefined ? '' : String(title) };
      hidden(other, '__listeners', {});
      shared.forEach(function (name) { other[name] = doc[name]; });
      listenerMethods(other);
      return other;
    },
    hasFeature: function () { return true; },
    createDocumentType: function (name, publicId, systemId) {
      return { nodeType: 10, name: String(name), publicId: String(publicId || ''), systemId: String(systemId || '') };
    },
  };

  var fonts = {
    status: 'loaded',
    load: function () { return Promise.resolve([]); },
    check: function () { return true; },
    addEventListener: function () {},
    removeEventListener: function () {},
  };
  fonts.ready = Promise.resolve(fonts);
  doc.fonts = fonts;

  g.document = doc;

  var css = g.CSS || (g.CSS = {});
  if (typeof css.supports !== 'function') {
    css.supports = function (propertyOrCondition, value) {
      if (arguments.length >= 2) return g.__morva_css_supports(String(propertyOrCondition), String(value), 2);
      return g.__morva_css_supports(String(propertyOrCondition), '', 1);
    };
  }
  if (typeof css.escape !== 'function') {
    // CSSOM's serialization of an identifier: NUL as U+FFFD, controls and a leading digit (also after a leading
    // "-") as code points, a lone "-" escaped, other ASCII punctuation escaped, everything else as it stands.
    css.escape = function (value) {
      if (arguments.length === 0) throw new TypeError("Failed to execute 'escape' on 'CSS': 1 argument required.");
      var text = String(value);
      var out = '';
      for (var i = 0; i < text.length; i++) {
        var code = text.charCodeAt(i);
        var ch = text.charAt(i);
        if (code === 0) {
          out += '\uFFFD';
        } else if ((code >= 1 && code <= 0x1f) || code === 0x7f || (code >= 0x30 && code <= 0x39 &&
            (i === 0 || (i === 1 && text.charCodeAt(0) === 0x2d)))) {
          out += '\\' + code.toString(16) + ' ';
        } else if (i === 0 && code === 0x2d && text.length === 1) {
          out += '\\' + ch;
        } else if (code >= 0x80 || code === 0x2d || code === 0x5f || /[0-9A-Za-z]/.test(ch)) {
          out += ch;
        } else {
          out += '\\' + ch;
        }
      }
      return out;
    };
  }
})();
