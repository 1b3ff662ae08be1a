/*
 * Finds and loads the engine's settings and lets environment variables override them. The search
 * places are gathered first and turned into an ordered list of candidate files; the first that
 * loads replaces the built-in defaults as a whole, and the override table is applied last. Load
 * errors are dropped along the way, so a caller who needs the reason must load the file directly.
 * Two further helpers, for whole numbers and the home folder, can be used on their own.
 */
#include "engine-config/config.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include "engine-config/config_reader.h"
#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::config {

using base::Result;
using base::fail;

namespace {

// Looked for in the search folders only; MORVA_CONFIG_FILE gives a complete path, so that file may
// have any name.
constexpr const char* kConfigFileName = "morva.toml";

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> env_unicode(const char* name) {
  auto value = base::env_raw(name);
  if (!value || !base::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

// A decimal float as the whole text: optional sign, digits with an optional fraction and exponent, or the
// words inf, infinity and nan in any case. No blanks, no hexadecimal.
std::optional<float> parse_env_float(std::string_view text) {
  // The sign is taken off here and put back at the end, because std::from_chars does not accept a
  // leading "+".
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (base::equals_ignoring_ascii_case(body, "inf") || base::equals_ignoring_ascii_case(body, "infinity")) {
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  if (base::equals_ignoring_ascii_case(body, "nan")) return std::numeric_limits<float>::quiet_NaN();

  std::size_t i = 0;
  // Counts digits on both sides of the point, so "5." and ".5" pass while "." alone is refused.
  std::size_t digits = 0;
  while (i < body.size() && base::is_ascii_digit(body[i])) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && base::is_ascii_digit(body[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
    const std::size_t start = i;
    while (i < body.size() && base::is_ascii_digit(body[i])) ++i;
    if (i == start) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;

  // The scan above has settled the form, so from_chars only has to supply the value.
  float value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // An out-of-range result leaves `value` untouched and does not say in which direction it failed.
  // The wider parse settles that: "1e50" reads as more than 1 and gives infinity, while "1e-60"
  // reads as less and gives zero.
  if (ec == std::errc::result_out_of_range) {
    // Too large gives infinity, too small gives zero, as a correctly rounded parse does.
    long double wide = 0;
    const auto [wend, wec] = std::from_chars(body.data(), body.data() + body.size(), wide);
    if (wec != std::errc()) return std::nullopt;
    value = std::abs(wide) > 1 ? std::numeric_limits<float>::infinity() : 0.0f;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// Everything else is false, including "yes" and "on".
bool parse_env_bool(std::string_view text) { return text == "1" || base::equals_ignoring_ascii_case(text, "true"); }

// Setters for the override table: each takes the variable's value and changes one setting.
template <auto Section, auto Field>
void set_text(MorvaConfig& config, const std::string& value) {
  (config.*Section).*Field = value;
}

template <auto Section, auto Field>
void set_path(MorvaConfig& config, const std::string& value) {
  (config.*Section).*Field = std::filesystem::path(value);
}

// Text that is not a number leaves the setting as the file or the default had it.
template <auto Section, auto Field>
void set_float(MorvaConfig& config, const std::string& value) {
  if (auto parsed = parse_env_float(value)) (config.*Section).*Field = *parsed;
}

// Unlike the float setter this one assigns whatever the text is, so an unrecognised word switches
// off a setting that the file had switched on.
template <auto Section, auto Field>
void set_bool(MorvaConfig& config, const std::string& value) {
  (config.*Section).*Field = parse_env_bool(value);
}

// The setters take their target as member pointers in the template arguments. Each instance is
// therefore a plain function of one signature, which is what lets a constexpr table hold them.
struct EnvOverride {
  const char* variable;
  void (*apply)(MorvaConfig&, const std::string&);
};

// In this order: MORVA_TEXT_FONT comes after DEMO_FONT and so wins over it.
constexpr EnvOverride kEnvOverrides[] = {
    {"DEMO_SCENE", set_text<&MorvaConfig::demo, &DemoConfig::scene>},
    {"DEMO_FONT", set_path<&MorvaConfig::text, &TextConfig::font>},
    {"DEMO_SUBPIXEL_OFFSET", set_float<&MorvaConfig::text, &TextConfig::subpixel_offset>},
    {"DEMO_SNAP_X", set_bool<&MorvaConfig::text, &TextConfig::snap_x>},
    {"DEMO_TEXT_SIZE", set_float<&MorvaConfig::text, &TextConfig::text_size>},
    {"DEMO_LINE_PAD", set_float<&MorvaConfig::text, &TextConfig::line_padding>},
    {"USE_INTERMEDIATE", set_bool<&MorvaConfig::rendering, &RenderingConfig::use_intermediate>},
    {"DEBUG_RADIAL", set_bool<&MorvaConfig::rendering, &RenderingConfig::debug_radial>},
    {"MORVA_PATH_TOLERANCE", set_float<&MorvaConfig::rendering, &RenderingConfig::path_tolerance>},
    {"USE_IR", set_bool<&MorvaConfig::ir, &IrConfig::use_ir>},
    {"MORVA_PACKAGE_PATH", set_path<&MorvaConfig::ir, &IrConfig::package_path>},
    {"MORVA_DIAGNOSTICS", set_text<&MorvaConfig::ir, &IrConfig::diagnostics>},
    {"MORVA_UA_HEADING_MARGINS", set_bool<&MorvaConfig::ir, &IrConfig::ua_heading_margins>},
    {"MORVA_THEME", set_text<&MorvaConfig::appearance, &AppearanceConfig::theme>},
    {"MORVA_TEXT_FONT", set_path<&MorvaConfig::text, &TextConfig::font>},
};

// The error_code form does not throw for a path that cannot be examined; such a path counts as not
// there.
bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

bool RenderingConfig::smaa_enabled(double scale_factor) const {
  // A given mode decides alone: with `smaa_mode` Off and `enable_smaa` true the result is off.
  const SmaaMode mode = smaa_mode.value_or(enable_smaa ? SmaaMode::On : SmaaMode::Off);
  switch (mode) {
    case SmaaMode::Off: return false;
    case SmaaMode::On: return true;
    case SmaaMode::Auto: break;
  }
  // A scale that is zero, negative or not finite counts as 1.0, and an unusable limit as 1.25.
  // With the limit at 1.25, a scale of 1.25 still turns SMAA on and 1.5 does not.
  const double scale = (std::isfinite(scale_factor) && scale_factor > 0) ? scale_factor : 1.0;
  const double max = (std::isfinite(smaa_auto_max_scale_factor) && smaa_auto_max_scale_factor > 0)
                         ? static_cast<double>(smaa_auto_max_scale_factor)
                         : 1.25;
  return scale <= max;
}

ThemeChoice AppearanceConfig::theme_choice() const {
  if (theme && base::equals_ignoring_ascii_case(*theme, "dark")) return ThemeChoice::Dark;
  if (theme && base::equals_ignoring_ascii_case(*theme, "light")) return ThemeChoice::Light;
  return ThemeChoice::System;
}

std::optional<std::string> IrConfig::start_url() const {
  if (!default_url) return std::nullopt;
  const std::string_view trimmed = base::trim_ascii(*default_url);
  if (trimmed.empty()) return std::nullopt;
  // The trimmed view points into `default_url`, so the caller gets a copy of its own.
  return std::string(trimmed);
}

Result<MorvaConfig> load_config_file(const std::filesystem::path& path) {
  auto text = base::read_utf8_file(path.string());
  if (!text) return fail("Failed to read config file: " + text.error().message());
  auto parsed = parse_config_text(*text, path.string());
  if (!parsed) return fail("Failed to parse config file: " + parsed.error().message());
  return parsed;
}

// A place that cannot be determined is left empty, for example when the working folder has been
// deleted; the others are still gathered.
ConfigSearch process_config_search() {
  ConfigSearch search;
  search.config_file_variable = env_unicode("MORVA_CONFIG_FILE");
  std::error_code ec;
  if (auto cwd = std::filesystem::current_path(ec); !ec) search.working_folder = cwd;
  // On Linux this link points to the running executable, so the folder found does not depend on
  // how the program was started.
  if (auto exe = std::filesystem::read_symlink("/proc/self/exe", ec); !ec && exe.has_parent_path()) {
    search.executable_folder = exe.parent_path();
  }
  search.profile_folder = user_profile_folder();
  return search;
}

MorvaConfig load_config(const ConfigSearch& search) {
  std::vector<std::filesystem::path> candidates;
  // Added without an existence check; if the file is missing, loading it fails below and the
  // search moves on.
  if (search.config_file_variable) candidates.emplace_back(*search.config_file_variable);
  // The other places are only tried when something of that name is there.
  auto add_if_present = [&](const std::optional<std::filesystem::path>& folder, const char* sub) {
    if (!folder) return;
    std::filesystem::path candidate = *folder;
    if (sub) candidate /= sub;
    candidate /= kConfigFileName;
    if (path_exists(candidate)) candidates.push_back(std::move(candidate));
  };
  add_if_present(search.working_folder, nullptr);
  add_if_present(search.executable_folder, nullptr);
  add_if_present(search.profile_folder, ".morva");

  // Holds the defaults, which remain when no candidate loads.
  MorvaConfig config;
  for (const auto& candidate : candidates) {
    // A candidate that cannot be read or parsed is passed over in silence.
    if (auto loaded = load_config_file(candidate)) {
      // Files are not merged. With one in the working folder and one in the profile folder, the
      // second is not read once the first has loaded, and settings missing from the first do not
      // come from it.
      config = std::move(*loaded);
      break;
    }
  }
  // Runs after the search so that the environment wins over the file, and also when no file was
  // found.
  apply_env_overrides(config);
  return config;
}

MorvaConfig load_config() { return load_config(process_config_search()); }

void apply_env_overrides(MorvaConfig& config) {
  for (const auto& o : kEnvOverrides) {
    // A variable that is unset or not valid UTF-8 leaves its setting alone.
    if (auto value = env_unicode(o.variable)) o.apply(config, *value);
  }
}

std::size_t env_usize_or(const char* name, std::size_t fallback) {
  const auto value = base::env_raw(name);
  if (!value) return fallback;
  std::string_view digits = *value;
  // std::from_chars refuses a "+", so one is removed here. A digit must come next, which makes
  // "++5" and "+-5" give the fallback.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return fallback;
  std::size_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 10);
  // Trailing text such as "12k" and numbers too large for std::size_t also give the fallback.
  if (ec != std::errc() || end != digits.data() + digits.size()) return fallback;
  // Only a parsed zero is raised to 1; a fallback of 0 is returned unchanged.
  return number == 0 ? 1 : number;
}

std::optional<std::filesystem::path> user_profile_folder() {
  if (auto home = base::env_trimmed("HOME")) return std::filesystem::path(*home);
  // Holds the strings that `entry` points to, so the folder must be copied into a path before
  // returning. An entry too large for it makes the lookup fail, and the result is then absent.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry and reports that through a null `found`,
  // so both must be tested before `found` is used.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

}  // namespace morva::config
