// What page frameworks probe for beyond the DOM shim: `self`, query methods on created elements, a range
// placeholder, `performance`, the script side of the three observer families with the delivery entry points the
// page runtime calls, the media-query change entry point, placeholder element constructors, and last the window's
// copy of every global.
(function () {
  'use strict';
  var g = globalThis;
  var w = g.window;
  var doc = g.document;
  var R = g.__morva = g.__morva || {};
  var D = g.__morva_dom;

  // 1. self
  if (typeof g.self === 'undefined') g.self = g;
  if (w && typeof w.self === 'undefined') w.self = g.self;

  // 2. Created elements answer queries even where the shim gives them none.
  function withQueries(created) {
    if (created !== null && typeof created === 'object') {
      if (typeof created.querySelectorAll !== 'function') created.querySelectorAll = function () { return []; };
      if (typeof created.querySelector !== 'function') created.querySelector = function () { return null; };
    }
    return created;
  }
  if (doc && typeof doc.createElement === 'function') {
    var createElement = doc.createElement.bind(doc);
    doc.createElement = function () { return withQueries(createElement.apply(undefined, arguments)); };
  }
  if (doc && typeof doc.createElementNS === 'function') {
    var createElementNS = doc.createElementNS.bind(doc);
    doc.createElementNS = function () { return withQueries(createElementNS.apply(undefined, arguments)); };
  }

  // 3. Ranges
  if (doc && typeof doc.createRange !== 'function') {
    doc.createRange = function () {
      var noop = function () {};
      var range = {
        setStart: noop, setEnd: noop, collapse: noop, detach: noop, selectNode: noop, selectNodeContents: noop,
        commonAncestorContainer: doc.documentElement || doc.body,
        getBoundingClientRect: function () {
          return { x: 0, y: 0, width: 0, height: 0, top: 0, right: 0, bottom: 0, left: 0 };
        },
        getClientRects: function () { return []; },
      };
      range.cloneRange = function () { return range; };
      return range;
    };
  }

  // 4. performance
  if (typeof g.performance === 'undefined') g.performance = { now: function () { return Date.now(); } };

  function report(prefix, e) {
    var message = e && e.message !== undefined ? e.message : e;
    if (g.console && typeof g.console.error === 'function') g.console.error(prefix + ' ' + message);
  }
  function nodeIdOf(target) {
    // The document has no node id; the observer natives name it "document".
    if (doc && target === doc && (target.__node_id === undefined || target.__node_id === null)) return 'document';
    return target && target.__node_id !== undefined && target.__node_id !== null ? String(target.__node_id) : '';
  }
  function nodeObject(id) {
    if (id === undefined || id === null || id === '') return null;
    if (id === 'document') return doc || null;
    return D && typeof D.getOrCreateElement === 'function' ? D.getOrCreateElement(String(id)) : null;
  }
  function nodeListOf(ids) {
    var nodes = (Array.isArray(ids) ? ids : []).map(nodeObject).filter(function (n) { return n !== null; });
    nodes.item = function (index) { return index >= 0 && index < nodes.length ? nodes[index] : null; };
    return nodes;
  }
  function entriesOf(entries) {
    if (typeof entries === 'string') {
      try {
        entries = JSON.parse(entries);
      } catch (e) {
        return [];
      }
    }
    return Array.isArray(entries) ? entries : [];
  }
  function observerFamily() {
    var byId = new Map();
    return {
      each: function (fn) { Array.from(byId.values()).forEach(fn); },
      add: function (observer) { byId.set(String(observer._id), observer); },
      remove: function (observer) { byId.delete(String(observer._id)); },
      get: function (id) { return byId.get(String(id)); },
    };
  }
  function sizes(rect) {
    var size = { inlineSize: rect && rect.width ? rect.width : 0, blockSize: rect && rect.height ? rect.height : 0 };
    return [size];
  }
  var native = g.__morva_native;

  if (typeof native !== 'undefined') {
    // 5. Observers over the observer natives (installed on `__morva_native` just after this script).
    var mutations = observerFamily();
    // DOM, "MutationRecord": made only by the observers.
    var MutationRecord = function MutationRecord() { throw new TypeError('Illegal constructor'); };
    Object.defineProperty(MutationRecord.prototype, Symbol.toStringTag, { value: 'MutationRecord', configurable: true });
    var staticNodes = function (ids) {
      var nodes = (Array.isArray(ids) ? ids : []).map(nodeObject).filter(function (n) { return n !== null; });
      return D && typeof D.nodeList === 'function' ? D.nodeList(nodes) : nodeListOf(ids);
    };
    var convertRecord = function (record) {
      record = record || {};
      var out = Object.create(MutationRecord.prototype);
      out.type = record.type === undefined || record.type === null ? '' : String(record.type);
      out.target = nodeObject(record.target);
      out.addedNodes = staticNodes(record.addedNodes);
      out.removedNodes = staticNodes(record.removedNodes);
      out.previousSibling = nodeObject(record.previousSibling);
      out.nextSibling = nodeObject(record.nextSibling);
      out.attributeName = record.attributeName === undefined ? null : record.attributeName;
      out.attributeNamespace = null;
      // The tree names attributes by qualified name; one set with a namespace is named by its local name.
      if (out.attributeName !== null && out.target && D && typeof D.attributeParts === 'function') {
        var parts = D.attributeParts(out.target, String(out.attributeName), true);
        out.attributeName = parts.localName;
        out.attributeNamespace = parts.namespace;
      }
      out.oldValue = record.oldValue === undefined || record.oldValue === null ? null : String(record.oldValue);
      return out;
    };
    var isNode = function (target) {
      if (!target || typeof target !== 'object') return false;
      return target === doc || target.__node_id !== undefined || (typeof g.Node === 'function' && target instanceof g.Node);
    };
    // DOM, "observe(target, options)": the options that imply their kind, then the refusals.
    var observeOptions = function (options) {
      var o = options === undefined || options === null ? {} : options;
      var filter = o.attributeFilter === undefined ? null : Array.prototype.map.call(o.attributeFilter, String);
      var attributes = o.attributes === undefined ? undefined : !!o.attributes;
      var characterData = o.characterData === undefined ? undefined : !!o.characterData;
      if ((o.attributeOldValue !== undefined || filter !== null) && attributes === undefined) attributes = true;
      if (o.characterDataOldValue !== undefined && characterData === undefined) characterData = true;
      var fail = function (why) {
        throw new TypeError("Failed to execute 'observe' on 'MutationObserver': " + why);
      };
      if (!o.childList && !attributes && !characterData) {
        fail("The options object must set at least one of 'attributes', 'characterData', or 'childList' to true.");
      }
      if (o.attributeOldValue && !attributes) fail("'attributeOldValue' needs 'attributes' to be true.");
      if (filter !== null && !attributes) fail("'attributeFilter' needs 'attributes' to be true.");
      if (o.characterDataOldValue && !characterData) fail("'characterDataOldValue' needs 'characterData' to be true.");
      return {
        childList: !!o.childList, attributes: !!attributes, characterData: !!characterData, subtree: !!o.subtree,
        attributeOldValue: !!o.attributeOldValue, characterDataOldValue: !!o.characterDataOldValue,
        attributeFilter: filter,
      };
    };
    g.MutationObserver = function MutationObserver(callback) {
      if (!(this instanceof MutationObserver)) {
        throw new TypeError("Failed to construct 'MutationObserver': Please use the 'new' operator.");
      }
      if (typeof callback !== 'function') {
        throw new TypeError("Failed to construct 'MutationObserver': The callback provided as parameter 1 is not a function.");
      }
      this._callback = callback;
      this._id = g.__morva_native.createMutationObserver();
      mutations.add(this);
    };
    g.MutationObserver.prototype.observe = function (target, options) {
      if (!isNode(target)) {
        throw new TypeError("Failed to execute 'observe' on 'MutationObserver': parameter 1 is not of type 'Node'.");
      }
      var checked = observeOptions(options);
      // A disconnected observer that observes again is delivered to again.
      mutations.add(this);
      g.__morva_native.mutObObserve(this._id, nodeIdOf(target), JSON.stringify(checked));
    };
    g.MutationObserver.prototype.disconnect = function () {
      g.__morva_native.mutObDisconnect(this._id);
      mutations.remove(this);
    };
    g.MutationObserver.prototype.takeRecords = function () {
      try {
        var records = JSON.parse(g.__morva_native.mutObTakeRecords(this._id));
        return Array.isArray(records) ? records.map(convertRecord) : [];
      } catch (e) {
        return [];
      }
    };
    g.MutationRecord = MutationRecord;
    // DOM, "notify mutation observers": queued as a microtask by the change that queued the first record; each
    // observer with records gets them, in the order the observers were made, one failing callback reported
    // without stopping the rest.
    R.deliverMutations = function () {
      g.__morva_native.mutObDeliveryRan();
      mutations.each(function (observer) {
        var records = observer.takeRecords();
        if (records.length === 0 || typeof observer._callback !== 'function') return;
        try {
          observer._callback.call(observer, records, observer);
        } catch (e) {
          if (typeof R.reportError === 'function') R.reportError(e);
          else report('[MutationObserver]', e);
        }
      });
    };
    R.fireMutationObservers = function (entries) {
      entriesOf(entries).forEach(function (entry) {
        var observer = entry ? mutations.get(entry.id) : undefined;
        if (!observer || typeof observer._callback !== 'function') return;
        try {
          observer._callback.call(observer, entriesOf(entry.records).map(convertRecord), observer);
        } catch (e) {
          report('[MutationObserver]', e);
        }
      });
    };

    g.__morva_media_queries = new Map();
    R.fireMediaQueryChange = function (id, matches) {
      var queries = g.__morva_media_queries;
      var list = queries.get(id);
      if (list === undefined) list = queries.get(String(id));
      if (list === undefined) list = queries.get(Number(id));
      if (list === undefined) return;
      list.matches = matches;
      if (!Array.isArray(list._listeners)) return;
      list._listeners.forEach(function (listener) {
        try {
          listener({ matches: matches, media: list.media });
        } catch (e) {
          report('[matchMedia]', e);
        }
      });
    };

    var elementOf = function (id) {
      return D && typeof D.getOrCreateElement === 'function' ? D.getOrCreateElement(String(id)) : String(id);
    };
    var resizes = observerFamily();
    g.ResizeObserver = function ResizeObserver(callback) {
      this._callback = callback;
      this._id = g.__morva_native.createResizeObserver();
      resizes.add(this);
    };
    g.ResizeObserver.prototype.observe = function (target) {
      g.__morva_native.resizeObObserve(this._id, nodeIdOf(target));
    };
    g.ResizeObserver.prototype.unobserve = function (target) {
      g.__morva_native.resizeObUnobserve(this._id, nodeIdOf(target));
    };
    g.ResizeObserver.prototype.disconnect = function () {
      g.__morva_native.resizeObDisconnect(this._id);
      resizes.remove(this);
    };
    R.fireResizeObservers = function (entries) {
      entriesOf(entries).forEach(function (entry) {
        var observer = entry ? resizes.get(entry.id) : undefined;
        if (!observer || typeof observer._callback !== 'function') return;
        var records = entriesOf(entry.records).map(function (record) {
          record = record || {};
          return { target: elementOf(record.target), contentRect: record.contentRect,
            contentBoxSize: sizes(record.contentRect),
            borderBoxSize: sizes(record.contentRect), devicePixelContentBoxSize: sizes(record.contentRect) };
        });
        try {
          observer._callback.call(observer, records, observer);
        } catch (e) {
          report('[ResizeObserver]', e);
        }
      });
    };

    var intersections = observerFamily();
    g.IntersectionObserver = function IntersectionObserver(callback, options) {
      var o = options || {};
      var threshold = typeof o.threshold === 'number' ? [o.threshold] : Array.isArray(o.threshold) ? o.threshold : [0];
      var margin = parseFloat(o.rootMargin);
      this._callback = callback;
      this._id = g.__morva_native.createIntersectionObserver(JSON.stringify(threshold), isNaN(margin) ? 0 : margin);
      intersections.add(this);
    };
    g.IntersectionObserver.prototype.observe = function (target) {
      g.__morva_native.intersectionObObserve(this._id, nodeIdOf(target));
    };
    g.IntersectionObserver.prototype.unobserve = function (target) {
      g.__morva_native.intersectionObUnobserve(this._id, nodeIdOf(target));
    };
    g.IntersectionObserver.prototype.disconnect = function () {
      g.__morva_native.intersectionObDisconnect(this._id);
      intersections.remove(this);
    };
    R.fireIntersectionObservers = function (entries) {
      entriesOf(entries).forEach(function (entry) {
        var observer = entry ? intersections.get(entry.id) : undefined;
        if (!observer || typeof observer._callback !== 'function') return;
        // The natives name each target by its node id; the callback gets the element itself.
        var records = entriesOf(entry.records).map(function (record) {
          record = record || {};
          var out = {};
          Object.keys(record).forEach(function (key) { out[key] = record[key]; });
          out.target = elementOf(record.target);
          return out;
        });
        try {
          observer._callback.call(observer, records, observer);
        } catch (e) {
          report('[IntersectionObserver]', e);
        }
      });
    };
  } else {
    // 6. No natives: observers that never report.
    var noop = function () {};
    g.MutationObserver = function MutationObserver() {};
    g.MutationObserver.prototype.observe = noop;
    g.MutationObserver.prototype.disconnect = noop;
    g.MutationObserver.prototype.takeRecords = function () { return []; };
    g.__morva_media_queries = new Map();
    R.fireMediaQueryChange = noop;
    g.ResizeObserver = function ResizeObserver() {};
    g.ResizeObserver.prototype.observe = noop;
    g.ResizeObserver.prototype.disconnect = noop;
    g.ResizeObserver.prototype.unobserve = noop;
    if (typeof g.IntersectionObserver === 'undefined') {
      g.IntersectionObserver = function IntersectionObserver() {};
      g.IntersectionObserver.prototype.observe = noop;
      g.IntersectionObserver.prototype.disconnect = noop;
      g.IntersectionObserver.prototype.unobserve = noop;
    }
  }

  // 7. Placeholder element constructors
  ['HTMLIFrameElement', 'HTMLElement', 'HTMLInputElement', 'HTMLTextAreaElement', 'HTMLSelectElement',
    'HTMLFormElement', 'HTMLAnchorElement', 'HTMLButtonElement', 'HTMLImageElement', 'HTMLDivElement',
    'HTMLSpanElement', 'HTMLParagraphElement', 'Node', 'Element', 'Text', 'Comment', 'DocumentFragment']
    .forEach(function (name) {
      if (typeof g[name] === 'undefined') {
        var ctor = function () {};
        Object.defineProperty(ctor, 'name', { value: name });
        g[name] = ctor;
      }
      if (w && w !== g && w[name] === undefined) w[name] = g[name];
    });

  // 8. The window's copy of every global; a getter that throws (the storage of an opaque origin) is left alone.
  if (w) {
    Object.getOwnPropertyNames(g).forEach(function (name) {
      try {
        if (w[name] === undefined) w[name] = g[name];
      } catch (e) {
        // Reading the global threw: the window keeps none.
      }
    });
  }
})();
