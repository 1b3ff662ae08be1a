// The engine's own scripts compile from a per-process code cache: the first realm that runs one compiles it and
// stores the code V8 made; later realms skip parsing and compiling. V8 checks each cache against its version and
// flags, and a rejected one is replaced; of the source it checks only the length, so an entry also keeps the text it
// was made from and answers only for that text.
#include <string>
#include <unordered_map>

#include "morva-base/locked.h"
#include "morva-js/engine/v8/realm_state.h"

namespace morva::js {

namespace {

struct CachedCode {
  std::string source;
  CodeCacheBytes bytes;
};

base::Locked<std::unordered_map<std::string, CachedCode>>& process_code_cache() {
  static base::Locked<std::unordered_map<std::string, CachedCode>> cache;
  return cache;
}

base::Locked<BuiltinCompileCounts>& compile_counts() {
  static base::Locked<BuiltinCompileCounts> counts;
  return counts;
}

}  // namespace

void count_cached_compile(bool rejected) {
  compile_counts().with(
      [&](BuiltinCompileCounts& counts) { ++(rejected ? counts.cache_rejected : counts.from_cache); });
}

BuiltinCompileCounts builtin_compile_counts() {
  return compile_counts().with([](const BuiltinCompileCounts& counts) { return counts; });
}

CodeCacheBytes cached_code(std::string_view name, std::string_view source) {
  return process_code_cache().with([&](const auto& cache) {
    const auto found = cache.find(std::string(name));
    return found == cache.end() || found->second.source != source ? CodeCacheBytes() : found->second.bytes;
  });
}

void store_code(std::string_view name, std::string_view source, v8::Local<v8::UnboundScript> script) {
  const std::unique_ptr<v8::ScriptCompiler::CachedData> made(v8::ScriptCompiler::CreateCodeCache(script));
  if (!made || made->length <= 0) return;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(made->data, made->data + made->length);
  process_code_cache().with(
      [&](auto& cache) { cache[std::string(name)] = CachedCode{std::string(source), std::move(bytes)}; });
}

}  // namespace morva::js
