// The host API, section 3: events, the action requests that other apps send as deep links.
  // ---- host.events: the id arrives in a link; the payload is fetched by the host, never by app code ----
  if (capsHas('host.events')) {
    var eventsConfig = {
      apiBase: 'http://127.0.0.1:8080/api',
      explicitBase: false,
      resultScheme: 'lumo',
      eventHost: 'event',
    };
    var eventsState = {
      resolvedBase: null,
      requestCallbacks: [],
      errorCallbacks: [],
      unsubscribe: null,
      autoMode: false,
    };

    var agentHostObject = function () {
      return (typeof window !== 'undefined' && window.__ZUNO_AGENT_HOST__) || globalThis.__ZUNO_AGENT_HOST__ || null;
    };

    var decodePart = function (text) {
      try {
        return decodeURIComponent(text);
      } catch (ignored) {
        return text;
      }
    };

    var parseEventLink = function (url) {
      var text = String(url);
      var separator = text.indexOf('://');
      if (separator === -1) return null;
      var rest = text.slice(separator + 3);
      var question = rest.indexOf('?');
      var host = question === -1 ? rest : rest.slice(0, question);
      var slash = host.indexOf('/');
      if (slash !== -1) host = host.slice(0, slash);
      var params = {};
      if (question !== -1) {
        rest.slice(question + 1).split('&').forEach(function (pair) {
          if (pair === '') return;
          var equals = pair.indexOf('=');
          var name = equals === -1 ? pair : pair.slice(0, equals);
          var value = equals === -1 ? '' : pair.slice(equals + 1);
          params[decodePart(name)] = decodePart(value);
        });
      }
      return { scheme: text.slice(0, separator), host: host, params: params };
    };

    var resolveBase = function () {
      if (eventsConfig.explicitBase) return Promise.resolve(eventsConfig.apiBase);
      if (eventsState.resolvedBase) return Promise.resolve(eventsState.resolvedBase);
      var lookup;
      try {
        lookup = root.host.env.get('LUMO_API_BASE');
      } catch (ignored) {
        lookup = Promise.reject(ignored);
      }
      return Promise.resolve(lookup).then(
        function (value) {
          eventsState.resolvedBase = typeof value === 'string' && value !== '' ? value : eventsConfig.apiBase;
          return eventsState.resolvedBase;
        },
        function () {
          eventsState.resolvedBase = eventsConfig.apiBase;
          return eventsState.resolvedBase;
        }
      );
    };

    var report = function (id, resultToken, status, result) {
      if (!resultToken) {
        var link = eventsConfig.resultScheme + '://event?id=' + encodeURIComponent(id) + '&status=' +
          (status === 'FAILED' ? 'failed' : 'placed');
        return root.host.intent.launch(link);
      }
      return resolveBase().then(function (base) {
        return fetch(base.replace(/\/+$/, '') + '/events/' + encodeURIComponent(id) + '/result', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Result-Token': resultToken },
          body: JSON.stringify({ status: status, result: result == null ? null : result }),
        }).then(function (response) {
          if (!response || !response.ok) {
            throw makeError({
              code: 'event_report_failed',
              message: 'broker rejected result (' + (response ? response.status : 'no response') + ')',
            });
          }
          return response.json().then(
            function (body) {
              return body;
            },
            function () {
              return null;
            }
          );
        });
      });
    };

    var makeEvent = function (id, resultToken, payload) {
      var reported = false;
      var reporter = function (status) {
        return function (result) {
          if (reported) {
            return Promise.reject(makeError({
              code: 'event_already_reported',
              message: 'result already reported for ' + id,
            }));
          }
          reported = true;
          var sent;
          try {
            sent = Promise.resolve(report(id, resultToken, status, result));
          } catch (error) {
            sent = Promise.reject(error);
          }
          return sent.then(null, function (error) {
            reported = false;
            throw error;
          });
        };
      };
      var raw = payload == null ? null : payload;
      return {
        id: id,
        name: (raw && raw.eventName) || '',
        input: raw && raw.eventJson !== undefined ? raw.eventJson : null,
        status: raw && raw.status !== undefined ? raw.status : null,
        raw: raw,
        complete: reporter('COMPLETED'),
        fail: reporter('FAILED'),
      };
    };

    var autoDispatch = function (event) {
      var agent = agentHostObject();
      if (!agent || typeof agent.listActions !== 'function' || typeof agent.invokeActionAsync !== 'function') {
        return event.fail({ code: 'host_unavailable', message: 'ZUNO action host is not installed' });
      }
      var groups = agent.listActions();
      var appId = null;
      (Array.isArray(groups) ? groups : []).some(function (group) {
        var actions = group && Array.isArray(group.actions) ? group.actions : [];
        var found = actions.some(function (action) {
          return action && action.name === event.name;
        });
        if (found) appId = group.appId;
        return found;
      });
      if (appId === null) {
        return event.fail({ code: 'action_not_found', message: 'no registered action named ' + event.name });
      }
      return Promise.resolve(agent.invokeActionAsync(appId, event.name, event.input, 'evt-' + event.id)).then(
        function (result) {
          if (result && result.ok) return event.complete(result.output);
          return event.fail((result && result.error) || {
            code: 'action_failed',
            message: 'action ' + event.name + ' failed',
          });
        },
        function (error) {
          return event.fail({ code: 'action_failed', message: (error && error.message) || String(error) });
        }
      );
    };

    var dispatchRequest = function (event) {
      if (eventsState.requestCallbacks.length === 0) {
        Promise.resolve(autoDispatch(event)).then(null, function () {});
        return;
      }
      eventsState.requestCallbacks.slice().forEach(function (callback) {
        try {
          callback(event);
        } catch (error) {
          console.error('host.events.onRequest handler error', error);
        }
      });
    };

    var dispatchError = function (error, id) {
      if (eventsState.errorCallbacks.length === 0) {
        console.warn('host.events: failed to resolve event ' + id, error);
        return;
      }
      eventsState.errorCallbacks.slice().forEach(function (callback) {
        try {
          callback(error, id);
        } catch (ignored) {}
      });
    };

    var onEventLink = function (url) {
      var link = parseEventLink(url);
      if (!link || link.host !== eventsConfig.eventHost) return;
      if (!Object.prototype.hasOwnProperty.call(link.params, 'id')) {
        console.warn('host.events: deeplink has no ?id= parameter, ignoring: ' + url);
        return;
      }
      var id = link.params.id;
      var token = hasOwn(link.params, 'token') ? link.params.token :
        hasOwn(link.params, 'resultToken') ? link.params.resultToken : null;
      asyncCall('events', 'fetchEvent', { id: id }).then(
        function (payload) {
          dispatchRequest(makeEvent(id, token, payload));
        },
        function (error) {
          dispatchError(error, id);
        }
      );
    };

    var subscribe = function () {
      if (eventsState.unsubscribe) return;
      eventsState.unsubscribe = root.host.intent.onOpen(onEventLink);
    };

    var unsubscribeRule = function () {
      if (eventsState.autoMode || eventsState.requestCallbacks.length > 0 || !eventsState.unsubscribe) return;
      eventsState.unsubscribe();
      eventsState.unsubscribe = null;
    };

    var subscribeWhenAgentReady = function () {
      if (eventsState.unsubscribe) return;
      var agent = agentHostObject();
      var groups = null;
      try {
        groups = agent && typeof agent.listActions === 'function' ? agent.listActions() : null;
      } catch (ignored) {}
      var ready = Array.isArray(groups) && groups.some(function (group) {
        return group && Array.isArray(group.actions) && group.actions.length > 0;
      });
      if (ready) {
        subscribe();
      } else if (typeof setTimeout === 'function') {
        setTimeout(subscribeWhenAgentReady, 250);
      }
    };

    root.host.events = {
      configure: function (options) {
        options = options || {};
        if (hasOwn(options, 'apiBase') && options.apiBase) {
          eventsConfig.apiBase = String(options.apiBase);
          eventsConfig.explicitBase = true;
          eventsState.resolvedBase = null;
        }
        if (hasOwn(options, 'resultScheme') && options.resultScheme) eventsConfig.resultScheme = options.resultScheme;
        if (hasOwn(options, 'eventHost') && options.eventHost) eventsConfig.eventHost = options.eventHost;
        return root.host.events;
      },
      onRequest: function (callback) {
        if (typeof callback !== 'function') return function () {};
        eventsState.requestCallbacks.push(callback);
        subscribe();
        var removed = false;
        return function () {
          if (removed) return;
          removed = true;
          var index = eventsState.requestCallbacks.indexOf(callback);
          if (index !== -1) eventsState.requestCallbacks.splice(index, 1);
          unsubscribeRule();
        };
      },
      onError: function (callback) {
        if (typeof callback !== 'function') return function () {};
        eventsState.errorCallbacks.push(callback);
        var removed = false;
        return function () {
          if (removed) return;
          removed = true;
          var index = eventsState.errorCallbacks.indexOf(callback);
          if (index !== -1) eventsState.errorCallbacks.splice(index, 1);
        };
      },
    };

    eventsState.autoMode = true;
    subscribeWhenAgentReady();
  }
