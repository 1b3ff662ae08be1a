/*
 * Turns one placed node into the paint stream items that draw it. `append_drawing_items` is the
 * way in and calls the append helpers from back to front: shadows, backgrounds, borders, then
 * text, pictures, controls, markers and the outline. Each helper reads the node's style, its
 * geometry and its row of the paint table, and adds nothing when there is nothing to show.
 * `CollapsedTableEdges` and `TableColumnParts` keep what they learn about a table, so passing the
 * same objects for all its cells spares a walk per cell. Their answers hold only while the
 * document and its layout stay as they were.
 */
#include "morva-web/paint/stream_items.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "morva-base/text.h"
#include "morva-web/layout/document_layout_host.h"
#include "morva-web/layout/replaced/replaced.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/paint/paint_stream.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Moves a laid-out rect to where a sticky node is painted; the size stays.
[[nodiscard]] Rect shifted(const Rect& rect, StickyShift shift) {
  return {rect.x + shift.x, rect.y + shift.y, rect.width, rect.height};
}

// False for NaN sizes as well, since every comparison with NaN is false.
[[nodiscard]] bool has_area(const Rect& rect) { return rect.width > 0.0f && rect.height > 0.0f; }

[[nodiscard]] bool is_drawn(const css::Border& side) {
  return side.width > 0.0f && side.style != css::BorderStyle::None;
}

// One item of the node being walked.
void push(std::vector<PaintStreamItem>& out, const PaintedNode& painted, PaintStreamItemKind kind) {
  out.push_back({std::move(kind), painted.node.node_id, painted.geometry.paint_order});
}

void append_box_shadows(const PaintedNode& painted, const Rect& box, std::vector<PaintStreamItem>& out) {
  const css::ComputedStyle& style = painted.node.computed_style;
  if (style.box_shadow.empty() || !has_area(box)) return;
  std::optional<Rect> padding;
  // Without a fragment there is no known padding box, and the item goes out with `padding` empty.
  if (painted.geometry.layout_fragment) padding = shifted(painted.geometry.layout_fragment->padding_rect, painted.shift);
  push(out, painted,
       BoxShadowsItem{style.box_shadow, style.border_radius, shifted(box, painted.shift), style.opacity, padding});
}

// The backgrounds of the cell's column and row under its own, each over the cell's border box.
void append_table_part_backgrounds(const ViewDocument& document, const PaintedNode& painted,
                                   TableColumnParts& table_columns, std::vector<PaintStreamItem>& out) {
  const std::vector<css::Color> colors = table_columns.backgrounds_under(document, painted.node);
  if (colors.empty()) return;
  const Rect box = shifted(node_box(painted.geometry), painted.shift);
  if (!has_area(box)) return;
  for (const css::Color& color : colors) push(out, painted, BackgroundColorItem{box, color, {}, false});
}

// Whether the node's background colour is the canvas's, which is painted under the whole page instead.
bool colours_the_canvas(const ViewDocument& document, const ViewNode& node) {
  // This cheap test comes first, so the canvas node is looked up for the root and body alone.
  if (node.node_id != document.root && node.tag != TagKind::Body) return false;
  return canvas_background_node(document) == node.node_id;
}

void append_background_color(const ViewDocument& document, const PaintedNode& painted,
                             std::vector<PaintStreamItem>& out) {
  const css::ComputedStyle& style = painted.node.computed_style;
  if (style.background_color.a == 0 || colours_the_canvas(document, painted.node)) return;
  const BackgroundPaintArea area = background_paint_area(painted);
  if (!has_area(area.rect)) return;
  push(out, painted,
       BackgroundColorItem{area.rect, style.background_color, area.radii, !style.backdrop_filter.empty()});
}

