// The scripts the page runtime evaluates besides the DOM shim's (at construction, after the test harness),
// compiled into the library from the .js files beside the natives they pair with (page/services, page/runtime,
// page/tick, page/agent).
#pragma once

#include <string_view>

namespace morva::scene {

extern const std::string_view kStorageDenialScript;
extern const std::string_view kBrowserCompatibilityScript;
extern const std::string_view kSignInDrainScript;
extern const std::string_view kWptReportCollectorScript;
extern const std::string_view kEventDispatchScript;
extern const std::string_view kZunoMenusScript;
extern const std::string_view kIframeAccessScript;
extern const std::string_view kAgentHostScript;
// The WebGL layer (the byegl library bundled with its platform entry) and the script that enables it.
extern const std::string_view kByeglBundleScript;
extern const std::string_view kWebglLayerStatusScript;

}  // namespace morva::scene
