/*
 * Turns a module script into a URL and a source text, loads its import graph into the page's
 * engine and follows the evaluation until it finishes or fails. `run_module_script` installs a
 * fetcher built on `fetch_module_source`, loads the graph and checks it once; an unfinished
 * evaluation goes into `pending_modules`. `run_module_evaluations` checks that list again later
 * and reports failures inside the page, because the call that started the script has already
 * returned.
 */
#include "morva-scene/page/runtime/module_scripts.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <memory>
#include <variant>

#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-js/engine/v8/module_loader.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/loader/subresources.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

namespace {

spdlog::logger& evaluations_log() { return base::logger("morva_scene::web_page_runtime::module_evaluations"); }

}  // namespace

net::CredentialsMode module_credentials(CrossOriginMode mode) {
  switch (mode) {
    case CrossOriginMode::Anonymous:
      return net::CredentialsMode::Omit;
    case CrossOriginMode::UseCredentials:
      return net::CredentialsMode::Include;
    case CrossOriginMode::Default:
      break;
  }
  return net::CredentialsMode::SameOrigin;
}

base::Result<std::string> fetch_module_source(const ModuleSourceContext& context, std::string_view module_url) {
  // The policy comes before all the sources, so a preloaded or local module is refused just as a
  // network one is.
  if (const std::optional<std::string> refused =
          csp_script_verdict(context.policy, context.page_url, module_url, context.nonce)) {
    return base::fail("module fetch blocked by policy: " + *refused);
  }
  const base::Result<base::Url> page = base::Url::parse(context.page_url);
  if (!page) return base::fail("invalid page URL '" + context.page_url + "': " + page.error().one_line());
  const base::Result<base::Url> url = base::Url::parse(module_url);
  if (!url) return base::fail("invalid module URL '" + std::string(module_url) + "': " + url.error().one_line());
  // Compared as text, not as parsed URLs, so another spelling of the same address misses and goes
  // on to the later sources. With duplicate URLs the first pair wins.
  for (const auto& [preloaded_url, source] : context.preloaded) {
    if (preloaded_url == module_url) return source;
  }
  MORVA_TRY_ASSIGN(auto local, zuno_asset_file_path(*page, *url));
  // Holding a string means the module was answered locally; any other alternative goes on to the
  // network.
  if (auto* text = std::get_if<std::string>(&local)) return std::move(*text);

  auto [reply, answer] = base::channel<base::Result<std::string>>();
  const bool sent = net::spawn_module_fetch_worker().send(net::ModuleFetchRequest{.reply = std::move(reply),
                                                                                  .module_url = std::string(module_url),
                                                                                  .document_url = context.page_url,
                                                                                  .credentials = context.credentials});
  if (!sent) return base::fail("module fetch worker stopped");
  // Waits for the worker's single reply. An empty optional means the channel closed without one,
  // which is kept apart from a fetch that replied with an error.
  std::optional<base::Result<std::string>> source = answer.recv();
  if (!source) return base::fail("module fetch worker stopped before replying");
  return std::move(*source);
}

base::Result<std::string> inline_module_url(std::string_view page_url, std::size_t index) {
  const base::Result<base::Url> page = base::Url::parse(page_url);
  if (!page) return base::fail("inline module script requires an absolute page URL, got '" + std::string(page_url) + "'");
  const std::string name = "__morva_inline_module_" + std::to_string(index) + ".mjs";
  // Joining replaces the last path segment: a page at /a/b.html with index 2 gives
  // /a/__morva_inline_module_2.mjs. The index keeps the inline modules of one run apart.
  const base::Result<base::Url> joined = base::Url::parse(name, &*page);
  if (!joined) return base::fail("failed to create inline module URL: " + joined.error().one_line());
  return joined->href();
}

