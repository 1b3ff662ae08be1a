// The web data objects' heavy paths: decoding 16 MiB of UTF-8 (mostly ASCII with two- to four-byte characters) and
// of windows-1252, 100,000 `new URL()` calls, and a structured clone of a 1 MiB object graph.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "morva-js/dom_shim/web_data/web_data.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/script_engine.h"

namespace morva::js {
namespace {

// Each benchmark makes its own engine with the web data objects installed and passes run() two
// scripts. The setup is evaluated once before timing and leaves its inputs on globalThis; the step
// is then evaluated once per iteration in the same realm and reads them from there. Steps return a
// single number, so no large result is handed back to C++.
ScriptEngine engine_or_die() {
  base::Result<ScriptEngine> engine = create_script_engine(page_security_origin("https://bench.test/", false));
  // The creation check must come first: the realm can be reached only through an engine that
  // exists.
  if (!engine || !install_web_data(engine->realm())) std::abort();
  return std::move(*engine);
}

void run(benchmark::State& state, ScriptEngine& engine, const std::string& setup, const std::string& step) {
  // A setup may declare top-level constants because it is evaluated once. A step has to be
  // repeatable and leave its inputs unchanged, or later iterations would measure different work.
  if (base::Result<ScriptValue> ready = eval_script(engine.realm(), setup); !ready) {
    state.SkipWithError(ready.error().one_line().c_str());
    return;
  }
  for (auto _ : state) {
    base::Result<ScriptValue> result = eval_script(engine.realm(), step);
    if (!result) {
      state.SkipWithError(result.error().one_line().c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
}

constexpr std::size_t kDecodeBytes = std::size_t{16} << 20;

void BM_DecodeUtf8(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  // The phrase is 43 bytes in UTF-8. Only whole copies are written, so no character is cut at the
  // end: 390,167 copies fit and the last 35 bytes stay zero.
  run(state, engine,
      "const piece = new TextEncoder().encode('Plain text with caf\\u00e9, \\u20ac and \\u{1F600} in it. ');"
      "globalThis.input = new Uint8Array(" +
          std::to_string(kDecodeBytes) +
          ");"
          "for (let at = 0; at + piece.length <= input.length; at += piece.length) input.set(piece, at);"
          "globalThis.decoder = new TextDecoder();",
      "decoder.decode(input).length");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDecodeBytes));
}
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);

void BM_DecodeWindows1252(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  // Every seventh byte falls in 0x80 to 0xFF and the others in 0x20 to 0x79: index 7 gives 0x87,
  // index 8 gives 0x28.
  run(state, engine,
      "globalThis.input = new Uint8Array(" + std::to_string(kDecodeBytes) +
          ");"
          "for (let i = 0; i < input.length; i++) input[i] = i % 7 === 0 ? 0x80 + (i % 128) : 0x20 + (i % 90);"
          "globalThis.decoder = new TextDecoder('windows-1252');",
      "decoder.decode(input).length");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDecodeBytes));
}
BENCHMARK(BM_DecodeWindows1252)->Unit(benchmark::kMillisecond);

// Shift_JIS pairs between ASCII runs: the legacy two-byte decoders' table walk.
void BM_DecodeShiftJis(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  // Every fifth pair is the ASCII text AB. The others take a lead byte from 0x8A to 0x9A and a
  // trail byte from 0x40 to 0x7B: index 12 gives 0x94 0x46.
  run(state, engine,
      "globalThis.input = new Uint8Array(" + std::to_string(kDecodeBytes) +
          ");"
          "for (let i = 0; i + 1 < input.length; i += 2) {"
          "  if (i % 10 === 0) { input[i] = 0x41; input[i + 1] = 0x42; continue; }"
          "  input[i] = 0x88 + (i % 20); input[i + 1] = 0x40 + ((i >> 1) % 60); }"
          "globalThis.decoder = new TextDecoder('shift_jis');",
      "decoder.decode(input).length");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDecodeBytes));
}
BENCHMARK(BM_DecodeShiftJis)->Unit(benchmark::kMillisecond);

constexpr int kUrls = 100'000;

void BM_NewUrl(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  // There is nothing to prepare, so the setup is a bare 0. Each call parses a relative reference
  // and its base: for i = 5 the path, query and fragment become /a/item/5?q=5#top. Summing the
  // href lengths makes every URL get serialized too.
  run(state, engine, "0",
      "(() => { let n = 0; for (let i = 0; i < " + std::to_string(kUrls) +
          "; i++) n += new URL('../item/' + i + '?q=' + i + '#top', 'https://bench.test/a/b/c').href.length; "
          "return n; })()");
  state.SetItemsProcessed(state.iterations() * kUrls);
}
BENCHMARK(BM_NewUrl)->Unit(benchmark::kMillisecond);

// About 1 MiB as JSON: 8,000 records of text, numbers, a date, a nested list and a shared reference.
void BM_StructuredClone(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  // The size guard throws inside the setup, so a graph that shrinks below 1,000,000 characters
  // skips the benchmark. JSON writes the shared object out in every record, while a structured
  // clone keeps it as one object.
  run(state, engine,
      "const shared = {kind: 'shared'};"
      "globalThis.graph = Array.from({length: 8000}, (_, i) => ({id: i, name: 'record number ' + i, "
      "score: i / 7, when: new Date(i * 1000), tags: ['a' + i, 'b', 'c'], parent: shared, nested: {x: i, y: -i}}));"
      "if (JSON.stringify(graph).length < 1000000) throw new Error('graph too small');",
      "structuredClone(graph).length");
}
BENCHMARK(BM_StructuredClone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::js
