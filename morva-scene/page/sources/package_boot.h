// What the boot of a precompiled view package decides before its page gets a script runtime: whether the package
// carries script (a JavaScript logic module, or an inline click handler in its view), the detection line, and
// the summary of failed first scripts that the boots of packages and live documents both print.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "morva-ir/package.h"
#include "morva-ir/view_document.h"
#include "morva-ir/view_node.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/page/sources/script_run_report.h"
#include "morva-scene/views/scene_document.h"

namespace morva::scene {

// A logic module is JavaScript by its file: ".js" or ".mjs".
[[nodiscard]] bool is_javascript_module(const ir::LogicModule& module);

struct PackageScripts {
  bool package_has_js_scripts = false;
  // A view node with an "html_onclick" attribute or a `data-onclick` beginning with "js:" (the prefix is
  // case-sensitive: "JS:" is an intent, not script).
  bool inline_js = false;
  [[nodiscard]] bool any() const { return package_has_js_scripts || inline_js; }
};
[[nodiscard]] PackageScripts detect_package_scripts(const ir::IrPackage& package,
                                                    std::span<const ir::IrViewNode> nodes);

// "[web-rendering] package_has_js_scripts=B inline_js=B modules=["name:JavaScript", ...]", modules in name order.
[[nodiscard]] std::string package_scripts_line(const ir::IrPackage& package, const PackageScripts& scripts);

// The package's JavaScript logic modules as the page's scripts, in name order: each read from its file under the
// package root (".mjs" as a module script, ".js" as a classic blocking one), with its file URL as its source. A
// module that cannot be read, or whose file lies outside the root once links are followed, is a script with its
// error and no body (it counts as failed).
[[nodiscard]] std::vector<PageScript> package_page_scripts(const ir::IrPackage& package);

// The view's nodes as a page runtime over the view reads them: kinds, ids, attributes, text, click actions,
// children and computed styles.
[[nodiscard]] SceneDocument scene_document_of_view(const ir::IrViewDocument& view);

// "[ir] Hydrated IR: N computed styles, M interaction rules"; empty when the view holds no computed styles.
[[nodiscard]] std::string hydrated_view_line(const ir::IrViewDocument& view);

// "[web-rendering] continuing after page script failures: failed=F timed_out=B first_error=E" when a first script
// failed or the budget ran out; empty otherwise.
[[nodiscard]] std::string script_failure_line(const PageScriptRunReport& report);

}  // namespace morva::scene
