#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/utf8.h"

namespace {

using morva::base::testing::ChildResult;
using morva::base::testing::run_child;
using morva::base::testing::TempDir;

ChildResult run_layout(const std::vector<std::string>& args) { return run_child(MORVA_LAYOUT, args); }

TEST(LayoutToolTest, BoxesPrintEveryElementsBorderBoxWithItsPath) {
  TempDir dir;
  const std::string page = dir.write(
      "blocks.html",
      R"(<!doctype html><body style="margin:8px"><div style="height:50px"></div><div style="margin-top:20px;)"
      R"(height:30px"><p style="margin:0;width:100px;height:10px"></p></div></body>)").string();
  const ChildResult run = run_layout({"--boxes", page});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            R"({"i":0,"tag":"html","path":"html","x":0.0,"y":0.0,"w":800.0,"h":116.0})" "\n"
            R"({"i":1,"tag":"head","path":"html>head","x":0.0,"y":0.0,"w":0.0,"h":0.0})" "\n"
            R"({"i":2,"tag":"body","path":"html>body","x":8.0,"y":8.0,"w":784.0,"h":100.0})" "\n"
            R"({"i":3,"tag":"div","path":"html>body>div:0","x":8.0,"y":8.0,"w":784.0,"h":50.0})" "\n"
            R"({"i":4,"tag":"div","path":"html>body>div:1","x":8.0,"y":78.0,"w":784.0,"h":30.0})" "\n"
            R"({"i":5,"tag":"p","path":"html>body>div:1>p","x":8.0,"y":78.0,"w":100.0,"h":10.0})" "\n");
}

// From the style sheet text to the document: template areas, gaps, and an auto-fill grid nested in an area.
TEST(LayoutToolTest, GridItemsAreLaidOutInTheirAreas) {
  TempDir dir;
  const std::string page = dir.write(
      "grid.html",
      R"(<!doctype html><body style="margin:0"><div style='display:grid;grid-template:"h h" 30px "s m" / 100px 1fr;)"
      R"(gap:10px;width:400px'><div style="grid-area:h"></div><div style="grid-area:s"></div><div style="grid-area:m;)"
      R"x(display:grid;grid-template-columns:repeat(auto-fill, 50px)"><p style="margin:0;height:20px"></p>)x"
      R"(<p style="margin:0;height:20px"></p></div></div></body>)").string();
  const ChildResult run = run_layout({"--boxes", page});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const std::string_view line : {
           R"("path":"html>body>div","x":0.0,"y":0.0,"w":400.0,"h":60.0)",
           R"("path":"html>body>div>div:0","x":0.0,"y":0.0,"w":400.0,"h":30.0)",
           R"("path":"html>body>div>div:1","x":0.0,"y":40.0,"w":100.0,"h":20.0)",
           R"("path":"html>body>div>div:2","x":110.0,"y":40.0,"w":290.0,"h":20.0)",
           // Five 50 px repetitions fit in 290 and share the rest.
           R"("path":"html>body>div>div:2>p:0","x":110.0,"y":40.0,"w":58.0,"h":20.0)",
           R"("path":"html>body>div>div:2>p:1","x":168.0,"y":40.0,"w":58.0,"h":20.0)",
       }) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
}

// A transformed box is given as getBoundingClientRect gives it: the bounds after its own and its ancestors'
// transforms (a centred badge, a scaled parent, a quarter turn).
TEST(LayoutToolTest, BoxesOfTransformedElementsAreTheirBoundsAfterTheTransforms) {
  TempDir dir;
  const std::string page = dir.write(
      "transforms.html",
      R"(<!doctype html><body style="margin:0"><div style="position:relative;width:400px;height:100px">)"
      R"x(<span style="position:absolute;left:50%;top:50%;width:60px;height:20px;transform:translate(-50%,-50%)">)x"
      R"x(</span></div><div style="width:100px;height:100px;transform:scale(0.5)"><p style="margin:0;width:40px;)x"
      R"x(height:20px"></p></div><div style="width:80px;height:20px;transform:rotate(90deg)"></div></body>)x").string();
  const ChildResult run = run_layout({"--boxes", page});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  struct Expected {
    std::string_view path;
    std::array<double, 4> box;  // x, y, w, h
  };
  const std::array<Expected, 4> expected{{
      {"html>body>div:0>span", {170, 40, 60, 20}},
      // Scaled about the parent's centre (50, 150): the box is 50 px square from (25, 125), its child 20 by 10.
      {"html>body>div:1", {25, 125, 50, 50}},
      {"html>body>div:1>p", {25, 125, 20, 10}},
      // A quarter turn about (40, 210): 20 wide and 80 tall.
      {"html>body>div:2", {30, 170, 20, 80}},
  }};
  std::size_t found = 0;
  std::size_t start = 0;
  for (std::size_t end = run.out.find('\n'); end != std::string::npos; end = run.out.find('\n', start)) {
    const nlohmann::json line = nlohmann::json::parse(run.out.substr(start, end - start));
    start = end + 1;
    for (const Expected& want : expected) {
      if (line["path"] != want.path) continue;
      ++found;
      const std::array<double, 4> got{line["x"], line["y"], line["w"], line["h"]};
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want.box[k], 0.01) << want.path << " " << k;
    }
  }
  EXPECT_EQ(found, expected.size()) << run.out;
}

