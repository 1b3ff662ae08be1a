// The host API, section 2: the environment, sign-in, push, speech and MCP servers.
  // ---- host.env: the page's read-only map ----
  root.host.env = {
    get: function (key) {
      return asyncCall('env', 'get', { key: String(key || '') });
    },
    has: function (key) {
      return asyncCall('env', 'has', { key: String(key || '') });
    },
    list: function () {
      return asyncCall('env', 'list', {});
    },
  };


  // ---- host.auth: sign-in; scripts see claims and status values, never a token ----
  if (capsHas('host.auth')) {
    var authText = function (value) {
      return String(value == null ? '' : value);
    };
    var later = function (ms, fn) {
      if (typeof setTimeout === 'function') setTimeout(fn, ms);
    };
    // Polls `method` every `ms` while `pending(value)` holds; the first other value settles the promise.
    var pollWhile = function (first, ms, pending, next) {
      return new Promise(function (resolve, reject) {
        var step = function (value) {
          if (!pending(value)) return resolve(value);
          later(ms, function () {
            try {
              step(next(value));
            } catch (error) {
              reject(error);
            }
          });
        };
        try {
          step(first());
        } catch (error) {
          reject(error);
        }
      });
    };
    var preparing = function (value) {
      return !!(value && value.loginPreparing === true);
    };
    var waitOutPreparation = function (method, args) {
      return pollWhile(function () { return call('auth', method, args); }, 16, preparing, function () {
        return call('auth', 'loginPoll', {});
      });
    };
    var requestPending = function (value) {
      return !!(value && typeof value === 'object' && hasOwn(value, 'requestPending'));
    };
    var waitOutRequest = function (method, args) {
      return pollWhile(function () { return call('auth', method, args); }, 50, requestPending, function (value) {
        return call('auth', 'requestPoll', { id: value.requestPending });
      });
    };
    var finishLogin = function (value) {
      if (value && value.brokered === true) return value.claims;
      if (value && value.inWindow === true && value.authorizeUrl) {
        root.location.href = value.authorizeUrl;
        return new Promise(function () {});
      }
      return pollWhile(function () { return null; }, 500, function (found) { return found === null; }, function () {
        return call('auth', 'pollCallback', {});
      });
    };
    var expiredCallbacks = [];
    var drainTimer = null;
    var drainEvents = function () {
      var names;
      try {
        names = call('auth', 'takeEvents', {});
      } catch (error) {
        if (typeof console !== 'undefined') console.error('host.auth event drain failed', error);
        names = [];
      }
      for (var i = 0; i < names.length; i++) {
        var listeners = expiredCallbacks.slice();
        for (var j = 0; j < listeners.length; j++) {
          try {
            listeners[j](names[i]);
          } catch (ignored) {}
        }
      }
    };
    var lastVerify = -Infinity;
    var verifySoon = function () {
      var now = Date.now();
      if (now - lastVerify < 3000) return;
      lastVerify = now;
      asyncCall('auth', 'verifySession', {}).catch(function () {});
    };
    root.host.auth = {
      login: function () {
        return waitOutPreparation('login', {}).then(finishLogin);
      },
      passwordLogin: function (username, password) {
        return waitOutPreparation('passwordLogin', { username: authText(username), password: authText(password) });
      },
      verifyOtp: function (code) {
        return waitOutPreparation('verifyOtp', { code: authText(code) });
      },
      resendOtp: function () {
        return waitOutPreparation('resendOtp', {});
      },
      beginPasskeyLogin: function () {
        return waitOutPreparation('beginPasskeyLogin', {});
      },
      finishPasskeyLogin: function (credential) {
        return waitOutPreparation('finishPasskeyLogin', { credential: credential === undefined ? {} : credential });
      },
      signup: function (body) {
        return waitOutPreparation('signup', { body: body === undefined ? {} : body });
      },
      completeLogin: function (url) {
        return asyncCall('auth', 'completeLogin', { url: authText(url) });
      },
      claims: function () {
        return asyncCall('auth', 'claims', {});
      },
      verifySession: function () {
        return asyncCall('auth', 'verifySession', {});
      },
      logout: function () {
        return asyncCall('auth', 'logout', {});
      },
      pendingConsents: function () {
        return asyncCall('auth', 'pendingConsents', {});
      },
      deviceApps: function () {
        return waitOutRequest('deviceApps', {});
      },
      request: function (method, path, body) {
        return waitOutRequest('request', {
          method: method === undefined ? 'GET' : authText(method),
          path: authText(path),
          body: body === undefined ? null : body,
        });
      },
      onExpired: function (callback) {
        if (typeof callback !== 'function') return function () {};
        expiredCallbacks.push(callback);
        if (drainTimer === null && typeof setInterval === 'function') drainTimer = setInterval(drainEvents, 1500);
        var removed = false;
        return function () {
          if (removed) return;
          removed = true;
          var at = expiredCallbacks.indexOf(callback);
          if (at !== -1) expiredCallbacks.splice(at, 1);
          if (expiredCallbacks.length === 0 && drainTimer !== null) {
            clearInterval(drainTimer);
            drainTimer = null;
          }
        };
      },
    };
    later(0, verifySoon);
    if (typeof setInterval === 'function') setInterval(verifySoon, 300000);
    if (typeof root.addEventListener === 'function') {
      root.addEventListener('focus', verifySoon);
      if (typeof document !== 'undefined' && document && typeof document.addEventListener === 'function') {
        document.addEventListener('visibilitychange', function () {
          if (!document.hidden) verifySoon();
        });
      }
    }
  }

  // ---- host.push: the hub feed for this device's push client id ----
  if (capsHas('host.push')) {
    root.host.push = {
      connect: function (clientId) {
        return asyncCall('push', 'connect', { clientId: String(clientId == null ? '' : clientId) });
      },
    };
  }

  // ---- host.speech: messages to and events from the speech service ----
  if (capsHas('host.speech')) {
    var speechText = function (value) {
      return String(value == null ? '' : value);
    };
    var speechCall = function (method) {
      return function () {
        return asyncCall('speech', method, {});
      };
    };
    root.host.speech = {
      connect: function (url, token) {
        return asyncCall('speech', 'connect', { url: speechText(url), token: speechText(token) });
      },
      send: function (message) {
        return asyncCall('speech', 'send', { message: message || {} });
      },
      playAudio: function (pcm) {
        return asyncCall('speech', 'playAudio', { pcm: speechText(pcm) });
      },
      takeEvents: speechCall('takeEvents'),
      interruptAudio: speechCall('interruptAudio'),
      finishAudio: speechCall('finishAudio'),
      pendingAudioMs: speechCall('pendingAudioMs'),
      close: speechCall('close'),
    };
  }

  // ---- host.mcp: the app's MCP servers; resource-update claims reach every subscriber through one poller ----
  if (capsHas('host.mcp')) {
    var mcpText = function (value) {
      return value == null ? '' : String(value);
    };
    var mcpOptions = function (options) {
      return options && typeof options === 'object' ? options : {};
    };
    var mcpResource = function (method) {
      return function (options) {
        options = mcpOptions(options);
        return asyncCall('mcp', method, { sorId: mcpText(options.sorId), uri: mcpText(options.uri) });
      };
    };
    var mcpPlain = function (method) {
      return function () {
        return asyncCall('mcp', method, {});
      };
    };
    var mcpSubscribers = [];
    var mcpPoller = null;
    var mcpDraining = false;
    var drainResourceUpdates = function () {
      if (mcpDraining || mcpSubscribers.length === 0) return;
      mcpDraining = true;
      root.host.mcp.takeResourceUpdates().then(
        function (claims) {
          mcpDraining = false;
          (Array.isArray(claims) ? claims : []).forEach(function (claim) {
            mcpSubscribers.slice().forEach(function (callback) {
              try {
                callback(claim);
              } catch (ignored) {}
            });
          });
        },
        function (error) {
          mcpDraining = false;
          console.warn('host.mcp.onResourceUpdated drain failed', error);
        }
      );
    };
    root.host.mcp = {
      sors: mcpPlain('sors'),
      toolsList: function (options) {
        return asyncCall('mcp', 'toolsList', { sorId: mcpText(mcpOptions(options).sorId) });
      },
      resourceRead: mcpResource('resourceRead'),
      toolsCall: function (options) {
        options = mcpOptions(options);
        return asyncCall('mcp', 'toolsCall', {
          sorId: mcpText(options.sorId),
          name: mcpText(options.name),
          arguments: options.arguments === undefined ? {} : options.arguments,
          confirmed: options.confirmed === true,
        });
      },
      catalog: mcpPlain('catalog'),
      catalogRevision: mcpPlain('catalogRevision'),
      resourceSubscribe: mcpResource('resourceSubscribe'),
      takeResourceUpdates: mcpPlain('takeResourceUpdates'),
      onResourceUpdated: function (callback) {
        if (typeof callback !== 'function') return function () {};
        var unsubscribe = addSubscriber(mcpSubscribers, callback, function () {
          if (mcpPoller) mcpPoller();
          mcpPoller = null;
        });
        if (!mcpPoller) mcpPoller = startDrainPoller(drainResourceUpdates);
        return unsubscribe;
      },
    };
  }
