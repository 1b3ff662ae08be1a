#include "morva-web/paint/command_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "morva-web/paint/paint_stream.h"
#include "morva-web/paint/paint_subtrees.h"


namespace morva::web {

SvgPathItem clone_svg_path_paint(const SvgPathItem& path) { return path; }

std::string_view unsupported_paint_message(UnsupportedPaintFamily family) {
  switch (family) {
    case UnsupportedPaintFamily::BackgroundImage: return "background-image does not have a replay command payload yet";
    case UnsupportedPaintFamily::Border: return {};  // the builder never reports borders
    case UnsupportedPaintFamily::BoxShadow: return "box-shadow does not have a replay command payload yet";
    case UnsupportedPaintFamily::ClipPath: return "clip-path does not have a replay command payload yet";
    case UnsupportedPaintFamily::ControlText: return "control text does not have a replay command payload yet";
    case UnsupportedPaintFamily::FormControl: return "form controls do not have replay command payloads yet";
    case UnsupportedPaintFamily::ListMarker: return "list markers do not have a replay command payload yet";
    case UnsupportedPaintFamily::Outline: return "outline does not have a replay command payload yet";
    case UnsupportedPaintFamily::TableBorder: return "collapsed table borders do not have replay command payloads yet";
  }
  return {};
}

namespace {

constexpr std::uint32_t kNoItem = std::numeric_limits<std::uint32_t>::max();

template <class T>
constexpr std::size_t kind_of = [] {
  std::size_t index = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((std::is_same_v<std::variant_alternative_t<I, PaintStreamItemKind>, T> ? (index = I, true) : false) || ...);
  }(std::make_index_sequence<std::variant_size_v<PaintStreamItemKind>>{});
  return index;
}();

// The item kinds the index keeps: everything before the hit-test regions.
constexpr std::size_t kIndexedKinds = kind_of<HitTestRegionItem>;
// The kinds a node may have several of, kept in stream order: a table cell paints the backgrounds of its column
// and row under its own.
constexpr std::size_t kBackgroundColorKind = kind_of<BackgroundColorItem>;
constexpr std::size_t kBackgroundLayerKind = kind_of<BackgroundImageLayerItem>;
constexpr std::size_t kTextRunKind = kind_of<TextRunItem>;

const css::ComputedStyle& style_of(const ViewNode& node) { return node.computed_style; }

bool is_text_control_or_select(RenderKind kind) {
  return kind == RenderKind::TextInput || kind == RenderKind::TextArea || kind == RenderKind::Select;
}

// Opacity above 0; a NaN opacity is not.
bool draws(float opacity) { return opacity > 0.0f; }

// The stream's items by node: for each kind the node's last item, and every background colour, background layer
// and text run in stream order. Node ids are dense, so the index of a whole stream is a vector by id; the few items
// of a subtree built again may span ids from all over the page (a node made just now has the highest), so theirs
// are kept by sorted id, which costs what they hold rather than what the page holds.
class PaintItemIndex {
 public:
  explicit PaintItemIndex(std::span<const PaintStreamItem> items) : items_(items) {
    // Rows from the smallest id to the largest: the items of one node need one row, not one per smaller id.
    NodeId max_id = 0;
    NodeId min_id = items.empty() ? 0 : items.front().node_id;
    for (const PaintStreamItem& item : items) {
      max_id = std::max(max_id, item.node_id);
      min_id = std::min(min_id, item.node_id);
    }
    first_id_ = min_id;
    const std::size_t span = items.empty() ? 0 : static_cast<std::size_t>(max_id - min_id) + 1;
    if (span > 2 * items.size() + 64) {
      ids_.reserve(items.size());
      for (const PaintStreamItem& item : items) ids_.push_back(item.node_id);
      std::ranges::sort(ids_);
      ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
      entries_.resize(ids_.size());
    } else {
      entries_.resize(span);
    }
    for (std::uint32_t i = 0; i < items.size(); ++i) {
      const PaintStreamItem& item = items[i];
      const std::size_t kind = item.kind.index();
      if (kind >= kIndexedKinds) continue;
      Entry& entry = entries_[row_of(item.node_id)];
      entry.last[kind] = i;
      if (kind == kBackgroundColorKind) entry.colors.push_back(i);
      if (kind == kBackgroundLayerKind) entry.layers.push_back(i);
      if (kind == kTextRunKind) entry.runs.push_back(i);
    }
  }