TEST(LayoutToolTest, TheViewportWidthIsHeldAndBadArgumentsExitTwo) {
  TempDir dir;
  const std::string page = dir.write("narrow.html", "<body style=\"margin:0\"><div></div></body>").string();
  const ChildResult run = run_layout({"--boxes", "--width", "300", "--height", "200", page});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find(R"("path":"html>body>div","x":0.0,"y":0.0,"w":300.0)"), std::string::npos) << run.out;
  EXPECT_EQ(run_layout({"--width", "wide", page}).exit_code, 2);
  EXPECT_EQ(run_layout({"--width", "-5", page}).exit_code, 2);
  EXPECT_NE(run_layout({"/nonexistent/page.html"}).exit_code, 0);
}

TEST(LayoutToolTest, BoxesOfBlocksAndAFlexRowMatchTheReferenceBrowser) {
  TempDir dir;
  const std::string page = dir.write(
      "flex.html",
      R"(<!doctype html><body style="margin:8px"><div style="height:50px"></div><div style="margin-top:20px;)"
      R"(height:30px"><p style="margin:0;width:100px;height:10px"></p></div><div style="display:flex;width:300px;)"
      R"(height:40px"><span style="flex-grow:1"></span><span style="width:100px"></span></div></body>)").string();
  const ChildResult run = run_layout({"--boxes", page});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            R"({"i":0,"tag":"html","path":"html","x":0.0,"y":0.0,"w":800.0,"h":156.0})" "\n"
            R"({"i":1,"tag":"head","path":"html>head","x":0.0,"y":0.0,"w":0.0,"h":0.0})" "\n"
            R"({"i":2,"tag":"body","path":"html>body","x":8.0,"y":8.0,"w":784.0,"h":140.0})" "\n"
            R"({"i":3,"tag":"div","path":"html>body>div:0","x":8.0,"y":8.0,"w":784.0,"h":50.0})" "\n"
            R"({"i":4,"tag":"div","path":"html>body>div:1","x":8.0,"y":78.0,"w":784.0,"h":30.0})" "\n"
            R"({"i":5,"tag":"p","path":"html>body>div:1>p","x":8.0,"y":78.0,"w":100.0,"h":10.0})" "\n"
            R"({"i":6,"tag":"div","path":"html>body>div:2","x":8.0,"y":108.0,"w":300.0,"h":40.0})" "\n"
            R"({"i":7,"tag":"span","path":"html>body>div:2>span:0","x":8.0,"y":108.0,"w":200.0,"h":40.0})" "\n"
            R"({"i":8,"tag":"span","path":"html>body>div:2>span:1","x":208.0,"y":108.0,"w":100.0,"h":40.0})" "\n");
}

// Every box morva-layout prints for `html`, by index: x, y, w, h.
std::vector<std::array<double, 4>> boxes_of(const std::string& html) {
  TempDir dir;
  const ChildResult run = run_layout({"--boxes", dir.write("page.html", html).string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::array<double, 4>> boxes;
  std::size_t start = 0;
  for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const nlohmann::json box = nlohmann::json::parse(run.out.substr(start, end - start));
    boxes.push_back({box["x"].get<double>(), box["y"].get<double>(), box["w"].get<double>(), box["h"].get<double>()});
  }
  return boxes;
}

struct ExpectedBox {
  std::size_t index;
  std::array<double, 4> box;  // the reference browser's x, y, w, h
};

void expect_boxes(const std::string& html, const std::vector<ExpectedBox>& expected) {
  const std::vector<std::array<double, 4>> boxes = boxes_of(html);
  for (const ExpectedBox& e : expected) {
    ASSERT_LT(e.index, boxes.size());
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(boxes[e.index][k], e.box[k], 1.0) << "box " << e.index << " field " << "xywh"[k];
    }
  }
}

