// View and data documents read straight from their text: what each record accepts and refuses, the
// nesting allowance counted across the document, node styles read with the document, and agreement
// with the value readers over every view and data document of the test data.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "morva-base/json/text.h"
#include "morva-ir/data_document.h"
#include "morva-ir/view_document.h"

namespace morva::ir {
namespace {

// Checks the readers that turn text into a document directly, without a JSON tree in between.
// Small helpers reduce a read to its message, so that tables can list a text beside the refusal it
// should give. Other tests read one rich document and look at its fields, or count how deep a text
// may nest. The last test takes the documents in the test data folders through both routes,
// directly and by way of a tree, and requires the same outcome.
std::string view_message(const std::string& text) {
  auto read = IrViewDocument::read_text(text);
  return read ? std::string("<accepted>") : read.error().message;
}

// A successful read gives a fixed marker instead of a message, so a text that is wrongly accepted
// shows up as a plain mismatch and no error is read from a result that has none.
std::string data_message(const std::string& text) {
  auto read = DataDocument::read_text(text);
  return read ? std::string("<accepted>") : read.error().message;
}

// A view document whose one node is `node`.
std::string with_node(const std::string& node) { return R"({"view_id": "v", "root": "a", "nodes": [)" + node + "]}"; }

// The names data-onclick and on_click_intent fill the same field, so giving both counts as a
// repetition, reported under the first name. A node has to be an object; the array form is
// refused. Null is refused for children and computed_style, though data_for accepts it below.
TEST(ViewDocumentReadText, NodeRecords) {
  struct Case {
    std::string node;
    std::string message;
  };
  const Case cases[] = {
      {R"({"id": "a", "type": "box", "attrs": {}, "attrs": {"x": 1}})", "duplicate field `attrs`"},
      {R"({"id": "a", "type": "box", "data-onclick": "x", "on_click_intent": "y"})", "duplicate field `data-onclick`"},
      {R"({"id": "a", "type": "box", "type": "text"})", "duplicate field `type`"},
      {R"({"id": "a"})", "missing field `type`"},
      {R"({"type": "box"})", "missing field `id`"},
      {R"({"id": "a", "type": "boxy"})", "unknown variant `boxy`, expected one of"},
      {R"(["a", "box"])", "invalid type: sequence, expected struct ViewNode"},
      {R"({"id": "a", "type": "box", "children": null})", "invalid type: unit value, expected a sequence"},
      {R"({"id": "a", "type": "box", "computed_style": null})",
       "invalid type: unit value, expected struct ComputedStyle"},
      {R"({"id": "a", "type": "box", "computed_style": {"display": "grid", "display": "grid"}})",
       "duplicate field `display`"},
      {R"({"id": "a", "type": "box", "attrs": {"x": null}})", "data did not match any variant of untagged enum AttrValue"},
      {R"({"id": "a", "type": "box", "attrs": {"x": [1]}})", "data did not match any variant of untagged enum AttrValue"},
  };
  for (const Case& c : cases) {
    const std::string got = view_message(with_node(c.node));
    // Only the start is compared, because the message for an unknown type goes on to list the
    // accepted ones.
    EXPECT_TRUE(got.starts_with(c.message)) << c.node << " -> " << got;
  }

  // Uses the other accepted names, on_click_intent and child_ids, and adds an unknown key with
  // nested content that has to be skipped in full for the fields after it to be read.
  auto read = IrViewDocument::read_text(with_node(
      R"({"id": "a", "type": "text", "extra": [1, {"x": 2}], "on_click_intent": "go", "child_ids": ["b"],
          "attrs": {"i": 5, "f": 5.0, "big": 9223372036854775808, "t": "x", "b": true},
          "data_for": null, "computed_style": {"opacity": 0.5}})"));
  ASSERT_TRUE(read) << read.error().display();
  const IrViewNode& node = read->nodes.at(0);
  EXPECT_EQ(node.kind, ViewNodeKind::Text);
  EXPECT_EQ(node.on_click_intent, "go");
  EXPECT_EQ(node.children, std::vector<std::string>{"b"});
  // The type of an attribute follows the spelling of the number: 5 is an integer and 5.0 a double.
  // The value of big is 2^63, one more than an int64 can hold, so it becomes a double, which
  // represents this power of two exactly.
  EXPECT_EQ(node.attrs.at("i"), AttrValue(std::int64_t{5}));
  EXPECT_EQ(node.attrs.at("f"), AttrValue(5.0));
  EXPECT_EQ(node.attrs.at("big"), AttrValue(9223372036854775808.0));
  EXPECT_EQ(node.attrs.at("t"), AttrValue(std::string("x")));
  EXPECT_EQ(node.attrs.at("b"), AttrValue(true));
  EXPECT_EQ(node.data_for, std::nullopt);
  EXPECT_EQ(node.computed_style.opacity, 0.5f);
  // A style that gives only the opacity is still complete, as the properties it leaves out have
  // their defaults.
  EXPECT_EQ(node.computed_style.font, css::FontProperties::default_value());
}

TEST(ViewDocumentReadText, DocumentAndAnimationRecords) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Easings and iteration counts need their tagged form; a bare name or number is refused. The
  // last two cases concern the text itself: a second value after the document, and a comma before
  // the closing brace.
  const Case cases[] = {
      {R"({"view_id": "v"})", "missing field `root`"},
      {R"({"view_id": "v", "root": "r", "root": "s"})", "duplicate field `root`"},
      {R"({"view_id": "v", "root": "r", "animations": {"a": {"name": "a", "default_easing": "ease"}}})",
       "invalid type: string \"ease\", expected internally tagged enum EasingSpec"},
      {R"({"view_id": "v", "root": "r", "animations": {"a": {"name": "a", "iteration_count": 2}}})",
       "invalid type: integer `2`, expected internally tagged enum IterationCountSpec"},
      {R"({"view_id": "v", "root": "r", "animations": {"a": {"name": "a", "default_easing": {"x1": 1}}}})",
       "missing field `type`"},
      {R"({"view_id": "v", "root": "r", "animations": {"a": {"name": "a", "direction": "back"}}})",
       "unknown variant `back`, expected one of `normal`, `reverse`, `alternate`, `alternate_reverse`"},
      {R"({"view_id": "v", "root": "r"} {})", "trailing characters"},
      {R"({"view_id": "v", "root": "r", "nodes": [],})", "trailing comma"},
  };
  for (const Case& c : cases) EXPECT_EQ(view_message(c.text), c.message) << c.text;

