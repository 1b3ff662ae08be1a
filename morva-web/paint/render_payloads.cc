#include "morva-web/paint/render_payloads.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "morva-base/log.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/replaced/replaced.h"
#include "morva-web/paint/form_control_geometry.h"
#include "morva-web/paint/list_marker.h"
#include "morva-web/paint/replaced_paint.h"

namespace morva::web {
namespace {

bool is_form_control_tag(TagKind tag) {
  return tag == TagKind::Input || tag == TagKind::Textarea || tag == TagKind::Select || tag == TagKind::Button ||
         tag == TagKind::Meter || tag == TagKind::Progress;
}

bool is_table_part(TagKind tag) {
  return tag == TagKind::Table || tag == TagKind::Thead || tag == TagKind::Tbody || tag == TagKind::Tfoot ||
         tag == TagKind::Caption || tag == TagKind::Colgroup || tag == TagKind::Col;
}

bool clips_gradient_to_text(const ViewNode& node) {
  const css::ComputedStyle& style = node.computed_style;
  return style.background_clip == css::BackgroundClip::Text && !style.background_image.empty();
}

// The first ancestor that clips its background gradient to text, and the area the gradient is painted in.
std::optional<std::pair<TextGradientArea, std::vector<css::BackgroundImage>>> text_gradient(
    const ViewDocument& document, const ViewNode& text) {
  std::optional<NodeId> at = text.parent;
  while (at) {
    const ViewNode* ancestor = document.node(*at);
    if (ancestor == nullptr) return std::nullopt;
    if (clips_gradient_to_text(*ancestor)) {
      const css::ComputedStyle& style = ancestor->computed_style;
      const NodeGeometry& placed = geometry(document, *at);
      Rect rect{placed.x, placed.y, placed.width, placed.height};
      if (const Fragment* fragment = placed.layout_fragment ? &*placed.layout_fragment : nullptr) {
        switch (style.background_origin) {
          case css::BackgroundOrigin::BorderBox: rect = fragment->border_rect; break;
          case css::BackgroundOrigin::PaddingBox: rect = fragment->padding_rect; break;
          case css::BackgroundOrigin::ContentBox: rect = fragment->content_rect; break;
        }
      }
      return std::pair{TextGradientArea{ancestor->node_id, rect}, style.background_image};
    }
    at = ancestor->parent;
  }
  return std::nullopt;
}

// Whether any node a text could take its gradient from exists: most documents have none, and then no text
// needs its ancestors searched.
bool any_text_gradient_source(const ViewDocument& document) {
  for (const auto& [id, node] : document.nodes) {
    if (!node.kind.is_text() && clips_gradient_to_text(node)) return true;
  }
  return false;
}

// The payload of a node without its paragraph flow. `text_gradients` false says no ancestor of any text clips
// a gradient to it.
RenderPayload base_payload(const ViewDocument& document, const PaintTable& paint, const ViewNode& node,
                           ListOrdinals& ordinals, bool text_gradients = true) {
  RenderPayload payload;
  payload.node_id = node.node_id;
  if (node.kind.is_text()) {
    payload.render_kind = RenderKind::TextRun;
    if (text_gradients) payload.text_gradient = text_gradient(document, node);
    return payload;
  }
  if (node.kind.is_comment()) return payload;
  const TagKind tag = node.tag.kind();
  if (tag == TagKind::P) {
    payload.render_kind = RenderKind::Paragraph;
  } else if (tag == TagKind::A) {
    payload.render_kind = node.attributes.contains("href") ? RenderKind::LinkRegion : RenderKind::Box;
  } else if (tag == TagKind::Ul || tag == TagKind::Ol) {
    payload.render_kind = RenderKind::List;
  } else if (tag == TagKind::Li) {
    payload.list_item_marker_paint = list_item_marker(document, node.node_id, nullptr, &ordinals);
    payload.render_kind = payload.list_item_marker_paint ? RenderKind::ListItem : default_render_kind(node);
  } else if (is_table_part(tag)) {
    payload.render_kind = RenderKind::Table;
  } else if (tag == TagKind::Tr) {
    payload.render_kind = RenderKind::TableRow;
  } else if (tag == TagKind::Th || tag == TagKind::Td) {
    payload.render_kind = RenderKind::TableCell;
  } else if (is_form_control_tag(tag)) {
    form_control_geometry(document, paint.find(node.node_id), node, payload);
  } else if (tag == TagKind::Img || tag == TagKind::Svg || tag == TagKind::Video) {
    replaced_payload(node, geometry(document, node.node_id), payload);
  } else if (tag == TagKind::Canvas) {
    payload.render_kind = default_render_kind(node);
    replaced_payload(node, geometry(document, node.node_id), payload);
  } else {
    payload.render_kind = default_render_kind(node);
  }
  return payload;
}

// What a paragraph needs to know of an image among its descendants: its render kind and drawn rectangle.
struct AtomicView {
  RenderKind render_kind = RenderKind::None;
  const ReplacedPaintGeometry* replaced_paint = nullptr;
};
using AtomicLookup = std::function<AtomicView(const ViewNode&)>;

ParagraphFlowPaint paragraph_flow(const ViewDocument& document, const PaintTable& paint, const ViewNode& paragraph,
                                  const AtomicLookup& atomic_of) {
  ParagraphFlowPaint flow;
  const GeometryTable& placed = geometry_table(document);
  const NodeGeometry& own = placed[paragraph.node_id];
  flow.content_rect =
      own.layout_fragment ? own.layout_fragment->content_rect : Rect{own.x, own.y, own.width, own.height};
  const float origin_x = flow.content_rect.x;
  const float origin_y = flow.content_rect.y;

  std::vector<NodeId> stack(paragraph.children.rbegin(), paragraph.children.rend());
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    const ViewNode* node = document.node(id);
    if (node == nullptr) continue;
    stack.insert(stack.end(), node->children.rbegin(), node->children.rend());
    if (node->kind.is_text()) {
      const std::vector<PositionedTextFragment>& runs = paint.text_paint_runs(id);
      const NodeGeometry& text = placed[id];
      const std::vector<PositionedTextFragment>& items = runs.empty() ? text.text_fragments : runs;
      const float node_x = text.layout_fragment ? text.layout_fragment->border_rect.x : text.x;
      const float node_y = text.layout_fragment ? text.layout_fragment->border_rect.y : text.y;
      for (const PositionedTextFragment& item : items) {
        PositionedTextFragment fragment = item;
        fragment.x = node_x + item.x - origin_x;
        fragment.y = node_y + item.y - origin_y;
        flow.text_runs.push_back({id, 0, std::move(fragment)});
      }
      continue;
    }
    const AtomicView atomic = atomic_of(*node);
    if (atomic.render_kind != RenderKind::Image) continue;
    Rect rect;
    if (atomic.replaced_paint != nullptr) {
      rect = atomic.replaced_paint->rect;
    } else if (placed[id].layout_fragment) {
      rect = placed[id].layout_fragment->content_rect;
    } else {
      continue;
    }
    rect.x -= origin_x;
    rect.y -= origin_y;
    flow.atomic_items.push_back({id, 0, rect, ParagraphAtomicKind::Image});
  }

