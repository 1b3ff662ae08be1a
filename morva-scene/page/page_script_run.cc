/*
 * Runs a page's script list in order under one time budget and tallies how the entries ended. A
 * script is first classified, then its source is taken from the parsed body or the fetcher, then
 * it runs as classic code or as a module graph. Graphs still evaluating are handed back with the
 * counters, for poll_module_evaluations to drain. Both loader fetchers share one path, so imported
 * modules are read the way external scripts are.
 */
#include "morva-scene/page/page_script_run.h"

#include <spdlog/logger.h>

#include <utility>

#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::scene {

namespace {

spdlog::logger& log() { return base::logger("morva_scene::web_page_runtime::scripts"); }

// The URL an inline module is known by in the module map: the page's, with a fragment naming the script, so two
// inline modules of one page are two modules (their relative imports resolve against the page all the same).
std::string inline_module_url(std::string_view page_url, const PageScript& script) {
  // A page URL that does not parse is used as it stands. The script with index 2 gets the suffix
  // #inline-module-2; one without an index counts as 0.
  base::Result<base::Url> page = base::Url::parse(page_url);
  std::string base = page ? page->serialize(true) : std::string(page_url);
  return base + "#inline-module-" + std::to_string(script.script_index.value_or(0));
}

enum class Outcome { Succeeded, Failed, Skipped };

Outcome run_classic(js::ScriptEngine& engine, const PageScript& script, const std::string& source) {
  base::Result<js::ScriptValue> ran = js::eval_script(engine.realm(), source, script.src.value_or("<inline>"));
  // Microtasks are pumped before the result is looked at, so those a script queued before throwing
  // still get their turn.
  js::pump_queued_microtasks(engine);
  if (!ran) {
    report_script_error(ran.error().message());
    return Outcome::Failed;
  }
  return Outcome::Succeeded;
}

Outcome run_module(js::ScriptEngine& engine, std::string_view page_url, const PageScript& script,
                   const std::string& source, std::vector<js::PendingModuleEvaluation>& modules) {
  const std::string url = script.src.value_or(inline_module_url(page_url, script));
  base::Result<std::uint64_t> handle =
      js::load_module_graph(engine.realm(), engine.module_load_time_limit, url, source);
  if (!handle) {
    report_script_error(handle.error().message());
    return Outcome::Failed;
  }
  const js::PendingModuleEvaluation pending{script_label(script), engine.now() + engine.module_load_time_limit,
                                            engine.realm_id, *handle};
  // The deadline is registered under the handle before the pump, so it is in place while the
  // module's first microtasks run.
  engine.module_deadlines[pending.handle] = pending.deadline;
  js::pump_queued_microtasks(engine);
  base::Result<bool> finished = js::check_module_evaluation(engine, pending);
  if (!finished) {
    report_script_error(finished.error().message());
    return Outcome::Failed;
  }
  // False means still evaluating. The script counts as succeeded all the same, and an error that
  // surfaces later is printed by the poll without changing the counters.
  if (!*finished) modules.push_back(pending);
  return Outcome::Succeeded;
}

}  // namespace

void report_script_error(std::string_view text) { base::write_stderr_line("JsError: " + std::string(text)); }

ScriptSourceFetcher loader_script_fetcher(std::shared_ptr<const net::HttpClient> client, std::string page_url) {
  return [client = std::move(client),
          page_url = std::move(page_url)](const PageScript& script) -> base::Result<std::string> {
    MORVA_TRY_ASSIGN(auto fetched, fetch_script_with_retry(*client, page_url, script));
    return std::move(fetched.first);
  };
}

js::ModuleFetcher loader_module_fetcher(std::shared_ptr<const net::HttpClient> client, std::string page_url) {
  return [fetch = loader_script_fetcher(std::move(client), std::move(page_url))](
             std::string_view url, std::string_view) -> base::Result<std::string> {
    // The import is dressed as a module script with a src, so that the script fetcher can serve
    // it.
    PageScript module;
    module.src = std::string(url);
    module.type_attr = "module";
    return fetch(module);
  };
}

PageScriptRun run_page_scripts(js::ScriptEngine& engine, std::string_view page_url, std::span<const PageScript> scripts,
                               const ScriptSourceFetcher& fetch, std::chrono::milliseconds budget) {
  using Kind = ScriptExecutionMode::Kind;
  PageScriptRun run;
  run.counters.total = static_cast<std::uint32_t>(scripts.size());
  // The deadline is fixed once, before the first script, so time spent fetching sources counts
  // against it too.
  js::ScriptBudget scope(engine.realm(), std::chrono::steady_clock::now() + budget);
  for (const PageScript& script : scripts) {
    if (scope.spent()) {
      run.counters.timed_out = true;
      break;
    }
    const ScriptExecutionMode mode = script_execution_mode(script);
    // Failed is the starting value, so a load error or a failed fetch below only has to write its
    // line.
    Outcome outcome = Outcome::Failed;
    if (mode.kind == Kind::Skipped) {
      log().warn("[web-js] skipping unsupported script label={} reason={}", script_label(script), mode.reason);
      outcome = Outcome::Skipped;
    } else if (script.error) {
      base::diag("web-js", "script " + script_label(script) + " not run: " + *script.error);
    } else {
      // A body already at hand wins over src, and a script with neither runs as empty source.
      base::Result<std::string> source = script.body  ? base::Result<std::string>(*script.body)
                                         : script.src ? fetch(script)
                                                      : base::Result<std::string>(std::string());
      if (!source) {
        base::diag("web-js", "script " + script_label(script) + " not run: " + source.error().one_line());
      } else if (mode.kind == Kind::Module || mode.kind == Kind::ModuleAsync) {
        outcome = run_module(engine, page_url, script, *source, run.modules);
      } else {
        outcome = run_classic(engine, script, *source);
      }
    }
    switch (outcome) {
      case Outcome::Succeeded:
        ++run.counters.succeeded;
        break;
      case Outcome::Failed:
        ++run.counters.failed;
        break;
      case Outcome::Skipped:
        ++run.counters.skipped;
        break;
    }
  }
  // Checked again because the last script may use up the budget with no further pass of the loop
  // to notice; timed_out is then set although every script was reached.
  if (scope.spent()) run.counters.timed_out = true;
  return run;
}

void poll_module_evaluations(js::ScriptEngine& engine, std::vector<js::PendingModuleEvaluation>& modules) {
  std::erase_if(modules, [&engine](const js::PendingModuleEvaluation& pending) {
    base::Result<bool> finished = js::check_module_evaluation(engine, pending);
    if (!finished) report_script_error(finished.error().message());
    // An error or a finished evaluation drops the entry; only one still pending stays for the next
    // poll.
    return !finished || *finished;
  });
}

}  // namespace morva::scene
