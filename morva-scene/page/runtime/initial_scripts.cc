/*
 * Indexes a page's element ids by script position, and splits its scripts into those run at once
 * and those parked on the runtime. The index is one id list plus an end offset per script, so
 * `before` and `after` return views that copy nothing and hold only while the object lives
 * unchanged.
 */
#include "morva-scene/page/runtime/initial_scripts.h"

#include <spdlog/logger.h>

#include <algorithm>

#include "morva-base/log.h"
#include "morva-scene/loader/html_walk.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

ScriptIdsBefore ScriptIdsBefore::from_html(std::string_view html) {
  return from_document(web::ParsedHtml::parse(html).document());
}

ScriptIdsBefore ScriptIdsBefore::from_document(const web::ParsedNode& document) {
  ScriptIdsBefore lists;
  // A script element holds only text, so its subtree ends where the element itself is met.
  for_each_element(document, [&lists](const web::ParsedNode& element) {
    if (auto id = element.find_attribute("id")) lists.ids_.emplace_back(*id);
    // The script's own id is already in the list, so it counts as before it: ids a, b (a script)
    // and c give an end of 2, `before(0)` = a, b and `after(0)` = c.
    if (element.local_name() == "script") lists.ends_.push_back(lists.ids_.size());
  });
  return lists;
}

std::span<const std::string> ScriptIdsBefore::before(std::size_t ordinal) const {
  if (ordinal >= ends_.size()) return {};
  return std::span<const std::string>(ids_).first(ends_[ordinal]);
}

std::span<const std::string> ScriptIdsBefore::after(std::size_t ordinal) const {
  if (ordinal >= ends_.size()) return {};
  return std::span<const std::string>(ids_).subspan(ends_[ordinal]);
}

PageScriptRunReport stage_initial_scripts(WebPageRuntime& runtime, std::span<const PageScript> scripts) {
  using Kind = ScriptExecutionMode::Kind;
  std::vector<PageScript> run_now;
  std::vector<PageScript> staged;
  std::uint32_t skipped = 0;
  for (const PageScript& script : scripts) {
    const ScriptExecutionMode mode = script_execution_mode(script);
    switch (mode.kind) {
      case Kind::ClassicBlocking:
        run_now.push_back(script);
        break;
      case Kind::ClassicAsync:
      case Kind::ClassicDefer:
      case Kind::Module:
      case Kind::ModuleAsync:
        staged.push_back(script);
        break;
      case Kind::Skipped:
        ++skipped;
        base::logger("morva_scene::web_page_runtime::init")
            .warn(
                "[web-js] skipping unsupported script during initial-paint staging label={} async_attr={} "
                "defer_attr={} reason={}",
                script_label(script), script.async_attr, script.defer_attr, mode.reason);
        break;
    }
  }
  PageScriptRunReport report = runtime.run_page_scripts(run_now);
  report.total = static_cast<std::uint32_t>(scripts.size());
  report.skipped += skipped;
  const std::uint32_t not_succeeded = report.skipped + report.failed;
  // Staged scripts count as succeeded although they have not run: of 5 scripts with 2 staged, 1
  // skipped and 1 failed, 3 succeeded. The comparison keeps the unsigned subtraction from
  // wrapping.
  report.succeeded = report.total > not_succeeded ? report.total - not_succeeded : 0;
  runtime.staged_scripts = std::move(staged);
  // Cleared only after the blocking run has returned, so its lists do not carry over into later
  // work.
  if (runtime.dom_bridge) {
    auto page = runtime.dom_bridge->page_state.borrow_mut();
    page->script_visible.clear();
    page->script_hidden.clear();
  }
  return report;
}

}  // namespace morva::scene