  // Lines are told apart by their tops: tops within half a pixel of each other share a line.
  std::vector<float> tops;
  tops.reserve(flow.text_runs.size() + flow.atomic_items.size());
  for (const ParagraphTextRunPaint& run : flow.text_runs) tops.push_back(run.fragment.y);
  for (const ParagraphAtomicPaint& item : flow.atomic_items) tops.push_back(item.rect.y);
  std::ranges::sort(tops, [](float a, float b) { return std::strong_order(a, b) < 0; });
  std::vector<float> kept;
  for (float top : tops) {
    if (kept.empty() || std::fabs(top - kept.back()) > 0.5f) kept.push_back(top);
  }
  // The first line whose top is within half a pixel. The tops are sorted and more than half a pixel apart, so
  // for a finite y the search starts a pixel above it and looks at a few tops only: a paragraph of many lines
  // costs no more per run than one of few.
  const auto first_finite = std::ranges::find_if(kept, [](float top) { return std::isfinite(top); });
  const auto end_finite = std::find_if(first_finite, kept.end(), [](float top) { return !std::isfinite(top); });
  // (No top is within half a pixel of an infinite or NaN y: such a run goes on the first line.)
  const auto line_of = [&](float y) -> std::size_t {
    if (!std::isfinite(y)) return 0;
    for (auto at = std::lower_bound(first_finite, end_finite, y - 1.0f); at != end_finite && *at <= y + 1.0f; ++at) {
      if (std::fabs(*at - y) <= 0.5f) return static_cast<std::size_t>(at - kept.begin());
    }
    return 0;
  };
  std::optional<std::size_t> last_line;
  const auto note = [&](std::size_t line) { last_line = std::max(last_line.value_or(0), line); };
  for (ParagraphTextRunPaint& run : flow.text_runs) note(run.line_index = line_of(run.fragment.y));
  for (ParagraphAtomicPaint& item : flow.atomic_items) note(item.line_index = line_of(item.rect.y));
  flow.line_count = last_line ? *last_line + 1 : 0;
  return flow;
}

struct Violation {
  NodeId node_id = 0;
  std::string_view message;
};

void collect_violations(const ViewNode& node, const RenderPayload& payload, std::vector<Violation>& out) {
  if (payload.render_kind == RenderKind::Image) {
    if (!payload.replaced_paint_source) {
      out.push_back({node.node_id, "image payload did not populate replaced_paint_source"});
    }
    if (!payload.replaced_paint) out.push_back({node.node_id, "image payload did not populate replaced_paint"});
  }
  if (node.tag == TagKind::P && payload.render_kind == RenderKind::Paragraph && !payload.paragraph_flow_paint) {
    out.push_back({node.node_id, "paragraph payload did not populate paragraph_flow_paint"});
  }
  if (node.tag == TagKind::Li && payload.render_kind == RenderKind::ListItem && !payload.list_item_marker_paint) {
    out.push_back({node.node_id, "list item payload did not populate list_item_marker_paint"});
  }
}

// The text a control's current record shows that the user is editing: a caret or selection, or real text.
bool holds_edited_text(const ElementTextPaint& paint) {
  return paint.caret || paint.selection || (!paint.is_placeholder && !paint.text.empty());
}

// The shown text carries over what layout does not know: edited text, the caret, the selection, focus.
Boxed<ElementTextPaint> merge_element_text(const ViewNode& node, const ElementTextPaint* current,
                                           std::optional<ElementTextPaint> fresh) {
  const TagKind tag = node.tag.kind();
  if (tag != TagKind::Input && tag != TagKind::Textarea && tag != TagKind::Button) {
    return fresh ? Boxed<ElementTextPaint>(std::move(*fresh)) : Boxed<ElementTextPaint>();
  }
  if (!fresh) {
    if (current != nullptr && holds_edited_text(*current)) return *current;
    return {};
  }
  if (current == nullptr) return std::move(*fresh);
  ElementTextPaint merged = std::move(*fresh);
  if (tag != TagKind::Button && holds_edited_text(*current)) {
    merged.text = current->text;
    merged.is_placeholder = current->is_placeholder;
    merged.is_password_mask = current->is_password_mask;
    merged.single_line = current->single_line;
  }
  if (!merged.selection_focus) merged.selection_focus = current->selection_focus;
  if (!merged.caret) merged.caret = current->caret;
  if (!merged.selection) merged.selection = current->selection;
  if (!merged.focus_ring) merged.focus_ring = current->focus_ring;
  return merged;
}

// A widget record carries over the chosen file name, an open date picker and the focus ring.
Boxed<FormControlPaint> merge_form_control(const ViewNode& node, const FormControlPaint* current,
                                           std::optional<FormControlPaint> fresh) {
  const TagKind tag = node.tag.kind();
  if ((tag != TagKind::Input && tag != TagKind::Select) || current == nullptr || !fresh) {
    return fresh ? Boxed<FormControlPaint>(std::move(*fresh)) : Boxed<FormControlPaint>();
  }
  FormControlPaint merged = std::move(*fresh);
  using Kind = FormControlPaintKind;
  if (auto* file = std::get_if<Kind::File>(&merged.kind.value)) {
    if (const auto* old = std::get_if<Kind::File>(&current->kind.value)) {
      file->paint.filename_label = old->paint.filename_label;
    }
  }
  if (auto* date = std::get_if<Kind::DateTime>(&merged.kind.value)) {
    if (const auto* old = std::get_if<Kind::DateTime>(&current->kind.value)) {
      date->paint.value_label = old->paint.value_label;
      date->paint.popup = old->paint.popup;
    }
  }
  if (!merged.focus_ring) merged.focus_ring = current->focus_ring;
  return merged;
}

void write_text_gradient(ViewNode& node, PaintTable& paint,
                         std::optional<std::pair<TextGradientArea, std::vector<css::BackgroundImage>>> gradient) {
  if (gradient) {
    paint.records(node.node_id).text_gradient_paint_area = gradient->first;
    node.computed_style.make_mut().background_clip = css::BackgroundClip::Text;
    node.computed_style.make_mut().background_image = std::move(gradient->second);
  } else {
    if (paint.find(node.node_id) != nullptr) paint.records(node.node_id).text_gradient_paint_area = std::nullopt;
    if (node.kind.is_text() && node.computed_style->background_clip == css::BackgroundClip::Text) {
      node.computed_style.make_mut().background_clip = css::BackgroundClip::BorderBox;
      node.computed_style.make_mut().background_image.clear();
    }
  }
}

void write_back(ViewNode& node, PaintTable& paint, RenderPayload& payload) {
  const NodeId id = node.node_id;
  paint.set_render_kind(id, payload.render_kind);
  write_text_gradient(node, paint, std::move(payload.text_gradient));
  const NodePaint* current = paint.find(id);
  Boxed<ElementTextPaint> text = merge_element_text(
      node, current != nullptr ? current->element_text_paint.get() : nullptr, std::move(payload.element_text_paint));
  Boxed<FormControlPaint> control = merge_form_control(
      node, current != nullptr ? current->form_control_paint.get() : nullptr, std::move(payload.form_control_paint));
  // Most nodes have none of these records: they are given no row.
  if (current == nullptr && !payload.replaced_paint && !payload.replaced_paint_source && !text && !control &&
      !payload.list_item_marker_paint && !payload.paragraph_flow_paint) {
    return;
  }
  NodePaint& row = paint.records(id);
  row.replaced_paint = payload.replaced_paint ? Boxed<ReplacedPaintGeometry>(*payload.replaced_paint)
                                              : Boxed<ReplacedPaintGeometry>();
  row.replaced_paint_source = std::move(payload.replaced_paint_source);
  row.element_text_paint = std::move(text);
  row.form_control_paint = std::move(control);
  row.list_item_marker_paint = payload.list_item_marker_paint
                                   ? Boxed<ListItemMarkerPaint>(std::move(*payload.list_item_marker_paint))
                                   : Boxed<ListItemMarkerPaint>();
  row.paragraph_flow_paint = payload.paragraph_flow_paint
                                 ? Boxed<ParagraphFlowPaint>(std::move(*payload.paragraph_flow_paint))
                                 : Boxed<ParagraphFlowPaint>();
}

}  // namespace