  auto read = IrViewDocument::read_text(R"({"$schema": "s", "other": {"x": [1]}, "view_id": "v", "root": "r",
      "breakpoints": {"md": 600, "md": 700},
      "animations": {"fade": {"name": "fade"},
                     "spin": {"name": "spin", "default_easing": {"type": "ease", "extra": 1},
                              "iteration_count": {"type": "infinite"}}}})");
  ASSERT_TRUE(read) << read.error().display();
  // Breakpoints form a map, so the later md wins, while a repeated field such as root is refused
  // above.
  EXPECT_EQ(read->breakpoints.at("md"), 700.0);
  const KeyframeAnimationSpec& fade = read->animations.at("fade");
  // Comparing with a value that sets only the name checks the defaults of all other fields at
  // once.
  EXPECT_EQ(fade, KeyframeAnimationSpec{.name = "fade"});
  EXPECT_TRUE(std::holds_alternative<EasingSpec::Ease>(read->animations.at("spin").default_easing.value));
  EXPECT_TRUE(std::holds_alternative<IterationCountSpec::Infinite>(read->animations.at("spin").iteration_count.value));
}

TEST(ViewDocumentReadText, NestingIsCountedAcrossTheWholeDocument) {
  // The document, the nodes array and the node are three; the rest are arrays in responsive_style.
  const auto document = [](int arrays) {
    return with_node(R"({"id": "a", "type": "box", "responsive_style": )" + std::string(arrays, '[') +
                     std::string(arrays, ']') + "}");
  };
  // Three containers and 124 arrays make 127 open at once, which is accepted. One more array would
  // be the 128th and is refused.
  auto deepest = IrViewDocument::read_text(document(124));
  ASSERT_TRUE(deepest) << deepest.error().display();
  // The style is kept as raw JSON, and its outermost array has one element, the next array.
  EXPECT_EQ(deepest->nodes.at(0).responsive_style->get().size(), 1u);
  const std::string too_deep = document(125);
  auto deeper = IrViewDocument::read_text(too_deep);
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error().message, "recursion limit exceeded");
  // At the bracket that would be the 128th open container.
  EXPECT_EQ(deeper.error().column, too_deep.find('[', too_deep.find("responsive_style")) + 124 + 1);
}

