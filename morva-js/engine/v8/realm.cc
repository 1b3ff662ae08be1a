// A realm: its isolate and context, script entries under the watchdog, and the helpers every native uses.
#include "morva-js/engine/v8/realm.h"

#include <libplatform/libplatform.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <tuple>
#include <utility>

#include "morva-js/engine/v8/engine_platform.h"
#include "morva-js/engine/v8/long_script_hook.h"
#include "morva-js/engine/v8/module_internal.h"
#include "morva-js/engine/v8/realm_state.h"
#include "morva-js/engine/v8/script_stop.h"
#include "morva-js/engine/v8/zone_memory.h"

namespace morva::js {

namespace {

// Rejections kept for the page runtime between two takes; more are dropped (the page already reports many).
constexpr std::size_t kMaxPendingRejections = 1024;
// What the heap may grow by while a script terminated for exhausting it unwinds.
constexpr std::size_t kHeapUnwindHeadroom = std::size_t{64} << 20;
// The young generation (its two semi-spaces and the young large objects): V8 lets it grow to 48 MiB under a page's
// allocation bursts (building its document, a large innerHTML), and the pages it touches stay resident. At 3 MiB
// a script-built document costs about 5 MB less at its peak, and the scavenges it adds cost no measurable time.
constexpr std::size_t kYoungGenerationBytes = std::size_t{3} << 20;
// A page script's code is kept from one launch to the next from this size on: below it the compile costs less than
// reading and checking the file.
constexpr std::size_t kKeptPageScriptBytes = std::size_t{32} << 10;

// Holds null until ensure_v8_platform has run, which run_foreground_tasks checks for.
std::unique_ptr<EnginePlatform>& v8_platform() {
  static std::unique_ptr<EnginePlatform> platform;
  return platform;
}

// One V8 platform per process, made on first use.
void ensure_v8_platform() {
  // Realms may be made on several threads: call_once lets one of them do the work and makes the
  // others wait until it is done. The order inside matters, as V8 needs its platform before
  // Initialize.
  static std::once_flag once;
  std::unique_ptr<EnginePlatform>& platform = v8_platform();
  std::call_once(once, [&platform] {
    v8::V8::InitializeICUDefaultLocation("");
    platform = std::make_unique<EnginePlatform>(v8::platform::NewDefaultPlatform());
    v8::V8::InitializePlatform(platform.get());
    v8::V8::Initialize();
  });
}

// Past the heap limit a running script is terminated, and the heap may grow a little further while it unwinds;
// the initial limit comes back once the heap has shrunk (AutomaticallyRestoreInitialHeapLimit).
std::size_t on_near_heap_limit(void* data, std::size_t current_limit, std::size_t /*initial_limit*/) {
  auto& state = *static_cast<EngineRealm::State*>(data);
  // Terminates only when a script is running, because a termination asked for with none running
  // would hit the next one. The flag limits this to one request per outermost entry, and
  // timeout_or_heap_text later uses it to choose the message.
  if (state.entry_depth > 0 && !state.heap_exhausted) {
    state.heap_exhausted = true;
    state.isolate->TerminateExecution();
  }
  // V8 aborts the process when the limit is reached and not raised, so more room is always
  // granted. From 512 MiB the limit goes to 576 MiB, and to 640 MiB if the callback runs again.
  return current_limit + kHeapUnwindHeadroom;
}

// Keeps the list of rejected promises that have no handler yet. A promise enters it when it is
// rejected unhandled and leaves it if a handler is added before take_unhandled_rejections empties
// the list.
void on_promise_reject(v8::PromiseRejectMessage message) {
  v8::Local<v8::Promise> promise = message.GetPromise();
  v8::Isolate* isolate = promise->GetIsolate();
  EngineRealm::State& state = realm_state_of(isolate);
  switch (message.GetEvent()) {
    case v8::kPromiseRejectWithNoHandler:
      if (state.unhandled_rejections.size() < kMaxPendingRejections) {
        v8::Local<v8::Value> reason = message.GetValue();
        if (reason.IsEmpty()) reason = v8::Undefined(isolate);
        // Both are kept in Global handles because the locals end with this callback, while the
        // list is read later.
        state.unhandled_rejections.push_back({v8::Global<v8::Promise>(isolate, promise),
                                              v8::Global<v8::Value>(isolate, reason)});
      }
      break;
    case v8::kPromiseHandlerAddedAfterReject:
      // Finds nothing when the rejection was already taken or was dropped at the cap, and then
      // changes nothing.
      std::erase_if(state.unhandled_rejections, [&](const PendingRejection& p) { return p.promise == promise; });
      break;
    case v8::kPromiseRejectAfterResolved:
    case v8::kPromiseResolveAfterResolved:
      break;
  }
}

// A value built from engine results: primitives without a handle, heap values with one.
ScriptValue light_value_from_v8(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  if (value->IsUndefined()) return ScriptValue::undefined();
  if (value->IsNull()) return ScriptValue::null();
  if (value->IsBoolean()) return ScriptValue::boolean(value->IsTrue());
  if (value->IsNumber()) return ScriptValue::number(value.As<v8::Number>()->Value());
  if (value->IsString()) return ScriptValue::string(utf8_of(isolate, value.As<v8::String>()));
  return value_from_v8(isolate, context, value);
}

// The process's stop check (UI thread only) and whether it has answered true (read from every thread).
std::function<bool()>& stop_check() {
  // Allocated and never freed, so no destructor runs at process exit while something might still
  // call it. The long-script hook below is kept the same way.
  static auto* const check = new std::function<bool()>();
  return *check;
}
std::atomic<bool> stop_requested{false};

// Several reasons can hold at once, so their order decides: a requested stop wins over an
// exhausted heap, and a timeout is what remains when neither is set.
std::string timeout_or_heap_text(const EngineRealm::State& state) {
  if (stop_requested.load()) return std::string(kScriptStoppedText);
  return std::string(state.heap_exhausted ? kScriptHeapExhaustedText : kScriptTimedOutText);
}

// The process's long-script hook (UI thread only).
std::function<void(std::chrono::milliseconds)>& long_script_hook() {
  static auto* const hook = new std::function<void(std::chrono::milliseconds)>();
  return *hook;
}

// Runs inside the long-running script, on the UI thread, when the watchdog asked.
void check_for_stop(v8::Isolate* isolate, void* data) {
  // The stop check comes first, so a script that is about to end does not reach the long-script
  // hook.
  if (poll_script_stop()) {
    isolate->TerminateExecution();
    return;
  }
  if (!long_script_hook()) return;
  const auto& state = *static_cast<const EngineRealm::State*>(data);
  // A copy: the hook may replace itself.
  const std::function<void(std::chrono::milliseconds)> hook = long_script_hook();
  // The time counts from the start of the outermost entry, so a script called from a native
  // reports the whole run and not just its own part.
  hook(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - state.entry_started));
}

}  // namespace

