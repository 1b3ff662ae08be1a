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

  // ---- host.passkey: WebAuthn ceremonies on the device's authenticator, begun and then polled ----
  if (capsHas('host.passkey')) {
    var PASSKEY_POLL_MS = 120;

    var passkeyRun = function (beginMethod, options) {
      return asyncCall('passkey', beginMethod, { publicKey: options }).then(function () {
        return new Promise(function (resolve, reject) {
          var poll = function () {
            asyncCall('passkey', 'poll', {}).then(function (answer) {
              if (answer === null) {
                setTimeout(poll, PASSKEY_POLL_MS);
              } else {
                resolve(answer);
              }
            }, reject);
          };
          poll();
        });
      });
    };

    var pkToBase64url = function (value) {
      var bytes;
      if (value instanceof Uint8Array) {
        bytes = value;
      } else if (value && typeof value.byteLength === 'number') {
        bytes = value.buffer ? new Uint8Array(value.buffer, value.byteOffset || 0, value.byteLength) : new Uint8Array(value);
      } else if (typeof value === 'string') {
        return value;
      } else {
        return '';
      }
      var text = '';
      for (var i = 0; i < bytes.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, Array.prototype.slice.call(bytes.subarray(i, i + 0x8000)));
      }
      return btoa(text).replace(/=/g, '').replace(/\+/g, '-').replace(/\//g, '_');
    };

    var pkFromBase64url = function (text) {
      if (typeof text !== 'string') return null;
      var padded = text.replace(/-/g, '+').replace(/_/g, '/');
      while (padded.length % 4 !== 0) padded += '=';
      var binary = atob(padded);
      var bytes = new Uint8Array(binary.length);
      for (var i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
      return bytes.buffer;
    };

    var pkDescriptors = function (list) {
      return list.map(function (entry) {
        return { type: (entry && entry.type) || 'public-key', id: pkToBase64url(entry && entry.id), transports: entry && entry.transports };
      });
    };

    var pkEncodeOptions = function (options) {
      if (!options || typeof options !== 'object') return options;
      var out = {};
      Object.keys(options).forEach(function (key) {
        out[key] = options[key];
      });
      if (out.challenge) out.challenge = pkToBase64url(out.challenge);
      if (out.user && out.user.id) {
        out.user = { id: pkToBase64url(out.user.id), name: out.user.name, displayName: out.user.displayName };
      }
      if (Array.isArray(out.allowCredentials)) out.allowCredentials = pkDescriptors(out.allowCredentials);
      if (Array.isArray(out.excludeCredentials)) out.excludeCredentials = pkDescriptors(out.excludeCredentials);
      return out;
    };

    var pkCredential = function (answer, assertion) {
      var response = answer.response || {};
      var shaped;
      if (assertion) {
        shaped = {
          clientDataJSON: pkFromBase64url(response.clientDataJSON),
          authenticatorData: pkFromBase64url(response.authenticatorData),
          signature: pkFromBase64url(response.signature),
          userHandle: response.userHandle ? pkFromBase64url(response.userHandle) : null,
        };
      } else {
        shaped = {
          clientDataJSON: pkFromBase64url(response.clientDataJSON),
          attestationObject: pkFromBase64url(response.attestationObject),
          getTransports: function () {
            return response.transports || [];
          },
        };
      }
      return {
        id: answer.id,
        rawId: pkFromBase64url(answer.id),
        type: answer.type || 'public-key',
        authenticatorAttachment: answer.authenticatorAttachment || 'platform',
        response: shaped,
        getClientExtensionResults: function () {
          return answer.clientExtensionResults || {};
        },
      };
    };

    root.host.passkey = {
      isAvailable: function () {
        return asyncCall('passkey', 'isAvailable', {});
      },
      create: function (options) {
        return passkeyRun('beginCreate', options);
      },
      get: function (options) {
        return passkeyRun('beginGet', options);
      },
    };

    if (typeof root.PublicKeyCredential === 'undefined') {
      var PublicKeyCredential = function PublicKeyCredential() {};
      PublicKeyCredential.isUserVerifyingPlatformAuthenticatorAvailable = function () {
        return root.host.passkey.isAvailable();
      };
      PublicKeyCredential.isConditionalMediationAvailable = function () {
        return Promise.resolve(false);
      };
      root.PublicKeyCredential = PublicKeyCredential;
    }

    if (typeof root.navigator !== 'undefined' && root.navigator && !root.navigator.credentials) {
      var ceremony = function (run, assertion) {
        return function (options) {
          if (!options || !options.publicKey) return Promise.reject(new Error('publicKey options are required'));
          return run(pkEncodeOptions(options.publicKey)).then(function (answer) {
            return pkCredential(answer, assertion);
          });
        };
      };
      var credentials = {
        create: ceremony(root.host.passkey.create, false),
        get: ceremony(root.host.passkey.get, true),
        store: function () {
          return Promise.reject(new Error('credential storage is not supported'));
        },
        preventSilentAccess: function () {
          return Promise.resolve();
        },
      };
      try {
        Object.defineProperty(root.navigator, 'credentials', { value: credentials, configurable: true });
      } catch (ignored) {
        root.navigator.credentials = credentials;
      }
    }
  }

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