  template <class T>
  [[nodiscard]] const T* find(NodeId id) const {
    const Entry* entry = entry_of(id);
    if (entry == nullptr || entry->last[kind_of<T>] == kNoItem) return nullptr;
    return std::get_if<T>(&items_[entry->last[kind_of<T>]].kind);
  }

  template <class T>
  [[nodiscard]] bool has(NodeId id) const {
    return find<T>(id) != nullptr;
  }

  template <class T, class Visit>
  void for_each(NodeId id, Visit&& visit) const {
    static_assert(kind_of<T> == kBackgroundColorKind || kind_of<T> == kBackgroundLayerKind ||
                  kind_of<T> == kTextRunKind);
    const Entry* entry = entry_of(id);
    if (entry == nullptr) return;
    const std::vector<std::uint32_t>& list = kind_of<T> == kTextRunKind          ? entry->runs
                                             : kind_of<T> == kBackgroundLayerKind ? entry->layers
                                                                                  : entry->colors;
    for (std::uint32_t i : list) visit(std::get<T>(items_[i].kind));
  }

 private:
  struct Entry {
    Entry() { last.fill(kNoItem); }
    std::array<std::uint32_t, kIndexedKinds> last;
    std::vector<std::uint32_t> colors;
    std::vector<std::uint32_t> layers;
    std::vector<std::uint32_t> runs;
  };

  // The row of an id that has items.
  [[nodiscard]] std::size_t row_of(NodeId id) const {
    if (ids_.empty()) return id - first_id_;
    return static_cast<std::size_t>(std::ranges::lower_bound(ids_, id) - ids_.begin());
  }

  [[nodiscard]] const Entry* entry_of(NodeId id) const {
    if (ids_.empty()) {
      return id >= first_id_ && id - first_id_ < entries_.size() ? &entries_[id - first_id_] : nullptr;
    }
    // The builder asks for one node's kinds in a row: the last row found answers them.
    if (id == cached_id_) return cached_entry_;
    const auto found = std::ranges::lower_bound(ids_, id);
    cached_id_ = id;
    cached_entry_ =
        found != ids_.end() && *found == id ? &entries_[static_cast<std::size_t>(found - ids_.begin())] : nullptr;
    return cached_entry_;
  }

  std::span<const PaintStreamItem> items_;
  NodeId first_id_ = 0;
  std::vector<NodeId> ids_;  // the ids with items, sorted, when the rows are kept by id rather than from the first
  std::vector<Entry> entries_;
  mutable std::optional<NodeId> cached_id_;
  mutable const Entry* cached_entry_ = nullptr;
};

template <class C, class T>
C carry(const T& payload) {
  if constexpr (kPayloadByValue<T>) {
    return C{payload};
  } else {
    return C{std::make_shared<const T>(payload)};
  }
}

// What a node opened, to be closed in reverse once its children are done.
struct Opened {
  NodeId id = 0;
  std::uint32_t begin = 0;  // where its BeginNode is in the builder's output
  std::int32_t paint_order = 0;
  bool scroll = false;
  bool overflow = false;
  bool clip = false;
  std::shared_ptr<const TransformItem> transform;
  bool opacity = false;
};

class CommandBuilder {
 public:
  // For the commands of one node alone: no walk, so no fixed roots to find.
  struct OneNode {};
  CommandBuilder(const ViewDocument& document, const PaintTable& paint, std::span<const PaintStreamItem> items,
                 OneNode)
      : document_(document), geometry_(geometry_table(document)), paint_(paint), index_(items), summarize_(false) {}

