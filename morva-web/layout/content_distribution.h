// How free space is shared out among tracks, flex lines and items (justify-content and align-content), and
// where a flex container's lines and items go: the size pass and the placement walk both use them.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/layout/size_pass_output.h"

namespace morva::web {

// Where the first of `count` tracks, lines or items starts and how far apart they are, once `free_space` is
// distributed by justify-content (the flex and grid forms agree).
struct ContentDistribution {
  float start = 0.0f;
  float step = 0.0f;
};
[[nodiscard]] ContentDistribution distribute_content(css::JustifyContent justify, float free_space, float gap,
                                                     std::size_t count);
// align-content as the justify-content keyword that distributes the same way; none for stretch.
[[nodiscard]] std::optional<css::JustifyContent> as_justify_content(css::AlignContent align);

// Distributes a flex container's lines along the cross axis and each line's items along the main axis; one
// placement per item, in line order and item order, relative to the container's content box.
[[nodiscard]] std::vector<ItemPlacement> place_flex_lines(const FlexLayout& layout);

}  // namespace morva::web
