/*
 * Checks the debugging trace that prints the layout and style of nodes picked by an environment
 * variable. Each test builds a small document and passes it to trace, which sets the variable,
 * captures standard error around check_layout_divergence and splits the text into lines. The
 * variable and the capture are process-wide, so trace sets them up and undoes them within one
 * call.
 */
#include "morva-web/runtime/divergence_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-base/env.h"
#include "morva-web/dom/build.h"

namespace morva::web {
namespace {

// Runs the trace over the document's nodes with MORVA_DEBUG_DIVERGE set to `value` (unset when none) and
// returns what it wrote, one entry per line.
std::vector<std::string> trace(const ViewDocument& document, const std::optional<std::string>& value) {
  if (value) {
    base::env_set("MORVA_DEBUG_DIVERGE", *value);
  } else {
    base::env_unset("MORVA_DEBUG_DIVERGE");
  }
  ::testing::internal::CaptureStderr();
  // The label given here comes back in each line's prefix, as "[diverge layout-post]".
  check_layout_divergence(document, "layout-post");
  const std::string text = ::testing::internal::GetCapturedStderr();
  // Keeps the selection from leaking into whichever test runs next in this process.
  base::env_unset("MORVA_DEBUG_DIVERGE");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "every trace line ends in a line feed";
    // EXPECT_NE does not leave the function, and npos + 1 wraps to 0, so without this break the
    // loop would start over forever.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

ViewDocument build(std::string_view html) { return build_view_document(html, FetchedTexts{}).document; }

NodeId by_id(const ViewDocument& document, const std::string& id) { return document.id_index.at(id); }

TEST(DivergenceTrace, AnEmptySelectionPrintsNothing) {
  const ViewDocument document = build(R"(<div id="a" class="a"></div>)");
  // The last value is only blanks and commas: items are trimmed and empty ones dropped, leaving
  // nothing to select.
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{" , ,"}}) {
    EXPECT_TRUE(trace(document, value).empty()) << (value ? *value : "unset");
  }
}

TEST(DivergenceTrace, MatchesIdNameAndWholeClassTokensByteForByte) {
  const ViewDocument document = build(
      R"(<div id="header"></div><input name="header"><p class="top  header	wide"></p>)"
      R"(<div id="Header"></div><p class="header-main"></p>)");
  // The blanks around the item are trimmed. Three nodes match: the id, the name, and the class
  // token set off by spaces and a tab. "Header" differs in case and "header-main" is a longer
  // token, so neither is reported.
  const std::vector<std::string> lines = trace(document, " header ");
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with("[diverge layout-post] node=")) << line;
    EXPECT_NE(line.find(" match=header tag="), std::string::npos) << line;
  }
}

TEST(DivergenceTrace, TheFirstListedItemWinsAndANodeIsReportedOnce) {
  const ViewDocument document = build(R"(<div id="b" class="a b"></div>)");
  // The node matches "b" by id and by class, and "a" by class. The order of the list decides, not
  // the kind of match, so the one line says match=a.
  const std::vector<std::string> lines = trace(document, "a, b");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" match=a "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" node=" + std::to_string(by_id(document, "b")) + " "), std::string::npos);
}

TEST(DivergenceTrace, WritesGeometryAndStyleInTheirNotations) {
  ViewDocument document = build(R"(<section id="s"></section><x-card id="c"></x-card>)");
  ViewNode& section = *document.node(by_id(document, "s"));
  // Geometry is written by hand, since no layout runs in this test.
  NodeGeometry& placed = mutable_geometry(document, section.node_id);
  placed.x = 10.0f;
  placed.y = 2.3f;
  placed.width = 300.0f;
  placed.height = 0.0f;
  section.computed_style.make_mut().position = css::PositionKind::Relative;
  section.computed_style.make_mut().display = css::Display::InlineBlock;
  section.computed_style.make_mut().top = css::LengthPercentageAuto::percent(50.0f);
  const std::vector<std::string> lines = trace(document, "s");
  ASSERT_EQ(lines.size(), 1u);
  // Whole numbers keep one decimal, 2.3f prints as 2.3 rather than its longer binary value, and a
  // set inset is wrapped in Some.
  EXPECT_NE(lines[0].find(" tag=Section x=10.0 y=2.3 w=300.0 h=0.0 position=Relative display=InlineBlock "
                          "top=Some(Percentage(50.0)) "),
            std::string::npos)
      << lines[0];
  // Insets left at auto print as None.
  EXPECT_NE(lines[0].find(" right=None bottom=None left=None font_size=16.0 text_align=Start visibility=Visible"),
            std::string::npos)
      << lines[0];
  ASSERT_EQ(trace(document, "c").size(), 1u);
  // An element without a known tag kind prints its name in quotes.
  EXPECT_NE(trace(document, "c")[0].find(" tag=Unknown(\"x-card\") "), std::string::npos);
}

}  // namespace
}  // namespace morva::web
