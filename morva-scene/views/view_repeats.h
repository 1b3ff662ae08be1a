// Repeats of a shown view: the node whose `data_for` lists a state collection gets one copy of its template
// subtree per element, with fresh ids ("<template id>__<index>") and the element's members bound into the copies.
// Each expansion replaces the copies of the one before; the template stays in the document, detached, for the
// next one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-ir/json_value.h"
#include "morva-ir/view_document.h"

namespace morva::scene {

// The server prop that marks a node as a copy made by a repeat, holding the repeat node's id.
inline constexpr std::string_view kRepeatCopyProp = "__hydrate_instance_of";
// The server prop that keeps a repeat node's template child.
inline constexpr std::string_view kTemplateChildProp = "__hydrate_template_child_id";

// What one expansion did to the document: the ids of the copies it removed and of those it added, in order.
struct RepeatExpansion {
  std::vector<std::string> removed;
  std::vector<std::string> added;
};

// Whether nodes of the kind hold other nodes: repeats follow and rewrite their `children`, and a script's view of
// them takes the first child's text when they have none.
[[nodiscard]] bool is_repeat_container(ir::ViewNodeKind kind);

// The ids of the subtree of `id` in pre-order, `id` first; each id once, so that children lists that loop end.
[[nodiscard]] std::vector<std::string> template_subtree_ids(const ir::IrViewDocument& view, std::string_view id);

// The member at a dotted path of an element as a text: a boolean or a number its JSON text, a text itself, null,
// a list or an object its compact JSON text; none when the path leaves the objects.
[[nodiscard]] std::optional<std::string> item_path_text(const ir::Json& element, std::string_view path);

// Expands the first repeat node over `collection` (a state reference) with `items`, and writes the
// "[hydration] expanded" line; none when the view has no such repeat or it has no template.
std::optional<RepeatExpansion> expand_repeat(ir::IrViewDocument& view, std::string_view collection,
                                             const std::vector<ir::Json>& items);

}  // namespace morva::scene
