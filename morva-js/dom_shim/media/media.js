// The page's media: `navigator.mediaDevices`, `MediaStream`, `MediaStreamTrack` and the media element classes.
// Element and stream state lives here; the real work goes through `__morva_media_native`, whose answers are JSON
// envelopes ({ok, value} or {ok: false, name, message, pendingPermission}). Without the natives the page gets a
// fake device list, scripted streams and playback that only changes state. A URL source is fetched once as an
// asset job and handed to the native side as prepared media: decoders never fetch it again.
(function () {
  'use strict';
  var g = globalThis;

  // ---- The media host object ----
  var M = g.__morva_media = g.__morva_media || {};
  function keep(name, value) { if (!(name in M)) M[name] = value; }
  keep('devices', [
    { deviceId: 'morva-fake-mic', groupId: 'morva-fake', kind: 'audioinput', label: 'Morva fake microphone' },
    { deviceId: 'morva-fake-camera', groupId: 'morva-fake', kind: 'videoinput', label: 'Morva fake camera' },
  ]);
  keep('permissions', { camera: 'granted', microphone: 'granted' });
  keep('events', []);
  keep('frameInvalidations', []);
  keep('nextStreamId', 1);
  keep('nextTrackId', 1);
  keep('nextElementId', 1);
  function text(value) { return value === undefined || value === null ? '' : String(value); }
  keep('setFakePermission', function (kind, value) { M.permissions[String(kind)] = String(value); });
  keep('setFakeDevices', function (devices) {
    M.devices = Array.prototype.map.call(devices || [], function (d) {
      d = d || {};
      return { deviceId: text(d.deviceId), groupId: text(d.groupId), kind: text(d.kind), label: text(d.label) };
    });
  });
  function takeAll(name) { var list = M[name].slice(); M[name].length = 0; return list; }
  keep('takeEvents', function () { return takeAll('events'); });
  keep('takeFrameInvalidations', function () { return takeAll('frameInvalidations'); });
  function record(kind, detail) { M.events.push({ kind: kind, detail: detail }); }
  function invalidate(elementId, reason) { M.frameInvalidations.push({ elementId: elementId, reason: reason }); }

  // ---- Calling the natives ----
  function hasNative(name) {
    var natives = g.__morva_media_native;
    return !!natives && typeof natives[name] === 'function';
  }
  function mediaError(name, message, retry) {
    var error = name === 'TypeError' ? new TypeError(message || name) : new DOMException(message || name, name);
    if (retry) error.__morva_retry = true;
    return error;
  }
  function callNative(name, args) {
    var answer = g.__morva_media_native[name].apply(g.__morva_media_native, args || []);
    if (typeof answer === 'string') {
      try { answer = JSON.parse(answer); } catch (e) { answer = null; }
    }
    if (!answer || answer.ok !== true) {
      answer = answer || {};
      throw mediaError(answer.name || 'AbortError', answer.message || 'native media host failed',
        answer.pendingPermission === true);
    }
    return answer.value || {};
  }
  function quietly(fn) { try { return fn(); } catch (e) { return undefined; } }
  function microtask(fn) {
    return new Promise(function (resolve, reject) {
      Promise.resolve().then(function () {
        try { resolve(fn()); } catch (e) { reject(e); }
      });
    });
  }
  M.microphoneLevel = function (trackId) {
    return hasNative('microphoneLevel') ? callNative('microphoneLevel', [String(trackId)]) : { level: null };
  };
  M.microphoneSamples = function (trackId) {
    return hasNative('microphoneSamples') ? callNative('microphoneSamples', [String(trackId)]) : { samples: null };
  };
  M.captureFrame = function (trackId) {
    return hasNative('captureFrame') ? callNative('captureFrame', [String(trackId)]) : { frame: null };
  };

  // ---- Streams and tracks ----
  var Base = typeof g.EventTarget === 'function' ? g.EventTarget : function () {};
  function initTarget(target) {
    if (!target.__listeners) {
      Object.defineProperty(target, '__listeners', { value: Object.create(null), writable: true, configurable: true });
    }
  }
  function fire(target, type) {
    if (typeof target.dispatchEvent !== 'function') return;
    var event = typeof g.Event === 'function' ? new g.Event(type) : { type: type };
    quietly(function () { target.dispatchEvent(event); });
  }

  function MediaStreamTrack(init) {
    init = init || {};
    initTarget(this);
    this.id = text(init.id) || 'morva-track-' + M.nextTrackId++;
    this.kind = text(init.kind);
    this.label = text(init.label);
    this.enabled = true;
    this.muted = init.muted === true;
    this.readyState = init.readyState === 'ended' ? 'ended' : 'live';
    this.__morva_device_id = text(init.deviceId);
  }
  MediaStreamTrack.prototype = Object.create(Base.prototype, {
    constructor: { value: MediaStreamTrack, writable: true, configurable: true },
  });
  MediaStreamTrack.prototype.stop = function () {
    if (this.readyState === 'ended') return;
    var id = this.id;
    if (hasNative('stopTrack')) quietly(function () { callNative('stopTrack', [id]); });
    this.readyState = 'ended';
    record('trackended', { trackId: id, kind: this.kind });
    fire(this, 'ended');
  };
  MediaStreamTrack.prototype.clone = function () {
    return new MediaStreamTrack({ kind: this.kind, label: this.label, deviceId: this.__morva_device_id });
  };

  function MediaStream(tracks) {
    initTarget(this);
    this.id = 'morva-stream-' + M.nextStreamId++;
    this.__tracks = [];
    var list = tracks instanceof MediaStream ? tracks.getTracks() : tracks;
    if (list && typeof list.length === 'number') {
      for (var i = 0; i < list.length; i++) this.addTrack(list[i]);
    }
  }
  MediaStream.prototype = Object.create(Base.prototype, {
    constructor: { value: MediaStream, writable: true, configurable: true },
  });
  Object.defineProperty(MediaStream.prototype, 'active', {
    get: function () { return this.__tracks.some(function (t) { return t.readyState === 'live'; }); },
    configurable: true,
  });
  MediaStream.prototype.getTracks = function () { return this.__tracks.slice(); };
  MediaStream.prototype.getAudioTracks = function () {
    return this.__tracks.filter(function (t) { return t.kind === 'audio'; });
  };
  MediaStream.prototype.getVideoTracks = function () {
    return this.__tracks.filter(function (t) { return t.kind === 'video'; });
  };
  MediaStream.prototype.addTrack = function (track) {
    if (track && this.__tracks.indexOf(track) < 0) this.__tracks.push(track);
  };
  MediaStream.prototype.removeTrack = function (track) {
    var at = this.__tracks.indexOf(track);
    if (at >= 0) this.__tracks.splice(at, 1);
  };
  MediaStream.prototype.clone = function () {
    return new MediaStream(this.__tracks.map(function (t) { return t.clone(); }));
  };

  function streamFromNative(descriptor) {
    var stream = new MediaStream();
    stream.id = text(descriptor && descriptor.id) || stream.id;
    var tracks = (descriptor && descriptor.tracks) || [];
    for (var i = 0; i < tracks.length; i++) {
      var t = tracks[i] || {};
      stream.addTrack(new MediaStreamTrack({ id: t.id, kind: t.kind, label: t.label, deviceId: t.deviceId,
        readyState: t.readyState || 'live', muted: t.muted === true }));
    }
    return stream;
  }

  // ---- mediaDevices ----
  function deviceCopy(d) {
    var copy = { deviceId: text(d.deviceId), groupId: text(d.groupId), kind: text(d.kind), label: text(d.label) };
    Object.defineProperty(copy, 'toJSON', {
      value: function () {
        return { deviceId: copy.deviceId, groupId: copy.groupId, kind: copy.kind, label: copy.label };
      },
    });
    return copy;
  }
  function enumerateDevices() {
    return microtask(function () {
      var list = null;
      if (hasNative('enumerateDevices')) {
        try { list = callNative('enumerateDevices', []).devices; } catch (e) { list = null; }
      }
      return Array.prototype.map.call(list || M.devices, deviceCopy);
    });
  }
  var kRetryMs = 100;
  var kMaxRetries = 600;
  function wantedKind(value) { return value === true || (typeof value === 'object' && value !== null); }
  function scriptedStream(constraints) {
    constraints = constraints || {};
    var audio = wantedKind(constraints.audio);
    var video = wantedKind(constraints.video);
    if (!audio && !video) throw new TypeError('getUserMedia requires audio or video');
    var wanted = [];
    if (audio) wanted.push({ kind: 'audio', device: 'audioinput', permission: 'microphone', noun: 'audio' });
    if (video) wanted.push({ kind: 'video', device: 'videoinput', permission: 'camera', noun: 'video' });
    var tracks = wanted.map(function (w) {
      if (M.permissions[w.permission] === 'denied') {
        throw new DOMException(w.permission + ' permission denied', 'NotAllowedError');
      }
      var device = M.devices.filter(function (d) { return d.kind === w.device; })[0];
      if (!device) throw new DOMException('no ' + w.noun + ' input device', 'NotFoundError');
      return new MediaStreamTrack({ kind: w.kind, label: device.label, deviceId: device.deviceId });
    });
    var stream = new MediaStream(tracks);
    record('streamstarted', { streamId: stream.id });
    return stream;
  }
  function getUserMedia(constraints) {
    if (!hasNative('getUserMedia')) return microtask(function () { return scriptedStream(constraints); });
    var json = JSON.stringify(constraints === undefined || constraints === null ? {} : constraints);
    return new Promise(function (resolve, reject) {
      var retries = 0;
      function attempt() {
        try {
          resolve(streamFromNative(callNative('getUserMedia', [json]).stream));
        } catch (e) {
          if (e && e.__morva_retry && retries < kMaxRetries) {
            retries++;
            setTimeout(attempt, kRetryMs);
          } else {
            reject(e);
          }
        }
      }
      Promise.resolve().then(attempt);
    });
  }
  var mediaDevices = Object.create(Base.prototype, {
    enumerateDevices: { value: enumerateDevices, writable: true, configurable: true, enumerable: true },
    getUserMedia: { value: getUserMedia, writable: true, configurable: true, enumerable: true },
  });
  initTarget(mediaDevices);

  // ---- Media elements ----
  var constants = { NETWORK_EMPTY: 0, NETWORK_IDLE: 1, NETWORK_LOADING: 2, NETWORK_NO_SOURCE: 3,
    HAVE_NOTHING: 0, HAVE_METADATA: 1, HAVE_CURRENT_DATA: 2, HAVE_FUTURE_DATA: 3, HAVE_ENOUGH_DATA: 4 };
  function iface(name, parent) {
    var ctor = g[name];
    if (typeof ctor !== 'function') {
      ctor = function () { throw new TypeError('Illegal constructor'); };
      Object.defineProperty(ctor, 'name', { value: name });
      ctor.prototype = Object.create(parent ? parent.prototype : Object.prototype, {
        constructor: { value: ctor, writable: true, configurable: true },
      });
      g[name] = ctor;
    }
    return ctor;
  }
  var HTMLMediaElement = iface('HTMLMediaElement', g.HTMLElement);
  var HTMLVideoElement = iface('HTMLVideoElement', HTMLMediaElement);
  var HTMLAudioElement = iface('HTMLAudioElement', HTMLMediaElement);
  Object.keys(constants).forEach(function (key) {
    [HTMLMediaElement, HTMLMediaElement.prototype].forEach(function (target) {
      Object.defineProperty(target, key, { value: constants[key], enumerable: true });
    });
  });
  var P = HTMLMediaElement.prototype;

  function attribute(el, name) {
    if (typeof el.getAttribute !== 'function') return null;
    var value = quietly(function () { return el.getAttribute(name); });
    return value === undefined ? null : value;
  }
  function setField(el, name, value) {
    if (!Object.prototype.hasOwnProperty.call(el, name)) {
      Object.defineProperty(el, name, { value: value, writable: true, configurable: true, enumerable: true });
    }
  }
  function ensureMediaElement(el, tagName) {
    if (!el || el.__morva_media_initialized) return el;
    setField(el, '__morva_media_initialized', true);
    var nodeId = el.__node_id;
    setField(el, '__morva_media_id', nodeId !== undefined && nodeId !== null && String(nodeId) !== ''
      ? String(nodeId) : 'morva-media-el-' + M.nextElementId++);
    if (!el.tagName) el.tagName = tagName ? String(tagName).toUpperCase() : 'MEDIA';
    setField(el, 'networkState', constants.NETWORK_EMPTY);
    setField(el, 'readyState', constants.HAVE_NOTHING);
    setField(el, '__morva_current_time', 0);
    setField(el, 'duration', NaN);
    setField(el, 'paused', true);
    setField(el, 'ended', false);
    setField(el, 'muted', attribute(el, 'muted') !== null);
    setField(el, 'loop', attribute(el, 'loop') !== null);
    setField(el, 'controls', attribute(el, 'controls') !== null);
    setField(el, 'autoplay', attribute(el, 'autoplay') !== null);
    setField(el, 'volume', 1);
    if (!('src' in el)) setField(el, 'src', '');
    setField(el, '__srcObject', null);
    if (!('videoWidth' in el)) setField(el, 'videoWidth', 0);
    if (!('videoHeight' in el)) setField(el, 'videoHeight', 0);
    return el;
  }

  function pageUrl() {
    var w = g.window;
    var loc = (w && w.location) || g.location;
    return loc && loc.href ? String(loc.href) : undefined;
  }
  function resolveUrl(raw) {
    try { return new URL(raw, pageUrl()).href; } catch (e) { return raw; }
  }
  function sourceDescriptor(el) {
    var stream = el.__srcObject;
    if (stream) {
      return { key: 'stream:' + stream.id, payload: { kind: 'stream', streamId: stream.id } };
    }
    var raw = el.src;
    if (!raw) raw = attribute(el, 'src');
    if (!raw) return null;
    var url = resolveUrl(String(raw));
    return { key: 'url:' + url, payload: { kind: 'url', url: url, mediaType: String(el.tagName || '').toLowerCase() } };
  }
  function applyState(el, state) {
    if (!state) return;
    if (typeof state.readyState === 'number') el.readyState = state.readyState;
    if (typeof state.duration === 'number') el.duration = state.duration;
    if (typeof state.currentTime === 'number') el.__morva_current_time = state.currentTime;
    if (state.playbackState === 'playing') {
      el.paused = false;
      el.ended = false;
    } else if (state.playbackState === 'ended') {
      el.paused = true;
      el.ended = true;
    } else if (state.playbackState === 'paused') {
      el.paused = true;
    }
    if (state.needsFrameInvalidation) invalidate(el.__morva_media_id, 'native-frame');
  }
  function sendMuted(el) {
    if (!hasNative('setMediaMuted')) return;
    quietly(function () { callNative('setMediaMuted', [el.__morva_media_id, el.muted ? 'true' : 'false']); });
  }
  function loadPayload(el, desc) {
    var value = callNative('loadMedia', [el.__morva_media_id, JSON.stringify(desc.payload)]);
    el.__morva_native_loaded_source_key = desc.key;
    applyState(el, value.state);
    sendMuted(el);
    return value;
  }

  function requestKey(el, desc) {
    var cross = attribute(el, 'crossorigin');
    return desc.key + ':' + (cross === null ? 'null' : String(cross));
  }
  function fetchMode(el) {
    var cross = attribute(el, 'crossorigin');
    if (cross === null) return { mode: 'no-cors', credentials: 'include' };
    if (String(cross).toLowerCase() === 'use-credentials') return { mode: 'cors', credentials: 'include' };
    return { mode: 'cors', credentials: 'same-origin' };
  }
  function preparedLoad(el, desc) {
    ensureMediaElement(el);
    var key = requestKey(el, desc);
    if (el.__morva_native_loaded_source_key === key) return Promise.resolve();
    var pending = el.__morva_pending_load;
    if (pending) {
      if (pending.key === key) return pending.promise;
      if (pending.controller) quietly(function () { pending.controller.abort(); });
    }
    if (hasNative('invalidateMedia')) quietly(function () { callNative('invalidateMedia', [el.__morva_media_id]); });
    el.readyState = constants.HAVE_NOTHING;
    el.networkState = constants.NETWORK_LOADING;
    var request = { key: key, controller: typeof g.AbortController === 'function' ? new g.AbortController() : null };
    el.__morva_pending_load = request;
    var mode = fetchMode(el);
    function stillCurrent() {
      var now = sourceDescriptor(el);
      return el.__morva_pending_load === request && !!now && requestKey(el, now) === key;
    }
    function finish(loadeddata) {
      el.__morva_pending_load = null;
      el.__morva_native_loaded_source_key = key;
      el.networkState = constants.NETWORK_IDLE;
      fire(el, 'loadedmetadata');
      if (loadeddata && el.readyState >= constants.HAVE_CURRENT_DATA) fire(el, 'loadeddata');
    }
    var job = typeof g.__morva_asset_job === 'function'
      ? g.__morva_asset_job({ kind: 'media-source', url: desc.payload.url, mode: mode.mode,
        credentials: mode.credentials }, undefined, request.controller ? request.controller.signal : undefined)
      : Promise.reject(new DOMException('media source jobs are not available', 'NotSupportedError'));
    request.promise = job.then(function (result) {
      result = result || {};
      if (!stillCurrent()) {
        if (result.mediaToken !== undefined && hasNative('discardPreparedMedia')) {
          quietly(function () { callNative('discardPreparedMedia', [String(result.mediaToken)]); });
        }
        if (el.__morva_pending_load === request) el.__morva_pending_load = null;
        throw new DOMException('Media source changed', 'AbortError');
      }
      var value = result.streaming
        ? callNative('loadMedia', [el.__morva_media_id, JSON.stringify(desc.payload)])
        : callNative('loadPreparedMedia', [el.__morva_media_id, String(result.mediaToken), desc.payload.mediaType]);
      applyState(el, value.state);
      sendMuted(el);
      finish(true);
    }, function (error) {
      // A body beyond the retained-media budget is played from its URL instead.
      if (error && error.name === 'QuotaExceededError' && stillCurrent()) {
        applyState(el, callNative('loadMedia', [el.__morva_media_id, JSON.stringify(desc.payload)]).state);
        sendMuted(el);
        finish(false);
        return;
      }
      if (el.__morva_pending_load === request) {
        el.__morva_pending_load = null;
        el.networkState = constants.NETWORK_NO_SOURCE;
        el.readyState = constants.HAVE_NOTHING;
        fire(el, 'error');
      }
      throw error;
    });
    return request.promise;
  }
  function ensureNativeLoaded(el) {
    if (!hasNative('loadMedia')) return Promise.resolve();
    var desc = sourceDescriptor(el);
    if (!desc) return Promise.resolve();
    if (desc.payload.kind === 'url' && hasNative('loadPreparedMedia')) return preparedLoad(el, desc);
    if (desc.key === el.__morva_native_loaded_source_key) return Promise.resolve();
    try {
      loadPayload(el, desc);
    } catch (e) {
      return Promise.reject(e);
    }
    return Promise.resolve();
  }

  function accessor(name, get, set) {
    Object.defineProperty(P, name, { get: get, set: set, enumerable: true, configurable: true });
  }
  accessor('crossOrigin', function () {
    var value = attribute(this, 'crossorigin');
    if (value === null) return null;
    return String(value).toLowerCase() === 'use-credentials' ? 'use-credentials' : 'anonymous';
  }, function (value) {
    if (value === null || value === undefined) this.removeAttribute('crossorigin');
    else this.setAttribute('crossorigin', String(value));
  });
  accessor('currentTime', function () {
    var t = this.__morva_current_time;
    return typeof t === 'number' && isFinite(t) && t >= 0 ? t : 0;
  }, function (value) {
    var seconds = Number(value);
    if (!isFinite(seconds) || seconds < 0) seconds = 0;
    ensureMediaElement(this);
    this.__morva_current_time = seconds;
    var el = this;
    if (el.__morva_native_loaded_source_key !== undefined && hasNative('seekMedia')) {
      quietly(function () { applyState(el, callNative('seekMedia', [el.__morva_media_id, String(seconds)]).state); });
    }
  });
  accessor('srcObject', function () { return this.__srcObject === undefined ? null : this.__srcObject; },
    function (value) {
      if (value !== null && !(value instanceof MediaStream)) {
        throw new TypeError('srcObject must be a MediaStream or null');
      }
      ensureMediaElement(this);
      this.__srcObject = value;
      this.readyState = value ? constants.HAVE_METADATA : constants.HAVE_NOTHING;
      this.networkState = value ? constants.NETWORK_IDLE : constants.NETWORK_EMPTY;
      delete this.__morva_native_loaded_source_key;
      var el = this;
      if (value && hasNative('loadMedia')) {
        quietly(function () { loadPayload(el, sourceDescriptor(el)); });
      }
      record('elementevent', { elementId: el.__morva_media_id, event: 'loadedmetadata' });
      if (value) fire(el, 'loadedmetadata');
    });

  P.load = function () {
    ensureMediaElement(this);
    delete this.__morva_native_loaded_source_key;
    var el = this;
    var desc = sourceDescriptor(el);
    if (hasNative('loadPreparedMedia') && desc && desc.payload.kind === 'url') {
      ensureNativeLoaded(el).catch(function () {});
      return;
    }
    if (hasNative('loadMedia') && desc) loadPayload(el, desc);
    el.networkState = desc ? constants.NETWORK_IDLE : constants.NETWORK_EMPTY;
    el.readyState = desc ? constants.HAVE_METADATA : constants.HAVE_NOTHING;
    fire(el, 'loadedmetadata');
  };
  P.play = function () {
    var el = ensureMediaElement(this);
    return new Promise(function (resolve, reject) {
      Promise.resolve().then(function () {
        if (!sourceDescriptor(el)) throw new DOMException('media element has no source', 'NotSupportedError');
        if (hasNative('playMedia')) {
          return ensureNativeLoaded(el).then(function () {
            sendMuted(el);
            applyState(el, callNative('playMedia', [el.__morva_media_id]).state);
          });
        }
        el.paused = false;
        el.ended = false;
        el.readyState = constants.HAVE_ENOUGH_DATA;
        invalidate(el.__morva_media_id, 'playing');
      }).then(function () {
        el.__morva_control_state_time = Date.now() / 1000;
        record('elementevent', { elementId: el.__morva_media_id, event: 'play' });
        record('elementevent', { elementId: el.__morva_media_id, event: 'playing' });
        fire(el, 'play');
        fire(el, 'playing');
        resolve();
      }).catch(reject);
    });
  };
  P.pause = function () {
    var el = ensureMediaElement(this);
    if (el.paused) return;
    if (hasNative('pauseMedia')) {
      quietly(function () { applyState(el, callNative('pauseMedia', [el.__morva_media_id]).state); });
    }
    el.paused = true;
    record('elementevent', { elementId: el.__morva_media_id, event: 'pause' });
    fire(el, 'pause');
  };
  P.canPlayType = function (type) {
    var t = String(type).toLowerCase();
    return /^(video|audio)\/(webm|ogg|mp4|wav|mpeg)/.test(t) ? 'maybe' : '';
  };

  // A tag name in upper case, through the element objects' memo where they are installed.
  function upperCase(text) { return D && D.upperCaseOf ? D.upperCaseOf(text) : text.toUpperCase(); }
  function upgradeMediaElement(el) {
    if (!el || typeof el !== 'object') return el;
    var tag = upperCase(String(el.tagName || ''));
    if (tag !== 'VIDEO' && tag !== 'AUDIO') return el;
    var proto = tag === 'VIDEO' ? HTMLVideoElement.prototype : HTMLAudioElement.prototype;
    if (Object.getPrototypeOf(el) !== proto) Object.setPrototypeOf(el, proto);
    ensureMediaElement(el, tag);
    // The element's own control helpers: play, pause and load on the prototype win over copies on the object.
    ['play', 'pause', 'load', 'canPlayType'].forEach(function (name) {
      if (Object.prototype.hasOwnProperty.call(el, name)) delete el[name];
    });
    return el;
  }

  // Elements of the page's markup that ask to play on their own, once the document has them.
  function startAutoplay() {
    var doc = g.document;
    if (!doc || typeof doc.querySelectorAll !== 'function') return;
    var found = quietly(function () { return doc.querySelectorAll('video[autoplay], audio[autoplay]'); }) || [];
    Array.prototype.forEach.call(found, function (el) {
      upgradeMediaElement(el);
      if (el.__morva_autoplay_started || !el.paused || typeof el.play !== 'function') return;
      el.__morva_autoplay_started = true;
      el.play().catch(function () {});
    });
  }
  if (g.document && typeof g.document.addEventListener === 'function') {
    quietly(function () { g.document.addEventListener('DOMContentLoaded', startAutoplay); });
  }
  if (typeof setTimeout === 'function') setTimeout(startAutoplay, 0);

  g.MediaStream = MediaStream;
  g.MediaStreamTrack = MediaStreamTrack;
  var D = g.__morva_dom;
  if (D && typeof D === 'object') {
    D.ensureMediaElement = ensureMediaElement;
    D.upgradeMediaElement = upgradeMediaElement;
    if (D.elementCache) {
      Object.keys(D.elementCache).forEach(function (key) { upgradeMediaElement(D.elementCache[key]); });
    }
  }

  // ---- navigator ----
  function define(target, name, value) {
    Object.defineProperty(target, name, { value: value, configurable: true, writable: true });
  }
  function settleNavigator() {
    var nav = g.navigator;
    var w = g.window;
    var winNav = w && typeof w === 'object' ? w.navigator : undefined;
    if (nav && typeof nav === 'object' && winNav && typeof winNav === 'object' && nav !== winNav) {
      Object.keys(nav).forEach(function (key) {
        if (!(key in winNav)) quietly(function () { winNav[key] = nav[key]; });
      });
      nav = winNav;
    }
    if (!nav || typeof nav !== 'object') nav = winNav && typeof winNav === 'object' ? winNav : {};
    if (g.navigator !== nav) {
      try { g.navigator = nav; } catch (e) { /* defined below */ }
      if (g.navigator !== nav) define(g, 'navigator', nav);
    }
    if (w && typeof w === 'object' && w !== g && w.navigator !== nav) {
      try { w.navigator = nav; } catch (e) { /* defined below */ }
      if (w.navigator !== nav) define(w, 'navigator', nav);
    }
    return nav;
  }
  settleNavigator();
  var navigatorObject = settleNavigator();
  try {
    navigatorObject.mediaDevices = mediaDevices;
  } catch (e) { /* defined below */ }
  if (navigatorObject.mediaDevices !== mediaDevices) {
    define(navigatorObject, 'mediaDevices', mediaDevices);
  }
})();
