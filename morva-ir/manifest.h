// The two files at the top of a precompiled view package: the manifest "MORVA.MANIFEST.json" and
// the table of contents "MORVA.TOC.json".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-base/error.h"

namespace morva::ir {

inline constexpr std::string_view kManifestFileName = "MORVA.MANIFEST.json";
inline constexpr std::string_view kTocFileName = "MORVA.TOC.json";

struct ManifestEntrypoint {
  std::string id;
  std::string data;  // package-relative path of the entry data document
  std::string view;  // package-relative path of the entry view document
  std::optional<std::string> page_title;
  std::optional<std::string> logic;  // package-relative path of the entry logic module
  friend bool operator==(const ManifestEntrypoint&, const ManifestEntrypoint&) = default;
};

// Per-locale replacements for the entry point's paths.
struct LocaleOverrides {
  std::optional<std::string> data;
  std::optional<std::string> view;
  std::optional<std::string> logic;
  friend bool operator==(const LocaleOverrides&, const LocaleOverrides&) = default;
};

struct MorvaManifest {
  std::string schema_version;
  ManifestEntrypoint entrypoint;
  std::unordered_map<std::string, LocaleOverrides> locales;
  std::vector<std::string> capabilities;
  std::optional<std::unordered_map<std::string, std::string>> integrity;
  friend bool operator==(const MorvaManifest&, const MorvaManifest&) = default;
};

struct TocEntry {
  std::string sha256;  // 64 lower-case hexadecimal digits when the loader computes it
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  friend bool operator==(const TocEntry&, const TocEntry&) = default;
};

struct TableOfContents {
  std::unordered_map<std::string, TocEntry> entries;  // keyed by package-relative path
  friend bool operator==(const TableOfContents&, const TableOfContents&) = default;
};

// Read from the whole text of the file. A listed key given twice in one object fails the read;
// inside the maps (locales, integrity, entries) the later entry wins.
[[nodiscard]] base::Result<MorvaManifest> read_manifest(std::string_view text);
[[nodiscard]] base::Result<TableOfContents> read_table_of_contents(std::string_view text);

}  // namespace morva::ir
