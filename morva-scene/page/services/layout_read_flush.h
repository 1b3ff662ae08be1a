// The flush behind a page script's layout reads (getBoundingClientRect, offset and scroll metrics): the script
// writes since the last flush are committed (normalize, rules, restyle, derive, plan, layout), then the
// layout-read caches are refilled from the new layout. The window runner and morva-runpage install the same
// hook on the page's `LayoutReadState`; it runs on the UI thread while that state is borrowed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-scene/page/input/page_records.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/commit/document_pipeline.h"

namespace morva::scene {

// Refills the rect cache from the document's layout: one `LayoutRect` per live node under its id, in viewport
// coordinates (the document moved by `tx`, `ty`, minus the window's scroll position, except inside a fixed
// subtree, and by the scroll offsets of its scroll-container ancestors), with its scroll extents and padding box;
// the scroll offsets cached before are carried over, clamped to the new extents. The style cache, which described
// the layout that is gone, is emptied. The state is left flushed: `scroll_x`, `scroll_y` are minus `tx`, `ty`
// (never negative) and the flushed epoch is the layout epoch.
void refill_layout_read_caches(const web::ViewDocument& document, js::LayoutReadState& state, float tx, float ty);

// What one flush that committed a batch did, for the script tick to pick up after the page's tick: the styles it
// changed (transitions start from them) and the nodes it took out of the tree (their transitions end). Only what
// the batch touched is listed, so that a read after a small write costs that write, whatever the page's size;
// after a whole-document layout no removals are listed and whoever runs transitions checks its nodes against
// the document.
struct LayoutFlushRecord {
  std::vector<web::StyleChange> style_changes;
  std::vector<web::NodeId> removed_nodes;
  web::CommitNodeSets node_sets;  // the nodes the flush changed, which hit geometry and painting follow
  std::unordered_map<web::NodeId, std::size_t> change_index;  // where each node's change is in `style_changes`

  // Adds a later flush's record to this one: a node's change runs from its first old style to its last new
  // style, the removals and node sets are joined. A script that writes and reads a thousand times in one tick
  // holds one change per node, not every style it passed through.
  void merge(LayoutFlushRecord later);
};

// Where the flush lays the page out: the viewport (CSS pixels) and the content's translation (minus the page's
// scroll offset); none keeps the translation of the document's own viewport window.
struct LayoutFlushView {
  web::ViewportSize viewport;
  std::optional<std::pair<float, float>> translation;
};
using LayoutFlushViewSource = std::function<LayoutFlushView()>;

// What the hook shares with whoever installed it, for one script tick.
struct LayoutFlushShared {
  bool layout_clean = false;  // set by every flush that ran; a clean state with no pending write skips
  bool flushed = false;       // set by every call, skipped or not
  std::uint64_t batches_at_flush = 0;  // the dirty set's batch count when the layout was last read clean
  std::vector<LayoutFlushRecord> records;  // at most one: the flushes of a tick merge into it
};

// The durations of one committed batch, milliseconds.
struct LayoutFlushTimings {
  double normalize = 0, css_rules = 0, restyle = 0, derive = 0, plan = 0, layout = 0;
};

// The layout-read flush hook. Copies share one `LayoutFlushShared`.
class LayoutReadFlush {
 public:
  // `trace` writes the "[flush-trace]" lines; `layout_flush_trace_enabled` reads it from the environment.
  // `view` is read at each flush: the window may have been resized or scrolled since the hook was installed.
  LayoutReadFlush(SharedDocuments documents, LayoutFlushViewSource view,
                  std::shared_ptr<const web::TextMeasurer> measurer, bool trace,
                  std::shared_ptr<LayoutFlushShared> shared = std::make_shared<LayoutFlushShared>());

  void operator()(js::LayoutReadState& state);

  [[nodiscard]] const std::shared_ptr<LayoutFlushShared>& shared() const { return shared_; }

 private:
  // Nothing pending and the layout clean since the last flush of this tick.
  [[nodiscard]] bool can_skip() const;
  // Commits the batch taken from the dirty set and appends its record; false when it held nothing.
  bool commit_batch(web::MutationBatch batch, web::ViewportSize viewport);
  // Refills the layout-read caches from the document as it is now; milliseconds taken.
  double refresh_snapshot(js::LayoutReadState& state, const LayoutFlushView& view) const;

  SharedDocuments documents_;
  LayoutFlushViewSource view_;
  std::shared_ptr<const web::TextMeasurer> measurer_;
  bool trace_;
  std::shared_ptr<LayoutFlushShared> shared_;
};

// MORVA_FLUSH_TRACE is set, to any value (the empty one included).
[[nodiscard]] bool layout_flush_trace_enabled();

// The flush over the page's shared documents at `viewport`, tracing as the environment asks.
[[nodiscard]] LayoutReadFlush document_layout_flush(SharedDocuments documents, web::ViewportSize viewport,
                                                    std::shared_ptr<const web::TextMeasurer> measurer);

// The computed-style fill over the page's document: a node's style texts built from its current layout when a
// script first asks for them after a flush. Installed beside the flush.
[[nodiscard]] js::ComputedStyleFill document_computed_style_fill(SharedDocuments documents);

// The generated node of an element's ::before or ::after in the page's document (the first, when the content
// made several): it carries the pseudo-element's computed style. Installed beside the fill.
[[nodiscard]] js::PseudoElementNodeSource document_pseudo_element_node(SharedDocuments documents);

}  // namespace morva::scene
