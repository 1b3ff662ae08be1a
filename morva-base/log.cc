/*
 * Hands out named spdlog loggers that share one standard error sink and take their levels from
 * directives read once from the environment. Sink, directives and loggers sit in a single
 * mutex-guarded state; init_logging and logger both configure it on entry, so whichever runs first
 * does the work and callers need no set order. Functions ending in _locked expect that mutex to be
 * held. Progress lines use their area's logger just to decide whether to write, then go straight
 * to standard error past the sink.
 */
#include "morva-base/log.h"
#include "morva-base/progress.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/text.h"

namespace morva::base {

namespace {

using Level = spdlog::level::level_enum;

constexpr const char* kPattern = "%^%l%$ [%n] %v";

// The filter directives of MORVA_LOG.
struct Directives {
  Level global = Level::err;  // errors only unless the environment asks for more
  std::vector<std::pair<std::string, Level>> named;

  // Cuts one comma-separated item off the front per round. "warn,morva_web=trace" gives global
  // warn and the pair (morva_web, trace); in "info,debug" the later bare level wins and global
  // ends as debug.
  static Directives parse(std::string_view text) {
    Directives parsed;
    while (!text.empty()) {
      const size_t comma = text.find(',');
      const std::string_view item = text.substr(0, comma);
      text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
      const size_t equals = item.find('=');
      const std::string_view name =
          equals == std::string_view::npos ? std::string_view{} : trim_ascii(item.substr(0, equals));
      const std::string level_name =
          ascii_lowercase(trim_ascii(equals == std::string_view::npos ? item : item.substr(equals + 1)));
      if (level_name.empty()) continue;
      const Level level = spdlog::level::from_str(level_name);
      // from_str answers off for text it does not know, so off counts only when spelled out;
      // otherwise a misspelt level would silence the log.
      if (level == Level::off && level_name != "off") continue;  // not a level name
      if (name.empty()) {
        parsed.global = level;
      } else {
        parsed.named.emplace_back(std::string(name), level);
      }
    }
    return parsed;
  }

  // The level of the directive naming the longest "::"-bounded head of `name`; a later directive for the same
  // name replaces an earlier one.
  [[nodiscard]] Level level_for(std::string_view name) const {
    Level level = global;
    std::optional<size_t> longest;
    for (const auto& [head, head_level] : named) {
      // The "::" test stops a match in mid-name: head "morva_web" covers "morva_web::pipeline" but
      // not "morva_website".
      const bool covers =
          name.starts_with(head) && (name.size() == head.size() || name.substr(head.size()).starts_with("::"));
      // Two covering heads of equal length are the same string, so >= lets the later one win.
      if (covers && (!longest || head.size() >= *longest)) {
        level = head_level;
        longest = head.size();
      }
    }
    return level;
  }
};

struct LogState {
  bool configured = false;
  Directives directives;
  spdlog::sink_ptr sink;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

// Lives for the whole process, so a logger stays usable from other objects' destructors at exit.
Locked<LogState>& log_state() {
  static auto* state = new Locked<LogState>;
  return *state;
}

// Needs the sink and directives already set: a logger takes its level here, when first made, and
// later calls return it unchanged.
std::shared_ptr<spdlog::logger> make_logger_locked(LogState& state, std::string_view name) {
  if (auto found = state.loggers.find(name); found != state.loggers.end()) return found->second;
  auto made = std::make_shared<spdlog::logger>(std::string(name), state.sink);
  // Reaches the sink all loggers share, so a different pattern for one logger would change every
  // logger's lines.
  made->set_pattern(kPattern);
  made->set_level(state.directives.level_for(name));
  state.loggers.emplace(made->name(), made);
  return made;
}

void configure_locked(LogState& state) {
  if (state.configured) return;
  state.configured = true;
  const auto style = env_trimmed("MORVA_LOG_STYLE").value_or("auto");
  spdlog::color_mode mode = spdlog::color_mode::automatic;
  if (style == "always") mode = spdlog::color_mode::always;
  if (style == "never") mode = spdlog::color_mode::never;
  state.sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode);
  if (auto text = env_trimmed("MORVA_LOG")) state.directives = Directives::parse(*text);
  // A direct spdlog call outside any area goes through the same sink and filter.
  spdlog::set_default_logger(make_logger_locked(state, "morva"));
}

}  // namespace

void init_logging() {
  log_state().with([](LogState& state) { configure_locked(state); });
}

spdlog::logger& logger(std::string_view name) {
  // The reference outlives the lock because the map owns the logger and no entry is erased.
  return log_state().with([name](LogState& state) -> spdlog::logger& {
    configure_locked(state);
    return *make_logger_locked(state, name);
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
  // Three extra bytes for "[", "]" and the space.
  line.reserve(area.size() + message.size() + 3);
  line += '[';
  line += area;
  line += "] ";
  line += message;
  write_stderr_line(line);
}

// An area not asked for before gets its logger made and kept here.
bool progress_shown(std::string_view area) { return logger(area).should_log(spdlog::level::info); }

void progress(std::string_view area, std::string_view message) {
  if (progress_shown(area)) diag(area, message);
}

void progress_line(std::string_view area, std::string_view line) {
  if (progress_shown(area)) write_stderr_line(line);
}

}  // namespace morva::base
