#include "morva-web/layout/size_pass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/document_layout_host.h"
#include "morva-web/layout/intrinsic_widths.h"
#include "morva-web/layout/out_of_flow.h"
#include "morva-web/layout/resolved_length.h"
#include "morva-web/layout/table/table.h"
#include "morva-web/util/spare_cores.h"

namespace morva::web {
namespace {

bool clips(const css::ComputedStyle& style) {
  return style.overflow.x != css::OverflowKind::Visible || style.overflow.y != css::OverflowKind::Visible;
}

// A sticky inset in px: percentages of `basis`; auto and the keywords give none.
std::optional<float> sticky_inset(const std::optional<css::LengthPercentageAuto>& value, float basis,
                                  float font_size) {
  return definite_size(value, basis, font_size);
}

// Auto column sizing asks every cell of a table for its min- and max-content widths at an available width of 0
// before it lays a row out. These answers read the document and the measurer alone, so on a page of many cells
// worker threads work them out while the pass lays out the page: the workers take cells from the page's end, each
// with a memo of its own, and a table takes its own cells as it comes to them, waiting for a cell a worker is on
// and measuring the others itself. The same calls give the same widths on any thread, so the boxes are the ones a
// pass on one thread gives. The workers only read what the pass reads, and are joined before the pass ends.
// A cell inside another listed cell is not measured on its own: measuring the outer cell works out the inner
// table's cells on the way, and their answers are taken from the worker's memo.
class CellWidthsAhead final : public CellWidthSource {
 public:
  struct Cell {
    NodeId id = 0;
    bool inner = false;  // inside another cell of the list
  };

  // `cells`, displayed table cell elements, in any order; `workers`, at least one.
  CellWidthsAhead(const LayoutHost& host, const TextMeasurer& measurer, std::vector<Cell> cells,
                  std::size_t workers)
      : host_(host), measurer_(measurer), cells_(std::move(cells)), states_(cells_.size()),
        widths_(cells_.size()), left_(cells_.size()) {
    // Node ids follow document order, which the pass goes through from the start.
    std::ranges::sort(cells_, {}, &Cell::id);
    for (std::size_t i = 0; i < workers; ++i) {
      try {
        workers_.emplace_back([this] { measure_from_the_end(); });
      } catch (const std::system_error&) {
        break;  // no thread to be had: the pass measures the cells itself
      }
    }
  }
  ~CellWidthsAhead() override {
    stop_.store(true, std::memory_order_relaxed);
    workers_.clear();
  }
  CellWidthsAhead(const CellWidthsAhead&) = delete;
  CellWidthsAhead& operator=(const CellWidthsAhead&) = delete;

  void provide(NodeId cell, LayoutMaps& maps) override {
    const auto found = std::ranges::lower_bound(cells_, cell, {}, &Cell::id);
    if (found == cells_.end() || found->id != cell) return;
    const auto i = static_cast<std::size_t>(found - cells_.begin());
    std::uint8_t state = kFree;
    if (states_[i].compare_exchange_strong(state, kTaken, std::memory_order_acquire)) {
      // Measured here, into the pass's own memo, as a table measures any cell.
      states_[i].store(kHere, std::memory_order_relaxed);
      return;
    }
    while (state != kDone && state != kHere) {
      states_[i].wait(state, std::memory_order_acquire);
      state = states_[i].load(std::memory_order_acquire);
    }
    if (state == kHere) return;
    maps.intrinsic_widths.try_emplace(IntrinsicWidthKey{cell, kZero, false}, widths_[i][0]);
    maps.intrinsic_widths.try_emplace(IntrinsicWidthKey{cell, kZero, true}, widths_[i][1]);
    ++delivered_;
  }

  // How many cells' widths the pass took from the workers.
  [[nodiscard]] std::size_t delivered() const { return delivered_; }

 private:
  static constexpr std::uint8_t kFree = 0;
  static constexpr std::uint8_t kTaken = 1;  // a worker is on it
  static constexpr std::uint8_t kDone = 2;   // its widths are in `widths_`
  static constexpr std::uint8_t kHere = 3;   // the pass measures it itself
  static constexpr std::uint32_t kZero = std::bit_cast<std::uint32_t>(0.0f);

