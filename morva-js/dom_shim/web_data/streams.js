// `ReadableStream` with its default reader, `tee` and async iteration (the default-controller half of the Streams
// Standard), and `__morva_stream_disturbed` (stream) for the body mixin. An engine that has streams keeps its own,
// so a second evaluation changes nothing.
(function () {
  'use strict';
  var g = globalThis;
  var D = g.__morva_dom = g.__morva_dom || {};
  // A promise with its resolve and reject, for the other stream scripts too.
  D.promiseSettlers = settlers;
  if (typeof g.ReadableStream === 'function') return;

  var streams = new WeakMap();
  var readers = new WeakMap();

  function own(stream) {
    var state = streams.get(stream);
    if (!state) throw new TypeError('Illegal invocation');
    return state;
  }
  function ownReader(reader) {
    var state = readers.get(reader);
    if (!state) throw new TypeError('Illegal invocation');
    return state;
  }
  function settlers() {
    var out = {};
    out.promise = new Promise(function (resolve, reject) {
      out.resolve = resolve;
      out.reject = reject;
    });
    return out;
  }

  // Queued chunks go to waiting reads in order; then an errored stream fails what still waits, and a closed one
  // with nothing queued ends it.
  function flush(s) {
    while (s.queue.length > 0 && s.reads.length > 0) s.reads.shift().resolve({ value: s.queue.shift(), done: false });
    if (s.errored) {
      s.reads.splice(0).forEach(function (read) { read.reject(s.error); });
      if (s.closedPromise) s.closedPromise.reject(s.error);
    } else if (s.closed && s.queue.length === 0) {
      s.reads.splice(0).forEach(function (read) { read.resolve({ value: undefined, done: true }); });
      if (s.closedPromise) s.closedPromise.resolve(undefined);
    }
  }
  function errorStream(s, error) {
    if (s.errored) return;
    s.errored = true;
    s.error = error;
    s.queue = [];
    flush(s);
  }
  function pull(s) {
    if (!s.started || s.closed || s.errored || typeof s.source.pull !== 'function') return;
    if (s.reads.length === 0 && s.queue.length >= s.highWaterMark) return;
    if (s.pulling) {
      s.pullAgain = true;
      return;
    }
    s.pulling = true;
    Promise.resolve().then(function () { return s.source.pull(s.controller); }).then(function () {
      s.pulling = false;
      if (s.pullAgain) {
        s.pullAgain = false;
        pull(s);
      }
    }, function (e) {
      s.pulling = false;
      errorStream(s, e);
    });
  }
  function cancel(s, reason) {
    s.disturbed = true;
    if (s.errored) return Promise.reject(s.error);
    if (s.closed && s.queue.length === 0) return Promise.resolve(undefined);
    s.closed = true;
    s.queue = [];
    flush(s);
    return Promise.resolve().then(function () {
      if (typeof s.source.cancel === 'function') return s.source.cancel(reason);
      return undefined;
    }).then(function () { return undefined; });
  }

  function makeController(s) {
    var controller = {
      enqueue: function (value) {
        if (s.closed || s.errored) throw new TypeError('Stream is closed');
        s.queue.push(value);
        flush(s);
        pull(s);
      },
      close: function () {
        if (s.closed || s.errored) throw new TypeError('Stream is closed');
        s.closed = true;
        flush(s);
      },
      error: function (e) {
        if (s.closed || s.errored) return;
        errorStream(s, e);
      },
    };
    Object.defineProperty(controller, 'desiredSize', {
      get: function () {
        if (s.errored) return null;
        if (s.closed) return 0;
        return s.highWaterMark - s.queue.length;
      },
      enumerable: true,
    });
    return controller;
  }

  function ReadableStream(source, strategy) {
    if (!new.target) throw new TypeError("Constructor ReadableStream requires 'new'");
    source = source === undefined || source === null ? {} : source;
    strategy = strategy === undefined || strategy === null ? {} : strategy;
    if (source.type !== undefined) throw new RangeError('Unsupported stream source type');
    var highWaterMark = strategy.highWaterMark === undefined ? 1 : strategy.highWaterMark;
    if (typeof highWaterMark !== 'number' || isNaN(highWaterMark) || highWaterMark < 0) {
      throw new RangeError('Invalid highWaterMark');
    }
    var s = {
      source: source, queue: [], reads: [], closed: false, errored: false, error: undefined, locked: false,
      disturbed: false, pulling: false, pullAgain: false, started: false, highWaterMark: highWaterMark,
      closedPromise: null, controller: null,
    };
    s.controller = makeController(s);
    streams.set(this, s);
    var started;
    try {
      started = typeof source.start === 'function' ? source.start(s.controller) : undefined;
    } catch (e) {
      errorStream(s, e);
      return;
    }
    Promise.resolve(started).then(function () {
      s.started = true;
      pull(s);
    }, function (e) { errorStream(s, e); });
  }

  Object.defineProperty(ReadableStream.prototype, 'locked', {
    get: function () { return own(this).locked; },
    enumerable: true,
    configurable: true,
  });
  ReadableStream.prototype.cancel = function (reason) {
    var s = own(this);
    if (s.locked) return Promise.reject(new TypeError('Stream is locked'));
    return cancel(s, reason);
  };
  ReadableStream.prototype.getReader = function (options) {
    var s = own(this);
    if (options !== undefined && options !== null && options.mode !== undefined) {
      throw new TypeError('A default-reader stream does not support BYOB');
    }
    if (s.locked) throw new TypeError('Stream is locked');
    return new ReadableStreamDefaultReader(this);
  };

  function ReadableStreamDefaultReader(stream) {
    if (!new.target) throw new TypeError("Constructor ReadableStreamDefaultReader requires 'new'");
    var s = own(stream);
    if (s.locked) throw new TypeError('Stream is locked');
    s.locked = true;
    s.closedPromise = settlers();
    // Nobody may be waiting for `closed`: its rejection is handled here.
    s.closedPromise.promise.catch(function () {});
    readers.set(this, { stream: s, released: false, closed: s.closedPromise.promise });
    flush(s);
  }
  Object.defineProperty(ReadableStreamDefaultReader.prototype, 'closed', {
    get: function () { return ownReader(this).closed; },
    enumerable: true,
    configurable: true,
  });
  ReadableStreamDefaultReader.prototype.read = function () {
    var r = ownReader(this);
    if (r.released) return Promise.reject(new TypeError('Reader released'));
    var s = r.stream;
    s.disturbed = true;
    if (s.errored) return Promise.reject(s.error);
    if (s.queue.length > 0) {
      var result = Promise.resolve({ value: s.queue.shift(), done: false });
      flush(s);
      pull(s);
      return result;
    }
    if (s.closed) return Promise.resolve({ value: undefined, done: true });
    var read = settlers();
    s.reads.push(read);
    pull(s);
    return read.promise;
  };
  ReadableStreamDefaultReader.prototype.cancel = function (reason) {
    var r = ownReader(this);
    if (r.released) return Promise.reject(new TypeError('Reader released'));
    return cancel(r.stream, reason);
  };
  ReadableStreamDefaultReader.prototype.releaseLock = function () {
    var r = ownReader(this);
    if (r.released) return;
    r.released = true;
    var s = r.stream;
    s.locked = false;
    var released = new TypeError('Reader released');
    s.reads.splice(0).forEach(function (read) { read.reject(released); });
    if (s.closedPromise) s.closedPromise.reject(released);
    s.closedPromise = null;
  };
  Object.defineProperty(ReadableStreamDefaultReader.prototype, Symbol.toStringTag, {
    value: 'ReadableStreamDefaultReader',
    configurable: true,
  });

  // A chunk for one branch of a tee: byte chunks are copied, so the branches never share memory.
  function copyChunk(value) {
    if (value instanceof ArrayBuffer) return value.slice(0);
    if (ArrayBuffer.isView(value) && !(value instanceof DataView)) return value.slice();
    return value;
  }

  ReadableStream.prototype.tee = function () {
    var reader = this.getReader();
    var controllers = [null, null];
    var cancelled = [false, false];
    var reasons = [undefined, undefined];
    var reading = null;
    var cancelDone = settlers();
    function pullBranch() {
      if (reading) return reading;
      reading = reader.read().then(function (result) {
        reading = null;
        if (result.done) {
          controllers.forEach(function (c, i) { if (!cancelled[i]) c.close(); });
          reader.releaseLock();
          cancelDone.resolve(undefined);
          return;
        }
        controllers.forEach(function (c, i) { if (!cancelled[i]) c.enqueue(copyChunk(result.value)); });
      }, function (e) {
        reading = null;
        controllers.forEach(function (c) { c.error(e); });
        reader.releaseLock();
        cancelDone.resolve(undefined);
      });
      return reading;
    }
    function branch(i) {
      return new ReadableStream({
        start: function (c) { controllers[i] = c; },
        pull: pullBranch,
        cancel: function (reason) {
          cancelled[i] = true;
          reasons[i] = reason;
          if (cancelled[0] && cancelled[1]) reader.cancel([reasons[0], reasons[1]]).then(cancelDone.resolve, cancelDone.reject);
          return cancelDone.promise;
        },
      }, { highWaterMark: 0 });
    }
    return [branch(0), branch(1)];
  };

  function values(options) {
    var reader = this.getReader();
    var s = own(this);
    var preventCancel = !!(options && options.preventCancel);
    var it = {
      next: function () {
        return reader.read().then(function (result) {
          if (result.done) reader.releaseLock();
          return result;
        });
      },
      return: function (value) {
        var done = { value: value, done: true };
        if (ownReader(reader).released) return Promise.resolve(done);
        var finished = preventCancel || (s.closed && s.queue.length === 0) ? Promise.resolve() : reader.cancel(value);
        return finished.then(function () {
          reader.releaseLock();
          return done;
        });
      },
    };
    it[Symbol.asyncIterator] = function () { return it; };
    return it;
  }
  ReadableStream.prototype.values = values;
  ReadableStream.prototype[Symbol.asyncIterator] = values;
  Object.defineProperty(ReadableStream.prototype, Symbol.toStringTag, { value: 'ReadableStream', configurable: true });

  g.__morva_stream_disturbed = function (stream) { return own(stream).disturbed; };
  g.ReadableStream = ReadableStream;
  g.ReadableStreamDefaultReader = ReadableStreamDefaultReader;
})();
