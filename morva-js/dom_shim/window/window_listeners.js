// The window's listeners. With the window's listener natives they are kept natively, where the page's event
// dispatch reads them, and the window's own dispatchEvent and the script-side tree dispatch walk them through
// `__morva_dom.invokeWindowListeners`. Without the natives they are kept on the script side in
// `window.__morva_listeners`. A second registration of the same (type, listener, capture) is ignored, as the
// standard says.
(function () {
  'use strict';
  var g = globalThis;
  var w = g.window;
  var D = g.__morva_dom;
  if (!w || (typeof w !== 'object' && typeof w !== 'function') || !D || typeof D.addListener !== 'function') return;
  var rowsOf = g.__morva_window_listeners;
  var listenerOf = g.__morva_window_listener;
  // The symbols keying an event's slots and dispatch flags, shared by the engine's scripts.
  var S = g.__morva_event_slots;

  var eventMember = typeof g.__morva_event_member === 'function' ? g.__morva_event_member : null;
  function setMember(event, name, value) {
    try {
      if (eventMember) eventMember(event, name, value);
      else event[name] = value;
    } catch (e) {
      // A read-only member stays as it is.
    }
  }
  function report(type, e) {
    var message = e && e.message !== undefined ? e.message : String(e);
    var text = "[js:error] event listener for '" + type + "' threw: " + message;
    if (g.console && typeof g.console.error === 'function') g.console.error(text);
  }

  if (typeof w.addEventListener === 'function' && typeof rowsOf === 'function' && typeof listenerOf === 'function') {
    // Calls the window's listeners of the event's type whose capture flag passes `accepts`: capture ones first,
    // each phase in registration order, each only while still registered; a `once` one goes after its call.
    D.invokeWindowListeners = function (event, accepts) {
      var type = String(event.type);
      var rows;
      try {
        var text = rowsOf(type);
        // Most events pass a window with none of their type: its answer is read without the parser.
        if (text === '[]') return;
        rows = JSON.parse(String(text));
      } catch (e) {
        rows = [];
      }
      for (var i = 0; i < rows.length; i++) {
        var row = rows[i];
        if (!accepts({ capture: row[1] })) continue;
        var listener = listenerOf(type, row[0], row[1]);
        if (listener === undefined || listener === null) continue;
        setMember(event, 'currentTarget', w);
        var passive = passiveWindowListener(type, listener, row[1]);
        if (row[2]) w.removeEventListener(type, listener, { capture: row[1] });
        if (passive) setMember(event, S.inPassive, true);
        try {
          if (typeof listener === 'function') listener.call(w, event);
          else if (typeof listener.handleEvent === 'function') listener.handleEvent(event);
        } catch (e) {
          report(type, e);
        } finally {
          if (passive) setMember(event, S.inPassive, false);
        }
        if (event[S.immediateStopped]) return;
      }
    };
    // The natives keep each listener's capture and once flags; its passive flag and its abort signal are kept
    // here, for the registrations made through the window's own methods (the first registration of a listener
    // decides, as the natives ignore a second one).
    var windowEntries = Object.create(null);
    var entryOf = function (type, fn, capture) {
      var list = windowEntries[type];
      if (!list) return null;
      for (var k = 0; k < list.length; k++) if (list[k].fn === fn && list[k].capture === capture) return list[k];
      return null;
    };
    var dropEntry = function (type, fn, capture) {
      var list = windowEntries[type];
      var entry = entryOf(type, fn, capture);
      if (entry) list.splice(list.indexOf(entry), 1);
    };
    var passiveWindowListener = function (type, fn, capture) {
      var entry = entryOf(type, fn, capture);
      return !!(entry && entry.passive);
    };
    var windowAdd = w.addEventListener;
    var windowRemove = w.removeEventListener;
    var addToWindow = function addEventListener(type, fn, opts) {
      D.requireListenerArguments(arguments.length, 'addEventListener');
      if (fn !== null && fn !== undefined && typeof fn !== 'function' && typeof fn !== 'object') {
        throw new TypeError("Failed to execute 'addEventListener' on 'EventTarget': parameter 2 is not of type " +
          "'EventListener'.");
      }
      var options = D.listenerOptions(opts);
      if (fn === null || fn === undefined) return windowAdd.call(w, type, fn, opts);
      if (options.signal && options.signal.aborted) return undefined;
      var result = windowAdd.call(w, type, fn, opts);
      var name = String(type);
      if (entryOf(name, fn, options.capture) || (typeof fn !== 'function' && typeof fn !== 'object')) return result;
      var passive = options.passive === null ? D.passiveByDefault(w, name) : options.passive;
      (windowEntries[name] || (windowEntries[name] = [])).push({ fn: fn, capture: options.capture, passive: passive });
      if (options.signal) {
        options.signal.addEventListener('abort', function () {
          w.removeEventListener(name, fn, { capture: options.capture });
        });
      }
      return result;
    };
    var removeFromWindow = function removeEventListener(type, fn, opts) {
      D.requireListenerArguments(arguments.length, 'removeEventListener');
      var result = windowRemove.call(w, type, fn, opts);
      if (fn !== null && fn !== undefined) {
        dropEntry(String(type), fn, opts !== null && typeof opts === 'object' ? !!opts.capture : !!opts);
      }
      return result;
    };
    w.addEventListener = addToWindow;
    w.removeEventListener = removeFromWindow;
    if (g !== w && g.addEventListener === windowAdd) {
      g.addEventListener = addToWindow;
      g.removeEventListener = removeFromWindow;
    }
    w.dispatchEvent = function dispatchEvent(event) {
      if (!event || typeof event.type !== 'string') return true;
      // An event a script dispatches is not trusted.
      g.__morva_mark_trusted(event, false);
      if (event.target === null || event.target === undefined) setMember(event, 'target', w);
      setMember(event, 'eventPhase', 2);
      D.invokeWindowListeners(event, function () { return true; });
      setMember(event, 'currentTarget', null);
      setMember(event, 'eventPhase', 0);
      return !(event.defaultPrevented || event[S.prevented]);
    };
  } else {
    var nativeAdd = typeof w.addEventListener === 'function' ? w.addEventListener : null;
    var nativeRemove = typeof w.removeEventListener === 'function' ? w.removeEventListener : null;
    if (!(nativeAdd && nativeAdd.__morva_window_listener_wrapper === true)) {
      var add = function addEventListener(type, fn, opts) {
        if (typeof fn === 'function') D.addListener(w, '__morva_listeners', type, fn, opts);
        if (nativeAdd) return nativeAdd.apply(w, arguments);
      };
      var remove = function removeEventListener(type, fn, opts) {
        if (typeof fn === 'function') D.removeListener(w, '__morva_listeners', type, fn, opts);
        if (nativeRemove) return nativeRemove.apply(w, arguments);
      };
      add.__morva_window_listener_wrapper = true;
      remove.__morva_window_listener_wrapper = true;
      w.addEventListener = add;
      w.removeEventListener = remove;
      if (typeof w.dispatchEvent !== 'function') {
        w.dispatchEvent = function dispatchEvent(event) { return D.dispatchLocalEvent(w, w.__morva_listeners, event); };
      }
    }
  }

  // The window's event handler attributes: setting one adds the handler as a listener (a previous one leaves), and
  // a handler that returns false cancels the event.
  ['load', 'beforeunload', 'unload', 'pageshow', 'pagehide', 'resize', 'scroll', 'hashchange', 'popstate', 'message',
    'storage', 'online', 'offline', 'focus', 'blur'].forEach(function (type) {
    var name = 'on' + type;
    var own = Object.getOwnPropertyDescriptor(w, name);
    if (own && (own.get || own.set || own.configurable === false)) return;
    var handler = null;
    var listener = null;
    Object.defineProperty(w, name, {
      get: function () { return handler; },
      set: function (fn) {
        if (listener) w.removeEventListener(type, listener);
        handler = typeof fn === 'function' || (fn !== null && typeof fn === 'object') ? fn : null;
        listener = null;
        if (typeof handler !== 'function') return;
        var call = handler;
        listener = function (event) {
          var result = call.call(w, event);
          if (result === false && event && typeof event.preventDefault === 'function') event.preventDefault();
          return result;
        };
        w.addEventListener(type, listener);
      },
      enumerable: true, configurable: true,
    });
    if (own && own.value !== undefined) w[name] = own.value;
  });

  // A document object without listener methods of its own keeps its listeners the way elements do.
  var doc = g.document;
  if (doc && typeof doc === 'object' && typeof doc.addEventListener !== 'function') {
    doc.addEventListener = function addEventListener(type, fn, opts) {
      D.addListener(doc, '__listeners', type, fn, opts);
    };
    doc.removeEventListener = function removeEventListener(type, fn, opts) {
      D.removeListener(doc, '__listeners', type, fn, opts);
    };
    if (typeof doc.dispatchEvent !== 'function') {
      doc.dispatchEvent = function dispatchEvent(event) { return D.dispatchTreeEvent(doc, event); };
    }
  }

})();
