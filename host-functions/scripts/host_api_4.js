// The host API, section 4: the vault; the passkey module comes with it.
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

