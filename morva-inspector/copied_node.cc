/*
 * Turns one view node into pretty-printed JSON and hands the text to standard error and, when
 * there is one, a clipboard. A single writer appends to one string, so the order of the calls in
 * copied_node_json is the order of the members in the output. The helpers for optional texts and
 * maps write key and value together or nothing at all, which keeps a key from being left without
 * its value.
 */
#include "morva-inspector/copied_node.h"

#include <cstdio>
#include <variant>

#include <spdlog/logger.h>

#include "morva-base/json/text_codec.h"
#include "morva-base/log.h"
#include "morva-css/computed_style_text.h"
#include "zog-text/layout/text_layout.h"

namespace morva::inspector {
namespace {

using base::json::PrettyJsonWriter;

void optional_text(PrettyJsonWriter& writer, std::string_view key, const std::optional<std::string>& value) {
  if (!value) return;
  writer.key(key);
  writer.string(*value);
}

// The branch is chosen at compile time for each alternative of the variant: an attribute holding
// 1.5 goes to float64, one holding "Hello" to string. The last branch takes whatever is not bool,
// int64 or double, so a new alternative must either suit writer.string or get its own branch.
void write_attr(PrettyJsonWriter& writer, const ir::AttrValue& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          writer.boolean(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          writer.integer(v);
        } else if constexpr (std::is_same_v<T, double>) {
          writer.float64(v);
        } else {
          writer.string(v);
        }
      },
      value);
}

// An empty map leaves no member at all. write_value runs right after the entry's key and must
// write exactly one value; entries come out in the map's own iteration order.
template <class Map, class WriteValue>
void map_member(PrettyJsonWriter& writer, std::string_view key, const Map& map, WriteValue&& write_value) {
  if (map.empty()) return;
  writer.key(key);
  writer.begin_object();
  for (const auto& [name, value] : map) {
    writer.key(name);
    write_value(value);
  }
  writer.end_object();
}

}  // namespace

void write_json_text(PrettyJsonWriter& writer, std::string_view key, const ir::DataForDirective& directive) {
  writer.key(key);
  writer.begin_object();
  writer.key("var");
  writer.string(directive.var);
  writer.key("collection");
  writer.string(directive.collection);
  if (directive.id_prefix) {
    writer.key("id_prefix");
    writer.string(*directive.id_prefix);
  }
  writer.end_object();
}

std::string copied_node_json(const ir::IrViewNode& node) {
  std::string text;
  // Only a starting capacity; a longer document makes the string grow.
  text.reserve(128);
  PrettyJsonWriter writer(text);
  writer.begin_object();
  writer.key("id");
  writer.string(node.id);
  optional_text(writer, "node_id", node.node_id);
  optional_text(writer, "widget_id", node.widget_id);
  writer.key("type");
  writer.string(ir::view_node_kind_name(node.kind));
  if (node.responsive_style) {
    writer.key("responsive_style");
    base::json::write_json_value(writer, node.responsive_style->get());
  }
  optional_text(writer, "data_s_if", node.data_s_if);
  if (node.data_s_for) write_json_text(writer, "data_s_for", *node.data_s_for);
  optional_text(writer, "data_s_bind", node.data_s_bind);
  optional_text(writer, "data_if", node.data_if);
  if (node.data_for) write_json_text(writer, "data_for", *node.data_for);
  optional_text(writer, "data_bind", node.data_bind);
  // The two click members are spelled with hyphens, unlike the underscore keys around them.
  optional_text(writer, "data-onclick", node.on_click_intent);
  const auto json_value = [&](const ir::JsonValue& value) { base::json::write_json_value(writer, value.get()); };
  map_member(writer, "data-onclick-data", node.on_click_data, json_value);
  map_member(writer, "attrs", node.attrs, [&](const ir::AttrValue& value) { write_attr(writer, value); });
  // Server props are held as texts.
  map_member(writer, "server_props", node.server_props, [&](const std::string& value) { writer.string(value); });
  if (!node.computed_style.is_default()) {
    writer.key("computed_style");
    css::write_json_text(writer, node.computed_style);
  }
  if (!node.children.empty()) {
    writer.key("children");
    writer.begin_array();
    // Children are written as their ids, not as nested documents, so a copy covers this one node
    // and not its subtree.
    for (const std::string& child : node.children) {
      writer.element();
      writer.string(child);
    }
    writer.end_array();
  }
  writer.end_object();
  return text;
}

void write_copied_node(const ir::IrViewNode& node, zog::text::Clipboard* clipboard) {
  const std::string json = copied_node_json(node);
  // Printing comes before the clipboard is tried, so the text can still be read in the terminal
  // when there is no clipboard or writing to it fails.
  std::fprintf(stderr, "[devtools] Copied node JSON:\n%s\n", json.c_str());
  std::fflush(stderr);
  if (clipboard == nullptr) return;
  if (auto written = clipboard->write_text(json); !written) {
    base::logger("morva_inspector").warn("[devtools] could not put the node on the clipboard: {}", written.error().message());
  }
}

}  // namespace morva::inspector