// ---- The realm ----

EngineRealm::EngineRealm(const RealmOptions& options) : state_(std::make_unique<State>()) {
  // The platform must be up before Isolate::New below.
  ensure_v8_platform();
  take_zones_from_malloc_on_this_thread();
  State& s = *state_;
  // The realm's address is stored here, in the handle target and in each native's callback record,
  // so a realm must stay where it was built.
  s.owner = this;
  s.handle_target = std::make_shared<EngineRealm* const>(this);
  s.options = options;
  // The isolate only borrows the allocator. The state owns it and is destroyed after the
  // destructor's body has disposed the isolate.
  s.allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
  v8::Isolate::CreateParams params;
  params.array_buffer_allocator = s.allocator.get();
  params.constraints.set_max_old_generation_size_in_bytes(options.heap_limit_bytes);
  params.constraints.set_max_young_generation_size_in_bytes(kYoungGenerationBytes);
  s.isolate = v8::Isolate::New(params);
  if (s.isolate == nullptr) base::invariant_failed("V8 could not create an isolate");
  s.isolate->SetData(0, &s);
  // Promise jobs run only at the checkpoints the host makes.
  s.isolate->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
  s.isolate->AddNearHeapLimitCallback(on_near_heap_limit, &s);
  // The factor is a share of the initial limit: with 512 MiB, the raised limit is taken back once
  // use has fallen below 256 MiB.
  s.isolate->AutomaticallyRestoreInitialHeapLimit(0.5);
  s.isolate->SetPromiseRejectCallback(on_promise_reject);
  install_module_hooks(s.isolate);
  {
    v8::Isolate::Scope isolate_scope(s.isolate);
    v8::HandleScope handle_scope(s.isolate);
    v8::Local<v8::Context> context = v8::Context::New(s.isolate);
    if (context.IsEmpty()) base::invariant_failed("V8 could not create a context");
    // The local context ends with the handle scope of this block, so the realm keeps it as a
    // Global and each ScriptEntry makes a fresh local from it.
    s.context.Reset(s.isolate, context);
  }
  v8::Isolate* isolate = s.isolate;
  // The first action ends a script that is past its deadline. The second only asks V8 to run
  // check_for_stop on the script's own thread at its next interrupt point. V8 allows both calls
  // from another thread, and neither touches the heap there.
  s.watchdog = std::make_unique<Watchdog>([isolate] { isolate->TerminateExecution(); },
                                          [isolate, state = &s] { isolate->RequestInterrupt(check_for_stop, state); });
}

EngineRealm::~EngineRealm() {
  State& s = *state_;
  // Handles stop answering the realm before any of it goes.
  s.handle_target.reset();
  // The watchdog goes before the isolate: it must never terminate an isolate being disposed.
  s.watchdog.reset();
  // Closures and pending evaluations may own script handles, so they are destroyed while the
  // isolate still exists.
  release_realm_handles(*this);
  // These and the members below hold Global handles into the isolate's heap, so they must all be
  // reset before Dispose.
  s.unhandled_rejections.clear();
  s.uncaught.Reset();
  s.snippets.clear();
  s.snippet_functions.clear();
  s.modules_by_url.clear();
  s.context.Reset();
  // Comes last in the body; the state, and with it the array buffer allocator, is destroyed after
  // this.
  s.isolate->Dispose();
}

RealmHandle handle_of(EngineRealm& realm) { return RealmHandle(realm.state().handle_target); }