base::Result<bool> WebPageRuntime::run_module_script(std::size_t index, const PageScript& script) {
  spdlog::logger& log = evaluations_log();
  const std::string label = script_label(script);
  std::string url;
  std::string source;
  // Inline modules have a body and no src, so they need a made-up URL; a body with a src was
  // loaded earlier and keeps its own URL. A src alone is fetched on demand in the last branch.
  if (script.body && !script.src) {
    base::Result<std::string> made = inline_module_url(page_url, index);
    if (!made) {
      log.warn("[web-js] module script URL resolution failed index={} label={} error={}", index, label,
               made.error().one_line());
      return base::fail(made.error());
    }
    url = std::move(*made);
    source = *script.body;
  } else if (script.body) {
    url = *script.src;
    source = *script.body;
  } else if (!script.src || script.error) {
    // A script with a load error (a policy block among them) is never fetched or run.
    if (!script.src) log.warn("[web-js] missing module script body index={} label={}", index, label);
    return base::fail(script.error.value_or("module script " + label + " had no loaded source body"));
  } else {
    base::Result<std::string> fetched = fetch_script_body(script);
    if (!fetched) {
      log.warn("[web-js] failed to fetch module script body on demand index={} label={} error={}", index, label,
               fetched.error().one_line());
      return base::fail(fetched.error());
    }
    url = *script.src;
    source = std::move(*fetched);
  }

  // Every import of this graph is fetched through this script's fetcher.
  ModuleSourceContext context{.policy = script_policy,
                              .page_url = page_url,
                              .nonce = script.nonce,
                              .preloaded = script.extra_pairs,
                              .credentials = module_credentials(script.crossorigin)};
  // Replaces the fetcher in the realm's module config, so it must be set before the graph is
  // loaded below. The lambda owns its context and does not depend on `script` staying alive.
  js::module_config(engine.realm()).borrow_mut()->fetcher = std::make_shared<const js::ModuleFetcher>(
      [context = std::move(context)](std::string_view module_url, std::string_view) {
        return fetch_module_source(context, module_url);
      });

  MORVA_TRY_ASSIGN(const std::uint64_t handle,
                   js::load_module_graph(engine.realm(), engine.module_load_time_limit, url, source));
  // The clock is read after the graph has loaded, so evaluation gets a full limit of its own: with
  // a limit of 10 s and a load that ends at 4 s, the deadline is 14 s.
  const js::PendingModuleEvaluation pending{
      .label = url, .deadline = engine.now() + engine.module_load_time_limit, .realm_id = engine.realm_id,
      .handle = handle};
  engine.module_deadlines[handle] = pending.deadline;
  MORVA_TRY_ASSIGN(const bool finished, js::check_module_evaluation(engine, pending));
  // False is not a failure: the evaluation is still running, for example at a top-level await, and
  // is kept for `run_module_evaluations`.
  if (!finished) pending_modules.push_back(pending);
  return finished;
}

void WebPageRuntime::run_module_evaluations() {
  // The member is emptied before the loop, because unfinished evaluations are pushed back into it
  // and the error script below runs page code; neither may change the vector being walked.
  std::vector<js::PendingModuleEvaluation> pending = std::exchange(pending_modules, {});
  for (js::PendingModuleEvaluation& evaluation : pending) {
    const base::Result<bool> state = js::check_module_evaluation(engine, evaluation);
    if (state && !*state) {
      pending_modules.push_back(std::move(evaluation));
      continue;
    }
    if (state) continue;
    // JSON encoding makes the message a quoted script literal, so quotes or line breaks in it
    // cannot end the string early. The result of the evaluation is dropped, so a failing report
    // does not stop the remaining checks.
    const std::string text = base::json::to_text(base::json::Json(state.error().message()));
    // The failure is the page's console error line, as a classic script's uncaught error is.
    (void)js::try_eval(engine, "globalThis.__morva_lastError=" + text + "; console.error(" + text +
                                   "); __morva.reportError(new Error(" + text + "))");
  }
}

}  // namespace morva::scene
