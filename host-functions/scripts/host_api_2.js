// The host API, section 2: the environment, push and speech.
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
