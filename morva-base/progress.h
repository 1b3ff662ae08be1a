// The engine's progress lines ("[page-load] +0.120s  parsed"): written only when the levelled log asks for them.
#pragma once

#include <string_view>

namespace morva::base {

// Whether the progress lines of `area` ("web-timing", "page-load") are written: the levelled log shows info lines of
// the logger named after the area, so "MORVA_LOG=info" shows every area's and "MORVA_LOG=web-timing=info" one
// area's. A default run writes none, so a page's console lines, warnings and errors stand out.
[[nodiscard]] bool progress_shown(std::string_view area);

// Writes "[area] message" as `diag` does when `progress_shown(area)`; for progress only, never a warning or error.
void progress(std::string_view area, std::string_view message);

// Writes `line` as it stands when `progress_shown(area)`: for progress lines that carry no tag or a whole one.
void progress_line(std::string_view area, std::string_view line);

}  // namespace morva::base
