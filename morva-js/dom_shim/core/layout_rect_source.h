// Where script layout reads find a node's layout record: the rect cache of the page's layout-read state, keyed by
// node id and filled on demand from layout's own geometry table. A record describes the layout last run: the
// flush the window runner installs replaces the cache (or empties it) when it lays the document out again, and
// until then a record once filled stays, with the scroll offsets scripts set on it.
#pragma once

#include "morva-js/dom_shim/core/layout_read_state.h"

namespace morva::web {
struct NodeGeometry;
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

// A node's record at its document position, before any scrolling moves it: its border box (shifted as it
// sticks), its scroll extents (the padding box, or the overflow where it reaches past the border box) and its
// padding box as the client size. A node without a fragment uses its box for all three.
[[nodiscard]] LayoutRect document_layout_record(const web::NodeGeometry& geometry);
// Whether the box clips and scrolls its content on either axis.
[[nodiscard]] bool scrolls_its_content(const web::NodeGeometry& geometry);

// Whether a read of `node` would find a record: one is cached, or the document holds the node live.
[[nodiscard]] bool has_layout_record(const LayoutReadState& state, const web::ViewDocument* document, NodeId node);

// The record of `node`, filled from the geometry table on first use: the border box moved into the viewport (by
// the window's scroll, except inside a position: fixed subtree, and by the cached scroll offsets of the scroll
// containers above it), its scroll extents and its padding box as the client size. Null for a node that is not
// live and has no cached record. The pointer lives until the cache next changes.
[[nodiscard]] LayoutRect* layout_record(LayoutReadState& state, const web::ViewDocument* document, NodeId node);

}  // namespace morva::js
