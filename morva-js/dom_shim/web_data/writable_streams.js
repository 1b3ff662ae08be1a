// `WritableStream` with its default writer and `TransformStream` (the default-controller parts of the Streams
// Standard), and `TextDecoderStream` / `TextEncoderStream` of the Encoding Standard over them. Writes reach the
// sink one at a time, in order; a transform stream's writes wait for its transform. Backpressure is reported
// through `desiredSize` and `ready` by the queue's length against the high-water mark. An engine that has these
// keeps its own.
(function () {
  'use strict';
  var g = globalThis;
  if (typeof g.ReadableStream !== 'function') return;

  var settlers = g.__morva_dom && g.__morva_dom.promiseSettlers;
  if (typeof settlers !== 'function') return;
  function quietly(promise) {
    promise.catch(function () {});
    return promise;
  }
  function brand(map, object) {
    var state = map.get(object);
    if (!state) throw new TypeError('Illegal invocation');
    return state;
  }
  // An interface object that only the scripts construct.
  function internalInterface(name) {
    var ctor = function () { throw new TypeError('Illegal constructor'); };
    Object.defineProperty(ctor, 'name', { value: name, configurable: true });
    return ctor;
  }
  function highWaterMark(strategy, fallback) {
    var mark = strategy === undefined || strategy === null || strategy.highWaterMark === undefined ? fallback
      : Number(strategy.highWaterMark);
    if (isNaN(mark) || mark < 0) throw new RangeError('Invalid highWaterMark');
    return mark;
  }

  if (typeof g.WritableStream !== 'function') {
    var writables = new WeakMap();
    var writers = new WeakMap();

    // state: "writable", "erroring" (an error waits for the write under way), "closed" or "errored".
    var finishError = function (s) {
      s.state = 'errored';
      s.queue.splice(0).forEach(function (item) { item.done.reject(s.storedError); });
      if (s.closeRequest) s.closeRequest.reject(s.storedError);
      if (s.writer) {
        quietly(s.writer.closed.promise);
        s.writer.closed.reject(s.storedError);
        rejectReady(s);
      }
      var aborting = s.pendingAbort;
      s.pendingAbort = null;
      if (aborting) {
        Promise.resolve().then(function () {
          return typeof s.sink.abort === 'function' ? s.sink.abort.call(s.sink, aborting.reason) : undefined;
        }).then(function () { aborting.done.resolve(undefined); }, function (e) { aborting.done.reject(e); });
      }
    };
    var rejectReady = function (s) {
      if (!s.writer) return;
      if (s.writer.readySettled) s.writer.ready = settlers();
      quietly(s.writer.ready.promise);
      s.writer.ready.reject(s.storedError);
      s.writer.readySettled = true;
    };
    var startErroring = function (s, reason) {
      if (s.state !== 'writable') return;
      s.storedError = reason;
      s.state = 'erroring';
      rejectReady(s);
      if (!s.inFlight && s.started) finishError(s);
    };
    var desired = function (s) {
      if (s.state === 'errored' || s.state === 'erroring') return null;
      if (s.state === 'closed') return 0;
      return s.highWaterMark - s.queue.length - (s.inFlight ? 1 : 0);
    };
    var updateReady = function (s) {
      var w = s.writer;
      if (!w || s.state !== 'writable' || s.closeRequest) return;
      var full = desired(s) <= 0;
      if (full && w.readySettled) {
        w.ready = settlers();
        w.readySettled = false;
      } else if (!full && !w.readySettled) {
        w.ready.resolve(undefined);
        w.readySettled = true;
      }
    };
    var advance = function (s) {
      if (!s.started || s.inFlight) return;
      if (s.state === 'erroring') {
        finishError(s);
        return;
      }
      if (s.queue.length === 0) {
        if (s.closeRequest && s.state === 'writable') {
          s.inFlight = true;
          Promise.resolve().then(function () {
            return typeof s.sink.close === 'function' ? s.sink.close.call(s.sink) : undefined;
          }).then(function () {
            s.inFlight = false;
            s.state = 'closed';
            s.closeRequest.resolve(undefined);
            if (s.writer) s.writer.closed.resolve(undefined);
          }, function (e) {
            s.inFlight = false;
            s.state = 'writable';
            startErroring(s, e);
            finishError(s);
          });
        }
        return;
      }
      var item = s.queue.shift();
      s.inFlight = true;
      Promise.resolve().then(function () {
        return typeof s.sink.write === 'function' ? s.sink.write.call(s.sink, item.chunk, s.controller) : undefined;
      }).then(function () {
        s.inFlight = false;
        item.done.resolve(undefined);
        updateReady(s);
        advance(s);
      }, function (e) {
        s.inFlight = false;
        item.done.reject(e);
        if (s.state === 'writable') startErroring(s, e);
        finishError(s);
      });
    };

    var WritableStreamDefaultController = internalInterface('WritableStreamDefaultController');
    var WritableStream = function WritableStream() {
      if (!new.target) throw new TypeError("Constructor WritableStream requires 'new'");
      var sink = arguments[0] === undefined || arguments[0] === null ? {} : arguments[0];
      if (sink.type !== undefined) throw new RangeError('Unsupported sink type');
      var s = {
        sink: sink, state: 'writable', queue: [], inFlight: false, started: false, closeRequest: null,
        storedError: undefined, writer: null, pendingAbort: null, abortController: null,
        highWaterMark: highWaterMark(arguments[1], 1),
      };
      var controller = Object.create(WritableStreamDefaultController.prototype);
      s.abortController = typeof g.AbortController === 'function' ? new g.AbortController() : null;
      Object.defineProperty(controller, 'error', {
        value: function (e) { if (s.state === 'writable') startErroring(s, e); },
      });
      Object.defineProperty(controller, 'signal', {
        get: function () { return s.abortController ? s.abortController.signal : undefined; },
      });
      s.controller = controller;
      writables.set(this, s);
      var started;
      try {
        started = typeof sink.start === 'function' ? sink.start.call(sink, controller) : undefined;
      } catch (e) {
        throw e;
      }
      Promise.resolve(started).then(function () {
        s.started = true;
        if (s.state === 'erroring') finishError(s);
        else advance(s);
      }, function (e) {
        s.started = true;
        if (s.state === 'writable') startErroring(s, e);
        finishError(s);
      });
    };
    var abortStream = function (s, reason) {
      if (s.state === 'closed' || s.state === 'errored') return Promise.resolve(undefined);
      if (s.abortController) s.abortController.abort(reason);
      if (s.pendingAbort) return s.pendingAbort.done.promise;
      var done = settlers();
      s.pendingAbort = { reason: reason, done: done };
      if (s.state === 'writable') startErroring(s, reason);
      return done.promise;
    };
    var closeStream = function (s) {
      if (s.state === 'closed' || s.state === 'errored' || s.closeRequest) {
        return Promise.reject(new TypeError('The stream is closed or closing.'));
      }
      if (s.state === 'erroring') return Promise.reject(s.storedError);
      s.closeRequest = settlers();
      if (s.writer && !s.writer.readySettled) {
        s.writer.ready.resolve(undefined);
        s.writer.readySettled = true;
      }
      advance(s);
      return s.closeRequest.promise;
    };
    Object.defineProperty(WritableStream.prototype, 'locked', {
      get: function () { return brand(writables, this).writer !== null; },
      enumerable: true,
      configurable: true,
    });
    WritableStream.prototype.abort = function (reason) {
      var s = brand(writables, this);
      if (s.writer) return Promise.reject(new TypeError('The stream is locked to a writer.'));
      return abortStream(s, reason);
    };
    WritableStream.prototype.close = function () {
      var s = brand(writables, this);
      if (s.writer) return Promise.reject(new TypeError('The stream is locked to a writer.'));
      return closeStream(s);
    };
    WritableStream.prototype.getWriter = function () {
      return new WritableStreamDefaultWriter(this);
    };

    var WritableStreamDefaultWriter = function WritableStreamDefaultWriter(stream) {
      if (!new.target) throw new TypeError("Constructor WritableStreamDefaultWriter requires 'new'");
      var s = brand(writables, stream);
      if (s.writer) throw new TypeError('The stream is already locked to a writer.');
      var w = { stream: s, closed: settlers(), ready: settlers(), readySettled: false };
      quietly(w.closed.promise);
      if (s.state === 'writable') {
        if (desired(s) > 0 || s.closeRequest) {
          w.ready.resolve(undefined);
          w.readySettled = true;
        }
      } else if (s.state === 'erroring') {
        quietly(w.ready.promise);
        w.ready.reject(s.storedError);
        w.readySettled = true;
      } else if (s.state === 'closed') {
        w.ready.resolve(undefined);
        w.readySettled = true;
        w.closed.resolve(undefined);
      } else {
        quietly(w.ready.promise);
        w.ready.reject(s.storedError);
        w.readySettled = true;
        w.closed.reject(s.storedError);
      }
      s.writer = w;
      writers.set(this, w);
    };
    var ownWriter = function (writer) {
      var w = brand(writers, writer);
      if (!w.stream || w.stream.writer !== w) return null;
      return w;
    };
    Object.defineProperty(WritableStreamDefaultWriter.prototype, 'closed', {
      get: function () { return brand(writers, this).closed.promise; },
      enumerable: true,
      configurable: true,
    });
    Object.defineProperty(WritableStreamDefaultWriter.prototype, 'ready', {
      get: function () { return brand(writers, this).ready.promise; },
      enumerable: true,
      configurable: true,
    });
    Object.defineProperty(WritableStreamDefaultWriter.prototype, 'desiredSize', {
      get: function () {
        var w = ownWriter(this);
        if (!w) throw new TypeError('The writer is released.');
        return desired(w.stream);
      },
      enumerable: true,
      configurable: true,
    });
    WritableStreamDefaultWriter.prototype.write = function (chunk) {
      var w = ownWriter(this);
      if (!w) return Promise.reject(new TypeError('The writer is released.'));
      var s = w.stream;
      if (s.state === 'errored' || s.state === 'erroring') return Promise.reject(s.storedError);
      if (s.state === 'closed' || s.closeRequest) {
        return Promise.reject(new TypeError('The stream is closed or closing.'));
      }
      var done = settlers();
      s.queue.push({ chunk: chunk, done: done });
      updateReady(s);
      advance(s);
      return done.promise;
    };
    WritableStreamDefaultWriter.prototype.close = function () {
      var w = ownWriter(this);
      if (!w) return Promise.reject(new TypeError('The writer is released.'));
      return closeStream(w.stream);
    };
    WritableStreamDefaultWriter.prototype.abort = function (reason) {
      var w = ownWriter(this);
      if (!w) return Promise.reject(new TypeError('The writer is released.'));
      return abortStream(w.stream, reason);
    };
    WritableStreamDefaultWriter.prototype.releaseLock = function () {
      var w = ownWriter(this);
      if (!w) return;
      var released = new TypeError('The writer was released.');
      if (!w.readySettled) {
        quietly(w.ready.promise);
        w.ready.reject(released);
        w.readySettled = true;
      } else {
        w.ready = settlers();
        quietly(w.ready.promise);
        w.ready.reject(released);
      }
      w.closed = settlers();
      quietly(w.closed.promise);
      w.closed.reject(released);
      w.stream.writer = null;
      w.stream = null;
    };
    [[WritableStream, 'WritableStream'], [WritableStreamDefaultWriter, 'WritableStreamDefaultWriter'],
      [WritableStreamDefaultController, 'WritableStreamDefaultController']].forEach(function (pair) {
      Object.defineProperty(pair[0].prototype, Symbol.toStringTag, { value: pair[1], configurable: true });
    });
    g.WritableStream = WritableStream;
    g.WritableStreamDefaultWriter = WritableStreamDefaultWriter;
    g.WritableStreamDefaultController = WritableStreamDefaultController;
  }

  if (typeof g.TransformStream !== 'function') {
    var transforms = new WeakMap();
    var TransformStreamDefaultController = internalInterface('TransformStreamDefaultController');
    // A transform stream: what its writable side takes goes through `transform` (or as it stands) to its
    // readable side; closing the writable side flushes and closes the readable one; an error on either side
    // errors both.
    var TransformStream = function TransformStream() {
      if (!new.target) throw new TypeError("Constructor TransformStream requires 'new'");
      var transformer = arguments[0] === undefined || arguments[0] === null ? {} : arguments[0];
      if (transformer.readableType !== undefined) throw new RangeError('Unsupported readable type');
      if (transformer.writableType !== undefined) throw new RangeError('Unsupported writable type');
      var t = { readableController: null, writable: null, terminated: false, errored: false, error: undefined };
      var controller = Object.create(TransformStreamDefaultController.prototype);
      var errorBoth = function (e) {
        if (t.errored) return;
        t.errored = true;
        t.error = e;
        t.readableController.error(e);
        if (t.writableController) t.writableController.error(e);
      };
      Object.defineProperty(controller, 'enqueue', {
        value: function (chunk) {
          if (t.terminated || t.errored) throw new TypeError('The readable side is closed.');
          t.readableController.enqueue(chunk);
        },
      });
      Object.defineProperty(controller, 'error', { value: function (e) { errorBoth(e); } });
      Object.defineProperty(controller, 'terminate', {
        value: function () {
          if (!t.terminated && !t.errored) {
            t.terminated = true;
            try { t.readableController.close(); } catch (e) { /* already closed */ }
          }
          if (t.writableController) t.writableController.error(new TypeError('The transform stream was terminated.'));
        },
      });
      Object.defineProperty(controller, 'desiredSize', {
        get: function () { return t.readableController.desiredSize; },
      });
      var startDone = settlers();
      var readable = new g.ReadableStream({
        start: function (c) { t.readableController = c; return startDone.promise; },
        cancel: function (reason) {
          errorBoth(reason);
          return undefined;
        },
      }, arguments[2]);
      var writable = new g.WritableStream({
        start: function (c) { t.writableController = c; return startDone.promise; },
        write: function (chunk) {
          if (t.errored) throw t.error;
          if (typeof transformer.transform !== 'function') {
            controller.enqueue(chunk);
            return undefined;
          }
          return new Promise(function (resolve) {
            resolve(transformer.transform.call(transformer, chunk, controller));
          }).catch(function (e) {
            errorBoth(e);
            throw e;
          });
        },
        close: function () {
          return new Promise(function (resolve) {
            resolve(typeof transformer.flush === 'function' ? transformer.flush.call(transformer, controller)
              : undefined);
          }).then(function () {
            if (t.errored) throw t.error;
            if (!t.terminated) {
              t.terminated = true;
              t.readableController.close();
            }
          }, function (e) {
            errorBoth(e);
            throw e;
          });
        },
        abort: function (reason) {
          errorBoth(reason);
          return undefined;
        },
      }, arguments[1]);
      transforms.set(this, { readable: readable, writable: writable });
      var started;
      try {
        started = typeof transformer.start === 'function' ? transformer.start.call(transformer, controller)
          : undefined;
      } catch (e) {
        startDone.reject(e);
        throw e;
      }
      Promise.resolve(started).then(function () { startDone.resolve(undefined); },
        function (e) { errorBoth(e); startDone.reject(e); });
    };
    ['readable', 'writable'].forEach(function (side) {
      Object.defineProperty(TransformStream.prototype, side, {
        get: function () { return brand(transforms, this)[side]; },
        enumerable: true,
        configurable: true,
      });
    });
    Object.defineProperty(TransformStream.prototype, Symbol.toStringTag,
      { value: 'TransformStream', configurable: true });
    Object.defineProperty(TransformStreamDefaultController.prototype, Symbol.toStringTag,
      { value: 'TransformStreamDefaultController', configurable: true });
    g.TransformStream = TransformStream;
    g.TransformStreamDefaultController = TransformStreamDefaultController;
  }

  // ---- Piping: chunks read from a readable stream are written to a writable one in order; the end of the source
  // closes the destination, an error of either side aborts or cancels the other (unless asked not to). ----
  var RP = g.ReadableStream.prototype;
  if (typeof RP.pipeTo !== 'function') {
    Object.defineProperty(RP, 'pipeTo', {
      writable: true,
      configurable: true,
      value: function (destination, options) {
        if (!(this instanceof g.ReadableStream)) return Promise.reject(new TypeError('Illegal invocation'));
        if (!(destination instanceof g.WritableStream)) {
          return Promise.reject(new TypeError('pipeTo needs a WritableStream'));
        }
        if (this.locked || destination.locked) return Promise.reject(new TypeError('A stream is locked.'));
        options = options === undefined || options === null ? {} : options;
        var preventClose = !!options.preventClose;
        var preventAbort = !!options.preventAbort;
        var preventCancel = !!options.preventCancel;
        var signal = options.signal;
        var reader = this.getReader();
        var writer = destination.getWriter();
        return new Promise(function (resolve, reject) {
          var finished = false;
          function finish(error, failed) {
            if (finished) return;
            finished = true;
            reader.releaseLock();
            writer.releaseLock();
            if (failed) reject(error);
            else resolve(undefined);
          }
          if (signal && signal.aborted) {
            var reason = signal.reason;
            if (!preventAbort) writer.abort(reason).catch(function () {});
            if (!preventCancel) reader.cancel(reason).catch(function () {});
            finish(reason, true);
            return;
          }
          if (signal && typeof signal.addEventListener === 'function') {
            signal.addEventListener('abort', function () {
              if (!preventAbort) writer.abort(signal.reason).catch(function () {});
              if (!preventCancel) reader.cancel(signal.reason).catch(function () {});
              finish(signal.reason, true);
            });
          }
          writer.closed.catch(function (e) {
            if (!preventCancel) reader.cancel(e).catch(function () {});
            finish(e, true);
          });
          function step() {
            if (finished) return;
            reader.read().then(function (result) {
              if (finished) return;
              if (result.done) {
                if (preventClose) {
                  finish(undefined, false);
                  return;
                }
                writer.close().then(function () { finish(undefined, false); }, function (e) { finish(e, true); });
                return;
              }
              writer.ready.then(function () { return writer.write(result.value); }).then(step, function (e) {
                if (!preventCancel) reader.cancel(e).catch(function () {});
                finish(e, true);
              });
            }, function (e) {
              if (!preventAbort) writer.abort(e).catch(function () {});
              finish(e, true);
            });
          }
          step();
        });
      },
    });
    Object.defineProperty(RP, 'pipeThrough', {
      writable: true,
      configurable: true,
      value: function (transform, options) {
        if (!transform || !(transform.writable instanceof g.WritableStream) ||
            !(transform.readable instanceof g.ReadableStream)) {
          throw new TypeError('pipeThrough needs a { writable, readable } pair');
        }
        if (this.locked) throw new TypeError('The stream is locked.');
        if (transform.writable.locked) throw new TypeError('The writable side is locked.');
        this.pipeTo(transform.writable, options).catch(function () {});
        return transform.readable;
      },
    });
  }

  // ---- The encoding streams ----
  function isBufferSource(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value) ||
      (typeof SharedArrayBuffer === 'function' && value instanceof SharedArrayBuffer);
  }
  var codecStreams = new WeakMap();
  function defineSides(proto, name, members) {
    ['readable', 'writable'].concat(members).forEach(function (member) {
      Object.defineProperty(proto, member, {
        get: function () { return brand(codecStreams, this)[member]; },
        enumerable: true,
        configurable: true,
      });
    });
    Object.defineProperty(proto, Symbol.toStringTag, { value: name, configurable: true });
  }
  if (typeof g.TextDecoderStream !== 'function' && typeof g.TextDecoder === 'function') {
    var TextDecoderStream = function TextDecoderStream() {
      if (!new.target) throw new TypeError("Constructor TextDecoderStream requires 'new'");
      var decoder = new g.TextDecoder(arguments[0], arguments[1]);
      var stream = new g.TransformStream({
        transform: function (chunk, controller) {
          if (!isBufferSource(chunk)) throw new TypeError('TextDecoderStream takes ArrayBuffer or ArrayBufferView chunks.');
          var text = decoder.decode(chunk, { stream: true });
          if (text !== '') controller.enqueue(text);
        },
        flush: function (controller) {
          var text = decoder.decode();
          if (text !== '') controller.enqueue(text);
        },
      });
      codecStreams.set(this, { readable: stream.readable, writable: stream.writable, encoding: decoder.encoding,
        fatal: decoder.fatal, ignoreBOM: decoder.ignoreBOM });
    };
    defineSides(TextDecoderStream.prototype, 'TextDecoderStream', ['encoding', 'fatal', 'ignoreBOM']);
    g.TextDecoderStream = TextDecoderStream;
  }
  if (typeof g.TextEncoderStream !== 'function' && typeof g.TextEncoder === 'function') {
    var TextEncoderStream = function TextEncoderStream() {
      if (!new.target) throw new TypeError("Constructor TextEncoderStream requires 'new'");
      var encoder = new g.TextEncoder();
      // A lead surrogate at a chunk's end waits for the next chunk's first code unit.
      var pending = '';
      var stream = new g.TransformStream({
        transform: function (chunk, controller) {
          var text = pending + String(chunk);
          pending = '';
          var last = text.charCodeAt(text.length - 1);
          if (last >= 0xD800 && last <= 0xDBFF) {
            pending = text.slice(-1);
            text = text.slice(0, -1);
          }
          if (text !== '') controller.enqueue(encoder.encode(text));
        },
        flush: function (controller) {
          if (pending !== '') controller.enqueue(new Uint8Array([0xEF, 0xBF, 0xBD]));
        },
      });
      codecStreams.set(this, { readable: stream.readable, writable: stream.writable, encoding: 'utf-8' });
    };
    defineSides(TextEncoderStream.prototype, 'TextEncoderStream', ['encoding']);
    g.TextEncoderStream = TextEncoderStream;
  }
})();
