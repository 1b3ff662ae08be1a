// The page's `console`: every call's arguments joined into one text and sent to the native of its level
// (`__morva_console_log`, `__morva_console_warn`, `__morva_console_error`), which records and logs it.
(function () {
  'use strict';
  var g = globalThis;

  function textOf(value) {
    try {
      return String(value);
    } catch (e) {
      return Object.prototype.toString.call(value);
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
