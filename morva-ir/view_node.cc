#include "morva-ir/view_node.h"

#include <array>
#include <limits>

#include "morva-css/computed_style_json.h"
#include "morva-ir/json_read.h"
#include "morva-ir/json_text.h"

namespace morva::ir {
namespace {

using namespace json_read;
using base::Result;

constexpr std::array<std::string_view, kViewNodeKindCount> kKindNames = {
#define MORVA_IR_KIND_NAME(id, name) std::string_view{name},
    MORVA_IR_VIEW_NODE_KINDS(MORVA_IR_KIND_NAME)
#undef MORVA_IR_KIND_NAME
};

// Field positions, in declaration order (the order of writing).
enum Field : std::size_t {
  kId, kNodeId, kWidgetId, kResponsiveStyle, kDataSIf, kDataSFor, kDataSBind, kDataIf, kDataFor, kDataBind,
  kOnClickIntent, kOnClickData, kAttrs, kServerProps, kComputedStyle, kChildren, kFieldCount
};
constexpr std::array<std::string_view, kFieldCount> kFieldKeys = {
    "id",      "node_id",  "widget_id",    "responsive_style",  "data_s_if", "data_s_for",
    "data_s_bind", "data_if", "data_for", "data_bind",         "data-onclick", "data-onclick-data",
    "attrs",   "server_props", "computed_style", "children"};

// The alternative names the reader also takes.
std::optional<std::size_t> field_of(std::string_view key) {
  if (auto i = index_of(key, kFieldKeys)) return i;
  if (key == "on_click_intent") return kOnClickIntent;
  if (key == "on_click_data") return kOnClickData;
  if (key == "child_ids") return kChildren;
  return std::nullopt;
}

constexpr std::array<std::string_view, 3> kDirectiveFields = {"var", "collection", "id_prefix"};

Result<DataForDirective> read_directive(const Json& v) {
  DataForDirective d;
  auto r = read_record(v, {"DataForDirective", kDirectiveFields, 0b011, 2}, [&](std::size_t i, const Json& f) {
    switch (i) {
      case 0: return assign(d.var, read_string(f));
      case 1: return assign(d.collection, read_string(f));
      default: return assign(d.id_prefix, read_optional_string(f));
    }
  });
  return finish(std::move(r), std::move(d));
}

// Tried in order: a boolean, an integer that fits 64 signed bits, any other number, a text.
Result<AttrValue> read_attr(const Json& v) {
  if (v.is_boolean()) return AttrValue(v.get<bool>());
  if (v.is_number_integer() && !v.is_number_unsigned()) return AttrValue(v.get<std::int64_t>());
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return AttrValue(static_cast<std::int64_t>(u));
    }
    return AttrValue(static_cast<double>(u));
  }
  if (v.is_number_float()) return AttrValue(v.get<double>());
  if (v.is_string()) return AttrValue(v.get<std::string>());
  return std::unexpected(no_variant_matched("AttrValue"));
}

Result<void> read_field(IrViewNode& node, std::size_t field, const Json& v) {
  switch (field) {
    case kId: return assign(node.id, read_string(v));
    case kNodeId: return assign(node.node_id, read_optional_string(v));
    case kWidgetId: return assign(node.widget_id, read_optional_string(v));
    case kResponsiveStyle: return assign(node.responsive_style, read_optional(v, read_whole));
    case kDataSIf: return assign(node.data_s_if, read_optional_string(v));
    case kDataSFor: return assign(node.data_s_for, read_optional(v, read_directive));
    case kDataSBind: return assign(node.data_s_bind, read_optional_string(v));
    case kDataIf: return assign(node.data_if, read_optional_string(v));
    case kDataFor: return assign(node.data_for, read_optional(v, read_directive));
    case kDataBind: return assign(node.data_bind, read_optional_string(v));
    case kOnClickIntent: return assign(node.on_click_intent, read_optional_string(v));
    case kOnClickData:
      return assign(node.on_click_data, read_map<std::unordered_map<std::string, JsonValue>>(v, read_whole));
    case kAttrs: return assign(node.attrs, read_map<std::unordered_map<std::string, AttrValue>>(v, read_attr));
    case kServerProps:
      return assign(node.server_props, read_map<std::unordered_map<std::string, std::string>>(v, read_string));
    case kComputedStyle:
      // Handed over as the text spelled it: the style reader refuses a field given twice itself.
      return assign(node.computed_style, css::deserialize_computed_style(v));
    default: return assign(node.children, read_sequence<std::string>(v, read_string));
  }
}

