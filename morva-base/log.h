// Logging: the levelled log (configured once from the environment) and one-line diagnostics with an area tag.
#pragma once

#include <spdlog/fwd.h>

#include <string_view>

namespace morva::base {

// Configures the levelled log once per process; later calls do nothing.
// MORVA_LOG holds the filter directives ("info", "debug", "warn,morva_web=trace"; spdlog's level syntax): a bare
// level is the level of every logger, "name=level" the level of the logger of that name and of every logger below
// it in the "::" hierarchy ("morva_web=debug" covers "morva_web::pipeline::support::properties"); where several
// directives cover a logger, the one naming the longest part of its name holds. Unrecognised levels are ignored.
// Without directives only errors are written.
// MORVA_LOG_STYLE holds the colour style ("auto", "always" or "never"; auto colours only a terminal).
void init_logging();

// Writes `line` and a newline to standard error as one write, so that lines from different threads never
// interleave. Every diagnostic and progress line outside the levelled log goes through here.
void write_stderr_line(std::string_view line);

// The levelled logger of an area: the library's name with underscores ("morva_scene"), or a finer module path
// below it ("morva_scene::database"). Made on first use with the level the directives give its name, so a logger
// made after start-up is filtered like one made before. The first call configures the log when `init_logging` has
// not run yet. Lines read "<level> [<name>] <message>" on standard error. Use the logger through <spdlog/logger.h>;
// the reference stays valid for the whole process.
[[nodiscard]] spdlog::logger& logger(std::string_view name);

// Writes "[area] message" and a newline to standard error as one write.
void diag(std::string_view area, std::string_view message);

}  // namespace morva::base