// Destroys the records that native functions point at. Script may still hold such functions, so
// nothing may call into the realm's script after this.
void release_realm_handles(EngineRealm& realm) {
  EngineRealm::State& s = realm.state();
  s.in_flight_evaluations.clear();
  s.native_callback_records.clear();
}

// ---- Script entries and budgets ----

struct ScriptBudgetAccess {
  // ScriptEntry reads and marks a budget through these two accessors.
  static bool& spent(ScriptBudget& budget) { return budget.spent_; }
  static std::chrono::steady_clock::time_point deadline(const ScriptBudget& budget) { return budget.deadline_; }
};

// Budgets form a stack through `outer_`: the newest one counts, even when its deadline is later
// than the outer one's. Only an outermost ScriptEntry reads the deadline, so a budget made while a
// script runs does not move the deadline already armed.
ScriptBudget::ScriptBudget(EngineRealm& realm, std::chrono::steady_clock::time_point deadline)
    : realm_(realm), outer_(realm.state().budget), deadline_(deadline) {
  realm.state().budget = this;
}

// Puts back the budget that was current before, so budgets must be destroyed in the reverse order
// of their making.
ScriptBudget::~ScriptBudget() { realm_.state().budget = outer_; }

// Installing a check clears an earlier stop, so scripts can run again. Passing an empty function
// removes the check but leaves a requested stop in force.
void set_script_stop_check(std::function<bool()> should_stop) {
  if (should_stop) stop_requested.store(false);
  stop_check() = std::move(should_stop);
}

bool script_stop_requested() { return stop_requested.load(); }

void set_long_script_hook(std::function<void(std::chrono::milliseconds)> hook) { long_script_hook() = std::move(hook); }

// Sets only the flag. Outermost entries made from now on are refused, while a script already
// running ends when check_for_stop next sees the flag.
void request_script_stop() { stop_requested.store(true); }

// The answer sticks: once the check has said true it is not asked again, and the flag stays set
// until a new check is installed.
bool poll_script_stop() {
  if (!stop_requested.load() && stop_check() && stop_check()()) stop_requested.store(true);
  return stop_requested.load();
}

// Without a current budget this is false, however long scripts have run.
bool script_budget_spent(const EngineRealm& realm) {
  const ScriptBudget* budget = realm.state().budget;
  return budget != nullptr && budget->spent();
}

// Opens what any use of the realm's heap needs, in dependency order: the isolate, a handle scope,
// then the context, whose local needs that scope. Locals made under an entry die with it. Only the
// outermost entry deals with the watchdog and can be refused; nested ones run on its time.
ScriptEntry::ScriptEntry(EngineRealm::State& state)
    : state_(state),
      isolate_scope_(state.isolate),
      handle_scope_(state.isolate),
      context_(state.context.Get(state.isolate)),
      context_scope_(context_) {
  // The old depth is compared and then raised: the first entry sees 0 and is outermost, and one
  // opened from a native inside it sees 1 and is not.
  outermost_ = state_.entry_depth++ == 0;
  if (!outermost_) return;
  state_.entry_started = std::chrono::steady_clock::now();
  if (stop_requested.load()) {
    // A refused entry still has its scopes open, so the caller must ask refused() before running
    // script. The watchdog is not armed, and the destructor must not disarm it.
    refused_ = true;
    return;
  }
  if (state_.budget != nullptr) {
    // Once one script has used the budget up, the outermost entries after it under the same budget
    // do not start.
    if (ScriptBudgetAccess::spent(*state_.budget)) {
      refused_ = true;
      return;
    }
    // The deadline is a fixed moment shared by all entries under the budget: if it is 50 ms away
    // and the first script takes 30 ms, the next one has about 20 ms. Without a budget each
    // outermost entry gets the full script_budget afresh.
    state_.watchdog->arm(ScriptBudgetAccess::deadline(*state_.budget));
  } else {
    state_.watchdog->arm(std::chrono::steady_clock::now() + state_.options.script_budget);
  }
}

// The body runs before the scope members are destroyed, so the isolate is still entered while a
// late termination is cancelled.
ScriptEntry::~ScriptEntry() {
  --state_.entry_depth;
  // A nested entry leaves the outer one's watchdog running, and a refused one never armed it.
  if (!outermost_ || refused_) return;
  const bool fired = state_.watchdog->disarm();
  // This is what makes later entries under the same budget refuse to start.
  if (fired && state_.budget != nullptr) ScriptBudgetAccess::spent(*state_.budget) = true;
  // A termination asked for after the script had already finished would hit the next one: clear it.
  if (fired || state_.heap_exhausted || stop_requested.load()) state_.isolate->CancelTerminateExecution();
  state_.heap_exhausted = false;
}

std::string ScriptEntry::refusal_text() const {
  return std::string(stop_requested.load() ? kScriptStoppedText : kScriptTimedOutText);
}

// Separates the engine's own stops from ordinary exceptions: nothing is returned when script
// simply threw, and the caller then reports the exception itself.
std::optional<std::string> ScriptEntry::termination_text(const v8::TryCatch& try_catch) const {
  if (refused_) return refusal_text();
  if (try_catch.HasTerminated() || state_.isolate->IsExecutionTerminating()) return timeout_or_heap_text(state_);
  return std::nullopt;
}

