// Data documents: reading, the normalised form, and the id normalisation of validate_bindings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "morva-ir/data_document.h"
#include "morva-ir/sha256.h"
#include "morva-ir/view_node.h"

namespace morva::ir {
namespace {

// Goes straight to deserialize, without the schema check, so the tests can use ids such as "a" and
// `"kind": 3`, which the schema would refuse. A failed read marks the test as failed and yields an
// empty document; ASSERT_TRUE cannot be used because it needs a function returning void.
DataDocument read(const std::string& text) {
  auto d = DataDocument::deserialize(Json::parse(text));
  EXPECT_TRUE(d) << d.error().message();
  return d ? *d : DataDocument{};
}

// The input mixes the accepted spellings: objects, arrays in field order such as ["CFGSAVEB",
// "save", ...], a kind given by index, and null for an absent optional field. The written form has
// one spelling for all of them.
TEST(DataDocument, ReadsEveryKindAndWritesTheNormalisedForm) {
  const DataDocument d = read(R"({"$schema": "s", "document_id": "doc", "nodes": [
      {"node_id": "CFGTITLE", "kind": "text", "text": "Settings", "semantic_role": {"role": "heading", "level": 1},
       "href": "dropped"},
      {"node_id": "CFGSAVEB", "widget_id": null, "kind": "action", "label": "Save", "intent": "config:save"},
      {"node_id": "img1", "kind": 3, "source": "a.png", "width": 2, "height": null},
      {"node_id": "tbl1", "kind": "table"},
      {"node_id": "par1", "kind": "text", "text": "p", "semantic_role": {"role": "paragraph", "level": 3}}],
    "bindings": [{"target": "CFGTITLE", "path": "title"}, ["CFGSAVEB", "save", {"duplex": null}]],
    "channels": [{"channel_id": "c"}, ["r", "request_response", "desc"]]})");

  // Stops the test on a wrong count, since the lines below index into the vector.
  ASSERT_EQ(d.nodes.size(), 5u);
  // std::get throws when the node holds another kind, so this checks the kind too. The parentheses
  // around the expected value keep the comma in its braces from splitting the macro's arguments.
  EXPECT_EQ(std::get<data_kind::Text>(d.nodes[0].kind).semantic_role,
            (TextSemanticRole{TextSemanticRole::Role::Heading, 1}));
  EXPECT_FALSE(d.nodes[1].widget_id);
  // Kinds count from 0: group, text, action, image, so index 3 is an image.
  EXPECT_EQ(std::get<data_kind::Image>(d.nodes[2].kind).width, 2.0);
  EXPECT_EQ(d.bindings[1].mode, DataBindingMode::Duplex);
  EXPECT_EQ(d.channels[1].kind, DataChannelKind::RequestResponse);

  const Json expected = Json::parse(R"({"document_id": "doc", "nodes": [
      {"node_id": "CFGTITLE", "kind": "text", "text": "Settings", "semantic_role": {"role": "heading", "level": 1}},
      {"node_id": "CFGSAVEB", "kind": "action", "label": "Save", "intent": "config:save"},
      {"node_id": "img1", "kind": "image", "source": "a.png", "width": 2.0},
      {"node_id": "tbl1", "kind": "table", "columns": [], "rows": []},
      {"node_id": "par1", "kind": "text", "text": "p", "semantic_role": {"role": "paragraph"}}],
    "bindings": [{"target": "CFGTITLE", "path": "title", "mode": "pull"},
                 {"target": "CFGSAVEB", "path": "save", "mode": "duplex"}],
    "channels": [{"channel_id": "c", "kind": "broadcast"},
                 {"channel_id": "r", "kind": "request_response", "description": "desc"}]})");
  // Besides the spellings, this pins what is dropped and what is filled in: `href` on a text node
  // and `level` on a paragraph go, a table gains empty `columns` and `rows`, a binding gains
  // "pull" and a channel "broadcast".
  EXPECT_EQ(data_document_to_value(d), expected);
}

