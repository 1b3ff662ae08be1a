/*
 * Brings the page's layout up to date when a script reads it. A call first checks whether anything
 * is pending and whether the last layout still stands; if it can skip, the read state is left as
 * it is. Otherwise the dirty set's batch goes through the commit steps, the read state is set up
 * over the resulting layout, and the batch count is stored for the next skip check. What a commit
 * changed is folded into the record held in the shared state. The functions at the end build hooks
 * over the same shared document.
 */
#include "morva-scene/page/services/layout_read_flush.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-scene/page/services/document_geometry.h"
#include "morva-web/style/cascade/generated_content.h"
#include "morva-web/style/cascade/restyle_rules.h"

namespace morva::scene {

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs `step`, adding its duration to `total`.
template <class Step>
decltype(auto) timed(double& total, Step&& step) {
  const auto start = Clock::now();
  // The destructor does the adding, so the result of `step` can be returned directly, void and
  // references included, and the time still counts when `step` throws.
  struct Add {
    double& total;
    Clock::time_point start;
    ~Add() { total += ms_since(start); }
  } add{total, start};
  return step();
}

const char* yes_no(bool value) { return value ? "true" : "false"; }

}  // namespace

// Works the geometry out at once, where `refresh_snapshot` leaves each record to its first read.
void refill_layout_read_caches(const web::ViewDocument& document, js::LayoutReadState& state, float tx, float ty) {
  (void)build_web_document_geometry(document, state, tx, ty, 0);
}

void LayoutFlushRecord::merge(LayoutFlushRecord later) {
  // The first record of a tick is stored without an index; it is built here when a second one
  // arrives, so a tick with a single flush never pays for it.
  if (change_index.empty()) {
    for (std::size_t i = 0; i < style_changes.size(); ++i) change_index.try_emplace(style_changes[i].node, i);
  }
  for (web::StyleChange& change : later.style_changes) {
    // The size is read before the push, so it is the place the new change will get: with 3 changes
    // held, an unseen node maps to 3. For a known node the old style stays and only the new one is
    // replaced: s0 to s1, then s1 to s2, becomes s0 to s2.
    const auto [at, fresh] = change_index.try_emplace(change.node, style_changes.size());
    if (fresh) {
      style_changes.push_back(std::move(change));
    } else {
      style_changes[at->second].new_style = std::move(change.new_style);
      style_changes[at->second].bits = 0;  // no longer the difference of the two records
    }
  }
  // Appended as they come: a node removed by both flushes is listed twice.
  removed_nodes.insert(removed_nodes.end(), later.removed_nodes.begin(), later.removed_nodes.end());
  node_sets.merge(std::move(later.node_sets));
}

bool layout_flush_trace_enabled() { return std::getenv("MORVA_FLUSH_TRACE") != nullptr; }

LayoutReadFlush::LayoutReadFlush(SharedDocuments documents, LayoutFlushViewSource view,
                                 std::shared_ptr<const web::TextMeasurer> measurer, bool trace,
                                 std::shared_ptr<LayoutFlushShared> shared)
    : documents_(std::move(documents)),
      view_(std::move(view)),
      measurer_(std::move(measurer)),
      trace_(trace),
      shared_(std::move(shared)) {}

// Flags are checked beside the pending notes because a batch may carry flags alone. The batch
// count catches a commit that left nothing pending: with 4 stored and 5 taken since, the flush
// runs in full.
bool LayoutReadFlush::can_skip() const {
  const auto dirty = documents_.dirty.borrow();
  // A commit made outside the hook (the tick's own) took a batch: the layout read last is gone.
  return dirty->pending().empty() && dirty->flags() == 0 && shared_->layout_clean &&
         dirty->batches_taken() == shared_->batches_at_flush;
}

