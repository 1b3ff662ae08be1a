// The V8 side of a realm, for the engine's own sources only: this header includes V8's and must stay out of every
// header that other code includes.
#pragma once

#include <v8.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-js/engine/v8/module_loader.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine/v8/script_value.h"
#include "morva-js/engine/v8/watchdog.h"

namespace morva::js {

// The heap record behind one native function; its address is the function's external data.
struct NativeCallbackRecord {
  NativeFn fn;
  EngineRealm* realm;
};

struct PendingRejection {
  v8::Global<v8::Promise> promise;
  v8::Global<v8::Value> reason;
};

struct EngineRealm::State {
  EngineRealm* owner = nullptr;
  // What the realm's handles lock; the first thing teardown drops.
  std::shared_ptr<EngineRealm* const> handle_target;
  RealmOptions options;
  std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
  v8::Isolate* isolate = nullptr;
  v8::Global<v8::Context> context;
  std::vector<std::unique_ptr<NativeCallbackRecord>> native_callback_records;

  // Script entries: how deep the realm's script stack is, the innermost budget scope, and whether the heap limit
  // terminated the running script.
  int entry_depth = 0;
  // When the outermost entry began.
  std::chrono::steady_clock::time_point entry_started;
  ScriptBudget* budget = nullptr;
  bool heap_exhausted = false;
  std::unique_ptr<Watchdog> watchdog;
  // How many microtask checkpoints were cut short: V8 empties its queue when a checkpoint is terminated, so what a
  // host queued there before (a mutation delivery) never runs and must be queued anew.
  std::uint64_t dropped_microtask_queues = 0;
  // A native asked for a full collection between two tasks (`request_collection`).
  bool collection_requested = false;

  // Modules.
  base::SharedCell<PageModuleConfig> module_config{PageModuleConfig{}};
  std::unordered_map<std::string, v8::Global<v8::Module>> modules_by_url;
  std::unordered_multimap<int, std::string> module_urls_by_hash;
  std::unordered_map<std::uint64_t, v8::Global<v8::Promise>> in_flight_evaluations;
  std::uint64_t next_evaluation_handle = 0;
  // Set while `load_module_graph` runs: its deadline.
  std::optional<std::chrono::steady_clock::time_point> module_load_deadline;

  // Promises rejected without a handler, oldest first.
  std::vector<PendingRejection> unhandled_rejections;

  // What the last script run with `eval_script` threw and left uncaught, and where, until taken.
  v8::Global<v8::Value> uncaught;
  int uncaught_line = 0;
  int uncaught_column = 0;

  // Compiled short scripts the engine runs again and again (the task pump's), by their text's address.
  std::vector<std::pair<const char*, v8::Global<v8::Script>>> snippets;
  std::vector<std::pair<const char*, v8::Global<v8::Function>>> snippet_functions;
};

[[nodiscard]] inline EngineRealm::State& realm_state_of(v8::Isolate* isolate) {
  return *static_cast<EngineRealm::State*>(isolate->GetData(0));
}

// The handle of a ScriptValue, stored inline.
struct ScriptValueAccess {
  static v8::Global<v8::Value>* handle(ScriptValue& value) {
    return std::launder(reinterpret_cast<v8::Global<v8::Value>*>(value.handle_));
  }
  static const v8::Global<v8::Value>* handle(const ScriptValue& value) {
    return std::launder(reinterpret_cast<const v8::Global<v8::Value>*>(value.handle_));
  }
  static void attach(ScriptValue& value, v8::Isolate* isolate, v8::Local<v8::Value> local) {
    new (value.handle_) v8::Global<v8::Value>(isolate, local);
    value.isolate_ = isolate;
  }
  static ScriptValue make(ScriptValueKind kind) {
    ScriptValue value;
    value.kind_ = kind;
    return value;
  }
  static void set_payload(ScriptValue& value, bool boolean, double number) {
    value.boolean_ = boolean;
    value.number_ = number;
  }
  static void set_text(ScriptValue& value, std::string text) { value.text_ = std::move(text); }
};

// Conversions between engine values and ScriptValues, inside open scopes.
[[nodiscard]] ScriptValue value_from_v8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                        v8::Local<v8::Value> value);
[[nodiscard]] v8::Local<v8::Value> value_to_v8(v8::Isolate* isolate, const ScriptValue& value);
// UTF-8 of a string, ill-formed sequences replaced.
[[nodiscard]] std::string utf8_of(v8::Isolate* isolate, v8::Local<v8::String> text);
// A V8 string of UTF-8 text; empty when V8 refuses (a text longer than V8's limit).
[[nodiscard]] v8::MaybeLocal<v8::String> v8_string(v8::Isolate* isolate, std::string_view text);
// JS ToString of any value; nothing when it throws.
[[nodiscard]] std::optional<std::string> to_string_of(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                                      v8::Local<v8::Value> value);

