// The system web view the shell lays over its window: the WebKitGTK module, loaded on the first view asked for.
#pragma once

#include <filesystem>

#include "morva-scene/window/runner/web_view_overlay.h"

namespace morva::webview {

// Views from the module at `module`. The module is loaded once, with the first view; when it cannot be loaded
// every view is NotSupported("no system web view in this build") and the reason goes to the levelled log once.
[[nodiscard]] scene::SystemWebViewFactory web_view_module_factory(std::filesystem::path module);

// Where the shell's module is: in the library folder beside an installed program's, else where the build put it.
[[nodiscard]] std::filesystem::path default_web_view_module();

}  // namespace morva::webview