// Emits one item per background image. Two areas matter here: the painting area, which follows
// `background-clip` and bounds what is visible, and the positioning area, which follows
// `background-origin` and is what size and position are measured against. With the clip set to
// text the images are left out, as they show through the glyphs instead.
void append_background_layers(const PaintedNode& painted, std::vector<PaintStreamItem>& out) {
  const ViewNode& node = painted.node;
  const css::ComputedStyle& style = node.computed_style;
  if (style.background_clip == css::BackgroundClip::Text || style.background_image.empty()) return;
  const BackgroundPaintArea area = background_paint_area(painted);
  Rect positioning = shifted(node_box(painted.geometry), painted.shift);
  if (painted.geometry.layout_fragment) {
    const Fragment& fragment = *painted.geometry.layout_fragment;
    switch (style.background_origin) {
      case css::BackgroundOrigin::BorderBox: positioning = shifted(fragment.border_rect, painted.shift); break;
      case css::BackgroundOrigin::PaddingBox: positioning = shifted(fragment.padding_rect, painted.shift); break;
      case css::BackgroundOrigin::ContentBox: positioning = shifted(fragment.content_rect, painted.shift); break;
    }
  }
  if (!has_area(area.rect) || !has_area(positioning)) return;
  // The bottom layer paints first. Shorter size, position and repeat lists are not cycled.
  for (std::size_t i = style.background_image.size(); i-- > 0;) {
    // `i` stays the index in the style's list, even past skipped `None` entries, so the size,
    // position and repeat taken below belong to this image. With two images, index 1 is pushed
    // before index 0.
    const css::BackgroundImage& image = style.background_image[i];
    if (image.kind == css::BackgroundImage::Kind::None) continue;
    BackgroundImageLayerItem layer;
    layer.image = std::make_shared<const css::BackgroundImage>(image);
    layer.size = i < style.background_size.size() ? style.background_size[i] : css::BackgroundSize{};
    layer.position = i < style.background_position.size() ? style.background_position[i] : css::BackgroundPosition{};
    layer.repeat = i < style.background_repeat.size() ? style.background_repeat[i] : css::BackgroundRepeat::Repeat;
    layer.layer_index = i;
    layer.painting_rect = area.rect;
    layer.positioning_rect = positioning;
    layer.radii = area.radii;
    layer.clip_rect = area.rect;
    layer.opacity = style.opacity;
    push(out, painted, std::move(layer));
  }
}

void append_box_border(const PaintedNode& painted, const Rect& box, std::vector<PaintStreamItem>& out) {
  const css::ComputedStyle& style = painted.node.computed_style;
  const css::Sides<css::Border>& b = style.border;
  const bool any_width = b.top.width > 0.0f || b.right.width > 0.0f || b.bottom.width > 0.0f || b.left.width > 0.0f;
  const auto styled = [](const css::Border& side) { return side.style != css::BorderStyle::None; };
  const bool any_style = styled(b.top) || styled(b.right) || styled(b.bottom) || styled(b.left);
  if (!any_width || !any_style || !has_area(box)) return;
  push(out, painted, BoxBorderItem{style.border_radius, b, shifted(box, painted.shift), style.opacity});
}

// The right edge of an ancestor that cuts nowrap text with an ellipsis, as an offset from `origin_x`.
std::optional<float> ellipsis_limit(const ViewDocument& document, const ViewNode& node, float origin_x) {
  std::optional<NodeId> current = node.parent;
  while (current) {
    const ViewNode* ancestor = document.node(*current);
    if (ancestor == nullptr) return std::nullopt;
    const css::ComputedStyle& style = ancestor->computed_style;
    // The nearest ancestor that clips horizontally settles the matter: if it lacks the ellipsis or
    // nowrap, no ancestor further out is asked.
    if (style.overflow.x != css::OverflowKind::Visible) {
      if (style.text.text_overflow != css::TextOverflow::Ellipsis || style.text.white_space != css::WhiteSpace::Nowrap) {
        return std::nullopt;
      }
      const NodeGeometry& placed = geometry(document, *current);
      const Rect box = node_box(placed);
      // The ancestor's own sticky shift is added because `origin_x` is already a painted position.
      // A box from 10 that is 200 wide, with the text starting at 30, gives a limit of 180.
      return box.x + box.width + placed.sticky_translate_x - origin_x;
    }
    current = ancestor->parent;
  }
  return std::nullopt;
}

