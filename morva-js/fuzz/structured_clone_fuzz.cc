// structuredClone over value graphs a page could build. Input: a program for a small stack machine, run in the
// engine, that builds a graph of primitives, strings with lone surrogates, arrays, plain and class objects, maps,
// sets, dates, regular expressions, buffers and their views, shared and cyclic references, and functions. What
// must hold: a graph that reaches a function throws the DataCloneError; any other graph clones into one of the same
// shape (each shared or cyclic reference kept as one copy, never the original object), and the engine survives.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-js/dom_shim/web_data/web_data.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/fuzz/v8_leak_suppressions.h"

namespace {

using morva::js::ScriptEngine;

// Builds the graph from the program's bytes, clones it and compares; the answer is "ok" or what did not hold.
constexpr std::string_view kDriver = R"JS(
globalThis.__fuzzClone = function (hex) {
  const b = [];
  for (let i = 0; i + 1 < hex.length; i += 2) b.push(parseInt(hex.substr(i, 2), 16));
  let at = 0;
  const next = () => (at < b.length ? b[at++] : 0);
  const stack = [];
  const made = [];
  let functionMade = false;
  const pop = () => (stack.length ? stack.pop() : next());
  const chars = [0x41, 0xe9, 0xd83d, 0xde00, 0x0, 0x3042, 0x7f];
  class Point { constructor() { this.x = 1; } get y() { return 2; } }
  while (at < b.length && made.length < 256) {
    let v;
    switch (next() % 16) {
      case 0: v = next() - 128; break;
      case 1: v = ((next() << 8) | next()) / 7 - 3000; break;
      case 2: v = [NaN, Infinity, -Infinity, -0, 2 ** 53][next() % 5]; break;
      case 3: { let s = ''; for (let n = next() % 8; n > 0; --n) s += String.fromCharCode(chars[next() % chars.length]); v = s; break; }
      case 4: v = [null, undefined, true, false, 10n ** 20n, -1n][next() % 6]; break;
      case 5: { const n = next() % 5; v = new Array(n + (next() % 3)); for (let k = 0; k < n; ++k) v[k] = pop(); break; }
      case 6: { v = next() % 4 === 0 ? new Point() : {}; for (let n = next() % 4; n > 0; --n) v['k' + (next() % 6)] = pop(); break; }
      case 7: { v = new Map(); for (let n = next() % 3; n > 0; --n) v.set(pop(), pop()); break; }
      case 8: { v = new Set(); for (let n = next() % 3; n > 0; --n) v.add(pop()); break; }
      case 9: v = new Date(next() === 0 ? NaN : (next() - 128) * 86400000); break;
      case 10: v = new RegExp(['a+', '^x$', '[\\u0000-z]', '(?<n>b)'][next() % 4], ['', 'g', 'iu', 'ms'][next() % 4]); break;
      case 11: { const buffer = new ArrayBuffer(next() % 16); new Uint8Array(buffer).fill(next()); v = buffer; break; }
      case 12: {
        const kinds = [Uint8Array, Int16Array, Float64Array, BigInt64Array, DataView];
        const Kind = kinds[next() % kinds.length];
        const buffer = new ArrayBuffer(16);
        v = Kind === DataView ? new DataView(buffer, next() % 8) : new Kind(buffer);
        break;
      }
      case 13: if (made.length) { v = made[next() % made.length]; } else { v = 0; } break;
      case 14: {
        // A reference back: an earlier object gains a member holding the top of the stack (cycles).
        const objects = made.filter(m => typeof m === 'object' && m !== null && !ArrayBuffer.isView(m) && !(m instanceof ArrayBuffer));
        if (objects.length && stack.length) {
          const target = objects[next() % objects.length];
          const value = stack[stack.length - 1];
          if (target instanceof Map) target.set('back', value);
          else if (target instanceof Set) target.add(value);
          else if (!(target instanceof Date) && !(target instanceof RegExp)) target['back'] = value;
        }
        continue;
      }
      default: v = next() % 2 ? () => 1 : function named() {}; functionMade = true; break;
    }
    stack.push(v);
    made.push(v);
  }
  const root = stack.length ? stack : [];

  // Whether a function is reachable through what the clone walks.
  const reaches = (value, seen = new Set()) => {
    if (typeof value === 'function') return true;
    if (typeof value !== 'object' || value === null || seen.has(value)) return false;
    seen.add(value);
    if (value instanceof Map) { for (const [k, x] of value) if (reaches(k, seen) || reaches(x, seen)) return true; return false; }
    if (value instanceof Set) { for (const x of value) if (reaches(x, seen)) return true; return false; }
    if (ArrayBuffer.isView(value) || value instanceof ArrayBuffer || value instanceof Date || value instanceof RegExp) return false;
    for (const key of Object.keys(value)) if (reaches(value[key], seen)) return true;
    return false;
  };
  const expectThrow = functionMade && reaches(root);

  let copy;
  try {
    copy = structuredClone(root);
  } catch (e) {
    if (expectThrow && e instanceof DOMException && e.name === 'DataCloneError') return 'ok';
    return 'threw ' + (e && e.name) + ': ' + (e && e.message) + (expectThrow ? '' : ' for a graph without functions');
  }
  if (expectThrow) return 'a graph reaching a function was cloned';

  const mapped = new Map();
  const same = (a, c, path) => {
    if (typeof a !== 'object' || a === null) {
      if (typeof a === 'number' && typeof c === 'number' && Object.is(a, c)) return null;
      return a === c ? null : path + ': ' + String(a) + ' became ' + String(c);
    }
    if (typeof c !== 'object' || c === null) return path + ': an object became ' + String(c);
    if (a === c) return path + ': the original object itself came back';
    if (mapped.has(a)) return mapped.get(a) === c ? null : path + ': a shared reference was copied twice';
    mapped.set(a, c);
    const tag = Object.prototype.toString.call(a);
    if (tag !== Object.prototype.toString.call(c)) return path + ': ' + tag + ' became ' + Object.prototype.toString.call(c);
    if (a instanceof Date) return Object.is(a.getTime(), c.getTime()) ? null : path + ': date';
    if (a instanceof RegExp) return a.source === c.source && a.flags === c.flags ? null : path + ': regexp';
    if (a instanceof ArrayBuffer) return a.byteLength === c.byteLength && String(new Uint8Array(a)) === String(new Uint8Array(c)) ? null : path + ': buffer';
    if (ArrayBuffer.isView(a)) {
      if (a.constructor !== c.constructor || a.byteOffset !== c.byteOffset || a.byteLength !== c.byteLength) return path + ': view';
      return String(new Uint8Array(a.buffer, a.byteOffset, a.byteLength)) === String(new Uint8Array(c.buffer, c.byteOffset, c.byteLength)) ? null : path + ': view bytes';
    }
    if (a instanceof Map) {
      if (a.size !== c.size) return path + ': map size';
      const ak = [...a.entries()], ck = [...c.entries()];
      for (let i = 0; i < ak.length; ++i) {
        const r = same(ak[i][0], ck[i][0], path + '.key' + i) || same(ak[i][1], ck[i][1], path + '.value' + i);
        if (r) return r;
      }
      return null;
    }
    if (a instanceof Set) {
      if (a.size !== c.size) return path + ': set size';
      const am = [...a], cm = [...c];
      for (let i = 0; i < am.length; ++i) { const r = same(am[i], cm[i], path + '.member' + i); if (r) return r; }
      return null;
    }
    if (Array.isArray(a)) {
      if (a.length !== c.length) return path + ': array length';
    } else if (Object.getPrototypeOf(c) !== Object.prototype) {
      return path + ': the copy is not a plain object';
    }
    const keys = Object.keys(a);
    if (!Array.isArray(a) && keys.join() !== Object.keys(c).join()) return path + ': keys ' + keys + ' became ' + Object.keys(c);
    for (const key of keys) { const r = same(a[key], c[key], path + '.' + key); if (r) return r; }
    return null;
  };
  return same(root, copy, 'root') || 'ok';
};
0
)JS";

