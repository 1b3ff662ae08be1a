// `FileReader` (File API): one read at a time, finished in a zero-delay timer task; `abort` and a later read
// silence a pending one through a generation counter.
(function () {
  'use strict';
  var g = globalThis;
  var STATES = { EMPTY: 0, LOADING: 1, DONE: 2 };
  var readers = new WeakMap();

  function own(reader) {
    var state = readers.get(reader);
    if (!state) throw new TypeError('Illegal invocation');
    return state;
  }
  // Where the page has no EventTarget (an engine without the DOM), listeners are kept here.
  var lists = new WeakMap();
  function LocalTarget() { lists.set(this, {}); }
  LocalTarget.prototype.addEventListener = function (type, fn) {
    if (typeof fn !== 'function') return;
    var listeners = lists.get(this);
    var list = listeners[type] = listeners[type] || [];
    if (list.indexOf(fn) < 0) list.push(fn);
  };
  LocalTarget.prototype.removeEventListener = function (type, fn) {
    var list = lists.get(this)[type];
    if (list && list.indexOf(fn) >= 0) list.splice(list.indexOf(fn), 1);
  };
  LocalTarget.prototype.dispatchEvent = function (event) {
    var target = this;
    Object.defineProperty(event, 'target', { value: target, configurable: true });
    Object.defineProperty(event, 'currentTarget', { value: target, configurable: true });
    (lists.get(target)[event.type] || []).slice().forEach(function (fn) {
      try {
        fn.call(target, event);
      } catch (e) {
        if (g.console && typeof g.console.error === 'function') g.console.error(e);
      }
    });
    return true;
  };

  // A FileReader is an EventTarget: made by the EventTarget constructor with this class's prototype, which is
  // linked to EventTarget's when the first reader is made (the DOM's EventTarget may come after this script).
  function base() {
    var Base = typeof g.EventTarget === 'function' ? g.EventTarget : LocalTarget;
    if (Object.getPrototypeOf(FileReader.prototype) !== Base.prototype) {
      Object.setPrototypeOf(FileReader.prototype, Base.prototype);
      Object.setPrototypeOf(FileReader, Base);
    }
    return Base;
  }

  // A ProgressEvent at the reader: its `on` handler first, then the listeners.
  function fire(reader, type, loaded, total) {
    var init = { lengthComputable: total !== undefined, loaded: loaded || 0, total: total || 0 };
    var event = typeof g.ProgressEvent === 'function' ? new g.ProgressEvent(type, init)
      : typeof g.Event === 'function' ? new g.Event(type) : { type: type };
    var handler = reader['on' + type];
    if (typeof handler === 'function') {
      try {
        handler.call(reader, event);
      } catch (e) {
        if (g.console && typeof g.console.error === 'function') g.console.error(e);
      }
    }
    Object.getPrototypeOf(FileReader.prototype).dispatchEvent.call(reader, event);
  }

  function FileReader() {
    if (!new.target) throw new TypeError("Constructor FileReader requires 'new'");
    var reader = Reflect.construct(base(), [], new.target);
    readers.set(reader, { state: STATES.EMPTY, result: null, error: null, generation: 0 });
    ['load', 'error', 'loadstart', 'loadend', 'progress', 'abort'].forEach(function (type) {
      reader['on' + type] = null;
    });
    return reader;
  }
  Object.keys(STATES).forEach(function (name) {
    FileReader[name] = STATES[name];
    FileReader.prototype[name] = STATES[name];
  });
  ['readyState', 'result', 'error'].forEach(function (name) {
    var key = name === 'readyState' ? 'state' : name;
    Object.defineProperty(FileReader.prototype, name, {
      get: function () { return own(this)[key]; },
      enumerable: true,
      configurable: true,
    });
  });

  // The encoding name of a label, or null for a label the Encoding Standard does not know.
  function encodingOf(label) {
    try {
      return new g.TextDecoder(label).encoding;
    } catch (e) {
      return null;
    }
  }
  // The encoding: the given label's, else the charset of the blob's type, else UTF-8; a byte order mark at the
  // start overrides all three and is not part of the text.
  function textOf(bytes, label, type) {
    var name = label === undefined ? null : encodingOf(String(label));
    if (name === null) {
      var charset = /;\s*charset\s*=\s*("?)([^";\s]+)\1/i.exec(type || '');
      if (charset) name = encodingOf(charset[2]);
    }
    var start = 0;
    if (bytes.length >= 3 && bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF) {
      name = 'utf-8';
      start = 3;
    } else if (bytes.length >= 2 && bytes[0] === 0xFE && bytes[1] === 0xFF) {
      name = 'utf-16be';
      start = 2;
    } else if (bytes.length >= 2 && bytes[0] === 0xFF && bytes[1] === 0xFE) {
      name = 'utf-16le';
      start = 2;
    }
    return new g.TextDecoder(name || 'utf-8', { ignoreBOM: true }).decode(bytes.subarray(start));
  }
  function read(reader, blob, compute) {
    var state = own(reader);
    if (state.state === STATES.LOADING) throw new g.DOMException('Read in progress', 'InvalidStateError');
    var record = g.__morva_blob_data(blob);
    var generation = ++state.generation;
    state.state = STATES.LOADING;
    state.result = null;
    state.error = null;
    // Every event of the read comes from a queued task, after the read call returned (File API, "read operation").
    g.setTimeout(function () {
      if (state.generation !== generation) return;
      var size = record && record.bytes ? record.bytes.length : 0;
      fire(reader, 'loadstart', 0, size);
      // A listener may have aborted the read, or started another one.
      if (state.generation !== generation) return;
      var failed = false;
      var result = null;
      try {
        result = compute(record);
      } catch (e) {
        failed = true;
        state.error = e;
      }
      // The result shows only once the read is done: progress listeners still see null.
      if (!failed) fire(reader, 'progress', size, size);
      if (state.generation !== generation) return;
      state.result = result;
      state.state = STATES.DONE;
      fire(reader, failed ? 'error' : 'load', failed ? 0 : size, size);
      if (state.generation === generation) fire(reader, 'loadend', failed ? 0 : size, size);
    }, 0);
  }

  FileReader.prototype.readAsText = function (blob, encoding) {
    read(this, blob, function (record) { return textOf(record.bytes, encoding, record.type); });
  };
  FileReader.prototype.readAsArrayBuffer = function (blob) {
    read(this, blob, function (record) { return record.bytes.slice().buffer; });
  };
  FileReader.prototype.readAsDataURL = function (blob) {
    read(this, blob, function (record) {
      return 'data:' + (record.type || 'application/octet-stream') + ';base64,' +
        g.__morva_bytes_to_base64(record.bytes);
    });
  };
  FileReader.prototype.readAsBinaryString = function (blob) {
    read(this, blob, function (record) { return g.__morva_bytes_to_binary(record.bytes); });
  };
  FileReader.prototype.abort = function () {
    var state = own(this);
    state.generation++;
    if (state.state !== STATES.LOADING) return;
    state.state = STATES.DONE;
    state.result = null;
    fire(this, 'abort');
    fire(this, 'loadend');
  };
  FileReader.prototype.toString = function () { return '[object FileReader]'; };
  Object.defineProperty(FileReader.prototype, Symbol.toStringTag, { value: 'FileReader', configurable: true });

  g.FileReader = FileReader;
})();
