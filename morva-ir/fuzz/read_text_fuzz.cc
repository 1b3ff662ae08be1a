// View and data documents read straight from their text. Input: one byte that picks the document (even a view
// document, odd a data document), then the text. What must hold: reading never crashes, and a UTF-8 text (what
// the readers' callers hand them) that parses as JSON with no key repeated in any object reads to the same
// document as its parsed value does, or fails there too.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-base/json/text.h"
#include "morva-base/utf8.h"
#include "morva-ir/data_document.h"
#include "morva-ir/view_document.h"

namespace {

using morva::base::json::Json;

template <class Document>
void agree(std::string_view text) {
  const auto from_text = Document::read_text(text);
  if (!morva::base::is_valid_utf8(text)) return;
  const auto kept = morva::base::json::parse_json_text(text, morva::base::json::RepeatedKeys::Keep);
  if (!kept) {
    morva::fuzz::check(!from_text, "text the JSON parser refuses is refused");
    return;
  }
  if (morva::base::json::has_repeated_key(*kept)) return;
  const auto from_value = Document::deserialize(*kept);
  morva::fuzz::check(from_text.has_value() == from_value.has_value(), "text and value readers agree on success",
                     from_text ? "" : from_text.error().display(), from_value ? "" : from_value.error().message());
  if (from_text && from_value) morva::fuzz::check(*from_text == *from_value, "text and value readers agree");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = morva::fuzz::as_text(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    agree<morva::ir::IrViewDocument>(text);
  } else {
    agree<morva::ir::DataDocument>(text);
  }
  return 0;
}
