#include "morva-ir/data_document.h"

#include <array>
#include <unordered_map>

#include "morva-base/text.h"
#include "morva-ir/json_read.h"
#include "morva-ir/json_text.h"
#include "morva-ir/schema/document_schemas.h"
#include "morva-ir/sha256.h"
#include "morva-ir/view_node.h"

namespace morva::ir {
namespace {

using namespace json_read;
using base::Result;

constexpr std::array<std::string_view, 7> kKindNames = {"group", "text", "action", "image", "video", "audio", "table"};
constexpr std::array<std::string_view, 3> kRoleNames = {"heading", "paragraph", "label"};
constexpr std::array<std::string_view, 3> kModeNames = {"pull", "push", "duplex"};
constexpr std::array<std::string_view, 2> kChannelKindNames = {"broadcast", "request_response"};

constexpr std::array<std::string_view, 4> kDocumentFields = {"document_id", "nodes", "bindings", "channels"};
constexpr std::array<std::string_view, 2> kNodeFields = {"node_id", "widget_id"};
constexpr std::array<std::string_view, 1> kHeadingFields = {"level"};
constexpr std::array<std::string_view, 3> kBindingFields = {"target", "path", "mode"};
constexpr std::array<std::string_view, 3> kChannelFields = {"channel_id", "kind", "description"};
constexpr std::array<std::string_view, 2> kGroupFields = {"label", "description"};
constexpr std::array<std::string_view, 3> kTextFields = {"text", "label", "semantic_role"};
constexpr std::array<std::string_view, 4> kActionFields = {"label", "action", "href", "intent"};
constexpr std::array<std::string_view, 4> kMediaFields = {"source", "width", "height", "description"};
constexpr std::array<std::string_view, 2> kAudioFields = {"source", "description"};
constexpr std::array<std::string_view, 2> kTableFields = {"columns", "rows"};

Result<TextSemanticRole> read_role(const Json& v) {
  auto tagged = read_tagged(v, "role", kRoleNames, "internally tagged enum TextSemanticRole", /*by_index=*/true);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  TextSemanticRole role{static_cast<TextSemanticRole::Role>(tagged->tag), 0};
  // Paragraph and label carry nothing; whatever stands beside their tag is dropped.
  if (role.role != TextSemanticRole::Role::Heading) return role;
  auto r = read_record(tagged->rest, {"TextSemanticRole::Heading", kHeadingFields, 0b1, 1, "struct variant", true},
                       [&](std::size_t, const Json& f) { return assign(role.level, read_u8(f)); });
  return finish(std::move(r), std::move(role));
}

Result<std::vector<std::string>> read_strings(const Json& v) { return read_sequence<std::string>(v, read_string); }

template <typename Media>
Result<Media> read_media(const Json& rest, std::string_view name) {
  Media m;
  auto r = read_record(rest, {name, kMediaFields, 0b1, 1}, [&](std::size_t i, const Json& f) {
    switch (i) {
      case 0: return assign(m.source, read_string(f));
      case 1: return assign(m.width, read_optional_f64(f));
      case 2: return assign(m.height, read_optional_f64(f));
      default: return assign(m.description, read_optional_string(f));
    }
  });
  return finish(std::move(r), std::move(m));
}

// The kind's own fields, from the members that stood beside "kind".
Result<DataNodeKind> read_kind(std::size_t tag, const Json& rest) {
  switch (tag) {
    case 0: {
      data_kind::Group g;
      auto r = read_record(rest, {"Group", kGroupFields, 0, 0}, [&](std::size_t i, const Json& f) {
        return i == 0 ? assign(g.label, read_optional_string(f)) : assign(g.description, read_optional_string(f));
      });
      return finish<DataNodeKind>(std::move(r), std::move(g));
    }
    case 1: {
      data_kind::Text t;
      auto r = read_record(rest, {"Text", kTextFields, 0b1, 1}, [&](std::size_t i, const Json& f) {
        switch (i) {
          case 0: return assign(t.text, read_string(f));
          case 1: return assign(t.label, read_optional_string(f));
          default: return assign(t.semantic_role, read_optional(f, read_role));
        }
      });
      return finish<DataNodeKind>(std::move(r), std::move(t));
    }
    case 2: {
      data_kind::Action a;
      auto r = read_record(rest, {"Action", kActionFields, 0b1, 1}, [&](std::size_t i, const Json& f) {
        switch (i) {
          case 0: return assign(a.label, read_string(f));
          case 1: return assign(a.action, read_optional_string(f));
          case 2: return assign(a.href, read_optional_string(f));
          default: return assign(a.intent, read_optional_string(f));
        }
      });
      return finish<DataNodeKind>(std::move(r), std::move(a));
    }
    case 3: {
      auto m = read_media<data_kind::Image>(rest, "Image");
      if (!m) return std::unexpected(std::move(m.error()));
      return DataNodeKind(std::move(*m));
    }
    case 4: {
      auto m = read_media<data_kind::Video>(rest, "Video");
      if (!m) return std::unexpected(std::move(m.error()));
      return DataNodeKind(std::move(*m));
    }
    case 5: {
      data_kind::Audio a;
      auto r = read_record(rest, {"Audio", kAudioFields, 0b1, 1}, [&](std::size_t i, const Json& f) {
        return i == 0 ? assign(a.source, read_string(f)) : assign(a.description, read_optional_string(f));
      });
      return finish<DataNodeKind>(std::move(r), std::move(a));
    }
    default: {
      data_kind::Table t;
      auto r = read_record(rest, {"Table", kTableFields, 0, 0}, [&](std::size_t i, const Json& f) {
        if (i == 0) return assign(t.columns, read_strings(f));
        return assign(t.rows, read_sequence<std::vector<std::string>>(f, read_strings));
      });
      return finish<DataNodeKind>(std::move(r), std::move(t));
    }
  }
}

Result<DataNode> read_node(const Json& v) {
  // Only the object form is taken.
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct DataNode"));
  DataNode node;
  auto r = read_record(v, {"DataNode", kNodeFields, 0b01, 1}, [&](std::size_t i, const Json& f) {
    return i == 0 ? assign(node.node_id, read_string(f)) : assign(node.widget_id, read_optional_string(f));
  });
  if (!r) return std::unexpected(std::move(r.error()));
  // "kind" and the kind's fields sit beside node_id and widget_id in the same object; the kind's
  // reader passes over those two as keys it does not know.
  auto tagged = read_tagged(v, "kind", kKindNames, "internally tagged enum DataNodeKind", /*by_index=*/true);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  auto kind = read_kind(tagged->tag, tagged->rest);
  if (!kind) return std::unexpected(std::move(kind.error()));
  node.kind = std::move(*kind);
  return node;
}

Result<DataBinding> read_binding(const Json& v) {
  DataBinding b;
  auto r = read_record(v, {"DataBinding", kBindingFields, 0b011, 2}, [&](std::size_t i, const Json& f) -> Result<void> {
    switch (i) {
      case 0: return assign(b.target, read_string(f));
      case 1: return assign(b.path, read_string(f));
      default: {
        auto mode = read_keyword(f, kModeNames);
        if (!mode) return std::unexpected(std::move(mode.error()));
        b.mode = static_cast<DataBindingMode>(*mode);
        return {};
      }
    }
  });
  return finish(std::move(r), std::move(b));
}

Result<DataChannel> read_channel(const Json& v) {
  DataChannel c;
  auto r = read_record(v, {"DataChannel", kChannelFields, 0b001, 1}, [&](std::size_t i, const Json& f) -> Result<void> {
    switch (i) {
      case 0: return assign(c.channel_id, read_string(f));
      case 1: {
        auto kind = read_keyword(f, kChannelKindNames);
        if (!kind) return std::unexpected(std::move(kind.error()));
        c.kind = static_cast<DataChannelKind>(*kind);
        return {};
      }
      default: return assign(c.description, read_optional_string(f));
    }
  });
  return finish(std::move(r), std::move(c));
}

void put_optional(Json& out, std::string_view key, const std::optional<std::string>& value) {
  if (value) out[std::string(key)] = *value;
}

Json write_kind_fields(Json out, const DataNodeKind& kind) {
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, data_kind::Group>) {
          put_optional(out, "label", k.label);
          put_optional(out, "description", k.description);
        } else if constexpr (std::is_same_v<K, data_kind::Text>) {
          out["text"] = k.text;
          put_optional(out, "label", k.label);
          if (k.semantic_role) {
            Json role = Json::object();
            role["role"] = std::string(kRoleNames[static_cast<std::size_t>(k.semantic_role->role)]);
            if (k.semantic_role->role == TextSemanticRole::Role::Heading) role["level"] = k.semantic_role->level;
            out["semantic_role"] = std::move(role);
          }
        } else if constexpr (std::is_same_v<K, data_kind::Action>) {
          out["label"] = k.label;
          put_optional(out, "action", k.action);
          put_optional(out, "href", k.href);
          put_optional(out, "intent", k.intent);
        } else if constexpr (std::is_same_v<K, data_kind::Image> || std::is_same_v<K, data_kind::Video>) {
          out["source"] = k.source;
          if (k.width) out["width"] = write_f64(*k.width);
          if (k.height) out["height"] = write_f64(*k.height);
          put_optional(out, "description", k.description);
        } else if constexpr (std::is_same_v<K, data_kind::Audio>) {
          out["source"] = k.source;
          put_optional(out, "description", k.description);
        } else {
          out["columns"] = k.columns;
          out["rows"] = k.rows;
        }
      },
      kind);
  return out;
}

}  // namespace

