// What makes a page script's layout reads consistent between the ticks that commit and lay the document out:
// an epoch of layout-changing writes, the epoch layout was last brought up to for reading, the flush operation
// the window runner installs, and the layout records of elements read since. The same per-page record carries
// what the window natives queue for the page runtime (scrolls, navigations, popstate states, form submissions),
// the window scroll offset, per-node scroll offsets, the computed-style cache, and the location and history.
//
// One record per page, in a `SharedCell`; every operation here takes it borrowed mutably. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-js/dom_shim/core/layout_rect_cache.h"
#include "morva-js/dom_shim/core/page_location.h"

namespace morva::js {

using NodeId = std::uint32_t;

// An element's layout record, CSS pixels.
struct LayoutRect {
  float x = 0;  // top-left corner in viewport coordinates
  float y = 0;
  float width = 0;  // the border box, or its bounding box after transforms
  float height = 0;
  float scroll_top = 0;
  float scroll_left = 0;
  float scroll_width = 0;
  float scroll_height = 0;
  float client_width = 0;  // the padding box
  float client_height = 0;

  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

enum class ScrollAlignment : std::uint8_t { Start, Center, End, Nearest };

struct WindowScrollRequest {
  float x = 0;
  float y = 0;
  friend bool operator==(const WindowScrollRequest&, const WindowScrollRequest&) = default;
};
struct ElementScrollRequest {
  NodeId node = 0;
  float left = 0;
  float top = 0;
  friend bool operator==(const ElementScrollRequest&, const ElementScrollRequest&) = default;
};
struct ScrollIntoViewRequest {
  NodeId node = 0;
  ScrollAlignment block = ScrollAlignment::Start;
  friend bool operator==(const ScrollIntoViewRequest&, const ScrollIntoViewRequest&) = default;
};
using ScrollRequest = std::variant<WindowScrollRequest, ElementScrollRequest, ScrollIntoViewRequest>;

enum class NavigationKind : std::uint8_t { Push, Replace, Reload };
struct NavigationRequest {
  std::string url;
  NavigationKind kind = NavigationKind::Push;
  // The page's location and history before the request changed them: a navigation the window refuses puts them
  // back, so the page goes on where it was.
  std::optional<PageLocation> location_before;
  std::optional<PageHistory> history_before;
  friend bool operator==(const NavigationRequest&, const NavigationRequest&) = default;
};

struct ScrollOffset {
  float left = 0;
  float top = 0;
  friend bool operator==(const ScrollOffset&, const ScrollOffset&) = default;
};

struct LayoutReadState;
// Brings layout up to date for reading; it receives the state itself and must not borrow it again.
using LayoutFlush = std::function<void(LayoutReadState&)>;
// The focus computed styles are read under: :focus, :focus-visible and :focus-within rules apply to the focused
// node (and, for :focus-within, its ancestors) as they would when painted.
struct StyleFocus {
  std::optional<NodeId> focused;
  bool visible = false;
  friend bool operator==(const StyleFocus&, const StyleFocus&) = default;
};
// Writes one node's computed values into `computed_styles` (after a flush), so a read costs the node asked
// for, never the whole document. Receives the state itself, as the flush does, and the page's focus.
using ComputedStyleFill = std::function<void(LayoutReadState&, NodeId, const StyleFocus&)>;
// The node that carries the computed style of an element's pseudo-element ("before", "after"), as the last
// flush generated it; nothing when the element generates none.
using PseudoElementNodeSource = std::function<std::optional<NodeId>(NodeId, std::string_view)>;

// Works out one node's record from the layout the last flush brought up to date; nothing for a node that is
// not live (or while the document cannot be read).
using LayoutRectSource = std::function<std::optional<LayoutRect>(NodeId)>;

struct LayoutReadState {
  // Made with the page's location and history (seeded by the DOM bridge's records).
  LayoutReadState(base::SharedCell<PageLocation> location, base::SharedCell<PageHistory> history)
      : location(std::move(location)), history(std::move(history)) {}

  // Layout records by node id, filled on demand (the flush, or a body from layout's geometry table).
  DenseNodeCache<LayoutRect> rect_cache;
  // Set by a flush that leaves `rect_cache` to fill at each node's first read; empty when the flush filled it.
  LayoutRectSource rect_source;
  std::uint64_t layout_epoch = 0;
  // The epoch the last flush brought layout up to; the initial value makes the first read flush.
  std::uint64_t flushed_epoch = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t flush_count = 0;
  std::optional<LayoutFlush> layout_flush;
  bool layout_dirty = false;
  // Makes the next read flush even when the epochs agree.
  bool force_flush = false;
  // Readers of `rect_cache` and cached metrics flush first while it is set.
  bool rect_cache_stale = false;

  // The window's scroll offset, never negative.
  float scroll_x = 0;
  float scroll_y = 0;
  std::unordered_map<NodeId, ScrollOffset> node_scroll;
  std::vector<ScrollRequest> scroll_requests;
  // Property name to value text, by node: the nodes a script asked for since layout was last flushed.
  std::unordered_map<NodeId, std::map<std::string, std::string, std::less<>>> computed_styles;
  // The focus `computed_styles` was filled under: a move drops the entries of the nodes whose match it changes.
  StyleFocus styled_focus;
  std::optional<ComputedStyleFill> computed_style_fill;
  std::optional<PseudoElementNodeSource> pseudo_element_node;
  std::vector<NavigationRequest> navigation_requests;
  // The state text of each history traversal, for popstate.
  std::vector<std::optional<std::string>> popstate_states;
  // Form node id texts whose submission a script asked for.
  std::vector<std::string> form_submissions;

  base::SharedCell<PageLocation> location;
  base::SharedCell<PageHistory> history;
};

// Counts a layout-changing write: a new epoch, and the next read flushes. Writes the dirty trace line.
void mark_layout_dirty(LayoutReadState& state, std::source_location caller = std::source_location::current());
// A write that moves boxes without changing layout (a transform): the next read flushes, the epoch stays.
// Writes the dirty trace line marked "rect-only".
void mark_layout_rects_stale(LayoutReadState& state, std::source_location caller = std::source_location::current());
// Replaces the flush operation.
void install_layout_flush(LayoutReadState& state, LayoutFlush flush);
// Flushes when a write came since the last flush (or a flush is forced); without a flush operation nothing
// changes, so the next read tries again. Writes the layout-read trace line.
void flush_layout_for_read(LayoutReadState& state, std::source_location caller = std::source_location::current());
// The cached record of a node, or the one the last flush left to work out; no flush is made.
[[nodiscard]] std::optional<LayoutRect> cached_layout_rect(const LayoutReadState& state, NodeId node);

// The handles the location and history natives hold.
struct WindowNavHandles {
  base::SharedCell<PageHistory> history;
  base::SharedCell<PageLocation> location;
  base::SharedCell<LayoutReadState> layout_read;
};
[[nodiscard]] WindowNavHandles window_nav_handles(const base::SharedCell<LayoutReadState>& layout_read);

}  // namespace morva::js