// `try_catch` must be the one that was open around the failed call, and the entry must still be
// alive, as its destructor clears the termination this looks for.
std::string ScriptEntry::failure_text(const v8::TryCatch& try_catch) const {
  if (std::optional<std::string> text = termination_text(try_catch)) return *text;
  return render_exception(state_.isolate, context_, try_catch);
}

// Sets `text` in every case and returns a stack only when it adds something to it. For the text
// "Error: boom", a stack of "Error: boom" plus a line "    at f (a.js:3:5)" is returned. A stack
// that script replaced with some other text is not, and the caller falls back to `text`.
std::optional<std::string> thrown_with_stack(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                             v8::Local<v8::Value> thrown, std::string& text) {
  text = to_string_of(isolate, context, thrown).value_or("unknown error");
  if (!thrown->IsObject()) return std::nullopt;
  // Reading `stack` can run a getter. The inner catch absorbs what it throws, so the caller's
  // catch keeps the exception being described.
  v8::TryCatch inner(isolate);
  v8::Local<v8::Value> stack;
  v8::Local<v8::String> key = v8::String::NewFromUtf8Literal(isolate, "stack");
  if (!thrown.As<v8::Object>()->Get(context, key).ToLocal(&stack) || !stack->IsString()) return std::nullopt;
  std::string stack_text = utf8_of(isolate, stack.As<v8::String>());
  // A stack with frames begins with the same text and adds "    at ..." lines.
  if (stack_text.size() > text.size() && stack_text.starts_with(text)) return stack_text;
  return std::nullopt;
}

// Prefers the stack. Without one, as for `throw "oops"`, it adds the place V8 recorded.
std::string render_exception(v8::Isolate* isolate, v8::Local<v8::Context> context, const v8::TryCatch& try_catch) {
  v8::Local<v8::Value> exception = try_catch.Exception();
  if (exception.IsEmpty()) return "unknown error";
  std::string text;
  if (std::optional<std::string> stack = thrown_with_stack(isolate, context, exception, text)) return *stack;
  v8::Local<v8::Message> message = try_catch.Message();
  if (!message.IsEmpty()) {
    const std::string resource = to_string_of(isolate, context, message->GetScriptResourceName()).value_or("");
    text += "\n    at " + resource + ":" + std::to_string(message->GetLineNumber(context).FromMaybe(0)) + ":" +
            std::to_string(message->GetStartColumn(context).FromMaybe(0) + 1);
  }
  return text;
}

// ---- Evaluation ----

namespace {

// Compiles and runs a classic script; the engine's own scripts (`builtin`) go through the process's code cache.
void keep_uncaught(EngineRealm::State& s, v8::Local<v8::Context> context, const v8::TryCatch& try_catch) {
  s.uncaught.Reset(s.isolate, try_catch.Exception());
  // Cleared first, so an exception without a message has position 0:0 and not that of an earlier
  // one.
  s.uncaught_line = 0;
  s.uncaught_column = 0;
  const v8::Local<v8::Message> message = try_catch.Message();
  if (message.IsEmpty()) return;
  s.uncaught_line = message->GetLineNumber(context).FromMaybe(0);
  // An unknown column gives -1 + 1 = 0, which no real column has, since the first one is kept as
  // 1.
  s.uncaught_column = message->GetStartColumn(context).FromMaybe(-1) + 1;
}

// Both kinds of script take this path: enter the realm, look for cached code, compile and run,
// then store fresh code if the cache had none that V8 accepted. Built-in scripts are cached by
// name and source, page scripts by source alone. Compile errors and exceptions come back as an
// error text.
base::Result<ScriptValue> compile_and_run(EngineRealm::State& s, std::string_view source, std::string_view name,
                                          bool builtin, ScriptStart start = {}) {
  ScriptEntry entry(s);
  if (entry.refused()) return base::fail(entry.refusal_text());
  v8::Isolate* isolate = s.isolate;
  // The kept exception belongs to the latest page script, so one that succeeds leaves none.
  // Built-in scripts neither clear nor set it.
  if (!builtin) s.uncaught.Reset();
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::String> code;
  v8::Local<v8::String> resource;
  if (!v8_string(isolate, source).ToLocal(&code) || !v8_string(isolate, name).ToLocal(&resource)) {
    return base::fail("eval_script: string alloc failed");
  }
  v8::ScriptOrigin origin(isolate, resource, start.line, start.column);
  const bool cached = builtin && s.options.use_code_cache;
  // 32 << 10 is 32768, so a page script of 32767 bytes is compiled each time and one of 32768
  // bytes is looked up.
  const bool page_kept = !builtin && s.options.use_code_cache && source.size() >= kKeptPageScriptBytes;
  const CodeCacheBytes bytes =
      cached ? cached_code(name, source) : page_kept ? kept_page_code(source) : CodeCacheBytes();
  // `Source` owns the CachedData record, which only borrows the bytes; `bytes` keeps them alive.
  v8::ScriptCompiler::Source compiler_source(
      code, origin,
      bytes ? new v8::ScriptCompiler::CachedData(bytes->data(), static_cast<int>(bytes->size()),
                                                 v8::ScriptCompiler::CachedData::BufferNotOwned)
            : nullptr);
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  // Cached code that V8 rejects is no failure: it compiles from the source instead and sets the
  // `rejected` mark read below. The run happens only if compiling succeeded, and both failures
  // share one exit.
  if (!v8::ScriptCompiler::Compile(entry.context(), &compiler_source,
                                   bytes ? v8::ScriptCompiler::kConsumeCodeCache
                                         : v8::ScriptCompiler::kNoCompileOptions)
           .ToLocal(&script) ||
      !script->Run(entry.context()).ToLocal(&result)) {
    // A terminated script threw nothing of its own, so there is no page exception to keep.
    if (!builtin && try_catch.HasCaught() && !try_catch.HasTerminated()) keep_uncaught(s, entry.context(), try_catch);
    return base::fail(entry.failure_text(try_catch));
  }
  // The `bytes` test guards the call: without cached bytes the source has no CachedData record to
  // ask.
  const bool rejected = bytes && compiler_source.GetCachedData()->rejected;
  if (bytes && cached) count_cached_compile(rejected);
  // After the run, so that the functions it compiled are in the cache too; a rejected cache is replaced.
  if (cached && (!bytes || rejected)) store_code(name, source, script->GetUnboundScript());
  if (page_kept && (!bytes || rejected)) keep_page_code(source, script->GetUnboundScript());
  return light_value_from_v8(isolate, entry.context(), result);
}

}  // namespace

