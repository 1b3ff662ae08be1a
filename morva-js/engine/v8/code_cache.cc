// The engine's own scripts compile from a per-process code cache: the first realm that runs one compiles it and
// stores the code V8 made (after the run, so the functions the run compiled are in it); later realms skip parsing
// and compiling. V8 checks each cache against its version, flags and the source, and a rejected one is replaced.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "morva-base/locked.h"
#include "morva-js/engine/v8/realm_state.h"

namespace morva::js {

namespace {

using CacheBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

base::Locked<std::unordered_map<std::string, CacheBytes>>& process_code_cache() {
  static base::Locked<std::unordered_map<std::string, CacheBytes>> cache;
  return cache;
}

}  // namespace

base::Result<ScriptValue> eval_builtin_script(EngineRealm& realm, std::string_view name, std::string_view source) {
  EngineRealm::State& s = realm.state();
  if (!s.options.use_code_cache) return eval_script(realm, source, name);
  ScriptEntry entry(s);
  if (entry.refused()) return base::fail(std::string(kScriptTimedOutText));
  v8::Isolate* isolate = s.isolate;
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::String> code;
  v8::Local<v8::String> resource;
  if (!v8_string(isolate, source).ToLocal(&code) || !v8_string(isolate, name).ToLocal(&resource)) {
    return base::fail("eval_script: string alloc failed");
  }
  const std::string key(name);
  const CacheBytes cached = process_code_cache().with([&](auto& cache) {
    const auto found = cache.find(key);
    return found == cache.end() ? CacheBytes() : found->second;
  });
  v8::ScriptOrigin origin(isolate, resource);
  v8::Local<v8::Script> script;
  bool store = true;
  if (cached) {
    // `Source` owns the CachedData record, which only borrows the bytes; `cached` keeps them alive.
    v8::ScriptCompiler::Source compiler_source(
        code, origin,
        new v8::ScriptCompiler::CachedData(cached->data(), static_cast<int>(cached->size()),
                                           v8::ScriptCompiler::CachedData::BufferNotOwned));
    if (!v8::ScriptCompiler::Compile(entry.context(), &compiler_source, v8::ScriptCompiler::kConsumeCodeCache)
             .ToLocal(&script)) {
      return base::fail(entry.failure_text(try_catch));
    }
    store = compiler_source.GetCachedData()->rejected;
  } else {
    v8::ScriptCompiler::Source compiler_source(code, origin);
    if (!v8::ScriptCompiler::Compile(entry.context(), &compiler_source).ToLocal(&script)) {
      return base::fail(entry.failure_text(try_catch));
    }
  }
  v8::Local<v8::Value> result;
  if (!script->Run(entry.context()).ToLocal(&result)) return base::fail(entry.failure_text(try_catch));
  if (store) {
    const std::unique_ptr<v8::ScriptCompiler::CachedData> made(
        v8::ScriptCompiler::CreateCodeCache(script->GetUnboundScript()));
    if (made && made->length > 0) {
      auto bytes = std::make_shared<const std::vector<std::uint8_t>>(made->data, made->data + made->length);
      process_code_cache().with([&](auto& cache) { cache[key] = std::move(bytes); });
    }
  }
  return value_from_v8(isolate, entry.context(), result);
}

}  // namespace morva::js