// The object a helper works on ("<helper>: value is not an object"), and a property key ("<helper>: string alloc
// failed").
[[nodiscard]] base::Result<v8::Local<v8::Object>> object_of(v8::Isolate* isolate, const ScriptValue& value,
                                                            std::string_view helper);
[[nodiscard]] base::Result<v8::Local<v8::String>> key_of(v8::Isolate* isolate, std::string_view name,
                                                         std::string_view helper);

// JS `===` of two values; `isolate` is read only for two heap values, inside open scopes.
[[nodiscard]] bool values_strictly_equal_with(v8::Isolate* isolate, const ScriptValue& a, const ScriptValue& b);

// One entry into the realm's script: enters the isolate, opens a handle scope and the main context. The outermost
// entry arms the watchdog with its deadline and, when it ends, disarms it and clears a termination it caused.
class ScriptEntry {
 public:
  explicit ScriptEntry(EngineRealm::State& state);
  ~ScriptEntry();
  ScriptEntry(const ScriptEntry&) = delete;
  ScriptEntry& operator=(const ScriptEntry&) = delete;

  [[nodiscard]] v8::Isolate* isolate() const { return state_.isolate; }
  [[nodiscard]] v8::Local<v8::Context> context() const { return context_; }
  // An outermost entry under a spent budget runs nothing.
  [[nodiscard]] bool refused() const { return refused_; }
  // Why it was refused: the spent budget's time-out, or the stop of every script.
  [[nodiscard]] std::string refusal_text() const;
  // The text of a run that failed with `try_catch`: the termination's text when the script was terminated, else the
  // exception rendered with its stack or location.
  [[nodiscard]] std::string failure_text(const v8::TryCatch& try_catch) const;
  // The termination's text when the script was terminated; nothing otherwise.
  [[nodiscard]] std::optional<std::string> termination_text(const v8::TryCatch& try_catch) const;

 private:
  EngineRealm::State& state_;
  v8::Isolate::Scope isolate_scope_;
  v8::HandleScope handle_scope_;
  v8::Local<v8::Context> context_;
  v8::Context::Scope context_scope_;
  bool outermost_ = false;
  bool refused_ = false;
};

// A thrown value's JS ToString into `text`, and its stack when that adds frames to the text.
[[nodiscard]] std::optional<std::string> thrown_with_stack(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                                           v8::Local<v8::Value> thrown, std::string& text);
// An exception as its JS ToString, followed by its stack or the failing location.
[[nodiscard]] std::string render_exception(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                           const v8::TryCatch& try_catch);

// The process's code cache of the engine's own scripts, by script name; an entry answers only for the source it was
// made from.
using CodeCacheBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
[[nodiscard]] CodeCacheBytes cached_code(std::string_view name, std::string_view source);
void store_code(std::string_view name, std::string_view source, v8::Local<v8::UnboundScript> script);
// A page's large scripts (an app's own code, the same at every launch) keep their code in the kept folder alone,
// by their text's hash, checked as the engine's own scripts' are; none while no folder is kept.
[[nodiscard]] CodeCacheBytes kept_page_code(std::string_view source);
void keep_page_code(std::string_view source, v8::Local<v8::UnboundScript> script);
// Counts the outcome of compiling one of the engine's own scripts with cached code.
void count_cached_compile(bool rejected);

// Runs a compiled, context-bound short script kept by the realm, compiling `source` on first use (keyed by the
// text's address, so `source` must be a string with static storage).
[[nodiscard]] base::Result<ScriptValue> run_snippet(EngineRealm& realm, const char* source);
// Calls the function that the short script `source` evaluates to (made once per realm, kept like a snippet) with
// `arguments` and `this` undefined.
[[nodiscard]] base::Result<ScriptValue> call_snippet_function(EngineRealm& realm, const char* source,
                                                              std::span<const ScriptValue> arguments);

}  // namespace morva::js
