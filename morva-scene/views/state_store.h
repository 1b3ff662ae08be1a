// The client state of precompiled views: the store of named JSON values that state assignments write and state
// expressions read, how values read as truth values and as texts, and how a bound text or colour lands in a view
// node. The store is filled at view install from the data document's state bindings.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morva-ir/json_value.h"
#include "morva-ir/view_node.h"

namespace morva::ir {
struct DataDocument;
}

namespace morva::scene {

// Names to JSON values, in name order. UI thread only.
class StateStore {
 public:
  [[nodiscard]] const ir::Json* find(std::string_view name) const;
  void set(std::string name, ir::Json value);
  [[nodiscard]] bool contains(std::string_view name) const { return find(name) != nullptr; }
  [[nodiscard]] const std::map<std::string, ir::JsonValue, std::less<>>& values() const { return values_; }

 private:
  std::map<std::string, ir::JsonValue, std::less<>> values_;
};

// The process's store, made empty on first use.
[[nodiscard]] StateStore& view_state_store();

// The prefix of a state reference ("state.open").
inline constexpr std::string_view kStatePrefix = "state.";

// Names the data document's pull and duplex bindings to "state.<name>" refer to get, when they have no value yet,
// the value of the data node bound: a text node its text, an action its label, a table one object per row keyed
// by column name.
void seed_state_store(StateStore& store, const ir::DataDocument& data);

// Null false, a boolean itself, a number when not 0, a text, list or object when not empty.
[[nodiscard]] bool is_truthy(const ir::Json& value);
// A boolean "true"/"false", a number (whole numbers without a fraction, others in their shortest form), a text
// itself; none for null, lists and objects.
[[nodiscard]] std::optional<std::string> binding_text(const ir::Json& value);
// The characters between a pair of single quotes, else of double quotes (at least two characters); no escapes.
[[nodiscard]] std::optional<std::string> unquote_literal(std::string_view text);

// A bound text into its node: a text field's default value, a button's label, a text node's text. True when the
// change needs a new layout (a button label that changed).
bool apply_bound_text(ir::IrViewNode& node, const std::string& text);
// A bound colour into a flex container's or box's background.
void apply_bound_background(ir::IrViewNode& node, const std::string& text);

// What state conditions set of a node's visibility (its "visibility" attribute).
enum class NodeVisibility : std::uint8_t { Unset, Visible, Hidden, Collapsed };
[[nodiscard]] NodeVisibility node_visibility(const ir::IrViewNode& node);

// The label a bound text gave a button, which then shows it as its only content.
[[nodiscard]] const std::string* hydrated_button_label(const ir::IrViewNode& node);
// The children a node shows: none for a button showing such a label.
[[nodiscard]] std::span<const std::string> view_children(const ir::IrViewNode& node);

// What the state attributes do to a node's style: "collapsed" takes the node and its subtree out of layout,
// painting and hit testing, "hidden" hides it, and "background_color" (#rrggbb or #rrggbbaa) is its background.
void apply_state_attrs(css::ComputedStyle& style, const ir::IrViewNode& node);

}  // namespace morva::scene