TEST(DataDocument, ReadingFailuresNameWhatWentWrong) {
  // Several cases sit on an edge. With seven kinds the last index is 6, so 7 is the first refused;
  // 256 is one more than a u8 holds, the range 1 to 6 being the schema's rule. In ["heading"] the
  // first item names the variant, which leaves 0 elements where the level is needed. A node kind
  // may be an index but a channel kind may not, hence the different messages for 7 and 1.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"nodes": []})", "missing field `document_id`"},
      {R"({"document_id": "d", "nodes": [{"kind": "group"}]})", "missing field `node_id`"},
      {R"({"document_id": "d", "nodes": [{"node_id": "a"}]})", "missing field `kind`"},
      {R"({"document_id": "d", "nodes": [{"node_id": "a", "kind": "text"}]})", "missing field `text`"},
      {R"({"document_id": "d", "nodes": [{"node_id": "a", "kind": 7}]})",
       "invalid value: integer `7`, expected variant index 0 <= i < 7"},
      {R"({"document_id": "d", "nodes": [{"node_id": "a", "kind": "blob"}]})",
       "unknown variant `blob`, expected one of `group`, `text`, `action`, `image`, `video`, `audio`, `table`"},
      {R"({"document_id": "d", "nodes": [{"node_id": "a", "kind": "text", "text": "t",
           "semantic_role": {"role": "heading", "level": 256}}]})",
       "invalid value: integer `256`, expected u8"},
      {R"({"document_id": "d", "nodes": [{"node_id": "a", "kind": "text", "text": "t",
           "semantic_role": ["heading"]}]})",
       "invalid length 0, expected struct variant TextSemanticRole::Heading with 1 element"},
      {R"({"document_id": "d", "nodes": ["a"]})", "invalid type: string \"a\", expected struct DataNode"},
      {R"({"document_id": "d", "bindings": [{"target": "a", "path": "p", "mode": "pul"}]})",
       "unknown variant `pul`, expected one of `pull`, `push`, `duplex`"},
      {R"({"document_id": "d", "bindings": [{"target": "a", "path": "p", "mode": {}}]})",
       "invalid value: map, expected map with a single key"},
      {R"({"document_id": "d", "channels": [{"channel_id": "c", "kind": 1}]})",
       "invalid type: integer `1`, expected string or map"},
      {R"({"document_id": "d", "bindings": [["a"]]})", "invalid length 1, expected struct DataBinding with 3 elements"},
      {R"({"document_id": "d", "nodes": [{"node_id": "a", "kind": "image", "source": "s", "width": "1"}]})",
       "invalid type: string \"1\", expected f64"},
  };
  for (const auto& c : cases) {
    auto d = DataDocument::deserialize(Json::parse(c.text));
    // There is no error to read from a success, so a case that unexpectedly succeeds ends the
    // test, with its text in the output.
    ASSERT_FALSE(d) << c.text;
    EXPECT_EQ(d.error().message(), c.message) << c.text;
  }
  // Only text can repeat a key; a repeated field of a node then fails.
  auto repeated = DataDocument::read_text(R"({"document_id": "d", "nodes": [{"node_id": "a", "node_id": "b", "kind": "group"}]})");
  ASSERT_FALSE(repeated);
  // read_text reports through another error type, where `message` is a field and not a method.
  EXPECT_EQ(repeated.error().message, "duplicate field `node_id`");
}

IrViewNode view_node(std::string id, std::optional<std::string> node_id, std::optional<std::string> widget_id = {}) {
  IrViewNode n;
  n.id = std::move(id);
  n.node_id = std::move(node_id);
  n.widget_id = std::move(widget_id);
  return n;
}

// Canonical ids stay, the others become their derived id, and references follow. The third binding
// already names the derived id of "long_id_10", which resolves just as the written id does.
TEST(ValidateBindings, CanonicalisesIdsAndResolvesReferences) {
  DataDocument d = read(R"({"document_id": "d", "nodes": [
      {"node_id": "CFGTITLE", "kind": "group", "widget_id": "WIDGET01"},
      {"node_id": "long_id_10", "kind": "group", "widget_id": "w-1"},
      {"node_id": "abcdefghijklmnop", "kind": "group"}],
    "bindings": [{"target": "CFGTITLE", "path": "a"}, {"target": "long_id_10", "path": "b"},
                 {"target": ")" + derived_id("long_id_10") + R"(", "path": "c"}]})");
  // Three cases: linked to a data node but with a widget id of its own, not linked at all, and
  // linked through an id that is about to change.
  std::vector<IrViewNode> views = {view_node("title", "CFGTITLE", "mine"), view_node("free", std::nullopt, "keep"),
                                   view_node("long", "long_id_10")};
  ASSERT_TRUE(validate_bindings(d, views));

  // Spelt out from the digest instead of calling derived_id, so the test fixes the derivation
  // itself: the first 8 hexadecimal digits.
  const std::string long_id = sha256_hex("long_id_10").substr(0, 8);
  EXPECT_EQ(d.nodes[0].node_id, "CFGTITLE");
  EXPECT_EQ(d.nodes[0].widget_id, "WIDGET01");
  EXPECT_EQ(d.nodes[1].node_id, long_id);
  // A non-canonical widget id is replaced by the derived id of the canonical node id.
  EXPECT_EQ(d.nodes[1].widget_id, derived_id(long_id));
  EXPECT_EQ(d.nodes[2].node_id, derived_id("abcdefghijklmnop"));
  EXPECT_EQ(d.bindings[1].target, long_id);
  EXPECT_EQ(d.bindings[2].target, long_id);
  // The data node's widget id replaces the view's own "mine", while the unlinked view keeps what
  // it had.
  EXPECT_EQ(views[0].widget_id, "WIDGET01");
  EXPECT_EQ(views[1].widget_id, "keep");
  EXPECT_EQ(views[2].node_id, long_id);
  EXPECT_TRUE(validate_normalized_data_document(d));
}

