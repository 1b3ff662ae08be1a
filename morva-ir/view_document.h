// One view of a precompiled view package: its name, root, nodes, keyframe animations, responsive
// breakpoints, per-node styles and per-node interaction rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-css/computed_style.h"
#include "morva-ir/json_value.h"
#include "morva-ir/keyframes.h"
#include "morva-ir/view_node.h"

namespace morva::ir {

// A patch for one interaction state; texts are held exactly as read (colours and cursor names are
// not parsed here).
struct IrStyleDiff {
  std::optional<std::string> background_color;
  std::optional<std::string> color;
  std::optional<std::string> border_color;
  std::optional<double> border_width;
  std::optional<double> opacity;
  std::optional<double> corner_radius;
  std::optional<double> font_weight;
  std::optional<std::string> cursor;
  friend bool operator==(const IrStyleDiff&, const IrStyleDiff&) = default;
};

struct IrInteractionRules {
  std::optional<IrStyleDiff> hover;
  std::optional<IrStyleDiff> focus;
  std::optional<IrStyleDiff> active;
  friend bool operator==(const IrInteractionRules&, const IrInteractionRules&) = default;
};

struct IrViewDocument {
  std::string view_id;
  std::string root;  // the id of the root node; not looked up by the reader
  std::vector<IrViewNode> nodes;
  KeyframeAnimationMap animations;
  std::unordered_map<std::string, double> breakpoints;  // name to minimum viewport width, CSS px
  // Held in memory only, keyed by decimal node id: never read from or written to JSON.
  std::unordered_map<std::string, css::ComputedStyle> computed_styles;
  std::unordered_map<std::string, IrInteractionRules> interaction_rules;  // keyed by node id

  friend bool operator==(const IrViewDocument&, const IrViewDocument&) = default;

  // Reads a parsed value (an object, or an array of the six JSON fields in order). "$schema" and
  // "computed_styles" are skipped like any unknown key.
  [[nodiscard]] static base::Result<IrViewDocument> deserialize(const Json& value);
  // Reads JSON text in one pass, down to every node's computed style: a key of any record given
  // twice fails the read at its second occurrence, while a key repeated inside one of the maps
  // leaves the later entry. Failures name their line and column.
  [[nodiscard]] static base::json::TextResult<IrViewDocument> read_text(std::string_view text);
};

// The normalised JSON value of a document: empty maps, "$schema" and "computed_styles" left out.
[[nodiscard]] Json view_document_to_value(const IrViewDocument& document);

// Writes the document and checks it against the view-document schema.
[[nodiscard]] base::Result<void> validate_normalized_view_document(const IrViewDocument& document);

// The first node whose id equals `id` byte for byte, or null. A linear scan: there is no index.
[[nodiscard]] const IrViewNode* find_view_node(const std::vector<IrViewNode>& nodes, std::string_view id);
[[nodiscard]] IrViewNode* find_view_node(std::vector<IrViewNode>& nodes, std::string_view id);

struct SortedBreakpoints {
  std::vector<std::pair<std::string, double>> entries;  // ascending minimum width
  std::unordered_map<std::string, double> by_name;
};

// Sorts by ascending minimum width; breakpoints of equal width keep the map's iteration order.
[[nodiscard]] SortedBreakpoints sorted_breakpoints(std::unordered_map<std::string, double> breakpoints);

// The last breakpoint whose minimum width is at most `width`, walking up from the narrowest; none
// below the narrowest, for an empty list, or for a NaN width.
[[nodiscard]] std::optional<std::string> active_breakpoint(const std::vector<std::pair<std::string, double>>& entries,
                                                           double width);

}  // namespace morva::ir
