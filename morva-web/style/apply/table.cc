// The table family: border collapsing and spacing, the caption side and the table layout algorithm.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/apply/value_kinds.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

void border_collapse(Application& a) {
  keyword_or(a, a.style.border_collapse, css::BorderCollapse::Separate);
}

// One border-spacing item: a number ending in "px", read after trimming.
std::optional<float> spacing_px(std::string_view item) {
  // Only px is read from text: "4px" gives 4, "1em" gives nothing.
  return number_before_suffix(trim_white_space(item), "px");
}

void border_spacing(Application& a) {
  if (const auto* length = a.value.get_if<css::Length>()) {
    // One length serves both axes, and here other units are converted as well.
    const float px = a.length_in_px(*length);
    a.style.border_spacing = {px, px};
    return;
  }
  const std::string* text = a.keyword();
  if (!text) return;
  const std::vector<std::string_view> items = split_top_level_whitespace(*text);
  const std::size_t count = items.size();
  // No item or more than two leaves the earlier spacing in place.
  if (count == 0 || count > 2) return;
  const auto horizontal = spacing_px(items[0]);
  // "4px" gives {4, 4}; "4px 2px" gives 4 horizontally and 2 vertically.
  const auto vertical = count == 2 ? spacing_px(items[1]) : horizontal;
  // Both parts must read. With "4px 1em" neither is stored, so the pair is never half updated.
  if (horizontal && vertical) a.style.border_spacing = {*horizontal, *vertical};
}

void caption_side(Application& a) { keyword_or(a, a.style.caption_side, css::CaptionSide::Top); }
void table_layout(Application& a) { keyword_or(a, a.style.table_layout, css::TableLayout::Auto); }

constexpr NamedApplier kAppliers[] = {
    {"border-collapse", border_collapse},
    {"border-spacing", border_spacing},
    {"caption-side", caption_side},
    {"table-layout", table_layout},
};

}  // namespace

// The table is a constant with static storage, so the span does not dangle.
std::span<const NamedApplier> table_appliers() { return kAppliers; }

}  // namespace morva::web
