// The script half of the page runtime's event dispatch: the dispatcher walks the propagation path natively and,
// at each stop, asks these helpers to build the event, to set its phase and current target, and to call the
// listeners that page scripts keep on the current target's object.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom || (g.__morva_dom = {});
  var event = null;
  var current = null;

  function objectFor(kind, id) {
    if (kind === 'window') return g.window || g;
    if (kind === 'document') return g.document || null;
    if (kind !== 'node' || typeof D.getOrCreateElement !== 'function') return null;
    // A node whose element object cannot be made has no script listeners; its event still reaches the others.
    try {
      return D.getOrCreateElement(id);
    } catch (e) {
      return null;
    }
  }
  function set(object, name, value) {
    try {
      object[name] = value;
    } catch (e) {
      // A read-only member keeps its value.
    }
  }
  function storeOf(node) {
    if (!node || (typeof node !== 'object' && typeof node !== 'function')) return null;
    var store = node.__listeners;
    if (!store || typeof store !== 'object') store = node.__morva_listeners;
    return store && typeof store === 'object' ? store : null;
  }
  function report(type, e) {
    var message = e && e.message !== undefined ? e.message : String(e);
    var text = "[js:error] event listener for '" + type + "' threw: " + message;
    if (g.console && typeof g.console.error === 'function') g.console.error(text);
  }

  D.__dispatch = {
    begin: function (record) {
      var Family = typeof g[record.family] === 'function' ? g[record.family] : g.Event;
      var e = new Family(record.type, { bubbles: record.bubbles, cancelable: record.cancelable });
      var fields = record.fields;
      for (var name in fields) set(e, name, fields[name]);
      set(e, 'isTrusted', record.isTrusted);
      set(e, 'target', objectFor(record.targetKind, record.targetId));
      set(e, 'relatedTarget', record.relatedKind ? objectFor(record.relatedKind, record.relatedId) : null);
      event = e;
      current = null;
      return true;
    },
    phase: function (phase) { set(event, 'eventPhase', phase); },
    current: function (kind, id) {
      current = objectFor(kind, id);
      set(event, 'currentTarget', current);
    },
    currentTarget: function () { return current; },
    event: function () { return event; },
    // The listeners scripts keep on the current target, of the capture flag given, in registration order; a
    // listener removed meanwhile is not called, a `once` listener goes after its call.
    invoke: function (capture) {
      var live = storeOf(current);
      live = live && live[event.type];
      if (!Array.isArray(live) || live.length === 0) return;
      var entries = live.slice();
      for (var i = 0; i < entries.length; i++) {
        var entry = entries[i];
        if (!entry || typeof entry.fn !== 'function' || !!entry.capture !== capture || live.indexOf(entry) < 0) {
          continue;
        }
        try {
          entry.fn.call(current, event);
        } catch (e) {
          report(event.type, e);
        }
        if (entry.once) {
          var at = live.indexOf(entry);
          if (at >= 0) {
            live.splice(at, 1);
            if (typeof D.noteListener === 'function') D.noteListener(event.type, -1);
          }
        }
        if (event._immediateStopped) return;
      }
    },
    stopped: function () { return !!(event && (event._stopped || event._immediateStopped)); },
    immediatelyStopped: function () { return !!(event && event._immediateStopped); },
    prevented: function () { return !!(event && event.cancelable && (event.defaultPrevented || event._prevented)); },
    end: function () {
      set(event, 'currentTarget', null);
      set(event, 'eventPhase', 0);
      event = null;
      current = null;
    },
  };
})();
