// The script half of the page runtime's event dispatch. The dispatcher walks the propagation path natively and
// calls the natively registered listeners itself; it asks these functions, whose handles it keeps, to build a
// record's event, to read the event's state, to name a stop's object, to call the listeners page scripts keep on
// a stop's object, and to close the event after its dispatch. The event's state crosses as bits (`state`), so
// that the dispatcher reads it once after the listeners of a stop ran rather than member by member at every stop,
// and `plan` tells it in one call which stops of a path it needs to visit at all.
// The pointer functions of the DOM shim are called through the same kept handles, each answering the JSON text
// of the shim's answer ('' when the page has no such function).
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom || (g.__morva_dom = {});

  // Events a page may never cancel, whatever the record says.
  var kUncancelable = { gotpointercapture: 1, lostpointercapture: 1, pointercancel: 1, touchcancel: 1,
    visibilitychange: 1, pagehide: 1, pageshow: 1 };

  // The element object of a node id, made when asked for; the document and the window as themselves.
  function objectFor(kind, id) {
    if (kind === 'window') return g.window || g;
    if (kind === 'document') return g.document || null;
    if (kind !== 'node' || typeof D.getOrCreateElement !== 'function') return null;
    try {
      return D.getOrCreateElement(id);
    } catch (e) {
      return null;
    }
  }
  // The object of a stop only when it exists already: an element without an object has no listeners on it.
  function existingObject(kind, id) {
    if (kind === 'node') {
      if (typeof D.knownElement === 'function') return D.knownElement(id) || null;
      return D.elementCache ? D.elementCache[id] || null : null;
    }
    if (kind === 'document') return g.document || null;
    return null;
  }
  // An Event's own members are read-only accessors over slots, which __morva_event_member writes.
  var eventMember = typeof g.__morva_event_member === 'function' ? g.__morva_event_member : null;
  // The symbols keying an event's slots and dispatch flags, shared by the engine's scripts.
  var S = g.__morva_event_slots;
  function set(object, name, value) {
    try {
      if (eventMember) eventMember(object, name, value);
      else object[name] = value;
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
  function family(type) {
    if (type === 'wheel') return 'WheelEvent';
    if (/^pointer|^gotpointer|^lostpointer/.test(type)) return 'PointerEvent';
    if (/^touch/.test(type)) return 'TouchEvent';
    if (/^drag|^drop$/.test(type)) return 'DragEvent';
    if (/^mouse|^click$|^dblclick$|^contextmenu$|^auxclick$/.test(type)) return 'MouseEvent';
    if (/^key/.test(type)) return 'KeyboardEvent';
    if (/^focus|^blur$/.test(type)) return 'FocusEvent';
    if (type === 'input' || type === 'beforeinput') return 'InputEvent';
    if (/^composition/.test(type)) return 'CompositionEvent';
    if (/^(copy|cut|paste)$/.test(type)) return 'ClipboardEvent';
    return 'Event';
  }
  function touchList(points, eventTarget, eventTargetId, onlyTarget) {
    var list = [];
    list.item = function (i) { return (i >= 0 && i < this.length) ? this[i] : null; };
    for (var i = 0; i < points.length; i++) {
      var p = points[i];
      if (onlyTarget && p.target !== eventTargetId) continue;
      var touch = { identifier: p.identifier, clientX: p.clientX, clientY: p.clientY, pageX: p.pageX, pageY: p.pageY,
        screenX: p.screenX, screenY: p.screenY, radiusX: p.radiusX, radiusY: p.radiusY, rotationAngle: 0,
        force: p.force, __target_node_id: p.target };
      var target = p.target === eventTargetId ? eventTarget : objectFor('node', p.target);
      if (target && typeof target === 'object') touch.target = target;
      list.push(touch);
    }
    return list;
  }
  function clipboardData() {
    var store = { 'text/plain': g.__morva_clipboard && typeof g.__morva_clipboard.getText === 'function'
      ? String(g.__morva_clipboard.getText()) : '' };
    // The plain text a listener put on the event (null while none did): a canceled cut writes it.
    var plain = null;
    var isPlain = function (type) { return /^text(\/plain)?$/i.test(String(type)); };
    var data = {
      getData: function (type) { return Object.prototype.hasOwnProperty.call(store, type) ? store[type] : ''; },
      setData: function (type, value) {
        store[String(type)] = String(value);
        if (isPlain(type)) plain = String(value);
      },
      clearData: function (type) {
        if (arguments.length === 0) store = {};
        else delete store[type];
        if (arguments.length === 0 || isPlain(type)) plain = null;
      },
      get types() { return Object.keys(store); },
    };
    Object.defineProperty(data, '__morvaPlainSet', { value: function () { return plain; } });
    return data;
  }
  // What `clipboardPlainText` answers for the event: the text a listener set, else null.
  function clipboardPlainText(e) {
    var data = e && e.clipboardData;
    return data && typeof data.__morvaPlainSet === 'function' ? data.__morvaPlainSet() : null;
  }
  // An event of a family that is not an Event (an object of its own) gets the methods that set the flags the
  // dispatch reads; an Event has them on its prototype.
  function installMethods(e) {
    set(e, 'preventDefault', function () {
      if (this.cancelable && !this[S.inPassive]) {
        this[S.prevented] = true;
        set(this, 'defaultPrevented', true);
      }
    });
    set(e, 'stopPropagation', function () { this[S.stopped] = true; });
    set(e, 'stopImmediatePropagation', function () {
      this[S.stopped] = true;
      this[S.immediateStopped] = true;
    });
  }

  function begin(text) {
    var r = JSON.parse(text);
    var type = r.type;
    var f = r.fields;
    var Family = typeof g[family(type)] === 'function' ? g[family(type)] : g.Event;
    var cancelable = r.cancelable && !kUncancelable[type];
    var e;
    try {
      e = new Family(type, { bubbles: r.bubbles, cancelable: cancelable });
    } catch (err) {
      e = new g.Event(type, { bubbles: r.bubbles, cancelable: cancelable });
    }
    set(e, 'type', type);
    set(e, 'bubbles', r.bubbles);
    set(e, 'cancelable', cancelable);
    set(e, 'defaultPrevented', false);
    e[S.prevented] = false;
    e[S.stopped] = false;
    e[S.immediateStopped] = false;
    set(e, 'view', g.window);
    set(e, 'detail', f.detail);
    set(e, 'timeStamp', typeof g.performance !== 'undefined' && typeof g.performance.now === 'function'
      ? g.performance.now() : Date.now());
    g.__morva_mark_trusted(e, r.isTrusted === true);
    if (e[S.isEvent] !== true) installMethods(e);
    var target = r.targetKind ? objectFor(r.targetKind, r.targetId) : null;
    set(e, 'target', target);
    if (type === 'pagehide' || type === 'pageshow') set(e, 'persisted', false);
    var mouse = r.mouse, pointer = r.pointer, touch = r.touch;
    if (mouse || pointer || touch || r.drag || type === 'keydown' || type === 'keyup') {
      set(e, 'ctrlKey', f.ctrlKey);
      set(e, 'shiftKey', f.shiftKey);
      set(e, 'altKey', f.altKey);
      set(e, 'metaKey', f.metaKey);
    }
    if (mouse || pointer || r.drag) {
      ['clientX', 'clientY', 'button', 'buttons', 'screenX', 'screenY', 'offsetX', 'offsetY', 'pageX', 'pageY',
        'movementX', 'movementY'].forEach(function (name) { set(e, name, f[name]); });
      set(e, 'x', f.clientX);
      set(e, 'y', f.clientY);
    }
    if (pointer) {
      ['pointerId', 'pointerType', 'isPrimary', 'width', 'height', 'pressure'].forEach(function (name) {
        set(e, name, f[name]);
      });
      ['tangentialPressure', 'tiltX', 'tiltY', 'twist'].forEach(function (name) { set(e, name, 0); });
    }
    if (touch) {
      if (r.touches.length === 0 && r.changedTouches.length === 0) {
        // A touch made from a pointer: one touch at the pointer, gone from the lists once it ends.
        var one = { identifier: f.pointerId - 2, target: target, clientX: f.clientX, clientY: f.clientY,
          pageX: f.pageX, pageY: f.pageY, screenX: f.clientX, screenY: f.clientY, radiusX: f.width * 0.5,
          radiusY: f.width * 0.5, rotationAngle: 0, force: 0.5 };
        var ended = type === 'touchend' || type === 'touchcancel';
        set(e, 'changedTouches', touchList([], target, r.targetId, false));
        e.changedTouches.push(one);
        set(e, 'touches', touchList([], target, r.targetId, false));
        if (!ended) e.touches.push(one);
        set(e, 'targetTouches', touchList([], target, r.targetId, false));
        if (!ended) e.targetTouches.push(one);
      } else {
        set(e, 'touches', touchList(r.touches, target, r.targetId, false));
        set(e, 'targetTouches', touchList(r.touches, target, r.targetId, true));
        set(e, 'changedTouches', touchList(r.changedTouches, target, r.targetId, false));
      }
    }
    if (type === 'wheel') {
      ['deltaX', 'deltaY', 'deltaZ', 'deltaMode'].forEach(function (name) { set(e, name, f[name]); });
    }
    if (/^transition(run|start|end|cancel)$/.test(type) || /^animation(start|end|cancel|iteration)$/.test(type)) {
      set(e, type.charAt(0) === 't' ? 'propertyName' : 'animationName', f.name);
      set(e, 'elapsedTime', f.elapsedTime);
      set(e, 'pseudoElement', f.pseudoElement);
    }
    if (type === 'beforeinput') {
      set(e, 'inputType', f.inputType);
      set(e, 'data', f.data === '' ? null : f.data);
    } else if (type === 'input') {
      set(e, 'inputType', f.inputType);
      set(e, 'data', f.data === '' ? null : f.data);
    } else if (/^composition(start|update|end)$/.test(type)) {
      set(e, 'data', f.data);
    }
    if (type === 'copy' || type === 'cut' || type === 'paste') {
      try {
        set(e, 'clipboardData', clipboardData());
      } catch (err) {
        // The event goes without its clipboard data.
      }
    }
    if (r.drag) {
      var transfer = null;
      if (r.dragData !== null && typeof D.getDragDataTransfer === 'function') {
        transfer = D.getDragDataTransfer(r.dragData);
      } else if (typeof g.DataTransfer !== 'undefined') {
        transfer = new g.DataTransfer();
      }
      set(e, 'dataTransfer', transfer);
    }
    if (type === 'keydown' || type === 'keyup') {
      set(e, 'key', f.key);
      set(e, 'code', f.code);
      set(e, 'keyCode', f.keyCode);
      set(e, 'which', f.keyCode);
      set(e, 'charCode', 0);
      set(e, 'location', 0);
      set(e, 'repeat', false);
      var modifiers = { Shift: f.shiftKey, Control: f.ctrlKey, Alt: f.altKey, Meta: f.metaKey };
      set(e, 'getModifierState', function (key) { return modifiers[key] === true; });
    }
    // focusin and focusout carry the related target as focus and blur do (the UI Events standard).
    if (/^(focus|blur|focusin|focusout)$/.test(type) || mouse || pointer || r.drag) {
      set(e, 'relatedTarget', r.relatedKind ? objectFor(r.relatedKind, r.relatedId) : null);
    }
    return e;
  }

  // Every change to a listener store goes through `noteListener`; counting the changes tells the dispatcher
  // when the stops it planned to visit may hold other listeners.
  var generation = 0;
  var planned = -1;
  var counted = null;
  if (typeof D.noteListener === 'function') {
    var note = D.noteListener;
    counted = function (type, delta) {
      generation++;
      return note.call(this, type, delta);
    };
    D.noteListener = counted;
  }

  // 1: propagation stopped, 2: immediate propagation stopped, 4: default prevented, 8: page scripts keep listeners
  // of the event's type somewhere (without the count, assumed), 16: a listener ran in this call, 32: a store
  // changed since the last `plan` (always, when the changes cannot be counted).
  // `listening` answers the bits of an event not built yet: 8 and 32 only.
  function listening(type) {
    var d = g.__morva_dom;
    var bits = 0;
    if (!d || typeof d.hasListenerOfType !== 'function' || d.hasListenerOfType(type)) bits |= 8;
    if (counted === null || D.noteListener !== counted || generation !== planned) bits |= 32;
    return bits;
  }
  function state(e) {
    var bits = listening(e.type);
    if (e[S.stopped] || e[S.immediateStopped]) bits |= 1;
    if (e[S.immediateStopped]) bits |= 2;
    if (e.cancelable && e[S.prevented]) bits |= 4;
    return bits;
  }

  // Which stops of a path hold listeners of an event type in their stores: `names` joins the stops' names
  // (node ids, 'document', '' for a stop without a store) with ','; the answer has one digit per stop, 1 for
  // capture listeners, 2 for others, 3 for both.
  function plan(type, names) {
    planned = generation;
    var list = names.split(',');
    var out = '';
    for (var i = 0; i < list.length; i++) {
      var name = list[i];
      var live = name === '' ? null : storeOf(existingObject(name === 'document' ? 'document' : 'node', name));
      live = live && live[type];
      var bits = 0;
      if (Array.isArray(live)) {
        for (var j = 0; j < live.length && bits !== 3; j++) {
          var entry = live[j];
          if (entry && typeof entry === 'object') bits |= entry.capture ? 1 : 2;
        }
      }
      out += bits;
    }
    return out;
  }

  // The listeners page scripts keep on a stop's object, of the capture flag given, in registration order, from a
  // snapshot: an entry removed meanwhile is not called, a `once` entry goes after its call, and a listener that
  // stops the event immediately ends the rest. Answers the event's state.
  function invoke(e, kind, id, capture, phase) {
    var node = existingObject(kind, id);
    var live = storeOf(node);
    live = live && live[e.type];
    if (!Array.isArray(live) || live.length === 0) return state(e);
    var ran = 0;
    var entries = live.slice();
    for (var i = 0; i < entries.length; i++) {
      if (e[S.immediateStopped]) break;
      var entry = entries[i];
      if (!entry || typeof entry !== 'object' || live.indexOf(entry) < 0 || !!entry.capture !== capture) continue;
      if (typeof entry.fn !== 'function') continue;
      if (!ran) {
        set(e, 'currentTarget', node);
        set(e, 'eventPhase', phase);
        ran = 16;
      }
      try {
        entry.fn.call(node, e);
      } catch (err) {
        report(e.type, err);
      }
      if (entry.once) {
        var at = live.indexOf(entry);
        if (at >= 0) {
          live.splice(at, 1);
          if (typeof D.noteListener === 'function') D.noteListener(e.type, -1);
        }
      }
    }
    return state(e) | ran;
  }

  function current(e, kind, id, phase) {
    var node = objectFor(kind, id);
    set(e, 'currentTarget', node);
    set(e, 'eventPhase', phase);
    return node;
  }

  function end(e) {
    set(e, 'currentTarget', null);
    set(e, 'eventPhase', 0);
  }

  function answer(value) { return value === undefined || value === null ? '' : JSON.stringify(value); }
  function shim(name) {
    var d = g.__morva_dom;
    return d && typeof d[name] === 'function' ? d : null;
  }
  var pointer = {
    expire: function () {
      var d = shim('expireDetachedCaptures');
      var events = d ? d.expireDetachedCaptures() : null;
      return Array.isArray(events) && events.length === 0 ? '' : answer(events);
    },
    lastUp: function () { return answer(g.__morva_dom && g.__morva_dom.lastPointerUp); },
    lastHost: function () { return answer(g.__morva_dom && g.__morva_dom.lastHostPointerInput); },
    begin: function (id, type, buttons, target, kind, x, y, button) {
      var d = shim('beginPointerInput');
      return d ? answer(d.beginPointerInput(id, type, buttons, target, kind, x, y, button)) : '';
    },
    end: function (id, kind) {
      var d = shim('endPointerInput');
      return d ? answer(d.endPointerInput(id, kind)) : '';
    },
  };

  D.__dispatch = { begin: begin, listening: listening, state: state, plan: plan, current: current, invoke: invoke,
    end: end, clipboardPlainText: clipboardPlainText, pointer: pointer };
})();
