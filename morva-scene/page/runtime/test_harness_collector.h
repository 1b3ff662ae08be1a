// The web-platform-tests report collector: when MORVA_WPT_REPORT is set, the classic script that loads the harness
// ("/resources/testharness.js") is followed by a collector that turns the harness's own report off, gathers every
// subtest result through the harness's callbacks and, at completion, hands one JSON report to `__morva_wpt_emit`,
// which writes it to the file the variable names.
#pragma once

#include <string_view>

#include "morva-scene/loader/page_scripts.h"

namespace morva::scene {

class WebPageRuntime;

// Whether a script's `src` is the harness: an absolute URL whose path is "/resources/testharness.js" exactly, or
// a text whose part before the first "?" or "#" is.
[[nodiscard]] bool is_test_harness_src(std::string_view src);

// Runs after every classic script of a script run, whether it succeeded or not: installs the collector after the
// harness script when MORVA_WPT_REPORT is set (any value), once per page.
void install_wpt_report_collector(WebPageRuntime& runtime, const PageScript& script);

}  // namespace morva::scene
