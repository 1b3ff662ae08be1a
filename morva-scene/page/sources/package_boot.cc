/*
 * Turns a package's logic modules and view into what a page runtime takes: a list of page scripts
 * and a scene document. Detection looks at module paths and node attributes without touching the
 * disk, while building the scripts resolves and reads each JavaScript file. A file problem becomes
 * the error of its own script, so the remaining modules are still loaded. The line builders only
 * format what they are given, and two of them return an empty string when there is nothing to
 * report.
 */
#include "morva-scene/page/sources/package_boot.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-base/url.h"

namespace morva::scene {

namespace {

namespace fs = std::filesystem;

// The module's file, made canonical, when it lies inside the canonical root.
base::Result<fs::path> module_file(const fs::path& root, const std::string& relative) {
  // The root is made canonical first so that both sides of the containment check are free of
  // links. `canonical` also fails for a file that does not exist. Were `relative` an absolute
  // path, `/` would discard the root, and the check below would then refuse a file outside it.
  std::error_code ec;
  const fs::path canonical_root = fs::canonical(root, ec);
  if (ec) return base::fail("package root cannot be read: " + ec.message());
  const fs::path file = fs::canonical(canonical_root / relative, ec);
  if (ec) return base::fail("logic module " + relative + " cannot be read: " + ec.message());
  if (!base::lies_inside(file, canonical_root)) return base::fail("logic module " + relative + " lies outside the package");
  return file;
}

// Reads in binary mode so the bytes arrive unchanged. For an empty file, `<<` sets the fail bit of
// `text`, not the bad bit of `in`, so the result is an empty string and not an error.
base::Result<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::fail("logic module " + path.string() + " cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return base::fail("logic module " + path.string() + " cannot be read");
  return text.str();
}

}  // namespace

// The match is case-sensitive: "main.JS" does not count as JavaScript.
bool is_javascript_module(const ir::LogicModule& module) {
  return module.path.ends_with(".js") || module.path.ends_with(".mjs");
}

PackageScripts detect_package_scripts(const ir::IrPackage& package, std::span<const ir::IrViewNode> nodes) {
  PackageScripts scripts;
  scripts.package_has_js_scripts = std::ranges::any_of(
      package.logic_modules, [](const auto& entry) { return is_javascript_module(entry.second); });
  scripts.inline_js = std::ranges::any_of(nodes, [](const ir::IrViewNode& node) {
    // The mere presence of "html_onclick" counts, even with an empty value; an intent has to begin
    // with "js:".
    return node.attrs.contains("html_onclick") || (node.on_click_intent && node.on_click_intent->starts_with("js:"));
  });
  return scripts;
}

std::string package_scripts_line(const ir::IrPackage& package, const PackageScripts& scripts) {
  std::vector<std::string> modules;
  for (const auto& [name, module] : package.logic_modules) {
    modules.push_back("\"" + name + ":" + (is_javascript_module(module) ? "JavaScript" : "Other") + "\"");
  }
  // Sorted so that the line does not depend on the container's iteration order.
  std::ranges::sort(modules);
  return fmt::format("[web-rendering] package_has_js_scripts={} inline_js={} modules=[{}]",
                     scripts.package_has_js_scripts, scripts.inline_js, fmt::join(modules, ", "));
}

std::vector<PageScript> package_page_scripts(const ir::IrPackage& package) {
  // Holds pointers into `package.logic_modules`, which stay good because the package is not
  // changed during the call.
  std::vector<std::pair<std::string, const ir::LogicModule*>> modules;
  for (const auto& [name, module] : package.logic_modules) {
    if (is_javascript_module(module)) modules.emplace_back(name, &module);
  }
  std::ranges::sort(modules, {}, &std::pair<std::string, const ir::LogicModule*>::first);
  std::vector<PageScript> scripts;
  for (const auto& [name, module] : modules) {
    PageScript script;
    if (module->path.ends_with(".mjs")) script.type_attr = "module";
    // The index is the script's position in the result. Failed modules are pushed too and take a
    // number, so the indices run from 0 without gaps.
    script.script_index = static_cast<std::uint32_t>(scripts.size());
    const base::Result<fs::path> file = module_file(package.root, module->path);
    if (!file) {
      // A module whose file cannot be resolved carries its error but no source URL, since that is
      // derived from the resolved file.
      script.error = file.error().one_line();
      scripts.push_back(std::move(script));
      continue;
    }
    if (base::Result<base::Url> url = base::Url::from_file_path(file->string())) script.src = url->href();
    // Three outcomes: a failed read sets the error and keeps the source URL, a blank file leaves
    // both body and error unset, and anything else becomes the trimmed body.
    if (const base::Result<std::string> body = read_whole_file(*file); !body) {
      script.error = body.error().one_line();
    } else if (std::string trimmed(base::trim_ascii(*body)); !trimmed.empty()) {
      script.body = std::move(trimmed);
    }
    scripts.push_back(std::move(script));
  }
  return scripts;
}

// Nodes keep the view's order, because `by_id` maps each id to a position in `nodes`.
SceneDocument scene_document_of_view(const ir::IrViewDocument& view) {
  SceneDocument scene;
  scene.nodes.reserve(view.nodes.size());
  for (const ir::IrViewNode& node : view.nodes) {
    SceneNode out{.kind = node.kind, .id = node.id, .click_action = node.on_click_intent, .children = node.children};
    for (const auto& [name, value] : node.attrs) out.attributes.emplace(name, value);
    if (const auto text = node.attrs.find("text"); text != node.attrs.end()) {
      // A "text" attribute that holds something other than a string leaves the node's text at its
      // default, though it is still copied among the attributes.
      if (const auto* value = std::get_if<std::string>(&text->second)) out.text = *value;
    }
    const auto computed = view.computed_styles.find(node.id);
    // The view's table of computed styles takes precedence; the style stored on the node is the
    // fallback for ids missing from it.
    out.style = css::SharedStyle(computed != view.computed_styles.end() ? computed->second : node.computed_style);
    // Must come before the push: the size is still this node's index, and `out` has not been moved
    // from yet.
    scene.by_id.emplace(out.id, scene.nodes.size());
    scene.nodes.push_back(std::move(out));
  }
  return scene;
}

std::string hydrated_view_line(const ir::IrViewDocument& view) {
  if (view.computed_styles.empty()) return {};
  return fmt::format("[ir] Hydrated IR: {} computed styles, {} interaction rules", view.computed_styles.size(),
                     view.interaction_rules.size());
}

std::string script_failure_line(const PageScriptRunReport& report) {
  // Running out of time is enough for a line, even with no failed script.
  if (report.failed == 0 && !report.timed_out) return {};
  return fmt::format("[web-rendering] continuing after page script failures: failed={} timed_out={} first_error={}",
                     report.failed, report.timed_out,
                     report.first_error.value_or("page scripts failed without exposing a concrete error message"));
}

}  // namespace morva::scene
