// Logging: the levelled log (configured once from the environment) and one-line diagnostics with an area tag.
#pragma once

#include <string_view>

namespace morva::base {

// Configures the levelled log once per process; later calls do nothing.
// MORVA_LOG holds the filter directives ("info", "debug", "warn,morva_web=trace"; spdlog's level syntax),
// MORVA_LOG_STYLE the colour style ("auto", "always" or "never"; auto colours only a terminal).
void init_logging();

// Writes `line` and a newline to standard error as one write, so that lines from different threads never
// interleave. Every diagnostic and progress line outside the levelled log goes through here.
void write_stderr_line(std::string_view line);

// Writes "[area] message" and a newline to standard error as one write.
void diag(std::string_view area, std::string_view message);

}  // namespace morva::base
