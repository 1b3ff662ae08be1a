// The host API, section 4: the vault (the passkey module comes with it), files, shell commands and child processes.
  // ---- host.vault: installed for every app; the native gate checks the capability ----
  function vaultKey(key) {
    return String(key || '');
  }

  root.host.vault = {
    get: function (key) {
      return asyncCall('vault', 'get', { key: vaultKey(key) });
    },
    put: function (key, value) {
      return asyncCall('vault', 'put', { key: vaultKey(key), value: value === null || value === undefined ? '' : String(value) });
    },
    delete: function (key) {
      return asyncCall('vault', 'delete', { key: vaultKey(key) });
    },
    listKeys: function () {
      return asyncCall('vault', 'listKeys', {});
    },
  };

  // ---- host.fs: text files under the app's roots and grants, and the desktop's pickers ----
  function fsPathArgs(path) {
    return { path: String(path || '') };
  }

  root.host.fs = {
    readTextFile: function (path) {
      return asyncCall('fs', 'readTextFile', fsPathArgs(path));
    },
    writeTextFile: function (path, contents) {
      return asyncCall('fs', 'writeTextFile', {
        path: String(path || ''),
        contents: String(contents == null ? '' : contents),
      });
    },
    listDir: function (path) {
      return asyncCall('fs', 'listDir', fsPathArgs(path));
    },
    pickOpenTextFile: function (options) {
      return asyncCall('fs', 'pickOpenTextFile', options || {});
    },
    pickSaveTextFile: function (options) {
      return asyncCall('fs', 'pickSaveTextFile', options || {});
    },
  };

  // ---- host.shell: one run to its end, polled as a job so that a slow program does not hold the page ----
  var SHELL_POLL_MS = 40;

  root.host.shell = {
    exec: function (options) {
      if (typeof setInterval !== 'function') return asyncCall('shell', 'exec', options || {});
      return new Promise(function (resolve, reject) {
        var job;
        try {
          job = call('shell', 'execStart', options || {});
        } catch (error) {
          reject(error);
          return;
        }
        var timer = setInterval(function () {
          var answer;
          try {
            answer = call('shell', 'execPoll', { id: job.id });
          } catch (error) {
            clearInterval(timer);
            reject(error);
            return;
          }
          if (answer && answer.done === true) {
            clearInterval(timer);
            resolve(answer.value);
          }
        }, SHELL_POLL_MS);
      });
    },
  };

  // ---- host.process: children whose output lines arrive by polling ----
  var PROCESS_POLL_MS = 150;

  function subscriberList() {
    return { callbacks: [], backlog: [], attached: false };
  }

  function subscribe(list, cb, replay) {
    if (typeof cb !== 'function') return function () {};
    var entry = { cb: cb };
    list.callbacks.push(entry);
    if (replay && !list.attached) {
      list.attached = true;
      var backlog = list.backlog;
      list.backlog = [];
      for (var i = 0; i < backlog.length; i += 1) {
        try {
          cb(backlog[i]);
        } catch (ignored) {}
      }
    }
    var removed = false;
    return function () {
      if (removed) return;
      removed = true;
      var index = list.callbacks.indexOf(entry);
      if (index !== -1) list.callbacks.splice(index, 1);
    };
  }

  function deliver(list, value) {
    if (!list.attached) {
      list.backlog.push(value);
      return;
    }
    var callbacks = list.callbacks.slice();
    for (var i = 0; i < callbacks.length; i += 1) {
      try {
        callbacks[i].cb(value);
      } catch (ignored) {}
    }
  }

  function makeProcessHandle(id) {
    var stdout = subscriberList();
    var stderr = subscriberList();
    var exitCallbacks = subscriberList();
    exitCallbacks.attached = true;
    var finished = false;
    var failed = null;
    var exitValue = null;
    var waiters = [];
    var timer = null;

    function stop() {
      if (timer !== null && typeof clearInterval === 'function') clearInterval(timer);
      timer = null;
    }

    function finish() {
      finished = true;
      stop();
      var pending = waiters;
      waiters = [];
      for (var i = 0; i < pending.length; i += 1) pending[i].resolve(exitValue);
      deliver(exitCallbacks, exitValue);
    }

    function fail(error) {
      failed = error;
      stop();
      if (typeof console !== 'undefined' && console && typeof console.warn === 'function') {
        console.warn('host.process poll failed', error);
      }
      var pending = waiters;
      waiters = [];
      for (var i = 0; i < pending.length; i += 1) pending[i].reject(error);
    }

    function pollOnce() {
      if (finished || failed) return;
      var answer;
      try {
        answer = call('process', 'poll', { id: id });
      } catch (error) {
        fail(error);
        return;
      }
      var events = (answer && answer.events) || [];
      for (var i = 0; i < events.length; i += 1) {
        var event = events[i];
        if (event.kind === 'stdout') deliver(stdout, event.line);
        else if (event.kind === 'stderr') deliver(stderr, event.line);
        else if (event.kind === 'exit') exitValue = { code: event.code, success: event.success };
      }
      if (answer && answer.done === true) finish();
    }

    var handle = {
      id: id,
      onStdout: function (cb) {
        return subscribe(stdout, cb, true);
      },
      onStderr: function (cb) {
        return subscribe(stderr, cb, true);
      },
      onExit: function (cb) {
        if (typeof cb !== 'function') return function () {};
        if (finished) {
          try {
            cb(exitValue);
          } catch (ignored) {}
          return function () {};
        }
        return subscribe(exitCallbacks, cb, false);
      },
      wait: function () {
        if (finished) return Promise.resolve(exitValue);
        if (failed) return Promise.reject(failed);
        return new Promise(function (resolve, reject) {
          waiters.push({ resolve: resolve, reject: reject });
        });
      },
      kill: function () {
        if (finished || failed) return Promise.resolve(null);
        return asyncCall('process', 'kill', { id: id });
      },
    };

    pollOnce();
    if (!finished && !failed && typeof setInterval === 'function') timer = setInterval(pollOnce, PROCESS_POLL_MS);
    return handle;
  }

  if (capsHas('host.process')) {
    root.host.process = {
      spawn: function (argv, options) {
        options = options || {};
        var items = [];
        if (Array.isArray(argv)) {
          for (var i = 0; i < argv.length; i += 1) items.push(String(argv[i]));
        }
        var request = {
          argv: items,
          cwd: options.cwd === null || options.cwd === undefined ? null : String(options.cwd),
          env: options.env || {},
        };
        return asyncCall('process', 'spawn', request).then(function (result) {
          return makeProcessHandle(result.id);
        });
      },
    };
  }