// Rewriting goes through nodes, bindings and view nodes in that order, in place and without
// undoing, so after a failure the documents are partly changed.
TEST(ValidateBindings, FailsOnUnknownReferencesAfterRewritingWhatCameBefore) {
  DataDocument d = read(R"({"document_id": "d", "nodes": [{"node_id": "node_one", "kind": "group"}],
      "bindings": [{"target": "node_one", "path": "a"}, {"target": "missing", "path": "b"}]})");
  std::vector<IrViewNode> views = {view_node("v", "node_one")};
  auto r = validate_bindings(d, views);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "binding references unknown data node 'missing'");
  EXPECT_EQ(d.bindings[0].target, derived_id("node_one"));
  EXPECT_EQ(views[0].node_id, "node_one");  // view nodes come last and were not reached

  DataDocument d2 = read(R"({"document_id": "d", "nodes": [{"node_id": "node_one", "kind": "group"}]})");
  std::vector<IrViewNode> views2 = {view_node("title", "nobody")};
  auto r2 = validate_bindings(d2, views2);
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().message(), "view node 'title' references unknown data node 'nobody'");
}

// The first document repeats an id as written, and the differing kinds do not make it acceptable.
// The second has two distinct ids that only become equal once normalised.
TEST(ValidateBindings, RefusesNodesThatWouldMerge) {
  std::vector<IrViewNode> none;
  DataDocument repeated = read(R"({"document_id": "d", "nodes": [
      {"node_id": "same_id", "kind": "group"}, {"node_id": "same_id", "kind": "text", "text": "t"}]})");
  auto r = validate_bindings(repeated, none);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "duplicate data node id 'same_id'");

  // An id that is already canonical and equals another node's derived id: the two would be one.
  const std::string derived = derived_id("some-long-id");
  // The raw string is closed and reopened to splice in the computed id.
  DataDocument colliding = read(R"({"document_id": "d", "nodes": [
      {"node_id": "some-long-id", "kind": "group"}, {"node_id": ")" + derived + R"(", "kind": "group"}]})");
  auto c = validate_bindings(colliding, none);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().message(),
            "data node ids 'some-long-id' and '" + derived + "' both normalise to '" + derived + "'");
}

TEST(DataDocument, FindDataNodeReturnsTheFirstMatch) {
  const DataDocument d = read(R"({"document_id": "d", "nodes": [
      {"node_id": "a", "kind": "group", "label": "first"}, {"node_id": "a", "kind": "group", "label": "second"}]})");
  const DataNode* found = find_data_node(d.nodes, "a");
  ASSERT_NE(found, nullptr);
  // Compares addresses: the result points into the vector that was passed, so it holds only while
  // that vector is alive and unchanged.
  EXPECT_EQ(found, &d.nodes[0]);
  EXPECT_EQ(find_data_node(d.nodes, "A"), nullptr);
  EXPECT_EQ(find_data_node({}, "a"), nullptr);
}

// The refused ids each break one rule: an underscore among 8 characters, then 7 characters, then
// 9.
TEST(CanonicalIds, AreEightAsciiLettersOrDigits) {
  EXPECT_TRUE(is_canonical_id("CFGTITLE"));
  EXPECT_TRUE(is_canonical_id("abc12345"));
  EXPECT_FALSE(is_canonical_id("abc_1234"));
  EXPECT_FALSE(is_canonical_id("abc1234"));
  EXPECT_FALSE(is_canonical_id("abc123456"));
  EXPECT_EQ(derived_id(""), "e3b0c442");  // SHA-256 of nothing
}

}  // namespace
}  // namespace morva::ir