void refresh_text_gradient(ViewDocument& document, PaintTable& paint, NodeId id) {
  ViewNode* node = document.node(id);
  if (node == nullptr || !node->kind.is_text()) return;
  write_text_gradient(*node, paint, text_gradient(document, *node));
}

ShownTextSource shown_texts(const PaintTable& paint) {
  return [&paint](NodeId id) -> std::optional<std::string_view> {
    if (const ElementTextPaint* shown = paint.element_text_paint(id)) return std::string_view(shown->text);
    return std::nullopt;
  };
}

void write_option_label_widths(PaintTable& paint, std::span<const std::pair<NodeId, std::optional<float>>> widths) {
  for (const auto& [id, widest] : widths) {
    if (paint.form_control_paint(id) == nullptr) continue;
    FormControlPaint& control = *paint.records(id).form_control_paint;
    if (auto* select = std::get_if<FormControlPaintKind::Select>(&control.kind.value)) {
      select->paint.widest_option_label_width = widest;
    }
  }
}

RenderKind default_render_kind(const ViewNode& node) {
  if (node.kind.is_comment()) return RenderKind::None;
  if (node.kind.is_element() && node.tag == TagKind::P) return RenderKind::Paragraph;
  const css::Display display = node.computed_style->display;
  return display == css::Display::Flex || display == css::Display::InlineFlex ? RenderKind::FlexBox
                                                                               : RenderKind::Box;
}

