// The background family: image layers (background_image.h), their sizes, repeats and positions
// (background_layers.h), and the painting and positioning boxes. background-color reads the colour set so far
// and lives with the colours.
#include <span>
#include <string>

#include "morva-web/style/apply/background_image.h"
#include "morva-web/style/apply/background_layers.h"
#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/value_kinds.h"

namespace morva::web {
namespace {

void background_image(Application& a) { apply_background_image(a.style, a.value); }
void background_size(Application& a) { apply_background_size(a.style, a.value, a.font_size, a.viewport); }
void background_repeat(Application& a) { apply_background_repeat(a.style, a.value); }
void background_position(Application& a) { apply_background_position(a.style, a.value, a.font_size, a.viewport); }

// background-clip and background-origin: only their own keywords change the field.
void background_clip(Application& a) {
  if (const std::string* text = a.keyword()) {
    if (const auto clip = css_keyword<css::BackgroundClip>(*text)) a.style.background_clip = *clip;
  }
}
void background_origin(Application& a) {
  if (const std::string* text = a.keyword()) {
    if (const auto origin = css_keyword<css::BackgroundOrigin>(*text)) a.style.background_origin = *origin;
  }
}

constexpr NamedApplier kAppliers[] = {
    {"background-image", background_image},
    {"background-size", background_size},
    {"background-repeat", background_repeat},
    {"background-position", background_position},
    {"background-clip", background_clip},
    {"-webkit-background-clip", background_clip},
    {"background-origin", background_origin},
};

}  // namespace

std::span<const NamedApplier> background_appliers() { return kAppliers; }

}  // namespace morva::web
