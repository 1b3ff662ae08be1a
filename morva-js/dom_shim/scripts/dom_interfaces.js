// The DOM's interface objects that page libraries probe: the node interfaces and their prototype chain with the
// node-type constants, `EventTarget`, a full `DOMException`, `NodeFilter`, `DOMRect`, animations that finish at
// once, `Document` and `DOMParser`.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};

  function iface(name, parent) {
    var ctor = g[name];
    if (typeof ctor !== 'function') {
      ctor = function () {};
      Object.defineProperty(ctor, 'name', { value: name });
      ctor.prototype = Object.create(parent ? parent.prototype : Object.prototype, {
        constructor: { value: ctor, writable: true, configurable: true },
      });
      g[name] = ctor;
    } else if (parent && ctor.prototype && !(ctor.prototype instanceof parent) && ctor.prototype !== parent.prototype) {
      Object.setPrototypeOf(ctor.prototype, parent.prototype);
    }
    return ctor;
  }

  // ---- EventTarget ----
  if (typeof g.EventTarget === 'undefined') {
    var EventTarget = function EventTarget() { this.__listeners = Object.create(null); };
    EventTarget.prototype.addEventListener = function (type, fn, opts) {
      D.addListener(this, '__listeners', type, fn, opts);
    };
    EventTarget.prototype.removeEventListener = function (type, fn, opts) {
      D.removeListener(this, '__listeners', type, fn, opts);
    };
    EventTarget.prototype.dispatchEvent = function (event) {
      return D.dispatchLocalEvent(this, this.__listeners, event);
    };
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
      var proto = el && D.prototypeForElement(el.tagName, el.nodeType, el.namespaceURI);
      var current = el && Object.getPrototypeOf(el);
      if (proto && (current === Object.prototype || current === HTMLElement.prototype)) {
        Object.setPrototypeOf(el, proto);
      }
    });
  }

  var nodeTypes = { ELEMENT_NODE: 1, ATTRIBUTE_NODE: 2, TEXT_NODE: 3, CDATA_SECTION_NODE: 4,
    PROCESSING_INSTRUCTION_NODE: 7, COMMENT_NODE: 8, DOCUMENT_NODE: 9, DOCUMENT_TYPE_NODE: 10,
    DOCUMENT_FRAGMENT_NODE: 11 };
  var positions = { DOCUMENT_POSITION_DISCONNECTED: 1, DOCUMENT_POSITION_PRECEDING: 2, DOCUMENT_POSITION_FOLLOWING: 4,
    DOCUMENT_POSITION_CONTAINS: 8, DOCUMENT_POSITION_CONTAINED_BY: 16, DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC: 32 };
  Object.keys(nodeTypes).forEach(function (name) {
    Node[name] = nodeTypes[name];
    Node.prototype[name] = nodeTypes[name];
  });
  Object.keys(positions).forEach(function (name) { Node[name] = positions[name]; });

  function hasId(node) { return !!node && typeof node.__node_id === 'string' && node.__node_id !== ''; }
  function defineProto(name, value) {
    if (!Object.prototype.hasOwnProperty.call(Node.prototype, name)) {
      Object.defineProperty(Node.prototype, name, { value: value, writable: true, configurable: true });
    }
  }
  defineProto('compareDocumentPosition', function (other) {
    if (other === this) return 0;
    if (hasId(this) && hasId(other)) {
      return Number(D.callNative('__morva_el_compareDocumentPosition', [this.__node_id, other.__node_id], 33)) || 0;
    }
    return 33;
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
      get: function () {
        if (this === g.document || this === g.window) return true;
        if (!hasId(this)) return false;
        return D.callNative('__morva_el_isConnected', [this.__node_id], false) === true;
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
      TimeoutError: 23, DataCloneError: 25 };
    var DOMException = function DOMException(message, name) {
      if (!(this instanceof DOMException)) throw new TypeError("Constructor DOMException requires 'new'");
      var text = message === undefined ? '' : String(message);
      var kind = name === undefined ? 'Error' : String(name);
      Object.defineProperty(this, 'message', { value: text, writable: true, configurable: true });
      Object.defineProperty(this, 'name', { value: kind, writable: true, configurable: true });
      Object.defineProperty(this, 'code', { value: codes[kind] || 0, writable: true, configurable: true });
      Object.defineProperty(this, 'stack', { value: new Error(text).stack, writable: true, configurable: true });
    };
    DOMException.prototype = Object.create(Error.prototype, {
      constructor: { value: DOMException, writable: true, configurable: true },
    });
    var constants = { INDEX_SIZE_ERR: 1, HIERARCHY_REQUEST_ERR: 3, WRONG_DOCUMENT_ERR: 4, NOT_FOUND_ERR: 8,
      NOT_SUPPORTED_ERR: 9, INVALID_STATE_ERR: 11, SYNTAX_ERR: 12, NAMESPACE_ERR: 14, INVALID_ACCESS_ERR: 15,
      SECURITY_ERR: 18, NETWORK_ERR: 19, ABORT_ERR: 20, QUOTA_EXCEEDED_ERR: 22, TIMEOUT_ERR: 23, DATA_CLONE_ERR: 25 };
    Object.keys(constants).forEach(function (name) { DOMException[name] = constants[name]; });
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
  if (typeof g.DOMParser === 'undefined') {
    g.DOMParser = function DOMParser() {};
    g.DOMParser.prototype.parseFromString = function (markup) {
      var doc = g.document.implementation.createHTMLDocument('');
      var body = doc.body;
      if (body && typeof body.__setInnerHTML === 'function') body.__setInnerHTML(String(markup));
      else if (body) D.callNative('__morva_el_setInnerHTML', [body.__node_id, String(markup)], undefined);
      return doc;
    };
  }

  if (typeof g.__morva_syncWindowGlobalsToGlobalThis === 'function') g.__morva_syncWindowGlobalsToGlobalThis();
})();