  void measure_from_the_end() {
    LayoutMaps memo;
    while (!stop_.load(std::memory_order_relaxed)) {
      const std::size_t left = left_.fetch_sub(1, std::memory_order_relaxed);
      if (left == 0 || left > cells_.size()) return;
      const std::size_t i = left - 1;
      if (cells_[i].inner) continue;
      std::uint8_t state = kFree;
      if (!states_[i].compare_exchange_strong(state, kTaken, std::memory_order_relaxed)) continue;
      const NodeId cell = cells_[i].id;
      const std::array<float, 2> widths{min_content_width(host_, cell, 0.0f, measurer_, &memo),
                                        max_content_width(host_, cell, 0.0f, measurer_, &memo)};
      // The inner cells follow their outer one in document order. Those whose answers the outer cell's left in
      // the memo are done before it, so a table that waits for the outer cell finds them done too; any other is
      // left to the pass.
      for (std::size_t j = i + 1; j < cells_.size() && cells_[j].inner; ++j) {
        const auto min = memo.intrinsic_widths.find(IntrinsicWidthKey{cells_[j].id, kZero, false});
        const auto max = memo.intrinsic_widths.find(IntrinsicWidthKey{cells_[j].id, kZero, true});
        if (min == memo.intrinsic_widths.end() || max == memo.intrinsic_widths.end()) continue;
        deliver(j, {min->second, max->second});
      }
      // What one cell's answers left is of no use to the next: the thread's heap holds one cell's worth.
      memo.clear();
      widths_[i] = widths;
      states_[i].store(kDone, std::memory_order_release);
      states_[i].notify_all();
    }
  }

  void deliver(std::size_t i, std::array<float, 2> widths) {
    std::uint8_t state = kFree;
    if (!states_[i].compare_exchange_strong(state, kTaken, std::memory_order_relaxed)) return;
    widths_[i] = widths;
    states_[i].store(kDone, std::memory_order_release);
    states_[i].notify_all();
  }

  const LayoutHost& host_;
  const TextMeasurer& measurer_;
  std::vector<Cell> cells_;  // ascending
  std::vector<std::atomic<std::uint8_t>> states_;
  std::vector<std::array<float, 2>> widths_;
  std::atomic<std::size_t> left_;  // the cells below this index have not been handed to a worker
  std::atomic<bool> stop_{false};
  std::size_t delivered_ = 0;  // the pass's thread only
  std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

class SizePass {
 public:
  SizePass(const LayoutHost& host, float viewport_width, std::optional<float> viewport_height,
           const TextMeasurer& measurer)
      : host_(host), overlay_(host), viewport_width_(viewport_width), viewport_height_(viewport_height),
        measurer_(measurer) {}

  void run(SizePassTables& tables) {
    collect_scrollbar_overrides();
    collect_collapsed_border_overrides();
    while (true) {
      const LayoutHost& host = overlay_.empty() ? host_ : static_cast<const LayoutHost&>(overlay_);
      lay_out(host, tables.maps, tables.output);
      if (!settle_auto_scrollbars(tables.output)) return;
    }
  }

 private:
  // Boxes without native scroll bars lose their width; boxes that always scroll keep a stable gutter; boxes
  // that scroll when needed are decided after a pass.
  void collect_scrollbar_overrides() {
    std::vector<std::pair<NodeId, CellPlace>> pending{{host_.root_node_id(), CellPlace::Outside}};
    while (!pending.empty()) {
      const auto [id, place] = pending.back();
      pending.pop_back();
      const css::ComputedStyle& style = host_.computed_style(id);
      if (style.display == css::Display::None) continue;
      ++displayed_nodes_;
      if (style.position == css::PositionKind::Absolute || style.position == css::PositionKind::Fixed) {
        has_out_of_flow_boxes_ = true;
      }
      const bool table = style.display == css::Display::Table || style.display == css::Display::InlineTable;
      // A fixed-layout table never asks its cells for their content widths.
      const bool listed_cell = style.display == css::Display::TableCell && host_.element_kind(id).is_element() &&
                               place != CellPlace::FixedTable;
      if (listed_cell) table_cells_.push_back({id, place == CellPlace::ListedCell});
      if (table && style.border_collapse == css::BorderCollapse::Collapse) collapsing_tables_.push_back(id);
      CellPlace inside = CellPlace::Outside;
      if (place == CellPlace::ListedCell || listed_cell) {
        inside = CellPlace::ListedCell;
      } else if (table) {
        inside = style.table_layout == css::TableLayout::Fixed ? CellPlace::FixedTable : CellPlace::AutoTable;
      } else if (is_row_or_group(style.display)) {
        inside = place;
      }
      for (NodeId child : host_.layout_children(id)) pending.emplace_back(child, inside);
      if (!host_.uses_native_scrollbars(id)) {
        if (style.scrollbar_width != css::ScrollbarWidth::None) {
          css::ComputedStyle adjusted = style;
          adjusted.scrollbar_width = css::ScrollbarWidth::None;
          overlay_.set_style(id, std::move(adjusted));
        }
        continue;
      }
      if (style.scrollbar_gutter != css::ScrollbarGutter::Auto) continue;
      if (style.overflow.y == css::OverflowKind::Auto) pending_auto_.push_back(id);
      if (style.overflow.y == css::OverflowKind::Scroll) keep_gutter(id);
    }
  }

