// The host API, section 1: actions, paths, intents, the web view and location.
  // ---- host.actions: the app's own agent host lists and runs them, after the bridge's checks ----
  var actionRequestCounter = 0;

  function agentHost() {
    var agent = (typeof window !== 'undefined' && window.__ZUNO_AGENT_HOST__) || globalThis.__ZUNO_AGENT_HOST__;
    if (!agent) throw makeError({ code: 'host_unavailable', message: 'ZUNO action host is not installed' });
    return agent;
  }

  function actionRequest(options) {
    options = options || {};
    var appId = hasOwn(options, 'appId') ? options.appId : options.app_id;
    var actionName = hasOwn(options, 'actionName') ? options.actionName : options.action_name;
    var requestId = hasOwn(options, 'requestId') ? options.requestId : options.request_id;
    if (requestId === null || requestId === undefined || requestId === '') {
      actionRequestCounter += 1;
      requestId = 'host-action-' + actionRequestCounter;
    }
    return {
      appId: String(appId || ''),
      actionName: String(actionName || ''),
      requestId: String(requestId || ''),
      input: hasOwn(options, 'input') ? options.input : null,
    };
  }

  root.host.actions = {
    list: function () {
      return asyncCall('actions', 'list', {}).then(function () {
        var agent = agentHost();
        if (typeof agent.listActions !== 'function') {
          throw makeError({ code: 'host_unavailable', message: 'ZUNO action listing is not installed' });
        }
        return agent.listActions();
      });
    },
    invoke: function (options) {
      var request = actionRequest(options);
      return asyncCall('actions', 'invoke', request).then(function () {
        var agent = agentHost();
        if (typeof agent.invokeActionAsync === 'function') {
          return agent.invokeActionAsync(request.appId, request.actionName, request.input, request.requestId);
        }
        if (typeof agent.invokeAction === 'function') {
          return JSON.parse(agent.invokeAction(request.appId, request.actionName, request.input, request.requestId));
        }
        throw makeError({ code: 'host_unavailable', message: 'ZUNO action invocation is not installed' });
      });
    },
  };

  // ---- host.path: synchronous, text only ----
  function pathArgs(path) {
    return { path: String(path || '') };
  }

  root.host.path = {
    join: function () {
      var segments = [];
      for (var i = 0; i < arguments.length; i += 1) segments.push(String(arguments[i] || ''));
      return call('path', 'join', { segments: segments });
    },
    normalize: function (path) {
      return call('path', 'normalize', pathArgs(path));
    },
    basename: function (path) {
      return call('path', 'basename', pathArgs(path));
    },
    dirname: function (path) {
      return call('path', 'dirname', pathArgs(path));
    },
    extname: function (path) {
      return call('path', 'extname', pathArgs(path));
    },
  };


  // ---- host.intent: links out, answers to callers, and the links routed to this app ----
  var intentSubscribers = [];
  var intentPoller = null;
  var intentDraining = false;

  function textOrEmpty(value) {
    return String(value == null ? '' : value);
  }

  function callerText(value) {
    return value == null || value === '' ? null : String(value);
  }

  // The reply token stays in this closure; app code only gets the function that uses it.
  function replyFunction(replyToken) {
    if (replyToken == null) return null;
    return function (url) {
      return asyncCall('intent', 'reply', { replyToken: String(replyToken), url: textOrEmpty(url) });
    };
  }

  function drainIntents() {
    if (intentDraining || intentSubscribers.length === 0) return;
    intentDraining = true;
    var drained;
    try {
      drained = root.host.intent.takePendingDetailed();
    } catch (error) {
      intentDraining = false;
      console.warn('host.intent.onOpen drain failed', error);
      return;
    }
    drained.then(
      function (entries) {
        intentDraining = false;
        (Array.isArray(entries) ? entries : []).forEach(function (entry) {
          var caller = (entry && entry.caller) || {};
          var record = Object.freeze({
            package: callerText(caller.package),
            certDigest: callerText(caller.cert_digest),
            verified: !!caller.verified,
            reply: replyFunction(entry ? entry.replyToken : null),
          });
          intentSubscribers.slice().forEach(function (callback) {
            try {
              callback(entry.url, record);
            } catch (ignored) {}
          });
        });
      },
      function (error) {
        intentDraining = false;
        console.warn('host.intent.onOpen drain failed', error);
      }
    );
  }

  function startIntentPoller() {
    if (!intentPoller) intentPoller = startDrainPoller(drainIntents);
  }

  function stopIntentPoller() {
    if (!intentPoller) return;
    intentPoller();
    intentPoller = null;
  }

  root.host.intent = {
    launch: function (url) {
      return asyncCall('intent', 'launch', { url: textOrEmpty(url) });
    },
    takePending: function () {
      return asyncCall('intent', 'takePending', {});
    },
    takePendingDetailed: function () {
      return asyncCall('intent', 'takePendingDetailed', {});
    },
    onOpen: function (callback) {
      if (typeof callback !== 'function') return function () {};
      var unsubscribe = addSubscriber(intentSubscribers, callback, stopIntentPoller);
      startIntentPoller();
      return unsubscribe;
    },
  };

  // ---- host.webview: the system web view over the window; results polled every 200 ms while someone listens ----
  var webviewSubscribers = [];
  var webviewInterval = null;

  function pollWebviewResults() {
    if (webviewSubscribers.length === 0) return;
    var results;
    try {
      results = call('webview', 'takeResult', {});
    } catch (ignored) {
      return;
    }
    (Array.isArray(results) ? results : []).forEach(function (result) {
      webviewSubscribers.slice().forEach(function (callback) {
        try {
          callback(result);
        } catch (ignoredToo) {}
      });
    });
  }

  root.host.webview = {
    open: function (url) {
      return asyncCall('webview', 'open', { url: textOrEmpty(url) });
    },
    openHtml: function (html) {
      return asyncCall('webview', 'openHtml', { html: textOrEmpty(html) });
    },
    close: function () {
      return asyncCall('webview', 'close', {});
    },
    back: function () {
      return asyncCall('webview', 'back', {});
    },
    onResult: function (callback) {
      if (typeof callback !== 'function') return function () {};
      webviewSubscribers.push(callback);
      if (webviewInterval === null && typeof setInterval === 'function') {
        webviewInterval = setInterval(pollWebviewResults, 200);
      }
      var subscribed = true;
      return function () {
        if (!subscribed) return;
        subscribed = false;
        var index = webviewSubscribers.indexOf(callback);
        if (index !== -1) webviewSubscribers.splice(index, 1);
        if (webviewSubscribers.length === 0 && webviewInterval !== null) {
          if (typeof clearInterval === 'function') clearInterval(webviewInterval);
          webviewInterval = null;
        }
      };
    },
  };

  // ---- host.location and navigator.geolocation: requests and watches polled every 250 ms ----
  if (capsHas('host.location')) {
    var LOCATION_POLL_MS = 250;
    var WATCH_FAILURE_BUDGET = 8;
    var DEFAULT_TIMEOUT_MS = 600000;
    var POSITION_TEXTS = {
      1: 'location permission was denied',
      2: 'the device could not determine its position',
      3: 'no position arrived before the timeout elapsed',
    };
    var watchHandles = {};
    var watchCounter = 0;

    var positionError = function (payload) {
      var code = payload && typeof payload.code === 'number' ? payload.code : 2;
      var message = (payload && payload.message) || POSITION_TEXTS[code] || POSITION_TEXTS[2];
      return { code: code, message: message, PERMISSION_DENIED: 1, POSITION_UNAVAILABLE: 2, TIMEOUT: 3 };
    };
    var thrownError = function (error) {
      return positionError({ code: 2, message: (error && error.message) || String(error) });
    };
    var finiteAtLeastZero = function (value) {
      return typeof value === 'number' && isFinite(value) ? Math.max(0, value) : null;
    };
    var translateOptions = function (options) {
      options = options || {};
      var translated = { enableHighAccuracy: !!options.enableHighAccuracy };
      var timeout = finiteAtLeastZero(options.timeout);
      translated.timeoutMs = timeout === null ? DEFAULT_TIMEOUT_MS : Math.floor(timeout);
      var maximumAge = finiteAtLeastZero(options.maximumAge);
      if (maximumAge !== null) translated.maximumAgeMs = Math.floor(maximumAge);
      return translated;
    };
    var callSafely = function (callback, value) {
      if (typeof callback !== 'function') return;
      try {
        callback(value);
      } catch (ignored) {}
    };
    var later = function (fn) {
      if (typeof setTimeout === 'function') setTimeout(fn, LOCATION_POLL_MS);
    };

    root.host.location = {
      isAvailable: function () {
        return asyncCall('location', 'isAvailable', {});
      },
      permissionState: function () {
        return asyncCall('location', 'permissionState', {});
      },
      requestPermission: function () {
        return asyncCall('location', 'requestPermission', {});
      },
      getCurrent: function (options) {
        return asyncCall('location', 'getCurrent', { options: translateOptions(options) });
      },
      poll: function (requestId) {
        return asyncCall('location', 'poll', { requestId: requestId });
      },
      stopRequest: function (requestId) {
        return asyncCall('location', 'stopRequest', { requestId: requestId });
      },
      startWatch: function (options) {
        return asyncCall('location', 'startWatch', { options: translateOptions(options) });
      },
      pollWatch: function (watchId) {
        return asyncCall('location', 'pollWatch', { watchId: watchId });
      },
      stopWatch: function (watchId) {
        return asyncCall('location', 'stopWatch', { watchId: watchId });
      },
    };
    var location = root.host.location;

    var releaseRequest = function (requestId) {
      location.stopRequest(requestId).then(
        function () {},
        function () {}
      );
    };

    var geolocation = {
      getCurrentPosition: function (onSuccess, onError, options) {
        if (typeof onSuccess !== 'function') throw new TypeError('getCurrentPosition requires a success callback');
        var timeout = finiteAtLeastZero(options && options.timeout);
        location.getCurrent(options).then(
          function (answer) {
            var requestId = answer && answer.requestId;
            var deadline = Date.now() + (timeout === null ? DEFAULT_TIMEOUT_MS : timeout);
            var pollOnce = function () {
              location.poll(requestId).then(
                function (outcome) {
                  if (Date.now() >= deadline) {
                    releaseRequest(requestId);
                    callSafely(onError, positionError({ code: 3 }));
                    return;
                  }
                  if (outcome && outcome.status === 'position') {
                    callSafely(onSuccess, { coords: outcome.coords, timestamp: outcome.timestamp });
                  } else if (outcome && outcome.status === 'failed') {
                    callSafely(onError, positionError(outcome));
                  } else {
                    later(pollOnce);
                  }
                },
                function (error) {
                  releaseRequest(requestId);
                  callSafely(onError, thrownError(error));
                }
              );
            };
            pollOnce();
          },
          function (error) {
            callSafely(onError, thrownError(error));
          }
        );
      },
      watchPosition: function (onSuccess, onError, options) {
        if (typeof onSuccess !== 'function') throw new TypeError('watchPosition requires a success callback');
        watchCounter += 1;
        var handle = watchCounter;
        var watch = { hostId: null, live: true, failures: 0 };
        watchHandles[handle] = watch;
        var pollWatch = function () {
          if (!watch.live) return;
          location.pollWatch(watch.hostId).then(
            function (answer) {
              if (!watch.live) return;
              watch.failures = 0;
              var updates = (answer && Array.isArray(answer.updates)) ? answer.updates : [];
              updates.forEach(function (update) {
                if (!watch.live) return;
                if (update && update.kind === 'position') {
                  callSafely(onSuccess, { coords: update.coords, timestamp: update.timestamp });
                } else {
                  callSafely(onError, positionError(update));
                }
              });
              later(pollWatch);
            },
            function (error) {
              if (!watch.live) return;
              watch.failures += 1;
              if (watch.failures >= WATCH_FAILURE_BUDGET) {
                callSafely(onError, positionError({
                  code: 2,
                  message: 'the watch stopped after ' + watch.failures + ' consecutive failed position polls',
                }));
                watch.live = false;
                delete watchHandles[handle];
                location.stopWatch(watch.hostId).then(function () {}, function () {});
                return;
              }
              callSafely(onError, thrownError(error));
              later(pollWatch);
            }
          );
        };
        location.startWatch(options).then(
          function (answer) {
            watch.hostId = answer && answer.watchId;
            if (!watch.live) {
              location.stopWatch(watch.hostId).then(function () {}, function () {});
              return;
            }
            pollWatch();
          },
          function (error) {
            var wasLive = watch.live;
            watch.live = false;
            delete watchHandles[handle];
            if (wasLive) callSafely(onError, thrownError(error));
          }
        );
        return handle;
      },
      clearWatch: function (handle) {
        var watch = watchHandles[handle];
        if (!watch) return;
        watch.live = false;
        delete watchHandles[handle];
        if (watch.hostId !== null && watch.hostId !== undefined) {
          location.stopWatch(watch.hostId).then(function () {}, function () {});
        }
      },
    };

    if (typeof root.navigator !== 'object' || root.navigator === null) {
      try {
        root.navigator = {};
      } catch (ignored) {}
    }
    if (root.navigator && !root.navigator.geolocation) {
      try {
        Object.defineProperty(root.navigator, 'geolocation', { value: geolocation, configurable: true });
      } catch (ignored) {}
    }
  }