TEST(DataDocumentReadText, Records) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Nodes have to be objects, while a channel may also be an array. A channel array with a fourth
  // element is refused as trailing characters, not by its length: the reader meets the element
  // where the array should end. A node of kind text also needs its text field.
  const Case cases[] = {
      {R"({"document_id": "d", "bindings": [{"target": "t", "path": "p", "mode": "pul"}]})",
       "unknown variant `pul`, expected one of `pull`, `push`, `duplex`"},
      {R"({"document_id": "d", "nodes": [["n"]]})", "invalid type: sequence, expected struct DataNode"},
      {R"({"document_id": "d", "nodes": [{"node_id": "n"}]})", "missing field `kind`"},
      {R"({"document_id": "d", "nodes": [{"node_id": "n", "kind": "text"}]})", "missing field `text`"},
      {R"({"document_id": "d", "channels": [[]]})", "invalid length 0, expected struct DataChannel with 3 elements"},
      {R"({"document_id": "d", "channels": [["c", "broadcast", null, 1]]})", "trailing characters"},
      {R"({"nodes": []})", "missing field `document_id`"},
  };
  for (const Case& c : cases) EXPECT_EQ(data_message(c.text), c.message) << c.text;

  // In the node, kind comes before node_id, which shows that the kind need not follow the id.
  auto read = DataDocument::read_text(R"({"$schema": "s", "document_id": "d",
      "nodes": [{"kind": "text", "node_id": "n", "text": "hi", "semantic_role": {"role": "heading", "level": 2}}],
      "bindings": [{"target": "n", "path": "state.x"}], "channels": [["c1"]]})");
  ASSERT_TRUE(read) << read.error().display();
  ASSERT_EQ(read->nodes.size(), 1u);
  EXPECT_EQ(read->nodes[0].node_id, "n");
  EXPECT_EQ(std::get<data_kind::Text>(read->nodes[0].kind).text, "hi");
  // The binding gives no mode and the channel only its id, so Pull and Broadcast are defaults.
  EXPECT_EQ(read->bindings.at(0).mode, DataBindingMode::Pull);
  EXPECT_EQ(read->channels.at(0), (DataChannel{.channel_id = "c1", .kind = DataChannelKind::Broadcast}));
}

// Reads one text by both routes and requires that both fail or that both give equal documents. The
// messages are printed on a mismatch but not compared with each other.
template <class Document>
void agree(const std::string& text, const std::string& label) {
  auto tree = base::json::parse_json_text(text);
  auto from_text = Document::read_text(text);
  // Without a tree there is nothing to compare with, so the direct reader only has to refuse the
  // text too.
  if (!tree) {
    EXPECT_FALSE(from_text) << label;
    return;
  }
  auto from_value = Document::deserialize(*tree);
  // When this fails, exactly one side holds an error, and the message picks that one. ASSERT
  // leaves only this helper, so the caller goes on with the next file.
  ASSERT_EQ(from_text.has_value(), from_value.has_value())
      << label << ": " << (from_text ? from_value.error().message() : from_text.error().display());
  if (from_text) {
    // Comparing inside EXPECT_TRUE keeps a failure short: only the label is added, not a print of
    // both documents.
    EXPECT_TRUE(*from_text == *from_value) << label;
  }
}

TEST(DocumentsReadText, AgreeWithTheValueReadersOverTheTestData) {
  std::size_t views = 0;
  std::size_t data = 0;
  const std::filesystem::path source(MORVA_SOURCE_DIR);
  for (const char* folder : {"morva-ir/tests/data", "morva-scene/tests/data", "zuno-shell/tests/data"}) {
    // A folder that does not exist is skipped, so the test does not depend on each of them being
    // there. The counts at the end keep this from hiding an empty run.
    if (!std::filesystem::exists(source / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
      if (!entry.is_regular_file()) continue;
      const std::filesystem::path& path = entry.path();
      const bool view = path.extension() == ".plov";
      // A data document is recognised by its place, a .json file directly in a folder named data.
      // Other files, such as a manifest beside that folder, are passed over.
      const bool data_document = path.extension() == ".json" && path.parent_path().filename() == "data";
      if (!view && !data_document) continue;
      std::ifstream in(path, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto kept = base::json::parse_json_text(text, base::json::RepeatedKeys::Keep);
      // A repeated field is refused by the direct reader, so files with repeated keys are left out
      // of the comparison. A file that does not parse is not skipped here; it goes on to agree,
      // which then expects a refusal.
      if (kept && base::json::has_repeated_key(*kept)) continue;
      if (view) {
        agree<IrViewDocument>(text, path.string());
        ++views;
      } else {
        agree<DataDocument>(text, path.string());
        ++data;
      }
    }
  }
  // Without these floors a wrong source folder would leave nothing to compare and the test would
  // still pass. At least 11 documents of each kind have to be read.
  EXPECT_GT(views, 10u);
  EXPECT_GT(data, 10u);
}

}  // namespace
}  // namespace morva::ir
