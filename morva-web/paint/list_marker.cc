/*
 * Builds the marker painted beside a list item: its text, box and style. `list_item_marker`
 * gathers the item's display, ordinal and parent list type, lets `list_marker_text` choose the
 * text, and only when there is one works out a box from the layout geometry. The ordinal is the
 * list's start plus the counted siblings before the item. `ListOrdinals` keeps those counts per
 * list, which spares a caller that passes one in a walk over the siblings for each item.
 */
#include "morva-web/paint/list_marker.h"

#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "morva-web/layout/node_geometry.h"
#include "morva-web/style/cascade/style_table.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Above this a number has no roman numeral (there is no letter for 5,000).
constexpr std::int32_t kLargestRoman = 3999;

std::string decimal_marker(std::int32_t ordinal) {
  std::string text = std::to_string(ordinal);
  text.push_back('.');
  return text;
}

std::string roman_marker(std::int32_t ordinal, bool upper) {
  if (ordinal > kLargestRoman) return decimal_marker(ordinal);
  std::string numeral = upper ? roman_numeral(ordinal) : ascii_lowercase(roman_numeral(ordinal));
  numeral.push_back('.');
  return numeral;
}

std::string alpha_marker(std::int32_t ordinal, char first) {
  // Answered first because the unsigned subtraction below would wrap 0 round to a huge number. An
  // ordinal of 3 gives index 2, two letters past `first`.
  if (ordinal == 0) return "0.";
  const std::uint32_t index = (static_cast<std::uint32_t>(ordinal) - 1u) % 26u;
  std::string text(1, static_cast<char>(first + static_cast<char>(index)));
  text.push_back('.');
  return text;
}

std::string leading_zero_marker(std::int32_t ordinal) {
  std::string text = ordinal >= 0 && ordinal < 10 ? "0" : "";
  text += std::to_string(ordinal);
  text.push_back('.');
  return text;
}

// Whether the item is counted as a list item: any display but inline, or a laid-out item.
bool list_item_mode(const ViewDocument& document, const ViewNode& item) {
  return item.computed_style->display != css::Display::Inline ||
         geometry(document, item.node_id).layout_fragment.has_value();
}

// Whether an `li` child counts towards the ordinals of items in list-item mode.
bool counts_as_list_item(const ViewNode& child) { return child.computed_style->display == css::Display::ListItem; }

// In list-item mode the start is read only from an `ol`, any other parent starting at 1, and only
// `li` siblings displayed as list items count. Otherwise the start comes from the parent's element
// data, and every live `li` before the item counts. In an `ol` starting at 5, an item with two
// list items before it gets 7.
std::int32_t ordinal_of(const ViewDocument& document, const ViewNode& item, ListOrdinals* ordinals) {
  if (!item.parent) return 1;
  const ViewNode* parent = document.node(*item.parent);
  if (parent == nullptr) return 1;
  const bool item_mode = list_item_mode(document, item);
  std::int32_t ordinal = 1;
  if (item_mode) {
    if (parent->tag == TagKind::Ol && parent->element_data) {
      ordinal = static_cast<std::int32_t>(parent->element_data->list_start);
    }
  } else {
    if (!parent->element_data) return 1;
    ordinal = static_cast<std::int32_t>(parent->element_data->list_start);
  }
  // Counting wraps like the 32-bit number it is.
  std::uint32_t count = static_cast<std::uint32_t>(ordinal);
  if (ordinals != nullptr) {
    const ListOrdinals::Before before = ordinals->before(document, *parent, item.node_id);
    count += item_mode ? before.list_items : before.items;
    return static_cast<std::int32_t>(count);
  }
  for (NodeId child_id : parent->children) {
    if (child_id == item.node_id) break;
    const ViewNode* child = document.node(child_id);
    if (child == nullptr || child->tag != TagKind::Li) continue;
    if (!item_mode || counts_as_list_item(*child)) ++count;
  }
  // An item counts itself only through the children before it: the first item shows the start.
  return static_cast<std::int32_t>(count);
}

}  // namespace

// The first question about a list walks its children once and stores for each the totals as they
// stood before it: three list items store 0, 1 and 2. Those counts are not redone later, so the
// children and their displays must stay the same while this object is in use. A child the list
// does not hold gets the full totals, matching the plain walk in `ordinal_of`.
ListOrdinals::Before ListOrdinals::before(const ViewDocument& document, const ViewNode& list, NodeId child) {
  auto [entry, fresh] = totals_.try_emplace(list.node_id);
  Before& total = entry->second;
  if (fresh) {
    for (NodeId child_id : list.children) {
      at_.try_emplace(place(list.node_id, child_id), total);
      const ViewNode* node = document.node(child_id);
      if (node == nullptr || node->tag != TagKind::Li) continue;
      ++total.items;
      if (counts_as_list_item(*node)) ++total.list_items;
    }
  }
  const auto found = at_.find(place(list.node_id, child));
  return found != at_.end() ? found->second : total;
}

std::string roman_numeral(std::int32_t number) {
  static constexpr std::array<std::pair<std::int32_t, std::string_view>, 13> kTable{{
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"},
  }};
  std::string numeral;
  if (number < 1 || number > kLargestRoman) return numeral;
  // Takes the largest value that still fits, so the table must stay in descending order. 1994
  // gives M, CM, XC and IV, leaving 994, 94, 4 and 0.
  for (const auto& [value, letters] : kTable) {
    while (number >= value) {
      numeral += letters;
      number -= value;
    }
  }
  return numeral;
}

