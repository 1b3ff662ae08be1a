#include "morva-ir/manifest.h"

#include <array>

#include "morva-ir/json_read.h"
#include "morva-ir/json_text.h"

namespace morva::ir {
namespace {

using namespace json_read;
using base::Result;

constexpr std::array<std::string_view, 5> kEntrypointFields = {"id", "data", "view", "page_title", "logic"};
constexpr std::array<std::string_view, 3> kLocaleFields = {"data", "view", "logic"};
constexpr std::array<std::string_view, 5> kManifestFields = {"schema_version", "entrypoint", "locales",
                                                             "capabilities", "integrity"};
constexpr std::array<std::string_view, 3> kTocEntryFields = {"sha256", "size", "offset"};
constexpr std::array<std::string_view, 1> kTocFields = {"entries"};

Result<ManifestEntrypoint> read_entrypoint(const Json& v) {
  ManifestEntrypoint e;
  auto r = read_record(v, {"ManifestEntrypoint", kEntrypointFields, 0b00111, 3}, [&](std::size_t i, const Json& f) {
    switch (i) {
      case 0: return assign(e.id, read_string(f));
      case 1: return assign(e.data, read_string(f));
      case 2: return assign(e.view, read_string(f));
      case 3: return assign(e.page_title, read_optional_string(f));
      default: return assign(e.logic, read_optional_string(f));
    }
  });
  return finish(std::move(r), std::move(e));
}

Result<LocaleOverrides> read_locale(const Json& v) {
  LocaleOverrides o;
  auto r = read_record(v, {"LocaleOverrides", kLocaleFields, 0, 0}, [&](std::size_t i, const Json& f) {
    switch (i) {
      case 0: return assign(o.data, read_optional_string(f));
      case 1: return assign(o.view, read_optional_string(f));
      default: return assign(o.logic, read_optional_string(f));
    }
  });
  return finish(std::move(r), std::move(o));
}

Result<MorvaManifest> read_manifest_value(const Json& v) {
  MorvaManifest m;
  auto r = read_record(v, {"MorvaManifest", kManifestFields, 0b00011, 2}, [&](std::size_t i, const Json& f) -> Result<void> {
    switch (i) {
      case 0: return assign(m.schema_version, read_string(f));
      case 1: return assign(m.entrypoint, read_entrypoint(f));
      case 2: return assign(m.locales, read_map<std::unordered_map<std::string, LocaleOverrides>>(f, read_locale));
      case 3: return assign(m.capabilities, read_sequence<std::string>(f, read_string));
      default:
        return assign(m.integrity, read_optional(f, [](const Json& map) {
                        return read_map<std::unordered_map<std::string, std::string>>(map, read_string);
                      }));
    }
  });
  return finish(std::move(r), std::move(m));
}

Result<TocEntry> read_toc_entry(const Json& v) {
  TocEntry e;
  auto r = read_record(v, {"TocEntry", kTocEntryFields, 0b111, 3}, [&](std::size_t i, const Json& f) {
    switch (i) {
      case 0: return assign(e.sha256, read_string(f));
      case 1: return assign(e.size, read_u64(f));
      default: return assign(e.offset, read_u64(f));
    }
  });
  return finish(std::move(r), std::move(e));
}

Result<TableOfContents> read_toc_value(const Json& v) {
  TableOfContents toc;
  auto r = read_record(v, {"TableOfContents", kTocFields, 0b1, 1}, [&](std::size_t, const Json& f) {
    return assign(toc.entries, read_map<std::unordered_map<std::string, TocEntry>>(f, read_toc_entry));
  });
  return finish(std::move(r), std::move(toc));
}

}  // namespace

Result<MorvaManifest> read_manifest(std::string_view text) {
  return read_json_text(text, read_manifest_value);
}

Result<TableOfContents> read_table_of_contents(std::string_view text) {
  return read_json_text(text, read_toc_value);
}

}  // namespace morva::ir
