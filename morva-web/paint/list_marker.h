// List item markers: the bullet or number painted beside a list item, its text and its box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "morva-css/computed_style.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/paint/paint_records.h"

namespace morva::web {

// What the marker text depends on.
struct ListMarkerInput {
  TagKind tag = TagKind::Unknown;
  std::optional<std::string> custom_text;  // the marker text the cascade set, used as it stands
  std::int32_t ordinal = 1;
  bool has_fragment = false;
  std::optional<ListKind> parent_list_type;
  css::ListStyleType list_style_type = css::ListStyleType::Disc;
  css::Display display = css::Display::ListItem;
};

// The upper-case roman numeral of a number from 1 to 3,999; empty below 1. Numbers above 3,999 have no roman
// numeral here: the marker shows them in decimal instead (a page's list start can be two thousand million).
[[nodiscard]] std::string roman_numeral(std::int32_t number);

// The marker text of a list item, or none when it shows no marker.
[[nodiscard]] std::optional<std::string> list_marker_text(const ListMarkerInput& input);

// The `li` children before each child of a list, counted in one walk over the list's children the first time
// one of its items is asked about, so that numbering every item of a long list stays linear. It holds counts
// of one state of the document: build a fresh one after the tree, tags or displays change.
class ListOrdinals {
 public:
  struct Before {
    std::uint32_t items = 0;       // every `li` child before it
    std::uint32_t list_items = 0;  // those displayed as list items
  };
  // The counts before `child` among the children of `list`; the whole list's when `child` is not one of them.
  [[nodiscard]] Before before(const ViewDocument& document, const ViewNode& list, NodeId child);

 private:
  // A child's place in one list: the list's id in the high half, the child's in the low.
  struct PlaceHash {
    [[nodiscard]] std::uint64_t operator()(std::uint64_t place) const { return place; }
  };
  static std::uint64_t place(NodeId list, NodeId child) {
    return (static_cast<std::uint64_t>(list) << 32) | static_cast<std::uint64_t>(child);
  }
  ChunkedMap<std::uint64_t, Before, PlaceHash> at_;  // by list and child, at the child's first place in it
  NodeIdMap<Before> totals_;                         // by list: every child counted
};

// The marker of a live `li`: its text, the box it is painted in and its style; none when it has none.
// `measured` is the size pass's box records, whose marker widths replace the default one. `ordinals`, when
// given, counts the item's list once for all its items.
[[nodiscard]] std::optional<ListItemMarkerPaint> list_item_marker(
    const ViewDocument& document, NodeId id, const NodeIdMap<LayoutBox>* measured,
    ListOrdinals* ordinals = nullptr);

}  // namespace morva::web
