#include "morva-ir/view_node.h"

#include <array>
#include <limits>

#include "morva-base/json/codec.h"
#include "morva-base/json/text_decoder.h"
#include "morva-css/computed_style_json.h"
#include "morva-css/values/json_text.h"

namespace morva::ir {

using base::Presence;
using base::field;

// A view-package array with too few or too many fields is refused before any element is read.
constexpr auto kLengthFirst = base::LengthCheck::Before;

namespace {

constexpr std::array<std::string_view, kViewNodeKindCount> kKindNames = {
#define MORVA_IR_KIND_NAME(id, name) std::string_view{name},
    MORVA_IR_VIEW_NODE_KINDS(MORVA_IR_KIND_NAME)
#undef MORVA_IR_KIND_NAME
};

// Tried in order: a boolean, an integer that fits 64 signed bits, any other number, a text.
base::Result<AttrValue> read_attr(const Json& v) {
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
  return std::unexpected(base::json::no_variant_matched("AttrValue"));
}

// The typed attributes: a map of untagged values, each written as the JSON kind it holds.
struct AttrsCodec {
  using Attrs = std::unordered_map<std::string, AttrValue>;

  [[nodiscard]] base::Result<void> read(const Json& value, Attrs& out) const {
    return base::json::read_map(value, out, [](const Json& item, AttrValue& slot) -> base::Result<void> {
      MORVA_TRY_ASSIGN(slot, read_attr(item));
      return {};
    });
  }
  [[nodiscard]] Json write(const Attrs& value) const {
    return base::json::write_map(value, [](const AttrValue& a) {
      return std::visit(
          [](const auto& v) -> Json {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, double>) return base::json::write_json(v);
            else return Json(v);
          },
          a);
    });
  }
};

}  // namespace

constexpr auto describe(std::type_identity<DataForDirective>) {
  using D = DataForDirective;
  return base::record<D>("DataForDirective", kLengthFirst, field("var", &D::var), field("collection", &D::collection),
                         field("id_prefix", &D::id_prefix, Presence::DefaultOmitted));
}

namespace {

// The node's fields in the order of writing ("type" is not one of them: it is read once every field
// is read, and written after the ids). Three fields are also read under an older key.
constexpr auto node_record() {
  using N = IrViewNode;
  constexpr auto O = Presence::DefaultOmitted;
  return base::record<N>("ViewNode", kLengthFirst, field("id", &N::id), field("node_id", &N::node_id, O), field("widget_id", &N::widget_id, O),
      field("responsive_style", &N::responsive_style, O), field("data_s_if", &N::data_s_if, O),
      field("data_s_for", &N::data_s_for, O), field("data_s_bind", &N::data_s_bind, O),
      field("data_if", &N::data_if, O), field("data_for", &N::data_for, O), field("data_bind", &N::data_bind, O),
      field("data-onclick", &N::on_click_intent, O).also_read_as("on_click_intent"),
      field("data-onclick-data", &N::on_click_data, O).also_read_as("on_click_data"),
      field("attrs", &N::attrs, O, AttrsCodec{}), field("server_props", &N::server_props, O),
      // Handed over as the text spelled it: the style reader refuses a field given twice itself. A
      // default style is left out.
      field("computed_style", &N::computed_style, O), field("children", &N::children, O).also_read_as("child_ids"));
}

}  // namespace

std::string_view view_node_kind_name(ViewNodeKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

base::Result<ViewNodeKind> view_node_kind_from_value(const Json& value) {
  MORVA_TRY_ASSIGN(const std::size_t index, base::json::read_variant_tag(value, kKindNames, /*by_index=*/true));
  return static_cast<ViewNodeKind>(index);
}

base::Result<void> read_json(const Json& value, IrViewNode& out) {
  if (!value.is_object()) return std::unexpected(base::json::invalid_type(value, "struct ViewNode"));
  MORVA_TRY(base::json::read_record_object(value, out, node_record()));
  // Set aside until now: only "type" is looked at, and only once every field is read.
  std::vector<const Json*> types;
  for (const auto& [key, v] : *value.get_ptr<const Json::object_t*>()) {
    if (key == "type") types.push_back(&v);
  }
  if (types.empty()) return std::unexpected(base::json::missing_field("type"));
  MORVA_TRY_ASSIGN(out.kind, view_node_kind_from_value(*types.front()));
  if (types.size() > 1) return std::unexpected(base::json::duplicate_field("type"));
  return {};
}

Json write_json(const IrViewNode& value) {
  Json fields = base::json::write_record(value, node_record());
  auto& members = fields.get_ref<Json::object_t&>();
  Json out = Json::object();
  auto& written = out.get_ref<Json::object_t&>();
  written.reserve(members.size() + 1);
  // The ids that are set, then the kind, then the rest.
  auto it = members.begin();
  for (; it != members.end() && (it->first == "id" || it->first == "node_id" || it->first == "widget_id"); ++it) {
    written.emplace_back(it->first, std::move(it->second));
  }
  written.emplace_back("type", Json(std::string(view_node_kind_name(value.kind))));
  for (; it != members.end(); ++it) written.emplace_back(it->first, std::move(it->second));
  return out;
}

base::Result<IrViewNode> IrViewNode::deserialize(const Json& value) { return base::json::deserialize<IrViewNode>(value); }

base::Result<void> read_text_form(base::json::TextReader& reader, IrViewNode& out) {
  if (reader.peek() != '{') return std::unexpected(reader.invalid_type("struct ViewNode"));
  std::optional<Json> type;
  std::size_t type_at = 0;
  MORVA_TRY(base::json::read_record_object_text(
      reader, out, node_record(), [&](base::json::TextReader& r, const std::string& key) -> base::Result<void> {
        if (key != "type") return r.skip_value();
        if (type) return std::unexpected(r.fail_here(base::json::duplicate_field("type")));
        type_at = r.value_start();
        MORVA_TRY_ASSIGN(type, r.read_value());
        return {};
      }));
  if (!type) return std::unexpected(reader.fail_here(base::json::missing_field("type")));
  auto kind = view_node_kind_from_value(*type);
  if (!kind) return std::unexpected(reader.fail_at(type_at, std::move(kind.error())));
  out.kind = *kind;
  return {};
}

base::json::TextResult<IrViewNode> IrViewNode::read_text(std::string_view text) {
  return base::json::read_document_text<IrViewNode>(text);
}

Json IrViewNode::serialize() const { return write_json(*this); }

base::Result<std::vector<IrViewNode>> read_view_nodes(const Json& value) {
  return base::json::deserialize<std::vector<IrViewNode>>(value);
}

}  // namespace morva::ir
