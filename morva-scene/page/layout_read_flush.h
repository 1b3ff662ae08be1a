// The flush behind a page script's layout reads (getBoundingClientRect, offset and scroll metrics): the script
// writes since the last commit are committed (restyle and relayout of what they touched), then the layout-read
// caches are refilled from the new layout. The window runner and morva-runpage install it on the page's
// `LayoutReadState`; it runs on the UI thread while that state is borrowed.
#pragma once

#include <memory>

#include "morva-js/dom_shim/layout_read_state.h"
#include "morva-scene/page/web_page_runtime.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/runtime/commit/document_pipeline.h"

namespace morva::scene {

// Refills the rect cache from the document's layout: one `LayoutRect` per live node under its id, in viewport
// coordinates (the document moved by `tx`, `ty`, minus the window's scroll position, except inside a fixed
// subtree, and by the scroll offsets of its scroll-container ancestors), with its scroll extents and padding box;
// the scroll offsets cached before are carried over, clamped to the new extents. The style cache, which described
// the layout that is gone, is emptied. The state is left flushed: `scroll_x`, `scroll_y` are minus `tx`, `ty`
// (never negative) and the flushed epoch is the layout epoch.
void refill_layout_read_caches(const web::ViewDocument& document, js::LayoutReadState& state, float tx, float ty);

// The flush over the page's shared documents at `viewport`: `document_commit` with the pending batch (the dirty
// set cleared after it, empty batch or not), then `refill_layout_reads_on_demand` with the document's own viewport
// scroll.
[[nodiscard]] js::LayoutFlush document_layout_flush(SharedDocuments documents, web::ViewportSize viewport,
                                                    std::shared_ptr<const web::TextMeasurer> measurer);

// The computed-style fill over the page's document: a node's style texts built from its current layout when a
// script first asks for them after a flush. Installed beside the flush.
[[nodiscard]] js::ComputedStyleFill document_computed_style_fill(SharedDocuments documents);

}  // namespace morva::scene
