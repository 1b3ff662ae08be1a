// A page through the whole-document pipeline (parse, cascade, layout) measured with the fixed-advance text
// measurer (every character 8 px wide, lines 16 px tall), and the border boxes of its elements by id.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "morva-base/geometry.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::base {

inline void PrintTo(const Rect& rect, std::ostream* out) { *out << rect.debug_form(); }

}  // namespace morva::base

namespace morva::web::testing {

class LaidOutPage {
 public:
  explicit LaidOutPage(std::string_view html, ViewportSize viewport = {800.0f, 600.0f})
      : built_(process_top_level_document(html, FetchedTexts{}, viewport, measurer())) {}

  // The border box of the element whose id attribute is `id`.
  [[nodiscard]] Rect box(const std::string& id) const {
    const NodeGeometry& placed = geometry(built_.document, node(id));
    return {placed.x, placed.y, placed.width, placed.height};
  }
  [[nodiscard]] NodeId node(const std::string& id) const { return built_.document.id_index.at(id); }
  [[nodiscard]] const ViewDocument& document() const { return built_.document; }
  [[nodiscard]] ViewDocument& document() { return built_.document; }

 private:
  static const FixedAdvanceTextMeasurer& measurer() {
    static const FixedAdvanceTextMeasurer kMeasurer;
    return kMeasurer;
  }

  DocumentPipelineOutput built_;
};

}  // namespace morva::web::testing