Result<DataDocument> DataDocument::deserialize(const Json& value) {
  DataDocument d;
  auto r = read_record(value, {"DataDocument", kDocumentFields, 0b0001, 1}, [&](std::size_t i, const Json& f) {
    switch (i) {
      case 0: return assign(d.document_id, read_string(f));
      case 1: return assign(d.nodes, read_sequence<DataNode>(f, read_node));
      case 2: return assign(d.bindings, read_sequence<DataBinding>(f, read_binding));
      default: return assign(d.channels, read_sequence<DataChannel>(f, read_channel));
    }
  });
  return finish(std::move(r), std::move(d));
}

Result<DataDocument> DataDocument::from_text(std::string_view text) {
  return read_json_text(text, deserialize);
}

bool is_canonical_id(std::string_view id) {
  if (id.size() != 8) return false;
  for (char c : id) {
    if (!base::is_ascii_alphanumeric(c)) return false;
  }
  return true;
}

std::string derived_id(std::string_view id) { return sha256_hex(id).substr(0, 8); }

Json data_document_to_value(const DataDocument& document) {
  Json out = Json::object();
  out["document_id"] = document.document_id;
  Json nodes = Json::array();
  for (const auto& node : document.nodes) {
    Json n = Json::object();
    n["node_id"] = node.node_id;
    put_optional(n, "widget_id", node.widget_id);
    n["kind"] = std::string(kKindNames[node.kind.index()]);
    nodes.push_back(write_kind_fields(std::move(n), node.kind));
  }
  out["nodes"] = std::move(nodes);
  Json bindings = Json::array();
  for (const auto& b : document.bindings) {
    Json j = Json::object();
    j["target"] = b.target;
    j["path"] = b.path;
    j["mode"] = std::string(kModeNames[static_cast<std::size_t>(b.mode)]);
    bindings.push_back(std::move(j));
  }
  out["bindings"] = std::move(bindings);
  Json channels = Json::array();
  for (const auto& c : document.channels) {
    Json j = Json::object();
    j["channel_id"] = c.channel_id;
    j["kind"] = std::string(kChannelKindNames[static_cast<std::size_t>(c.kind)]);
    put_optional(j, "description", c.description);
    channels.push_back(std::move(j));
  }
  out["channels"] = std::move(channels);
  return out;
}

