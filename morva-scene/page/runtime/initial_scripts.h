// A page's first scripts: which of its parsed scripts run at once after the runtime is constructed and which wait
// for the first paint, and, for each `script` element, the element ids of the page that come before it (a running
// script must not find the elements the parser has not reached yet).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/page/runtime/page_script_run.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

class WebPageRuntime;

// For each `script` element of the page HTML (by ordinal, in document order), the `id` values met in document order
// up to and including that element: one list, with each script's end index into it.
class ScriptIdsBefore {
 public:
  ScriptIdsBefore() = default;
  // One walk of the parsed HTML.
  [[nodiscard]] static ScriptIdsBefore from_html(std::string_view html);
  [[nodiscard]] static ScriptIdsBefore from_document(const web::ParsedNode& document);

  [[nodiscard]] std::size_t script_count() const { return ends_.size(); }
  // The ids before script `ordinal`; empty past the last script.
  [[nodiscard]] std::span<const std::string> before(std::size_t ordinal) const;
  // The ids after script `ordinal`; empty past the last script.
  [[nodiscard]] std::span<const std::string> after(std::size_t ordinal) const;

 private:
  std::vector<std::string> ids_;
  std::vector<std::size_t> ends_;
};

// Runs the parser-blocking classic scripts of `scripts` at once through the runtime's script run, and stages the
// asynchronous, deferred and module scripts on the runtime (replacing those staged before) for the first tick
// after the first paint; skipped kinds are counted and logged. The report counts every script given: `skipped`
// includes those of the staging, and `succeeded` is the rest that did not fail.
[[nodiscard]] PageScriptRunReport stage_initial_scripts(WebPageRuntime& runtime, std::span<const PageScript> scripts);

}  // namespace morva::scene
