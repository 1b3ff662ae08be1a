// The appliers of each property family, by property name. Only the name -> applier table (appliers.h) reads
// them; each file of this folder named after a family holds that family's appliers.
#pragma once

#include <span>

#include "morva-web/style/apply/application.h"

namespace morva::web {

[[nodiscard]] std::span<const NamedApplier> animation_appliers();
[[nodiscard]] std::span<const NamedApplier> background_appliers();
[[nodiscard]] std::span<const NamedApplier> border_appliers();
[[nodiscard]] std::span<const NamedApplier> box_appliers();
[[nodiscard]] std::span<const NamedApplier> color_appliers();
[[nodiscard]] std::span<const NamedApplier> columns_appliers();
[[nodiscard]] std::span<const NamedApplier> content_appliers();
[[nodiscard]] std::span<const NamedApplier> effects_appliers();
[[nodiscard]] std::span<const NamedApplier> flex_appliers();
[[nodiscard]] std::span<const NamedApplier> font_appliers();
[[nodiscard]] std::span<const NamedApplier> interaction_appliers();
[[nodiscard]] std::span<const NamedApplier> scroll_appliers();
[[nodiscard]] std::span<const NamedApplier> table_appliers();
[[nodiscard]] std::span<const NamedApplier> text_appliers();
[[nodiscard]] std::span<const NamedApplier> transform_appliers();

}  // namespace morva::web
