// The page's one selection object, `document.getSelection()`: ranges a script added, or the selection the host
// set from the user's text selection (`__morva_document_selection.set` / `clear`).
(function () {
  'use strict';
  var g = globalThis;
  var doc = g.document;
  if (!doc || typeof doc !== 'object') return;
  var D = g.__morva_dom = g.__morva_dom || {};

  var state = { type: 'None', ranges: [], host: null };

  function body() { return doc.body || null; }
  function newRange() {
    if (typeof doc.createRange === 'function') return doc.createRange();
    if (typeof g.Range === 'function') return new g.Range();
    return null;
  }
  function typeFor(ranges) {
    if (ranges.length === 0) return 'None';
    return ranges.every(function (r) { return r.collapsed; }) ? 'Caret' : 'Range';
  }
  function childCount(node) {
    var children = node ? node.childNodes : null;
    return children && typeof children.length === 'number' ? children.length : 0;
  }
  function report(name) {
    if (typeof D.reportUnsupportedWebApi === 'function') {
      D.reportUnsupportedWebApi('document.getSelection().' + name, 'selection-range', 'partial',
        'Selection shim tracks ranges but does not mutate document text');
    }
  }
  function dispatchChange() {
    if (typeof g.Event !== 'function' || typeof doc.dispatchEvent !== 'function') return;
    doc.dispatchEvent(new g.Event('selectionchange', { bubbles: false, cancelable: false }));
  }

  var selection = {
    addRange: function (range) {
      if (!range) return;
      state.host = null;
      state.ranges.push(range);
      state.type = range.collapsed ? 'Caret' : 'Range';
    },
    removeRange: function (range) {
      state.ranges = state.ranges.filter(function (r) { return r !== range; });
      state.type = typeFor(state.ranges);
    },
    removeAllRanges: function () {
      state.host = null;
      state.ranges = [];
      state.type = 'None';
    },
    empty: function () { selection.removeAllRanges(); },
    collapse: function (node, offset) {
      var range = newRange();
      state.host = null;
      state.ranges = [];
      if (range) {
        range.setStart(node || body(), Number(offset) || 0);
        range.collapse(true);
        state.ranges.push(range);
      }
      state.type = 'Caret';
    },
    setPosition: function (node, offset) { selection.collapse(node, offset); },
    collapseToStart: function () {
      if (state.ranges.length === 0) return;
      var first = state.ranges[0];
      selection.collapse(first.startContainer, first.startOffset);
    },
    collapseToEnd: function () {
      if (state.ranges.length === 0) return;
      var last = state.ranges[state.ranges.length - 1];
      selection.collapse(last.endContainer, last.endOffset);
    },
    selectAllChildren: function (node) {
      var range = newRange();
      state.host = null;
      state.ranges = [];
      if (range) {
        range.selectNodeContents(node);
        state.ranges.push(range);
      }
      state.type = typeFor(state.ranges);
    },
    getRangeAt: function (index) {
      index = Number(index);
      if (state.host) {
        if (index !== 0) throw D.errorFromText('IndexSizeError: Selection range index out of bounds');
        var range = newRange();
        var anchor = state.host.anchorNode || body();
        var focus = state.host.focusNode || body();
        // The host's points are taken as it gives them (its offsets count text, not children).
        if (typeof D.placeRange === 'function') {
          D.placeRange(range, anchor, state.host.anchorOffset, focus, state.host.focusOffset);
        } else {
          range.setStart(anchor, state.host.anchorOffset);
          range.setEnd(focus, state.host.focusOffset);
        }
        return range;
      }
      if (!(index >= 0 && index < state.ranges.length) || Math.floor(index) !== index) {
        throw D.errorFromText('IndexSizeError: Selection range index out of bounds');
      }
      return state.ranges[index];
    },
    containsNode: function (node) {
      return state.ranges.some(function (r) {
        return r.startContainer === node || r.endContainer === node ||
          (r.startContainer && typeof r.startContainer.contains === 'function' && r.startContainer.contains(node));
      });
    },
    deleteFromDocument: function () { report('deleteFromDocument'); },
    toString: function () {
      if (state.host) return state.host.text;
      return state.ranges.map(function (r) { return String(r); }).join('');
    },
  };
  Object.defineProperties(selection, {
    type: { get: function () { return state.type; }, enumerable: true },
    rangeCount: { get: function () { return state.host ? 1 : state.ranges.length; }, enumerable: true },
    isCollapsed: {
      get: function () {
        if (state.host) return state.host.text === '';
        return state.ranges.length === 0 || (state.ranges.length === 1 && state.ranges[0].collapsed);
      },
      enumerable: true,
    },
    anchorNode: {
      get: function () {
        if (state.host) return state.host.anchorNode;
        return state.ranges.length ? state.ranges[0].startContainer : null;
      },
      enumerable: true,
    },
    anchorOffset: {
      get: function () {
        if (state.host) return state.host.anchorOffset;
        return state.ranges.length ? state.ranges[0].startOffset : 0;
      },
      enumerable: true,
    },
    focusNode: {
      get: function () {
        if (state.host) return state.host.focusNode;
        return state.ranges.length ? state.ranges[state.ranges.length - 1].endContainer : null;
      },
      enumerable: true,
    },
    focusOffset: {
      get: function () {
        if (state.host) return state.host.focusOffset;
        return state.ranges.length ? state.ranges[state.ranges.length - 1].endOffset : 0;
      },
      enumerable: true,
    },
  });

  doc.getSelection = function () { return selection; };
  if (g.window && typeof g.window === 'object') g.window.getSelection = doc.getSelection;
  else g.getSelection = doc.getSelection;

  g.__morva_document_selection = {
    set: function (text, anchorId, anchorOffset, focusId, focusOffset) {
      var element = D.getOrCreateElement || function () { return null; };
      state.host = {
        text: text === null || text === undefined ? '' : String(text),
        anchorNode: element(anchorId),
        anchorOffset: Number(anchorOffset) || 0,
        focusNode: element(focusId),
        focusOffset: Number(focusOffset) || 0,
      };
      state.ranges = [];
      state.type = state.host.text === '' ? 'Caret' : 'Range';
      dispatchChange();
    },
    clear: function () {
      state.host = null;
      state.ranges = [];
      state.type = 'None';
      dispatchChange();
    },
  };
})();