  // Tables whose borders collapse lay out with their share of each shared border.
  void collect_collapsed_border_overrides() {
    for (NodeId table : collapsing_tables_) {
      for (auto& [id, style] : collapsed_border_styles(overlay_, table)) overlay_.set_style(id, std::move(style));
    }
  }

  void keep_gutter(NodeId id) {
    css::ComputedStyle adjusted = overlay_.computed_style(id);
    adjusted.scrollbar_gutter = css::ScrollbarGutter::Stable;
    overlay_.set_style(id, std::move(adjusted));
  }

  // One pass into `out`; `maps` is emptied first and left holding the storage `out` had.
  void lay_out(const LayoutHost& host, LayoutMaps& maps, SizePassOutput& out) {
    const NodeId root = host.root_node_id();
    const css::ComputedStyle& style = host.computed_style(root);
    const BoxMetrics m = resolve_box_metrics(style, viewport_width_);
    maps.clear();
    maps.reserve(displayed_nodes_);
    std::optional<CellWidthsAhead> cells_ahead;
    const std::size_t workers = worker_threads_for(kCellWorkers);
    if (table_cells_.size() >= kCellsWorthWorkers && workers > 0 && measurer_.answers_from_any_thread()) {
      cells_ahead.emplace(host, measurer_, table_cells_, workers);
      maps.cell_widths = &*cells_ahead;
    }
    const float origin_x = m.margin.left + m.border.left + m.padding.left;
    const float origin_y = m.margin.top + m.border.top + m.padding.top;
    const float available =
        max_length(viewport_width_ - origin_x - (m.margin.right + m.border.right + m.padding.right), 0.0f);
    const float content = lay_out_box_content(host, root, origin_x, origin_y, available, viewport_width_,
                                            viewport_height_.value_or(0.0f), measurer_, maps, viewport_height_);
    out.scroll_extents.clear();
    out.root_outer_height = origin_y + content + m.padding.bottom + m.border.bottom + m.margin.bottom;
    out.viewport_width = viewport_width_;
    out.viewport_height = viewport_height_.value_or(out.root_outer_height);
    out.placement_root = root;
    const Rect root_box{m.margin.left, m.margin.top, max_length(viewport_width_ - m.margin.horizontal(), 0.0f),
                        max_length(out.root_outer_height - m.margin.vertical(), 0.0f)};
    record_box(maps, root, 0.0f, 0.0f, root_box, m, style);
    // Absolutely and fixed positioned boxes, now that their containing blocks are laid out. The walk to them
    // reaches no box the collection above did not, so a document without any is spared it.
    if (has_out_of_flow_boxes_) {
      resolve_out_of_flow_boxes(host, root, origin_x, origin_y, {0.0f, 0.0f, viewport_width_, out.viewport_height},
                                viewport_width_, out.viewport_height, measurer_, maps);
    }
    maps.cell_widths = nullptr;
    out.cells_measured_ahead = cells_ahead ? cells_ahead->delivered() : 0;
    cells_ahead.reset();
    out.content_bottom = content_bottom(host, maps, out.root_outer_height);
    for (const auto& [id, rect] : maps.box_rects) {
      if (clips(host.computed_style(id))) out.scroll_extents.emplace(id, scroll_extent(host, maps, id, rect));
    }
    out.sticky_entries = sticky_entries(host, maps, out.viewport_height);
    out.box_rects.swap(maps.box_rects);
    out.overflow.swap(maps.overflow);
    out.fragments.swap(maps.fragments);
    out.relative_offsets.swap(maps.relative_offsets);
    out.text_fragments.swap(maps.text_fragments);
    out.boxes.boxes.swap(maps.boxes.boxes);
    out.boxes.flex.swap(maps.boxes.flex);
    out.boxes.grid.swap(maps.boxes.grid);
    out.boxes.placements.swap(maps.boxes.placements);
  }

