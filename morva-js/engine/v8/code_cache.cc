// The engine's own scripts compile from a per-process code cache: the first realm that runs one compiles it and
// stores the code V8 made; later realms skip parsing and compiling. V8 checks each cache against its version, its
// flags and the source, and a rejected one is replaced.
#include <string>
#include <unordered_map>

#include "morva-base/locked.h"
#include "morva-js/engine/v8/realm_state.h"

namespace morva::js {

namespace {

base::Locked<std::unordered_map<std::string, CodeCacheBytes>>& process_code_cache() {
  static base::Locked<std::unordered_map<std::string, CodeCacheBytes>> cache;
  return cache;
}

}  // namespace

CodeCacheBytes cached_code(std::string_view name) {
  return process_code_cache().with([&](const auto& cache) {
    const auto found = cache.find(std::string(name));
    return found == cache.end() ? CodeCacheBytes() : found->second;
  });
}

void store_code(std::string_view name, v8::Local<v8::UnboundScript> script) {
  const std::unique_ptr<v8::ScriptCompiler::CachedData> made(v8::ScriptCompiler::CreateCodeCache(script));
  if (!made || made->length <= 0) return;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(made->data, made->data + made->length);
  process_code_cache().with([&](auto& cache) { cache[std::string(name)] = std::move(bytes); });
}

}  // namespace morva::js
