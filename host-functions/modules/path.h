// host.path: join, normalize, basename, dirname and extname over path text (host-functions/lexical_path.h). No
// file is touched and no root applies; answers use '/' so that they can go back to host.fs. Capability
// "host.path".
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 5> kPathMethods = {"join", "normalize", "basename", "dirname",
                                                                 "extname"};
enum class PathMethod { Join, Normalize, Basename, Dirname, Extname };

// The operations, in slash form.
[[nodiscard]] std::string join_paths(const base::json::Json& segments);
[[nodiscard]] std::string path_basename(std::string_view path);
[[nodiscard]] std::string path_dirname(std::string_view path);
[[nodiscard]] std::string path_extname(std::string_view path);

[[nodiscard]] HostResult run_path_method(PathMethod method, const base::json::Json& args);

}  // namespace morva::host
