// The selector parser and printer. What must hold: a parsed selector list, printed, parses again to the same
// list, and printing that gives the same text.
#include <cstdint>
#include <string>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-css/selectors/parser.h"
#include "morva-css/selectors/printer.h"
#include "morva-css/selectors/specificity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto list = morva::css::parse_selector_list(morva::fuzz::as_text(data, size));
  if (!list) return 0;
  (void)morva::css::max_specificity(*list);
  const std::string printed = morva::css::serialize_selector_list(*list);
  const auto again = morva::css::parse_selector_list(printed);
  if (!again) morva::fuzz::fail("a printed selector list parses again", printed, again.error().one_line());
  const std::string reprinted = morva::css::serialize_selector_list(*again);
  morva::fuzz::check(reprinted == printed, "a printed selector list prints the same again", printed, reprinted);
  morva::fuzz::check(*again == *list, "a printed selector list parses to the same list", printed, reprinted);
  return 0;
}