// An inline table is an atomic box of the line, as wide as its columns, sitting on its first row's baseline (its
// top edge instead with vertical-align: top); a table element made inline-table the same.
TEST(LayoutToolTest, AnInlineTableSitsInItsLineOnItsFirstRowsBaseline) {
  expect_boxes(
      R"(<!doctype html><html><body><div>Before <div style="display:inline-table;border:2px solid black">)"
      R"(<div style="display:table-row"><div style="display:table-cell;padding:4px">one</div>)"
      R"(<div style="display:table-cell;padding:4px">two words</div></div></div> after</div>)"
      R"(<p>x<span style="display:inline-table;width:100px;height:40px;vertical-align:top">)"
      R"(<span style="display:table-cell">cell</span></span>y</p>)"
      R"(<table style="display:inline-table"><tr><td>a</td><td>b</td></tr></table> z</body></html>)",
      {
          {3, {8, 8, 784, 30}},
          {4, {55.5312, 8, 110.219, 30}},
          {5, {57.5312, 10, 106.219, 26}},
          {6, {57.5312, 10, 31.1094, 26}},
          {7, {88.6406, 10, 75.1094, 26}},
          {8, {8, 54, 784, 40}},
          {9, {16, 54, 100, 40}},
          {11, {8, 110, 15.1094, 18}},
          {14, {8, 110, 7.10938, 18}},
      });
}

// A percentage padding resolves against the containing block's width, also when it decides whether a child's
// margin passes the parent's top edge: the decision and the parent's own size must agree.
TEST(LayoutToolTest, PercentagePaddingsDecideMarginCollapsingAgainstTheContainingBlock) {
  expect_boxes(
      R"(<!doctype html><body style="margin:0"><div style="padding-top:10%;width:0"><div style="margin-top:40px;)"
      R"(height:20px"></div></div><div style="width:0"><div style="padding-top:10%;width:200px"><div style="margin-top:)"
      R"(40px;height:20px"></div></div></div><div style="height:10px"></div></body>)",
      {
          // 80 px of padding (10% of 800) keep the child's margin inside.
          {3, {0, 0, 0, 140}},
          {4, {0, 120, 0, 20}},
          // Inside a 0 px wide block the padding is 0, so the margin passes both edges above it.
          {5, {0, 180, 0, 20}},
          {6, {0, 180, 200, 20}},
          {7, {0, 180, 200, 20}},
          {8, {0, 200, 800, 10}},
      });
}

// A cell of a row below a row span starts in the first slot the span leaves free, in automatic and fixed layout,
// and the columns are counted and sized over those slots.
TEST(LayoutToolTest, CellsBelowARowSpanTakeTheFirstFreeSlot) {
  expect_boxes(
      R"(<!doctype html><body style="margin:0"><table><tr><td rowspan=2 style="width:50px;height:60px"></td>)"
      R"(<td style="width:80px;height:30px"></td></tr><tr><td style="width:120px;height:30px"></td></tr></table>)"
      R"(<table style="table-layout:fixed;width:300px"><tr><td rowspan=2 style="width:100px;height:60px"></td>)"
      R"(<td style="height:30px"></td><td></td></tr><tr><td style="height:30px"></td><td></td></tr></table></body>)",
      {
          {3, {0, 0, 170, 60}},
          {6, {0, 0, 50, 60}},
          {7, {50, 0, 120, 30}},
          {9, {50, 30, 120, 30}},
          {10, {0, 60, 300, 60}},
          {13, {0, 60, 100, 60}},
          {14, {100, 60, 100, 30}},
          {15, {200, 60, 100, 30}},
          {17, {100, 90, 100, 30}},
          {18, {200, 90, 100, 30}},
      });
}

// Repeated builds in one process (warm caches) give the boxes of a single build; --time prints one median.
TEST(LayoutToolTest, RepeatedRunsGiveTheSameBoxesAndOneTime) {
  TempDir dir;
  const std::string page = dir.write(
      "text.html",
      "<body style=\"margin:0\"><p style=\"width:120px\">Some words that wrap over lines</p>"
      "<ul><li>one</li><li><b>two</b> three</li></ul></body>").string();
  const ChildResult once = run_layout({"--boxes", page});
  ASSERT_EQ(once.exit_code, 0) << once.err;
  const ChildResult repeated = run_layout({"--boxes", "--time", "--repeat", "3", page});
  ASSERT_EQ(repeated.exit_code, 0) << repeated.err;
  ASSERT_TRUE(repeated.out.starts_with(once.out)) << repeated.out;
  const std::string time = repeated.out.substr(once.out.size());
  EXPECT_TRUE(time.ends_with(" ms\n") && time.find('\n') == time.size() - 1) << time;
  EXPECT_EQ(run_layout({"--repeat", "0", page}).exit_code, 2);
}