  // The content top of the root's last displayed child, pushed down by that child's children's bottoms.
  static float content_bottom(const LayoutHost& host, const LayoutMaps& maps, float root_outer_height) {
    const std::span<const NodeId> children = host.layout_children(host.root_node_id());
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      const css::ComputedStyle& style = host.computed_style(*it);
      if (style.display == css::Display::None) continue;
      const auto box = maps.box_rects.find(*it);
      if (box == maps.box_rects.end()) return root_outer_height;
      const ResolvedSides padding = resolved_padding(style);
      float bottom = box->second.y + visible_border_width(style.border.top) + padding[0].resolve(box->second.width);
      for (NodeId grandchild : host.layout_children(*it)) {
        const auto inner = maps.box_rects.find(grandchild);
        if (inner != maps.box_rects.end()) bottom = max_length(bottom, inner->second.y + inner->second.height);
      }
      return bottom;
    }
    return root_outer_height;
  }

  static ScrollExtent scroll_extent(const LayoutHost& host, const LayoutMaps& maps, NodeId id, const Rect& rect) {
    const css::ComputedStyle& style = host.computed_style(id);
    const float top = visible_border_width(style.border.top);
    const float left = visible_border_width(style.border.left);
    ScrollExtent extent;
    extent.client_width = max_length(rect.width - left - visible_border_width(style.border.right), 0.0f);
    extent.client_height = max_length(rect.height - top - visible_border_width(style.border.bottom), 0.0f);
    extent.content_width = extent.client_width;
    extent.content_height = extent.client_height;
    const ResolvedSides padding = resolved_padding(style);
    const float ox = rect.x + left;
    const float oy = rect.y + top;
    const float pr = padding[1].resolve(rect.width);
    const float pb = padding[2].resolve(rect.width);
    // Descendants until a nested scroll container, which keeps its own overflow.
    std::vector<NodeId> pending(host.layout_children(id).begin(), host.layout_children(id).end());
    while (!pending.empty()) {
      const NodeId child = pending.back();
      pending.pop_back();
      const auto box = maps.box_rects.find(child);
      if (box == maps.box_rects.end()) continue;
      const css::ComputedStyle& child_style = host.computed_style(child);
      const ResolvedSides margin = resolved_margin(child_style);
      const Rect& r = box->second;
      extent.content_width = max_length(extent.content_width, r.x + r.width + margin[1].resolve(r.width) - ox + pr);
      extent.content_height = max_length(extent.content_height, r.y + r.height + margin[2].resolve(r.width) - oy + pb);
      if (clips(child_style)) continue;
      for (NodeId grandchild : host.layout_children(child)) pending.push_back(grandchild);
    }
    return extent;
  }

  std::vector<StickyEntry> sticky_entries(const LayoutHost& host, const LayoutMaps& maps, float used_height) const {
    std::vector<StickyEntry> entries;
    for (const auto& [id, rect] : maps.box_rects) {
      const css::ComputedStyle& style = host.computed_style(id);
      if (style.position != css::PositionKind::Sticky) continue;
      StickyEntry entry;
      const float font_size = style.font.size;
      entry.top = sticky_inset(style.top, used_height, font_size);
      entry.bottom = sticky_inset(style.bottom, used_height, font_size);
      entry.left = sticky_inset(style.left, viewport_width_, font_size);
      entry.right = sticky_inset(style.right, viewport_width_, font_size);
      entry.node_id = id;
      entry.rect = rect;
      entry.scroll_container = host.root_node_id();
      for (std::optional<NodeId> up = host.parent_of(id); up; up = host.parent_of(*up)) {
        if (*up == host.root_node_id()) break;
        if (clips(host.computed_style(*up))) {
          entry.scroll_container = *up;
          break;
        }
      }
      entries.push_back(entry);
    }
    std::ranges::sort(entries, {}, &StickyEntry::node_id);
    return entries;
  }

