// Each kind of view widget drawn once offscreen on SwiftShader and read back: its track, box, marks, list and
// scrim colours at the places its geometry gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "morva-base/testing/temp_dir.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/page_render.h"
#include "morva-scene/tests/swiftshader_text_fixture.h"
#include "morva-scene/views/view_walk.h"

namespace morva::scene {
namespace {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

class ViewWidgetsGpuTest : public testing::SwiftShaderTextTest {
 protected:
  static constexpr std::uint32_t kWidth = 400;
  static constexpr std::uint32_t kHeight = 300;

  // A view of one widget of kind `kind`, `width` × `height` at the top-left corner.
  static ir::IrViewDocument one_widget(ir::ViewNodeKind kind, float width, float height,
                                       std::unordered_map<std::string, ir::AttrValue> attrs = {}) {
    ir::IrViewDocument view;
    view.root = "root";
    ir::IrViewNode root;
    root.id = "root";
    root.kind = ir::ViewNodeKind::Box;
    root.children = {"w"};
    ir::IrViewNode widget;
    widget.id = "w";
    widget.kind = kind;
    widget.attrs = std::move(attrs);
    widget.computed_style.display = css::Display::Block;
    widget.computed_style.width = css::LengthPercentageAuto::px(width);
    widget.computed_style.height = css::LengthPercentageAuto::px(height);
    widget.computed_style.box_sizing = css::BoxSizing::BorderBox;
    view.nodes = {root, widget};
    return view;
  }

  // Paints the view (twice when `between` changes the scene after the first frame) and reads the frame back.
  void render(const ir::IrViewDocument& view, const std::function<void(ViewSceneState&)>& between = {}) {
    zog::draw::Painter painter(1, kWidth, kHeight);
    const auto paint = [&] {
      painter = zog::draw::Painter(1, kWidth, kHeight);
      painter.clear_color = zog::draw::srgba8_to_linear_premul(0xFFFFFFFFu);
      painter.text_provider = provider_;
      return paint_styled_tree(scene_, painter, {}, view, kWidth, kHeight, 0, 0, *provider_).has_value();
    };
    ASSERT_TRUE(paint());
    if (between) {
      between(scene_);
      ASSERT_TRUE(paint());
    }
    GlyphRunShaper shaper;
    auto image = render_recorded_frame(*renderer_, painter, shaper, *provider_);
    ASSERT_TRUE(image) << image.error().message();
    pixels_ = std::move(image->pixels);
  }

