// The runs of a line put into visual order for right-to-left and mixed-direction text. The embedding levels
// come from the Unicode Bidirectional Algorithm (UAX #9) over a text that stands for the line; runs move whole,
// never split.
#pragma once

#include <cstdint>

#include "morva-web/layout/inline/line_flow.h"

namespace morva::web {

// Reorders the line's runs (given in logical order) by rule L2 over their levels, with `paragraph_level` 0 for
// ltr and 1 for rtl, and lays them out again from the line's smallest x. A line whose order does not change is
// left as it is. The line's marks stand between the runs where their place in the text puts them: each is a
// neutral object there, whose level says which side of the space before it it stands on and which way it faces.
void resolve_bidi_runs(PositionedLine& line, std::uint8_t paragraph_level);

}  // namespace morva::web
