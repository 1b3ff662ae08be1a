// The one name -> applier table of style resolution: every property the engine applies, by its exact name,
// gathered from the property families (families.h) into the registry (registry.h), which checks that each
// name it lists has at most one applier.
#pragma once

#include <string_view>
#include <vector>

#include "morva-web/style/apply/application.h"

namespace morva::web {

// The logger of the unknown-property warning.
inline constexpr std::string_view kApplyLogger = "morva_web::pipeline::resolve::apply";
// The logger of the mask properties that are accepted but not read.
inline constexpr std::string_view kMaskLogger = "morva_web::pipeline::resolve::apply::effects";

// Every family's appliers, family after family, as the families list them.
[[nodiscard]] std::vector<NamedApplier> family_appliers();

// The appliers of the shared registry's properties by name; built on the first call.
[[nodiscard]] const ApplyTable& property_appliers();

}  // namespace morva::web