base::Result<ScriptValue> eval_script(EngineRealm& realm, std::string_view source, std::string_view name,
                                      ScriptStart start) {
  return compile_and_run(realm.state(), source, name, false, start);
}

base::Result<ScriptValue> eval_builtin_script(EngineRealm& realm, std::string_view name, std::string_view source) {
  return compile_and_run(realm.state(), source, name, true);
}

namespace {

// A call's arguments as locals: up to eight without an allocation.
class LocalArguments {
 public:
  // Needs an open handle scope, since each value becomes a local. The array that data() returns
  // belongs to this object, so it must outlive the call it is passed to.
  LocalArguments(v8::Isolate* isolate, std::span<const ScriptValue> values) : size_(values.size()) {
    if (size_ > inline_.size()) heap_.resize(size_);
    v8::Local<v8::Value>* out = data();
    for (std::size_t i = 0; i < size_; ++i) out[i] = value_to_v8(isolate, values[i]);
  }
  // The size alone decides, here and in the constructor: 8 arguments use the inline array and 9
  // the heap.
  [[nodiscard]] v8::Local<v8::Value>* data() { return size_ > inline_.size() ? heap_.data() : inline_.data(); }
  [[nodiscard]] int size() const { return static_cast<int>(size_); }

 private:
  std::size_t size_;
  std::array<v8::Local<v8::Value>, 8> inline_;
  std::vector<v8::Local<v8::Value>> heap_;
};

// The realm's compiled script of a snippet, compiled on first use; empty when it does not compile.
v8::MaybeLocal<v8::Script> kept_snippet(EngineRealm::State& s, v8::Local<v8::Context> context, const char* source) {
  // A linear search through what the realm has kept, so the cost grows with the number of
  // different snippets.
  const auto cached = std::ranges::find(s.snippets, source, [](const auto& kept) { return kept.first; });
  if (cached != s.snippets.end()) return cached->second.Get(s.isolate);
  v8::Local<v8::String> code;
  v8::Local<v8::Script> script;
  v8::ScriptOrigin origin(s.isolate, v8::String::NewFromUtf8Literal(s.isolate, "<eval>"));
  if (!v8_string(s.isolate, source).ToLocal(&code) || !v8::Script::Compile(context, code, &origin).ToLocal(&script)) {
    return {};
  }
  // Reached only after a successful compile, so a snippet that fails is compiled again, and
  // reports its error again, on the next use.
  s.snippets.emplace_back(source, v8::Global<v8::Script>(s.isolate, script));
  return script;
}

}  // namespace

base::Result<ScriptValue> run_snippet(EngineRealm& realm, const char* source) {
  EngineRealm::State& s = realm.state();
  ScriptEntry entry(s);
  if (entry.refused()) return base::fail(entry.refusal_text());
  v8::TryCatch try_catch(s.isolate);
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  // Compiling inside kept_snippet happens under this function's catch, so a syntax error and a
  // runtime exception are both described by failure_text.
  if (!kept_snippet(s, entry.context(), source).ToLocal(&script) || !script->Run(entry.context()).ToLocal(&result)) {
    return base::fail(entry.failure_text(try_catch));
  }
  return light_value_from_v8(s.isolate, entry.context(), result);
}

