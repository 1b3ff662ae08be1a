// The first half of the element objects of a page (element_objects.js goes on in this script's scope): the element
// natives each read by its own name, node ids as the natives take them, the listener storage and the two
// script-side dispatches, pointer-capture bookkeeping and the focus hand-over when a focused subtree is removed.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  // The symbols keying an event's slots and dispatch flags, shared by the engine's scripts.
  var S = g.__morva_event_slots;
  // Each symbol held in a variable of its own, so that a slot access costs no more than a named one.
  var sCurrentTarget = S.currentTarget, sDispatching = S.dispatching, sEventPhase = S.eventPhase,
    sImmediateStopped = S.immediateStopped, sInPassive = S.inPassive, sIsEvent = S.isEvent, sPrevented = S.prevented,
    sStopped = S.stopped, sUninitialized = S.uninitialized;
  var XHTML = 'http://www.w3.org/1999/xhtml';
  var RAW_TEXT_CONTEXTS = Object.create(null);
  ['script', 'style', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript', 'plaintext'].forEach(function (name) {
    RAW_TEXT_CONTEXTS[name] = true;
  });
  var SVG = 'http://www.w3.org/2000/svg';

  D.elementCache = D.elementCache || Object.create(null);
  D.pointerCapture = D.pointerCapture || Object.create(null);
  D.activePointers = D.activePointers || Object.create(null);

  // Each element native read by its own name: a global read by a name written in the code stays fast and still
  // sees a native put in place later, where a read by a computed name on the global object is slow.
  var nativeReaders = {
    __morva_el_appendChild: function () {
      return typeof __morva_el_appendChild === 'function' ? __morva_el_appendChild : null;
    },
    __morva_el_blur: function () {
      return typeof __morva_el_blur === 'function' ? __morva_el_blur : null;
    },
    __morva_el_childrenOf: function () {
      return typeof __morva_el_childrenOf === 'function' ? __morva_el_childrenOf : null;
    },
    __morva_el_click: function () {
      return typeof __morva_el_click === 'function' ? __morva_el_click : null;
    },
    __morva_el_cloneNode: function () {
      return typeof __morva_el_cloneNode === 'function' ? __morva_el_cloneNode : null;
    },
    __morva_el_contains: function () {
      return typeof __morva_el_contains === 'function' ? __morva_el_contains : null;
    },
    __morva_el_focus: function () {
      return typeof __morva_el_focus === 'function' ? __morva_el_focus : null;
    },
    __morva_el_getAttribute: function () {
      return typeof __morva_el_getAttribute === 'function' ? __morva_el_getAttribute : null;
    },
    __morva_el_getAttributeNames: function () {
      return typeof __morva_el_getAttributeNames === 'function' ? __morva_el_getAttributeNames : null;
    },
    __morva_el_getBoundingClientRect: function () {
      return typeof __morva_el_getBoundingClientRect === 'function' ? __morva_el_getBoundingClientRect : null;
    },
    __morva_el_getChecked: function () {
      return typeof __morva_el_getChecked === 'function' ? __morva_el_getChecked : null;
    },
    __morva_el_getClassName: function () {
      return typeof __morva_el_getClassName === 'function' ? __morva_el_getClassName : null;
    },
    __morva_el_getInnerHTML: function () {
      return typeof __morva_el_getInnerHTML === 'function' ? __morva_el_getInnerHTML : null;
    },
    __morva_el_getLayoutMetrics: function () {
      return typeof __morva_el_getLayoutMetrics === 'function' ? __morva_el_getLayoutMetrics : null;
    },
    __morva_el_getOuterHTML: function () {
      return typeof __morva_el_getOuterHTML === 'function' ? __morva_el_getOuterHTML : null;
    },
    __morva_el_getSelectionEnd: function () {
      return typeof __morva_el_getSelectionEnd === 'function' ? __morva_el_getSelectionEnd : null;
    },
    __morva_el_getSelectionStart: function () {
      return typeof __morva_el_getSelectionStart === 'function' ? __morva_el_getSelectionStart : null;
    },
    __morva_el_getSnapshot: function () {
      return typeof __morva_el_getSnapshot === 'function' ? __morva_el_getSnapshot : null;
    },
    __morva_el_getTextContent: function () {
      return typeof __morva_el_getTextContent === 'function' ? __morva_el_getTextContent : null;
    },
    __morva_el_getValue: function () {
      return typeof __morva_el_getValue === 'function' ? __morva_el_getValue : null;
    },
    __morva_el_hasAttribute: function () {
      return typeof __morva_el_hasAttribute === 'function' ? __morva_el_hasAttribute : null;
    },
    __morva_el_insertAdjacentHTML: function () {
      return typeof __morva_el_insertAdjacentHTML === 'function' ? __morva_el_insertAdjacentHTML : null;
    },
    __morva_el_insertBefore: function () {
      return typeof __morva_el_insertBefore === 'function' ? __morva_el_insertBefore : null;
    },
    __morva_el_isConnected: function () {
      return typeof __morva_el_isConnected === 'function' ? __morva_el_isConnected : null;
    },
    __morva_el_matches: function () {
      return typeof __morva_el_matches === 'function' ? __morva_el_matches : null;
    },
    __morva_el_nextElementSiblingOf: function () {
      return typeof __morva_el_nextElementSiblingOf === 'function' ? __morva_el_nextElementSiblingOf : null;
    },
    __morva_el_nextSiblingOf: function () {
      return typeof __morva_el_nextSiblingOf === 'function' ? __morva_el_nextSiblingOf : null;
    },
    __morva_el_parentOf: function () {
      return typeof __morva_el_parentOf === 'function' ? __morva_el_parentOf : null;
    },
    __morva_el_ancestorsOf: function () {
      return typeof __morva_el_ancestorsOf === 'function' ? __morva_el_ancestorsOf : null;
    },
    __morva_el_previousElementSiblingOf: function () {
      return typeof __morva_el_previousElementSiblingOf === 'function' ? __morva_el_previousElementSiblingOf : null;
    },
    __morva_el_previousSiblingOf: function () {
      return typeof __morva_el_previousSiblingOf === 'function' ? __morva_el_previousSiblingOf : null;
    },
    __morva_el_querySelector: function () {
      return typeof __morva_el_querySelector === 'function' ? __morva_el_querySelector : null;
    },
    __morva_el_querySelectorAll: function () {
      return typeof __morva_el_querySelectorAll === 'function' ? __morva_el_querySelectorAll : null;
    },
    __morva_el_remove: function () {
      return typeof __morva_el_remove === 'function' ? __morva_el_remove : null;
    },
    __morva_el_removeAttribute: function () {
      return typeof __morva_el_removeAttribute === 'function' ? __morva_el_removeAttribute : null;
    },
    __morva_el_removeChild: function () {
      return typeof __morva_el_removeChild === 'function' ? __morva_el_removeChild : null;
    },
    __morva_el_scrollIntoView: function () {
      return typeof __morva_el_scrollIntoView === 'function' ? __morva_el_scrollIntoView : null;
    },
    __morva_el_setAttribute: function () {
      return typeof __morva_el_setAttribute === 'function' ? __morva_el_setAttribute : null;
    },
    __morva_el_setClassName: function () {
      return typeof __morva_el_setClassName === 'function' ? __morva_el_setClassName : null;
    },
    __morva_el_setChecked: function () {
      return typeof __morva_el_setChecked === 'function' ? __morva_el_setChecked : null;
    },
    __morva_el_setInnerHTML: function () {
      return typeof __morva_el_setInnerHTML === 'function' ? __morva_el_setInnerHTML : null;
    },
    __morva_el_setScroll: function () {
      return typeof __morva_el_setScroll === 'function' ? __morva_el_setScroll : null;
    },
    __morva_el_setSelectionRange: function () {
      return typeof __morva_el_setSelectionRange === 'function' ? __morva_el_setSelectionRange : null;
    },
    __morva_el_setTextContent: function () {
      return typeof __morva_el_setTextContent === 'function' ? __morva_el_setTextContent : null;
    },
    __morva_el_setValue: function () {
      return typeof __morva_el_setValue === 'function' ? __morva_el_setValue : null;
    },
  };
  function call(name, args, neutral) {
    var read = nativeReaders[name];
    var fn = read ? read() : null;
    if (fn === null) return D.callNative(name, args, neutral);
    try {
      return fn.apply(undefined, args);
    } catch (e) {
      throw D.nativeError(e);
    }
  }
  function truthy(answer) { return answer === true || answer === 'true'; }
  // The elements whose click() is running.
  var clicking = new WeakSet();
  var disableable = { BUTTON: true, INPUT: true, SELECT: true, TEXTAREA: true, OPTGROUP: true, OPTION: true,
    FIELDSET: true };
  function isDisabledControl(el) {
    if (!disableable[el.tagName]) return false;
    try {
      return el.matches(':disabled');
    } catch (e) {
      return el.hasAttribute('disabled');
    }
  }
  // A node the engine knows: its id is a number (or, from a registry, a non-empty text).
  function hasId(node) {
    var id = node ? node.__node_id : undefined;
    return typeof id === 'number' || (typeof id === 'string' && id !== '');
  }
  // A node id as the natives take it: a number; a decimal text becomes its number, any other text (a
  // registry's id) stays as it is.
  function nodeIdOf(value) {
    if (typeof value === 'number') return value;
    var text = String(value);
    var n = +text;
    return text !== '' && n >>> 0 === n && String(n) === text ? n : text;
  }
  D.nodeIdOf = nodeIdOf;
  function isFragment(node) { return !!node && node.nodeType === 11 && Array.isArray(node.__morva_fragment_children); }
  // The element object of an id, given as a number or as its decimal text.
  function elementOf(id) {
    if (id === null || id === undefined) return null;
    var known = D.elementCache[id];
    if (known) return known;
    var text = String(id);
    return text === '' || text === 'null' ? null : D.getOrCreateElement(id);
  }
  function idsOf(answer) {
    if (answer === null || answer === undefined) return [];
    return String(answer).split(',').filter(function (piece) { return piece !== ''; });
  }
  function text(value) { return value === null || value === undefined ? '' : String(value); }
  function number(value) {
    var n = Number(value);
    return isFinite(n) ? n : 0;
  }

  function nodeList(nodes) { return D.nodeList(nodes); }

  // ---- Listeners and the two script-side dispatches ----

  // DOM, "flatten more": a boolean is the capture flag; a dictionary may add once, passive and an abort signal.
  D.listenerOptions = function (opts) {
    if (opts === null || typeof opts !== 'object') return { capture: !!opts, once: false, passive: null, signal: null };
    var signal = opts.signal;
    if (signal !== undefined && !(typeof g.AbortSignal === 'function' && signal instanceof g.AbortSignal)) {
      throw new TypeError("Failed to read the 'signal' property from 'AddEventListenerOptions': " +
        "The provided value is not of type 'AbortSignal'.");
    }
    var passive = opts.passive;
    return { capture: !!opts.capture, once: !!opts.once, passive: passive === undefined ? null : !!passive,
      signal: signal === undefined ? null : signal };
  };
  // DOM, "default passive value": touch and wheel listeners on the window, the document, its root element or its
  // body are passive unless the page says otherwise.
  var passiveByDefaultTypes = { touchstart: true, touchmove: true, wheel: true, mousewheel: true };
  D.passiveByDefault = passiveByDefault;
  function passiveByDefault(owner, type) {
    if (passiveByDefaultTypes[type] !== true) return false;
    if (owner === g.window || (owner && owner.nodeType === 9)) return true;
    var doc = owner && owner.ownerDocument;
    return !!doc && (owner === doc.documentElement || owner === doc.body);
  }
  D.__listenerCounts = D.__listenerCounts || Object.create(null);
  if (typeof D.noteListener !== 'function') {
    D.noteListener = function (type, delta) {
      var count = (D.__listenerCounts[type] || 0) + delta;
      D.__listenerCounts[type] = count < 0 ? 0 : count;
    };
  }
  if (typeof D.hasListenerOfType !== 'function') {
    D.hasListenerOfType = function (type) { return (D.__listenerCounts[type] || 0) > 0; };
  }
  // WebIDL: addEventListener and removeEventListener take a type and a callback (which may be null).
  D.requireListenerArguments = function (count, method) {
    if (count < 2) {
      throw new TypeError("Failed to execute '" + method + "' on 'EventTarget': 2 arguments required, but only " +
        count + ' present.');
    }
  };
  function captureOf(opts) { return opts !== null && typeof opts === 'object' ? !!opts.capture : !!opts; }
  // Adds a listener (a function, or an object whose handleEvent is called) to `owner[storeName]`, unless one with
  // the same type, callback and capture flag is there already or its abort signal has fired; the signal's abort
  // takes it out again.
  D.addListener = D.addListener || function (owner, storeName, type, fn, opts) {
    var options = D.listenerOptions(opts);
    if (fn === null || fn === undefined) return;
    if (typeof fn !== 'function' && typeof fn !== 'object') {
      throw new TypeError("Failed to execute 'addEventListener' on 'EventTarget': parameter 2 is not of type " +
        "'EventListener'.");
    }
    if (options.signal && options.signal.aborted) return;
    type = String(type);
    var store = owner[storeName];
    if (!store || typeof store !== 'object') store = owner[storeName] = Object.create(null);
    var list = store[type];
    if (!Array.isArray(list)) list = store[type] = [];
    for (var i = 0; i < list.length; i++) {
      if (list[i].fn === fn && list[i].capture === options.capture) return;
    }
    var passive = options.passive === null ? passiveByDefault(owner, type) : options.passive;
    var entry = { fn: fn, capture: options.capture, once: options.once, passive: passive };
    list.push(entry);
    D.noteListener(type, 1);
    if (options.signal) {
      options.signal.addEventListener('abort', function () {
        var current = store[type];
        var at = Array.isArray(current) ? current.indexOf(entry) : -1;
        if (at < 0) return;
        current.splice(at, 1);
        D.noteListener(type, -1);
      });
    }
  };
  D.removeListener = D.removeListener || function (owner, storeName, type, fn, opts) {
    var capture = captureOf(opts);
    type = String(type);
    var store = owner[storeName];
    var list = store && store[type];
    if (!Array.isArray(list)) return;
    for (var i = list.length - 1; i >= 0; i--) {
      if (list[i].fn === fn && list[i].capture === capture) {
        list.splice(i, 1);
        D.noteListener(type, -1);
        return;
      }
    }
  };
  function storeOf(node) {
    if (!node || (typeof node !== 'object' && typeof node !== 'function')) return null;
    // The window's listeners are kept natively when the page has its listener natives.
    if (node === g.window && typeof D.invokeWindowListeners === 'function') return null;
    var store = node.__listeners;
    if (!store || typeof store !== 'object') store = node.__morva_listeners;
    return store && typeof store === 'object' ? store : null;
  }
  // DOM, "inner invoke": an exception a listener throws is reported (the window's error event) and the dispatch
  // goes on.
  function reportListenerError(type, e) {
    var message = e && e.message !== undefined ? e.message : String(e);
    var text = "[js:error] event listener for '" + type + "' threw: " + message;
    if (g.console && typeof g.console.error === 'function') g.console.error(text);
    else if (g.__morva && typeof g.__morva.recordError === 'function') g.__morva.recordError(text, e);
    // An error event's own listeners are not reported again, so a throwing error listener cannot loop.
    if (type !== 'error' && g.__morva && typeof g.__morva.reportError === 'function') {
      try {
        g.__morva.reportError(e);
      } catch (ignored) {
        // A failing error handler does not stop the dispatch either.
      }
    }
  }
  // Calls one listener: a function with the node as `this`, an object through its handleEvent, read at each call.
  // A passive listener's preventDefault does nothing.
  function callListener(entry, node, event) {
    if (entry.passive) setFlag(event, sInPassive, true);
    try {
      if (typeof entry.fn === 'function') {
        entry.fn.call(node, event);
      } else {
        var handle = entry.fn.handleEvent;
        if (typeof handle !== 'function') throw new TypeError("The listener's handleEvent is not a function.");
        handle.call(entry.fn, event);
      }
    } finally {
      if (entry.passive) setFlag(event, sInPassive, false);
    }
  }
  // An Event's own members are the prototype's read-only accessors: the dispatch writes their slots.
  var eventMember = typeof g.__morva_event_member === 'function' ? g.__morva_event_member : null;
  function setMember(event, name, value) {
    try {
      if (eventMember) eventMember(event, name, value);
      else event[name] = value;
    } catch (e) {
      // A read-only member stays as it is.
    }
  }
  // The dispatch's own flags are members of the event keyed by the shared event symbols.
  function setFlag(event, name, value) {
    try {
      event[name] = value;
    } catch (e) {
      // A frozen event keeps its flags.
    }
  }
  // The members a dispatch moves at every step: the slots directly for an Event.
  function setCurrentTarget(event, node) {
    if (event[sIsEvent] === true) event[sCurrentTarget] = node;
    else setMember(event, 'currentTarget', node);
  }
  function setPhase(event, phase) {
    if (event[sIsEvent] === true) event[sEventPhase] = phase;
    else setMember(event, 'eventPhase', phase);
  }
  // Calls the entries of `store` for the event's type whose capture flag passes `accepts`, in registration order,
  // each only while it is still registered; a `once` entry goes after its call. Ends early when a listener stops
  // the event immediately.
  // HTML: `window.event` is the event whose listeners run, while they run.
  D.currentEvent = undefined;
  function invokeListeners(node, store, event, accepts) {
    var outer = D.currentEvent;
    // The window's listeners are kept natively when the page has its listener natives.
    if (node === g.window && typeof D.invokeWindowListeners === 'function') {
      D.currentEvent = event;
      try {
        D.invokeWindowListeners(event, accepts);
      } finally {
        D.currentEvent = outer;
      }
      return;
    }
    var live = store && store[event.type];
    if (!Array.isArray(live) || live.length === 0) return;
    // A phase passes a node whose entries it takes none of (the capture phase, mostly) without more ado.
    if (live.length === 1 && (!live[0] || !live[0].fn || !accepts(live[0]))) return;
    D.currentEvent = event;
    try {
      invokeEntries(node, live, event, accepts);
    } finally {
      D.currentEvent = outer;
    }
  }
  function invokeEntries(node, live, event, accepts) {
    var entries = live.slice();
    for (var i = 0; i < entries.length; i++) {
      var entry = entries[i];
      if (!entry || !entry.fn || !accepts(entry) || live.indexOf(entry) < 0) continue;
      // A once listener goes before it is called, so a dispatch from inside it does not call it again.
      if (entry.once) {
        live.splice(live.indexOf(entry), 1);
        D.noteListener(event.type, -1);
      }
      setCurrentTarget(event, node);
      try {
        callListener(entry, node, event);
      } catch (e) {
        reportListenerError(event.type, e);
      }
      if (event[sImmediateStopped]) return;
    }
  }
  function anyEntry() { return true; }
  function captureEntry(entry) { return !!entry.capture; }
  function bubbleEntry(entry) { return !entry.capture; }
  function notPrevented(event) { return !(event.defaultPrevented || event[sPrevented]); }

  // Dispatch at one target: every entry of the type, capture or not.
  if (typeof D.dispatchLocalEvent !== 'function') {
    D.dispatchLocalEvent = function (target, store, event) {
      if (!event || typeof event.type !== 'string') return true;
      if (event.target === null || event.target === undefined) setMember(event, 'target', target);
      invokeListeners(target, store, event, anyEntry);
      setMember(event, 'currentTarget', null);
      return notPrevented(event);
    };
  }
  // The element objects' own parentNode read, given by element_objects.js once their members exist.
  var elementParentRead;
  function setElementParentRead(read) { elementParentRead = read; }
  // The target and its ancestors, nearest first, as parentNode reads them. The stretch the engine's tree holds
  // comes in one native call; the parentNode walk goes on above it (the document above the root element, a
  // script-side fragment, a node whose parent read is its own).
  function nativeParentRead(node) {
    return node !== null && typeof node === 'object' && node.__node_id !== undefined && !node.__morva_fragment_parent &&
      node.__getParentNode === elementParentRead;
  }
  // The element objects of the last chain asked for: an id always names the same object, so the same chain's
  // text names the same objects, and repeated dispatches at one node make them once.
  var lastChain = '';
  var lastChainNodes = [];
  function chainNodes(ids) {
    if (typeof ids !== 'string' || ids === '') return [];
    if (ids === lastChain) return lastChainNodes;
    var pieces = ids.split(',');
    var nodes = [];
    for (var i = 0; i < pieces.length; i++) {
      var up = elementOf(pieces[i]);
      if (!up) return nodes;
      nodes.push(up);
    }
    lastChain = ids;
    lastChainNodes = nodes;
    return nodes;
  }
  function chainOf(target) {
    return nativeParentRead(target) ? call('__morva_el_ancestorsOf', [target.__node_id], null) : null;
  }
  // `chain` is the engine's ancestor chain of the target (chainOf's answer).
  function pathFrom(target, chain) {
    var path = [target];
    var node = target;
    if (chain !== null) {
      var ups = chainNodes(chain);
      for (var i = 0; i < ups.length; i++) {
        node = ups[i];
        path.push(node);
        if (!nativeParentRead(node)) break;
      }
    }
    for (node = node ? node.parentNode : null; node; node = node.parentNode) {
      if (path.indexOf(node) >= 0) break;
      path.push(node);
    }
    return path;
  }
  function ancestorPath(target) { return pathFrom(target, chainOf(target)); }
  D.ancestorPath = ancestorPath;
  // The path of the last tree dispatch, with the window and the document on it, kept with its target and the
  // engine's chain it came from. While the engine gives the same chain for the same target and that chain ends at
  // the document (above which nothing hangs), the path is the same: repeated dispatches at one node build it once.
  // The dispatch only reads the path.
  var keptPathTarget = null;
  var keptPathChain = '';
  var keptPath = null;
  function dispatchPath(target) {
    var chain = chainOf(target);
    var reusable = typeof chain === 'string' && chain !== '';
    if (reusable && keptPath !== null && target === keptPathTarget && chain === keptPathChain) return keptPath;
    var path = pathFrom(target, chain);
    // The document and the window are on the path of a node in the document only.
    var top = path[path.length - 1];
    var inDocument = top === g.document || top === g.window ||
      (top && top.nodeType !== 9 && top.isConnected === true && top.getRootNode() === g.document);
    if (inDocument && g.document && path.indexOf(g.document) < 0) path.push(g.document);
    if (inDocument && g.window && path.indexOf(g.window) < 0) path.push(g.window);
    if (reusable && top === g.document && g.document) {
      keptPathTarget = target;
      keptPathChain = chain;
      keptPath = path;
    } else {
      keptPath = null;
      keptPathTarget = null;
    }
    return path;
  }
  // Dispatch along the tree: capture from the window down to the target's parent, the target (capture entries,
  // then the others), then, for a bubbling event, back up. Stopping propagation ends the dispatch after the node
  // whose listener stopped it; stopping it immediately ends it at once.
  if (typeof D.dispatchTreeEvent !== 'function') {
    D.dispatchTreeEvent = function (target, event) {
      if (!event || typeof event.type !== 'string') return true;
      var path = dispatchPath(target);
      setMember(event, 'target', target);
      setFlag(event, sDispatching, true);
      var stopped = function () { return !!(event[sStopped] || event[sImmediateStopped]); };
      setPhase(event, 1);
      for (var i = path.length - 1; i >= 1 && !stopped(); i--) {
        invokeListeners(path[i], storeOf(path[i]), event, captureEntry);
      }
      if (!stopped()) {
        setPhase(event, 2);
        invokeListeners(target, storeOf(target), event, captureEntry);
        if (!event[sImmediateStopped]) invokeListeners(target, storeOf(target), event, bubbleEntry);
      }
      if (event.bubbles && !stopped()) {
        setPhase(event, 3);
        for (var j = 1; j < path.length && !stopped(); j++) {
          invokeListeners(path[j], storeOf(path[j]), event, bubbleEntry);
        }
      }
      setCurrentTarget(event, null);
      setPhase(event, 0);
      setFlag(event, sDispatching, false);
      // Once dispatched, the stop flags are cleared (DOM, "dispatch", last step).
      setFlag(event, sStopped, false);
      setFlag(event, sImmediateStopped, false);
      return notPrevented(event);
    };
  }

  // ---- Pointer capture ----

  function pointerKey(pointerId) { return String(Number(pointerId)); }
  function connected(id) {
    return id !== null && truthy(call('__morva_el_isConnected', [String(id)], true));
  }
  function namedError(text) { return D.errorFromText(text); }
  function settle(key) {
    var state = D.activePointers[key];
    if (!state) return [];
    var pending = Object.prototype.hasOwnProperty.call(D.pointerCapture, key) ? D.pointerCapture[key] : null;
    if (pending !== null && !connected(pending)) {
      delete D.pointerCapture[key];
      pending = null;
    }
    var events = [];
    if (pending !== state.current) {
      if (state.current !== null) {
        events.push({ type: 'lostpointercapture', target: connected(state.current) ? state.current : 'document' });
      }
      if (pending !== null) events.push({ type: 'gotpointercapture', target: pending });
      state.current = pending;
    }
    return events;
  }
  D.setPointerCapture = function (nodeId, pointerId) {
    var key = pointerKey(pointerId);
    var state = D.activePointers[key];
    if (!state) throw namedError('NotFoundError: Pointer is not active');
    var el = D.getOrCreateElement(nodeId);
    if (el && el.isConnected === false) throw namedError('InvalidStateError: Element is disconnected');
    if (state.buttons !== 0) {
      D.pointerCapture[key] = String(nodeId);
      state.explicitCapture = true;
    }
  };
  D.releasePointerCapture = function (nodeId, pointerId) {
    var key = pointerKey(pointerId);
    var state = D.activePointers[key];
    if (!state) throw namedError('NotFoundError: Pointer is not active');
    if (D.pointerCapture[key] === String(nodeId)) {
      delete D.pointerCapture[key];
      state.explicitCapture = false;
    }
  };
  D.beginPointerInput = function (pointerId, type, buttons, target, kind, x, y, button) {
    var key = pointerKey(pointerId);
    var state = D.activePointers[key];
    if (!state) {
      state = D.activePointers[key] =
        { current: null, buttons: 0, explicitCapture: false, touchTarget: null, last: null };
    }
    state.buttons = number(buttons);
    var events = settle(key);
    var given = target === null || target === undefined ? null : String(target);
    var touchDown = kind === 'touch' && type === 'pointerdown';
    if (touchDown) state.touchTarget = given;
    var effective = state.current !== null ? state.current : given;
    state.last = { x: x, y: y, button: button, buttons: state.buttons, kind: kind, id: Number(pointerId), type: type,
      target: effective, touchTarget: state.touchTarget };
    D.lastHostPointerInput = state.last;
    if (touchDown && given !== null) D.pointerCapture[key] = given;
    return { events: events, target: effective };
  };
  D.expireDetachedCaptures = function () {
    var out = [];
    Object.keys(D.activePointers).forEach(function (key) {
      var state = D.activePointers[key];
      if (state.current === null || connected(state.current)) return;
      settle(key).forEach(function (event) {
        var merged = {};
        var last = state.last || {};
        for (var name in last) merged[name] = last[name];
        for (var member in event) merged[member] = event[member];
        out.push(merged);
      });
    });
    return out;
  };
  D.endPointerInput = function (pointerId, kind) {
    var key = pointerKey(pointerId);
    delete D.pointerCapture[key];
    var events = settle(key);
    D.lastPointerUp = { id: Number(pointerId), kind: kind };
    if (kind === 'touch') delete D.activePointers[key];
    return events;
  };

  // ---- Focus hand-over when a focused subtree is removed ----

  function deliverFocusEvent(type, targetId, relatedId, bubbles) {
    var target = elementOf(targetId);
    if (!target || typeof g.Event !== 'function') return;
    var related = elementOf(relatedId);
    var event;
    if (typeof g.FocusEvent === 'function') {
      event = new g.FocusEvent(type, { bubbles: bubbles, cancelable: false, view: g.window || null,
        relatedTarget: related });
    } else {
      event = new g.Event(type, { bubbles: bubbles, cancelable: false });
      event.relatedTarget = related;
    }
    g.__morva_mark_trusted(event, true);
    D.dispatchTreeEvent(target, event);
  }
  D.flushRemovalFocus = function () {
    // Handlers may move focus again; a page that keeps doing so is cut off.
    for (var round = 0; round < 16; round++) {
      var rows;
      try {
        rows = JSON.parse(String(call('__morva_takeFocusEvents', [], '[]')));
      } catch (e) {
        rows = [];
      }
      if (!Array.isArray(rows) || rows.length === 0) return;
      rows.forEach(function (row) {
        if (!Array.isArray(row)) return;
        deliverFocusEvent(String(row[0]), row[1], row[2], false);
        deliverFocusEvent(row[0] === 'focus' ? 'focusin' : 'focusout', row[1], row[2], true);
      });
    }
  };
  D.beforeRemove = function (node) {
    var active = g.document ? g.document.activeElement : null;
    if (!active || !node) return;
    if (active === node || (typeof node.contains === 'function' && node.contains(active))) {
      if (typeof active.blur === 'function') active.blur();
      D.flushRemovalFocus();
    }
  };
  // What the script after this one (element_objects.js) takes of its scope: it reads it from this global and removes
  // it.
  g.__morva_element_objects_scope = { sDispatching: sDispatching, sUninitialized: sUninitialized, XHTML: XHTML,
    RAW_TEXT_CONTEXTS: RAW_TEXT_CONTEXTS, SVG: SVG, nativeReaders: nativeReaders, call: call, truthy: truthy,
    clicking: clicking, isDisabledControl: isDisabledControl, hasId: hasId, nodeIdOf: nodeIdOf, isFragment: isFragment,
    elementOf: elementOf, idsOf: idsOf, text: text, number: number, nodeList: nodeList,
    setElementParentRead: setElementParentRead, pointerKey: pointerKey };
})();