// Builds the engine on the first call and returns the same one from then on, so starting it and
// installing its objects is paid for once per process and not once per input. Whatever an input
// leaves in the engine's heap is still there for the next one. The driver keeps its bytes, stack
// and maps in locals of `__fuzzClone`, so one input's graph does not reach into another's.
ScriptEngine& engine() {
  // A function-local static runs its initialiser once, which makes the lambda a one-time setup.
  // Its steps build on each other: the engine, then the objects in its realm, then the driver
  // script.
  static std::optional<ScriptEngine> made = [] {
    auto created = morva::js::create_script_engine(morva::js::page_security_origin("https://app.test/", false), {});
    // The statements below dereference `created` without testing it again, so they count on `fail`
    // not returning. The two later failures count on it too, or inputs would run in an engine that
    // is only half set up.
    if (!created) morva::fuzz::fail("an engine starts", created.error().one_line());
    // The driver names `structuredClone` and `DOMException` only inside the body of `__fuzzClone`,
    // so they are looked up when an input runs. The realm must have them before the first input,
    // while loading the driver does not need them.
    if (auto installed = morva::js::install_web_data(created->realm()); !installed) {
      morva::fuzz::fail("the web data objects install", installed.error().one_line());
    }
    // Loading only defines the global function. The script ends in a plain 0, so the text it gives
    // is ignored and only success counts.
    if (auto driver = morva::js::eval_to_string(*created, kDriver); !driver) {
      morva::fuzz::fail("the driver script runs", driver.error().one_line());
    }
    // The move comes last because the steps above work on `created`; afterwards the engine lives
    // in the static until the process exits.
    return std::optional<ScriptEngine>(std::move(*created));
  }();
  return *made;
}

}  // namespace

// Turns the input into one script call and fails the run on any answer but "ok". Every size is
// accepted: an empty input calls `__fuzzClone('')`, which clones an empty array. A program that
// ends inside an instruction reads zeros for the missing bytes, and one that has made 256 values
// stops with the rest unread. For example, the bytes 00 85 select case 0 and give 133 - 128 = 5,
// so the graph is [5].
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The program travels as hex text inside a quoted script string. Only the digits 0-9 and a-f
  // come between the quotes, so no input byte can end the literal or start an escape, and zero
  // bytes arrive like the others.
  std::string call = "__fuzzClone('";
  for (std::size_t i = 0; i < size; ++i) {
    // Two digits and the terminating NUL; a byte is at most ff, so the text is never cut. The
    // padding in the format matters, since the driver cuts the text into pairs: 0x05 must give
    // "05", or each byte after it would be read one digit off.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", data[i]);
    call += hex;
  }
  call += "')";
  // What `structuredClone` throws is caught in the driver and comes back as text. An error here
  // means the evaluation itself failed, for instance while the graph was built or compared.
  const auto answer = morva::js::eval_to_string(engine(), call);
  if (!answer) morva::fuzz::fail("the driver answers", answer.error().one_line());
  // The answer is also handed over as the detail, because it names the place that differs:
  // "root.0: date" is a date at the bottom of the stack whose copy holds another time.
  morva::fuzz::check(*answer == "ok", "a clone keeps the graph's shape", *answer);
  // By libFuzzer's convention 0 lets the input join the corpus; no input is turned away here.
  return 0;
}