// Runs the snippet once to get a function, keeps that function and calls it from then on. The
// snippet's outer code therefore does not run again for each call, and anything it closes over is
// shared between calls.
base::Result<ScriptValue> call_snippet_function(EngineRealm& realm, const char* source,
                                                std::span<const ScriptValue> arguments) {
  EngineRealm::State& s = realm.state();
  ScriptEntry entry(s);
  if (entry.refused()) return base::fail(entry.refusal_text());
  v8::Isolate* isolate = s.isolate;
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Function> function;
  const auto cached = std::ranges::find(s.snippet_functions, source, [](const auto& kept) { return kept.first; });
  if (cached != s.snippet_functions.end()) {
    function = cached->second.Get(isolate);
  } else {
    v8::Local<v8::Script> script;
    v8::Local<v8::Value> made;
    if (!kept_snippet(s, entry.context(), source).ToLocal(&script) || !script->Run(entry.context()).ToLocal(&made)) {
      return base::fail(entry.failure_text(try_catch));
    }
    // Such a result is not kept as a function, but its compiled script is, so the next call runs
    // it again and fails the same way.
    if (!made->IsFunction()) return base::fail("call_snippet_function: the snippet is not a function");
    function = made.As<v8::Function>();
    s.snippet_functions.emplace_back(source, v8::Global<v8::Function>(isolate, function));
  }
  LocalArguments argv(isolate, arguments);
  v8::Local<v8::Value> result;
  // The receiver is undefined: a strict function sees exactly that, a sloppy one sees the global
  // object.
  if (!function->Call(entry.context(), v8::Undefined(isolate), argv.size(), argv.data()).ToLocal(&result)) {
    return base::fail(entry.failure_text(try_catch));
  }
  return light_value_from_v8(isolate, entry.context(), result);
}

void perform_microtask_checkpoint(EngineRealm& realm) {
  EngineRealm::State& s = realm.state();
  // HTML runs the checkpoint only when no script is on the stack.
  if (s.entry_depth > 0) return;
  // The jobs run as script does, under the watchdog and the current budget. When the entry is
  // refused the queue is left as it is.
  ScriptEntry entry(s);
  if (entry.refused()) return;
  s.isolate->PerformMicrotaskCheckpoint();
  // V8 empties the queue when a job is terminated, so the jobs behind it are lost; the count
  // records that. It has to be read here, because the entry's destructor cancels the termination.
  if (s.isolate->IsExecutionTerminating()) ++s.dropped_microtask_queues;
  // HTML's checkpoint ends by clearing the kept objects: under the explicit microtask policy V8 leaves that to the
  // host, and without it every object a WeakRef was made for or dereferenced would stay alive for good.
  s.isolate->ClearKeptObjects();
}

// ---- Conversions ----

base::Result<std::string> value_to_string(EngineRealm& realm, const ScriptValue& value) {
  // A string carries its text, so the realm is not entered. Other kinds are, and converting an
  // object may run its toString.
  if (value.kind() == ScriptValueKind::String) return value.string_value();
  ScriptEntry entry(realm.state());
  std::optional<std::string> text = to_string_of(entry.isolate(), entry.context(), value_to_v8(entry.isolate(), value));
  if (!text) return base::fail("cannot convert value to string");
  return std::move(*text);
}

bool value_to_bool(EngineRealm& realm, const ScriptValue& value) {
  // Every value carries its primitive payload, so truthiness needs the engine only for the Object kind, which
  // also holds big integers (0n is false).
  switch (value.kind()) {
    case ScriptValueKind::Undefined:
    case ScriptValueKind::Null:
      return false;
    case ScriptValueKind::Boolean:
      return value.boolean_value();
    case ScriptValueKind::Number:
      // Covers 0, -0 and NaN, the numbers that are false in script.
      return value.number_value() != 0 && !std::isnan(value.number_value());
    case ScriptValueKind::String:
      return !value.string_value().empty();
    case ScriptValueKind::Object: {
      // Without a handle there is no engine value to ask, and the value counts as true like any
      // object.
      if (!value.has_handle()) return true;
      ScriptEntry entry(realm.state());
      return value_to_v8(entry.isolate(), value)->BooleanValue(entry.isolate());
    }
    case ScriptValueKind::Function:
    case ScriptValueKind::Array:
      break;
  }
  return true;
}

// Booleans and numbers are answered from their payload; the rest goes through JS ToNumber, so "12"
// gives 12 and an object's valueOf may run. NaN is a normal result here, and an error means that
// the conversion threw.
base::Result<double> value_to_f64(EngineRealm& realm, const ScriptValue& value) {
  if (value.kind() == ScriptValueKind::Boolean) return value.boolean_value() ? 1.0 : 0.0;
  if (value.kind() == ScriptValueKind::Number) return value.number_value();
  ScriptEntry entry(realm.state());
  v8::TryCatch try_catch(entry.isolate());
  const v8::Maybe<double> number = value_to_v8(entry.isolate(), value)->NumberValue(entry.context());
  if (number.IsNothing()) return base::fail("cannot convert value to f64");
  return number.FromJust();
}

// Follows script's ===. Different kinds are never equal, and the number case uses the C++
// comparison, which also makes NaN unequal to itself and 0 equal to -0. `isolate` is touched only
// for heap kinds, which lets values_strictly_equal pass null for the others.
bool values_strictly_equal_with(v8::Isolate* isolate, const ScriptValue& a, const ScriptValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ScriptValueKind::Undefined:
    case ScriptValueKind::Null:
      return true;
    case ScriptValueKind::Boolean:
      return a.boolean_value() == b.boolean_value();
    case ScriptValueKind::Number:
      return a.number_value() == b.number_value();
    case ScriptValueKind::String:
      return a.string_value() == b.string_value();
    case ScriptValueKind::Object:
    case ScriptValueKind::Function:
    case ScriptValueKind::Array:
      // Identity can be told only through handles, so a heap value without one equals nothing,
      // itself included.
      if (!a.has_handle() || !b.has_handle()) return false;
      // The engine also settles big integers, which have the Object kind and compare by value and
      // not by identity.
      return value_to_v8(isolate, a)->StrictEquals(value_to_v8(isolate, b));
  }
  return false;
}

