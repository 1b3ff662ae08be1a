// The script side of one page engine: one isolate with its main context, on the UI thread only.
//
// Every helper here enters the isolate, opens its scopes, does its work and leaves again, so helpers may be called
// from anywhere on the UI thread, a native's body included; calls nest. Helpers never throw into script: failures
// come back as error texts.
//
// Each outermost entry into the page's script (a helper called while no script of this realm runs) runs under a
// deadline: the realm's budget (10 s unless the realm was made with another), or the deadline of an enclosing
// `ScriptBudget`. A watchdog thread terminates a script that passes it; the entry unwinds and fails with
// kScriptTimedOutText, and the realm stays usable. A script that exhausts the heap limit is terminated the same way
// (kScriptHeapExhaustedText) instead of ending the process.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/engine/v8/script_value.h"

namespace morva::js {

inline constexpr std::string_view kScriptTimedOutText = "script execution timed out before completion";
inline constexpr std::string_view kScriptHeapExhaustedText = "script heap limit exceeded before completion";
inline constexpr std::string_view kScriptStoppedText = "script execution stopped: the page is closing";

struct RealmOptions {
  // The deadline of an outermost script entry, counted from its start.
  std::chrono::milliseconds script_budget{10'000};
  // The isolate's old-generation heap limit.
  std::size_t heap_limit_bytes = std::size_t{1} << 30;
  // Built-in scripts compile from the process's code cache, and feed it; a page's large scripts compile from the
  // kept folder's code when one is kept (keep_builtin_code_in), and feed it.
  bool use_code_cache = true;
  // What classic scripts' dynamic imports resolve against (the page URL).
  std::string base_url = "about:blank";
};

class EngineRealm {
 public:
  // The engine's own state (isolate, context, natives, modules), defined beside the engine code.
  struct State;

  explicit EngineRealm(const RealmOptions& options);
  ~EngineRealm();
  EngineRealm(const EngineRealm&) = delete;
  EngineRealm& operator=(const EngineRealm&) = delete;

  [[nodiscard]] State& state() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// Names a realm without owning it: answers the realm while it lives and nothing once it was torn down, so records
// that outlive their page's engine (or are made before one) never reach a disposed isolate.
class RealmHandle {
 public:
  RealmHandle() = default;
  explicit RealmHandle(std::weak_ptr<EngineRealm* const> realm) : realm_(std::move(realm)) {}
  [[nodiscard]] EngineRealm* get() const {
    const std::shared_ptr<EngineRealm* const> held = realm_.lock();
    return held ? *held : nullptr;
  }

 private:
  std::weak_ptr<EngineRealm* const> realm_;
};

[[nodiscard]] RealmHandle handle_of(EngineRealm& realm);

// While alive, every outermost script entry of the realm uses `deadline` (an instant of the steady clock) instead of
// its own budget. Once an entry has been terminated for it, the budget is spent: later entries under it fail at
// once with kScriptTimedOutText and run nothing. Scopes nest; the innermost holds.
class ScriptBudget {
 public:
  ScriptBudget(EngineRealm& realm, std::chrono::steady_clock::time_point deadline);
  ~ScriptBudget();
  ScriptBudget(const ScriptBudget&) = delete;
  ScriptBudget& operator=(const ScriptBudget&) = delete;

  [[nodiscard]] bool spent() const { return spent_; }

