// The shell's remote view packages as the page loader and a reload's cache fallback reach them.
#pragma once

#include "morva-scene/loader/page_loader.h"

namespace zuno::shell {

// `load_remote_package` with an HTTP client of its own (the loader's options: no redirects followed for it, no
// cookies); the client the page loader hands in is not used. A URL that serves no package gives nothing.
[[nodiscard]] morva::scene::RemotePackageLoader shell_remote_package_loader();

}  // namespace zuno::shell
