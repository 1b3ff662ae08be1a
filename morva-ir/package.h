// Loading a precompiled view package folder into one in-memory record.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-base/error.h"
#include "morva-ir/data_document.h"
#include "morva-ir/manifest.h"
#include "morva-ir/view_document.h"

namespace morva::ir {

// A logic module named by the entry point or a locale. Loading opens no logic file: `names` stays
// empty and `flag` false until the page runtime fills them.
struct LogicModule {
  std::string path;
  std::vector<std::string> names;
  bool flag = false;
  friend bool operator==(const LogicModule&, const LogicModule&) = default;
};

struct IrPackage {
  MorvaManifest manifest;
  std::filesystem::path root;  // the folder exactly as passed in
  TableOfContents toc;         // the declared table, or the one computed from the entry documents
  // Keyed by the manifest's entry-point texts as written (for example "views/data/config.json").
  std::unordered_map<std::string, DataDocument> data_documents;
  std::unordered_map<std::string, IrViewDocument> view_documents;
  std::unordered_map<std::string, LogicModule> logic_modules;
};

// Reads the manifest, then the entry point's data and view documents: each is checked against its
// schema, read, normalised (ids and bindings) and checked again. Reads only inside `root` and
// writes nothing; the manifest's document paths must be relative, without "..", and resolve inside
// the folder. A failure names its step, keeps its cause, and leaves nothing behind.
[[nodiscard]] base::Result<IrPackage> load_package(const std::filesystem::path& root);

// The steps load_package takes for each entry document, on its bytes: the data document and the view document
// each parsed, checked against its schema and read; then both normalised together (ids and bindings) and
// checked again. Each failure names its step and keeps its cause.
[[nodiscard]] base::Result<DataDocument> read_data_document(std::string_view text);
[[nodiscard]] base::Result<IrViewDocument> read_view_document(std::string_view text);
[[nodiscard]] base::Result<void> bind_entry_documents(DataDocument& data, IrViewDocument& view);

// A package with an entry point "empty" naming "data.json" and "view.json", which the caller puts
// into the maps.
[[nodiscard]] IrPackage empty_package();

}  // namespace morva::ir
