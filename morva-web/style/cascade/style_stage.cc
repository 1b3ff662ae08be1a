/*
 * Compiles the document's sheets once and gives the one result to both the keyframe export and the
 * cascade, whose figures it returns.
 */
#include "morva-web/style/cascade/style_stage.h"

#include "morva-base/progress.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/animation_export.h"
#include "morva-web/style/sheet/style_sheet.h"

namespace morva::web {

CascadeStats run_style_stage(ViewDocument& document, float viewport_width, float viewport_height) {
  const std::vector<SheetSource> sources = document_sheet_sources(document);
  const StyleSheet sheet = StyleSheet::from_sources(sources, viewport_width, viewport_height);
  document.animations = export_ir_animations(sheet.keyframes);
  CascadeStats stats;
  stats.timed = base::progress_shown("morva-web");
  cascade_live_document(document, sheet, Viewport{viewport_width, viewport_height}, stats);
  // The bound is strict: 1000 styled elements print the line, 999 do not, and nothing prints when
  // progress was not shown.
  if (stats.timed && stats.elements > 999) base::progress_line("morva-web", cascade_detail_line(stats));
  return stats;
}

}  // namespace morva::web
