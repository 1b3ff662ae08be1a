/*
 * Finds out whether a package brings JavaScript, as modules or as inline click handlers, and words
 * the diagnostic lines about that and about failed page scripts. Nothing is printed here; the
 * callers get the text.
 */
#include "morva-scene/page/package_boot.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <vector>

namespace morva::scene {

bool is_javascript_module(const ir::LogicModule& module) {
  // The match is on the path's ending and is case-sensitive; ".mjs" needs its own test because it
  // does not end in ".js".
  return module.path.ends_with(".js") || module.path.ends_with(".mjs");
}

PackageScripts detect_package_scripts(const ir::IrPackage& package, std::span<const ir::IrViewNode> nodes) {
  PackageScripts scripts;
  scripts.package_has_js_scripts = std::ranges::any_of(
      package.logic_modules, [](const auto& entry) { return is_javascript_module(entry.second); });
  scripts.inline_js = std::ranges::any_of(nodes, [](const ir::IrViewNode& node) {
    return node.attrs.contains("html_onclick") || (node.on_click_intent && node.on_click_intent->starts_with("js:"));
  });
  return scripts;
}

std::string package_scripts_line(const ir::IrPackage& package, const PackageScripts& scripts) {
  std::vector<std::string> modules;
  for (const auto& [name, module] : package.logic_modules) {
    modules.push_back("\"" + name + ":" + (is_javascript_module(module) ? "JavaScript" : "Other") + "\"");
  }
  // Sorted so that the line does not depend on the module table's order.
  std::ranges::sort(modules);
  return fmt::format("[web-rendering] package_has_js_scripts={} inline_js={} modules=[{}]",
                     scripts.package_has_js_scripts, scripts.inline_js, fmt::join(modules, ", "));
}

std::string script_failure_line(const PageScriptRunReport& report) {
  // Empty text means there is nothing to report; a timeout gives a line even with zero failures.
  if (report.failed == 0 && !report.timed_out) return {};
  return fmt::format("[web-rendering] continuing after page script failures: failed={} timed_out={} first_error={}",
                     report.failed, report.timed_out,
                     report.first_error.value_or("page scripts failed without exposing a concrete error message"));
}

}  // namespace morva::scene
