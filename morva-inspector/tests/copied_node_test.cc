// The copied node's JSON document: which members appear, in which order, and where the text goes.
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "morva-inspector/copied_node.h"
#include "morva-inspector/tests/recorded.h"
#include "zog-text/layout/text_layout.h"

namespace morva::inspector {
namespace {

using testing::view_node;

// One attribute per value type, an enum, floats and a length, so a single golden file covers how
// each is written. A change here needs the same change in copied_node.json.
ir::IrViewNode fixture_node() {
  ir::IrViewNode node = view_node("card-1", ir::ViewNodeKind::Box, {"title", "body"});
  node.node_id = "n1";
  node.data_for = ir::DataForDirective{"item", "state.items", "row-"};
  node.data_bind = "state.title";
  node.attrs.emplace("ratio", 1.5);
  node.attrs.emplace("count", std::int64_t{3});
  node.attrs.emplace("enabled", true);
  // The tab has to come out escaped: a raw control character inside a JSON string makes the parse
  // in the golden test throw.
  node.attrs.emplace("label", std::string("Tab\there"));
  node.computed_style.display = css::Display::Flex;
  // 0.1f has no exact binary form and widens to about 0.10000000149 as a double, so the golden
  // text also pins how a float is printed.
  node.computed_style.opacity = 0.1f;
  node.computed_style.font.size = 16.0f;
  node.computed_style.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(8.0f));
  return node;
}

// A file that can't be opened gives an empty string, so it shows up as a mismatch in the caller's
// comparison.
std::string read_golden(const std::string& name) {
  std::ifstream in(std::string(MORVA_SOURCE_DIR) + "/morva-inspector/tests/data/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CopiedNode, FixtureNodeMatchesItsGoldenText) {
  const std::string json = copied_node_json(fixture_node());
  // Compared byte for byte: indentation counts, and so does a newline at the end of the golden
  // file.
  EXPECT_EQ(json, read_golden("copied_node.json"));
  // The members in their fixed order, and the style whole.
  const auto parsed = nlohmann::ordered_json::parse(json);
  // Parsed as ordered_json because plain nlohmann::json sorts its keys, which would hide the
  // written order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "node_id", "type", "data_for", "data_bind", "attrs",
                                            "computed_style", "children"}));
  EXPECT_EQ(parsed["computed_style"].size(), 309u);
}

TEST(CopiedNode, PlainNodeHasIdTypeAndItsDirectivesOnly) {
  ir::IrViewNode node = view_node("plain", ir::ViewNodeKind::Canvas3D);
  // The nullopt leaves its member out altogether instead of writing null.
  node.data_s_for = ir::DataForDirective{"x", "xs", std::nullopt};
  EXPECT_EQ(copied_node_json(node),
            "{\n"
            "  \"id\": \"plain\",\n"
            "  \"type\": \"canvas3d\",\n"
            "  \"data_s_for\": {\n"
            "    \"var\": \"x\",\n"
            "    \"collection\": \"xs\"\n"
            "  }\n"
            "}");
}

TEST(CopiedNode, NonFiniteAttributeNumbersAreNull) {
  ir::IrViewNode node = view_node("n", ir::ViewNodeKind::Text);
  // JSON has no infinity, so the parse below succeeds only if a valid token was written.
  node.attrs.emplace("big", std::numeric_limits<double>::infinity());
  const auto parsed = nlohmann::json::parse(copied_node_json(node));
  EXPECT_TRUE(parsed["attrs"]["big"].is_null());
}

class RecordingClipboard final : public zog::text::Clipboard {
 public:
  std::string text;
  base::Result<std::string> read_text() override { return text; }
  base::Result<void> write_text(std::string_view value) override {
    // Assigning copies the bytes, so they outlast the caller's view.
    text = value;
    return {};
  }
};

TEST(CopiedNode, PrintedOnStandardErrorAndPutOnTheClipboard) {
  const ir::IrViewNode node = view_node("n", ir::ViewNodeKind::Text);
  RecordingClipboard clipboard;
  ::testing::internal::CaptureStderr();
  write_copied_node(node, &clipboard);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[devtools] Copied node JSON:\n" + copied_node_json(node) + "\n");
  // The clipboard gets the bare JSON, without the heading or final newline.
  EXPECT_EQ(clipboard.text, copied_node_json(node));
}

}  // namespace
}  // namespace morva::inspector
