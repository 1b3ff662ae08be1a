// The whole pipeline on one page: HTML with its inline style sheets and style attributes built into a document,
// cascaded, laid out at 800x600 and painted into the command list frame painting replays. Text is measured with
// fixed metrics, so a run needs no fonts. Inputs above 16 KiB are skipped: layout is meant to be fuzzed, not
// the time a huge page takes.
//
// What must hold: every laid-out box (node geometry, layout fragments, text fragments, the layout's box
// rectangles), in the page and in the static documents of its inline frames, has finite coordinates; and in the
// command list, the page's and every nested frame's, each push or begin is closed by the matching pop or end of
// the same node, innermost first, with nothing left open at the end. The layout snapshot and the box lines the
// layout tool prints are written for every input and are valid UTF-8, whatever bytes the page held.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-base/utf8.h"
#include "morva-web/layout/layout_snapshot.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/paint_commands.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

using morva::fuzz::check;
using morva::fuzz::fail;
using morva::web::WebPaintCommand;
using morva::web::WebPaintCommandType;

constexpr std::size_t kMaxInput = 16 * 1024;

bool finite(const morva::base::Rect& rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

// Stops with `what` and the node's id unless `holds`; the label is only written on failure.
void check_node(bool holds, std::string_view what, const morva::web::ViewNode& node) {
  if (!holds) fail(what, "node " + std::to_string(node.node_id));
}

void check_geometry(const morva::web::ViewDocument& document, const morva::web::PaintTable& paint) {
  for (const auto& [id, node] : document.nodes) {
    const morva::web::NodeGeometry& placed = morva::web::geometry(document, id);
    check_node(finite({placed.x, placed.y, placed.width, placed.height}), "a box has finite coordinates", node);
    check_node(std::isfinite(placed.sticky_translate_x) && std::isfinite(placed.sticky_translate_y),
               "a sticky translation is finite", node);
    if (const auto& fragment = placed.layout_fragment) {
      check_node(finite(fragment->border_rect) && finite(fragment->padding_rect) &&
                     finite(fragment->content_rect) && finite(fragment->margin_rect) &&
                     finite(fragment->scrollable_overflow),
                 "a layout fragment has finite rectangles", node);
    }
    for (const auto* runs : {&placed.text_fragments, &paint.text_paint_runs(id)}) {
      for (const auto& text : *runs) {
        check_node(std::isfinite(text.x) && std::isfinite(text.y) && std::isfinite(text.width) &&
                       std::isfinite(text.space_before),
                   "a text fragment has finite coordinates", node);
      }
    }
    if (const auto* frame = node.iframe_document.get()) {
      if (const auto* fixed = std::get_if<morva::web::IframeDocument::Static>(&frame->value)) {
        const morva::web::NodePaint* row = paint.find(id);
        if (fixed->document && row != nullptr && row->frame) check_geometry(*fixed->document, *row->frame);
      }
    }
  }
}

// The command that closes what `type` opens, or `type` itself when it opens nothing.
WebPaintCommandType closer_of(WebPaintCommandType type) {
  switch (type) {
    case WebPaintCommandType::BeginNode: return WebPaintCommandType::EndNode;
    case WebPaintCommandType::PushOpacity: return WebPaintCommandType::PopOpacity;
    case WebPaintCommandType::PushTransform: return WebPaintCommandType::PopTransform;
    case WebPaintCommandType::PushClipPath: return WebPaintCommandType::PopClipPath;
    case WebPaintCommandType::PushOverflowClip: return WebPaintCommandType::PopOverflowClip;
    case WebPaintCommandType::BeginScrollContainer: return WebPaintCommandType::EndScrollContainer;
    default: return type;
  }
}

void check_commands(const morva::web::PaintStream& stream) {
  check(stream.commands != nullptr, "a built stream has its command list");
  std::vector<const WebPaintCommand*> open;
  for (const WebPaintCommand& command : *stream.commands) {
    const WebPaintCommandType type = command.type();
    if (morva::web::is_closing_command(type)) {
      if (open.empty()) fail("a pop closes something", morva::web::variant_name(type));
      const WebPaintCommand& opener = *open.back();
      check(closer_of(opener.type()) == type, "a pop closes the innermost push",
            morva::web::variant_name(opener.type()), morva::web::variant_name(type));
      if (opener.node_id != command.node_id) {
        fail("a pop belongs to the node of its push", std::to_string(opener.node_id),
             std::to_string(command.node_id));
      }
      open.pop_back();
    } else if (closer_of(type) != type) {
      open.push_back(&command);
    }
    if (const auto* frame = morva::web::command_as<morva::web::paint_command::Iframe>(command)) {
      check(frame->get().stream != nullptr, "a frame command carries the frame's stream");
      check_commands(*frame->get().stream);
    }
  }
  if (!open.empty()) fail("every push has its pop", morva::web::variant_name(open.back()->type()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  static const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  auto built = morva::web::process_top_level_document(morva::fuzz::as_text(data, size), morva::web::FetchedTexts{},
                                                      {800.0f, 600.0f}, measurer);
  check_geometry(built.document, built.paint);
  for (const auto& [id, rect] : built.layout.box_rects) {
    if (!finite(rect)) fail("a box rectangle of the layout is finite", std::to_string(id));
  }
  const morva::web::PaintOutput painted = morva::web::build_paint_output(built.document, built.paint, {});
  check_commands(painted.stream);
  const std::string snapshot =
      morva::web::export_document_json(morva::web::build_export_document(built.document));
  check(morva::base::is_valid_utf8(snapshot), "the layout snapshot is valid UTF-8");
  check(morva::base::is_valid_utf8(morva::web::export_box_lines(built.document)), "the box lines are valid UTF-8");
  return 0;
}
