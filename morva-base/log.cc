#include "morva-base/log.h"

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "morva-base/env.h"

namespace morva::base {

void init_logging() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto style = env_trimmed("MORVA_LOG_STYLE").value_or("auto");
    spdlog::color_mode mode = spdlog::color_mode::automatic;
    if (style == "always") mode = spdlog::color_mode::always;
    if (style == "never") mode = spdlog::color_mode::never;
    auto logger = spdlog::stderr_color_mt("morva", mode);
    logger->set_pattern("%^%l%$ [%n] %v");
    spdlog::set_default_logger(logger);
    // Errors only unless the environment asks for more.
    spdlog::set_level(spdlog::level::err);
    if (auto directives = env_trimmed("MORVA_LOG")) spdlog::cfg::helpers::load_levels(*directives);
  });
}

void write_stderr_line(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text += line;
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);  // standard error is unbuffered: one write
}

void diag(std::string_view area, std::string_view message) {
  std::string line;
  line.reserve(area.size() + message.size() + 3);
  line += '[';
  line += area;
  line += "] ";
  line += message;
  write_stderr_line(line);
}

}  // namespace morva::base
