#include "morva-ir/view_document.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "morva-ir/json_read.h"
#include "morva-ir/json_text.h"
#include "morva-ir/schema/document_schemas.h"

namespace morva::ir {
namespace {

using namespace json_read;
using base::Result;

constexpr std::array<std::string_view, 6> kDocumentFields = {"view_id",    "root",        "nodes",
                                                             "animations", "breakpoints", "interaction_rules"};
constexpr std::array<std::string_view, 3> kRulesFields = {"hover", "focus", "active"};
constexpr std::array<std::string_view, 8> kDiffFields = {"background_color", "color",         "border_color",
                                                         "border_width",     "opacity",       "corner_radius",
                                                         "font_weight",      "cursor"};

Result<IrStyleDiff> read_diff(const Json& v) {
  IrStyleDiff d;
  std::optional<std::string>* texts[] = {&d.background_color, &d.color, &d.border_color};
  std::optional<double>* numbers[] = {&d.border_width, &d.opacity, &d.corner_radius, &d.font_weight};
  auto r = read_record(v, {"StyleDiff", kDiffFields, 0, 0}, [&](std::size_t i, const Json& f) {
    if (i < 3) return assign(*texts[i], read_optional_string(f));
    if (i < 7) return assign(*numbers[i - 3], read_optional_f64(f));
    return assign(d.cursor, read_optional_string(f));
  });
  return finish(std::move(r), std::move(d));
}

Result<IrInteractionRules> read_rules(const Json& v) {
  IrInteractionRules rules;
  std::optional<IrStyleDiff>* states[] = {&rules.hover, &rules.focus, &rules.active};
  auto r = read_record(v, {"InteractionRules", kRulesFields, 0, 0},
                       [&](std::size_t i, const Json& f) { return assign(*states[i], read_optional(f, read_diff)); });
  return finish(std::move(r), std::move(rules));
}

Json write_diff(const IrStyleDiff& d) {
  Json out = Json::object();
  auto text = [&](std::string_view key, const std::optional<std::string>& v) {
    if (v) out[std::string(key)] = *v;
  };
  auto number = [&](std::string_view key, const std::optional<double>& v) {
    if (v) out[std::string(key)] = write_f64(*v);
  };
  text("background_color", d.background_color);
  text("color", d.color);
  text("border_color", d.border_color);
  number("border_width", d.border_width);
  number("opacity", d.opacity);
  number("corner_radius", d.corner_radius);
  number("font_weight", d.font_weight);
  text("cursor", d.cursor);
  return out;
}

}  // namespace

Result<IrViewDocument> IrViewDocument::deserialize(const Json& value) {
  IrViewDocument doc;
  auto r = read_record(value, {"ViewDocument", kDocumentFields, 0b11, 2}, [&](std::size_t i, const Json& f) {
    switch (i) {
      case 0: return assign(doc.view_id, read_string(f));
      case 1: return assign(doc.root, read_string(f));
      case 2: return assign(doc.nodes, read_view_nodes(f));
      case 3: return assign(doc.animations, read_animation_map(f));
      case 4: return assign(doc.breakpoints, read_map<std::unordered_map<std::string, double>>(f, read_f64));
      default:
        return assign(doc.interaction_rules,
                      read_map<std::unordered_map<std::string, IrInteractionRules>>(f, read_rules));
    }
  });
  return finish(std::move(r), std::move(doc));
}

Result<IrViewDocument> IrViewDocument::from_text(std::string_view text) {
  return read_json_text(text, deserialize);
}

Json view_document_to_value(const IrViewDocument& document) {
  Json out = Json::object();
  out["view_id"] = document.view_id;
  out["root"] = document.root;
  Json nodes = Json::array();
  for (const auto& node : document.nodes) nodes.push_back(node.serialize());
  out["nodes"] = std::move(nodes);
  if (!document.animations.empty()) {
    Json animations = Json::object();
    for (const auto& [name, animation] : document.animations) animations[name] = animation.serialize();
    out["animations"] = std::move(animations);
  }
  if (!document.breakpoints.empty()) {
    Json breakpoints = Json::object();
    for (const auto& [name, width] : document.breakpoints) breakpoints[name] = write_f64(width);
    out["breakpoints"] = std::move(breakpoints);
  }
  if (!document.interaction_rules.empty()) {
    Json rules = Json::object();
    for (const auto& [id, r] : document.interaction_rules) {
      Json states = Json::object();
      if (r.hover) states["hover"] = write_diff(*r.hover);
      if (r.focus) states["focus"] = write_diff(*r.focus);
      if (r.active) states["active"] = write_diff(*r.active);
      rules[id] = std::move(states);
    }
    out["interaction_rules"] = std::move(rules);
  }
  return out;
}

Result<void> validate_normalized_view_document(const IrViewDocument& document) {
  return validate_view_document(view_document_to_value(document));
}

const IrViewNode* find_view_node(const std::vector<IrViewNode>& nodes, std::string_view id) {
  for (const auto& node : nodes) {
    if (node.id == id) return &node;
  }
  return nullptr;
}

IrViewNode* find_view_node(std::vector<IrViewNode>& nodes, std::string_view id) {
  return const_cast<IrViewNode*>(find_view_node(std::as_const(nodes), id));
}

SortedBreakpoints sorted_breakpoints(std::unordered_map<std::string, double> breakpoints) {
  SortedBreakpoints out;
  out.entries.assign(breakpoints.begin(), breakpoints.end());
  std::stable_sort(out.entries.begin(), out.entries.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  out.by_name = std::move(breakpoints);
  return out;
}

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
