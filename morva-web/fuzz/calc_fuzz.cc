// The length, percentage, calc() and clamp() readers. What must hold: a value read and written back as CSS text
// reads again, and writing that gives the same text (infinities are written as the largest finite float, so
// the text, not the value, is what settles); a calc() tree is never deeper than the limit its walkers rely on.
#include <cstdint>
#include <string>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-web/style/sheet/declaration.h"
#include "morva-web/style/values/calc.h"

namespace {

using morva::web::PropertyValue;
using morva::fuzz::check;

using Reader = std::optional<PropertyValue> (*)(std::string_view);

void check_tree_depth(const PropertyValue& value) {
  if (const auto* calc = value.get_if<PropertyValue::Calc>()) {
    check(calc->tree.depth() <= morva::web::CalcNode::kMaxCalcDepth, "a calc() tree stays within its depth");
  }
}

// `read` is the reader that takes the written form back: a calc() simplified to one length or percentage
// is written as that length or percentage.
void check_round_trip(Reader read, const PropertyValue& value, std::string_view what) {
  check_tree_depth(value);
  const std::string written = morva::web::serialize_property_value(value);
  const auto again = read(written);
  if (!again) morva::fuzz::fail(what, written, "(does not read back)");
  const std::string rewritten = morva::web::serialize_property_value(*again);
  check(rewritten == written, what, written, rewritten);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = morva::fuzz::as_text(data, size);
  if (const auto value = morva::web::parse_length_percentage(input)) {
    check_round_trip(morva::web::read_length_percentage, *value, "a length or calc() reads back as written");
  }
  if (const auto value = morva::web::read_length_percentage(input)) check_tree_depth(*value);
  if (const auto value = morva::web::parse_clamp(input)) {
    check_round_trip(morva::web::parse_clamp, *value, "a clamp() reads back as written");
  }
  (void)morva::web::parse_percentage(input);
  return 0;
}
