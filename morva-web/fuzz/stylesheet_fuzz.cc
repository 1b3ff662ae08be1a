// The style-sheet parser: rule lists with nesting, "@media", "@layer", "@supports", "@container", "@font-face",
// "@keyframes" and "@property", selectors and declaration blocks, built into a sheet for an 800x600 viewport.
// Input: the sheet text, then (after a NUL) an optional media attribute. What must hold: the candidate index
// names every rule once, in ascending order; each rule's layer has a rank; each rule's specificity is that of
// its selectors; each rule's media condition is among the sheet's distinct conditions unless it is trivial.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-css/selectors/specificity.h"
#include "morva-web/style/sheet/style_sheet.h"

namespace {

using morva::fuzz::check;

void check_ascending(const std::vector<std::uint32_t>& list, std::size_t rule_count, std::vector<int>& seen) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    check(list[i] < rule_count, "the index names existing rules");
    check(i == 0 || list[i - 1] < list[i], "index lists are ascending");
    ++seen[list[i]];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = morva::fuzz::split_parts(morva::fuzz::as_text(data, size));
  std::vector<morva::web::SheetSource> sources(1);
  sources[0].text = std::string(parts[0]);
  if (parts.size() > 1) sources[0].media = std::string(parts[1]);
  const auto sheet = morva::web::StyleSheet::from_sources(sources, 800.0f, 600.0f);

  const std::size_t count = sheet.rules.size();
  std::vector<int> seen(count, 0);
  check_ascending(sheet.rule_index.universal, count, seen);
  for (const auto* map : {&sheet.rule_index.by_id, &sheet.rule_index.by_class, &sheet.rule_index.by_tag}) {
    for (const auto& [key, list] : *map) check_ascending(list, count, seen);
  }
  check(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }), "every rule is indexed once");

  for (const auto& rule : sheet.rules) {
    check(rule.layer < sheet.layer_order.size(), "every rule's layer has a rank");
    check(rule.declarations != nullptr, "every rule has its declarations");
    check(rule.specificity == morva::css::max_specificity(rule.parsed_selectors).packed(),
          "a rule's specificity is its selectors' largest");
    if (!rule.media.is_trivial()) {
      check(std::find(sheet.media_conditions.begin(), sheet.media_conditions.end(), rule.media) !=
                sheet.media_conditions.end(),
            "a rule's media condition is among the sheet's");
    }
  }
  return 0;
}
