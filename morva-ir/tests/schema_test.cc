// The two built-in schemas, rule by rule, through the checks the loader runs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

#include "morva-ir/schema/document_schemas.h"

namespace morva::ir {
namespace {

// Runs small JSON documents through validate_data_document and validate_view_document and compares
// the verdict with the expected one. In the table tests a helper wraps a node in an otherwise
// valid document, and check_cases parses the text and hands it to the validator passed in. Those
// tables look only at pass or refuse. The wording of the errors and calls from several threads
// have their own tests after them.
struct Case {
  std::string name;
  std::string json;
  bool passes;
};

// Pastes the node in as raw JSON text with no quoting or escaping, so the caller must pass a
// complete object. The surrounding document follows the rules, which leaves the node as the only
// thing that can cause a refusal.
std::string data_with_node(const std::string& node) { return R"({"document_id": "d", "nodes": [)" + node + "]}"; }

// The role is raw JSON too and becomes the value of semantic_role. The node around it is valid, as
// the plain "label" case shows by passing, so a refusal comes from the role object.
std::string text_node_with_role(const std::string& role) {
  return data_with_node(R"({"node_id": "abcd", "kind": "text", "text": "t", "semantic_role": )" + role + "}");
}

// The root is fixed to "a". The schema does not look for a node of that id: the minimal view
// document names root "a", has no nodes and still passes.
std::string view_with_node(const std::string& node) {
  return R"({"view_id": "v", "root": "a", "nodes": [)" + node + "]}";
}

// Json::parse throws on malformed text, so a typing slip in a case shows up as an exception and is
// not mistaken for a refusal by the schema.
void check_cases(const std::vector<Case>& cases, base::Result<void> (*check)(const Json&)) {
  for (const auto& c : cases) {
    // Every case fails on the same EXPECT line below, so the trace is what names the case in the
    // output.
    SCOPED_TRACE(c.name);
    auto result = check(Json::parse(c.json));
    // Only the verdict is compared. A case that expects a refusal is satisfied by a refusal for
    // whatever reason, so it should differ from an accepted document in one point only. EXPECT
    // lets the remaining cases run after a mismatch.
    EXPECT_EQ(result.has_value(), c.passes) << (result ? std::string("passed") : result.error().message());
  }
}

// Limits are tested in pairs on both sides of the edge: node ids of 4 and 16 characters pass while
// 3 and 17 fail, widget ids pass at 64 and fail at 65, heading levels pass at 1 and 6 and fail at
// 0 and 7. Which fields a node needs depends on its kind: an empty source is accepted on a text
// node, where it plays no part, but refused on a video.
TEST(DataDocumentSchema, AcceptsAndRefusesByRule) {
  check_cases(
      {
          {"minimal", R"({"document_id": "d", "nodes": []})", true},
          {"schema key", R"({"$schema": "x", "document_id": "d", "nodes": []})", true},
          {"extra top-level key", R"({"document_id": "d", "nodes": [], "x": 1})", false},
          {"no nodes", R"({"document_id": "d"})", false},
          {"empty document id", R"({"document_id": "", "nodes": []})", false},
          {"node id of 3", data_with_node(R"({"node_id": "abc", "kind": "group"})"), false},
          {"node id of 4 with - and _", data_with_node(R"({"node_id": "a-_b", "kind": "group"})"), true},
          {"node id of 16", data_with_node(R"({"node_id": "abcdefghijklmnop", "kind": "group"})"), true},
          {"node id of 17", data_with_node(R"({"node_id": "abcdefghijklmnopq", "kind": "group"})"), false},
          {"node id with a space", data_with_node(R"({"node_id": "ab cd", "kind": "group"})"), false},
          {"unknown node key", data_with_node(R"({"node_id": "abcd", "kind": "group", "x": 1})"), false},
          {"unknown kind", data_with_node(R"({"node_id": "abcd", "kind": "blob"})"), false},
          {"kind as index", data_with_node(R"({"node_id": "abcd", "kind": 0})"), false},
          {"widget id of 64",
           data_with_node(R"({"node_id": "abcd", "kind": "group", "widget_id": ")" + std::string(64, 'w') + "\"}"), true},
          {"widget id of 65",
           data_with_node(R"({"node_id": "abcd", "kind": "group", "widget_id": ")" + std::string(65, 'w') + "\"}"), false},
          {"text without text", data_with_node(R"({"node_id": "abcd", "kind": "text"})"), false},
          {"text carrying source and columns",
           data_with_node(R"({"node_id": "abcd", "kind": "text", "text": "t", "source": "", "columns": []})"), true},
          {"action without label", data_with_node(R"({"node_id": "abcd", "kind": "action"})"), false},
          {"image without source", data_with_node(R"({"node_id": "abcd", "kind": "image"})"), false},
          {"video with empty source", data_with_node(R"({"node_id": "abcd", "kind": "video", "source": ""})"), false},
          {"audio with source", data_with_node(R"({"node_id": "abcd", "kind": "audio", "source": "a.mp3"})"), true},
          {"table without rows", data_with_node(R"({"node_id": "abcd", "kind": "table", "columns": []})"), false},
          {"table with a number cell",
           data_with_node(R"({"node_id": "abcd", "kind": "table", "columns": ["a"], "rows": [["a", 1]]})"), false},
          {"table", data_with_node(R"({"node_id": "abcd", "kind": "table", "columns": ["a"], "rows": [["x"]]})"), true},
          {"heading level 1", text_node_with_role(R"({"role": "heading", "level": 1})"), true},
          {"heading level 6", text_node_with_role(R"({"role": "heading", "level": 6})"), true},
          {"heading level 7", text_node_with_role(R"({"role": "heading", "level": 7})"), false},
          {"heading level 0", text_node_with_role(R"({"role": "heading", "level": 0})"), false},
          {"heading without level", text_node_with_role(R"({"role": "heading"})"), false},
          {"label with level", text_node_with_role(R"({"role": "label", "level": 1})"), false},
          {"label", text_node_with_role(R"({"role": "label"})"), true},
          {"binding without mode", R"({"document_id": "d", "nodes": [], "bindings": [{"target": "abcd", "path": "p"}]})",
           true},
          {"binding with unknown mode",
           R"({"document_id": "d", "nodes": [], "bindings": [{"target": "abcd", "path": "p", "mode": "both"}]})", false},
          {"binding with short target",
           R"({"document_id": "d", "nodes": [], "bindings": [{"target": "abc", "path": "p"}]})", false},
          {"channel with only its id", R"({"document_id": "d", "nodes": [], "channels": [{"channel_id": "c"}]})", true},
          {"channel with extra key",
           R"({"document_id": "d", "nodes": [], "channels": [{"channel_id": "c", "x": 1}]})", false},
      },
      validate_data_document);
}

