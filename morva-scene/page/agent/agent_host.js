// The app-facing agent host: apps register the actions agents may call (with their JSON Schemas and one invoke
// handler) and the data documents agents may read. The native side reaches it only through JSON text: it lists
// the actions, invokes one through `__morvaInvokeAction` and reads the revision counter to learn when the list
// changed. Evaluating this script again keeps the state and the host that exist already.
(function () {
  var root = typeof window !== 'undefined' && window ? window : globalThis;
  var state = root.__MORVA_ZUNO_AGENT_HOST_STATE__;
  if (!state || typeof state !== 'object') state = {};
  if (!state.registry || typeof state.registry !== 'object') state.registry = Object.create(null);
  if (!Array.isArray(state.order)) state.order = [];
  if (typeof state.nextToken !== 'number') state.nextToken = 1;
  if (!state.dataDocuments || typeof state.dataDocuments !== 'object') state.dataDocuments = Object.create(null);
  if (typeof state.revision !== 'number') state.revision = 0;
  if (typeof state.lastNotifiedRevision !== 'number') state.lastNotifiedRevision = 0;
  globalThis.__MORVA_ZUNO_AGENT_HOST_STATE__ = state;
  if (root !== globalThis) root.__MORVA_ZUNO_AGENT_HOST_STATE__ = state;

  if (root.__ZUNO_AGENT_HOST__) {
    globalThis.__ZUNO_AGENT_HOST__ = root.__ZUNO_AGENT_HOST__;
    return;
  }

  function keyOf(appId, name) {
    return appId + '\u0000' + name;
  }

  function textOf(value) {
    return value ? String(value) : '';
  }

  function copyOf(object) {
    var copy = {};
    Object.keys(object).forEach(function (key) {
      copy[key] = object[key];
    });
    return copy;
  }

  function isObject(value) {
    return value !== null && typeof value === 'object';
  }

  function normalise(registration) {
    if (!isObject(registration) || typeof registration.appId !== 'string' || registration.appId === '') {
      throw new Error('ZUNO action registration requires appId');
    }
    if (!Array.isArray(registration.actions)) throw new Error('ZUNO action registration requires actions array');
    var actions = registration.actions.map(function (action) {
      if (!isObject(action) || typeof action.name !== 'string' || action.name === '') {
        throw new Error('ZUNO action registration requires action name');
      }
      return copyOf(action);
    });
    return {
      appId: registration.appId,
      route: typeof registration.route === 'string' ? registration.route : '',
      actions: actions,
      invoke: typeof registration.invoke === 'function' ? registration.invoke : null
    };
  }

  // Drops the keys whose entry went; the revision rises only when something was removed.
  function removeWhere(test) {
    var removed = false;
    Object.keys(state.registry).forEach(function (key) {
      if (test(state.registry[key])) {
        delete state.registry[key];
        removed = true;
      }
    });
    if (!removed) return;
    state.order = state.order.filter(function (key) {
      return key in state.registry;
    });
    state.revision += 1;
  }

  function compareText(a, b) {
    return a < b ? -1 : a > b ? 1 : 0;
  }

  function listActions() {
    var entries = state.order
      .map(function (key) {
        return state.registry[key];
      })
      .filter(function (entry) {
        return !!entry;
      });
    entries.sort(function (a, b) {
      return (
        compareText(a.appId, b.appId) ||
        compareText(a.route, b.route) ||
        a.token - b.token ||
        compareText(a.action.name, b.action.name)
      );
    });
    var groups = [];
    var last = null;
    entries.forEach(function (entry) {
      if (!last || last.appId !== entry.appId || last.route !== entry.route || last.invoke !== entry.invoke ||
          last.token !== entry.token) {
        last = { appId: entry.appId, route: entry.route, actions: [], invoke: entry.invoke, token: entry.token };
        groups.push(last);
      }
      last.actions.push(copyOf(entry.action));
    });
    return groups.map(function (group) {
      return { appId: group.appId, route: group.route, actions: group.actions, invoke: group.invoke };
    });
  }

  function failure(request, code, message) {
    return {
      ok: false,
      requestId: request.requestId,
      actionName: request.actionName,
      error: { code: code, message: message }
    };
  }

  function thrownText(error) {
    if (error && typeof error === 'object') {
      if (error.message) return String(error.message);
      if (error.name) return String(error.name);
    }
    return String(error);
  }

  function normaliseResult(request, value) {
    if (!isObject(value)) {
      return failure(request, 'malformed_result', 'ZUNO action handler returned a non-object result');
    }
    var matches = value.requestId === request.requestId && value.actionName === request.actionName;
    if (matches && value.ok === true) {
      return { ok: true, requestId: request.requestId, actionName: request.actionName, output: value.output };
    }
    if (matches && value.ok === false && isObject(value.error) && typeof value.error.code === 'string' &&
        typeof value.error.message === 'string') {
      return failure(request, value.error.code, value.error.message);
    }
    return failure(request, 'malformed_result', 'ZUNO action handler returned a malformed result');
  }

  // Looks the entry up and calls its handler: the result object, or the handler's thenable.
  function start(appId, actionName, input, requestId) {
    var request = { requestId: textOf(requestId), actionName: textOf(actionName), input: input };
    var entry = state.registry[keyOf(textOf(appId), request.actionName)];
    if (!entry) {
      return { request: request, result: failure(request, 'action_not_found', 'ZUNO action is not registered') };
    }
    if (typeof entry.invoke !== 'function') {
      return {
        request: request,
        result: failure(request, 'action_not_callable', 'ZUNO action is registered without an invoke handler')
      };
    }
    var value;
    try {
      value = entry.invoke(request);
    } catch (error) {
      return { request: request, result: failure(request, 'action_failed', thrownText(error)) };
    }
    if (value && typeof value.then === 'function') return { request: request, promise: value };
    return { request: request, result: normaliseResult(request, value) };
  }

  function invoke(appId, actionName, input, requestId, slotName) {
    var started = start(appId, actionName, input, requestId);
    var request = started.request;
    if (started.promise) {
      if (!slotName) {
        return JSON.stringify(failure(request, 'action_pending', 'ZUNO action returned a promise'));
      }
      var pending = JSON.stringify({
        ok: false,
        pending: true,
        requestId: request.requestId,
        actionName: request.actionName
      });
      globalThis[slotName] = pending;
      started.promise.then(
        function (value) {
          globalThis[slotName] = JSON.stringify(normaliseResult(request, value));
        },
        function (error) {
          globalThis[slotName] = JSON.stringify(failure(request, 'action_failed', thrownText(error)));
        }
      );
      return pending;
    }
    var text = JSON.stringify(started.result);
    if (slotName) globalThis[slotName] = text;
    return text;
  }

  var host = {
    registerActions: function (registration) {
      var normalised = normalise(registration);
      var token = state.nextToken;
      state.nextToken += 1;
      normalised.actions.forEach(function (action) {
        var key = keyOf(normalised.appId, action.name);
        if (!(key in state.registry)) state.order.push(key);
        state.registry[key] = {
          key: key,
          token: token,
          appId: normalised.appId,
          route: normalised.route,
          action: action,
          invoke: normalised.invoke
        };
      });
      state.revision += 1;
      return function () {
        removeWhere(function (entry) {
          return entry.token === token;
        });
      };
    },
    unregisterActions: function (appId) {
      var id = String(appId);
      removeWhere(function (entry) {
        return entry.appId === id;
      });
    },
    listActions: listActions,
    setDataDocument: function (registration) {
      if (!isObject(registration) || typeof registration.appId !== 'string' || registration.appId === '') {
        throw new Error('ZUNO data document requires appId');
      }
      state.dataDocuments[registration.appId] = {
        appId: registration.appId,
        screen: typeof registration.screen === 'string' ? registration.screen : null,
        entities: isObject(registration.entities) ? registration.entities : {},
        forms: isObject(registration.forms) ? registration.forms : {}
      };
    },
    clearDataDocument: function (appId) {
      delete state.dataDocuments[String(appId)];
    },
    listDataDocuments: function () {
      return Object.keys(state.dataDocuments).map(function (key) {
        return state.dataDocuments[key];
      });
    },
    invokeAction: function (appId, actionName, input, requestId) {
      return invoke(appId, actionName, input, requestId, null);
    },
    invokeActionAsync: function (appId, actionName, input, requestId) {
      var started = start(appId, actionName, input, requestId);
      if (!started.promise) return Promise.resolve(started.result);
      var request = started.request;
      return Promise.resolve(started.promise).then(
        function (value) {
          return normaliseResult(request, value);
        },
        function (error) {
          return failure(request, 'action_failed', thrownText(error));
        }
      );
    },
    __morvaInvokeAction: invoke
  };
  root.__ZUNO_AGENT_HOST__ = host;
  globalThis.__ZUNO_AGENT_HOST__ = host;
})();