std::string text_content(const ViewDocument& document, NodeId id) {
  std::string text;
  std::vector<NodeId> stack{id};
  while (!stack.empty()) {
    const ViewNode* node = document.node(stack.back());
    stack.pop_back();
    if (node == nullptr || node->kind.is_comment()) continue;
    if (node->kind.is_text()) {
      text += node->kind.text;
      continue;
    }
    stack.insert(stack.end(), node->children.rbegin(), node->children.rend());
  }
  return text;
}

namespace {

void log_violations(std::span<const Violation> violations) {
  if (violations.empty()) return;
  spdlog::logger& log = base::logger(kRenderPayloadsLogger);
  if (!log.should_log(spdlog::level::err)) return;
  for (const Violation& violation : violations) {
    log.error("view render payload contract violation for node NodeId({}): {}", violation.node_id,
              violation.message);
  }
}

}  // namespace

void log_payload_contract_violations(const ViewDocument& document, std::span<const RenderPayload> payloads) {
  std::vector<Violation> violations;
  for (const RenderPayload& payload : payloads) {
    if (const ViewNode* node = document.node(payload.node_id)) collect_violations(*node, payload, violations);
  }
  log_violations(violations);
}

std::optional<RenderPayload> build_render_payload(const ViewDocument& document, const PaintTable& paint,
                                                  NodeId id) {
  const ViewNode* node = document.node(id);
  if (node == nullptr) return std::nullopt;
  ListOrdinals ordinals;
  RenderPayload payload = base_payload(document, paint, *node, ordinals);
  if (node->tag == TagKind::P && node->kind.is_element() && payload.render_kind == RenderKind::Paragraph) {
    payload.paragraph_flow_paint = paragraph_flow(document, paint, *node, [&paint](const ViewNode& descendant) {
      return AtomicView{paint.render_kind(descendant.node_id), paint.replaced_paint(descendant.node_id)};
    });
  }
  return payload;
}

