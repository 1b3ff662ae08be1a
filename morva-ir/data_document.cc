/*
 * Turns data documents into JSON and back, and brings the ids inside them into one canonical form.
 * The field lists returned by the describe functions serve both reading and writing, so a field is
 * added in one place. A data node is one flat object that holds its own fields beside those of its
 * kind, so it is read in two passes, from a parsed value or directly from text. validate_bindings
 * then rewrites the node ids and carries the change to bindings and view nodes; lookups by
 * canonical id work only after it.
 */
#include "morva-ir/data_document.h"

#include <array>
#include <unordered_map>

#include "morva-base/json/codec.h"
#include "morva-base/json/text_decoder.h"
#include "morva-base/text.h"
#include "morva-ir/schema/document_schemas.h"
#include "morva-ir/sha256.h"
#include "morva-ir/view_node.h"

namespace morva::ir {

using base::Presence;
using base::field;

// A view-package array with too few or too many fields is refused before any element is read.
constexpr auto kLengthFirst = base::LengthCheck::Before;

namespace {

// The position of a name is the index of its alternative in DataNode's kind, for reading and
// writing alike. A new kind must take the same place in both lists, or nodes would be read as
// another kind.
constexpr std::array<std::string_view, 7> kKindNames = {"group", "text", "action", "image", "video", "audio", "table"};
// Positions must equal the values of TextSemanticRole::Role, because the code casts between the
// index and the enum in both directions.
constexpr std::array<std::string_view, 3> kRoleNames = {"heading", "paragraph", "label"};
constexpr std::array<std::string_view, 3> kModeNames = {"pull", "push", "duplex"};
constexpr std::array<std::string_view, 2> kChannelKindNames = {"broadcast", "request_response"};

// Exists only so that a heading's level can go through the record reader and writer;
// TextSemanticRole itself keeps role and level side by side.
struct Heading {
  std::uint8_t level = 0;
};

}  // namespace

constexpr auto describe(std::type_identity<Heading>) {
  return base::record<Heading>("TextSemanticRole::Heading", kLengthFirst, field("level", &Heading::level));
}

// A role tag ("role") beside its fields: only a heading has one, its level.
base::Result<void> read_json(const Json& value, TextSemanticRole& out) {
  MORVA_TRY_ASSIGN(const auto tagged, base::json::read_tagged(value, "role", kRoleNames,
                                                              "internally tagged enum TextSemanticRole",
                                                              /*by_index=*/true));
  // Replaces the whole value, so a level left in `out` from before cannot remain on a paragraph or
  // label.
  out = TextSemanticRole{static_cast<TextSemanticRole::Role>(tagged.tag), 0};
  // Paragraph and label carry nothing; whatever stands beside their tag is dropped.
  if (out.role != TextSemanticRole::Role::Heading) return {};
  Heading heading;
  MORVA_TRY(base::json::read_variant_fields(tagged.rest, heading, describe(std::type_identity<Heading>{})));
  // Copied only after the fields were read without error; until then the level stays 0.
  out.level = heading.level;
  return {};
}

Json write_json(const TextSemanticRole& value) {
  Json out = base::json::write_tag("role", kRoleNames[static_cast<std::size_t>(value.role)]);
  // The level is written for headings only: level 2 gives a "role" of "heading" with a "level" of
  // 2, while a label gives its tag alone.
  if (value.role == TextSemanticRole::Role::Heading) {
    base::json::append_fields(out, Heading{value.level}, describe(std::type_identity<Heading>{}));
  }
  return out;
}

// The fields of each data node kind, from the members that stood beside "kind"; absent optional
// fields are left out when written.
namespace data_kind {

constexpr auto describe(std::type_identity<Group>) {
  using G = Group;
  constexpr auto O = Presence::DefaultOmitted;
  return base::record<G>("Group", kLengthFirst, field("label", &G::label, O), field("description", &G::description, O));
}

constexpr auto describe(std::type_identity<Text>) {
  using T = Text;
  constexpr auto O = Presence::DefaultOmitted;
  return base::record<T>("Text", kLengthFirst, field("text", &T::text), field("label", &T::label, O),
                         field("semantic_role", &T::semantic_role, O));
}

constexpr auto describe(std::type_identity<Action>) {
  using A = Action;
  constexpr auto O = Presence::DefaultOmitted;
  return base::record<A>("Action", kLengthFirst, field("label", &A::label), field("action", &A::action, O),
                         field("href", &A::href, O), field("intent", &A::intent, O));
}

// Images and videos have the same four fields, so they share this list and differ only in the
// record name. A field meant for one of them needs a separate list.
template <class Media>
constexpr auto media_record(std::string_view name) {
  constexpr auto O = Presence::DefaultOmitted;
  return base::record<Media>(name, kLengthFirst, field("source", &Media::source), field("width", &Media::width, O),
                             field("height", &Media::height, O), field("description", &Media::description, O));
}
constexpr auto describe(std::type_identity<Image>) { return media_record<Image>("Image"); }
constexpr auto describe(std::type_identity<Video>) { return media_record<Video>("Video"); }

constexpr auto describe(std::type_identity<Audio>) {
  using A = Audio;
  return base::record<A>("Audio", kLengthFirst, field("source", &A::source),
                         field("description", &A::description, Presence::DefaultOmitted));
}

constexpr auto describe(std::type_identity<Table>) {
  using T = Table;
  return base::record<T>("Table", kLengthFirst, field("columns", &T::columns, Presence::Default),
                         field("rows", &T::rows, Presence::Default));
}

}  // namespace data_kind

namespace {

// The node's own fields; "kind" and the kind's fields sit beside them in the same object.
constexpr auto node_record() {
  using N = DataNode;
  // Reading and writing both use this list, and read_text_form sends each key that is not in it to
  // the kind's reader.
  return base::record<N>("DataNode", kLengthFirst, field("node_id", &N::node_id),
                         field("widget_id", &N::widget_id, Presence::DefaultOmitted));
}

}  // namespace

// Only the object form is taken. The kind's reader passes over node_id and widget_id as keys it
// does not know.
base::Result<void> read_json(const Json& value, DataNode& out) {
  if (!value.is_object()) return std::unexpected(base::json::invalid_type(value, "struct DataNode"));
  // The node's own fields are read first, so an object with a bad node_id and a bad kind fails on
  // the node_id.
  MORVA_TRY(base::json::read_record_object(value, out, node_record()));
  MORVA_TRY_ASSIGN(const auto tagged, base::json::read_tagged(value, "kind", kKindNames,
                                                              "internally tagged enum DataNodeKind",
                                                              /*by_index=*/true));
  // The tag's index selects which alternative of `kind` is filled from the remaining members.
  return base::json::read_alternative(tagged.tag, tagged.rest, out.kind);
}

Json write_json(const DataNode& value) {
  Json out = base::json::write_record(value, node_record());
  const Json kind = base::json::write_alternative("kind", kKindNames, value.kind);
  auto& members = out.get_ref<Json::object_t&>();
  // Joins both parts into one object: a text node "hero" gets "node_id", "kind" and "text" side by
  // side. Members are appended without a look at the keys already there, so no kind may have a
  // field called node_id or widget_id.
  for (const auto& member : kind.get_ref<const Json::object_t&>()) members.emplace_back(member.first, member.second);
  return out;
}

constexpr auto describe(std::type_identity<DataBinding>) {
  using B = DataBinding;
  return base::record<B>("DataBinding", kLengthFirst, field("target", &B::target), field("path", &B::path),
                         field("mode", &B::mode, Presence::Default, base::json::keyword<DataBindingMode>(kModeNames)));
}

constexpr auto describe(std::type_identity<DataChannel>) {
  using C = DataChannel;
  return base::record<C>("DataChannel", kLengthFirst, field("channel_id", &C::channel_id),
      field("kind", &C::kind, Presence::Default, base::json::keyword<DataChannelKind>(kChannelKindNames)),
      field("description", &C::description, Presence::DefaultOmitted));
}

constexpr auto describe(std::type_identity<DataDocument>) {
  using D = DataDocument;
  constexpr auto A = Presence::Default;
  return base::record<D>("DataDocument", kLengthFirst, field("document_id", &D::document_id), field("nodes", &D::nodes, A),
                         field("bindings", &D::bindings, A), field("channels", &D::channels, A));
}

base::Result<DataDocument> DataDocument::deserialize(const Json& value) {
  return base::json::deserialize<DataDocument>(value);
}

// Reads the node from text in one go. The kind may come after its own fields, so members that are
// not the node's are first collected, and interpreted once the object has ended.
base::Result<void> read_text_form(base::json::TextReader& reader, DataNode& out) {
  if (reader.peek() != '{') return std::unexpected(reader.invalid_type("struct DataNode"));
  // What the node does not declare is held as written (a repeated key kept) for the kind's reader.
  Json rest = Json::object();
  // Works on the container under the object type, so that appending does not go through the
  // object's own handling of equal keys.
  auto& members = static_cast<Json::object_t::Container&>(*rest.get_ptr<Json::object_t*>());
  MORVA_TRY(base::json::read_record_object_text(
      reader, out, node_record(), [&](base::json::TextReader& r, const std::string& key) -> base::Result<void> {
        MORVA_TRY_ASSIGN(Json value, r.read_value());
        members.emplace_back(key, std::move(value));
        return {};
      }));
  // Called on the spot, so that a failure in either step lands in `kind` instead of leaving the
  // function, and can still pass through the reader's fail_here below.
  auto kind = [&]() -> base::Result<void> {
    MORVA_TRY_ASSIGN(const auto tagged, base::json::read_tagged(rest, "kind", kKindNames,
                                                                "internally tagged enum DataNodeKind",
                                                                /*by_index=*/true));
    return base::json::read_alternative(tagged.tag, tagged.rest, out.kind);
  }();
  if (!kind) return std::unexpected(reader.fail_here(std::move(kind.error())));
  return {};
}

base::json::TextResult<DataDocument> DataDocument::read_text(std::string_view text) {
  return base::json::read_document_text<DataDocument>(text);
}

// Accepts exactly eight ASCII letters or digits, in upper or lower case. "hero" fails on its
// length, and "abcd-123" on the dash.
bool is_canonical_id(std::string_view id) {
  if (id.size() != 8) return false;
  for (char c : id) {
    if (!base::is_ascii_alphanumeric(c)) return false;
  }
  return true;
}

// The same input gives the same id, made of the first eight hex digits of the digest. The result
// passes is_canonical_id, so normalising it again changes nothing.
std::string derived_id(std::string_view id) { return sha256_hex(id).substr(0, 8); }

Json data_document_to_value(const DataDocument& document) { return base::json::serialize(document); }

// Changes both arguments in place and stops at the first error. Changes made up to then stay, so
// after a failure the document and view nodes may be partly rewritten and should not be used as
// normalised.
base::Result<void> validate_bindings(DataDocument& document, std::vector<IrViewNode>& view_nodes) {
  // Given id and canonical id, each to the canonical id; canonical id to widget id.
  std::unordered_map<std::string, std::string> ids;
  std::unordered_map<std::string, std::string> widgets;
  // Canonical id to the id the first node with it was given: a derived id keeps only 32 bits of
  // the digest, so two different ids can meet here, and a repeated id would otherwise make two
  // nodes one without a word.
  std::unordered_map<std::string, std::string> owners;

  for (auto& node : document.nodes) {
    // Copied before node_id is overwritten, because the maps and the error messages need the id as
    // it was given.
    std::string given = node.node_id;
    // An id such as "abcd1234" is kept as it is, while "hero" is replaced by a derived one.
    std::string canonical = is_canonical_id(given) ? given : derived_id(given);
    // try_emplace leaves an existing entry alone, so on a clash `owner` still holds the first
    // node's id for the message.
    auto [owner, fresh] = owners.try_emplace(canonical, given);
    if (!fresh) {
      if (owner->second == given) return base::fail("duplicate data node id '" + given + "'");
      return base::fail("data node ids '" + owner->second + "' and '" + given + "' both normalise to '" + canonical +
                        "'");
    }
    node.node_id = canonical;
    ids.insert_or_assign(given, canonical);
    // Entered under both forms, so a binding or view node may use either the given id or the
    // canonical one.
    ids.insert_or_assign(canonical, canonical);
    // A widget id that is not canonical is dropped, not hashed: the new one comes from the node's
    // canonical id. Running this again on the result therefore gives the same widget ids.
    std::string widget = node.widget_id && is_canonical_id(*node.widget_id) ? *node.widget_id : derived_id(canonical);
    node.widget_id = widget;
    widgets.insert_or_assign(canonical, std::move(widget));
  }

  // Runs after all nodes are entered, so a target is found wherever its node stands in the list.
  for (auto& binding : document.bindings) {
    auto found = ids.find(binding.target);
    if (found == ids.end()) return base::fail("binding references unknown data node '" + binding.target + "'");
    binding.target = found->second;
  }

  for (auto& view_node : view_nodes) {
    // A view node without a data node is skipped and keeps the widget_id it has.
    if (!view_node.node_id) continue;
    auto found = ids.find(*view_node.node_id);
    if (found == ids.end()) {
      return base::fail("view node '" + view_node.id + "' references unknown data node '" + *view_node.node_id + "'");
    }
    view_node.node_id = found->second;
    // Overwrites the view node's widget id with the data node's, so both sides agree. at() finds
    // an entry because the first loop fills both maps for each node it accepts.
    view_node.widget_id = widgets.at(found->second);
  }
  return {};
}

// The check works on JSON, so the document is written out first, and it sees the fields as they
// would be saved.
base::Result<void> validate_normalized_data_document(const DataDocument& document) {
  return validate_data_document(data_document_to_value(document));
}

// Compares the id exactly and returns the first match, or null. After normalising, a node first
// given as "hero" is found only under its derived id. The pointer is valid until the vector
// reallocates or the node is moved.
const DataNode* find_data_node(const std::vector<DataNode>& nodes, std::string_view node_id) {
  for (const auto& node : nodes) {
    if (node.node_id == node_id) return &node;
  }
  return nullptr;
}

DataNode* find_data_node(std::vector<DataNode>& nodes, std::string_view node_id) {
  // as_const selects the const overload; without it this function would call itself without end.
  // Removing const afterwards is allowed because `nodes` came in as non-const.
  return const_cast<DataNode*>(find_data_node(std::as_const(nodes), node_id));
}

}  // namespace morva::ir
