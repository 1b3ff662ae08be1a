// The CSSOM's sheet natives: `__morva_cssom_styleSheetNodeIds`, `__morva_cssom_adoptedStyleSheetNodeIds`,
// `__morva_cssom_sheetMetadataJson`, `__morva_cssom_cssText`, `__morva_cssom_setDisabled`,
// `__morva_cssom_createConstructedSheet`, `__morva_cssom_replaceSync` and `__morva_cssom_setAdoptedStyleSheets`.
// A sheet is named by the id of the node that carries it: a style or link element, or a detached style node
// that stands for a constructed sheet.
// - Reads never fail: "" or null without a document, for a text that is not an id or a node without a sheet.
// - Writes fail with an error text (the script sees an exception): "... requires host DOM runtime" without a
//   mutation layer, "Invalid stylesheet node id <text>", "No stylesheet node <id>", "Node <id> is not a
//   stylesheet carrier", "Node <id> is not a constructed stylesheet". A failed write changes nothing; a
//   successful one records "stylesheet-rule", a whole-document change, on the sheet's node (the root for the
//   adopted list).
#pragma once

#include <string>

#include "morva-base/error.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/style/cssom_natives.h"

namespace morva::web {
class RuntimeMutationLayer;
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

void install_cssom_sheet_bodies(BridgeTable<CssomHandles>& table);

// The change record every successful sheet write leaves, handed to the layer after the document's borrow ended;
// the layout-read caches, which describe the old rules, go stale.
void record_sheet_change(const CssomHandles& h, NodeId node);

// "Invalid stylesheet node id <text>" unless the text is an id.
[[nodiscard]] base::Result<NodeId> sheet_node_id(std::string_view text);

}  // namespace morva::js
