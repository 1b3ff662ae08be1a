// The data half of a precompiled view package: the content that a view shows, the bindings that
// tie data paths to it and the channels the package declares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/json/text_reader.h"
#include "morva-ir/json_value.h"

namespace morva::ir {

struct IrViewNode;

struct TextSemanticRole {
  enum class Role : std::uint8_t { Heading, Paragraph, Label };
  Role role = Role::Paragraph;
  std::uint8_t level = 0;  // only a heading has a level
  friend bool operator==(const TextSemanticRole&, const TextSemanticRole&) = default;
};

// One record per data node kind, selected by "kind".
namespace data_kind {
struct Group {
  std::optional<std::string> label;
  std::optional<std::string> description;
  friend bool operator==(const Group&, const Group&) = default;
};
struct Text {
  std::string text;
  std::optional<std::string> label;
  std::optional<TextSemanticRole> semantic_role;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Action {
  std::string label;
  std::optional<std::string> action;
  std::optional<std::string> href;
  std::optional<std::string> intent;
  friend bool operator==(const Action&, const Action&) = default;
};
struct Image {
  std::string source;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<std::string> description;
  friend bool operator==(const Image&, const Image&) = default;
};
struct Video {
  std::string source;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<std::string> description;
  friend bool operator==(const Video&, const Video&) = default;
};
struct Audio {
  std::string source;
  std::optional<std::string> description;
  friend bool operator==(const Audio&, const Audio&) = default;
};
struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  friend bool operator==(const Table&, const Table&) = default;
};
}  // namespace data_kind

// In "kind" order: group, text, action, image, video, audio, table.
using DataNodeKind = std::variant<data_kind::Group, data_kind::Text, data_kind::Action, data_kind::Image,
                                  data_kind::Video, data_kind::Audio, data_kind::Table>;

struct DataNode {
  std::string node_id;
  std::optional<std::string> widget_id;
  DataNodeKind kind;
  friend bool operator==(const DataNode&, const DataNode&) = default;
};

enum class DataBindingMode : std::uint8_t { Pull, Push, Duplex };
enum class DataChannelKind : std::uint8_t { Broadcast, RequestResponse };

struct DataBinding {
  std::string target;  // the node_id of a data node
  std::string path;
  DataBindingMode mode = DataBindingMode::Pull;
  friend bool operator==(const DataBinding&, const DataBinding&) = default;
};

struct DataChannel {
  std::string channel_id;
  DataChannelKind kind = DataChannelKind::Broadcast;
  std::optional<std::string> description;
  friend bool operator==(const DataChannel&, const DataChannel&) = default;
};

struct DataDocument {
  std::string document_id;
  std::vector<DataNode> nodes;
  std::vector<DataBinding> bindings;
  std::vector<DataChannel> channels;
  friend bool operator==(const DataDocument&, const DataDocument&) = default;

  // Reads a parsed value. Unknown keys are skipped at every level; the first failure ends the read.
  [[nodiscard]] static base::Result<DataDocument> deserialize(const Json& value);
  // Reads JSON text in one pass: the same records and rules, and a listed key given twice in one
  // object fails the read at its second occurrence. Failures name their line and column.
  [[nodiscard]] static base::json::TextResult<DataDocument> read_text(std::string_view text);
};

// The text reader's hook (morva-base/json/text_decoder.h): a data node from the object at the
// reader's position, its kind and the kind's fields from the keys the node does not declare.
[[nodiscard]] base::Result<void> read_text_form(base::json::TextReader& reader, DataNode& out);

// Canonical ids are exactly 8 ASCII letters or digits.
[[nodiscard]] bool is_canonical_id(std::string_view id);
// The first 8 lower-case hexadecimal digits of the SHA-256 of the id's bytes.
[[nodiscard]] std::string derived_id(std::string_view id);

// The normalised JSON form: no "$schema", absent optional fields left out, bindings with their mode,
// channels with their kind, tables with both lists.
[[nodiscard]] Json data_document_to_value(const DataDocument& document);

// Gives every data node a canonical node id and widget id, points every binding and every view
// node's node_id at the canonical id, and gives those view nodes the data node's widget id.
// Two data nodes that end with the same canonical id (a repeated id, or two ids whose derived ids
// collide) fail rather than merge. Fails at the first unknown reference.
[[nodiscard]] base::Result<void> validate_bindings(DataDocument& document, std::vector<IrViewNode>& view_nodes);

// Writes the document and checks it against the data-document schema.
[[nodiscard]] base::Result<void> validate_normalized_data_document(const DataDocument& document);

// The first node whose node_id equals `node_id` byte for byte, or null.
[[nodiscard]] const DataNode* find_data_node(const std::vector<DataNode>& nodes, std::string_view node_id);
[[nodiscard]] DataNode* find_data_node(std::vector<DataNode>& nodes, std::string_view node_id);

}  // namespace morva::ir
