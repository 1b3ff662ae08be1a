// A small document held in script that answers the element and document natives as the DOM bridge does (node ids
// as decimal text, id lists joined by ",", failures as "Name: message" texts thrown as plain errors), with a
// minimal `document` over it: the fixture the DOM shim's scripts are tested on.
(function () {
  'use strict';
  var g = globalThis;
  var nodes = Object.create(null);
  var nextId = 1;
  var log = g.__fixture_log = { submitted: [], focus: [] };

  function make(tag, type, text) {
    var node = { id: String(nextId++), tag: tag, type: type, attrs: new Map(), children: [], parent: null,
      text: text === undefined ? '' : String(text) };
    nodes[node.id] = node;
    return node;
  }
  function node(id) { return nodes[String(id)] || null; }
  function refuse(operation, parent, child) {
    throw new Error('HierarchyRequestError: ' + operation + ' failed for parent=' + parent + ' child=' + child);
  }
  function detach(child) {
    if (!child.parent) return;
    var siblings = child.parent.children;
    siblings.splice(siblings.indexOf(child), 1);
    child.parent = null;
  }
  function isAncestor(a, b) {
    for (var n = b; n; n = n.parent) if (n === a) return true;
    return false;
  }
  function insert(parent, child, before) {
    if (!parent || !child || isAncestor(child, parent)) refuse('insertBefore', parent && parent.id, child && child.id);
    detach(child);
    var at = before ? parent.children.indexOf(before) : -1;
    if (at < 0) parent.children.push(child);
    else parent.children.splice(at, 0, child);
    child.parent = parent;
    return child.id;
  }
  function textOf(n) {
    if (n.type === 3 || n.type === 8) return n.text;
    return n.children.map(textOf).join('');
  }
  function descendants(n, out) {
    n.children.forEach(function (c) {
      out.push(c);
      descendants(c, out);
    });
    return out;
  }
  function compound(text) {
    var parts = { tag: null, ids: [], classes: [] };
    var kind = 'tag';
    var current = '';
    function flush() {
      if (current === '') return;
      if (kind === 'tag') parts.tag = current.toLowerCase();
      else if (kind === 'id') parts.ids.push(current);
      else parts.classes.push(current);
      current = '';
    }
    for (var i = 0; i < text.length;) {
      var c = text.charAt(i);
      if (c === '\\') {
        var hex = /^[0-9a-fA-F]{1,6} ?/.exec(text.slice(i + 1));
        if (hex) {
          current += String.fromCodePoint(parseInt(hex[0], 16));
          i += 1 + hex[0].length;
        } else {
          current += text.charAt(i + 1);
          i += 2;
        }
        continue;
      }
      if (c === '.' || c === '#') {
        flush();
        kind = c === '.' ? 'class' : 'id';
        i++;
        continue;
      }
      current += c;
      i++;
    }
    flush();
    return parts;
  }
  function matches(n, selector) {
    if (n.type !== 1) return false;
    return String(selector).split(',').some(function (piece) {
      var p = compound(piece.trim());
      var classes = (n.attrs.get('class') || '').split(/\s+/);
      return (p.tag === null || p.tag === '*' || p.tag === n.tag) &&
        p.ids.every(function (id) { return n.attrs.get('id') === id; }) &&
        p.classes.every(function (c) { return classes.indexOf(c) >= 0; });
    });
  }
  function sibling(id, step, elementsOnly) {
    var n = node(id);
    if (!n || !n.parent) return null;
    var siblings = n.parent.children;
    for (var i = siblings.indexOf(n) + step; i >= 0 && i < siblings.length; i += step) {
      if (!elementsOnly || siblings[i].type === 1) return siblings[i].id;
    }
    return null;
  }
  function connected(n) {
    for (; n; n = n.parent) if (n === root) return true;
    return false;
  }

  var root = make('html', 1);
  var head = make('head', 1);
  var body = make('body', 1);
  insert(root, head);
  insert(root, body);

  var natives = {
    __morva_el_getSnapshot: function (id) {
      var n = node(id);
      if (!n) return '';
      var tag = n.type === 3 ? '#text' : n.type === 8 ? '#comment' : n.type === 11 ? '#document-fragment' : n.tag;
      var ns = n.type === 1 ? 'http://www.w3.org/1999/xhtml' : '';
      return tag + '|' + n.type + '|' + ns + '|' + (n.attrs.get('id') || '');
    },
    __morva_el_getTextContent: function (id) { var n = node(id); return n ? textOf(n) : ''; },
    __morva_el_setTextContent: function (id, text) {
      var n = node(id);
      if (!n) return;
      if (n.type === 3 || n.type === 8) {
        n.text = String(text);
        return;
      }
      n.children.slice().forEach(detach);
      insert(n, make('#text', 3, text));
    },
    __morva_el_getAttribute: function (id, name) {
      var n = node(id);
      return n && n.attrs.has(name) ? n.attrs.get(name) : null;
    },
    __morva_el_setAttribute: function (id, name, value) {
      var n = node(id);
      if (n) n.attrs.set(String(name), String(value));
    },
    __morva_el_removeAttribute: function (id, name) { var n = node(id); if (n) n.attrs.delete(String(name)); },
    __morva_el_hasAttribute: function (id, name) { var n = node(id); return !!n && n.attrs.has(String(name)); },
    __morva_el_getAttributeNames: function (id) {
      var n = node(id);
      return n ? Array.from(n.attrs.keys()).sort().join(',') : '';
    },
    __morva_el_getClassName: function (id) { var n = node(id); return n ? n.attrs.get('class') || '' : ''; },
    __morva_el_setClassName: function (id, text) { var n = node(id); if (n) n.attrs.set('class', String(text)); },
    __morva_el_parentOf: function (id) { var n = node(id); return n && n.parent ? n.parent.id : null; },
    __morva_el_ancestorsOf: function (id) {
      var ids = [];
      for (var n = node(id); n && n.parent; n = n.parent) ids.push(n.parent.id);
      return ids.join(',');
    },
    __morva_el_childrenOf: function (id) {
      var n = node(id);
      return n ? n.children.map(function (c) { return c.id; }).join(',') : '';
    },
    __morva_el_nextSiblingOf: function (id) { return sibling(id, 1, false); },
    __morva_el_previousSiblingOf: function (id) { return sibling(id, -1, false); },
    __morva_el_nextElementSiblingOf: function (id) { return sibling(id, 1, true); },
    __morva_el_previousElementSiblingOf: function (id) { return sibling(id, -1, true); },
    __morva_el_appendChild: function (parent, child) {
      var p = node(parent);
      var c = node(child);
      if (!p || !c || isAncestor(c, p)) refuse('appendChild', parent, child);
      return insert(p, c);
    },
    __morva_el_insertBefore: function (parent, child, reference) {
      return insert(node(parent), node(child), reference === '' || reference === 'null' ? null : node(reference));
    },
    __morva_el_removeChild: function (parent, child) {
      var c = node(child);
      if (!c || c.parent !== node(parent)) refuse('removeChild', parent, child);
      detach(c);
      return c.id;
    },
    __morva_el_remove: function (id) { var n = node(id); if (n) detach(n); },
    __morva_el_contains: function (id, other) {
      var a = node(id);
      var b = node(other);
      return !!a && !!b && isAncestor(a, b);
    },
    __morva_el_matches: function (id, selector) { var n = node(id); return !!n && matches(n, selector); },
    __morva_el_querySelector: function (id, selector) {
      var n = node(id);
      var found = n ? descendants(n, []).filter(function (d) { return matches(d, selector); })[0] : null;
      return found ? found.id : null;
    },
    __morva_el_querySelectorAll: function (id, selector) {
      var n = node(id);
      return n ? descendants(n, []).filter(function (d) { return matches(d, selector); })
        .map(function (d) { return d.id; }).join(',') : '';
    },
    __morva_el_isConnected: function (id) { var n = node(id); return !!n && connected(n); },
    __morva_el_getBoundingClientRect: function () { return '0,0,0,0'; },
    __morva_el_focus: function (id) { log.focus.push(String(id)); },
    __morva_takeFocusEvents: function () { return '[]'; },
    __morva_form_submit: function (id) { log.submitted.push(String(id)); },
    __morva_doc_createElement: function (tag) { return make(String(tag).toLowerCase(), 1).id; },
    __morva_doc_createTextNode: function (text) { return make('#text', 3, text).id; },
    __morva_doc_createComment: function (text) { return make('#comment', 8, text).id; },
    __morva_doc_createDocumentFragment: function () { return make('#document-fragment', 11).id; },
    __morva_doc_getElementById: function (htmlId) {
      var found = descendants(root, []).filter(function (n) { return n.attrs.get('id') === String(htmlId); })[0];
      return found ? found.id : null;
    },
  };
  Object.keys(natives).forEach(function (name) { g[name] = natives[name]; });

  function element(id) { return id === null ? null : g.__morva_dom.getOrCreateElement(id); }
  g.document = {
    nodeType: 9,
    __listeners: Object.create(null),
    activeElement: null,
    createElement: function (tag) { return element(natives.__morva_doc_createElement(tag)); },
    createTextNode: function (text) { return element(natives.__morva_doc_createTextNode(text)); },
    createComment: function (text) { return element(natives.__morva_doc_createComment(text)); },
    createDocumentFragment: function () { return element(natives.__morva_doc_createDocumentFragment()); },
    getElementById: function (htmlId) { return element(natives.__morva_doc_getElementById(htmlId)); },
  };
  Object.defineProperty(g.document, 'documentElement', { get: function () { return element(root.id); } });
  Object.defineProperty(g.document, 'body', { get: function () { return element(body.id); } });
  Object.defineProperty(g.document, 'head', { get: function () { return element(head.id); } });
  // Builds markup-free trees for tests: tree(['p', {id: 'x'}, 'text', ['b']]) under `parent`.
  g.__fixture_tree = function (shape, parent) {
    var built = typeof shape === 'string' ? g.document.createTextNode(shape) : g.document.createElement(shape[0]);
    if (Array.isArray(shape)) {
      var rest = shape.slice(1);
      if (rest.length && rest[0] !== null && typeof rest[0] === 'object' && !Array.isArray(rest[0])) {
        var attrs = rest.shift();
        Object.keys(attrs).forEach(function (name) { built.setAttribute(name, attrs[name]); });
      }
      rest.forEach(function (child) { g.__fixture_tree(child, built); });
    }
    if (parent) parent.appendChild(built);
    return built;
  };
})();
