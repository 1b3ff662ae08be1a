// The items of a paint stream and what each carries, and the operations that produce the drawing items of one
// node: shadows, backgrounds, borders, text runs, images, inline svg paths, media controls, form controls, the
// text of text controls, list markers and outlines.
//
// Every item copies or shares what painting needs (rectangles already shifted by sticky positioning, colours,
// styles and control paint records) and never points back into the document, so a stream stays valid after the
// document changes. Records that do not change after the build and would be costly to copy per item (computed
// styles, control paint) are held through shared pointers to const.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/table/table.h"
#include "morva-web/paint/paint_table.h"

namespace morva::web {

struct PaintStream;
class CollapsedTableEdges;
class TableColumnParts;

// Radii of the four corners, top-left, top-right, bottom-right, bottom-left (circular corners).
using CornerRadii = std::array<float, 4>;

// A node's sticky translation: (x, y) offsets summed over the node and its ancestors.
struct StickyShift {
  float x = 0.0f;
  float y = 0.0f;

  friend bool operator==(const StickyShift&, const StickyShift&) = default;
};

// Node id to (x, y): the sticky translations of the nodes that stick.
using NodeOffsetMap = std::unordered_map<NodeId, std::pair<float, float>>;

#define MORVA_WEB_TRANSFORM_OP_KIND(X) X(Translate) X(Rotate) X(Scale) X(Matrix)
MORVA_WEB_NAMED_ENUM(TransformOpKind, MORVA_WEB_TRANSFORM_OP_KIND)

// One resolved transform step. Translate uses values (x, y), Rotate (angle in radians), Scale (x, y), Matrix
// (a, b, c, d, e, f); the values a kind does not use carry no meaning.
struct TransformOp {
  TransformOpKind kind = TransformOpKind::Translate;
  std::array<float, 6> values{};

  friend bool operator==(const TransformOp&, const TransformOp&) = default;
};

// ---- Scope items: what a node sets up for itself and its descendants ----

struct NodeItem {
  std::int32_t paint_order = 0;
  // Fixed-positioned with no fixed ancestor: painted in a layer of its own that does not scroll with the page.
  bool fixed_root = false;

  friend bool operator==(const NodeItem&, const NodeItem&) = default;
};

struct OpacityItem {
  float opacity = 1.0f;

  friend bool operator==(const OpacityItem&, const OpacityItem&) = default;
};

struct TransformItem {
  std::vector<TransformOp> operations;
  Rect reference_box;
  float origin_x = 0.0f;
  float origin_y = 0.0f;

  friend bool operator==(const TransformItem&, const TransformItem&) = default;
};

struct ClipPathInsetItem {
  Rect rect;
  CornerRadii radii{};

  friend bool operator==(const ClipPathInsetItem&, const ClipPathInsetItem&) = default;
};

struct BackdropFilterItem {
  std::vector<css::FilterFunction> filters;
  Rect rect;

  friend bool operator==(const BackdropFilterItem&, const BackdropFilterItem&) = default;
};

// ---- Drawing items ----

struct BoxShadowsItem {
  std::vector<css::BoxShadow> shadows;
  css::Corners<css::LengthPercentage> border_radius;  // as computed, not resolved
  Rect rect;
  float opacity = 1.0f;
  std::optional<Rect> padding_rect;  // where inset shadows lie; the border box `rect` when none

  friend bool operator==(const BoxShadowsItem&, const BoxShadowsItem&) = default;
};

struct BackgroundColorItem {
  Rect rect;  // the background painting area
  css::Color color;
  CornerRadii radii{};
  bool has_backdrop_filter = false;

  friend bool operator==(const BackgroundColorItem&, const BackgroundColorItem&) = default;
};

// A painted layer's image: a URL or a gradient (stops, angle, position, shape as computed), never the `none`
// kind. Shared: a gradient's stops are the bulk of a layer.
using BackgroundLayerImage = std::shared_ptr<const css::BackgroundImage>;

struct BackgroundImageLayerItem {
  BackgroundLayerImage image;
  css::BackgroundPosition position;
  css::BackgroundSize size;
  std::size_t layer_index = 0;
  Rect painting_rect;
  Rect positioning_rect;
  CornerRadii radii{};
  std::optional<Rect> clip_rect;
  float opacity = 1.0f;
  css::BackgroundRepeat repeat = css::BackgroundRepeat::Repeat;

