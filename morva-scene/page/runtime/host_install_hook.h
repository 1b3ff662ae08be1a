// The host API's installation into a page's engine. The host functions come after the scene, so the page cannot
// call them directly: the shell (and the tools that run pages) install the step here before any page is built,
// and construction runs it once per page runtime. Without an installed step a page gets no host API.
#pragma once

#include <functional>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

// Installs the host functions for the page at `page_url` into `engine`; a failure fails the page's construction.
using HostInstallStep =
    std::function<base::Result<HostInstallResult>(js::ScriptEngine& engine, std::string_view page_url)>;

// Replaces the installed step; an empty function removes it. UI thread only.
void install_host_install_step(HostInstallStep step);

[[nodiscard]] const HostInstallStep& installed_host_install_step();

}  // namespace morva::scene