std::optional<std::string> list_marker_text(const ListMarkerInput& input) {
  if (input.tag != TagKind::Li) return std::nullopt;
  const bool item_mode = input.display != css::Display::Inline || input.has_fragment;
  // An inline item without a fragment is marked by its parent's list type alone; its list style
  // and custom text are not read.
  if (!item_mode) {
    if (!input.parent_list_type) return std::nullopt;
    if (*input.parent_list_type == ListKind::Unordered) return std::string("\u2022");
    return decimal_marker(input.ordinal);
  }
  // Tested before the custom text, so a style type of none hides that too. An inline item with a
  // fragment also ends here, since its display is not that of a list item.
  if (input.list_style_type == css::ListStyleType::None || input.display != css::Display::ListItem) {
    return std::nullopt;
  }
  if (input.custom_text) return *input.custom_text;
  switch (input.list_style_type) {
    case css::ListStyleType::Disc: return std::string("\u2022");
    case css::ListStyleType::Circle: return std::string("\u25E6");
    case css::ListStyleType::Square: return std::string("\u25AA");
    case css::ListStyleType::Decimal: return decimal_marker(input.ordinal);
    case css::ListStyleType::DecimalLeadingZero: return leading_zero_marker(input.ordinal);
    case css::ListStyleType::LowerAlpha: return alpha_marker(input.ordinal, 'a');
    case css::ListStyleType::UpperAlpha: return alpha_marker(input.ordinal, 'A');
    case css::ListStyleType::LowerRoman: return roman_marker(input.ordinal, false);
    case css::ListStyleType::UpperRoman: return roman_marker(input.ordinal, true);
    case css::ListStyleType::None: break;
  }
  return std::nullopt;
}

std::optional<ListItemMarkerPaint> list_item_marker(const ViewDocument& document, NodeId id,
                                                    const NodeIdMap<LayoutBox>* measured,
                                                    ListOrdinals* ordinals) {
  const ViewNode* item = document.node(id);
  if (item == nullptr) return std::nullopt;
  const css::ComputedStyle& style = item->computed_style;
  ListMarkerInput input;
  input.tag = item->tag.kind();
  input.custom_text = style_table(document).list_item_marker_text(id);
  input.ordinal = ordinal_of(document, *item, ordinals);
  const NodeGeometry& placed = geometry(document, id);
  input.has_fragment = placed.layout_fragment.has_value();
  if (item->parent) {
    if (const ViewNode* parent = document.node(*item->parent); parent != nullptr && parent->element_data) {
      input.parent_list_type = parent->element_data->list_type;
    }
  }
  input.list_style_type = style.list_style_type;
  input.display = style.display;
  std::optional<std::string> text = list_marker_text(input);
  if (!text) return std::nullopt;

  // The anchor: the item's left border edge beside its first line.
  float x = placed.x;
  float y = placed.y;
  float height = placed.height;
  if (placed.layout_fragment) {
    const Fragment& fragment = *placed.layout_fragment;
    x = fragment.border_rect.x;
    y = fragment.content_rect.y;
    height = std::fmax(fragment.content_rect.height, fragment.border_rect.height);
  }
  std::optional<float> content_start;
  // Finds the leftmost edge among the children. One with neither a fragment nor a size is left
  // out, so that its position cannot move the start.
  for (NodeId child_id : item->children) {
    if (!document.contains(child_id)) continue;
    const NodeGeometry& child = geometry(document, child_id);
    std::optional<float> child_x;
    if (child.layout_fragment) {
      child_x = child.layout_fragment->border_rect.x;
    } else if (child.width > 0.0f || child.height > 0.0f) {
      child_x = child.x;
    }
    if (child_x && (!content_start || *child_x < *content_start)) content_start = child_x;
  }
  const float font_size = style.font.size;
  // An estimate that a measured marker width replaces. A 16px font gives a width of 28 and a gap
  // of 4, so the marker's box is 24 wide.
  float width = std::fmax(1.75f * font_size, 12.0f);
  if (measured != nullptr) {
    if (const auto found = measured->find(id); found != measured->end() && found->second.marker_width) {
      width = *found->second.marker_width;
    }
  }
  const float gap = std::fmax(0.25f * font_size, 4.0f);
  if (style.list_style_position == css::ListStylePosition::Outside) {
    // With the item at 0 and its content at 40, the box starts at 0 and is 40 wide less the gap.
    // When the inset does not exceed the gap, the box moves left by the marker's width instead and
    // ends one gap short of the item's edge.
    const float inset = content_start ? std::fmax(*content_start - x, 0.0f) : 0.0f;
    if (inset > gap) {
      width = inset;  // the marker fills the indentation
    } else {
      x -= width;  // the marker hangs left of the item
    }
  }
  // Written as negations so that a NaN size is dropped along with zero and negative ones.
  if (!(height > 0.0f) || !(width - gap > 0.0f)) return std::nullopt;

  ListItemMarkerPaint marker;
  marker.text = std::move(*text);
  marker.rect = {x, y, width - gap, height};
  // The item's own record (or its marker record) is shared, not copied: records are immutable, and a later
  // write to the item's style copies it first, so the marker keeps the style it was built with.
  const css::SharedBox<css::ComputedStyle>& marker_style = style_table(document).list_item_marker_style(id);
  marker.style = marker_style ? marker_style.pointer() : item->computed_style.pointer();
  return marker;
}

}  // namespace morva::web