  friend bool operator==(const BackgroundImageLayerItem& a, const BackgroundImageLayerItem& b) {
    return (a.image == b.image || (a.image && b.image && *a.image == *b.image)) && a.position == b.position &&
           a.size == b.size && a.layer_index == b.layer_index && a.painting_rect == b.painting_rect &&
           a.positioning_rect == b.positioning_rect && a.radii == b.radii && a.clip_rect == b.clip_rect &&
           a.opacity == b.opacity && a.repeat == b.repeat;
  }
};

struct BoxBorderItem {
  css::Corners<css::LengthPercentage> border_radius;  // as computed, not resolved
  css::Sides<css::Border> sides;
  Rect rect;
  float opacity = 1.0f;

  friend bool operator==(const BoxBorderItem&, const BoxBorderItem&) = default;
};

// A cell of a collapsing table: only the first row paints top edges and only the first column left edges.
struct CollapsedCellBorderItem {
  Rect rect;
  float opacity = 1.0f;
  css::Border top;
  css::Border right;
  css::Border bottom;
  css::Border left;

  friend bool operator==(const CollapsedCellBorderItem&, const CollapsedCellBorderItem&) = default;
};

// A text node's painted lines, one run for each line its text is on. A run's `x` and `y` are where it is painted
// (the shifted box origin added, `space_before` 0). One line, as most texts are, is held in place; more are held
// in one list that copies share, so that copying the item into its command copies no list.
class TextRuns {
 public:
  TextRuns() = default;
  TextRuns(std::vector<PositionedTextFragment> runs) {  // NOLINT(google-explicit-constructor): a list of runs
    if (runs.size() == 1) {
      single_ = std::move(runs.front());
      one_ = true;
    } else if (runs.size() > 1) {
      more_ = std::make_shared<const std::vector<PositionedTextFragment>>(std::move(runs));
    }
  }

  [[nodiscard]] const PositionedTextFragment* begin() const { return more_ ? more_->data() : &single_; }
  [[nodiscard]] const PositionedTextFragment* end() const { return begin() + size(); }
  [[nodiscard]] std::size_t size() const { return more_ ? more_->size() : (one_ ? 1 : 0); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] const PositionedTextFragment& front() const { return *begin(); }
  [[nodiscard]] std::span<const PositionedTextFragment> view() const { return {begin(), size()}; }

  friend bool operator==(const TextRuns& a, const TextRuns& b) {
    return (a.more_ != nullptr && a.more_ == b.more_) || std::ranges::equal(a.view(), b.view());
  }

 private:
  PositionedTextFragment single_;
  std::shared_ptr<const std::vector<PositionedTextFragment>> more_;
  bool one_ = false;
};

struct TextRunItem {
  TextRuns runs;
  SharedComputedStyle style;  // the text node's own record, shared
  // How far right of the origin the text may run before an ancestor's text-overflow ellipsis cuts it.
  std::optional<float> ellipsis_limit;
  float origin_x = 0.0f;  // the shifted box origin
  float origin_y = 0.0f;
  float box_width = 0.0f;
  float box_height = 0.0f;
  std::optional<Rect> gradient;  // a background gradient clipped to the text paints its glyphs
  css::Color color;
  float font_size = 0.0f;

  friend bool operator==(const TextRunItem& a, const TextRunItem& b) {
    return a.runs == b.runs && same_style(a.style, b.style) && a.ellipsis_limit == b.ellipsis_limit &&
           a.origin_x == b.origin_x && a.origin_y == b.origin_y && a.box_width == b.box_width &&
           a.box_height == b.box_height && a.gradient == b.gradient && a.color == b.color &&
           a.font_size == b.font_size;
  }
};

struct ReplacedImageItem {
  std::string source;
  Rect rect;
  std::optional<Rect> clip_rect;
  ReplacedFitMode fit_mode = ReplacedFitMode::Fill;