// The schema covers the normalised keys only. child_ids and on_click_intent are refused here
// although IrViewNode::deserialize reads them, so a document using them must be read and written
// back before it can pass. Values differ in strictness by map: animations take anything, attrs
// take booleans, numbers and strings but not null or lists, and server_props take strings alone.
TEST(ViewDocumentSchema, AcceptsAndRefusesByRule) {
  check_cases(
      {
          {"minimal", R"({"view_id": "v", "root": "a", "nodes": []})", true},
          {"no nodes", R"({"view_id": "v", "root": "a"})", false},
          {"extra key", R"({"view_id": "v", "root": "a", "nodes": [], "x": 1})", false},
          {"open maps", R"({"view_id": "v", "root": "a", "nodes": [], "animations": {"x": 1},
                           "computed_styles": {"a": 2}, "interaction_rules": {"a": null}})", true},
          {"breakpoint as text", R"({"view_id": "v", "root": "a", "nodes": [], "breakpoints": {"md": "768"}})", false},
          {"breakpoints as numbers", R"({"view_id": "v", "root": "a", "nodes": [], "breakpoints": {"md": 768, "lg": 767.5}})",
           true},
          {"every node key", view_with_node(R"({"id": "a", "type": "canvas3d", "node_id": "n", "widget_id": "w",
              "responsive_style": {"md": {}}, "data_s_if": "x", "data_s_for": {"var": "i", "collection": "c"},
              "data_s_bind": "b", "data_if": "y", "data_for": {"var": "i", "collection": "c", "id_prefix": "p"},
              "data_bind": "b", "data-onclick": "go", "data-onclick-data": {"k": [1]},
              "attrs": {"disabled": true, "max": 3, "label": "x"}, "server_props": {"a": "b"},
              "computed_style": {"anything": 1}, "children": ["b"]})"),
           true},
          {"unknown type", view_with_node(R"({"id": "a", "type": "Canvas3D"})"), false},
          {"alias key child_ids", view_with_node(R"({"id": "a", "type": "box", "child_ids": []})"), false},
          {"alias key on_click_intent", view_with_node(R"({"id": "a", "type": "box", "on_click_intent": "x"})"), false},
          {"empty node id", view_with_node(R"({"id": "", "type": "box"})"), false},
          {"null attr", view_with_node(R"({"id": "a", "type": "box", "attrs": {"x": null}})"), false},
          {"array attr", view_with_node(R"({"id": "a", "type": "box", "attrs": {"x": [1]}})"), false},
          {"number server prop", view_with_node(R"({"id": "a", "type": "box", "server_props": {"a": 1}})"), false},
          {"directive without collection",
           view_with_node(R"({"id": "a", "type": "box", "data_for": {"var": "i"}})"), false},
      },
      validate_view_document);
}

