// The page's `console`: every call's arguments joined into one text and sent to the native of its level
// (`__morva_console_log`, `__morva_console_warn`, `__morva_console_error`), which records and logs it.
(function () {
  'use strict';
  var g = globalThis;

  // A value as a browser console writes it: a string as it is at the top and quoted inside; an error with its
  // stack; arrays and plain objects as JSON-like text, three levels deep, "[Circular]" for a value inside itself;
  // an element as its tag; a function by its name.
  var toStringOf = Object.prototype.toString;
  function isError(value) {
    return value instanceof Error || toStringOf.call(value) === '[object Error]';
  }
  function keyText(key) { return /^[A-Za-z_$][\w$]*$/.test(key) ? key : JSON.stringify(key); }
  function inner(value, depth, seen) {
    if (typeof value === 'string') return "'" + value.replace(/\\/g, '\\\\').replace(/'/g, "\\'") + "'";
    return shown(value, depth, seen);
  }
  function shown(value, depth, seen) {
    if (value === null || value === undefined) return String(value);
    var type = typeof value;
    if (type === 'string') return value;
    if (type === 'symbol') return value.toString();
    if (type === 'bigint') return value.toString() + 'n';
    if (type === 'number') return Object.is(value, -0) ? '-0' : String(value);
    if (type !== 'object' && type !== 'function') return String(value);
    if (type === 'function') return value.name ? '[Function: ' + value.name + ']' : '[Function (anonymous)]';
    if (isError(value)) {
      var stack = value.stack;
      return typeof stack === 'string' && stack !== '' ? stack : String(value);
    }
    if (typeof value.nodeType === 'number' && typeof value.nodeName === 'string') {
      if (value.nodeType !== 1) return value.nodeName;
      var tag = '<' + String(value.localName || value.nodeName).toLowerCase();
      if (value.id) tag += ' id="' + value.id + '"';
      if (typeof value.className === 'string' && value.className) tag += ' class="' + value.className + '"';
      return tag + '>';
    }
    if (seen.indexOf(value) >= 0) return '[Circular]';
    var isArray = Array.isArray(value);
    var tagged = toStringOf.call(value);
    if (!isArray && tagged !== '[object Object]') {
      if (value instanceof Date) return isNaN(value.getTime()) ? 'Invalid Date' : value.toISOString();
      if (value instanceof RegExp) return String(value);
      if (typeof Map !== 'undefined' && value instanceof Map) {
        if (depth > 2) return '[Map]';
        var entries = [];
        seen.push(value);
        value.forEach(function (v, k) { entries.push(inner(k, depth + 1, seen) + ' => ' + inner(v, depth + 1, seen)); });
        seen.pop();
        return 'Map(' + value.size + ') {' + entries.join(', ') + '}';
      }
      if (typeof Set !== 'undefined' && value instanceof Set) {
        if (depth > 2) return '[Set]';
        var members = [];
        seen.push(value);
        value.forEach(function (v) { members.push(inner(v, depth + 1, seen)); });
        seen.pop();
        return 'Set(' + value.size + ') {' + members.join(', ') + '}';
      }
    }
    if (depth > 2) return isArray ? '[Array]' : '[Object]';
    var parts = [];
    seen.push(value);
    try {
      if (isArray) {
        for (var i = 0; i < value.length; i++) parts.push(inner(value[i], depth + 1, seen));
      } else {
        Object.keys(value).forEach(function (key) {
          parts.push(keyText(key) + ': ' + inner(value[key], depth + 1, seen));
        });
      }
    } finally {
      seen.pop();
    }
    if (isArray) return '[' + parts.join(', ') + ']';
    var proto = Object.getPrototypeOf(value);
    var name = proto && proto !== Object.prototype && proto.constructor && proto.constructor.name;
    return (name ? name + ' ' : '') + '{' + parts.join(', ') + '}';
  }
  function textOf(value) {
    try {
      return shown(value, 0, []);
    } catch (e) {
      return toStringOf.call(value);
    }
  }
  function joined(args, from) {
    var parts = [];
    for (var i = from; i < args.length; i++) parts.push(textOf(args[i]));
    return parts.join(' ');
  }
  function send(level, text) {
    var native = g['__morva_console_' + level];
    if (typeof native === 'function') native(text);
  }
  function sender(level) {
    return function () { send(level, joined(arguments, 0)); };
  }

  var console = {};
  ['log', 'info', 'debug', 'trace', 'dir', 'dirxml', 'table', 'group', 'groupCollapsed'].forEach(function (name) {
    console[name] = sender('log');
  });
  console.warn = sender('warn');
  console.error = sender('error');
  console.assert = function (condition) {
    if (condition) return;
    send('error', 'Assertion failed: ' + joined(arguments, 1));
  };
  ['groupEnd', 'count', 'countReset', 'time', 'timeEnd', 'timeLog', 'clear', 'profile', 'profileEnd']
    .forEach(function (name) { console[name] = function () {}; });
  g.console = console;
})();
