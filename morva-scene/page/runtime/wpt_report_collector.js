// Collects the results of a web-platform-tests harness page and emits them as one report at completion.
(function () {
  'use strict';
  var g = globalThis;
  if (g.__morvaWptCollectorInstalled) return;
  if (typeof g.add_result_callback !== 'function' || typeof g.add_completion_callback !== 'function') {
    throw new Error('upstream testharness callback API is unavailable');
  }
  if (typeof g.setup === 'function') g.setup({ output: false });
  g.__morvaWptCollectorInstalled = true;

  function now() {
    return g.performance && typeof g.performance.now === 'function' ? g.performance.now() : Date.now();
  }
  // Texts are kept as they are: the report is JSON text, in which a surrogate that is not half of a pair is written
  // as its escape, so subtest names that hold one still match the names the page gave.
  function clean(text) {
    if (text === null || text === undefined) return null;
    return String(text);
  }
  var subtestNames = ['pass', 'fail', 'timeout', 'notrun', 'precondition-failed'];
  var harnessNames = ['ok', 'error', 'timeout', 'precondition-failed'];
  function statusName(names, code) {
    return typeof code === 'number' && code >= 0 && code < names.length && Math.floor(code) === code ? names[code]
                                                                                                      : 'unknown';
  }

  var started = now();
  var lastResult = started;
  var subtests = [];
  g.add_result_callback(function (test) {
    var at = now();
    var duration = typeof test.duration === 'number' && isFinite(test.duration) ? test.duration
                                                                               : Math.max(0, at - lastResult);
    lastResult = at;
    subtests.push({
      name: clean(test.name) || '',
      status: statusName(subtestNames, test.status),
      status_code: test.status,
      message: clean(test.message),
      stack: clean(test.stack),
      duration_ms: duration,
      phase_code: test.phase,
      cleanup_count: test.cleanup_callbacks && typeof test.cleanup_callbacks.length === 'number'
                         ? test.cleanup_callbacks.length : 0,
    });
  });
  var completed = false;
  g.add_completion_callback(function (tests, status) {
    if (completed) return;
    completed = true;
    var ended = now();
    var prompt = g.__morvaUnhandledPrompt;
    g.__morvaWptComplete = true;
    var harness = prompt ? { status: 'error', status_code: 1, message: clean(prompt.message), stack: clean(prompt.stack) }
                         : { status: statusName(harnessNames, status && status.status),
                             status_code: status ? status.status : null,
                             message: clean(status && status.message), stack: clean(status && status.stack) };
    g.__morva_wpt_emit(JSON.stringify({
      schema_version: 1,
      status: 'complete',
      subtests: subtests,
      harness: harness,
      duration_ms: Math.max(0, ended - started),
    }));
  });
})();