namespace {

// Builds, checks and writes the payloads of the nodes `walk` visits: it calls its argument with each live node
// once, in the order the payloads are built.
template <typename Walk>
void refresh_payloads(ViewDocument& document, PaintTable& paint, const Walk& walk, ListOrdinals& ordinals,
                      bool text_gradients) {
  // Every render kind is decided before any paragraph flow is built, so that an image already counts as an
  // atomic item of its paragraph on the layout that first makes it an image. A payload reads its own node's
  // records and other nodes' styles, geometry and tree, none of which writing another payload changes, so
  // each payload but a paragraph's is written as soon as it is built; paragraphs wait for the rest, and for
  // the text paint runs of their descendants.
  std::vector<std::pair<ViewNode*, RenderPayload>> paragraphs;
  // Violations keep the order of the visits, paragraphs' among the rest.
  std::vector<std::pair<std::size_t, Violation>> found;
  std::vector<Violation> scratch;
  const auto check = [&](std::size_t position, const ViewNode& node, const RenderPayload& payload) {
    scratch.clear();
    collect_violations(node, payload, scratch);
    for (const Violation& violation : scratch) found.emplace_back(position, violation);
  };
  std::vector<std::size_t> paragraph_positions;
  std::size_t position = 0;
  walk([&](ViewNode* node) {
    const NodeId id = node->node_id;
    const std::vector<PositionedTextFragment>& fragments = geometry(document, id).text_fragments;
    if (std::vector<PositionedTextFragment>* runs = paint.text_paint_runs_to_write(id, !fragments.empty())) {
      merge_text_runs(fragments, *runs);
    }
    RenderPayload payload = base_payload(document, paint, *node, ordinals, text_gradients);
    if (node->kind.is_element() && node->tag == TagKind::P && payload.render_kind == RenderKind::Paragraph) {
      paint.set_render_kind(id, payload.render_kind);
      paragraph_positions.push_back(position++);
      paragraphs.emplace_back(node, std::move(payload));
      return;
    }
    check(position++, *node, payload);
    write_back(*node, paint, payload);
  });
  const AtomicLookup fresh_atomic = [&paint](const ViewNode& descendant) {
    return AtomicView{paint.render_kind(descendant.node_id), paint.replaced_paint(descendant.node_id)};
  };
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    auto& [node, payload] = paragraphs[i];
    payload.paragraph_flow_paint = paragraph_flow(document, paint, *node, fresh_atomic);
    check(paragraph_positions[i], *node, payload);
  }
  std::ranges::stable_sort(found, {}, &std::pair<std::size_t, Violation>::first);
  std::vector<Violation> violations;
  violations.reserve(found.size());
  for (const auto& [at, violation] : found) violations.push_back(violation);
  log_violations(violations);
  for (auto& [node, payload] : paragraphs) write_back(*node, paint, payload);
}