  CommandBuilder(const ViewDocument& document, const PaintTable& paint, std::span<const PaintStreamItem> items)
      : CommandBuilder(document, paint, items, ordered_fixed_roots(document, paint)) {}

  // For the commands of one subtree, with the fixed roots of the whole list.
  CommandBuilder(const ViewDocument& document, const PaintTable& paint, std::span<const PaintStreamItem> items,
                 std::vector<NodeId> fixed_roots)
      : document_(document), geometry_(geometry_table(document)), paint_(paint), index_(items),
        fixed_roots_(std::move(fixed_roots)) {
    for (NodeId id : fixed_roots_) {
      if (id >= is_fixed_root_.size()) is_fixed_root_.resize(static_cast<std::size_t>(id) + 1, false);
      is_fixed_root_[id] = true;
    }
  }

  std::vector<WebPaintCommand> build() && { return std::move(*this).walk(document_.root, false); }
  [[nodiscard]] const std::vector<NodeId>& fixed_roots() const { return fixed_roots_; }

  // The commands of the subtree at `root`; none when the subtree holds a fixed root the list lacks.
  std::optional<std::vector<WebPaintCommand>> subtree(NodeId root) && {
    const bool forced = is_listed_fixed_root(root);
    std::vector<WebPaintCommand> out = std::move(*this).walk(root, forced);
    if (unlisted_fixed_root_) return std::nullopt;
    return out;
  }

 private:
  static std::vector<NodeId> ordered_fixed_roots(const ViewDocument& document, const PaintTable& paint) {
    std::vector<NodeId> roots = painted_fixed_roots(document, paint);
    if (roots.size() > 1) roots = children_in_paint_order(document, roots);
    return roots;
  }

  bool is_listed_fixed_root(NodeId id) const { return id < is_fixed_root_.size() && is_fixed_root_[id]; }

  std::vector<WebPaintCommand> walk(NodeId start, bool start_forced) && {
    // Each entry either opens a node (and schedules its children and its closing) or closes one.
    struct Work {
      NodeId id = 0;
      bool forced = false;
      bool close = false;
      Opened opened;
    };
    std::vector<Work> work{{.id = start, .forced = start_forced}};
    while (!work.empty()) {
      Work next = std::move(work.back());
      work.pop_back();
      if (next.close) {
        close(next.opened);
        continue;
      }
      const ViewNode* node = openable(next.id, next.forced);
      if (node == nullptr) continue;
      Opened opened = open(*node);
      work.push_back({.close = true, .opened = std::move(opened)});
      // Pushed in reverse: the children come first, then (for the root) the fixed roots, then the closing.
      if (!next.forced && next.id == document_.root) {
        for (auto it = fixed_roots_.rbegin(); it != fixed_roots_.rend(); ++it) work.push_back({.id = *it, .forced = true});
      }
      if (!is_text_control_or_select(paint_.render_kind(node->node_id))) {
        const std::vector<NodeId> children = children_in_paint_order(document_, node->children);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
          work.push_back({.id = *it, .forced = next.forced});
        }
      }
    }
    return std::move(out_);
  }

 public:
  // What the walk writes for `node` before its children, then after them.
  NodeCommands node_commands(const ViewNode& node) && {
    NodeCommands out;
    if (!index_.has<NodeItem>(node.node_id)) return out;
    const Opened opened = open(node);
    out.open = std::exchange(out_, {});
    close(opened);
    out.close = std::move(out_);
    return out;
  }

 private:
  // The node when it and its subtree paint here; null when they do not.
  const ViewNode* openable(NodeId id, bool forced) {
    // A fixed root met by the ordinary walk is painted later, from the root.
    if (!forced && id != document_.root && is_listed_fixed_root(id)) return nullptr;
    const ViewNode* node = document_.node(id);
    if (!forced && node != nullptr && id != document_.root && !unlisted_fixed_root_ &&
        style_of(*node).position == css::PositionKind::Fixed && is_painted_fixed_root(document_, paint_, *node)) {
      unlisted_fixed_root_ = true;
    }
    if (node == nullptr || node->kind.is_comment() || is_head_only_tag(node->tag)) return nullptr;
    if (style_of(*node).display == css::Display::None) return nullptr;
    if (!index_.has<NodeItem>(id)) return nullptr;
    // A cell whose columns are all collapsed is gone with them, content and all.
    if (paint_.render_kind(id) == RenderKind::TableCell && table_columns_.collapsed(document_, *node)) return nullptr;
    return node;
  }

