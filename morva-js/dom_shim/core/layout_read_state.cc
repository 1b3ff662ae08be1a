/*
 * Decides when a script's layout read has to run layout first. Both kinds of write set
 * force_flush, and one that changes layout also raises layout_epoch; a read runs the installed
 * operation when the epochs differ or the flag is set, then lets flushed_epoch catch up. Several
 * writes between two reads thus cost one flush: two writes take the epoch from 4 to 6, and the
 * next read moves flushed_epoch from 4 to 6 with flush_count up by one.
 */
#include "morva-js/dom_shim/core/layout_read_state.h"

#include <fmt/format.h>

#include <chrono>

#include "morva-base/log.h"
#include "morva-js/dom_shim/core/trace_switches.h"
#include "morva-web/dom/size_write_count.h"

namespace morva::js {

namespace {

std::string caller_text(const std::source_location& caller) {
  return fmt::format("{}:{}", caller.file_name(), caller.line());
}

}  // namespace

void mark_layout_dirty(LayoutReadState& state, std::source_location caller) {
  const std::uint64_t old_epoch = state.layout_epoch;
  state.layout_epoch += 1;
  state.layout_dirty = true;
  state.force_flush = true;
  state.rect_cache_stale = true;
  web::advance_computed_style_count();
  if (layout_dirty_trace_enabled()) {
    base::write_stderr_line(
        fmt::format("[layout-dirty] caller={} epoch={} -> {}", caller_text(caller), old_epoch, state.layout_epoch));
  }
}

// With the epoch unchanged, force_flush is what gets the next read past the clean check.
void mark_layout_rects_stale(LayoutReadState& state, std::source_location caller) {
  state.layout_dirty = true;
  state.force_flush = true;
  web::advance_computed_style_count();
  if (layout_dirty_trace_enabled()) {
    base::write_stderr_line(
        fmt::format("[layout-dirty] caller={} rect-only epoch={}", caller_text(caller), state.layout_epoch));
  }
}

void install_layout_flush(LayoutReadState& state, LayoutFlush flush) { state.layout_flush = std::move(flush); }

void flush_layout_for_read(LayoutReadState& state, std::source_location caller) {
  // A new state has epoch 0 and flushed_epoch at the largest value, so its first read flushes
  // without any write.
  if (state.layout_epoch == state.flushed_epoch && !state.force_flush) {
    if (layout_read_trace_enabled()) {
      base::write_stderr_line(fmt::format("[layout-read] caller={} clean epoch={} flush_count={}", caller_text(caller),
                                          state.layout_epoch, state.flush_count));
    }
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t flushed_before = state.flushed_epoch;
  const std::uint64_t count_before = state.flush_count;
  // Taken out for the call, so an install made meanwhile cannot replace the running operation.
  std::optional<LayoutFlush> flush = std::exchange(state.layout_flush, std::nullopt);
  // The slot is empty while the operation runs, so a layout read made from inside it finds nothing
  // to call and cannot recurse.
  if (flush) {
    (*flush)(state);
    state.flush_count += 1;
    // Read after the call, so epochs the operation itself raised count as flushed too.
    state.flushed_epoch = state.layout_epoch;
    state.layout_dirty = false;
    state.force_flush = false;
    state.rect_cache_stale = false;
    state.layout_flush = std::move(flush);
    web::advance_computed_style_count();
  }
  if (layout_read_trace_enabled()) {
    const double elapsed_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    base::write_stderr_line(
        fmt::format("[layout-read] caller={} flush_epoch={} layout_epoch={} -> {} flush_count={} "
                    "-> {} elapsed={:.3f}ms",
                    caller_text(caller), flushed_before, state.layout_epoch, state.flushed_epoch, count_before,
                    state.flush_count, elapsed_ms));
  }
}

std::optional<LayoutRect> cached_layout_rect(const LayoutReadState& state, NodeId node) {
  const auto at = state.rect_cache.find(node);
  if (at != state.rect_cache.end()) return at->second;
  // The state is const here, so the source's answer is not stored and a repeated call works it out
  // again.
  if (state.rect_source) return state.rect_source(node);
  return std::nullopt;
}

WindowNavHandles window_nav_handles(const base::SharedCell<LayoutReadState>& layout_read) {
  const auto state = layout_read.borrow();
  return WindowNavHandles{.history = state->history, .location = state->location, .layout_read = layout_read};
}

}  // namespace morva::js