  // Gives a stable gutter to each box that scrolls when needed and whose content overflowed; true when any
  // did, so the pass runs again. Each box can cause one further pass at most.
  bool settle_auto_scrollbars(const SizePassOutput& output) {
    bool changed = false;
    std::erase_if(pending_auto_, [&](NodeId id) {
      const auto extent = output.scroll_extents.find(id);
      if (extent == output.scroll_extents.end()) return false;
      float client_height = extent->second.client_height;
      if (id == host_.root_node_id() && viewport_height_) {
        const css::ComputedStyle& root = host_.computed_style(id);
        client_height = min_length(client_height, max_length(*viewport_height_ - visible_border_width(root.border.top) -
                                                                 visible_border_width(root.border.bottom),
                                                             0.0f));
      }
      if (!(extent->second.content_height > client_height)) return false;
      keep_gutter(id);
      changed = true;
      return true;
    });
    return changed;
  }

  const LayoutHost& host_;
  StyleOverlayHost overlay_;
  float viewport_width_;
  std::optional<float> viewport_height_;
  const TextMeasurer& measurer_;
  std::vector<NodeId> pending_auto_;
  std::vector<NodeId> collapsing_tables_;
  // Where a box stands as to the table cells around it.
  enum class CellPlace : std::uint8_t {
    Outside,     // in no table, or in a caption or a box a table's row holds
    AutoTable,   // in the rows of an auto-layout table
    FixedTable,  // in the rows of a fixed-layout table
    ListedCell,  // inside a cell whose content widths the workers work out
  };
  // Rows and row groups, and boxes that give their place to their children.
  static bool is_row_or_group(css::Display display) {
    return display == css::Display::TableRow || display == css::Display::TableRowGroup ||
           display == css::Display::TableHeaderGroup || display == css::Display::TableFooterGroup ||
           display == css::Display::Contents;
  }

  // Displayed cells of auto-layout tables, in no particular order.
  std::vector<CellWidthsAhead::Cell> table_cells_;
  static constexpr std::size_t kCellsWorthWorkers = 256;
  static constexpr std::size_t kCellWorkers = 3;
  std::size_t displayed_nodes_ = 0;  // an upper bound of the boxes one pass records
  bool has_out_of_flow_boxes_ = false;  // any displayed box positioned absolutely or fixed
};

}  // namespace

namespace {

std::optional<float> widest_option_label(const ViewDocument& document, NodeId id, const LayoutHost& host,
                                         const TextMeasurer& measurer) {
  const ViewNode& node = *document.node(id);
  std::optional<float> widest;
  for (const std::string& label : host.option_labels(id)) {
    const float width = measurer.measure_text_for_layout(label, node.computed_style);
    widest = widest ? max_length(*widest, width) : width;
  }
  return widest;
}

}  // namespace

OptionLabelWidths measure_select_option_widths(const ViewDocument& document, const TextMeasurer& measurer) {
  if (document.live_elements(TagKind::Select).empty()) return {};
  return measure_select_option_widths(document, build_whole_document_host(document.nodes, document.root), measurer);
}

OptionLabelWidths measure_select_option_widths(const ViewDocument& document, const LayoutHost& host,
                                               const TextMeasurer& measurer) {
  OptionLabelWidths widths;
  for (const NodeId id : document.live_elements(TagKind::Select)) {
    widths.emplace_back(id, widest_option_label(document, id, host, measurer));
  }
  return widths;
}

OptionLabelWidths measure_select_option_widths_of(const ViewDocument& document, std::span<const NodeId> selects,
                                                  const TextMeasurer& measurer) {
  OptionLabelWidths widths;
  for (const NodeId id : selects) {
    const ViewNode* node = document.node(id);
    if (node == nullptr || !node->kind.is_element() || node->tag != TagKind::Select) continue;
    // A host over the select's own subtree: its options are all the labels read.
    const ViewDocumentLayoutHost host = build_subtree_host(document.nodes, id);
    widths.emplace_back(id, widest_option_label(document, id, host, measurer));
  }
  return widths;
}

SizePassOutput compute_sizes(const LayoutHost& host, float viewport_width, std::optional<float> viewport_height,
                             const TextMeasurer& measurer) {
  SizePassTables tables;
  SizePass(host, viewport_width, viewport_height, measurer).run(tables);
  return std::move(tables.output);
}

void compute_sizes(const LayoutHost& host, float viewport_width, std::optional<float> viewport_height,
                   const TextMeasurer& measurer, SizePassTables& tables) {
  SizePass(host, viewport_width, viewport_height, measurer).run(tables);
}

}  // namespace morva::web