  template <class C, class T>
  void emit(const ViewNode& node, const T& payload) {
    out_.push_back({carry<C>(payload), node.node_id, geometry_[node.node_id].paint_order});
  }

  template <class C>
  void emit_closing(const Opened& opened) {
    out_.push_back({C{}, opened.id, opened.paint_order});
  }

  void report(const ViewNode& node, UnsupportedPaintFamily family) {
    emit<paint_command::Unsupported>(node, UnsupportedPaint{unsupported_paint_message(family), family});
  }

  Opened open(const ViewNode& node) {
    const NodeId id = node.node_id;
    const css::ComputedStyle& style = style_of(node);
    Opened opened{.id = id, .begin = static_cast<std::uint32_t>(out_.size()), .paint_order = geometry_[id].paint_order};
    emit<paint_command::BeginNode>(node, *index_.find<NodeItem>(id));
    std::get<paint_command::BeginNode>(out_.back().kind).sticky = static_cast<bool>(geometry_[id].sticky);
    if (const OpacityItem* opacity = index_.find<OpacityItem>(id)) {
      emit<paint_command::PushOpacity>(node, *opacity);
      opened.opacity = true;
    }
    if (const TransformItem* transform = index_.find<TransformItem>(id)) {
      opened.transform = std::make_shared<const TransformItem>(*transform);
      out_.push_back({paint_command::PushTransform{opened.transform}, id, opened.paint_order});
    }
    if (const ClipPathInsetItem* clip = index_.find<ClipPathInsetItem>(id)) {
      emit<paint_command::PushClipPath>(node, *clip);
      opened.clip = true;
    }
    // A hidden node keeps its scopes, so that its visible descendants paint inside them, but it reports and
    // draws nothing itself.
    if (style.visibility == css::Visibility::Visible) {
      report_gaps(node, style);
      if (draws(style.opacity)) emit_drawing(node);
    }
    if (const OverflowClipItem* overflow = index_.find<OverflowClipItem>(id)) {
      emit<paint_command::PushOverflowClip>(node, *overflow);
      opened.overflow = true;
    }
    if (const ScrollContainerItem* scroll = index_.find<ScrollContainerItem>(id)) {
      emit<paint_command::BeginScrollContainer>(node, *scroll);
      opened.scroll = true;
    }
    return opened;
  }

  void close(const Opened& opened) {
    if (opened.scroll) emit_closing<paint_command::EndScrollContainer>(opened);
    if (opened.overflow) emit_closing<paint_command::PopOverflowClip>(opened);
    if (opened.clip) emit_closing<paint_command::PopClipPath>(opened);
    if (opened.transform) out_.push_back({paint_command::PopTransform{opened.transform}, opened.id, opened.paint_order});
    if (opened.opacity) emit_closing<paint_command::PopOpacity>(opened);
    emit_closing<paint_command::EndNode>(opened);
    // Its children are closed and summed up already.
    if (summarize_) (void)summarize_subtree(out_, opened.begin);
  }

