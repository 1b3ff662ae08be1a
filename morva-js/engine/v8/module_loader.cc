// The module map, import-map resolution and graph loading.
#include "morva-js/engine/v8/module_loader.h"

#include <nlohmann/json.hpp>

#include <tuple>
#include <utility>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-js/engine/v8/module_internal.h"
#include "morva-js/engine/v8/realm_state.h"

namespace morva::js {

namespace {

// Given by both deadline tests, the one before a fetch and the one after the whole load, so a
// caller sees the same text from either.
constexpr std::string_view kGraphTimedOutText = "module graph loading timed out";

std::string_view kind_text(ModuleErrorKind kind) {
  switch (kind) {
    case ModuleErrorKind::Specifier:
      return "module specifier error";
    case ModuleErrorKind::Resolution:
      return "module resolution error";
    case ModuleErrorKind::Eval:
      return "module eval error";
    case ModuleErrorKind::EventLoop:
      return "event loop error";
  }
  // Reached only by a value outside the enumerators. The switch has no default case, which lets a
  // compiler warn when a new kind is added without a text.
  return "module error";
}

// ---- Import maps (the import maps standard's resolution) ----

// A specifier that is a URL, or a path relative to the referrer ("/", "./", "../"); nothing for a bare specifier.
std::optional<base::Url> parse_url_like(std::string_view specifier, const base::Url& referrer) {
  // From a referrer with the path "/js/main.js", "./a.js" becomes "/js/a.js" and "/a.js" stays at
  // the root. Where the referrer cannot serve as a base, as with about:blank, parsing fails and
  // the specifier is treated like a bare one.
  if (specifier.starts_with("/") || specifier.starts_with("./") || specifier.starts_with("../")) {
    base::Result<base::Url> url = base::Url::parse(specifier, &referrer);
    return url ? std::optional<base::Url>(std::move(*url)) : std::nullopt;
  }
  // Parsed without a base on purpose: "widgets" then fails and counts as bare, where a base would
  // have turned it into a path beside the referrer.
  base::Result<base::Url> url = base::Url::parse(specifier);
  return url ? std::optional<base::Url>(std::move(*url)) : std::nullopt;
}

// The match of one specifier map: an exact key, else the longest key ending in "/" that prefixes the specifier
// (for a bare specifier or a URL with a special scheme). Map keys sort so that a longer key with the same prefix
// comes later, so walking backwards meets the most specific key first.
base::Result<std::optional<base::Url>> resolve_imports_match(std::string_view normalized,
                                                             const std::optional<base::Url>& as_url,
                                                             const std::map<std::string, std::string>& map) {
  // One pass serves both tests, because an exact key sorts after all of its own prefixes. For
  // "ui/form/x.js" the walk meets a key "ui/form/x.js" first, then "ui/form/", then "ui/".
  for (auto it = map.rbegin(); it != map.rend(); ++it) {
    const std::string& key = it->first;
    const std::string& target = it->second;
    if (key == normalized) {
      base::Result<base::Url> url = base::Url::parse(target);
      // A matching key with a bad address ends the resolution with an error. It does not fall back
      // to a shorter key, an outer scope or the top-level map.
      if (!url) return base::fail("import map entry \"" + key + "\" has an invalid address \"" + target + "\"");
      return std::optional<base::Url>(std::move(*url));
    }
    // `as_url` is empty for a bare specifier. A URL without a special scheme, such as a "data:"
    // one, can match by an exact key only.
    if (key.ends_with('/') && normalized.starts_with(key) && (!as_url || as_url->is_special())) {
      base::Result<base::Url> prefix = base::Url::parse(target);
      // The closing "/" matters for the join below: against "/static/ui/" the rest "a.js" gives
      // "/static/ui/a.js", but against "/static/ui" it would replace the last segment and give
      // "/static/a.js".
      if (!prefix || !target.ends_with('/')) {
        return base::fail("import map entry \"" + key + "\" has an invalid address \"" + target + "\"");
      }
      // With key "ui/" and an address path of "/static/ui/", "ui/a/b.js" loses its first 3
      // characters and "a/b.js" resolves to "/static/ui/a/b.js". "ui/../b.js" resolves to
      // "/static/b.js", which no longer starts with the address and is refused.
      base::Result<base::Url> url = base::Url::parse(normalized.substr(key.size()), &*prefix);
      // The rest of the specifier must stay below the address ("../" may not climb out of it).
      if (!url || !url->href().starts_with(prefix->href())) {
        return base::fail("import of \"" + std::string(normalized) + "\" escapes the address \"" + target +
                          "\" that the import map gives \"" + key + "\"");
      }
      return std::optional<base::Url>(std::move(*url));
    }
  }
  // A success holding an empty optional means that no key matched, so the caller goes on to the
  // next map. An error would stop it.
  return std::optional<base::Url>();
}

// A scope without a closing "/" covers just the one referrer equal to it. By path, "/app/" covers
// "/app/main.js", while "/app" does not.
bool scope_covers(std::string_view scope, std::string_view referrer) {
  return scope == referrer || (scope.ends_with('/') && referrer.starts_with(scope));
}

// ---- The module map ----

std::optional<std::string> url_of_module(EngineRealm::State& s, v8::Local<v8::Module> module) {
  // Different modules may share an identity hash, so the hash only narrows the candidates;
  // comparing the stored handle with `module` decides.
  const auto [first, last] = s.module_urls_by_hash.equal_range(module->GetIdentityHash());
  for (auto it = first; it != last; ++it) {
    const auto found = s.modules_by_url.find(it->second);
    if (found != s.modules_by_url.end() && found->second == module) return it->second;
  }
  return std::nullopt;
}

// An empty result says just that the URL is not in the map. No exception is pending then, so
// callers make their own error.
v8::MaybeLocal<v8::Module> module_at(EngineRealm::State& s, const std::string& url) {
  const auto found = s.modules_by_url.find(url);
  if (found == s.modules_by_url.end()) return {};
  return found->second.Get(s.isolate);
}

// The source of a module the map does not hold: the page's own, else its fetcher's.
base::Result<std::string> module_source(EngineRealm::State& s, const std::string& url, std::string_view referrer) {
  std::shared_ptr<const ModuleFetcher> fetcher;
  {
    // The borrow ends with this block, before the fetcher runs. The copied shared_ptr keeps the
    // fetcher alive during the call even if the configuration is given another one meanwhile.
    auto config = s.module_config.borrow();
    const auto held = config->sources.find(url);
    if (held != config->sources.end()) return held->second;
    fetcher = config->fetcher;
  }
  if (!fetcher) return base::fail("module '" + url + "' is not available: the page has no module fetcher");
  // Tested before a fetch starts; a fetch already under way is not interrupted. Sources the page
  // holds were returned above and skip this test. No deadline is set outside load_module_graph's
  // loading phase, so later `import()` calls normally pass.
  if (s.module_load_deadline && std::chrono::steady_clock::now() >= *s.module_load_deadline) {
    return base::fail(std::string(kGraphTimedOutText));
  }
  base::Result<std::string> source = (*fetcher)(url, referrer);
  if (!source) return base::fail("module fetch failed for '" + url + "': " + source.error().one_line());
  return source;
}

base::Result<v8::Local<v8::Module>> compile_module(EngineRealm::State& s, const std::string& url,
                                                   std::string_view source) {
  v8::Isolate* isolate = s.isolate;
  // Catches the syntax error of a failed compile, so that it leaves here as error text and not as
  // an exception pending in the isolate.
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::String> code;
  v8::Local<v8::String> name;
  if (!v8_string(isolate, source).ToLocal(&code) || !v8_string(isolate, url).ToLocal(&name)) {
    return base::fail("module source of '" + url + "' is too long");
  }
  // V8 compiles a module only from an origin flagged as one. The URL given as the name comes back
  // as `resource_name` when this module calls `import()`, and its specifiers resolve against it.
  v8::ScriptOrigin origin(isolate, name, 0, 0, false, -1, v8::Local<v8::Value>(), false, false, /*is_module=*/true);
  v8::ScriptCompiler::Source compiler_source(code, origin);
  v8::Local<v8::Module> module;
  if (!v8::ScriptCompiler::CompileModule(isolate, &compiler_source).ToLocal(&module)) {
    return base::fail(render_exception(isolate, isolate->GetCurrentContext(), try_catch));
  }
  // Both tables get their entry together, since url_of_module goes from hash to URL and then
  // checks the module at that URL. The entry exists before the module's own imports are looked at,
  // which is what ends cycles: if a.js imports b.js and b.js imports a.js, the second request for
  // a.js finds it here. A failed compile adds nothing.
  s.modules_by_url.emplace(url, v8::Global<v8::Module>(isolate, module));
  s.module_urls_by_hash.emplace(module->GetIdentityHash(), url);
  return module;
}

// Compiles every module the graph below `root` needs that the map does not hold yet, depth first.
base::Result<void> load_requests(EngineRealm::State& s, v8::Local<v8::Context> context, v8::Local<v8::Module> root,
                                 const std::string& root_url) {
  v8::Isolate* isolate = s.isolate;
  // An explicit stack, so a long import chain does not deepen the native one. If the root imports
  // a.js and b.js, both are compiled while the root is visited, then b.js is taken first for its
  // own imports. The local handles in it live in the caller's handle scope.
  std::vector<std::pair<v8::Local<v8::Module>, std::string>> pending{{root, root_url}};
  while (!pending.empty()) {
    auto [module, module_url] = std::move(pending.back());
    pending.pop_back();
    const base::Url referrer = base::Url::parse(module_url).value_or(base::Url::parse("about:blank").value());
    v8::Local<v8::FixedArray> requests = module->GetModuleRequests();
    for (int i = 0; i < requests->Length(); ++i) {
      v8::Local<v8::ModuleRequest> request = requests->Get(context, i).As<v8::ModuleRequest>();
      const std::string specifier = utf8_of(isolate, request->GetSpecifier());
      // The lambda limits the borrow to the resolution. It is over before module_source borrows
      // the configuration again and possibly runs the fetcher.
      base::Result<base::Url> resolved = [&] {
        auto config = s.module_config.borrow();
        return resolve_module_specifier(config->import_map, specifier, referrer);
      }();
      if (!resolved) return std::unexpected(std::move(resolved.error()));
      std::string url = resolved->href();
      // A module shared by several importers is compiled for the first of them and skipped for the
      // others.
      if (s.modules_by_url.contains(url)) continue;
      MORVA_TRY_ASSIGN(const std::string source, module_source(s, url, module_url));
      MORVA_TRY_ASSIGN(v8::Local<v8::Module> imported, compile_module(s, url, source));
      pending.emplace_back(imported, std::move(url));
    }
  }
  return {};
}

// Links the graph: every module it names is in the map by now.
v8::MaybeLocal<v8::Module> resolve_for_link(v8::Local<v8::Context> context, v8::Local<v8::String> specifier,
                                            v8::Local<v8::FixedArray> /*import_assertions*/,
                                            v8::Local<v8::Module> referrer) {
  v8::Isolate* isolate = context->GetIsolate();
  EngineRealm::State& s = realm_state_of(isolate);
  const std::string referrer_url = url_of_module(s, referrer).value_or("about:blank");
  const std::string specifier_text = utf8_of(isolate, specifier);
  // Repeats the resolution load_requests made, with the same referrer URL and import map, and so
  // arrives at the URL under which the module was stored. The two must keep resolving alike, or
  // linking looks under a key that was never filled.
  base::Result<base::Url> resolved = [&]() -> base::Result<base::Url> {
    MORVA_TRY_ASSIGN(const base::Url base_url, base::Url::parse(referrer_url));
    auto config = s.module_config.borrow();
    return resolve_module_specifier(config->import_map, specifier_text, base_url);
  }();
  std::string text;
  if (resolved) {
    v8::Local<v8::Module> module;
    if (module_at(s, resolved->href()).ToLocal(&module)) return module;
    text = "module '" + resolved->href() + "' was not loaded";
  } else {
    text = resolved.error().one_line();
  }
  v8::Local<v8::String> message;
  if (!v8_string(isolate, text).ToLocal(&message)) message = v8::String::NewFromUtf8Literal(isolate, "link error");
  // V8 expects a pending exception when this callback returns empty. InstantiateModule then gives
  // Nothing, and the TryCatch in load_and_link turns the exception into the error text.
  isolate->ThrowException(v8::Exception::TypeError(message));
  return {};
}

// Loads `url` (and its graph) into the map and links it; the failure text names what failed.
base::Result<v8::Local<v8::Module>> load_and_link(EngineRealm::State& s, v8::Local<v8::Context> context,
                                                  const std::string& url, std::string_view referrer,
                                                  const std::string* entry_source) {
  v8::Local<v8::Module> module;
  // A module already in the map wins: `entry_source` is then ignored, even if its text differs
  // from what was compiled.
  if (!module_at(s, url).ToLocal(&module)) {
    std::string fetched;
    if (entry_source == nullptr) {
      MORVA_TRY_ASSIGN(fetched, module_source(s, url, referrer));
      entry_source = &fetched;
    }
    MORVA_TRY_ASSIGN(module, compile_module(s, url, *entry_source));
  }
  // A module that has been linked before is returned as it is, so a repeated `import()` neither
  // loads nor links again.
  if (module->GetStatus() == v8::Module::kUninstantiated) {
    MORVA_TRY(load_requests(s, context, module, url));
    v8::TryCatch try_catch(s.isolate);
    if (module->InstantiateModule(context, resolve_for_link).IsNothing()) {
      return base::fail(render_exception(s.isolate, context, try_catch));
    }
  }
  return module;
}

// The namespace travels in the function's data slot. The value the evaluation promise fulfils with
// is ignored.
void return_namespace(const v8::FunctionCallbackInfo<v8::Value>& info) { info.GetReturnValue().Set(info.Data()); }

// `import()`: from page scripts and from the module-entry script alike. The promise settles with the module's
// namespace once its evaluation has (at once for a graph without top-level await).
v8::MaybeLocal<v8::Promise> import_dynamically(v8::Local<v8::Context> context, v8::Local<v8::Data> /*options*/,
                                               v8::Local<v8::Value> resource_name, v8::Local<v8::String> specifier,
                                               v8::Local<v8::FixedArray> /*import_assertions*/) {
  v8::Isolate* isolate = context->GetIsolate();
  EngineRealm::State& s = realm_state_of(isolate);
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return {};
  // Failures to resolve or load reach the script as a rejected promise with a TypeError, not as an
  // exception thrown by `import()` itself.
  const auto reject_with = [&](const std::string& text) -> v8::MaybeLocal<v8::Promise> {
    v8::Local<v8::String> message;
    if (!v8_string(isolate, text).ToLocal(&message)) message = v8::String::NewFromUtf8Literal(isolate, "import failed");
    std::ignore = resolver->Reject(context, v8::Exception::TypeError(message));
    return resolver->GetPromise();
  };

  // A classic script's name is not always a URL ("<eval>"): its imports resolve against the page.
  const std::string referrer_text = to_string_of(isolate, context, resource_name).value_or("");
  base::Result<base::Url> referrer = base::Url::parse(referrer_text);
  if (!referrer) referrer = base::Url::parse(s.options.base_url);
  // about:blank parses without a base, so `referrer` holds a URL from here on and may be
  // dereferenced.
  if (!referrer) referrer = base::Url::parse("about:blank");
  const std::string specifier_text = utf8_of(isolate, specifier);
  base::Result<base::Url> resolved = [&] {
    auto config = s.module_config.borrow();
    return resolve_module_specifier(config->import_map, specifier_text, *referrer);
  }();
  if (!resolved) return reject_with(resolved.error().one_line());

  // No source is passed, so a module missing from the map comes from the page's sources or the
  // fetcher. All of this happens before `import()` returns its promise; only the evaluation may
  // finish later.
  base::Result<v8::Local<v8::Module>> module = load_and_link(s, context, resolved->href(), referrer->href(), nullptr);
  if (!module) return reject_with(module.error().one_line());

  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Value> evaluation;
  if (!(*module)->Evaluate(context).ToLocal(&evaluation)) {
    // After a termination no more script may run in this isolate, so the resolver is left alone
    // and the empty result lets the termination travel up the stack.
    if (try_catch.HasTerminated()) return {};
    std::ignore = resolver->Reject(context, try_catch.Exception());
    return resolver->GetPromise();
  }
  v8::Local<v8::Function> on_fulfilled;
  v8::Local<v8::Promise> settled;
  // Only a fulfilment handler is attached, so a rejected evaluation passes through to `settled`
  // and the importer receives the module's own error.
  if (!evaluation->IsPromise() ||
      !v8::Function::New(context, return_namespace, (*module)->GetModuleNamespace()).ToLocal(&on_fulfilled) ||
      !evaluation.As<v8::Promise>()->Then(context, on_fulfilled).ToLocal(&settled)) {
    if (try_catch.HasTerminated()) return {};
    std::ignore = resolver->Resolve(context, (*module)->GetModuleNamespace());
    return resolver->GetPromise();
  }
  return settled;
}

void initialize_import_meta(v8::Local<v8::Context> context, v8::Local<v8::Module> module, v8::Local<v8::Object> meta) {
  v8::Isolate* isolate = context->GetIsolate();
  const std::optional<std::string> url = url_of_module(realm_state_of(isolate), module);
  v8::Local<v8::String> text;
  // A module the map cannot name gets an `import.meta` without a `url` property; this is not an
  // error.
  if (!url || !v8_string(isolate, *url).ToLocal(&text)) return;
  std::ignore = meta->CreateDataProperty(context, v8::String::NewFromUtf8Literal(isolate, "url"), text);
}

// The isolate, its handle scope and the main context, without a script entry: graph loading runs no script, and
// its fetches must not count against a script's deadline.
class LoaderScope {
 public:
  explicit LoaderScope(EngineRealm::State& s)
      : isolate_scope_(s.isolate), handle_scope_(s.isolate), context_(s.context.Get(s.isolate)),
        context_scope_(context_) {}
  [[nodiscard]] v8::Local<v8::Context> context() const { return context_; }

