// The DOM's interface objects that page libraries probe: the node interfaces and their prototype chain with the
// node-type constants, `EventTarget`, a full `DOMException`, `NodeFilter`, `DOMRect`, animations that finish at
// once, `Document` and `DOMParser`. document_members.js goes on in this script's scope with the page's document.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};

  function iface(name, parent) {
    var ctor = g[name];
    if (typeof ctor !== 'function') {
      // WebIDL: an interface without a constructor refuses to be called.
      ctor = function () { throw new TypeError('Illegal constructor'); };
      Object.defineProperty(ctor, 'name', { value: name });
      ctor.prototype = Object.create(parent ? parent.prototype : Object.prototype, {
        constructor: { value: ctor, writable: true, configurable: true },
      });
      g[name] = ctor;
    } else if (parent && ctor.prototype && !(ctor.prototype instanceof parent) && ctor.prototype !== parent.prototype) {
      Object.setPrototypeOf(ctor.prototype, parent.prototype);
    }
    tagged(ctor.prototype, name);
    return ctor;
  }
  // WebIDL: an interface's prototype names the interface for Object.prototype.toString.
  function tagged(proto, name) {
    if (proto && !Object.prototype.hasOwnProperty.call(proto, Symbol.toStringTag)) {
      Object.defineProperty(proto, Symbol.toStringTag, { value: name, configurable: true });
    }
  }

  // ---- EventTarget ----
  if (typeof g.EventTarget === 'undefined') {
    var EventTarget = function EventTarget() { this.__listeners = Object.create(null); };
    EventTarget.prototype.addEventListener = function (type, fn, opts) {
      D.requireListenerArguments(arguments.length, 'addEventListener');
      D.addListener(this, '__listeners', type, fn, opts);
    };
    EventTarget.prototype.removeEventListener = function (type, fn, opts) {
      D.requireListenerArguments(arguments.length, 'removeEventListener');
      D.removeListener(this, '__listeners', type, fn, opts);
    };
    EventTarget.prototype.dispatchEvent = function (event) {
      return D.dispatchLocalEvent(this, this.__listeners, event);
    };
    Object.defineProperty(EventTarget.prototype, Symbol.toStringTag, { value: 'EventTarget', configurable: true });
    g.EventTarget = EventTarget;
  }

  // ---- The node interfaces ----
  var Node = iface('Node', g.EventTarget);
  var Element = iface('Element', Node);
  var HTMLElement = iface('HTMLElement', Element);
  var SVGElement = iface('SVGElement', Element);
  iface('SVGSVGElement', SVGElement);
  iface('DocumentFragment', Node);
  var CharacterData = iface('CharacterData', Node);
  iface('Text', CharacterData);
  iface('CDATASection', g.Text);
  iface('Comment', CharacterData);
  iface('ProcessingInstruction', CharacterData);
  iface('DocumentType', Node);

  // The HTML element interfaces and the local names they stand for (HTML, "Elements" and "Obsolete features");
  // a name in none of them and not a custom element name is an HTMLUnknownElement, and the known elements
  // without an interface of their own are plain HTMLElements.
  var HTMLMediaElement = iface('HTMLMediaElement', HTMLElement);
  var elementInterfaces = {
    HTMLAnchorElement: 'a', HTMLAreaElement: 'area', HTMLAudioElement: 'audio', HTMLBaseElement: 'base',
    HTMLBodyElement: 'body', HTMLBRElement: 'br', HTMLButtonElement: 'button', HTMLCanvasElement: 'canvas',
    HTMLDataElement: 'data', HTMLDataListElement: 'datalist', HTMLDetailsElement: 'details',
    HTMLDialogElement: 'dialog', HTMLDirectoryElement: 'dir', HTMLDivElement: 'div', HTMLDListElement: 'dl',
    HTMLEmbedElement: 'embed', HTMLFieldSetElement: 'fieldset', HTMLFontElement: 'font', HTMLFormElement: 'form',
    HTMLFrameElement: 'frame', HTMLFrameSetElement: 'frameset', HTMLHeadElement: 'head',
    HTMLHeadingElement: 'h1 h2 h3 h4 h5 h6', HTMLHRElement: 'hr', HTMLHtmlElement: 'html',
    HTMLIFrameElement: 'iframe', HTMLImageElement: 'img', HTMLInputElement: 'input', HTMLLabelElement: 'label',
    HTMLLegendElement: 'legend', HTMLLIElement: 'li', HTMLLinkElement: 'link', HTMLMapElement: 'map',
    HTMLMarqueeElement: 'marquee', HTMLMenuElement: 'menu', HTMLMetaElement: 'meta', HTMLMeterElement: 'meter',
    HTMLModElement: 'del ins', HTMLObjectElement: 'object', HTMLOListElement: 'ol', HTMLOptGroupElement: 'optgroup',
    HTMLOptionElement: 'option', HTMLOutputElement: 'output', HTMLParagraphElement: 'p', HTMLParamElement: 'param',
    HTMLPictureElement: 'picture', HTMLPreElement: 'pre listing xmp', HTMLProgressElement: 'progress',
    HTMLQuoteElement: 'q blockquote', HTMLScriptElement: 'script', HTMLSelectElement: 'select',
    HTMLSlotElement: 'slot', HTMLSourceElement: 'source', HTMLSpanElement: 'span', HTMLStyleElement: 'style',
    HTMLTableCaptionElement: 'caption', HTMLTableCellElement: 'td th', HTMLTableColElement: 'col colgroup',
    HTMLTableElement: 'table', HTMLTableRowElement: 'tr', HTMLTableSectionElement: 'tbody thead tfoot',
    HTMLTemplateElement: 'template', HTMLTextAreaElement: 'textarea', HTMLTimeElement: 'time',
    HTMLTitleElement: 'title', HTMLTrackElement: 'track', HTMLUListElement: 'ul', HTMLVideoElement: 'video',
    HTMLElement: 'abbr acronym address article aside b basefont bdi bdo big center cite code dd dfn dt em ' +
      'figcaption figure footer header hgroup i kbd main mark nav nobr noembed noframes noscript plaintext rb rp ' +
      'rt rtc ruby s samp search section small strike strong sub summary sup tt u var wbr',
  };
  var interfaceOfName = Object.create(null);
  Object.keys(elementInterfaces).forEach(function (name) {
    if (name !== 'HTMLElement') {
      iface(name, name === 'HTMLAudioElement' || name === 'HTMLVideoElement' ? HTMLMediaElement : HTMLElement);
    }
    elementInterfaces[name].split(' ').forEach(function (local) { interfaceOfName[local] = name; });
  });
  iface('HTMLUnknownElement', HTMLElement);
  // The interface of an HTML element by its local name, in any case.
  D.htmlInterfaceName = function (localName) {
    var name = String(localName).toLowerCase();
    if (interfaceOfName[name]) return interfaceOfName[name];
    return name.indexOf('-') > 0 ? 'HTMLElement' : 'HTMLUnknownElement';
  };
  // Element objects made before these interfaces existed take theirs now.
  if (D.elementCache && typeof D.prototypeForElement === 'function') {
    Object.keys(D.elementCache).forEach(function (key) {
      var el = D.elementCache[key];
      var proto = el && D.prototypeForElement(el.localName || el.tagName, el.nodeType, el.namespaceURI);
      var current = el && Object.getPrototypeOf(el);
      if (proto && (current === Object.prototype || current === HTMLElement.prototype)) {
        Object.setPrototypeOf(el, proto);
      }
    });
  }

  var nodeTypes = { ELEMENT_NODE: 1, ATTRIBUTE_NODE: 2, TEXT_NODE: 3, CDATA_SECTION_NODE: 4,
    ENTITY_REFERENCE_NODE: 5, ENTITY_NODE: 6, PROCESSING_INSTRUCTION_NODE: 7, COMMENT_NODE: 8, DOCUMENT_NODE: 9,
    DOCUMENT_TYPE_NODE: 10, DOCUMENT_FRAGMENT_NODE: 11, NOTATION_NODE: 12 };
  var positions = { DOCUMENT_POSITION_DISCONNECTED: 1, DOCUMENT_POSITION_PRECEDING: 2, DOCUMENT_POSITION_FOLLOWING: 4,
    DOCUMENT_POSITION_CONTAINS: 8, DOCUMENT_POSITION_CONTAINED_BY: 16, DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC: 32 };
  Object.keys(nodeTypes).forEach(function (name) {
    Node[name] = nodeTypes[name];
    Node.prototype[name] = nodeTypes[name];
  });
  Object.keys(positions).forEach(function (name) {
    Node[name] = positions[name];
    Node.prototype[name] = positions[name];
  });

  // A node the engine knows: its id is a number (or, from a registry, a non-empty text).
  function hasId(node) {
    var id = node ? node.__node_id : undefined;
    return typeof id === 'number' || (typeof id === 'string' && id !== '');
  }
  function defineProto(name, value) {
    if (!Object.prototype.hasOwnProperty.call(Node.prototype, name)) {
      Object.defineProperty(Node.prototype, name, { value: value, writable: true, configurable: true });
    }
  }
  // DOM, "compareDocumentPosition()" over the parentNode chains, for nodes the engine's tree does not hold both of
  // (documents, doctypes, nodes of documents made by script). Disconnected nodes are ordered by a stable pick.
  var disconnectedOrder = new WeakMap();
  var nextOrder = 0;
  function orderOf(node) {
    if (!disconnectedOrder.has(node)) disconnectedOrder.set(node, ++nextOrder);
    return disconnectedOrder.get(node);
  }
  function chainOf(node) {
    var chain = [node];
    for (var up = node.parentNode; up && chain.indexOf(up) < 0; up = up.parentNode) chain.unshift(up);
    return chain;
  }
  D.treePosition = function (node, other) {
    if (other === node) return 0;
    var mine = chainOf(node);
    var theirs = chainOf(other);
    if (mine[0] !== theirs[0]) return 1 | 32 | (orderOf(other) < orderOf(node) ? 2 : 4);
    var depth = 0;
    while (depth < mine.length && depth < theirs.length && mine[depth] === theirs[depth]) depth++;
    if (depth === mine.length) return 16 | 4;
    if (depth === theirs.length) return 8 | 2;
    var siblings = D.listItems(mine[depth - 1].childNodes);
    return siblings.indexOf(theirs[depth]) < siblings.indexOf(mine[depth]) ? 2 : 4;
  };
  defineProto('compareDocumentPosition', function (other) {
    if (other === null || typeof other !== 'object' || typeof other.nodeType !== 'number') {
      throw new TypeError("Failed to execute 'compareDocumentPosition' on 'Node': parameter 1 is not of type 'Node'.");
    }
    if (other === this) return 0;
    if (hasId(this) && hasId(other) && this.nodeType !== 9 && other.nodeType !== 9) {
      return Number(D.callNative('__morva_el_compareDocumentPosition', [this.__node_id, other.__node_id], 33)) || 0;
    }
    return D.treePosition(this, other);
  });
  defineProto('isEqualNode', function (other) {
    if (!other) return false;
    var value = function (n) { return n.nodeValue === undefined || n.nodeValue === null ? '' : n.nodeValue; };
    return other.nodeType === this.nodeType && other.nodeName === this.nodeName && value(other) === value(this);
  });
  defineProto('isSameNode', function (other) { return other === this; });
  defineProto('getRootNode', function () {
    var node = this;
    while (node.parentNode) node = node.parentNode;
    return g.document && node === g.document.documentElement ? g.document : node;
  });
  defineProto('normalize', function () {});
  defineProto('lookupPrefix', function () { return null; });
  defineProto('lookupNamespaceURI', function () { return null; });
  defineProto('isDefaultNamespace', function () { return true; });
  if (!Object.prototype.hasOwnProperty.call(Node.prototype, 'isConnected')) {
    Object.defineProperty(Node.prototype, 'isConnected', {
      // A node is connected when its root is a document: the page's, or one made by script.
      get: function () {
        if (this === g.document || this === g.window || this.nodeType === 9) return true;
        // The native by its own name (a global lookup the engine keeps a cell for), not by a computed one: every
        // node inserted asks.
        if (hasId(this) && typeof __morva_el_isConnected === 'function') {
          var connected;
          try {
            connected = __morva_el_isConnected(this.__node_id) === true;
          } catch (e) {
            throw D.nativeError(e);
          }
          if (connected) return true;
          // The engine's tree answers for the page's own nodes; only a document made by script is walked up to.
          if (this.ownerDocument === g.document) return false;
        }
        var root = this.getRootNode();
        return !!root && root.nodeType === 9;
      },
      configurable: true,
    });
  }

  // ---- DOMException ----
  if (typeof g.DOMException !== 'function' || g.DOMException.INDEX_SIZE_ERR === undefined) {
    var codes = { IndexSizeError: 1, HierarchyRequestError: 3, WrongDocumentError: 4, InvalidCharacterError: 5,
      NoModificationAllowedError: 7, NotFoundError: 8, NotSupportedError: 9, InvalidStateError: 11, SyntaxError: 12,
      InvalidModificationError: 13, NamespaceError: 14, InvalidAccessError: 15, TypeMismatchError: 17,
      SecurityError: 18, NetworkError: 19, AbortError: 20, URLMismatchError: 21, QuotaExceededError: 22,
      TimeoutError: 23, InvalidNodeTypeError: 24, DataCloneError: 25, InUseAttributeError: 10 };
    var DOMException = function DOMException(message, name) {
      if (!(this instanceof DOMException)) throw new TypeError("Constructor DOMException requires 'new'");
      var text = message === undefined ? '' : String(message);
      var kind = name === undefined ? 'Error' : String(name);
      exceptionFields.set(this, { message: text, name: kind, code: codes[kind] || 0 });
      // The engine's own capture writes the trace only when a script reads it: most exceptions are caught and
      // dropped unread, and formatting every one costs more than making it.
      if (typeof Error.captureStackTrace === 'function') {
        Error.captureStackTrace(this, DOMException);
      } else {
        Object.defineProperty(this, 'stack', { value: new Error(text).stack, writable: true, configurable: true });
      }
    };
    // name, message and code are read through the prototype, and only from a real exception: the prototype
    // itself, or an object made from it, is refused.
    var exceptionFields = new WeakMap();
    var field = function (key) {
      return {
        get: function () {
          var fields = exceptionFields.get(this);
          if (!fields) throw new TypeError('Illegal invocation');
          return fields[key];
        },
        enumerable: true, configurable: true,
      };
    };
    DOMException.prototype = Object.create(Error.prototype, {
      constructor: { value: DOMException, writable: true, configurable: true },
      name: field('name'), message: field('message'), code: field('code'),
    });
    var constants = { INDEX_SIZE_ERR: 1, DOMSTRING_SIZE_ERR: 2, HIERARCHY_REQUEST_ERR: 3, WRONG_DOCUMENT_ERR: 4,
      INVALID_CHARACTER_ERR: 5, NO_DATA_ALLOWED_ERR: 6, NO_MODIFICATION_ALLOWED_ERR: 7, NOT_FOUND_ERR: 8,
      NOT_SUPPORTED_ERR: 9, INUSE_ATTRIBUTE_ERR: 10, INVALID_STATE_ERR: 11, SYNTAX_ERR: 12,
      INVALID_MODIFICATION_ERR: 13, NAMESPACE_ERR: 14, INVALID_ACCESS_ERR: 15, VALIDATION_ERR: 16,
      TYPE_MISMATCH_ERR: 17, SECURITY_ERR: 18, NETWORK_ERR: 19, ABORT_ERR: 20, URL_MISMATCH_ERR: 21,
      QUOTA_EXCEEDED_ERR: 22, TIMEOUT_ERR: 23, INVALID_NODE_TYPE_ERR: 24, DATA_CLONE_ERR: 25 };
    Object.keys(constants).forEach(function (name) {
      DOMException[name] = constants[name];
      DOMException.prototype[name] = constants[name];
    });
    g.DOMException = DOMException;
  }

  // ---- NodeFilter ----
  if (typeof g.NodeFilter === 'undefined') {
    g.NodeFilter = { SHOW_ALL: 0xFFFFFFFF, SHOW_ELEMENT: 0x1, SHOW_ATTRIBUTE: 0x2, SHOW_TEXT: 0x4,
      SHOW_CDATA_SECTION: 0x8, SHOW_PROCESSING_INSTRUCTION: 0x40, SHOW_COMMENT: 0x80, SHOW_DOCUMENT: 0x100,
      SHOW_DOCUMENT_TYPE: 0x200, SHOW_DOCUMENT_FRAGMENT: 0x400, FILTER_ACCEPT: 1, FILTER_REJECT: 2, FILTER_SKIP: 3 };
  }

  // ---- DOMRect ----
  function rectNumber(value) {
    var n = Number(value);
    return isNaN(n) ? 0 : n;
  }
  function rectClass(name, parent) {
    var ctor = function (x, y, width, height) {
      this.x = rectNumber(x);
      this.y = rectNumber(y);
      this.width = rectNumber(width);
      this.height = rectNumber(height);
    };
    Object.defineProperty(ctor, 'name', { value: name });
    ctor.prototype = Object.create(parent ? parent.prototype : Object.prototype, {
      constructor: { value: ctor, writable: true, configurable: true },
    });
    if (!parent) {
      Object.defineProperties(ctor.prototype, {
        left: { get: function () { return Math.min(this.x, this.x + this.width); }, configurable: true },
        right: { get: function () { return Math.max(this.x, this.x + this.width); }, configurable: true },
        top: { get: function () { return Math.min(this.y, this.y + this.height); }, configurable: true },
        bottom: { get: function () { return Math.max(this.y, this.y + this.height); }, configurable: true },
      });
      ctor.prototype.toJSON = function () {
        return { x: this.x, y: this.y, width: this.width, height: this.height, top: this.top, right: this.right,
          bottom: this.bottom, left: this.left };
      };
    }
    return ctor;
  }
  function addFromRect(ctor) {
    if (typeof ctor.fromRect === 'function') return;
    ctor.fromRect = function (other) {
      other = other || {};
      return new ctor(other.x, other.y, other.width, other.height);
    };
  }
  if (typeof g.DOMRectReadOnly === 'undefined') g.DOMRectReadOnly = rectClass('DOMRectReadOnly', null);
  if (typeof g.DOMRect === 'undefined') g.DOMRect = rectClass('DOMRect', g.DOMRectReadOnly);
  addFromRect(g.DOMRectReadOnly);
  addFromRect(g.DOMRect);

  // ---- DocumentFragment as a constructor ----
  var Fragment = g.DocumentFragment;
  if (!Fragment.__morva_constructs) {
    var FragmentCtor = function DocumentFragment() {
      var doc = g.document;
      if (doc && typeof doc.createDocumentFragment === 'function') return doc.createDocumentFragment();
      this.nodeType = 11;
      this.nodeName = '#document-fragment';
      this.childNodes = [];
    };
    FragmentCtor.prototype = Fragment.prototype;
    FragmentCtor.prototype.constructor = FragmentCtor;
    FragmentCtor.__morva_constructs = true;
    g.DocumentFragment = FragmentCtor;
  }

  // ---- Animations, which finish at once ----
  if (typeof g.KeyframeEffect === 'undefined') {
    g.KeyframeEffect = function KeyframeEffect(target, keyframes, options) {
      this.target = target === undefined ? null : target;
      var frames = keyframes === undefined || keyframes === null ? []
        : Array.isArray(keyframes) ? keyframes : [keyframes];
      this.__keyframes = frames.map(function (frame) { return Object.assign({}, frame); });
      this.__timing = typeof options === 'number' ? { duration: options } : Object.assign({}, options || {});
    };
    g.KeyframeEffect.prototype.getKeyframes = function () {
      return this.__keyframes.map(function (frame) { return Object.assign({}, frame); });
    };
    g.KeyframeEffect.prototype.getTiming = function () { return this.__timing; };
    g.KeyframeEffect.prototype.getComputedTiming = function () { return this.__timing; };
    g.KeyframeEffect.prototype.updateTiming = function (timing) { Object.assign(this.__timing, timing || {}); };
  }
  if (typeof g.Animation === 'undefined') {
    g.Animation = function Animation(effect) {
      var self = this;
      this.effect = effect === undefined ? null : effect;
      this.timeline = null;
      this.playState = 'finished';
      this.currentTime = 0;
      this.startTime = 0;
      this.playbackRate = 1;
      this.pending = false;
      this.finished = Promise.resolve(self);
      this.ready = Promise.resolve(self);
      this.onfinish = null;
      this.oncancel = null;
    };
    var AnimationProto = g.Animation.prototype;
    AnimationProto.cancel = function () { this.playState = 'idle'; };
    AnimationProto.finish = function () { this.playState = 'finished'; };
    AnimationProto.updatePlaybackRate = function (rate) { this.playbackRate = rate; };
    ['play', 'pause', 'reverse', 'commitStyles', 'persist'].forEach(function (name) {
      AnimationProto[name] = function () {};
    });
  }

  // ---- Document and DOMParser ----
  if (typeof g.Document === 'undefined') {
    var Document = function Document() {};
    Object.defineProperty(Document, Symbol.hasInstance, {
      value: function (value) { return value !== null && typeof value === 'object' && value.nodeType === 9; },
    });
    g.Document = Document;
    if (typeof g.HTMLDocument === 'undefined') g.HTMLDocument = Document;
  }
  if (g.window && typeof g.window === 'object' && g.window.Document === undefined) g.window.Document = g.Document;
  // HTML, the "initial" insertion mode: the mode a doctype puts a document in, 'quirks', 'limited-quirks' or
  // 'no-quirks'; no doctype at all is quirks. Identifiers compare ignoring ASCII case; an empty one counts as
  // missing.
  var QUIRKS_PUBLIC_PREFIXES = ['+//silmaril//dtd html pro v0r11 19970101//',
    '-//as//dtd html 3.0 aswedit + extensions//', '-//advasoft ltd//dtd html 3.0 aswedit + extensions//',
    '-//ietf//dtd html 2.0 level 1//', '-//ietf//dtd html 2.0 level 2//', '-//ietf//dtd html 2.0 strict level 1//',
    '-//ietf//dtd html 2.0 strict level 2//', '-//ietf//dtd html 2.0 strict//', '-//ietf//dtd html 2.0//',
    '-//ietf//dtd html 2.1e//', '-//ietf//dtd html 3.0//', '-//ietf//dtd html 3.2 final//', '-//ietf//dtd html 3.2//',
    '-//ietf//dtd html 3//', '-//ietf//dtd html level 0//', '-//ietf//dtd html level 1//',
    '-//ietf//dtd html level 2//', '-//ietf//dtd html level 3//', '-//ietf//dtd html strict level 0//',
    '-//ietf//dtd html strict level 1//', '-//ietf//dtd html strict level 2//', '-//ietf//dtd html strict level 3//',
    '-//ietf//dtd html strict//', '-//ietf//dtd html//', '-//metrius//dtd metrius presentational//',
    '-//microsoft//dtd internet explorer 2.0 html strict//', '-//microsoft//dtd internet explorer 2.0 html//',
    '-//microsoft//dtd internet explorer 2.0 tables//', '-//microsoft//dtd internet explorer 3.0 html strict//',
    '-//microsoft//dtd internet explorer 3.0 html//', '-//microsoft//dtd internet explorer 3.0 tables//',
    '-//netscape comm. corp.//dtd html//', '-//netscape comm. corp.//dtd strict html//',
    "-//o'reilly and associates//dtd html 2.0//", "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    '-//sq//dtd html 2.0 hotmetal + extensions//',
    '-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//',
    '-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//', '-//spyglass//dtd html 2.0 extended//',
    '-//sun microsystems corp.//dtd hotjava html//', '-//sun microsystems corp.//dtd hotjava strict html//',
    '-//w3c//dtd html 3 1995-03-24//', '-//w3c//dtd html 3.2 draft//', '-//w3c//dtd html 3.2 final//',
    '-//w3c//dtd html 3.2//', '-//w3c//dtd html 3.2s draft//', '-//w3c//dtd html 4.0 frameset//',
    '-//w3c//dtd html 4.0 transitional//', '-//w3c//dtd html experimental 19960712//',
    '-//w3c//dtd html experimental 970421//', '-//w3c//dtd w3 html//', '-//w3o//dtd w3 html 3.0//',
    '-//webtechs//dtd mozilla html 2.0//', '-//webtechs//dtd mozilla html//'];
  function startsWithAny(text, prefixes) {
    return prefixes.some(function (prefix) { return text.lastIndexOf(prefix, 0) === 0; });
  }
  D.documentModeOf = function (doctype) {
    if (!doctype) return 'quirks';
    var publicId = String(doctype.publicId || '').toLowerCase();
    var systemId = String(doctype.systemId || '').toLowerCase();
    var html401 = ['-//w3c//dtd html 4.01 frameset//', '-//w3c//dtd html 4.01 transitional//'];
    if (String(doctype.name).toLowerCase() !== 'html' || publicId === '-//w3o//dtd w3 html strict 3.0//en//' ||
        publicId === '-/w3c/dtd html 4.0 transitional/en' || publicId === 'html' ||
        systemId === 'http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd' ||
        startsWithAny(publicId, QUIRKS_PUBLIC_PREFIXES) || (systemId === '' && startsWithAny(publicId, html401))) {
      return 'quirks';
    }
    if (startsWithAny(publicId, ['-//w3c//dtd xhtml 1.0 frameset//', '-//w3c//dtd xhtml 1.0 transitional//']) ||
        (systemId !== '' && startsWithAny(publicId, html401))) {
      return 'limited-quirks';
    }
    return 'no-quirks';
  };
  // The doctype that markup starts with (after white space and comments), as its name and identifiers; null
  // without one.
  function leadingDoctype(markup) {
    var found = /^(?:\s|<!--[\s\S]*?-->)*<!doctype(?=[\s>])\s*([^\s>]*)([^>]*)>/i.exec(markup);
    if (!found) return null;
    var rest = found[2];
    var ids = /^\s*(public|system)\s*("[^"]*"|'[^']*')?\s*("[^"]*"|'[^']*')?/i.exec(rest);
    var unquote = function (text) { return text ? text.slice(1, -1) : ''; };
    var publicId = '';
    var systemId = '';
    if (ids && ids[1].toLowerCase() === 'public') {
      publicId = unquote(ids[2]);
      systemId = unquote(ids[3]);
    } else if (ids) {
      systemId = unquote(ids[2]);
    }
    return { name: found[1].toLowerCase(), publicId: publicId, systemId: systemId };
  }
  if (typeof g.DOMParser === 'undefined') {
    g.DOMParser = function DOMParser() {};
    g.DOMParser.prototype.parseFromString = function (markup, type) {
      if (String(type) !== 'text/html') {
        var xml = g.document.implementation.createDocument(null, null, null);
        xml.contentType = String(type);
        var holder = g.document.createElement('div');
        D.callNative('__morva_el_setInnerHTML', [holder.__node_id, String(markup)], undefined);
        var nodes = holder.childNodes;
        var taken = [];
        for (var n = 0; n < nodes.length; n++) taken.push(nodes[n]);
        taken.forEach(function (node) {
          xml.appendChild(node);
          D.setNodeDocument(node, xml);
        });
        return xml;
      }
      var doc = g.document.implementation.createHTMLDocument('');
      var body = doc.body;
      if (body && typeof body.__setInnerHTML === 'function') body.__setInnerHTML(String(markup));
      else if (body) D.callNative('__morva_el_setInnerHTML', [body.__node_id, String(markup)], undefined);
      // The document's doctype and mode are the markup's own.
      var declared = leadingDoctype(String(markup));
      if (doc.doctype) doc.removeChild(doc.doctype);
      if (declared) doc.insertBefore(makeDoctype(doc, declared.name, declared.publicId, declared.systemId),
        doc.firstChild);
      doc.compatMode = D.documentModeOf(declared) === 'quirks' ? 'BackCompat' : 'CSS1Compat';
      return doc;
    };
  }


  // ---- Processing instructions, doctypes and documents beyond the page's own ----
  var page = g.document;
  var ProcessingInstruction = g.ProcessingInstruction;
  var DocumentType = g.DocumentType;
  // XML's Name production, as far as one character class reaches.
  var xmlName = /^[A-Za-z_:\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u02FF\u0370-\u037D\u037F-\u1FFF\u200C\u200D\u2070-\u218F\u2C00-\u2FEF\u3001-\uD7FF\uF900-\uFDCF\uFDF0-\uFFFD][A-Za-z_:\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u02FF\u0370-\u037D\u037F-\u1FFF\u200C\u200D\u2070-\u218F\u2C00-\u2FEF\u3001-\uD7FF\uF900-\uFDCF\uFDF0-\uFFFD\-.0-9\u00B7\u0300-\u036F\u203F\u2040]*$/;
  function hiddenValue(object, name, value) {
    Object.defineProperty(object, name, { value: value, writable: true, configurable: true });
  }
  // A processing instruction is held in the tree as a comment (neither is rendered); its object carries the
  // target.
  function piClone() {
    var copy = makeProcessingInstruction(this.ownerDocument || page, this.target, this.data);
    return copy;
  }
  function makeProcessingInstruction(owner, target, data) {
    var node = page.createComment(data);
    if (!node) return null;
    Object.setPrototypeOf(node, ProcessingInstruction.prototype);
    node.nodeType = 7;
    node.nodeName = target;
    node.tagName = target;
    node.ownerDocument = owner;
    Object.defineProperty(node, 'target', { value: target, enumerable: true, configurable: true });
    node.cloneNode = piClone;
    return node;
  }
  if (page && typeof page.createProcessingInstruction !== 'function') {
    page.createProcessingInstruction = function (target, data) {
      target = String(target);
      data = String(data);
      if (!xmlName.test(target)) {
        throw D.errorFromText("InvalidCharacterError: The target '" + target + "' is not a valid name.");
      }
      if (data.indexOf('?>') >= 0) throw D.errorFromText("InvalidCharacterError: The data contains '?>'.");
      return makeProcessingInstruction(this, target, data);
    };
  }

  function doctypeClone() { return makeDoctype(this.ownerDocument, this.name, this.publicId, this.systemId); }
  function emptyList() { return D.nodeList([]); }
  // A doctype is held by its object alone: the tree keeps no doctype node.
  function makeDoctype(owner, name, publicId, systemId) {
    var node = Object.create(DocumentType.prototype);
    node.nodeType = 10;
    node.nodeName = name;
    node.name = name;
    node.publicId = publicId;
    node.systemId = systemId;
    node.ownerDocument = owner || null;
    node.nodeValue = null;
    node.textContent = null;
    node.__morva_fragment_parent = null;
    hiddenValue(node, '__listeners', Object.create(null));
    node.cloneNode = doctypeClone;
    return node;
  }
  Object.defineProperties(DocumentType.prototype, {
    parentNode: { get: function () { return this.__morva_fragment_parent || null; }, configurable: true },
    parentElement: { get: function () { return null; }, configurable: true },
    childNodes: { get: emptyList, configurable: true },
    firstChild: { get: function () { return null; }, configurable: true },
    lastChild: { get: function () { return null; }, configurable: true },
    nextSibling: {
      get: function () { return siblingIn(this, 1); }, configurable: true,
    },
    previousSibling: {
      get: function () { return siblingIn(this, -1); }, configurable: true,
    },
  });
  function siblingIn(node, step) {
    var parent = node.__morva_fragment_parent;
    var children = !parent ? [] : parent === page ? D.listItems(page.childNodes)
      : parent.__morva_fragment_children || [];
    var at = children.indexOf(node);
    return at < 0 ? null : children[at + step] || null;
  }
  DocumentType.prototype.hasChildNodes = function () { return false; };
  DocumentType.prototype.remove = function () {
    var parent = this.__morva_fragment_parent;
    if (parent && typeof parent.removeChild === 'function') parent.removeChild(this);
    else this.__morva_fragment_parent = null;
  };

  // Documents other than the page's: their children are held by a fragment node of the page's tree (a doctype,
  // which the tree cannot hold, by the document's object).
  var Document = function Document() {
    if (!(this instanceof Document)) throw new TypeError("Failed to construct 'Document': Please use 'new'.");
    return makeDocument(Document.prototype, 'application/xml');
  };
  Object.defineProperty(Document, Symbol.hasInstance, {
    value: function (value) {
      return value !== null && typeof value === 'object' && (value.nodeType === 9 ||
        Document.prototype.isPrototypeOf(value));
    },
  });
  Document.prototype = Object.create(Node.prototype, {
    constructor: { value: Document, writable: true, configurable: true },
  });
  tagged(Document.prototype, 'Document');
  var XMLDocument = function XMLDocument() { throw new TypeError('Illegal constructor'); };
  XMLDocument.prototype = Object.create(Document.prototype, {
    constructor: { value: XMLDocument, writable: true, configurable: true },
  });
  var HTMLDocument = function HTMLDocument() { throw new TypeError('Illegal constructor'); };
  HTMLDocument.prototype = Object.create(Document.prototype, {
    constructor: { value: HTMLDocument, writable: true, configurable: true },
  });
  tagged(XMLDocument.prototype, 'XMLDocument');
  tagged(HTMLDocument.prototype, 'HTMLDocument');
  Object.defineProperty(XMLDocument, Symbol.hasInstance, {
    value: function (value) { return XMLDocument.prototype.isPrototypeOf(value); },
  });
  Object.defineProperty(HTMLDocument, Symbol.hasInstance, {
    value: function (value) { return value === page || HTMLDocument.prototype.isPrototypeOf(value); },
  });
  var DP = Document.prototype;
  function elementChildren(docNode) {
    return D.listItems(docNode.childNodes).filter(function (child) { return child.nodeType === 1; });
  }
  Object.defineProperties(DP, {
    documentElement: { get: function () { return elementChildren(this)[0] || null; }, configurable: true },
    doctype: {
      get: function () {
        return (this.__morva_fragment_children || []).filter(function (c) { return c.nodeType === 10; })[0] || null;
      },
      configurable: true,
    },
    body: {
      get: function () {
        var root = this.documentElement;
        var list = root ? root.children : [];
        for (var i = 0; i < list.length; i++) if (list[i].tagName === 'BODY') return list[i];
        return null;
      },
      set: function (value) { D.setDocumentBody(this, value); },
      configurable: true,
    },
    head: {
      get: function () {
        var root = this.documentElement;
        var list = root ? root.children : [];
        for (var i = 0; i < list.length; i++) if (list[i].tagName === 'HEAD') return list[i];
        return null;
      },
      configurable: true,
    },
  });
  var copied = ['createElement', 'createElementNS', 'createTextNode', 'createComment', 'createDocumentFragment',
    'createProcessingInstruction', 'createEvent', 'createRange', 'createTreeWalker', 'createNodeIterator'];
  copied.forEach(function (name) {
    DP[name] = function () {
      var made = page[name].apply(this, arguments);
      if (made && typeof made === 'object' && 'ownerDocument' in made) {
        try { D.setNodeDocument(made, this); } catch (e) { /* a read-only owner stays */ }
      }
      // A new range starts collapsed at the start of the document that made it.
      if (name === 'createRange' && made && typeof made.setStart === 'function') made.setStart(this, 0);
      return made;
    };
  });
  // DOM, "createElement()": outside HTML documents the name keeps its case, and the element is an HTML one only
  // in a document whose content type is XHTML's; an XML document's has no namespace.
  var htmlCreateElement = DP.createElement;
  DP.createElement = function (localName) {
    if (this.contentType === 'text/html' || typeof D.createElementFromSnapshot !== 'function') {
      return htmlCreateElement.apply(this, arguments);
    }
    var name = String(localName);
    var id = g.__morva_doc_createElement(name);
    if (id === '' || id === null || id === undefined) return null;
    var namespace = this.contentType === 'application/xhtml+xml' ? 'http://www.w3.org/1999/xhtml' : null;
    D.namedNodes = (D.namedNodes || 0) + 1;
    var made = D.createElementFromSnapshot(id, name, 1, namespace, '', null);
    D.setNodeDocument(made, this);
    return made;
  };
  DP.createCDATASection = function (data) {
    if (this.contentType === 'text/html') {
      throw D.errorFromText('NotSupportedError: CDATA sections are not supported in HTML documents.');
    }
    data = String(data);
    if (data.indexOf(']]>') >= 0) throw D.errorFromText("InvalidCharacterError: The data contains ']]>'.");
    var node = page.createTextNode(data);
    Object.setPrototypeOf(node, g.CDATASection.prototype);
    node.nodeType = 4;
    node.nodeName = '#cdata-section';
    node.ownerDocument = this;
    return node;
  };
  if (page && typeof page.createCDATASection !== 'function') {
    page.createCDATASection = function () {
      throw D.errorFromText('NotSupportedError: CDATA sections are not supported in HTML documents.');
    };
  }
  // DOM, "adopt": the node leaves its parent and takes this document as its owner.
  function adoptNode(node) {
    if (node === null || typeof node !== 'object' || typeof node.nodeType !== 'number') {
      throw new TypeError("Failed to execute 'adoptNode' on 'Document': parameter 1 is not of type 'Node'.");
    }
    if (node.nodeType === 9) throw D.errorFromText('NotSupportedError: A document cannot be adopted.');
    // An attribute leaves its element.
    if (node.nodeType === 2 && node.ownerElement && typeof node.ownerElement.removeAttributeNode === 'function') {
      node.ownerElement.removeAttributeNode(node);
    }
    var parent = node.parentNode;
    if (parent && typeof parent.removeChild === 'function') parent.removeChild(node);
    else if (node.nodeType === 10) node.__morva_fragment_parent = null;
    D.setNodeDocument(node, this);
    return node;
  }
  DP.adoptNode = adoptNode;
  if (page && typeof page.adoptNode !== 'function') page.adoptNode = adoptNode;
  DP.importNode = function (node, deep) {
    var copy = node.cloneNode(!!deep);
    D.setNodeDocument(copy, this);
    return copy;
  };
  if (page && typeof page.importNode !== 'function') page.importNode = DP.importNode;
  DP.cloneNode = function (deep) {
    var copy = makeDocument(Object.getPrototypeOf(this), this.contentType);
    // A clone keeps the document's address, mode and encoding.
    var self = this;
    ['URL', 'documentURI', 'compatMode', 'characterSet', 'charset', 'inputEncoding'].forEach(function (name) {
      if (typeof self[name] === 'string') copy[name] = self[name];
    });
    if (deep) {
      D.listItems(this.childNodes).forEach(function (child) { copy.appendChild(copy.importNode(child, true)); });
    }
    return copy;
  };
  function makeDocument(proto, contentType) {
    var made = page.createDocumentFragment();
    Object.setPrototypeOf(made, proto);
    made.nodeType = 9;
    made.nodeName = '#document';
    made.ownerDocument = null;
    made.URL = 'about:blank';
    made.documentURI = 'about:blank';
    made.compatMode = 'CSS1Compat';
    made.characterSet = 'UTF-8';
    made.charset = 'UTF-8';
    made.inputEncoding = 'UTF-8';
    made.contentType = contentType;
    made.origin = page && page.location ? String(page.location.origin || 'null') : 'null';
    made.defaultView = null;
    made.location = null;
    delete made.cloneNode;
    // A document has no text of its own.
    ['textContent', 'nodeValue'].forEach(function (name) {
      Object.defineProperty(made, name, { get: function () { return null; }, set: function () {}, configurable: true });
    });
    return made;
  }
  var implementation = page && page.implementation;
  if (implementation) {
    implementation.createDocumentType = function (qualifiedName, publicId, systemId) {
      var name = String(qualifiedName);
      // A doctype's name may be anything but one with white space, a NUL or '>'.
      if (/[\t\n\f\r \0>]/.test(name)) throw D.errorFromText('InvalidCharacterError: The name is not a valid doctype name.');
      return makeDoctype(this && this.__morva_document || page, name, String(publicId), String(systemId));
    };
    // DOM, "createDocument()": an XML document, with its doctype and its document element when named.
    implementation.createDocument = function (namespace, qualifiedName, doctype) {
      var contentType = namespace === 'http://www.w3.org/1999/xhtml' ? 'application/xhtml+xml'
        : namespace === 'http://www.w3.org/2000/svg' ? 'image/svg+xml' : 'application/xml';
      if (doctype !== undefined && doctype !== null && (typeof doctype !== 'object' || doctype.nodeType !== 10)) {
        throw new TypeError("Failed to execute 'createDocument' on 'DOMImplementation': parameter 3 is not of type " +
          "'DocumentType'.");
      }
      var made = makeDocument(XMLDocument.prototype, contentType);
      // Only null stands for no name; undefined is the name "undefined".
      var name = qualifiedName === null ? '' : String(qualifiedName);
      var element = name === '' ? null : made.createElementNS(namespace, name);
      if (doctype) {
        // The doctype leaves the document it was in.
        var previous = doctype.parentNode;
        if (previous && typeof previous.removeChild === 'function') previous.removeChild(doctype);
        made.__morva_fragment_children = [doctype];
        doctype.__morva_fragment_parent = made;
        doctype.ownerDocument = made;
      }
      if (element) made.appendChild(element);
      return made;
    };
    var previousHtml = implementation.createHTMLDocument;
    implementation.createHTMLDocument = function (title) {
      var made = makeDocument(HTMLDocument.prototype, 'text/html');
      var doctype = makeDoctype(made, 'html', '', '');
      made.__morva_fragment_children = [doctype];
      doctype.__morva_fragment_parent = made;
      var html = made.createElement('html');
      var head = made.createElement('head');
      html.appendChild(head);
      if (title !== undefined) {
        var titleElement = made.createElement('title');
        titleElement.appendChild(made.createTextNode(String(title)));
        head.appendChild(titleElement);
      }
      html.appendChild(made.createElement('body'));
      made.appendChild(html);
      return made;
    };
    implementation.createHTMLDocument.__morva_previous = previousHtml;
  }
  g.Document = Document;
  g.XMLDocument = XMLDocument;
  g.HTMLDocument = HTMLDocument;
  if (g.window && typeof g.window === 'object') {
    g.window.Document = Document;
    g.window.XMLDocument = XMLDocument;
    g.window.HTMLDocument = HTMLDocument;
  }
  // What the script after this one (document_members.js) takes of its scope: it reads it from this global and
  // removes it.
  g.__morva_dom_interfaces_scope = { Node: Node, page: page, makeDoctype: makeDoctype };
})();
