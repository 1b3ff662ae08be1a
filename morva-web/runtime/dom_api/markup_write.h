// innerHTML as a document write: markup parsed as a whole HTML document replaces an element's children
// through the page's mutation layer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace morva::web {

using NodeId = std::uint32_t;
class RuntimeMutationLayer;

struct MarkupReplacement {
  // False (nothing changed, an empty batch recorded) for an unknown id and for text and comment nodes.
  bool done = false;
  std::vector<NodeId> removed;  // the old children, in order
  std::vector<NodeId> added;    // the new children, in order
};

// Replaces the children of element `target` (live or detached) by the nodes parsed from `markup`.
// - The old children leave as removeChild takes them (`ViewDocument::remove_all_children`): one a script holds
//   stays usable in the arena, the others are freed.
// - The markup is parsed as a complete document, with no context element; the new children are the parsed
//   head's children, then the parsed body's (so a leading <style> comes before the content after it), or the
//   parsed document's own children when it has no html element. Scripts are inserted, not run.
// - One batch is recorded: "stylesheet-detach" for each old child that held a style element, then
//   "stylesheet-inner-html" (a whole-document change) for a style element target, else the target's children
//   changed as a whole from markup. Form controls and inline svgs inside and around the target are refreshed.
MarkupReplacement replace_children_with_markup(RuntimeMutationLayer& layer, NodeId target, std::string_view markup);

}  // namespace morva::web
