/*
 * Joins the rows of the property families into one list, and builds the name lookup table from the
 * handlers held in the shared property registry.
 */
#include "morva-web/style/apply/appliers.h"

#include <span>

#include "morva-web/style/apply/families.h"
#include "morva-web/style/values/registry.h"

namespace morva::web {

std::vector<NamedApplier> family_appliers() {
  std::vector<NamedApplier> appliers;
  for (const std::span<const NamedApplier> family :
       {box_appliers(), border_appliers(), table_appliers(), color_appliers(), background_appliers(),
        font_appliers(), text_appliers(), flex_appliers(), transform_appliers(), animation_appliers(),
        effects_appliers(), interaction_appliers(), scroll_appliers(), columns_appliers(), content_appliers()}) {
    appliers.insert(appliers.end(), family.begin(), family.end());
  }
  return appliers;
}

// The table is built on the first call and kept, so handlers registered after that would not be
// found.
const ApplyTable& property_appliers() {
  static const ApplyTable table = [] {
    std::vector<NamedApplier> appliers;
    for (const auto& [name, entry] : shared_property_registry().properties) {
      // Properties without a handler get no slot, so looking them up yields null.
      if (entry.apply != nullptr) appliers.push_back({name, entry.apply});
    }
    return ApplyTable(std::move(appliers));
  }();
  return table;
}

}  // namespace morva::web
