/*
 * Recognises the harness script and then evaluates the built-in collector in the page's realm; a
 * failed evaluation is logged and the script run goes on.
 */
#include "morva-scene/page/runtime/test_harness_collector.h"

#include <spdlog/logger.h>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/runtime/construction_scripts.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

namespace {

constexpr std::string_view kHarnessPath = "/resources/testharness.js";

}  // namespace

bool is_test_harness_src(std::string_view src) {
  if (const base::Result<base::Url> url = base::Url::parse(src)) return url->pathname() == kHarnessPath;
  // Text that does not parse as an absolute URL lands here. Without "?" or "#" the search gives
  // npos and substr keeps the whole text; "/resources/testharness.js?a=1" is cut at the "?" and
  // matches.
  return src.substr(0, src.find_first_of("?#")) == kHarnessPath;
}

void install_wpt_report_collector(WebPageRuntime& runtime, const PageScript& script) {
  if (!base::env_raw("MORVA_WPT_REPORT")) return;
  if (!script.src || !is_test_harness_src(*script.src)) return;
  if (base::Result<js::ScriptValue> installed =
          js::eval_builtin_script(runtime.engine.realm(), "morva:wpt-report-collector", kWptReportCollectorScript);
      !installed) {
    base::logger("morva_scene::web_page_runtime::testharness_bridge")
        .warn("failed to install upstream WPT harness collector error={}", installed.error().one_line());
  }
}

}  // namespace morva::scene
