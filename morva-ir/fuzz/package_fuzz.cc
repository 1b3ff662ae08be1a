// View package loading from bytes: the manifest, the entry point's data and view documents and the table of
// contents, through the steps the package loader takes. Input: the four texts in that order, NUL-separated.
// What must hold: a document that loads, written as its JSON value and read again, is the same document.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-ir/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = morva::fuzz::split_parts(morva::fuzz::as_text(data, size));
  const auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view{}; };
  (void)morva::ir::read_manifest(part(0));
  (void)morva::ir::read_table_of_contents(part(3));

  auto data_document = morva::ir::read_data_document(part(1));
  auto view_document = morva::ir::read_view_document(part(2));
  if (!data_document || !view_document) return 0;
  if (!morva::ir::bind_entry_documents(*data_document, *view_document)) return 0;

  const auto data_again = morva::ir::DataDocument::deserialize(morva::ir::data_document_to_value(*data_document));
  morva::fuzz::check(data_again && *data_again == *data_document, "a loaded data document reads back the same");
  const auto view_again = morva::ir::IrViewDocument::deserialize(morva::ir::view_document_to_value(*view_document));
  morva::fuzz::check(view_again && *view_again == *view_document, "a loaded view document reads back the same");
  return 0;
}
