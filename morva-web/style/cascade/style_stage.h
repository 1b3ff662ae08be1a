// The style stage of the document pipeline: the document's sheets compiled into one style sheet, its keyframes
// exported, and the cascade run over the live tree.
#pragma once

#include "morva-web/style/cascade/cascade_pass.h"

namespace morva::web {

class ViewDocument;

// Compiles the document's sheets (element sheets in tree order, then adopted ones) for the viewport given in
// CSS px, replaces the document's `animations` with their keyframes, and styles every node of the live tree:
// computed styles, custom properties, interaction rules, responsive overrides, list markers and generated
// content. Prints the cascade detail line on standard error when more than 999 elements were styled. Returns
// the run's figures.
CascadeStats run_style_stage(ViewDocument& document, float viewport_width, float viewport_height);

}  // namespace morva::web