  // Properties the node declares that the stream holds no item for, whatever the reason (an unsupported value,
  // an empty box, opacity 0).
  void report_gaps(const ViewNode& node, const css::ComputedStyle& style) {
    const NodeId id = node.node_id;
    using Family = UnsupportedPaintFamily;
    if (!style.background_image.empty() && !index_.has<BackgroundImageLayerItem>(id)) {
      report(node, Family::BackgroundImage);
    }
    if (style.clip_path && style.clip_path->kind != css::ClipPath::Kind::None && !index_.has<ClipPathInsetItem>(id)) {
      report(node, Family::ClipPath);
    }
    if (!style.box_shadow.empty() && !index_.has<BoxShadowsItem>(id)) report(node, Family::BoxShadow);
    if (style.outline_width > 0.0f && style.outline_style != css::BorderStyle::None && !index_.has<OutlineItem>(id)) {
      report(node, Family::Outline);
    }
    if (!index_.has<CollapsedCellBorderItem>(id) &&
        collapsed_cell_border(document_, paint_, PaintedNode{node, geometry_[id], {}})) {
      report(node, Family::TableBorder);
    }
    switch (paint_.render_kind(id)) {
      case RenderKind::Button:
      case RenderKind::TextInput:
      case RenderKind::TextArea:
        if (!index_.has<ElementTextItem>(id)) report(node, Family::ControlText);
        break;
      case RenderKind::Checkbox:
      case RenderKind::Radio:
      case RenderKind::Select:
      case RenderKind::Range:
      case RenderKind::Progress:
      case RenderKind::Meter:
      case RenderKind::FileInput:
      case RenderKind::DateTimeInput:
      case RenderKind::ColorInput:
        if (!index_.has<FormControlItem>(id) && !is_hidden_native_select(paint_, node, geometry_[id])) {
          report(node, Family::FormControl);
        }
        break;
      case RenderKind::ListItem:
        if (!index_.has<ListItemMarkerItem>(id)) report(node, Family::ListMarker);
        break;
      default: break;
    }
  }

  template <class C>
  void emit_if(const ViewNode& node) {
    if (const auto* payload = index_.find<typename C::Payload>(node.node_id)) emit<C>(node, *payload);
  }

  void emit_drawing(const ViewNode& node) {
    namespace pc = paint_command;
    const NodeId id = node.node_id;
    emit_if<pc::BackdropFilter>(node);
    emit_if<pc::BoxShadows>(node);
    index_.for_each<BackgroundColorItem>(id, [&](const BackgroundColorItem& color) {
      emit<pc::BackgroundColor>(node, color);
    });
    index_.for_each<BackgroundImageLayerItem>(id, [&](const BackgroundImageLayerItem& layer) {
      emit<pc::BackgroundImageLayer>(node, layer);
    });
    if (const CollapsedCellBorderItem* collapsed = index_.find<CollapsedCellBorderItem>(id)) {
      emit<pc::CollapsedCellBorder>(node, *collapsed);
    } else if (index_.has<BoxBorderItem>(id) && !is_collapsed_table_cell(document_, paint_, node)) {
      emit_if<pc::BoxBorder>(node);
    }
    index_.for_each<TextRunItem>(id, [&](const TextRunItem& run) { emit<pc::TextRun>(node, run); });
    emit_if<pc::ReplacedImage>(node);
    if (const std::optional<CanvasPaint> canvas = canvas_command_payload(document_, paint_, node)) {
      emit<pc::Canvas>(node, *canvas);
    }
    emit_if<pc::Iframe>(node);
    if (const SvgPathItem* path = index_.find<SvgPathItem>(id)) emit<pc::SvgPath>(node, clone_svg_path_paint(*path));
    emit_if<pc::MediaControls>(node);
    emit_if<pc::FormControl>(node);
    emit_if<pc::ElementText>(node);
    emit_if<pc::ListItemMarker>(node);
    emit_if<pc::Outline>(node);
  }

  const ViewDocument& document_;
  const GeometryTable& geometry_;
  const PaintTable& paint_;
  PaintItemIndex index_;
  mutable TableColumnParts table_columns_;  // found while the walk meets the tables' cells
  std::vector<NodeId> fixed_roots_;
  std::vector<bool> is_fixed_root_;
  bool unlisted_fixed_root_ = false;  // the walk met a fixed root that the list lacks
  // Whether each closed node's BeginNode gets its subtree's summary: not for one node's commands alone, whose
  // children are elsewhere.
  bool summarize_ = true;
  std::vector<WebPaintCommand> out_;
};

}  // namespace