void LayoutReadFlush::operator()(js::LayoutReadState& state) {
  const auto start = Clock::now();
  if (can_skip()) {
    shared_->flushed = true;
    if (trace_) {
      base::write_stderr_line(
          fmt::format("[flush-trace] skipped (dirty=0, layout_clean=true) took={:.2f}ms", ms_since(start)));
    }
    return;
  }
  // The batch is taken even when it is empty: the set stays in its committing state until cleared below.
  LayoutFlushView view = view_();
  // A negative size from the view source becomes 0 before the commit and the layout use it.
  view.viewport.width = std::max(view.viewport.width, 0.0f);
  view.viewport.height = std::max(view.viewport.height, 0.0f);
  (void)commit_batch(documents_.dirty.borrow_mut()->take_batch(), view.viewport);
  // Must follow the commit, so that reads are set up over the new layout. It runs even when the
  // batch held nothing, as the translation may have changed.
  const double snapshot = refresh_snapshot(state, view);
  {
    // The count is read after this flush took its own batch, so the next `can_skip` sees a
    // difference only if another batch was taken in between.
    auto dirty = documents_.dirty.borrow_mut();
    dirty->clear();
    shared_->batches_at_flush = dirty->batches_taken();
  }
  shared_->flushed = true;
  // Nothing in this file sets it back; a holder of `shared()` can do so to force a full flush.
  shared_->layout_clean = true;
  if (trace_) {
    base::write_stderr_line(fmt::format("[flush-trace] full flush complete snapshot={:.2f}ms took={:.2f}ms", snapshot,
                                        ms_since(start)));
  }
}

// The caller's mutable borrow of the dirty set lasts until this returns, so no step in here may
// borrow that set.
bool LayoutReadFlush::commit_batch(web::MutationBatch batch, web::ViewportSize viewport) {
  if (batch.flags == 0 && batch.notes.empty()) return false;
  const auto start = Clock::now();
  LayoutFlushTimings times;
  LayoutFlushRecord record;
  // Counted now because `batch` is emptied after normalising and the trace still reports it.
  const std::size_t dirty_ops = batch.notes.size();

  web::SortedMutations sorted;
  std::vector<web::NodeId> changed_iframes;
  timed(times.normalize, [&] {
    // Borrowed for this step only: the restyle below needs the document mutably. Both calls read
    // the batch, so they come before its reset.
    const auto document = documents_.document.borrow();
    sorted = web::commit_normalize(batch, *document);
    changed_iframes = web::iframes_with_changed_source(batch, *document);
  });
  batch = web::MutationBatch{};
  const std::size_t style_roots = sorted.style_roots.size();
  const std::size_t structural = sorted.structural.size();
  const std::size_t measure_hints = sorted.measure_hints.size();
  const std::size_t layout_hints = sorted.layout_hints.size();
  const bool full_restyle = sorted.full_restyle;

  std::size_t layout_dirties = 0;
  std::size_t partial_roots = 0;
  std::size_t paint_only = 0;
  bool full_layout = false;
  // A batch of layout hints alone skips this block: `style_changes` stays empty, the trace shows
  // 0.00ms for rules and restyle, and derive, plan and layout still run.
  if (full_restyle || style_roots > 0 || sorted.sheets_changed) {
    // The sheets are compiled once for the tick's flushes; a batch that may have changed them (0x80) leaves
    // their compiling to the restyle, which compiles them anew.
    if (!sorted.sheets_changed) {
      timed(times.css_rules, [&] {
        (void)web::document_restyle_rules(*documents_.document.borrow_mut(),
                                          web::Viewport{viewport.width, viewport.height}, false);
      });
    }
    timed(times.restyle, [&] {
      record.style_changes =
          web::commit_restyle(*documents_.document.borrow_mut(), *documents_.paint.borrow_mut(), sorted, viewport);
    });
  }
  web::DerivedDamage derived;
  timed(times.derive, [&] { derived = web::commit_derive(record.style_changes, sorted, *documents_.document.borrow()); });
  // Read before `derived` is moved into the plan.
  layout_dirties = derived.damage.size();
  web::LayoutPlan plan;
  timed(times.plan, [&] { plan = web::commit_plan(std::move(derived), *documents_.document.borrow()); });
  partial_roots = plan.roots.size();
  paint_only = plan.paint.size();
  timed(times.layout, [&] {
    // Receives the shared document and paint themselves, not borrows of them, so no borrow should
    // be held across this call.
    web::CommitLayout laid = web::commit_layout(documents_.document, documents_.paint, plan, sorted.structural,
                                                changed_iframes, viewport, *measurer_, record.style_changes);
    // A subtree that could not be laid out alone fell back to the whole document.
    full_layout = plan.full_relayout || laid.document_layout.has_value();
    // The removals are copied out before `node_sets` is moved into the record.
    laid.node_sets.removed.for_each([&](web::NodeId id) { record.removed_nodes.push_back(id); });
    record.node_sets = std::move(laid.node_sets);
  });
  // Counted before the record is moved away, so the trace gives this batch's number and not the
  // merged one.
  const std::size_t restyled = record.style_changes.size();
  if (shared_->records.empty()) {
    shared_->records.push_back(std::move(record));
  } else {
    shared_->records.back().merge(std::move(record));
  }
  if (trace_) {
    base::write_stderr_line(fmt::format(
        "[flush-trace] committed dirty_ops={} full_restyle={} style_roots={} structural={} measure_hints={} "
        "layout_hints={} restyled={} layout_dirties={} full_layout={} partial_roots={} paint_only={} "
        "normalize={:.2f}ms css_rules={:.2f}ms restyle={:.2f}ms derive={:.2f}ms plan={:.2f}ms layout={:.2f}ms "
        "took={:.2f}ms",
        dirty_ops, yes_no(full_restyle), style_roots, structural, measure_hints, layout_hints, restyled,
        layout_dirties, yes_no(full_layout), partial_roots, paint_only, times.normalize, times.css_rules,
        times.restyle, times.derive, times.plan, times.layout, ms_since(start)));
  }
  return true;
}