Json write_directive(const DataForDirective& d) {
  Json out = Json::object();
  out["var"] = d.var;
  out["collection"] = d.collection;
  if (d.id_prefix) out["id_prefix"] = *d.id_prefix;
  return out;
}

Json write_attr(const AttrValue& a) {
  return std::visit(
      [](const auto& v) -> Json {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, double>) return write_f64(v);
        else return Json(v);
      },
      a);
}

}  // namespace

std::string_view view_node_kind_name(ViewNodeKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

Result<ViewNodeKind> view_node_kind_from_value(const Json& value) {
  auto index = read_variant_tag(value, kKindNames, /*by_index=*/true);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<ViewNodeKind>(*index);
}

Result<IrViewNode> IrViewNode::deserialize(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct ViewNode"));
  IrViewNode node;
  FieldsSeen seen(kFieldKeys);
  // Set aside: only "type" is looked at, and only once every field is read.
  std::vector<const Json*> types;
  for (const auto& [key, v] : *value.get_ptr<const Json::object_t*>()) {
    auto field = field_of(key);
    if (!field) {
      if (key == "type") types.push_back(&v);
      continue;
    }
    if (auto m = seen.mark(*field); !m) return std::unexpected(std::move(m.error()));
    if (auto r = read_field(node, *field, v); !r) return std::unexpected(std::move(r.error()));
  }
  if (!seen.given(kId)) return std::unexpected(missing_field("id"));
  if (types.empty()) return std::unexpected(missing_field("type"));
  auto kind = view_node_kind_from_value(*types.front());
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (types.size() > 1) return std::unexpected(duplicate_field("type"));
  node.kind = *kind;
  return node;
}

Result<IrViewNode> IrViewNode::from_text(std::string_view text) {
  return read_json_text(text, deserialize);
}

Json IrViewNode::serialize() const {
  Json out = Json::object();
  out["id"] = id;
  if (node_id) out["node_id"] = *node_id;
  if (widget_id) out["widget_id"] = *widget_id;
  out["type"] = std::string(view_node_kind_name(kind));
  if (responsive_style) out["responsive_style"] = responsive_style->get();
  if (data_s_if) out["data_s_if"] = *data_s_if;
  if (data_s_for) out["data_s_for"] = write_directive(*data_s_for);
  if (data_s_bind) out["data_s_bind"] = *data_s_bind;
  if (data_if) out["data_if"] = *data_if;
  if (data_for) out["data_for"] = write_directive(*data_for);
  if (data_bind) out["data_bind"] = *data_bind;
  if (on_click_intent) out["data-onclick"] = *on_click_intent;
  if (!on_click_data.empty()) {
    Json payload = Json::object();
    for (const auto& [k, v] : on_click_data) payload[k] = v.get();
    out["data-onclick-data"] = std::move(payload);
  }
  if (!attrs.empty()) {
    Json a = Json::object();
    for (const auto& [k, v] : attrs) a[k] = write_attr(v);
    out["attrs"] = std::move(a);
  }
  if (!server_props.empty()) {
    Json p = Json::object();
    for (const auto& [k, v] : server_props) p[k] = v;
    out["server_props"] = std::move(p);
  }
  // A default style is left out; any other is written whole.
  if (!computed_style.is_default()) out["computed_style"] = css::serialize_computed_style(computed_style);
  if (!children.empty()) out["children"] = children;
  return out;
}

Result<std::vector<IrViewNode>> read_view_nodes(const Json& value) {
  return read_sequence<IrViewNode>(value, IrViewNode::deserialize);
}

}  // namespace morva::ir