// Turns the node's text runs, stored relative to its box, into one item with painted positions.
// All the runs share that item, its style and its ellipsis limit; a node whose runs are all empty
// gets no item.
void append_text_runs(const ViewDocument& document, const PaintTable& paint, const PaintedNode& painted,
                      const Rect& box, std::vector<PaintStreamItem>& out) {
  const ViewNode& node = painted.node;
  const std::vector<PositionedTextFragment>& runs = paint.text_paint_runs(node.node_id);
  if (runs.empty()) return;
  const float origin_x = box.x + painted.shift.x;
  const float origin_y = box.y + painted.shift.y;
  const std::optional<float> limit = ellipsis_limit(document, node, origin_x);
  std::optional<Rect> gradient;
  if (const TextGradientArea* area = paint.text_gradient_paint_area(node.node_id)) {
    if (document.contains(area->owner)) {
      const NodeGeometry& owner = geometry(document, area->owner);
      // The gradient belongs to an ancestor, so it moves with that owner's sticky shift and not
      // with the text node's. An owner no longer in the document leaves the text without a
      // gradient.
      gradient = shifted(area->rect, {owner.sticky_translate_x, owner.sticky_translate_y});
    }
  }
  const css::ComputedStyle& style = node.computed_style;
  std::vector<PositionedTextFragment> placed;
  placed.reserve(runs.size());
  for (const PositionedTextFragment& run : runs) {
    if (run.text.empty()) continue;
    // The space before a run moves it right without being part of its width: origin 100, run x 20
    // and a space of 4 put the run at 124.
    placed.push_back({origin_x + run.x + run.space_before, origin_y + run.y, run.width, 0.0f, run.text});
  }
  if (placed.empty()) return;
  TextRunItem item;
  item.runs = TextRuns(std::move(placed));
  item.style = shared_style_of(node);
  item.ellipsis_limit = limit;
  item.origin_x = origin_x;
  item.origin_y = origin_y;
  item.box_width = box.width;
  item.box_height = box.height;
  item.gradient = gradient;
  item.color = style.color;
  item.font_size = style.font.size;
  push(out, painted, std::move(item));
}

[[nodiscard]] bool has_view_box(const ViewNode& node) {
  return std::ranges::any_of(node.attributes, [](const AttributeMap::Entry& entry) {
    return base::equals_ignoring_ascii_case(entry.first, "viewbox");
  });
}

// The svg's path items; true when the svg is drawn as paths (it has path elements and no viewBox), in which
// case it gets no image item.
bool append_svg_paths(const ViewDocument& document, const PaintedNode& painted, std::vector<PaintStreamItem>& out) {
  const ViewNode& svg = painted.node;
  if (svg.tag != TagKind::Svg || has_view_box(svg)) return false;
  const std::vector<NodeId> paths = collect_svg_paths(document, svg.node_id);
  if (paths.empty()) return false;
  const Rect svg_box = node_box(painted.geometry);
  for (NodeId id : paths) {
    // The dereference holds because `collect_svg_paths` returns only ids it has just resolved in
    // the same document.
    const ViewNode& path = *document.node(id);
    const std::string* data = path.attributes.find("d");
    if (data == nullptr || is_blank(*data)) continue;
    const css::ComputedStyle& style = path.computed_style;
    const bool filled = style.fill.a != 0;
    const bool stroked = style.stroke.a != 0 && style.stroke_width > 0.0f;
    if (!filled && !stroked) continue;
    // Built without `push` because the item carries the path's own id, with the paint order of the
    // svg around it.
    out.push_back({SvgPathItem{*data, svg_box, 1.0f, 1.0f, style.fill, style.stroke, style.stroke_width}, id,
                   painted.geometry.paint_order});
  }
  // True even when every path was skipped above, so an svg whose paths are blank or have neither
  // fill nor stroke does not fall back to an image.
  return true;
}

void append_replaced_image(const PaintTable& paint, const PaintedNode& painted, std::vector<PaintStreamItem>& out) {
  const ViewNode& node = painted.node;
  const ReplacedPaintGeometry* geometry = paint.replaced_paint(node.node_id);
  if (geometry == nullptr || !has_area(geometry->rect)) return;
  std::string source;
  if (const InlineSvgBody* svg = node.svg.get()) {
    // For an inline svg the source is made from the node's own markup at the geometry's size, and
    // any recorded source is passed over.
    source = "inline-svg:" + sized_inline_svg_markup(svg->markup, geometry->rect.width, geometry->rect.height);
  } else if (const std::optional<std::string_view> given = paint.replaced_paint_source(node.node_id)) {
    source = *given;
  } else {
    // Geometry without a source, which is what `replaced_payload` gives a canvas, adds no image
    // item.
    return;
  }
  std::optional<Rect> clip;
  if (geometry->clip_rect) clip = shifted(*geometry->clip_rect, painted.shift);
  push(out, painted, ReplacedImageItem{std::move(source), shifted(geometry->rect, painted.shift), clip, geometry->fit_mode});
}