 private:
  friend struct ScriptBudgetAccess;
  EngineRealm& realm_;
  ScriptBudget* outer_;
  std::chrono::steady_clock::time_point deadline_;
  bool spent_ = false;
};

// Whether the innermost budget scope of the realm is spent.
[[nodiscard]] bool script_budget_spent(const EngineRealm& realm);

// The process's answer to "must scripts stop now?" (its window is being closed), asked on the UI thread from
// inside a script that has run for about 100 ms, then every 100 ms while it runs. Once it answers true the running
// script is terminated, and every later entry of every realm fails at once with kScriptStoppedText: a page cannot
// hold the process past its close. One check per process: installing one replaces the last and clears an earlier
// stop; an empty one removes the check and keeps a stop.
void set_script_stop_check(std::function<bool()> should_stop);
// Whether scripts were told to stop.
[[nodiscard]] bool script_stop_requested();
// Tells every realm's scripts to stop, as a check that answers true does (also at once when none runs).
void request_script_stop();

// Where a script's source starts in the file that holds it, 0-based (an inline script's place in its page).
struct ScriptStart {
  int line = 0;
  int column = 0;
};

// Runs `source` as a classic script under `name` and gives its completion value, or the error text: the exception
// as JS ToString gives it, with its stack or the failing location on the following lines. Lines and columns in
// errors and stacks count from `start`.
[[nodiscard]] base::Result<ScriptValue> eval_script(EngineRealm& realm, std::string_view source,
                                                    std::string_view name = "<eval>", ScriptStart start = {});

// Runs one of the engine's own scripts (`name` names it in stacks and in the process's code cache).
[[nodiscard]] base::Result<ScriptValue> eval_builtin_script(EngineRealm& realm, std::string_view name,
                                                            std::string_view source);

// How the engine's own scripts have compiled in this process: from the code cache, or from source because the cache
// had no entry yet or V8 rejected the one it had (another V8 version or flags, or another source under the name).
struct BuiltinCompileCounts {
  std::uint64_t from_cache = 0;
  std::uint64_t cache_rejected = 0;
};
[[nodiscard]] BuiltinCompileCounts builtin_compile_counts();

// The code of the engine's own scripts is kept in `folder` too (made private, with its parents, as needed), read
// by the process's later launches and written whenever a script had to be compiled; an empty path keeps it in no
// folder. False, and nothing kept, when the folder cannot be made.
bool keep_builtin_code_in(const std::filesystem::path& folder);
// Empties the process's code cache (the kept folder stays), as a new process starts.
void forget_process_code_cache();

// The host's microtask checkpoint: runs the engine's promise jobs. Does nothing while a script of the realm runs.
void perform_microtask_checkpoint(EngineRealm& realm);

// Conversions. A String converts without a call into the engine.
[[nodiscard]] base::Result<std::string> value_to_string(EngineRealm& realm, const ScriptValue& value);
[[nodiscard]] bool value_to_bool(EngineRealm& realm, const ScriptValue& value);
[[nodiscard]] base::Result<double> value_to_f64(EngineRealm& realm, const ScriptValue& value);
// JS `===`.
[[nodiscard]] bool values_strictly_equal(EngineRealm& realm, const ScriptValue& a, const ScriptValue& b);

// Objects and properties.
[[nodiscard]] base::Result<ScriptValue> build_object(EngineRealm& realm,
                                                     std::vector<std::pair<std::string, ScriptValue>> entries);
[[nodiscard]] base::Result<void> set_global(EngineRealm& realm, std::string_view name, ScriptValue value);
[[nodiscard]] base::Result<ScriptValue> get_global(EngineRealm& realm, std::string_view name);
[[nodiscard]] base::Result<ScriptValue> get_property(EngineRealm& realm, const ScriptValue& object,
                                                     std::string_view name);
[[nodiscard]] base::Result<void> set_property(EngineRealm& realm, const ScriptValue& object, std::string_view name,
                                              ScriptValue value);
// JSON text parsed by the engine's JSON.parse.
[[nodiscard]] base::Result<ScriptValue> parse_json(EngineRealm& realm, std::string_view json_text);

// Calls `function` with `receiver` as `this`. A thrown exception is caught here and becomes the error text (its
// JS ToString, "Name: message" for an Error).
[[nodiscard]] base::Result<ScriptValue> call_function(EngineRealm& realm, const ScriptValue& function,
                                                      const ScriptValue& receiver,
                                                      std::span<const ScriptValue> arguments);

// A promise rejected while no handler was attached, and not handled since.
struct UnhandledRejection {
  ScriptValue reason;
  ScriptValue promise;
};
// Takes the rejections collected since the last call, oldest first.
[[nodiscard]] std::vector<UnhandledRejection> take_unhandled_rejections(EngineRealm& realm);

// What the last script run with `eval_script` threw and left uncaught (not a time-out), with the 1-based line
// and column it was thrown at; taken once.
struct UncaughtException {
  ScriptValue error;
  int line = 0;
  int column = 0;
};
[[nodiscard]] std::optional<UncaughtException> take_uncaught_exception(EngineRealm& realm);

// The bytes the isolate's heap holds.
[[nodiscard]] std::size_t used_heap_bytes(EngineRealm& realm);
// A full collection of the isolate's heap, as under memory pressure: what no script can reach any more is freed and
// the heap's emptied pages go back to the system. For measuring what a page keeps; it takes tens of milliseconds.
void collect_all_garbage(EngineRealm& realm);
// Runs the tasks V8 left for the isolate's thread (finalisation-registry callbacks among them), without waiting.
void run_foreground_tasks(EngineRealm& realm);
// For a native whose scarce resources come back only once script objects are collected and finalised: the task
// pump makes a full collection before the next task's foreground tasks, when the objects the ending task let go
// of are no longer kept and their finalisation callbacks run right after. Asking again before then is one ask.
void request_collection(EngineRealm& realm);
// The collection asked for, if any; the task pump's, between two tasks.
void collect_if_requested(EngineRealm& realm);

// Frees every native closure and resets the cached values and in-flight module evaluations, so that no handle of
// the realm's own outlives its isolate. Run at teardown, before the realm is dropped.
void release_realm_handles(EngineRealm& realm);

}  // namespace morva::js
