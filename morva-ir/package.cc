/*
 * Turns a package folder into one in-memory record. load_package reads the manifest, vets the two
 * document paths it names, reads and checks both documents, then binds them to each other,
 * stopping at the first failure. Each document is parsed, checked against its schema and
 * deserialised before bind_entry_documents may rewrite its ids. Digests are taken from the same
 * texts and either become the table of contents or are compared with the declared one. Errors
 * travel as values and gain an outer message at most steps on the way up.
 */
#include "morva-ir/package.h"

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-ir/json_text.h"
#include "morva-ir/schema/document_schemas.h"
#include "morva-ir/sha256.h"

namespace morva::ir {
namespace {

namespace fs = std::filesystem;
using base::Error;
using base::Result;

// A success passes through untouched; only a failure is wrapped, with `outer` on top and the old
// error as its cause.
template <typename T>
Result<T> with_context(Result<T> r, std::string outer) {
  if (!r) return std::unexpected(std::move(r.error()).context(std::move(outer)));
  return r;
}

// The whole file as text. The failure is "failed to read {path}" over the operating system's
// error or the UTF-8 decoding error.
Result<std::string> read_text_file(const fs::path& path) {
  return with_context(base::read_utf8_file(path.string()), "failed to read " + path.string());
}

// Joins a path named by the manifest with the package folder. Outside input must not be able to
// make the loader read anything beyond the folder: an absolute or rooted path, a ".." component,
// or a path that resolves (links followed) outside the folder is refused.
Result<fs::path> package_file(const fs::path& root, const std::string& relative) {
  auto refused = [&](std::string why) {
    return std::unexpected(Error("refused package path '" + relative + "'", Error(std::move(why))));
  };
  const fs::path rel(relative);
  // Joining with `/` drops the folder when the right side is absolute: "/pkg" / "/etc/x" is
  // "/etc/x". This test therefore has to come before the join.
  if (rel.has_root_path()) return refused("the path must be relative to the package folder");
  // Compares whole components, so "a..b.json" passes, while "views/../data.json" is refused even
  // though it would stay inside.
  for (const auto& part : rel) {
    if (part == "..") return refused("the path must not contain '..'");
  }
  const fs::path joined = root / rel;
  std::error_code ec;
  // weakly_canonical follows links in the part that exists and tidies the rest as text, so a
  // missing file is no error here; it surfaces when the file is read.
  const fs::path real_root = fs::weakly_canonical(fs::absolute(root, ec), ec);
  if (ec) return refused("the package folder cannot be resolved: " + ec.message());
  const fs::path real_file = fs::weakly_canonical(fs::absolute(joined, ec), ec);
  if (ec) return refused("the path cannot be resolved: " + ec.message());
  // With the folder at /pkg, "/pkg/views/a.json" gives "views/a.json" and passes, while a link
  // leading to "/other/a.json" gives "../other/a.json" and is refused. The result is empty when no
  // relative path exists, as between two drives on Windows.
  const fs::path inside = real_file.lexically_relative(real_root);
  if (inside.empty() || *inside.begin() == "..") return refused("the path resolves outside the package folder");
  // The unresolved path is returned, so later messages show it as the folder and the manifest
  // spell it.
  return joined;
}

// A parsed document: one entry per key, nesting bounded.
Result<Json> parse_document(std::string_view text, std::string outer) {
  return with_context(parse_json_text(text, RepeatedKeys::LaterWins), std::move(outer));
}

TocEntry toc_entry_for(std::string_view bytes) { return TocEntry{sha256_hex(bytes), bytes.size(), 0}; }

// The declared table is kept as declared, since peers may rely on it; where it disagrees with the
// documents that were read and checked, say so.
void warn_on_toc_mismatch(const TableOfContents& declared, const TableOfContents& computed, const fs::path& toc_path) {
  // Walks only the computed entries, so what the table declares about other files is not compared,
  // and a document it leaves out gets no warning.
  for (const auto& [key, actual] : computed.entries) {
    auto found = declared.entries.find(key);
    if (found == declared.entries.end()) continue;
    const TocEntry& listed = found->second;
    if (listed.sha256 != actual.sha256) {
      base::logger("morva_ir").warn("{} lists sha256 {} for '{}', but the file has {}", toc_path.string(),
                                    listed.sha256, key, actual.sha256);
    }
    if (listed.size != actual.size) {
      base::logger("morva_ir").warn("{} lists size {} for '{}', but the file has {} bytes", toc_path.string(),
                                    listed.size, key, actual.size);
    }
  }
}

}  // namespace

Result<DataDocument> read_data_document(std::string_view text) {
  auto value = parse_document(text, "failed to parse data document as JSON");
  if (!value) return std::unexpected(std::move(value.error()));
  // The schema is stricter than deserialize, which would take `"kind": 3` as an image and accept a
  // table with no columns. Both are refused here.
  if (auto checked = validate_data_document(*value); !checked) {
    return std::unexpected(std::move(checked.error()).context("data document failed schema validation"));
  }
  return with_context(DataDocument::deserialize(*value), "failed to deserialize data document");
}

Result<IrViewDocument> read_view_document(std::string_view text) {
  auto value = parse_document(text, "failed to parse view document as JSON");
  if (!value) return std::unexpected(std::move(value.error()));
  if (auto checked = validate_view_document(*value); !checked) {
    return std::unexpected(std::move(checked.error()).context("view document failed schema validation"));
  }
  return with_context(IrViewDocument::deserialize(*value), "failed to deserialize view document");
}

// Rewrites both arguments in place, and a failure can leave them half rewritten, so a caller must
// drop both documents when this fails, as load_package does.
Result<void> bind_entry_documents(DataDocument& data, IrViewDocument& view) {
  if (auto bound = validate_bindings(data, view.nodes); !bound) return bound;
  if (auto checked = validate_normalized_data_document(data); !checked) {
    return std::unexpected(std::move(checked.error()).context("normalized data document failed schema validation"));
  }
  if (auto checked = validate_normalized_view_document(view); !checked) {
    return std::unexpected(std::move(checked.error()).context("normalized view document failed schema validation"));
  }
  return {};
}

Result<IrPackage> load_package(const fs::path& root) {
  const fs::path manifest_path = root / kManifestFileName;
  const fs::path toc_path = root / kTocFileName;

  auto manifest_text = read_text_file(manifest_path);
  if (!manifest_text) return std::unexpected(std::move(manifest_text.error()));
  auto manifest = with_context(read_manifest(*manifest_text), "failed to parse MORVA.MANIFEST.json");
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  // `entry` refers into `manifest`, so the manifest can be moved into the package only after the
  // last use of `entry`.
  const ManifestEntrypoint& entry = manifest->entrypoint;

  auto data_path = package_file(root, entry.data);
  if (!data_path) return std::unexpected(std::move(data_path.error()));
  auto view_path = package_file(root, entry.view);
  if (!view_path) return std::unexpected(std::move(view_path.error()));

  // Each document is read once: the bytes that are checked are the bytes that are hashed.
  auto data_text = read_text_file(*data_path);
  if (!data_text) return std::unexpected(std::move(data_text.error()));
  auto data = read_data_document(*data_text);
  if (!data) return std::unexpected(std::move(data.error()));
  auto view_text = read_text_file(*view_path);
  if (!view_text) return std::unexpected(std::move(view_text.error()));
  auto view = read_view_document(*view_text);
  if (!view) return std::unexpected(std::move(view.error()));
  if (auto bound = bind_entry_documents(*data, *view); !bound) return std::unexpected(std::move(bound.error()));

  IrPackage package;
  package.root = root;
  package.data_documents.emplace(entry.data, std::move(*data));
  package.view_documents.emplace(entry.view, std::move(*view));

  TableOfContents computed;
  computed.entries.insert_or_assign(entry.data, toc_entry_for(*data_text));
  computed.entries.insert_or_assign(entry.view, toc_entry_for(*view_text));

  // A table of contents that cannot even be looked at counts as absent.
  std::error_code ec;
  const fs::file_status toc_status = fs::status(toc_path, ec);
  if (ec || !fs::exists(toc_status)) {
    package.toc = std::move(computed);
  } else {
    // A table that exists but cannot be read fails the load, while one that reads but does not
    // parse only costs a warning and is replaced by the computed one.
    auto toc_text = read_text_file(toc_path);
    if (!toc_text) return std::unexpected(std::move(toc_text.error()));
    auto declared = read_table_of_contents(*toc_text);
    if (declared) {
      warn_on_toc_mismatch(*declared, computed, toc_path);
      package.toc = std::move(*declared);
    } else {
      base::logger("morva_ir").warn("ignoring malformed {}: {}", toc_path.string(), declared.error().one_line());
      package.toc = std::move(computed);
    }
  }

  if (entry.logic) package.logic_modules.emplace(*entry.logic, LogicModule{*entry.logic, {}, false});
  // try_emplace keeps the record already stored, so a module named by the entry point and by
  // several locales ends up in the map once.
  for (const auto& [locale, overrides] : manifest->locales) {
    if (overrides.logic) package.logic_modules.try_emplace(*overrides.logic, LogicModule{*overrides.logic, {}, false});
  }

  package.manifest = std::move(*manifest);
  return package;
}

IrPackage empty_package() {
  IrPackage package;
  package.manifest.schema_version = "1.0.0";
  package.manifest.entrypoint = ManifestEntrypoint{"empty", "data.json", "view.json", std::nullopt, std::nullopt};
  return package;
}

}  // namespace morva::ir