bool values_strictly_equal(EngineRealm& realm, const ScriptValue& a, const ScriptValue& b) {
  // If either side is a primitive, the kinds differ or both are primitives, so the engine is not
  // needed and no entry is opened.
  if (!a.is_heap_kind() || !b.is_heap_kind()) return values_strictly_equal_with(nullptr, a, b);
  ScriptEntry entry(realm.state());
  return values_strictly_equal_with(entry.isolate(), a, b);
}

// ---- Objects and properties ----

base::Result<ScriptValue> build_object(EngineRealm& realm, std::vector<std::pair<std::string, ScriptValue>> entries) {
  ScriptEntry entry(realm.state());
  v8::Isolate* isolate = entry.isolate();
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  for (const auto& [name, value] : entries) {
    MORVA_TRY_ASSIGN(v8::Local<v8::String> key, key_of(isolate, name, "build_object"));
    // Defines an own property directly, so no setter inherited from Object.prototype runs. When a
    // name occurs twice, the later value replaces the earlier one.
    std::ignore = object->CreateDataProperty(entry.context(), key, value_to_v8(isolate, value));
  }
  return value_from_v8(isolate, entry.context(), object);
}

namespace {

// Reads `name` of `object`; a getter that throws, or terminates, gives `Undefined`.
ScriptValue read_property(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Object> object,
                          v8::Local<v8::String> key) {
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Value> value;
  if (!object->Get(context, key).ToLocal(&value)) return ScriptValue::undefined();
  return value_from_v8(isolate, context, value);
}

// A setter or proxy that throws is caught here and not reported, so set_global and set_property
// succeed even when the assignment threw.
void write_property(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Object> object,
                    v8::Local<v8::String> key, v8::Local<v8::Value> value) {
  v8::TryCatch try_catch(isolate);
  std::ignore = object->Set(context, key, value);
}

}  // namespace

base::Result<void> set_global(EngineRealm& realm, std::string_view name, ScriptValue value) {
  ScriptEntry entry(realm.state());
  // A failure to make the key is the one error this returns.
  MORVA_TRY_ASSIGN(v8::Local<v8::String> key, key_of(entry.isolate(), name, "set_global"));
  write_property(entry.isolate(), entry.context(), entry.context()->Global(), key,
                 value_to_v8(entry.isolate(), value));
  return {};
}

base::Result<ScriptValue> get_global(EngineRealm& realm, std::string_view name) {
  ScriptEntry entry(realm.state());
  MORVA_TRY_ASSIGN(v8::Local<v8::String> key, key_of(entry.isolate(), name, "get_global"));
  return read_property(entry.isolate(), entry.context(), entry.context()->Global(), key);
}

// Primitives are turned away without touching the engine. The IsObject test is still needed for
// heap kinds, because a big integer has the Object kind but is no object. `helper` names the
// calling function at the start of the error text.
base::Result<v8::Local<v8::Object>> object_of(v8::Isolate* isolate, const ScriptValue& value,
                                              std::string_view helper) {
  const v8::Local<v8::Value> local = value.is_heap_kind() ? value_to_v8(isolate, value) : v8::Local<v8::Value>();
  if (local.IsEmpty() || !local->IsObject()) return base::fail(std::string(helper) + ": value is not an object");
  return local.As<v8::Object>();
}

// Turns a property name into an engine string, which can fail, for instance when the name is
// longer than V8 allows. `helper` starts the error text here as well.
base::Result<v8::Local<v8::String>> key_of(v8::Isolate* isolate, std::string_view name, std::string_view helper) {
  v8::Local<v8::String> key;
  if (!v8_string(isolate, name).ToLocal(&key)) return base::fail(std::string(helper) + ": string alloc failed");
  return key;
}

base::Result<ScriptValue> get_property(EngineRealm& realm, const ScriptValue& object, std::string_view name) {
  ScriptEntry entry(realm.state());
  MORVA_TRY_ASSIGN(v8::Local<v8::Object> target, object_of(entry.isolate(), object, "get_property"));
  MORVA_TRY_ASSIGN(v8::Local<v8::String> key, key_of(entry.isolate(), name, "get_property"));
  return read_property(entry.isolate(), entry.context(), target, key);
}

base::Result<void> set_property(EngineRealm& realm, const ScriptValue& object, std::string_view name,
                                ScriptValue value) {
  ScriptEntry entry(realm.state());
  MORVA_TRY_ASSIGN(v8::Local<v8::Object> target, object_of(entry.isolate(), object, "set_property"));
  MORVA_TRY_ASSIGN(v8::Local<v8::String> key, key_of(entry.isolate(), name, "set_property"));
  write_property(entry.isolate(), entry.context(), target, key, value_to_v8(entry.isolate(), value));
  return {};
}