  [[nodiscard]] Rgb at(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &pixels_[(std::size_t{y} * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }

  static void expect_near(Rgb actual, Rgb expected, const char* where) {
    EXPECT_NEAR(actual.r, expected.r, 6) << where;
    EXPECT_NEAR(actual.g, expected.g, 6) << where;
    EXPECT_NEAR(actual.b, expected.b, 6) << where;
  }

  ViewSceneState scene_;
  std::vector<std::uint8_t> pixels_;
};

constexpr Rgb kBlue{59, 130, 246};
constexpr Rgb kWhite{255, 255, 255};

TEST_F(ViewWidgetsGpuTest, CheckedCheckboxFillsItsInnerSquare) {
  render(one_widget(ir::ViewNodeKind::Checkbox, 40, 40, {{"checked", true}}));
  expect_near(at(4, 4), kBlue, "inside the inner square, clear of the mark");
  expect_near(at(60, 20), kWhite, "right of the box");
}

TEST_F(ViewWidgetsGpuTest, CheckedRadioShowsItsDot) {
  render(one_widget(ir::ViewNodeKind::Radio, 40, 40, {{"checked", true}}));
  expect_near(at(20, 20), kBlue, "the dot");
  expect_near(at(20, 5), kWhite, "the disc between dot and ring");
}

TEST_F(ViewWidgetsGpuTest, ToggleTrackAndKnob) {
  render(one_widget(ir::ViewNodeKind::ToggleSwitch, 100, 20, {{"checked", true}}));
  expect_near(at(10, 10), kBlue, "track, left of the knob");
  expect_near(at(30, 10), kWhite, "knob at x + 22");
  expect_near(at(60, 10), kWhite, "beyond the 40 px track");
  ViewSceneState off_scene;
  scene_ = std::move(off_scene);
  render(one_widget(ir::ViewNodeKind::ToggleSwitch, 100, 20));
  expect_near(at(30, 10), Rgb{209, 213, 219}, "off track right of the knob");
  expect_near(at(10, 10), kWhite, "knob at x + 2");
}

TEST_F(ViewWidgetsGpuTest, OpenSelectListWithItsSelectedRow) {
  const auto view = one_widget(ir::ViewNodeKind::Select, 200, 40,
                               {{"option_labels", std::string("a|b|c")}, {"selected_index", std::int64_t{1}}});
  render(view, [](ViewSceneState& scene) { scene.select_states.at("w").open = true; });
  // List top 44; rows from 48, 36 high: the selected second row spans 84 to 120.
  expect_near(at(150, 100), Rgb{220, 220, 224}, "selected row");
  expect_near(at(150, 60), kWhite, "first row");
  expect_near(at(300, 100), kWhite, "right of the list");
}

TEST_F(ViewWidgetsGpuTest, FileInputButtonOutline) {
  render(one_widget(ir::ViewNodeKind::FileInput, 300, 40));
  // The 106.5 px button's right edge: a 1 px #cbd5e1 line, lighter than text and darker than the page.
  const Rgb edge = at(106, 20);
  EXPECT_LT(edge.r, 250);
  EXPECT_GT(edge.r, 150);
  expect_near(at(150, 20), kWhite, "beyond the button");
}

TEST_F(ViewWidgetsGpuTest, OpenModalScrimAndCard) {
  const auto view = one_widget(ir::ViewNodeKind::Modal, 200, 100);
  render(view, [](ViewSceneState& scene) { scene.overlay_stack.push_back("w"); });
  // The dialog lies at the top-left; its 200 × 120 card is centred: (100, 90) to (300, 210).
  expect_near(at(10, 10), Rgb{128, 128, 128}, "scrim over the page");
  expect_near(at(200, 150), kWhite, "card");
}

TEST_F(ViewWidgetsGpuTest, NodeGraphCanvasAndHeader) {
  const auto view = one_widget(
      ir::ViewNodeKind::NodeGraph, 400, 300,
      {{"show_grid", false}, {"nodes_json", std::string(R"([{"id": "a", "title": "", "x": 20, "y": 20}])")}});
  render(view);
  expect_near(at(300, 250), Rgb{30, 30, 30}, "dark canvas");
  expect_near(at(100, 32), Rgb{74, 144, 217}, "node header");
  expect_near(at(100, 80), Rgb{45, 45, 45}, "node body");
}

TEST_F(ViewWidgetsGpuTest, VideosWithoutAFileOrAPlayerFillTheirColours) {
  const base::testing::TempDir dir;
  (void)dir.write("x.mp4", "outside the package");
  (void)dir.write("pkg/clip.webm", "x");
  scene_.images.package_root = dir.path() / "pkg";
  // A source that leaves the package draws the missing-file red, even though the file exists.
  render(one_widget(ir::ViewNodeKind::Video, 200, 100, {{"src", std::string("../x.mp4")}, {"controls", true}}));
  expect_near(at(100, 30), Rgb{150, 50, 50}, "missing video");
  expect_near(at(100, 90), Rgb{150, 50, 50}, "no control bar over it");
  expect_near(at(300, 50), kWhite, "right of the video");
  // A file in the package but no media host in this build: the grey of a player that could not be made.
  ViewSceneState fresh;
  scene_ = std::move(fresh);
  scene_.images.package_root = dir.path() / "pkg";
  render(one_widget(ir::ViewNodeKind::Video, 200, 100, {{"src", std::string("clip.webm")}}));
  expect_near(at(100, 50), Rgb{50, 50, 50}, "video without a player");
}

}  // namespace
}  // namespace morva::scene
