// A run of a page's scripts, as its steps: start, the blocking pass, the post-parse preparation, the parallel fetch
// of missing bodies, the deferred pass (deferred and module scripts in document order), the async pass, and the
// summary.
#include "morva-scene/page/runtime/page_script_run.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/window/console_natives.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/runtime/test_harness_collector.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/sources/script_order.h"

namespace morva::scene {

namespace {

// Evaluates to a function rather than running anything itself; report_uncaught calls the result
// with four arguments in this parameter order. When the page has no `__morva.reportError`, the
// call does nothing and the error stays in the log and the run's report.
constexpr const char* kReportUncaught =
    "(function (error, filename, lineno, colno) {"
    "  var R = globalThis.__morva;"
    "  if (R && typeof R.reportError === 'function') R.reportError(error, {filename: filename, lineno: lineno,"
    " colno: colno});"
    "})";

using Clock = std::chrono::steady_clock;
using Kind = ScriptExecutionMode::Kind;

spdlog::logger& scripts_log() { return base::logger("morva_scene::web_page_runtime::scripts"); }
spdlog::logger& script_modules_log() { return base::logger("morva_scene::web_page_runtime::script_modules"); }
spdlog::logger& body_fetch_log() { return base::logger("morva_scene::web_scripts"); }

// Quotes a text as a JSON string so it can be spliced into script source. A text that is not valid
// UTF-8 is replaced by `fallback`, which goes in as it stands and so must already be a quoted
// literal.
std::string json_text(std::string_view text, std::string_view fallback) {
  if (!base::is_valid_utf8(text)) return std::string(fallback);
  return base::json::to_text(base::json::Json(std::string(text)));
}

// The first line of an error text: the exception as the script's string conversion gives it.
std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// The first 100 characters of a source.
std::string preview_of(std::string_view source) {
  // Counts characters, not bytes: each step takes one byte and then the continuation bytes
  // (10xxxxxx) after it. A two-byte "é" counts once, so the cut cannot fall inside a character and
  // the preview may be longer than 100 bytes.
  std::size_t end = 0;
  for (int characters = 0; characters < 100 && end < source.size(); ++characters) {
    ++end;
    while (end < source.size() && (static_cast<unsigned char>(source[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(source.substr(0, end));
}

// How the three kinds of classic script report themselves.
struct ClassicKind {
  std::string_view missing_body_prefix;  // "<prefix><label> had no loaded source body"
  std::string_view missing_body_warning;
  std::string_view failed_warning;
  bool blocking;  // the parser-visibility step and the standard-error line
};
constexpr ClassicKind kBlocking{"classic script ", "[web-js] missing classic script body", "[web-js] page script failed",
                                true};
constexpr ClassicKind kScheduled{"classic scheduled script ", "[web-js] missing scheduled classic script body",
                                 "[web-js] scheduled classic script failed", false};
constexpr ClassicKind kAsync{"classic async script ", "[web-js] missing async classic script body",
                             "[web-js] async classic script failed", false};

// The node id of the script element at `index` among the live document's script elements in tree order: what
// `document.scripts[index]` names.
std::optional<web::NodeId> script_element_id(const web::ViewDocument& document, std::uint32_t index) {
  // The visitor has no way to stop the walk, so once `found` is set it ignores the remaining
  // nodes. With index 2, the third script element matches; an index past the last one gives
  // nullopt, as does a document without its root.
  std::optional<web::NodeId> found;
  std::uint32_t seen = 0;
  if (!document.contains(document.root)) return found;
  document.visit_live_subtree(document.root, true, [&](web::NodeId id, const web::ViewNode& node) {
    if (found || !(node.tag == web::TagKind::Script)) return;
    if (seen++ == index) found = id;
  });
  return found;
}

// One run of a page's scripts, meant for a single call of run(). The steps pass their work on
// through the members: the blocking pass fills the four index lists, the preparation merges them
// into two ordered ones, and all the steps add to the same report.
class ScriptRun {
 public:
  // The scripts are copied because fetch_missing_bodies writes bodies and errors into them. The
  // copy keeps its size for the whole run, so the index lists and the references taken into it
  // stay valid.
  ScriptRun(WebPageRuntime& runtime, std::span<const PageScript> scripts)
      : runtime_(runtime), scripts_(scripts.begin(), scripts.end()) {}

  // The order matters: start() sets the deadline the watchdog is built with, and the blocking pass
  // must have sorted the scripts before they can be merged, fetched and run. The watchdog lives to
  // the end of this function, so it also spans the pumping in summarise().
  PageScriptRunReport run() {
    start();
    // Every script of the run executes under the watchdog with what is left of the run's budget.
    js::ScriptBudget watchdog(runtime_.engine.realm(), deadline_);
    blocking_pass();
    prepare_post_parse();
    fetch_missing_bodies();
    deferred_pass();
    async_pass();
    summarise();
    // The preparation step returns before its own clearing when no script is left for after
    // parsing. Without this call the elements hidden for the last blocking script would stay
    // hidden after the run.
    clear_parser_visibility();
    return report_;
  }

 private:
  // A post-parse script: its place in `scripts_`, and whether run_scheduled hands it to run_module
  // or to run_classic.
  struct Scheduled {
    std::size_t index;
    bool module;
  };

  // ---- The steps ----

  void start() {
    report_.total = static_cast<std::uint32_t>(scripts_.size());
    // One fixed point in time for all the passes, not a budget per script. Time spent waiting for
    // the fetch threads counts against it too.
    deadline_ = Clock::now() + runtime_.script_run_budget;
    runtime_.set_document_ready_state("loading");
  }

  // Runs the blocking scripts at once, in order, and only notes the index of the others. Since it
  // goes through `scripts_` from front to back, each list comes out in ascending index order.
  void blocking_pass() {
    const std::size_t total = scripts_.size();
    for (std::size_t index = 0; index < total; ++index) {
      // Scripts cut here have not been sorted into a list yet, so they are counted once. With 10
      // scripts, a deferred one at index 2 and the cut at index 6, this adds 4 skipped; the
      // deferred pass then finds the deadline passed and adds the 1 in its list.
      if (Clock::now() >= deadline_) {
        time_out(fmt::format("skipping {}/{} remaining scripts", total - index, total), total - index);
        return;
      }
      const PageScript& script = scripts_[index];
      // The level is checked first so that no preview is built for each script when debug logging
      // is off.
      if (scripts_log().should_log(spdlog::level::debug)) {
        const std::string_view source = script.body ? std::string_view(*script.body) : std::string_view();
        scripts_log().debug("[web-js] evaluating page script index={} total={} label={} size={} preview={}", index,
                            total, script_label(script), source.size(), preview_of(source));
      }
      const ScriptExecutionMode mode = script_execution_mode(script);
      switch (mode.kind) {
        case Kind::ClassicAsync:
          async_.push_back(index);
          break;
        case Kind::ClassicDefer:
          deferred_.push_back(index);
          break;
        case Kind::Module:
          modules_.push_back(index);
          break;
        case Kind::ModuleAsync:
          module_async_.push_back(index);
          break;
        case Kind::Skipped:
          ++report_.skipped;
          scripts_log().warn(
              "[web-js] skipping unsupported script index={} total={} label={} async_attr={} defer_attr={} "
              "reason={}",
              index, total, script_label(script), script.async_attr, script.defer_attr, mode.reason);
          break;
        // The hidden ids depend on where this script stands in the document, so they are set anew
        // before each blocking script runs.
        case Kind::ClassicBlocking:
          apply_parser_visibility(script);
          run_classic(index, kBlocking);
          break;
      }
    }
  }

  // When nothing is left to run after parsing, this step leaves the ready state at "loading".
  // Otherwise the whole document is made visible and "interactive" is set before the first
  // deferred script runs.
  void prepare_post_parse() {
    parser_complete_ = merged(deferred_, modules_);
    async_list_ = merged(async_, module_async_);
    if (parser_complete_.empty() && async_list_.empty()) return;
    clear_parser_visibility();
    runtime_.set_document_ready_state("interactive");
  }

  // One fetch thread per post-parse script whose body the loader left unfetched, all joined before the deferred
  // pass: the wait is that of the slowest.
  void fetch_missing_bodies() {
    std::vector<std::size_t> missing;
    for (const std::vector<std::size_t>* list : {&deferred_, &modules_, &async_, &module_async_}) {
      for (const std::size_t index : *list) {
        const PageScript& script = scripts_[index];
        // A script whose load already failed keeps its error and is not fetched again; run_classic
        // later reports that error. Inline scripts have no `src` and are passed over.
        if (script.src && !script.body && !script.error) missing.push_back(index);
      }
    }
    if (missing.empty()) return;
    // An empty result after the join means that the fetch threw; a returned error is held inside
    // the result instead.
    struct Slot {
      std::optional<base::Result<std::string>> result;
    };
    // Sized in full before any thread starts, because each thread keeps a reference to its own
    // slot and a growing vector would move them. No two threads write the same slot, so no lock is
    // needed.
    std::vector<Slot> slots(missing.size());
    std::vector<std::thread> threads;
    threads.reserve(missing.size());
    const ScriptBodyFetcher fetch = runtime_.fetch_script_body;
    for (std::size_t i = 0; i < missing.size(); ++i) {
      // Each thread gets its own copy of the script and of the fetch function, so it reads nothing
      // from `scripts_`.
      threads.emplace_back([&slot = slots[i], script = scripts_[missing[i]], fetch] {
        // An exception that leaves a thread's function ends the process, so it is caught here and
        // turned into an empty slot.
        try {
          slot.result = fetch(script);
        } catch (...) {
          slot.result.reset();
        }
      });
    }
    // The slots may be read only after the joins. A std::thread destroyed while still joinable
    // would also end the process.
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < missing.size(); ++i) {
      PageScript& script = scripts_[missing[i]];
      if (!slots[i].result) {
        body_fetch_log().warn("[web-js] deferred page script fetch thread panicked index={} label={}", missing[i],
                              script_label(script));
        // The body stays unset, so a classic script later takes the missing-body path in
        // run_classic, with this text as its error.
        script.error = "page script fetch thread panicked";
      } else if (*slots[i].result) {
        script.body = std::move(**slots[i].result);
        script.error.reset();
      } else {
        const std::string error = slots[i].result->error().one_line();
        body_fetch_log().warn("[web-js] failed to fetch deferred page script index={} label={} error={}", missing[i],
                              script_label(script), error);
        script.error = error;
      }
    }
  }

  void deferred_pass() {
    run_scheduled(parser_complete_, kScheduled, "skipping remaining scheduled parser-complete scripts");
  }

  // Async scripts run one after another in document order, after all the deferred ones, and not as
  // their bodies arrive: the fetches were all joined before either pass began.
  void async_pass() { run_scheduled(async_list_, kAsync, "skipping remaining async scripts"); }

  void summarise() {
    // A script cut at the budget counts as failed, the scripts the cut left unrun as skipped.
    const std::uint32_t not_succeeded = report_.pending_module_evaluations + report_.failed + report_.skipped;
    // Modules still pending count neither as succeeded nor as failed. With 10 scripts, 1 pending,
    // 2 failed and 3 skipped, 4 succeeded. The comparison keeps the unsigned subtraction from
    // wrapping to a huge number.
    report_.succeeded = report_.total > not_succeeded ? report_.total - not_succeeded : 0;
    // A run without scripts prints no summary and pumps no work.
    if (report_.total == 0) return;
    const bool troubled = report_.failed > 0 || report_.skipped > 0 || report_.timed_out;
    const std::string summary =
        fmt::format("[web-js] executed scripts: total={} succeeded={} skipped={} failed={} timed_out={}", report_.total,
                    report_.succeeded, report_.skipped, report_.failed, report_.timed_out);
    // A run with failures says so by default; a clean run's summary is progress.
    if (troubled || base::progress_shown("web-js")) base::write_stderr_line(summary);
    if (troubled) {
      if (report_.first_error) base::write_stderr_line("[web-js] first script error: " + *report_.first_error);
      scripts_log().warn(
          "[web-js] page script execution summary total={} succeeded={} skipped={} failed={} "
          "timed_out={}",
          report_.total, report_.succeeded, report_.skipped, report_.failed, report_.timed_out);
    } else {
      scripts_log().debug("[web-js] page script execution summary total={} succeeded={}", report_.total,
                          report_.succeeded);
    }
    // Gives work the scripts left behind a chance to finish: at least one step, and at most 20 so
    // that a page which keeps scheduling new work cannot hold up the run. It is left out while a
    // module evaluation is pending.
    if (report_.pending_module_evaluations == 0) {
      for (int step = 0; step < 20; ++step) {
        (void)js::pump_step_with_frame(runtime_.engine);
        if (!js::has_pending_work(runtime_.engine)) break;
      }
    }
  }

  // ---- Running one script ----

  void run_scheduled(const std::vector<Scheduled>& list, const ClassicKind& kind, std::string_view skipping) {
    for (std::size_t at = 0; at < list.size(); ++at) {
      const Scheduled& entry = list[at];
      // Checked before each script, so the entry at `at` counts as unrun too: in a list of 5 cut
      // at position 3, 2 are skipped. A script already running is the watchdog's to stop.
      if (Clock::now() >= deadline_) {
        time_out(skipping, list.size() - at);
        return;
      }
      if (entry.module) {
        run_module(entry.index);
      } else {
        run_classic(entry.index, kind);
      }
    }
  }

  // Runs one classic script from the current-script marker to its load or error event. Each path
  // out of here fires one of the two through fire(), which itself passes over inline classic
  // scripts.
  void run_classic(std::size_t index, const ClassicKind& kind) {
    const PageScript& script = scripts_[index];
    const std::string label = script_label(script);
    if (!script.body) {
      const std::string error =
          script.error.value_or(std::string(kind.missing_body_prefix) + label + " had no loaded source body");
      // A script without a body counts as failed, not as skipped, and its element still gets the
      // error event.
      note_failure(error);
      scripts_log().warn("{} index={} total={} label={}", kind.missing_body_warning, index, report_.total, label);
      fire(script, "error", error);
      return;
    }
    const std::string& source = *script.body;
    // Must come before the evaluation, so that the script finds its own element as
    // `document.currentScript` while it runs.
    set_current_script(script);
    // Named by its URL (the document's for an inline script), which its stacks and reported errors then carry.
    const base::Result<js::ScriptValue> ran =
        js::eval_script(runtime_.engine.realm(), source, script.src.value_or(runtime_.page_url),
                        js::ScriptStart{static_cast<int>(script.line_offset), static_cast<int>(script.column_offset)});
    // Taken straight after the evaluation, before the microtasks and the snippets below run more
    // code in the same realm.
    std::optional<js::UncaughtException> thrown = js::take_uncaught_exception(runtime_.engine.realm());
    // Microtasks the script queued run while it is still the current script, and before its load
    // or error event fires.
    js::pump_queued_microtasks(runtime_.engine);
    install_wpt_report_collector(runtime_, script);
    clear_current_script();
    // Done for a failed script as well, since it may have set globals before it threw.
    sync_window_globals();
    if (ran) {
      fire(script, "load", "");
      return;
    }
    std::string error = first_line(ran.error().message());
    // The place is added only when the exception has a line number, as in "TypeError: x is not a
    // function (at app.js:12:5)". This longer text is what the report, the log and the error event
    // carry.
    if (thrown && thrown->line > 0) {
      error += fmt::format(" (at {}:{}:{})", script.src.value_or(runtime_.page_url), thrown->line, thrown->column);
    }
    note_failure(error);
    // The comparison is with the whole text, so it matches only an error that got no location
    // added above.
    if (error == js::kScriptTimedOutText) report_cut(script);
    // Moves the exception away, so its line and column must be read before this. The window hears
    // of the error here, ahead of the script element's own error event below.
    if (thrown) report_uncaught(script, std::move(*thrown));
    if (kind.blocking) {
      base::write_stderr_line(
          fmt::format("[web-js] script {}/{} failed ({} bytes): {}", index + 1, report_.total, source.size(), error));
      scripts_log().warn("{} index={} total={} label={} error={} preview={}", kind.failed_warning, index,
                         report_.total, label, error, preview_of(source));
    } else {
      scripts_log().warn("{} index={} total={} label={} error={}", kind.failed_warning, index, report_.total, label,
                         error);
    }
    fire(script, "error", error);
  }

  // Runs a module through the runtime and turns its answer into counts and events. Unlike
  // run_classic, it does not pump microtasks or report to the window itself.
  void run_module(std::size_t index) {
    const PageScript& script = scripts_[index];
    // Module code runs with no current script. The marker is cleared once more at the end, after
    // the element's load or error handlers have run.
    clear_current_script();
    const base::Result<bool> finished = runtime_.run_module_script(index, script);
    sync_window_globals();
    if (finished) {
      // A result of false means the evaluation has not finished. It is counted apart from the
      // failures, and the load event fires all the same.
      if (!*finished) ++report_.pending_module_evaluations;
      fire(script, "load", "");
    } else {
      const std::string error = first_line(finished.error().message());
      note_failure(error);
      fire(script, "error", error);
    }
    clear_current_script();
  }

  // ---- What the steps share ----

  // What a classic script threw and left uncaught goes to the window as a reported exception (window.onerror,
  // then the "error" event), with the script's URL (the document's for an inline script) and where it was thrown.
  void report_uncaught(const PageScript& script, js::UncaughtException thrown) {
    js::EngineRealm& realm = runtime_.engine.realm();
    const base::Result<js::ScriptValue> report =
        js::eval_builtin_script(realm, "morva:report-uncaught", kReportUncaught);
    // If the reporting function cannot be made, the window is not told; the failure itself is
    // already in the run's report by then.
    if (!report) return;
    std::array<js::ScriptValue, 4> arguments{std::move(thrown.error),
                                             js::ScriptValue::string(script.src.value_or(runtime_.page_url)),
                                             js::ScriptValue::number(thrown.line),
                                             js::ScriptValue::number(thrown.column)};
    if (const base::Result<js::ScriptValue> reported =
            js::call_function(realm, *report, js::ScriptValue::undefined(), arguments);
        !reported) {
      scripts_log().warn("reporting an uncaught script error failed error={}", reported.error().message());
    }
  }

  // A script stopped at the run's budget is named in the page's console, so the developer tools show which one.
  void report_cut(const PageScript& script) {
    js::write_console_message(runtime_.dom_shim.console_history, js::ConsoleLevel::Error,
                              fmt::format("Script execution timed out after {}s: {} was stopped",
                                          budget_seconds_text(runtime_.script_run_budget),
                                          script.src.value_or(runtime_.page_url + " (inline script)")));
  }

  // Each pass calls this at most once, with the scripts it did not start. They add to `skipped`
  // and not to `failed`, and the time-out becomes the first error only when no script failed
  // earlier.
  void time_out(std::string_view skipping, std::size_t unrun) {
    const std::string line = fmt::format("script execution timed out after {}s \u2014 {}",
                                         budget_seconds_text(runtime_.script_run_budget), skipping);
    base::write_stderr_line("[web-js] \u26a0 " + line);
    js::write_console_message(runtime_.dom_shim.console_history, js::ConsoleLevel::Error, line);
    report_.skipped += static_cast<std::uint32_t>(unrun);
    report_.timed_out = true;
    if (!report_.first_error) report_.first_error = std::string(js::kScriptTimedOutText);
  }

  // Keeps only the earliest error text; later failures just raise the count.
  void note_failure(const std::string& error) {
    ++report_.failed;
    if (!report_.first_error) report_.first_error = error;
  }

  // The deferred and module lists (or the two async ones) as one list in script order: by each script's place
  // among the document's script elements, scripts without one last.
  std::vector<Scheduled> merged(const std::vector<std::size_t>& classic, const std::vector<std::size_t>& module) {
    std::vector<Scheduled> list;
    for (const std::size_t index : classic) list.push_back({index, false});
    for (const std::size_t index : module) list.push_back({index, true});
    // Indexed by place in `scripts_`, not by place in the merged list, because the comparison
    // looks positions up by script index. A script without an element keeps an empty entry.
    std::vector<std::optional<ScriptPosition>> positions(scripts_.size());
    for (std::size_t i = 0; i < scripts_.size(); ++i) {
      if (scripts_[i].script_index) positions[i] = ScriptPosition{0, *scripts_[i].script_index};
    }
    // Deferred scripts at elements 1 and 4 and a module at element 2 come out as 1, 2, 4. The sort
    // is stable, so entries that compare equal keep the order they were added in, classic before
    // module.
    std::ranges::stable_sort(list, [&](const Scheduled& a, const Scheduled& b) {
      return script_order_before(positions, a.index, b.index);
    });
    return list;
  }

  // While a blocking script runs, the DOM does not find by id the elements the parser produced after it; the
  // elements scripts make are found at once.
  void apply_parser_visibility(const PageScript& script) {
    if (!runtime_.dom_bridge) return;
    std::unordered_set<web::NodeId> hidden;
    // Without an element index, recorded ids or a live document the hidden set stays empty, and
    // the script finds every element.
    if (script.script_index && runtime_.script_ids_before.script_count() > 0 && runtime_.documents) {
      const auto document = runtime_.documents->document.borrow();
      for (const std::string& html_id : runtime_.script_ids_before.after(*script.script_index)) {
        const auto found = document->id_index.find(html_id);
        // An id the live document does not hold at this moment has no node to hide and is passed
        // over.
        if (found != document->id_index.end()) hidden.insert(found->second);
      }
    }
    // Both sets are replaced rather than added to, so nothing hidden or made visible for an
    // earlier script carries over to this one.
    auto page = runtime_.dom_bridge->page_state.borrow_mut();
    page->script_visible.clear();
    page->script_hidden = std::move(hidden);
  }

  void clear_parser_visibility() {
    if (!runtime_.dom_bridge) return;
    auto page = runtime_.dom_bridge->page_state.borrow_mut();
    page->script_visible.clear();
    page->script_hidden.clear();
  }

  // The script element's node id, from the live document when the page has one.
  std::optional<web::NodeId> element_of(const PageScript& script) const {
    // On nullopt the callers fall back to looking the element up in the page through
    // `document.scripts`.
    if (!script.script_index || !runtime_.documents) return std::nullopt;
    return script_element_id(*runtime_.documents->document.borrow(), *script.script_index);
  }

  void set_current_script(const PageScript& script) {
    // A script without an element leaves the marker alone; it is already null if another script
    // ran before, since both run functions clear it.
    if (!script.script_index) return;
    const std::optional<web::NodeId> element = element_of(script);
    const std::string snippet =
        element ? fmt::format("document.__morvaCurrentScriptNodeId = '{}';", *element)
                : current_script_snippet(*script.script_index);
    // A failure here is only logged, and the script still runs.
    if (base::Result<void> set = js::try_eval(runtime_.engine, snippet); !set) {
      script_modules_log().warn("[web-js] failed to set document.currentScript label={} dom_script_index={} error={}",
                                script_label(script), *script.script_index, set.error().one_line());
    }
  }

  void clear_current_script() {
    if (base::Result<void> cleared = js::try_eval(runtime_.engine, kClearCurrentScriptSnippet); !cleared) {
      script_modules_log().warn("[web-js] failed to clear document.currentScript error={}",
                                cleared.error().one_line());
    }
  }

  void sync_window_globals() { (void)js::try_eval(runtime_.engine, kSyncWindowGlobalsSnippet); }

  void fire(const PageScript& script, std::string_view type, std::string_view message) {
    // Events need an element to fire at, so a script without an index gets none, even when it
    // failed.
    if (!fires_lifecycle_events(script) || !script.script_index) return;
    std::string snippet = script_lifecycle_snippet(*script.script_index, type, message);
    // `document.scripts` is the page's own list when it has one; otherwise the element comes from its node id.
    if (const std::optional<web::NodeId> element = element_of(script)) {
      // The node id is a local of the wrapping function, where the inner snippet finds it by name
      // without a global being left in the page. This works because the snippet is a single
      // expression with no closing semicolon, so it can follow `return`.
      snippet = fmt::format("(function(){{var __morvaScriptNodeId='{}';return {};}})()", *element, snippet);
    }
    // Only a failure of the snippet itself ends up here, and it does not change the run's counts.
    // Errors thrown by the page's handlers are swallowed inside the snippet.
    if (base::Result<void> fired = js::try_eval(runtime_.engine, snippet); !fired) {
      script_modules_log().warn(
          "[web-js] failed to dispatch script lifecycle event label={} dom_script_index={} event_type={} error={}",
          script_label(script), *script.script_index, type, fired.error().one_line());
    }
  }

  WebPageRuntime& runtime_;
  std::vector<PageScript> scripts_;
  PageScriptRunReport report_;
  Clock::time_point deadline_;
  // Indexes into `scripts_`, filled by the blocking pass. They are kept after the merge because
  // fetch_missing_bodies goes through them again.
  std::vector<std::size_t> deferred_, modules_, async_, module_async_;
  std::vector<Scheduled> parser_complete_, async_list_;
};

}  // namespace

bool fires_lifecycle_events(const PageScript& script) {
  switch (script_execution_mode(script).kind) {
    case Kind::Module:
    case Kind::ModuleAsync:
      return true;
    case Kind::Skipped:
      return false;
    default:
      // Covers the three classic kinds: blocking, deferred and async. An inline one gets no
      // events.
      return script.src.has_value();
  }
}

std::string script_lifecycle_snippet(std::uint32_t index, std::string_view type, std::string_view message) {
  // Both texts go in as quoted JSON, so quotes or line breaks in an error message cannot end the
  // string early. A message that is not valid UTF-8 becomes empty, and the handler then gets a
  // plain error event.
  const std::string t = json_text(type, "\"error\"");
  const std::string m = json_text(message, "\"\"");
  // Doubled braces are format escapes for single ones. For index 3, "error" and "boom", the
  // snippet looks up `list[3]`, calls a plain `onerror` with `Error("boom")`, then dispatches an
  // error event whose `message` is "boom". Each handler call has its own try block, so one that
  // throws does not stop the dispatch after it.
  return fmt::format(
      "(function(){{"
      "var list=(typeof document!=='undefined'&&document.scripts)||[];var el=list[{0}];"
      "if(!el&&typeof __morvaScriptNodeId==='string'&&globalThis.__morva_dom&&"
      "typeof __morva_dom.getOrCreateElement==='function')el=__morva_dom.getOrCreateElement(__morvaScriptNodeId);"
      "if(!el)return false;var t={1};var m={2};"
      // An HTML element's handler is one of its listeners: only the dispatch runs it.
      "var D=globalThis.__morva_dom;var own=!(D&&typeof D.handlerIsListener==='function'&&D.handlerIsListener(el,t));"
      "if(t==='load'){{"
      "if(own&&typeof el.onload==='function'){{try{{el.onload(new Event('load'));}}catch(e){{}}}}"
      "if(typeof el.dispatchEvent==='function'){{try{{el.dispatchEvent(new Event('load'));}}catch(e){{}}}}"
      "return true;}}"
      "var err=m!==''?new Error(m):new Event('error');"
      "if(own&&typeof el.onerror==='function'){{try{{el.onerror(err);}}catch(e){{}}}}"
      // The event says why, as the error given to a plain handler does.
      "var ev=new Event('error');if(m!=='')ev.message=m;"
      "if(typeof el.dispatchEvent==='function'){{try{{el.dispatchEvent(ev);}}catch(e){{}}}}"
      "return true;}})()",
      index, t, m);
}

std::string current_script_snippet(std::uint32_t index) {
  // The id is stored as a string, the same form set_current_script writes when it knows the node.
  // An element without a `__node_id` gives null, just like a missing one.
  return fmt::format(
      "(function(){{var list=(typeof document!=='undefined'&&document.scripts)||[];var el=list[{}]||null;"
      "document.__morvaCurrentScriptNodeId=el&&el.__node_id!==undefined?String(el.__node_id):null;}})()",
      index);
}

std::string budget_seconds_text(std::chrono::milliseconds budget) {
  // 10000 ms divides evenly and prints as "10"; 1500 ms takes the other path and prints as "1.5".
  if (budget.count() % 1000 == 0) return std::to_string(budget.count() / 1000);
  return fmt::format("{}", static_cast<double>(budget.count()) / 1000.0);
}

void report_script_error(std::string_view text) { base::write_stderr_line("JsError: " + std::string(text)); }

// Each call builds a new ScriptRun, so no list or count carries over between runs. It returns only
// when all the passes are over and the fetch threads have been joined.
PageScriptRunReport WebPageRuntime::run_page_scripts(std::span<const PageScript> scripts) {
  return ScriptRun(*this, scripts).run();
}

}  // namespace morva::scene
