/*
 * Expands the header's property list into a constant table indexed by enumerator value; the
 * accessors each read one field of a row, and the lookup by name scans the rows in order.
 */
#include "morva-scene/animation/animatable_property.h"

namespace morva::scene {
namespace {

struct Row {
  std::string_view member;
  std::string_view css;
  std::string_view listed;
  bool layout;
  bool inherited;
};

// The enum expands the same list, which keeps row and identifier aligned. The count must match the
// list: extra rows fail to compile, missing ones stay empty.
constexpr std::array<Row, kAnimatablePropertyCount> kRows = {{
#define MORVA_ANIMATABLE_ROW(member, css, listed, layout, inherited) {#member, css, listed, layout, inherited},
    MORVA_ANIMATABLE_PROPERTIES(MORVA_ANIMATABLE_ROW)
#undef MORVA_ANIMATABLE_ROW
}};

const Row& row(AnimatableProperty property) { return kRows[static_cast<std::size_t>(property)]; }

}  // namespace

std::string_view css_property_name(AnimatableProperty property) { return row(property).css; }
std::string_view display_name(AnimatableProperty property) { return row(property).member; }
bool is_layout_property(AnimatableProperty property) { return row(property).layout; }
bool can_be_listed(AnimatableProperty property) { return !row(property).listed.empty(); }
bool is_inherited_property(AnimatableProperty property) { return row(property).inherited; }

// Keyframe-only rows have an empty listed name, so without the first test "" would return
// TranslateX. "transform" yields Transform.
std::optional<AnimatableProperty> transition_property_named(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const AnimatableProperty property : kAnimatableProperties) {
    if (row(property).listed == name) return property;
  }
  return std::nullopt;
}

bool compare_by_display(AnimatableProperty a, AnimatableProperty b) { return display_name(a) < display_name(b); }

}  // namespace morva::scene