Result<void> validate_bindings(DataDocument& document, std::vector<IrViewNode>& view_nodes) {
  // Given id and canonical id, each to the canonical id; canonical id to widget id.
  std::unordered_map<std::string, std::string> ids;
  std::unordered_map<std::string, std::string> widgets;
  // Canonical id to the id the first node with it was given: a derived id keeps only 32 bits of
  // the digest, so two different ids can meet here, and a repeated id would otherwise make two
  // nodes one without a word.
  std::unordered_map<std::string, std::string> owners;

  for (auto& node : document.nodes) {
    std::string given = node.node_id;
    std::string canonical = is_canonical_id(given) ? given : derived_id(given);
    auto [owner, fresh] = owners.try_emplace(canonical, given);
    if (!fresh) {
      if (owner->second == given) return base::fail("duplicate data node id '" + given + "'");
      return base::fail("data node ids '" + owner->second + "' and '" + given + "' both normalise to '" + canonical +
                        "'");
    }
    node.node_id = canonical;
    ids.insert_or_assign(given, canonical);
    ids.insert_or_assign(canonical, canonical);
    std::string widget = node.widget_id && is_canonical_id(*node.widget_id) ? *node.widget_id : derived_id(canonical);
    node.widget_id = widget;
    widgets.insert_or_assign(canonical, std::move(widget));
  }

  for (auto& binding : document.bindings) {
    auto found = ids.find(binding.target);
    if (found == ids.end()) return base::fail("binding references unknown data node '" + binding.target + "'");
    binding.target = found->second;
  }

  for (auto& view_node : view_nodes) {
    if (!view_node.node_id) continue;
    auto found = ids.find(*view_node.node_id);
    if (found == ids.end()) {
      return base::fail("view node '" + view_node.id + "' references unknown data node '" + *view_node.node_id + "'");
    }
    view_node.node_id = found->second;
    view_node.widget_id = widgets.at(found->second);
  }
  return {};
}

Result<void> validate_normalized_data_document(const DataDocument& document) {
  return validate_data_document(data_document_to_value(document));
}

const DataNode* find_data_node(const std::vector<DataNode>& nodes, std::string_view node_id) {
  for (const auto& node : nodes) {
    if (node.node_id == node_id) return &node;
  }
  return nullptr;
}

DataNode* find_data_node(std::vector<DataNode>& nodes, std::string_view node_id) {
  return const_cast<DataNode*>(find_data_node(std::as_const(nodes), node_id));
}

}  // namespace morva::ir