std::vector<WebPaintCommand> build_web_paint_commands(const ViewDocument& document, const PaintTable& paint,
                                                      std::span<const PaintStreamItem> items,
                                                      std::vector<NodeId>* fixed_roots) {
  CommandBuilder builder(document, paint, items);
  if (fixed_roots != nullptr) *fixed_roots = builder.fixed_roots();
  return std::move(builder).build();
}

NodeCommands build_node_commands(const ViewDocument& document, const PaintTable& paint, const ViewNode& node,
                                 std::span<const PaintStreamItem> items) {
  return CommandBuilder(document, paint, items, CommandBuilder::OneNode{}).node_commands(node);
}

std::optional<std::vector<WebPaintCommand>> build_subtree_commands(const ViewDocument& document,
                                                                   const PaintTable& paint,
                                                                   std::span<const PaintStreamItem> items,
                                                                   NodeId root, std::vector<NodeId> fixed_roots) {
  return CommandBuilder(document, paint, items, std::move(fixed_roots)).subtree(root);
}

bool is_painted_fixed_root(const ViewDocument& document, const PaintTable& paint, const ViewNode& node) {
  if (node.node_id == document.root || style_of(node).position != css::PositionKind::Fixed) return false;
  for (std::optional<NodeId> up = node.parent; up;) {
    const ViewNode* ancestor = document.node(*up);
    if (ancestor == nullptr) return false;
    const css::ComputedStyle& style = style_of(*ancestor);
    const bool passes = !ancestor->kind.is_comment() && !is_head_only_tag(ancestor->tag) &&
                        style.display != css::Display::None && style.visibility == css::Visibility::Visible &&
                        style.position != css::PositionKind::Fixed &&
                        !is_text_control_or_select(paint.render_kind(ancestor->node_id));
    if (!passes) return false;
    up = ancestor->parent;
  }
  return true;
}

std::vector<NodeId> painted_fixed_roots(const ViewDocument& document, const PaintTable& paint) {
  std::vector<NodeId> out;
  for (const auto& [id, node] : document.nodes) {
    if (is_painted_fixed_root(document, paint, node)) out.push_back(id);
  }
  return out;
}

std::vector<NodeId> children_in_paint_order(const ViewDocument& document, std::span<const NodeId> children) {
  std::vector<NodeId> out(children.begin(), children.end());
  std::ranges::sort(out, [&](NodeId a, NodeId b) { return node_order_key(document, a, b); });
  return out;
}

bool is_collapsed_table_cell(const ViewDocument& document, const PaintTable& paint, const ViewNode& node) {
  if (paint.render_kind(node.node_id) != RenderKind::TableCell || !node.parent) return false;
  for (std::optional<NodeId> up = node.parent; up;) {
    const ViewNode* ancestor = document.node(*up);
    if (ancestor == nullptr) return false;
    if (ancestor->tag == TagKind::Table) return style_of(*ancestor).border_collapse == css::BorderCollapse::Collapse;
    up = ancestor->parent;
  }
  return false;
}

std::optional<CanvasPaint> canvas_command_payload(const ViewDocument& document, const PaintTable& paint,
                                                  const ViewNode& node) {
  const ReplacedPaintGeometry* replaced = paint.replaced_paint(node.node_id);
  if (node.tag != TagKind::Canvas || replaced == nullptr) return std::nullopt;
  const ReplacedPaintGeometry& geometry = *replaced;
  if (!(geometry.rect.width > 0.0f) || !(geometry.rect.height > 0.0f)) return std::nullopt;
  const NodeGeometry& placed = web::geometry(document, node.node_id);
  const auto moved = [&](Rect r) {
    r.x += placed.sticky_translate_x;
    r.y += placed.sticky_translate_y;
    return r;
  };
  CanvasPaint canvas{.rect = moved(geometry.rect)};
  if (geometry.clip_rect) canvas.clip = moved(*geometry.clip_rect);
  return canvas;
}

}  // namespace morva::web
