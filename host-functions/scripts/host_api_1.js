// The host API, section 1: actions and paths.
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