void refresh_marker(ViewDocument& document, PaintTable& paint, const ViewNode& node,
                    const NodeIdMap<LayoutBox>* measured, ListOrdinals& ordinals) {
  if (!node.kind.is_element() || node.tag != TagKind::Li) return;
  std::optional<ListItemMarkerPaint> marker = list_item_marker(document, node.node_id, measured, &ordinals);
  if (!marker && paint.find(node.node_id) == nullptr) return;
  paint.records(node.node_id).list_item_marker_paint =
      marker ? Boxed<ListItemMarkerPaint>(std::move(*marker)) : Boxed<ListItemMarkerPaint>();
}

}  // namespace

void check_render_payloads(ViewDocument& document, PaintTable& paint,
                           const NodeIdMap<LayoutBox>* measured) {
  // Writing payloads changes no tag, display or child list, so one count of each list serves both rounds.
  ListOrdinals ordinals;
  // Every node under the root, each before its children, children in their stored order. A node listed
  // twice is visited once.
  const auto tree_order = [&document](const auto& visit) {
    std::vector<bool> seen(document.next_node_id);
    std::vector<NodeId> stack{document.root};
    while (!stack.empty()) {
      const NodeId id = stack.back();
      stack.pop_back();
      ViewNode* node = document.node(id);
      if (node == nullptr) continue;
      if (id >= seen.size()) seen.resize(id + 1);
      if (seen[id]) continue;
      seen[id] = true;
      visit(node);
      stack.insert(stack.end(), node->children.rbegin(), node->children.rend());
    }
  };
  refresh_payloads(document, paint, tree_order, ordinals, any_text_gradient_source(document));
  // Markers again, now with the widths the size pass measured.
  for (const auto& [id, node] : document.nodes) refresh_marker(document, paint, node, measured, ordinals);
}

void build_paint_records(ViewDocument& document, PaintTable& paint,
                         const NodeIdMap<LayoutBox>* measured) {
  paint.drop_replaced_paint();
  paint.drop_text_paint_runs();
  paint.reserve(document.next_node_id);
  check_render_payloads(document, paint, measured);
}

void check_render_payloads(ViewDocument& document, PaintTable& paint, std::span<const NodeId> ids) {
  ListOrdinals ordinals;
  const auto listed = [&document, ids](const auto& visit) {
    NodeIdMap<bool> seen;
    seen.reserve(ids.size());
    for (NodeId id : ids) {
      ViewNode* node = document.node(id);
      if (node != nullptr && seen.try_emplace(id, true).second) visit(node);
    }
  };
  // A few listed nodes search their own ancestors rather than the whole document being scanned.
  refresh_payloads(document, paint, listed, ordinals, true);
  for (NodeId id : ids) {
    if (const ViewNode* node = document.node(id)) refresh_marker(document, paint, *node, nullptr, ordinals);
  }
}

}  // namespace morva::web
