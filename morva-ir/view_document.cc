/*
 * Converts view documents between JSON and structs, checks the written form against the schema,
 * and offers lookups for nodes and breakpoints. The describe overloads hold the format: the JSON
 * codec takes names, order and presence from them for reading and writing alike. Breakpoints must
 * pass through sorted_breakpoints before active_breakpoint can search them.
 */
#include "morva-ir/view_document.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "morva-base/json/codec.h"
#include "morva-base/json/text_decoder.h"
#include "morva-css/values/json_text.h"
#include "morva-ir/schema/document_schemas.h"

namespace morva::ir {

using base::Presence;
using base::field;

// A view-package array with too few or too many fields is refused before any element is read.
constexpr auto kLengthFirst = base::LengthCheck::Before;

// A style diff and the rules give only the states and properties they set.
constexpr auto describe(std::type_identity<IrStyleDiff>) {
  using D = IrStyleDiff;
  // A field marked this way may be missing when read and is left out when it holds its default.
  constexpr auto O = Presence::DefaultOmitted;
  // The order here is part of the format, because the array form is read by position. The record
  // name appears in error messages, as in "expected struct StyleDiff".
  return base::record<D>("StyleDiff", kLengthFirst, field("background_color", &D::background_color, O), field("color", &D::color, O),
                         field("border_color", &D::border_color, O), field("border_width", &D::border_width, O),
                         field("opacity", &D::opacity, O), field("corner_radius", &D::corner_radius, O),
                         field("font_weight", &D::font_weight, O), field("cursor", &D::cursor, O));
}

constexpr auto describe(std::type_identity<IrInteractionRules>) {
  using R = IrInteractionRules;
  constexpr auto O = Presence::DefaultOmitted;
  return base::record<R>("InteractionRules", kLengthFirst, field("hover", &R::hover, O), field("focus", &R::focus, O),
                         field("active", &R::active, O));
}

// "$schema" and "computed_styles" are not fields: skipped when read, never written.
constexpr auto describe(std::type_identity<IrViewDocument>) {
  using V = IrViewDocument;
  constexpr auto O = Presence::DefaultOmitted;
  // view_id and root carry no presence and are therefore required. nodes may be missing when read
  // but is always written, since the schema demands it.
  return base::record<V>("ViewDocument", kLengthFirst, field("view_id", &V::view_id), field("root", &V::root),
                         field("nodes", &V::nodes, Presence::Default), field("animations", &V::animations, O),
                         field("breakpoints", &V::breakpoints, O), field("interaction_rules", &V::interaction_rules, O));
}

base::Result<IrViewDocument> IrViewDocument::deserialize(const Json& value) {
  return base::json::deserialize<IrViewDocument>(value);
}

// Working from the text lets a repeated field be refused, which a parsed value can no longer show.
base::json::TextResult<IrViewDocument> IrViewDocument::read_text(std::string_view text) {
  return base::json::read_document_text<IrViewDocument>(text);
}

Json view_document_to_value(const IrViewDocument& document) { return base::json::serialize(document); }

// Checks what would be written, not what was read, so alternative keys are already replaced. The
// schema adds rules that the descriptions above do not state, such as refusing an empty view_id.
base::Result<void> validate_normalized_view_document(const IrViewDocument& document) {
  return validate_view_document(view_document_to_value(document));
}

// The result points into the vector, so it dangles once the vector reallocates or is destroyed.
// Null means no match.
const IrViewNode* find_view_node(const std::vector<IrViewNode>& nodes, std::string_view id) {
  for (const auto& node : nodes) {
    if (node.id == id) return &node;
  }
  return nullptr;
}

IrViewNode* find_view_node(std::vector<IrViewNode>& nodes, std::string_view id) {
  // as_const selects the const overload; without it this function would call itself forever.
  return const_cast<IrViewNode*>(find_view_node(std::as_const(nodes), id));
}

SortedBreakpoints sorted_breakpoints(std::unordered_map<std::string, double> breakpoints) {
  SortedBreakpoints out;
  out.entries.assign(breakpoints.begin(), breakpoints.end());
  // Names with equal widths keep the map's iteration order, which is unspecified.
  std::stable_sort(out.entries.begin(), out.entries.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  // The move must come after the entries are copied, or they would be taken from an emptied map.
  out.by_name = std::move(breakpoints);
  return out;
}

// The entries must ascend by width, since the loop stops at the first minimum not reached. With sm
// at 640 and md at 768, a width of 700 takes sm, stops at md and returns sm.
std::optional<std::string> active_breakpoint(const std::vector<std::pair<std::string, double>>& entries, double width) {
  std::optional<std::string> active;
  for (const auto& [name, minimum] : entries) {
    // A NaN width compares false against every minimum, so it activates nothing.
    if (!(minimum <= width)) break;
    active = name;
  }
  return active;
}

}  // namespace morva::ir