base::Result<ScriptValue> parse_json(EngineRealm& realm, std::string_view json_text) {
  ScriptEntry entry(realm.state());
  v8::TryCatch try_catch(entry.isolate());
  v8::Local<v8::String> text;
  if (!v8_string(entry.isolate(), json_text).ToLocal(&text)) return base::fail("parse_json: string alloc failed");
  v8::Local<v8::Value> value;
  // Malformed text makes V8 throw a SyntaxError, which failure_text turns into the error returned.
  if (!v8::JSON::Parse(entry.context(), text).ToLocal(&value)) return base::fail(entry.failure_text(try_catch));
  return value_from_v8(entry.isolate(), entry.context(), value);
}

base::Result<ScriptValue> call_function(EngineRealm& realm, const ScriptValue& function, const ScriptValue& receiver,
                                        std::span<const ScriptValue> arguments) {
  ScriptEntry entry(realm.state());
  v8::Isolate* isolate = entry.isolate();
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Value> callee = function.is_heap_kind() ? value_to_v8(isolate, function) : v8::Local<v8::Value>();
  // Tested before the refusal, so a value that cannot be called is reported as such even when
  // scripts have been stopped.
  if (callee.IsEmpty() || !callee->IsFunction()) return base::fail("call_function: value is not callable");
  if (entry.refused()) return base::fail(entry.refusal_text());
  // V8 takes the argument count as an int, and LocalArguments narrows it without a check of its
  // own.
  if (arguments.size() > static_cast<std::size_t>(INT_MAX)) return base::fail("call_function: too many arguments");
  LocalArguments argv(isolate, arguments);
  v8::Local<v8::Value> result;
  if (!callee.As<v8::Function>()
           ->Call(entry.context(), value_to_v8(isolate, receiver), argv.size(), argv.data())
           .ToLocal(&result)) {
    // Asked first, because a terminated call leaves no script exception to describe.
    if (std::optional<std::string> text = entry.termination_text(try_catch)) return base::fail(std::move(*text));
    if (!try_catch.HasCaught()) return base::fail("call_function: unknown error");
    // Gives the thrown value's text alone, such as "Error: boom", where failure_text would add the
    // stack or the place.
    return base::fail(
        to_string_of(isolate, entry.context(), try_catch.Exception()).value_or("call_function: unknown error"));
  }
  return value_from_v8(isolate, entry.context(), result);
}

// ---- Rejections and statistics ----

std::vector<UnhandledRejection> take_unhandled_rejections(EngineRealm& realm) {
  EngineRealm::State& s = realm.state();
  std::vector<UnhandledRejection> out;
  // The usual case, answered without entering the realm or arming the watchdog.
  if (s.unhandled_rejections.empty()) return out;
  ScriptEntry entry(s);
  out.reserve(s.unhandled_rejections.size());
  for (const PendingRejection& pending : s.unhandled_rejections) {
    out.push_back({value_from_v8(entry.isolate(), entry.context(), pending.reason.Get(entry.isolate())),
                   value_from_v8(entry.isolate(), entry.context(), pending.promise.Get(entry.isolate()))});
  }
  // Taken rejections are handed over once. A handler added to one of these promises later no
  // longer withdraws it.
  s.unhandled_rejections.clear();
  return out;
}

// Hands the kept exception over once: the reset below makes a second call return nothing until
// another page script throws.
std::optional<UncaughtException> take_uncaught_exception(EngineRealm& realm) {
  EngineRealm::State& s = realm.state();
  if (s.uncaught.IsEmpty()) return std::nullopt;
  ScriptEntry entry(s);
  UncaughtException out{value_from_v8(entry.isolate(), entry.context(), s.uncaught.Get(entry.isolate())),
                        s.uncaught_line, s.uncaught_column};
  s.uncaught.Reset();
  return out;
}

std::size_t used_heap_bytes(EngineRealm& realm) {
  v8::HeapStatistics statistics;
  realm.state().isolate->GetHeapStatistics(&statistics);
  return statistics.used_heap_size();
}

// V8 answers a low-memory notice with a full collection before it returns, so this call can take a
// noticeable time.
void collect_all_garbage(EngineRealm& realm) { realm.state().isolate->LowMemoryNotification(); }

// Only notes the wish. The collection happens at the host's next collect_if_requested, and several
// requests before then lead to one collection.
void request_collection(EngineRealm& realm) { realm.state().collection_requested = true; }

void collect_if_requested(EngineRealm& realm) {
  EngineRealm::State& s = realm.state();
  if (!s.collection_requested) return;
  s.collection_requested = false;
  collect_all_garbage(realm);
}

// Runs the tasks V8 has queued for this isolate's thread. No ScriptEntry is opened here, so this
// function itself arms no watchdog for them.
void run_foreground_tasks(EngineRealm& realm) {
  const std::unique_ptr<EnginePlatform>& platform = v8_platform();
  if (!platform) return;
  v8::Isolate* isolate = realm.state().isolate;
  v8::Isolate::Scope isolate_scope(isolate);
  // Each call runs at most one task and returns false when none is ready, so the loop drains the
  // queue without waiting, including tasks that the earlier ones add and that are ready at once.
  while (v8::platform::PumpMessageLoop(platform->inner(), isolate, v8::platform::MessageLoopBehavior::kDoNotWait)) {
  }
}

}  // namespace morva::js
