// Live DOM subtrees as view-format nodes: the page runtime's tick reports what scripts built to the frame loop
// as view-document diff operations, the nodes marked as coming from the dynamic DOM.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-ir/logic/mutation/ir_mutation.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {

// Style declarations by property name.
using StyleDeclarationMap = std::unordered_map<std::string, std::string>;

// What the caller knows of each node beyond the document: its inline-style and class-derived declarations and
// its computed style. Any of them may be missing for a node; the computed styles are borrowed for the export.
struct DynamicExportContext {
  std::unordered_map<NodeId, StyleDeclarationMap> inline_styles;
  std::unordered_map<NodeId, StyleDeclarationMap> class_styles;
  std::unordered_map<NodeId, const css::ComputedStyle*> computed_styles;
};

// The view kind of an `input` by its type attribute, with its value attributes copied into `attrs`.
[[nodiscard]] ir::ViewNodeKind input_view_kind(const ViewNode& node,
                                               std::unordered_map<std::string, ir::AttrValue>& attrs);

// The view kind of a live node as its exported record has it, and whether that record lists the node's children.
[[nodiscard]] std::pair<ir::ViewNodeKind, bool> exported_view_kind(const ViewNode& node);

// Markup as a "data:image/svg+xml," URL: only "%", "#", "{" and "}" are percent-encoded.
[[nodiscard]] std::string svg_data_url(std::string_view markup);

}  // namespace morva::web
