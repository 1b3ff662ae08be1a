// One node of a precompiled view: what it is, which data node it shows, its directives, its click
// action, its typed attributes, its resolved style and the ids of its children. A view is a flat
// list of these; the tree exists only through `children` and the document's root, by `id`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/json/text_reader.h"
#include "morva-css/computed_style.h"
#include "morva-ir/json_value.h"

namespace morva::ir {

#define MORVA_IR_VIEW_NODE_KINDS(X)                                                                      \
  X(FlexContainer, "flex_container") X(GridContainer, "grid_container") X(FormContainer, "form_container") \
  X(Text, "text") X(Button, "button") X(Image, "image") X(Video, "video") X(Spacer, "spacer")             \
  X(Link, "link") X(InputBox, "input_box") X(TextArea, "text_area") X(Rte, "rte")                        \
  X(Checkbox, "checkbox") X(Radio, "radio") X(Select, "select") X(FileInput, "file_input")               \
  X(DatePicker, "date_picker") X(Table, "table") X(Alert, "alert") X(Modal, "modal")                     \
  X(Confirm, "confirm") X(Box, "box") X(Camera, "camera") X(Microphone, "microphone") X(Audio, "audio")  \
  X(ToggleSwitch, "toggle_switch") X(NodeGraph, "node_graph") X(Canvas3D, "canvas3d")

enum class ViewNodeKind : std::uint8_t {
#define MORVA_IR_KIND_ENUMERATOR(id, name) id,
  MORVA_IR_VIEW_NODE_KINDS(MORVA_IR_KIND_ENUMERATOR)
#undef MORVA_IR_KIND_ENUMERATOR
};

inline constexpr std::size_t kViewNodeKindCount = 0
#define MORVA_IR_KIND_ONE(id, name) +1
    MORVA_IR_VIEW_NODE_KINDS(MORVA_IR_KIND_ONE);
#undef MORVA_IR_KIND_ONE

// The kind's JSON name ("canvas3d" for Canvas3D).
[[nodiscard]] std::string_view view_node_kind_name(ViewNodeKind kind);
// A kind by its JSON name or by its position (0 to 27).
[[nodiscard]] base::Result<ViewNodeKind> view_node_kind_from_value(const Json& value);

// A loop directive: "item" in "item in state.items".
struct DataForDirective {
  std::string var;
  std::string collection;
  std::optional<std::string> id_prefix;
  friend bool operator==(const DataForDirective&, const DataForDirective&) = default;
};

// A typed attribute: a boolean, an integer, a number or a text. 2 and 2.0 stay apart.
using AttrValue = std::variant<bool, std::int64_t, double, std::string>;

// A frame that frame painting prefers to the node's laid-out box, in CSS pixels.
struct ExplicitFrame {
  std::optional<float> x;
  std::optional<float> y;
  std::optional<float> width;
  std::optional<float> height;
  friend bool operator==(const ExplicitFrame&, const ExplicitFrame&) = default;
};

struct IrViewNode {
  std::string id;
  std::optional<std::string> node_id;
  std::optional<std::string> widget_id;
  ViewNodeKind kind = ViewNodeKind::FlexContainer;
  std::optional<JsonValue> responsive_style;  // the producer's overrides, held unparsed
  std::optional<std::string> data_s_if;
  std::optional<DataForDirective> data_s_for;
  std::optional<std::string> data_s_bind;
  std::optional<std::string> data_if;
  std::optional<DataForDirective> data_for;
  std::optional<std::string> data_bind;
  std::optional<std::string> on_click_intent;  // "data-onclick"
  std::unordered_map<std::string, JsonValue> on_click_data;  // "data-onclick-data"
  std::unordered_map<std::string, AttrValue> attrs;
  std::unordered_map<std::string, std::string> server_props;
  css::ComputedStyle computed_style;  // the node's resolved style; the default when not given
  std::vector<std::string> children;

  // Runtime fields: never read from or written to JSON.
  ExplicitFrame explicit_frame;
  // Per-breakpoint replacements for computed_style, which the window runner applies when the
  // active breakpoint changes. Nothing read from JSON fills it.
  std::unordered_map<std::string, css::ComputedStyle> breakpoint_styles;

  friend bool operator==(const IrViewNode&, const IrViewNode&) = default;

  // Reads a parsed value: field values in key order, then `id`, then the kind from "type".
  // "on_click_intent", "on_click_data" and "child_ids" are read as "data-onclick",
  // "data-onclick-data" and "children"; a field given under both names fails as a duplicate.
  [[nodiscard]] static base::Result<IrViewNode> deserialize(const Json& value);
  // Reads JSON text in one pass: the same fields and rules, and any listed key given twice (or
  // "type" twice) fails the read at its second occurrence.
  [[nodiscard]] static base::json::TextResult<IrViewNode> read_text(std::string_view text);
  // The normalised form: main keys only, absent and empty items left out.
  [[nodiscard]] Json serialize() const;
};

// The JSON codec's reader and writer of a node (what deserialize and serialize use).
[[nodiscard]] base::Result<void> read_json(const Json& value, IrViewNode& out);
[[nodiscard]] Json write_json(const IrViewNode& value);

// The text reader's hook (morva-base/json/text_decoder.h): a node from the object at the reader's
// position; keys the node does not declare are passed over, except "type", which names its kind.
[[nodiscard]] base::Result<void> read_text_form(base::json::TextReader& reader, IrViewNode& out);

// Reads the "nodes" array of a view document.
[[nodiscard]] base::Result<std::vector<IrViewNode>> read_view_nodes(const Json& value);

}  // namespace morva::ir