 private:
  // The order of these members is part of the design. They are built from top to bottom and
  // destroyed in reverse: the isolate is entered before handles are made, and the context handle
  // needs the handle scope and must exist before it can be entered. Local handles made under a
  // LoaderScope die with it.
  v8::Isolate::Scope isolate_scope_;
  v8::HandleScope handle_scope_;
  v8::Local<v8::Context> context_;
  v8::Context::Scope context_scope_;
};

}  // namespace

std::string ModuleError::text() const {
  return "[" + std::string(kind_text(kind)) + "] " + specifier.value_or("<unknown>") + ": " + message;
}

base::SharedCell<PageModuleConfig> module_config(EngineRealm& realm) { return realm.state().module_config; }

base::Result<base::Url> resolve_module_specifier(const ModuleImportMap& import_map, std::string_view specifier,
                                                 const base::Url& referrer) {
  // Import map keys are compared with the normalized text. "./a.js" is looked up as its full URL,
  // whereas a bare "ui" is looked up as written.
  const std::optional<base::Url> as_url = parse_url_like(specifier, referrer);
  const std::string normalized = as_url ? as_url->href() : std::string(specifier);
  const std::string& referrer_text = referrer.href();
  // Walking backwards tries the longer of two nested scopes first: by path, "/app/admin/" before
  // "/app/". If a covering scope has no matching key, the search moves on to the next one.
  for (auto scope = import_map.scopes.rbegin(); scope != import_map.scopes.rend(); ++scope) {
    if (!scope_covers(scope->first, referrer_text)) continue;
    MORVA_TRY_ASSIGN(std::optional<base::Url> match, resolve_imports_match(normalized, as_url, scope->second));
    if (match) return std::move(*match);
  }
  MORVA_TRY_ASSIGN(std::optional<base::Url> match, resolve_imports_match(normalized, as_url, import_map.imports));
  if (match) return std::move(*match);
  if (as_url) return *as_url;
  return base::fail("cannot resolve \"" + std::string(specifier) + "\" from \"" + referrer_text +
                    "\": a bare specifier needs an import map entry");
}

base::Result<std::uint64_t> load_module_graph(EngineRealm& realm, std::chrono::milliseconds limit,
                                              std::string_view url, std::string_view source) {
  EngineRealm::State& s = realm.state();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  base::Result<base::Url> entry_url = base::Url::parse(url);
  if (!entry_url) {
    return base::fail(ModuleError{ModuleErrorKind::Specifier, std::string(url), entry_url.error().one_line()}.text());
  }
  {
    LoaderScope scope(s);
    // Kept in the realm's state because module_source reads it from there, deep inside the loading
    // loop. It must be cleared before any return, or later `import()` fetches would run into this
    // old deadline.
    s.module_load_deadline = deadline;
    const std::string entry_source(source);
    base::Result<v8::Local<v8::Module>> loaded =
        load_and_link(s, scope.context(), entry_url->href(), "", &entry_source);
    s.module_load_deadline.reset();
    // Comes before the test of `loaded`, so a failure past the deadline is reported as the
    // timeout, without the resolution prefix. A graph that loaded but took too long is refused
    // too. Evaluation is not counted against the limit.
    if (std::chrono::steady_clock::now() >= deadline) return base::fail(std::string(kGraphTimedOutText));
    if (!loaded) {
      return base::fail(
          ModuleError{ModuleErrorKind::Resolution, std::string(url), loaded.error().one_line()}.text());
    }
  }
  // The evaluation starts through the same path as `import()` in page scripts.
  const std::string start = "import(" + base::json::to_text(base::json::Json(entry_url->href())) + ")";
  MORVA_TRY_ASSIGN(ScriptValue started, eval_script(realm, start, "<module-entry>"));
  LoaderScope scope(s);
  v8::Local<v8::Value> value = value_to_v8(s.isolate, started);
  v8::Local<v8::Promise> promise;
  // A result that is no promise is wrapped in a resolved one, so the table and
  // poll_module_evaluation deal with a single type.
  if (value->IsPromise()) {
    promise = value.As<v8::Promise>();
  } else {
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(scope.context()).ToLocal(&resolver) ||
        resolver->Resolve(scope.context(), value).IsNothing()) {
      return base::fail("module evaluation could not be tracked");
    }
    promise = resolver->GetPromise();
  }
  // The evaluation's outcome is read through its handle: a rejection is no unhandled one.
  v8::Local<v8::Function> ignore;
  // The empty handler marks the promise as handled but leaves its state and result alone, so
  // polling still finds the rejection and its reason.
  if (v8::Function::New(scope.context(), [](const v8::FunctionCallbackInfo<v8::Value>&) {}).ToLocal(&ignore)) {
    std::ignore = promise->Catch(scope.context(), ignore);
  }
  // Incremented before use: a counter at 0 gives handle 1. The Global keeps the promise alive
  // after this function's handle scope closes.
  const std::uint64_t handle = ++s.next_evaluation_handle;
  s.in_flight_evaluations.emplace(handle, v8::Global<v8::Promise>(s.isolate, promise));
  return handle;
}

