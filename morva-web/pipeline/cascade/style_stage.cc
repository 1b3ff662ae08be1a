// The style stage of the document pipeline: the document's sheets compiled into one style sheet, its
// keyframes exported, and the cascade run over the live tree.
#include <iostream>

#include "morva-web/model/view_document/view_document.h"
#include "morva-web/output/animation_export.h"
#include "morva-web/pipeline/cascade/cascade_pass.h"
#include "morva-web/pipeline/stylesheet/style_sheet.h"

namespace morva::web {

CascadeStats ViewDocument::run_style_stage(float viewport_width, float viewport_height) {
  const std::vector<SheetSource> sources = document_sheet_sources(*this);
  const StyleSheet sheet = StyleSheet::from_sources(sources, viewport_width, viewport_height);
  animations = export_ir_animations(sheet.keyframes);
  CascadeStats stats;
  cascade_live_document(*this, sheet, Viewport{viewport_width, viewport_height}, stats);
  if (stats.elements > 999) std::cerr << cascade_detail_line(stats) << '\n';
  return stats;
}

}  // namespace morva::web