  friend bool operator==(const ReplacedImageItem&, const ReplacedImageItem&) = default;
};

// The document of an inline frame, painted inside its content rectangle over its canvas colour.
struct IframeItem {
  std::shared_ptr<const PaintStream> stream;
  NodeOffsetMap offsets;
  Rect content_rect;
  // r, g, b, a bytes in memory order: the frame document's root or body background, transparent when neither has
  // one, so the frame shows what lies behind it.
  std::uint32_t canvas_background = 0;
};

// One path of an inline svg drawn without a viewBox. It belongs to the path element, at the svg's paint order.
struct SvgPathItem {
  std::string data;  // the path data as written
  Rect svg_box;      // the svg element's box, not shifted
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  css::Color fill;
  css::Color stroke;
  float stroke_width = 0.0f;

  friend bool operator==(const SvgPathItem&, const SvgPathItem&) = default;
};

struct MediaControlsItem {
  Rect rect;
  bool is_video = false;

  friend bool operator==(const MediaControlsItem&, const MediaControlsItem&) = default;
};

struct FormControlItem {
  SharedComputedStyle style;
  std::shared_ptr<const FormControlPaint> paint;
  Rect rect;
  Rect node_box;  // the node's x, y, width, height as stored, not shifted
};

struct ElementTextItem {
  std::shared_ptr<const ElementTextPaint> paint;
  SharedComputedStyle style;
  Rect rect;
  Rect content_rect;
  bool is_text_control = false;  // whether the record's text is painted: false for a button element's label
};

struct ListItemMarkerItem {
  std::string text;
  SharedComputedStyle style;  // the marker's own style
  Rect rect;
};

struct OutlineItem {
  css::Corners<css::LengthPercentage> border_radius;  // as computed, not resolved
  Rect rect;
  float width = 0.0f;
  css::Color color;
  float offset = 0.0f;
  float opacity = 1.0f;
  css::BorderStyle style = css::BorderStyle::None;

  friend bool operator==(const OutlineItem&, const OutlineItem&) = default;
};

// ---- Scope items opened after the drawing ----

struct OverflowClipItem {
  Rect rect;  // the padding box
  CornerRadii radii{};
  css::OverflowKind overflow_x = css::OverflowKind::Visible;
  css::OverflowKind overflow_y = css::OverflowKind::Visible;

  friend bool operator==(const OverflowClipItem&, const OverflowClipItem&) = default;
};

struct ScrollContainerItem {
  Rect rect;
  Rect viewport_rect;
  CornerRadii radii{};
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
  float content_width = 0.0f;
  float content_height = 0.0f;
  css::OverflowKind overflow_x = css::OverflowKind::Visible;
  css::OverflowKind overflow_y = css::OverflowKind::Visible;
  css::ScrollbarWidth scrollbar_width = css::ScrollbarWidth::Auto;

  friend bool operator==(const ScrollContainerItem&, const ScrollContainerItem&) = default;
};

// A hit-test rectangle of a visible node, topmost first in the stream.
struct HitTestRegionItem {
  std::vector<Rect> clip_rects;
  Rect rect;
  std::uint64_t depth = 0;
  std::int32_t z_index = 0;
  bool hit_testable = false;
  bool scroll_container = false;
  bool is_popup = false;