// Paints the frame's document into a stream of its own and places it in the iframe's content box.
// A static document held by the node is used first, together with the paint table kept in the
// iframe's row; otherwise the document is looked up in `frame_documents` by node id. Without a
// document or a content box with an area, nothing is added.
void append_iframe(const PaintTable& paint, const PaintedNode& painted, const FrameDocuments& frame_documents,
                   std::vector<PaintStreamItem>& out) {
  const ViewNode& node = painted.node;
  if (node.tag != TagKind::Iframe) return;
  const ViewDocument* frame = nullptr;
  const PaintTable* frame_paint = nullptr;
  if (const IframeDocument* held = node.iframe_document.get()) {
    if (const auto* fixed = std::get_if<IframeDocument::Static>(&held->value)) {
      frame = fixed->document.get();
      const NodePaint* row = paint.find(node.node_id);
      frame_paint = row != nullptr ? row->frame.get() : nullptr;
    }
  }
  if (frame == nullptr) {
    const auto found = frame_documents.find(node.node_id);
    if (found != frame_documents.end()) {
      frame = found->second.document;
      frame_paint = found->second.paint;
    }
  }
  const std::optional<Fragment>& fragment = painted.geometry.layout_fragment;
  if (frame == nullptr || !fragment || !has_area(fragment->content_rect)) return;
  // A frame document always comes with its paint records; one built without them paints as never painted.
  static const PaintTable kUnpainted;
  // Frames nested in a live frame's document are painted only when they hold a document of their own.
  auto stream = std::make_shared<const PaintStream>(
      build_paint_stream(*frame, frame_paint != nullptr ? *frame_paint : kUnpainted, FrameDocuments{}));
  push(out, painted,
       IframeItem{std::move(stream), collect_node_offsets(*frame), shifted(fragment->content_rect, painted.shift),
                  canvas_background_color(*frame, 0)});
}

void append_media_controls(const PaintedNode& painted, const Rect& box, std::vector<PaintStreamItem>& out) {
  const ViewNode& node = painted.node;
  const bool video = node.tag == TagKind::Video;
  if ((!video && node.tag != TagKind::Audio) || !node.attributes.contains("controls") || !has_area(box)) return;
  push(out, painted, MediaControlsItem{shifted(box, painted.shift), video});
}

void append_form_control(const PaintTable& table, const PaintedNode& painted, const Rect& box,
                         std::vector<PaintStreamItem>& out) {
  const ViewNode& node = painted.node;
  const RenderKind render_kind = table.render_kind(node.node_id);
  const auto kind = static_cast<int>(render_kind);
  // Relies on the order of `RenderKind`: the form control kinds have to lie between `Checkbox` and
  // `ColorInput`. A control kind added outside that range would get no item here, and any other
  // kind placed inside it would go on to the checks below.
  if (kind < static_cast<int>(RenderKind::Checkbox) || kind > static_cast<int>(RenderKind::ColorInput)) return;
  if (is_hidden_native_select(table, node, painted.geometry)) return;
  const FormControlPaint* paint = table.form_control_paint(node.node_id);
  // The record has to be of the sort its render kind calls for; one that does not match, like a
  // missing one, adds nothing.
  if (paint == nullptr || !form_control_paint_matches(*paint, render_kind) || !has_area(box)) return;
  push(out, painted,
       FormControlItem{shared_style_of(node), std::make_shared<const FormControlPaint>(*paint),
                       shifted(box, painted.shift),
                       Rect{painted.geometry.x, painted.geometry.y, painted.geometry.width, painted.geometry.height}});
}

// Paints the recorded text of buttons and text controls. A button with a blank label gets no item,
// while a blank text input or text area still gets one.
void append_element_text(const PaintTable& table, const PaintedNode& painted, const Rect& box,
                         std::vector<PaintStreamItem>& out) {
  const ViewNode& node = painted.node;
  const RenderKind kind = table.render_kind(node.node_id);
  if (kind != RenderKind::Button && kind != RenderKind::TextInput && kind != RenderKind::TextArea) return;
  const ElementTextPaint* paint = table.element_text_paint(node.node_id);
  if (paint == nullptr) return;
  if (kind == RenderKind::Button && is_blank(paint->text)) return;
  if (!has_area(box)) return;
  const Rect content = painted.geometry.layout_fragment ? painted.geometry.layout_fragment->content_rect : box;
  // A button element's label is its own content, painted as its text runs; an input button has no content, so
  // its label is painted from the record like a text control's text.
  const bool paints_text = kind != RenderKind::Button || node.tag != TagKind::Button;
  push(out, painted,
       ElementTextItem{std::make_shared<const ElementTextPaint>(*paint), shared_style_of(node),
                       shifted(box, painted.shift), shifted(content, painted.shift), paints_text});
}

