// Selector matching over the detached arena: scripts query the trees they build before inserting them
// (`createElement`, `innerHTML`, then `querySelector`), so an element of a detached tree matches as it would
// in the live tree, through its detached ancestors and siblings. A detached tree has no root element and no
// interaction state, so :root, :hover, :focus and :active never match there.
#pragma once

#include <cstdint>
#include <optional>

namespace morva::css {
struct SelectorList;
}  // namespace morva::css

namespace morva::web {

using NodeId = std::uint32_t;
class ViewDocument;

// Whether `id` is a detached element that the list matches; :scope names `scope` (nothing without one).
[[nodiscard]] bool detached_element_matches(const ViewDocument& document, NodeId id, const css::SelectorList& list,
                                            std::optional<NodeId> scope = std::nullopt);

}  // namespace morva::web