  friend bool operator==(const HitTestRegionItem&, const HitTestRegionItem&) = default;
};

// What an item is, with its payload. The alternative's index is the kind's fixed number.
using PaintStreamItemKind =
    std::variant<NodeItem, OpacityItem, TransformItem, ClipPathInsetItem, BackdropFilterItem, BoxShadowsItem,
                 BackgroundColorItem, BackgroundImageLayerItem, BoxBorderItem, CollapsedCellBorderItem, TextRunItem,
                 ReplacedImageItem, IframeItem, SvgPathItem, MediaControlsItem, FormControlItem, ElementTextItem,
                 ListItemMarkerItem, OutlineItem, OverflowClipItem, ScrollContainerItem, HitTestRegionItem>;
static_assert(std::variant_size_v<PaintStreamItemKind> == 22);

struct PaintStreamItem {
  PaintStreamItemKind kind;
  NodeId node_id = 0;
  std::int32_t paint_order = 0;
};

// The alternative an item holds, or null.
template <class T>
[[nodiscard]] const T* item_as(const PaintStreamItem& item) {
  return std::get_if<T>(&item.kind);
}

// ---- Producing the drawing items of one node ----

// A node as the walk paints it: its record, its geometry and its sticky translation summed over its ancestors.
struct PaintedNode {
  const ViewNode& node;
  const NodeGeometry& geometry;
  StickyShift shift;
};

// The node's box: its fragment's border rect, else its stored x, y, width, height; not shifted.
[[nodiscard]] Rect node_box(const NodeGeometry& node);

// A live inline frame's document with its paint records.
struct FrameDocument {
  const ViewDocument* document = nullptr;
  const PaintTable* paint = nullptr;
};
// The live documents of inline frames, by the id of their iframe element.
using FrameDocuments = std::unordered_map<NodeId, FrameDocument>;

// Appends, in painting order, every drawing item of a node whose opacity is above 0, from the records of
// `paint`. Column elements draw nothing of their own: their backgrounds lie under the cells of their columns.
void append_drawing_items(const ViewDocument& document, const PaintTable& paint, const PaintedNode& painted,
                          const FrameDocuments& frame_documents, CollapsedTableEdges& table_edges,
                          TableColumnParts& table_columns, std::vector<PaintStreamItem>& out);

// The background painting area by `background-clip` and its inner radii.
struct BackgroundPaintArea {
  Rect rect;
  CornerRadii radii{};
};
[[nodiscard]] BackgroundPaintArea background_paint_area(const PaintedNode& painted);

enum class CellEdge : std::uint8_t { Top, Left };

// Whether the cell paints that edge: false as soon as another cell of the table starts more than 0.5 px above
// it (top) or left of it (left); interior edges come from the neighbours' right and bottom borders. The cells
// are visited depth first from the table; an id in its subtree that does not resolve ends the visit.
[[nodiscard]] bool collapsed_border_owns_edge(const ViewDocument& document, const PaintTable& paint, NodeId table,
                                              NodeId cell, CellEdge edge);

// The same answers for every cell of a table from one visit of it: a stream build asks for each cell of every
// collapsing table, which would otherwise visit the table once per cell and edge.
class CollapsedTableEdges {
 public:
  [[nodiscard]] bool owns_edge(const ViewDocument& document, const PaintTable& paint, NodeId table, NodeId cell,
                               CellEdge edge);

 private:
  // The smallest top and left edges of the visited cells. A cell never lies 0.5 px above or left of itself, so
  // the cell asking needs no leaving out.
  struct Extremes {
    float top = 0.0f;
    float left = 0.0f;
  };
  std::unordered_map<NodeId, Extremes> tables_;
};

// The column elements over the cells of tables, found once per table: a stream build asks for every cell.
class TableColumnParts {
 public:
  // The background colours a cell paints under its own, bottom first: those of the colgroup and the col over its
  // first column and, when either has one, those of its row group and row above them (CSS 2 "Table layers and
  // transparency"). Empty for a cell without such column backgrounds.
  [[nodiscard]] std::vector<css::Color> backgrounds_under(const ViewDocument& document, const ViewNode& cell);
  // Whether every column the cell covers is collapsed, which hides the cell and its content.
  [[nodiscard]] bool collapsed(const ViewDocument& document, const ViewNode& cell);

 private:
  struct Table {
    std::vector<TableColumnElement> columns;
    std::unordered_map<NodeId, CellColumns> cells;
  };
  // The table of a cell with its columns; null outside a table or for a table without column elements.
  const Table* table_of(const ViewDocument& document, const ViewNode& cell);

  std::unordered_map<NodeId, Table> tables_;
};

// The borders a cell of a collapsing table paints, or nothing when it is no such cell or paints none. With
// `edges`, the tables' cells are visited once for all their cells.
[[nodiscard]] std::optional<CollapsedCellBorderItem> collapsed_cell_border(const ViewDocument& document,
                                                                           const PaintTable& paint,
                                                                           const PaintedNode& painted,
                                                                           CollapsedTableEdges* edges = nullptr);

// The path elements under an svg element, depth first, each before its descendants.
[[nodiscard]] std::vector<NodeId> collect_svg_paths(const ViewDocument& document, NodeId svg);

// A select hidden from view that mirrors a custom control (aria-hidden "true", tabindex "-1", clipped, at most
// 1 × 1 px): nothing is painted for it.
[[nodiscard]] bool is_hidden_native_select(const PaintTable& paint, const ViewNode& node, const NodeGeometry& placed);

// The node's computed style as a shared record.
[[nodiscard]] SharedComputedStyle shared_style_of(const ViewNode& node);

}  // namespace morva::web