void append_list_marker(const PaintTable& paint, const PaintedNode& painted, std::vector<PaintStreamItem>& out) {
  const ViewNode& node = painted.node;
  if (paint.render_kind(node.node_id) != RenderKind::ListItem) return;
  const ListItemMarkerPaint* marker = paint.list_item_marker_paint(node.node_id);
  if (marker == nullptr || marker->text.empty() || !has_area(marker->rect)) return;
  push(out, painted, ListItemMarkerItem{marker->text, marker->style, shifted(marker->rect, painted.shift)});
}

void append_outline(const PaintedNode& painted, const Rect& box, std::vector<PaintStreamItem>& out) {
  const css::ComputedStyle& style = painted.node.computed_style;
  if (!(style.outline_width > 0.0f) || style.outline_style == css::BorderStyle::None || !has_area(box)) return;
  push(out, painted,
       OutlineItem{style.border_radius, shifted(box, painted.shift), style.outline_width, style.outline_color,
                   style.outline_offset, style.opacity, style.outline_style});
}


// The nearest ancestor table of a cell, following `parent`; nothing when the chain breaks first.
const ViewNode* enclosing_table(const ViewDocument& document, const ViewNode& cell) {
  std::optional<NodeId> current = cell.parent;
  while (current) {
    const ViewNode* ancestor = document.node(*current);
    if (ancestor == nullptr) return nullptr;
    if (ancestor->tag == TagKind::Table) return ancestor;
    current = ancestor->parent;
  }
  return nullptr;
}

}  // namespace

// Items hold the node's own shared record, never a copy of it.
SharedComputedStyle shared_style_of(const ViewNode& node) { return node.computed_style.pointer(); }

// The border box when layout left a fragment, otherwise the plain placed rect. The sticky shift is
// not included; callers add it where they need painted positions.
Rect node_box(const NodeGeometry& node) {
  if (node.layout_fragment) return node.layout_fragment->border_rect;
  return {node.x, node.y, node.width, node.height};
}

// The area a background fills and its corner radii. The clip box shrinks the area for padding and
// content clips; with any other clip, or without a fragment, it is the whole border box and the
// radii stay as resolved.
BackgroundPaintArea background_paint_area(const PaintedNode& painted) {
  const NodeGeometry& node = painted.geometry;
  const css::ComputedStyle& style = painted.node.computed_style;
  const Rect outer = shifted(node_box(node), painted.shift);
  Rect inner = outer;
  if (node.layout_fragment) {
    if (style.background_clip == css::BackgroundClip::PaddingBox) {
      inner = shifted(node.layout_fragment->padding_rect, painted.shift);
    } else if (style.background_clip == css::BackgroundClip::ContentBox) {
      inner = shifted(node.layout_fragment->content_rect, painted.shift);
    }
  }
  const CornerRadii outer_radii = resolve_corner_radii(style.border_radius, outer.width, outer.height);
  const float left = inner.x - outer.x;
  const float top = inner.y - outer.y;
  const float right = (outer.x + outer.width) - (inner.x + inner.width);
  const float bottom = (outer.y + outer.height) - (inner.y + inner.height);
  // A corner loses the larger of its two insets: radius 10 with insets 4 and 6 leaves 4, and
  // radius 3 with the same insets stops at 0, a square corner. The corners run from top left
  // clockwise.
  const auto inner_radius = [](float radius, float a, float b) { return std::max(radius - std::max(a, b), 0.0f); };
  return {inner,
          {inner_radius(outer_radii[0], left, top), inner_radius(outer_radii[1], right, top),
           inner_radius(outer_radii[2], right, bottom), inner_radius(outer_radii[3], left, bottom)}};
}

// The borders a cell paints in a table with collapsed borders. A line between two cells would
// otherwise be painted twice, so a cell gives up its top and left sides unless it lies on the
// table's top or left edge, and keeps its right and bottom ones. Nothing is returned for other
// cells, or when no remaining side would be drawn.
std::optional<CollapsedCellBorderItem> collapsed_cell_border(const ViewDocument& document, const PaintTable& paint,
                                                             const PaintedNode& painted, CollapsedTableEdges* edges) {
  const ViewNode& cell = painted.node;
  if (paint.render_kind(cell.node_id) != RenderKind::TableCell || !cell.parent) return std::nullopt;
  const ViewNode* table = enclosing_table(document, cell);
  if (table == nullptr) return std::nullopt;
  const css::ComputedStyle& table_style = table->computed_style;
  if (table_style.border_collapse != css::BorderCollapse::Collapse) return std::nullopt;
  const css::ComputedStyle& style = cell.computed_style;
  CollapsedCellBorderItem item{shifted(node_box(painted.geometry), painted.shift), style.opacity, style.border.top,
                               style.border.right, style.border.bottom, style.border.left};
  const css::Border none{0.0f, css::BorderStyle::None, css::Color::black()};
  const auto owns = [&](CellEdge edge) {
    // Without a shared `edges` the table is walked afresh for each question, which gives the same
    // answer at a higher cost.
    return edges != nullptr ? edges->owns_edge(document, paint, table->node_id, cell.node_id, edge)
                            : collapsed_border_owns_edge(document, paint, table->node_id, cell.node_id, edge);
  };
  if (!owns(CellEdge::Top)) item.top = none;
  if (!owns(CellEdge::Left)) item.left = none;
  if (!is_drawn(item.top) && !is_drawn(item.right) && !is_drawn(item.bottom) && !is_drawn(item.left)) {
    return std::nullopt;
  }
  return item;
}