// Sheets linked by a relative href are read from beside the page; other links, sheets that are not there and
// hrefs with a query keep to what a browser would fetch.
TEST(LayoutToolTest, LinkedSheetsAreReadFromBesideThePage) {
  TempDir dir;
  dir.write("wide.css", "p { width: 300px; height: 20px; margin: 0 }");
  dir.write("tall.css", "p { height: 70px }");
  dir.write("icon.css", "p { width: 10px }");
  const std::string page = dir.write(
      "linked.html",
      "<head><link rel=\"icon stylesheet\" href=\"wide.css\"><link rel=\"preload\" href=\"icon.css\">"
      "<link rel=\"STYLESHEET\" href=\"tall.css?v=2\"><link rel=\"stylesheet\" href=\"missing.css\"></head>"
      "<body style=\"margin:0\"><p></p></body>").string();
  const ChildResult run = run_layout({"--boxes", page});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find(R"("tag":"p","path":"html>body>p","x":0.0,"y":0.0,"w":300.0,"h":70.0})"), std::string::npos)
      << run.out;
}

TEST(LayoutToolTest, WithoutBoxesItPrintsTheLayoutSnapshotOfTheViewport) {
  TempDir dir;
  const std::string page = dir.write("snap.html", "<body style=\"margin:0\"><p id=\"x\">Hi</p></body>").string();
  const ChildResult run = run_layout({"--width", "320", "--height", "240", page});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("\"schema_version\": 1,\n  \"metadata\": {\n    \"viewport_width\": 320.0,\n"
                         "    \"viewport_height\": 240.0,\n    \"measurement_scale\": 1.0\n  },"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"tag\": \"p\",\n          \"attributes\": {\n            \"id\": \"x\""),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"text\": \"Hi\""), std::string::npos);
}

// Pages come from the network: whatever their bytes, the tools finish and print UTF-8, with U+FFFD where the
// bytes were not UTF-8 (the layout snapshot as JSON, the boxes as JSON lines, the cascade dump as text).
TEST(LayoutToolTest, BytesThatAreNotUtf8NeverStopTheTools) {
  TempDir dir;
  std::string random(100 * 1024, '\0');
  std::uint32_t state = 48;
  for (char& byte : random) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  const std::vector<std::string> pages = {dir.write("tag.html", "<x\xb0y>t</x\xb0y>").string(),
                                          dir.write("random.html", random).string(), MORVA_INVALID_UTF8_PAGE};
  for (const std::string& page : pages) {
    const ChildResult snapshot = run_layout({page});
    const ChildResult boxes = run_layout({"--boxes", page});
    const ChildResult cascade = run_child(MORVA_CSSDUMP, {page});
    for (const ChildResult* run : {&snapshot, &boxes, &cascade}) {
      ASSERT_EQ(run->exit_code, 0) << page << "\n" << run->err.substr(0, 400);
      EXPECT_TRUE(morva::base::is_valid_utf8(run->out)) << page;
    }
    EXPECT_TRUE(nlohmann::json::accept(snapshot.out)) << page;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < boxes.out.size(); ++lines) {
      const std::size_t end = boxes.out.find('\n', at);
      EXPECT_TRUE(nlohmann::json::accept(boxes.out.substr(at, end - at))) << page;
      at = end + 1;
    }
    EXPECT_GT(lines, 2u) << page;
    if (page != pages[1]) {
      EXPECT_NE(boxes.out.find("\xef\xbf\xbd"), std::string::npos) << page;
    }
  }
  EXPECT_NE(run_layout({"--boxes", pages[0]}).out.find("\"tag\":\"x\xef\xbf\xbdy\""), std::string::npos);
}

// Each box line stays short however deep its element: the output grows with the page, not with the square of
// its depth, and shallow paths are exact.
TEST(LayoutToolTest, DeepPathsAreShortened) {
  TempDir dir;
  std::string page = "<!doctype html><body>";
  for (int i = 0; i < 3000; ++i) page += "<div>";
  const ChildResult run = run_layout({"--boxes", dir.write("deep.html", page).string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::size_t lines = 0;
  std::size_t longest = 0;
  for (std::size_t at = 0; at < run.out.size(); ++lines) {
    const std::size_t end = run.out.find('\n', at);
    longest = std::max(longest, end - at);
    at = end + 1;
  }
  EXPECT_EQ(lines, 3003u);
  EXPECT_LT(longest, 200u);
  EXPECT_NE(run.out.find("\"path\":\"html>body>div>div>div>div>div>div>\xe2\x80\xa6"), std::string::npos);
  EXPECT_NE(run.out.find(R"("path":"html>body>div>div>div>div>div>div>div>div>div>div>div>div>div>div","x")"),
            std::string::npos);
}

}  // namespace
