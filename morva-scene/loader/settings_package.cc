// The built-in settings page: a view package held in the program as four JSON texts (manifest, table of contents,
// data document, view document) and checked exactly as a package read from disk is, before it is shown and again
// after its documents are written back to JSON.
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/shell_slots.h"
#include "morva-ir/data_document.h"
#include "morva-ir/manifest.h"
#include "morva-ir/schema/document_schemas.h"
#include "morva-ir/view_document.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/loader/url_sources.h"

namespace morva::scene {

// A const object at namespace scope has internal linkage by default, so `extern` is what ties
// these names to definitions elsewhere in the program. The definitions need external linkage too,
// or the link fails.
extern const std::string_view kSettingsManifest;
extern const std::string_view kSettingsToc;
extern const std::string_view kSettingsConfigData;
extern const std::string_view kSettingsConfigView;

namespace {

// Each name serves twice: the manifest's entrypoint is compared with it, and the document is
// stored in the package under it. Renaming a document means changing the manifest text and the
// constant together.
constexpr std::string_view kDataName = "views/data/config.json";
constexpr std::string_view kViewName = "views/layout/config.plov";
// No file is read from it: the documents are in memory. Assets the page names would resolve here.
constexpr std::string_view kSettingsRoot = "morva-builtin/settings";

// `what` is used only in the error context. A key repeated within one object is accepted, under
// the LaterWins mode, instead of failing the parse.
base::Result<ir::Json> parse(std::string_view text, std::string_view what) {
  auto value = base::json::parse_json_text(text, base::json::RepeatedKeys::LaterWins);
  if (!value) return base::fail(std::move(value.error()).context("failed to parse " + std::string(what) + " as JSON"));
  return std::move(*value);
}

// Runs the checks from the outside in and returns at the first failure, so a package is put
// together only once everything has passed. Each document is checked as JSON, then deserialized,
// then checked against the other one.
base::Result<ir::IrPackage> build_settings_package() {
  auto manifest = ir::read_manifest(kSettingsManifest);
  if (!manifest) return base::fail(std::move(manifest.error()).context("failed to parse config manifest"));
  auto toc = ir::read_table_of_contents(kSettingsToc);
  if (!toc) return base::fail(std::move(toc.error()).context("failed to parse config TOC"));
  // The documents are stored under fixed names whatever the manifest says. An entrypoint of, say,
  // "views/data/other.json" would therefore point at a document the package does not hold.
  if (manifest->entrypoint.data != kDataName) {
    return base::fail("config manifest entrypoint references unexpected data document '" +
                      manifest->entrypoint.data + "'");
  }
  if (manifest->entrypoint.view != kViewName) {
    return base::fail("config manifest entrypoint references unexpected view document '" +
                      manifest->entrypoint.view + "'");
  }

  MORVA_TRY_ASSIGN(const ir::Json data_value, parse(kSettingsConfigData, "config data document"));
  if (auto checked = ir::validate_data_document(data_value); !checked) {
    return base::fail(std::move(checked.error()).context("config data document failed schema validation"));
  }
  auto data = ir::DataDocument::deserialize(data_value);
  if (!data) return base::fail(std::move(data.error()).context("failed to deserialize config data document"));

  MORVA_TRY_ASSIGN(const ir::Json view_value, parse(kSettingsConfigView, "config view document"));
  if (auto checked = ir::validate_view_document(view_value); !checked) {
    return base::fail(std::move(checked.error()).context("config view document failed schema validation"));
  }
  auto view = ir::IrViewDocument::deserialize(view_value);
  if (!view) return base::fail(std::move(view.error()).context("failed to deserialize config view document"));

  // Bindings tie view nodes to data, so this has to wait until both documents are deserialized.
  MORVA_TRY(ir::validate_bindings(*data, view->nodes));

  // The earlier checks saw the JSON as written; these see what the typed documents write back.
  // They catch a deserializer or serializer that turns valid text into an invalid document.
  if (auto checked = ir::validate_data_document(ir::data_document_to_value(*data)); !checked) {
    return base::fail(std::move(checked.error()).context("normalized config data document failed schema validation"));
  }
  if (auto checked = ir::validate_view_document(ir::view_document_to_value(*view)); !checked) {
    return base::fail(std::move(checked.error()).context("normalized config view document failed schema validation"));
  }

  // From here the parts are moved out, so a new check on `data`, `view`, `manifest` or `toc`
  // belongs above this line.
  ir::IrPackage package;
  package.manifest = std::move(*manifest);
  package.toc = std::move(*toc);
  package.root = std::string(kSettingsRoot);
  package.data_documents.emplace(std::string(kDataName), std::move(*data));
  package.view_documents.emplace(std::string(kViewName), std::move(*view));
  return package;
}

}  // namespace

LoadedIrDocument load_settings_package(std::string_view url) {
  auto package = build_settings_package();
  if (!package) {
    const std::string error = package.error().one_line();
    base::write_stderr_line("[ERROR] Failed to load config package: " + error);
    return load_error_document(url, "Failed to load config package: " + error);
  }
  base::progress_line("ir", "[DEBUG] Config package loaded successfully");
  auto entries = lookup_entry_documents(*package);
  if (!entries) {
    const std::string error = entries.error().one_line();
    base::write_stderr_line("[ERROR] Failed to get config entrypoint documents: " + error);
    return load_error_document(url, "Failed to read config entrypoint documents: " + error);
  }
  // The root is set only after the entry lookup has succeeded, and it must be read before the
  // return statement moves the package away.
  base::set_active_package_root(package->root);
  base::progress_line("ir", "[DEBUG] Config entrypoint documents loaded, " +
                                std::to_string(entries->first.nodes.size()) + " data nodes, " +
                                std::to_string(entries->second.nodes.size()) + " view nodes");
  return LoadedIrDocument{std::move(*package), std::move(entries->first), std::move(entries->second), BuiltInSource{}};
}

}  // namespace morva::scene
