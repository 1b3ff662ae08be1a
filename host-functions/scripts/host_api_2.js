// The host API, section 2: the environment, push, speech and MCP servers.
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