// Answers for a single cell with a cache that lasts for this call; code that goes through many
// cells should keep one `CollapsedTableEdges` and ask that.
bool collapsed_border_owns_edge(const ViewDocument& document, const PaintTable& paint, NodeId table, NodeId cell,
                                CellEdge edge) {
  CollapsedTableEdges edges;
  return edges.owns_edge(document, paint, table, cell, edge);
}

// Tells whether a cell lies on the table's top or left edge. The first question about a table
// walks its subtree for the smallest x and y among the cells, and later ones reuse them. Any edge
// other than `Top` is answered as the left one.
bool CollapsedTableEdges::owns_edge(const ViewDocument& document, const PaintTable& paint, NodeId table, NodeId cell,
                                    CellEdge edge) {
  auto [entry, fresh] = tables_.try_emplace(table);
  Extremes& extremes = entry->second;
  if (fresh) {
    // Starting at infinity lets the first cell set both values.
    extremes = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    std::vector<NodeId> work{table};
    while (!work.empty()) {
      const NodeId id = work.back();
      work.pop_back();
      const ViewNode* node = document.node(id);
      if (node == nullptr) break;  // the visit ends here, as for a single cell
      if (paint.render_kind(id) == RenderKind::TableCell) {
        const Rect box = node_box(geometry(document, id));
        if (box.y < extremes.top) extremes.top = box.y;
        if (box.x < extremes.left) extremes.left = box.x;
      }
      // Children go on in reverse, so the stack hands them back in document order.
      work.insert(work.end(), node->children.rbegin(), node->children.rend());
    }
  }
  const ViewNode* own = document.node(cell);
  // A cell that is not in the document counts as owning its edge, so its border is kept.
  if (own == nullptr) return true;
  const Rect own_box = node_box(geometry(document, cell));
  // Half a pixel of slack absorbs rounding in layout: with the topmost cell at 10, a cell at 10.3
  // still owns its top edge, while one at 40 does not.
  return edge == CellEdge::Top ? !(extremes.top < own_box.y - 0.5f) : !(extremes.left < own_box.x - 0.5f);
}

// The column records of the cell's table, worked out on the first question and kept. A table
// without column elements is remembered with an empty entry, so it is not searched again, and
// gives null like a cell outside any table.
const TableColumnParts::Table* TableColumnParts::table_of(const ViewDocument& document, const ViewNode& cell) {
  const ViewNode* table = enclosing_table(document, cell);
  if (table == nullptr) return nullptr;
  auto [entry, fresh] = tables_.try_emplace(table->node_id);
  if (fresh) {
    // Most tables name no columns: their children are looked at, nothing more.
    const bool has_column_elements = std::ranges::any_of(table->children, [&](NodeId child) {
      const ViewNode* node = document.node(child);
      if (node == nullptr) return false;
      const css::Display display = node->computed_style->display;
      return display == css::Display::TableColumn || display == css::Display::TableColumnGroup;
    });
    if (has_column_elements) {
      const ViewDocumentLayoutHost host = build_subtree_host(document.nodes, table->node_id);
      entry->second.cells = table_cell_columns(host, table->node_id);
      std::uint64_t columns = 0;
      // `end` is one past the last column covered, so the largest one is the column count: cells
      // over [0, 1) and [1, 3) give 3.
      for (const auto& [id, covered] : entry->second.cells) columns = std::max(columns, covered.end);
      entry->second.columns = table_column_elements(host, table->node_id, columns);
    }
  }
  return entry->second.columns.empty() ? nullptr : &entry->second;
}

