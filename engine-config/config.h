// The engine configuration file "morva.toml": its records, where it is looked for, and the environment
// variables that override single settings. Nothing is cached: every load reads the file and the environment.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "engine-config/lumo_config.h"
#include "morva-base/error.h"

namespace morva::config {

struct DemoConfig {
  std::optional<std::string> scene;

  friend bool operator==(const DemoConfig&, const DemoConfig&) = default;
};

struct TextConfig {
  std::optional<std::filesystem::path> font;
  std::optional<float> subpixel_offset;
  bool snap_x = false;
  std::optional<float> text_size;
  std::optional<float> line_padding;

  friend bool operator==(const TextConfig&, const TextConfig&) = default;
};

// Written in the file as "off", "on" or "auto", matched exactly.
enum class SmaaMode { Off, On, Auto };

struct RenderingConfig {
  bool use_intermediate = true;
  bool debug_radial = false;
  std::optional<float> path_tolerance;
  bool enable_smaa = false;
  std::optional<SmaaMode> smaa_mode;
  float smaa_auto_max_scale_factor = 1.25f;

  // Whether SMAA runs in a window of this scale factor: `smaa_mode` when given, else `enable_smaa`;
  // "auto" turns it on up to `smaa_auto_max_scale_factor`.
  [[nodiscard]] bool smaa_enabled(double scale_factor) const;

  friend bool operator==(const RenderingConfig&, const RenderingConfig&) = default;
};

enum class ThemeChoice { Dark, Light, System };

struct AppearanceConfig {
  std::optional<std::string> theme;

  // "dark" and "light" in any ASCII case choose that theme; anything else, or nothing, follows the system.
  [[nodiscard]] ThemeChoice theme_choice() const;

  friend bool operator==(const AppearanceConfig&, const AppearanceConfig&) = default;
};

struct IrConfig {
  bool use_ir = true;
  std::optional<std::filesystem::path> package_path;
  std::optional<std::string> default_url;
  std::optional<std::string> diagnostics;
  bool ua_heading_margins = false;
  // Where typed text that names no address is searched: an https address whose query ends in "q=".
  std::optional<std::string> search_endpoint;

  // `default_url` without surrounding white space; a value that is then empty counts as absent.
  [[nodiscard]] std::optional<std::string> start_url() const;

  friend bool operator==(const IrConfig&, const IrConfig&) = default;
};

// Accepted with any content; nothing in it is read.
struct LayoutConfig {
  friend bool operator==(const LayoutConfig&, const LayoutConfig&) = default;
};

struct MorvaConfig {
  DemoConfig demo;
  TextConfig text;
  RenderingConfig rendering;
  AppearanceConfig appearance;
  IrConfig ir;
  LayoutConfig layout;
  LumoConfig lumo;

  friend bool operator==(const MorvaConfig&, const MorvaConfig&) = default;
};

// The places looked at for "morva.toml", in order; an absent place is skipped.
struct ConfigSearch {
  std::optional<std::string> config_file_variable;  // the value of MORVA_CONFIG_FILE
  std::optional<std::filesystem::path> working_folder;
  std::optional<std::filesystem::path> executable_folder;
  std::optional<std::filesystem::path> profile_folder;  // "morva.toml" is looked for in its ".morva"
};

// The places of this process: MORVA_CONFIG_FILE, the working folder, the executable's folder, the home folder.
[[nodiscard]] ConfigSearch process_config_search();

// The first candidate that reads and parses gives the record, else the defaults; then the environment
// overrides apply. Never fails and reports nothing.
[[nodiscard]] MorvaConfig load_config();
[[nodiscard]] MorvaConfig load_config(const ConfigSearch& search);

// Reads one file. Fails with "Failed to read config file: ..." or "Failed to parse config file: ...".
[[nodiscard]] base::Result<MorvaConfig> load_config_file(const std::filesystem::path& path);

// The fifteen environment variables that override single settings, applied in their fixed order.
void apply_env_overrides(MorvaConfig& config);

// A whole-number setting from the environment: digits with an optional leading "+"; anything else gives
// `fallback`, and 0 counts as 1.
[[nodiscard]] std::size_t env_usize_or(const char* name, std::size_t fallback);

// The user's profile (home) folder: HOME, else the password database; absent when neither gives one.
[[nodiscard]] std::optional<std::filesystem::path> user_profile_folder();

}  // namespace morva::config
