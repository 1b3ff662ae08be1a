// The host API, section 2: the environment.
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