std::optional<ModuleEvaluationState> poll_module_evaluation(EngineRealm& realm, std::uint64_t handle,
                                                            std::string* error) {
  EngineRealm::State& s = realm.state();
  const auto found = s.in_flight_evaluations.find(handle);
  // Also the answer for an evaluation whose outcome was already reported, since a settled one is
  // erased on that poll. The caller must keep the first settled answer.
  if (found == s.in_flight_evaluations.end()) return std::nullopt;
  LoaderScope scope(s);
  v8::Local<v8::Promise> promise = found->second.Get(s.isolate);
  switch (promise->State()) {
    case v8::Promise::kPending:
      return ModuleEvaluationState::Pending;
    case v8::Promise::kFulfilled:
      // Erasing drops the Global and invalidates `found`; `promise` stays usable through the
      // handle scope of this call.
      s.in_flight_evaluations.erase(found);
      return ModuleEvaluationState::Fulfilled;
    case v8::Promise::kRejected:
      break;
  }
  // `error` may be null when the caller needs no text. The version with the stack is preferred,
  // and the plain text serves when there is none.
  if (error != nullptr) {
    std::string text;
    std::optional<std::string> stack = thrown_with_stack(s.isolate, scope.context(), promise->Result(), text);
    *error = stack ? std::move(*stack) : std::move(text);
  }
  s.in_flight_evaluations.erase(found);
  return ModuleEvaluationState::Rejected;
}

void forget_module_evaluation(EngineRealm& realm, std::uint64_t handle) {
  // An unknown or already settled handle is no error, as erasing a missing key does nothing. The
  // evaluation itself is not stopped; the realm just no longer tracks it.
  realm.state().in_flight_evaluations.erase(handle);
}

void install_module_hooks(v8::Isolate* isolate) {
  // Both callbacks are plain functions that find their realm through the isolate, so the realm's
  // state must be reachable from it before a script can trigger either.
  isolate->SetHostImportModuleDynamicallyCallback(import_dynamically);
  isolate->SetHostInitializeImportMetaObjectCallback(initialize_import_meta);
}

}  // namespace morva::js
