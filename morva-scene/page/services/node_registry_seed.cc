/*
 * Walks a scene twice for the DOM natives: once over its stored nodes to build linked registry
 * records, and once over its id index to file styles under numeric keys. The passes are
 * independent, so a node with a non-numeric id still gets its registry record but no computed
 * style. Only string values are carried over from attributes and props, because text_value and the
 * copy loop both pass over the other variant alternatives.
 */
#include "morva-scene/page/services/node_registry_seed.h"

#include <spdlog/logger.h>

#include <string>

#include "morva-base/log.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/util/numbers.h"
#include "morva-scene/views/view_repeats.h"

namespace morva::scene {

namespace {

spdlog::logger& construction_log() { return base::logger("morva_scene::web_page_runtime::construction"); }

using ir::ViewNodeKind;

// The kinds that hold other nodes show their first child's text when they have none of their own.
bool takes_child_text(ViewNodeKind kind) { return is_repeat_container(kind); }

// Null covers both a missing key and a value of another type, so callers need one test. The
// pointer refers into the map and must not outlive that entry.
const std::string* text_value(const std::map<std::string, ir::AttrValue, std::less<>>& values, std::string_view key) {
  const auto at = values.find(key);
  if (at == values.end()) return nullptr;
  return std::get_if<std::string>(&at->second);
}

}  // namespace

std::string_view scene_kind_tag(ViewNodeKind kind) {
  switch (kind) {
    case ViewNodeKind::FormContainer:
      return "form";
    case ViewNodeKind::Text:
      return "#text";
    case ViewNodeKind::Button:
      return "button";
    case ViewNodeKind::Image:
      return "img";
    case ViewNodeKind::Video:
    case ViewNodeKind::Camera:
      return "video";
    case ViewNodeKind::Link:
      return "a";
    case ViewNodeKind::InputBox:
    case ViewNodeKind::Checkbox:
    case ViewNodeKind::Radio:
    case ViewNodeKind::FileInput:
    case ViewNodeKind::DatePicker:
    case ViewNodeKind::ToggleSwitch:
      return "input";
    case ViewNodeKind::TextArea:
      return "textarea";
    case ViewNodeKind::Select:
      return "select";
    case ViewNodeKind::Table:
      return "table";
    case ViewNodeKind::Audio:
      return "audio";
    case ViewNodeKind::NodeGraph:
    case ViewNodeKind::Canvas3D:
      return "canvas";
    default:
      return "div";
  }
}

js::NodeRegistry registry_from_scene_document(const SceneDocument& scene) {
  js::NodeRegistry registry;
  for (const SceneNode& node : scene.nodes) {
    js::RegisteredNode record{.node_id = node.id, .tag = std::string(scene_kind_tag(node.kind))};
    if (const std::string* html_id = text_value(node.attributes, "html_id")) record.html_id = *html_id;
    record.text = node.text;
    // What counts is that a text is present, not what it holds. Only direct children are searched,
    // in child order, and an id without a scene node is passed over.
    if (!record.text && takes_child_text(node.kind)) {
      for (const std::string& child_id : node.children) {
        const SceneNode* child = scene.node(child_id);
        if (child != nullptr && child->text) {
          record.text = child->text;
          break;
        }
      }
    }
    for (const auto& [name, value] : node.attributes) {
      if (const auto* text = std::get_if<std::string>(&value)) record.attributes.emplace(name, *text);
    }
    // The assignments from here on follow the copy loop so that they win over attributes of the
    // same name: {"class": "a", "html_class": "b"} ends with class "b", and html_class also stays
    // under its own name.
    if (node.click_action) record.attributes.insert_or_assign("data-onclick", *node.click_action);
    if (const std::string* html_class = text_value(node.attributes, "html_class")) {
      record.attributes.insert_or_assign("class", *html_class);
    }
    if (const std::string* text = text_value(node.props, "text")) {
      record.attributes.insert_or_assign("__morva_text_content", *text);
    }
    registry.insert(std::move(record));
    // The child's own record may not be in the registry yet, since records go in by stored order.
    for (const std::string& child_id : node.children) registry.link(node.id, child_id);
  }
  return registry;
}

void seed_scene_computed_styles(js::PageDomState& page, const SceneDocument& scene) {
  for (const auto& [id_text, index] : scene.by_id) {
    const std::optional<std::uint32_t> id = web::parse_u32(id_text);
    if (!id) {
      construction_log().trace(
          "construction: non-numeric ViewNodeId; computed_styles seed skipped (C.6b/Bundle 2) view_node_id={}",
          id_text);
      continue;
    }
    page.computed_styles.insert_or_assign(*id, scene.nodes[index].style);
  }
  // Advanced once for the whole batch, even when no id was numeric.
  web::advance_computed_style_count();
}

}  // namespace morva::scene