// Colours in the order they are painted: column group, column, then row group and row. Only the
// column the cell starts in is asked, so a cell over columns 1 and 2 takes its colours from column
// 1.
std::vector<css::Color> TableColumnParts::backgrounds_under(const ViewDocument& document, const ViewNode& cell) {
  std::vector<css::Color> colors;
  const Table* table = table_of(document, cell);
  if (table == nullptr) return colors;
  const auto covered = table->cells.find(cell.node_id);
  if (covered == table->cells.end() || covered->second.start >= table->columns.size()) return colors;
  const TableColumnElement& column = table->columns[covered->second.start];
  const auto add = [&](std::optional<NodeId> id) {
    const ViewNode* node = id ? document.node(*id) : nullptr;
    if (node == nullptr) return;
    const css::ComputedStyle& style = node->computed_style;
    // Transparent or hidden parts add nothing, which is also how a row without a background drops
    // out.
    if (style.background_color.a == 0 || style.visibility != css::Visibility::Visible) return;
    colors.push_back(style.background_color);
  };
  add(column.group);
  add(column.column);
  // With no column colour under the cell nothing covers the row's own background, so the row's
  // colours need no repeat.
  if (colors.empty()) return colors;
  // Rows paint above columns, so where a column's colour lies under the cell their colours go over it again.
  const ViewNode* row = cell.parent ? document.node(*cell.parent) : nullptr;
  if (row == nullptr || row->computed_style->display != css::Display::TableRow) return colors;
  const ViewNode* group = row->parent ? document.node(*row->parent) : nullptr;
  if (group != nullptr) {
    const css::Display display = group->computed_style->display;
    if (display == css::Display::TableRowGroup || display == css::Display::TableHeaderGroup ||
        display == css::Display::TableFooterGroup) {
      add(group->node_id);
    }
  }
  add(row->node_id);
  return colors;
}

// Whether every column the cell covers is collapsed. For a cell over [1, 3) both columns 1 and 2
// must be; one that stays visible, or that has no column record, keeps the cell.
bool TableColumnParts::collapsed(const ViewDocument& document, const ViewNode& cell) {
  const Table* table = table_of(document, cell);
  if (table == nullptr) return false;
  const auto covered = table->cells.find(cell.node_id);
  if (covered == table->cells.end()) return false;
  for (std::uint64_t c = covered->second.start; c < covered->second.end; ++c) {
    if (c >= table->columns.size() || !table->columns[c].collapsed) return false;
  }
  return true;
}

// All `path` elements below the svg at any depth, in document order, so that later paths are
// painted over earlier ones. Ids without a node are skipped; an unknown svg gives an empty list.
std::vector<NodeId> collect_svg_paths(const ViewDocument& document, NodeId svg) {
  std::vector<NodeId> paths;
  const ViewNode* root = document.node(svg);
  if (root == nullptr) return paths;
  std::vector<NodeId> work(root->children.rbegin(), root->children.rend());
  while (!work.empty()) {
    const NodeId id = work.back();
    work.pop_back();
    const ViewNode* node = document.node(id);
    if (node == nullptr) continue;
    if (node->kind.is_element() && node->tag.as_str() == "path") paths.push_back(id);
    work.insert(work.end(), node->children.rbegin(), node->children.rend());
  }
  return paths;
}

// Recognises a select kept for form use but hidden from sight, as custom dropdowns do: out of the
// accessibility tree and the tab order, clipped on both axes and at most 1 × 1. All of these must
// hold, so an ordinary small select is still painted.
bool is_hidden_native_select(const PaintTable& paint, const ViewNode& node, const NodeGeometry& placed) {
  const auto clipped = [](css::OverflowKind kind) {
    return kind == css::OverflowKind::Hidden || kind == css::OverflowKind::Clip;
  };
  return paint.render_kind(node.node_id) == RenderKind::Select && node.attributes.get("aria-hidden") == "true" &&
         node.attributes.get("tabindex") == "-1" && clipped(placed.overflow_x) && clipped(placed.overflow_y) &&
         placed.width <= 1.0f && placed.height <= 1.0f;
}