double LayoutReadFlush::refresh_snapshot(js::LayoutReadState& state, const LayoutFlushView& view) const {
  const auto start = Clock::now();
  float tx = 0;
  float ty = 0;
  // A translation from the view wins, even 0, 0. Without one the document's window scroll is
  // negated, so a `scroll_y` of 300 gives a `ty` of -300; with neither, both stay 0.
  if (view.translation) {
    std::tie(tx, ty) = *view.translation;
  } else if (const std::optional<web::ViewportWindow>& window = documents_.document.borrow()->viewport_window) {
    tx = -window->scroll_x;
    ty = -window->scroll_y;
  }
  // A read asks for a node or a few: each record is worked out when it is first read.
  refill_layout_reads_on_demand(documents_.document, state, tx, ty);
  // Covers the setup only, not the work that later reads do on demand.
  return ms_since(start);
}

// The viewport is captured by value, so a later resize does not reach this hook; a window that
// changes size needs its own view source. Each call makes a hook with a fresh shared state.
LayoutReadFlush document_layout_flush(SharedDocuments documents, web::ViewportSize viewport,
                                      std::shared_ptr<const web::TextMeasurer> measurer) {
  return LayoutReadFlush(
      std::move(documents), [viewport] { return LayoutFlushView{viewport, std::nullopt}; }, std::move(measurer),
      layout_flush_trace_enabled());
}

// The returned map is dropped: the call is made for what it leaves in `state`.
js::ComputedStyleFill document_computed_style_fill(SharedDocuments documents) {
  return [document = std::move(documents.document)](js::LayoutReadState& state, js::NodeId node,
                                                    const js::StyleFocus& focus) {
    (void)cached_style_map(*document.borrow(), state, node, focus);
  };
}

js::PseudoElementNodeSource document_pseudo_element_node(SharedDocuments documents) {
  return [document = std::move(documents.document)](js::NodeId element,
                                                    std::string_view pseudo) -> std::optional<js::NodeId> {
    // Only the bare names match; "::before" with its colons gives none.
    if (pseudo != "before" && pseudo != "after") return std::nullopt;
    // Borrowing while someone holds the document for writing would conflict, so a lookup made
    // during such a borrow answers none.
    if (document.is_mutably_borrowed()) return std::nullopt;
    const auto doc = document.borrow();
    // A script may ask about an element that is not in the document.
    if (!doc->contains(element)) return std::nullopt;
    const std::vector<web::NodeId> generated = web::generated_children(*doc, element, pseudo);
    if (generated.empty()) return std::nullopt;
    return generated.front();
  };
}

}  // namespace morva::scene