TEST(DocumentSchemas, ListEveryViolationUnderTheLabel) {
  // Two independent faults: a node id that is too short and a heading level out of range.
  const Json document = Json::parse(R"({"document_id": "d", "nodes": [
      {"node_id": "abc", "kind": "group"},
      {"node_id": "abcd", "kind": "text", "text": "t", "semantic_role": {"role": "heading", "level": 7}}]})");
  // Validation must go on after the first fault, since both faults are expected in one message.
  auto result = validate_data_document(document);
  // Stops the test if the document passed, because there would be no error to read below.
  ASSERT_FALSE(result);
  const std::string& message = result.error().message();
  // The label with its line break comes first and tells the two validators' messages apart.
  EXPECT_TRUE(message.starts_with("data document failed schema validation:\n")) << message;
  // Each violation is located by a path with indexes counted from 0, so /nodes/0 is the group node
  // whose id "abc" has 3 characters, one below the minimum.
  EXPECT_NE(message.find("/nodes/0/node_id:"), std::string::npos) << message;
  // The path goes down to the failing value: level 7 is one above the maximum of 6.
  EXPECT_NE(message.find("/nodes/1/semantic_role/level:"), std::string::npos) << message;
  // Line breaks stand between violations and not after the last one.
  EXPECT_FALSE(message.ends_with("\n"));

  // An empty view_id is reported by its path. The extra key is found by its quoted name.
  auto view = validate_view_document(Json::parse(R"({"view_id": "", "root": "a", "nodes": [], "x": 1})"));
  ASSERT_FALSE(view);
  EXPECT_TRUE(view.error().message().starts_with("view document failed schema validation:\n"));
  EXPECT_NE(view.error().message().find("/view_id:"), std::string::npos) << view.error().message();
  EXPECT_NE(view.error().message().find("'x'"), std::string::npos) << view.error().message();
}

TEST(DocumentSchemas, AreSafeToFirstUseFromManyThreads) {
  std::vector<std::thread> threads;
  // The elements are int and not bool because vector<bool> packs neighbours into shared bytes, and
  // writing those from several threads would be a data race. The start value -1 marks a slot that
  // no thread filled.
  std::vector<int> outcomes(8, -1);
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value because the loop goes on changing i. The vector is captured
    // by reference, so it must keep its size and outlive the threads.
    threads.emplace_back([i, &outcomes] {
      // Each thread parses its own documents, which leaves the validator as the only code under
      // test that the threads share.
      const Json good = Json::parse(R"({"view_id": "v", "root": "a", "nodes": []})");
      const Json bad = Json::parse(R"({"view_id": "v", "root": "a"})");
      // Yields 1 only if the good document passes and the one without nodes is refused. A
      // validator that gives the same answer to both yields 0.
      outcomes[i] = validate_view_document(good).has_value() && !validate_view_document(bad).has_value();
    });
  }
  // Joining makes the threads' writes visible to the loop below. A thread destroyed while still
  // joinable would end the program.
  for (auto& t : threads) t.join();
  for (int outcome : outcomes) EXPECT_EQ(outcome, 1);
}

}  // namespace
}  // namespace morva::ir