// A table's box holds its captions, which lie outside its border: the geometry of the part its own shadows,
// backgrounds and borders go around, between the captions above and those below; none for a table without
// captions or any other box.
std::optional<NodeGeometry> table_grid_geometry(const ViewDocument& document, const PaintedNode& painted) {
  const css::Display display = painted.node.computed_style->display;
  const std::optional<Fragment>& fragment = painted.geometry.layout_fragment;
  if ((display != css::Display::Table && display != css::Display::InlineTable) || !fragment) return std::nullopt;
  const Rect& border = fragment->border_rect;
  float top = border.y;
  float bottom = border.y + border.height;
  bool captioned = false;
  for (NodeId child : painted.node.children) {
    const ViewNode* node = document.node(child);
    if (node == nullptr || node->computed_style->display != css::Display::TableCaption) continue;
    const std::optional<Fragment>& caption = geometry(document, child).layout_fragment;
    if (!caption) continue;
    captioned = true;
    const Rect& margin = caption->margin_rect;
    if (node->computed_style->caption_side == css::CaptionSide::Top) {
      // Each caption pushes its edge inwards by its margin box. In a table from 0 to 200, a top
      // caption ending at 30 and a bottom one starting at 180 leave the grid from 30 to 180.
      top = std::max(top, margin.y + margin.height);
    } else {
      bottom = std::min(bottom, margin.y);
    }
  }
  if (!captioned) return std::nullopt;
  // Captions that meet or overlap leave a grid of height 0, not a negative one.
  bottom = std::max(bottom, top);
  NodeGeometry grid;
  grid.x = painted.geometry.x;
  grid.width = painted.geometry.width;
  grid.y = top;
  grid.height = bottom - top;
  grid.paint_order = painted.geometry.paint_order;
  grid.overflow_x = painted.geometry.overflow_x;
  grid.overflow_y = painted.geometry.overflow_y;
  grid.sticky_translate_x = painted.geometry.sticky_translate_x;
  grid.sticky_translate_y = painted.geometry.sticky_translate_y;
  Fragment trimmed = *fragment;
  // The inner boxes keep their distances from the border box's top and bottom edges.
  for (Rect* rect : {&trimmed.padding_rect, &trimmed.content_rect}) {
    const float above = rect->y - border.y;
    // `border` refers to the untouched fragment, so both distances are the original ones. In that
    // example a padding box from 2 to 198 has 2 on either side and becomes 32 to 178.
    const float beneath = border.y + border.height - (rect->y + rect->height);
    rect->y = top + above;
    rect->height = std::max(bottom - beneath - rect->y, 0.0f);
  }
  trimmed.border_rect.y = top;
  trimmed.border_rect.height = bottom - top;
  grid.layout_fragment = trimmed;
  return grid;
}

// Appends everything the node itself draws, back to front; the order of the calls is what puts
// text over backgrounds and the outline over all the rest. Children are not visited, apart from an
// svg's paths and an iframe's document.
void append_drawing_items(const ViewDocument& document, const PaintTable& paint, const PaintedNode& painted,
                          const FrameDocuments& frame_documents, CollapsedTableEdges& table_edges,
                          TableColumnParts& table_columns, std::vector<PaintStreamItem>& out) {
  const css::Display display = painted.node.computed_style->display;
  // Columns and column groups draw nothing of their own; their colours are painted cell by cell
  // through `append_table_part_backgrounds`.
  if (display == css::Display::TableColumn || display == css::Display::TableColumnGroup) return;
  const Rect box = node_box(painted.geometry);
  {
    // The framed geometry leaves a table's captions out and serves only the shadows, backgrounds
    // and box border of this block. The outline at the end goes around the whole box, captions
    // included.
    const std::optional<NodeGeometry> grid = table_grid_geometry(document, painted);
    const PaintedNode framed{painted.node, grid ? *grid : painted.geometry, painted.shift};
    const Rect framed_box = node_box(framed.geometry);
    append_box_shadows(framed, framed_box, out);
    if (paint.render_kind(painted.node.node_id) == RenderKind::TableCell) {
      // Comes before the cell's own background, which has to lie over the colours of its column
      // and row.
      append_table_part_backgrounds(document, painted, table_columns, out);
    }
    append_background_color(document, framed, out);
    append_background_layers(framed, out);
    append_box_border(framed, framed_box, out);
  }
  if (std::optional<CollapsedCellBorderItem> cell = collapsed_cell_border(document, paint, painted, &table_edges)) {
    push(out, painted, *cell);
  }
  append_text_runs(document, paint, painted, box, out);
  const bool drawn_as_paths = append_svg_paths(document, painted, out);
  // An svg is drawn either as paths or as an image; doing both would paint it twice.
  if (!drawn_as_paths) append_replaced_image(paint, painted, out);
  append_iframe(paint, painted, frame_documents, out);
  append_media_controls(painted, box, out);
  append_form_control(paint, painted, box, out);
  append_element_text(paint, painted, box, out);
  append_list_marker(paint, painted, out);
  append_outline(painted, box, out);
}

}  // namespace morva::web
