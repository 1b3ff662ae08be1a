/*
 * Keeps the named state values and turns them into what a view node shows. Seeding fills names
 * that have no value yet from the data nodes bound to them. The conversions then read a value as a
 * truth value or a text, and the apply functions write that text into the node's attributes or,
 * for a button, its server props. Style and child lookups read those entries back later, so a
 * state change reaches the screen through the node and not through the store.
 */
#include "morva-scene/views/state_store.h"

#include <nlohmann/json.hpp>

#include <variant>

#include "morva-css/values/color.h"
#include "morva-ir/data_document.h"
#include "morva-scene/views/widget_clicks.h"

namespace morva::scene {

// The pointer refers to the store's own value, so use it before the next set of that name. A
// stored null gives a pointer to a JSON null, not a null pointer, and so counts as contained.
const ir::Json* StateStore::find(std::string_view name) const {
  const auto found = values_.find(name);
  return found == values_.end() ? nullptr : &found->second.get();
}

void StateStore::set(std::string name, ir::Json value) { values_.insert_or_assign(std::move(name), std::move(value)); }

StateStore& view_state_store() {
  static StateStore store;  // made once, under the language's guard
  return store;
}

namespace {

// The value a bound data node seeds its state name with; none for kinds without one.
std::optional<ir::Json> seed_value(const ir::DataNode& node) {
  if (const auto* text = std::get_if<ir::data_kind::Text>(&node.kind)) return ir::Json(text->text);
  if (const auto* action = std::get_if<ir::data_kind::Action>(&node.kind)) return ir::Json(action->label);
  if (const auto* table = std::get_if<ir::data_kind::Table>(&node.kind)) {
    // Starting from an array makes a table without rows an empty list rather than null, so it
    // still counts as a list.
    ir::Json rows = ir::Json::array();
    for (const std::vector<std::string>& row : table->rows) {
      ir::Json object = ir::Json::object();
      // The shorter of the two lengths ends the row: columns "name" and "qty" with the single cell
      // "Tea" give an object with "name" alone, and cells past the last column are dropped.
      for (std::size_t i = 0; i < table->columns.size() && i < row.size(); ++i) object[table->columns[i]] = row[i];
      rows.push_back(std::move(object));
    }
    return rows;
  }
  return std::nullopt;
}

}  // namespace

void seed_state_store(StateStore& store, const ir::DataDocument& data) {
  for (const ir::DataBinding& binding : data.bindings) {
    if (binding.mode == ir::DataBindingMode::Push || !binding.path.starts_with(kStatePrefix)) continue;
    std::string name = binding.path.substr(kStatePrefix.size());
    // The first binding that yields a value wins, and a value already stored is kept. A binding
    // whose node is missing or has no value leaves the name free for a later one.
    if (name.empty() || store.contains(name)) continue;
    const ir::DataNode* node = ir::find_data_node(data.nodes, binding.target);
    if (!node) continue;
    if (std::optional<ir::Json> value = seed_value(*node)) store.set(std::move(name), std::move(*value));
  }
}

bool is_truthy(const ir::Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0.0;
  // The text's content does not matter: "false" and "0" are true, as neither is empty.
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  return !value.empty();  // a list or an object
}

std::optional<std::string> binding_text(const ir::Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // Tested before is_number, which holds for doubles too; dump would write the double 5.0 as
  // "5.0".
  if (value.is_number_float()) return format_number_value(value.get<double>());
  if (value.is_number()) return value.dump();
  if (value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> unquote_literal(std::string_view text) {
  // Without this a lone quote would count as both its own start and end. Only the two ends are
  // looked at, so 'it's' gives it's.
  if (text.size() < 2) return std::nullopt;
  for (const char quote : {'\'', '"'}) {
    if (text.front() == quote && text.back() == quote) return std::string(text.substr(1, text.size() - 2));
  }
  return std::nullopt;
}

bool apply_bound_text(ir::IrViewNode& node, const std::string& text) {
  switch (node.kind) {
    case ir::ViewNodeKind::InputBox:
    case ir::ViewNodeKind::TextArea:
    case ir::ViewNodeKind::Rte: node.attrs.insert_or_assign("default_value", text); return false;
    case ir::ViewNodeKind::Button: {
      // try_emplace leaves an existing label alone and tells whether it was missing. A first label
      // asks for a layout even when empty, because it hides the button's children.
      const auto [label, added] = node.server_props.try_emplace("__hydrated_button_label", text);
      if (added) return true;
      if (label->second == text) return false;
      label->second = text;
      return true;
    }
    case ir::ViewNodeKind::Text: node.attrs.insert_or_assign("text", text); return false;
    default: return false;
  }
}

void apply_bound_background(ir::IrViewNode& node, const std::string& text) {
  if (node.kind == ir::ViewNodeKind::FlexContainer || node.kind == ir::ViewNodeKind::Box) {
    node.attrs.insert_or_assign("background_color", text);
  }
}

NodeVisibility node_visibility(const ir::IrViewNode& node) {
  const auto found = node.attrs.find("visibility");
  // An attribute that is missing, not a text or not one of the exact words below reads as Unset.
  const auto* text = found == node.attrs.end() ? nullptr : std::get_if<std::string>(&found->second);
  if (!text) return NodeVisibility::Unset;
  if (*text == "visible") return NodeVisibility::Visible;
  if (*text == "hidden") return NodeVisibility::Hidden;
  if (*text == "collapsed") return NodeVisibility::Collapsed;
  return NodeVisibility::Unset;
}

const std::string* hydrated_button_label(const ir::IrViewNode& node) {
  if (node.kind != ir::ViewNodeKind::Button) return nullptr;
  const auto found = node.server_props.find("__hydrated_button_label");
  return found == node.server_props.end() ? nullptr : &found->second;
}

// The span refers to the node's own list and is valid only while that list is unchanged.
std::span<const std::string> view_children(const ir::IrViewNode& node) {
  if (hydrated_button_label(node)) return {};
  return node.children;
}

void apply_state_attrs(css::ComputedStyle& style, const ir::IrViewNode& node) {
  switch (node_visibility(node)) {
    case NodeVisibility::Collapsed: style.display = css::Display::None; break;
    case NodeVisibility::Hidden: style.visibility = css::Visibility::Hidden; break;
    // Neither state undoes what the style says, so a node whose style has no display stays
    // undisplayed when "visible".
    case NodeVisibility::Visible:
    case NodeVisibility::Unset: break;
  }
  const auto background = node.attrs.find("background_color");
  if (background == node.attrs.end()) return;
  if (const auto* text = std::get_if<std::string>(&background->second)) {
    // A text that does not parse as a hex colour leaves the computed background in place.
    if (base::Result<css::Color> color = css::Color::parse_hex(*text)) style.background_color = *color;
  }
}

}  // namespace morva::scene
