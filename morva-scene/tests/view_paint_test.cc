// Painting of precompiled views without a GPU: the shared widget services, the styled layout tree and the frame
// walk over a fixture package, element painting's geometry, widget geometry, hit ids, dialogs, the node graph
// and clicks on widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "morva-base/siphash.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/paint/background_paint.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/views/element_paint.h"
#include "morva-scene/views/node_graph.h"
#include "morva-scene/views/view_render.h"
#include "morva-scene/views/view_walk.h"
#include "morva-scene/views/widget_clicks.h"
#include "morva-scene/views/widget_support.h"
#include "morva-scene/views/widgets.h"
#include "platform/file_dialog/fake_file_dialog.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/shaping/font_face.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

using zog::draw::PaintRect;

// Builds a node that has just an id, a kind and child ids; every other member keeps its default.
// Children are named, not nested, so a test must also put each named child into the document's
// node list under the same id.
ir::IrViewNode view_node(std::string id, ir::ViewNodeKind kind, std::vector<std::string> children = {}) {
  ir::IrViewNode node;
  node.id = std::move(id);
  node.kind = kind;
  node.children = std::move(children);
  return node;
}

// Packs the channels with red in the lowest byte and alpha in the highest: rgba(255, 0, 0, 128) is
// 0x800000FF. Shifts bind tighter than the bitwise or, so no parentheses are needed. Nothing is
// masked, so a channel above 255 would spill into its neighbour.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}

// ---- Shared widget services.

TEST(ViewWidgetSupport, ColourAttributes) {
  // Text that cannot be read as a colour gives opaque black, not an error: a three-digit hex, a
  // bad digit, a missing channel, a channel over 255 or an unknown name. Names ignore case and
  // surrounding blanks. A fractional alpha is scaled by 255 and cut, so 0.5 gives 127, while the
  // hex alpha 80 gives 128; an alpha of 7 is held to 255.
  const struct {
    const char* text;
    std::uint32_t expected;
  } cases[] = {
      {" TRANSPARENT ", 0},
      {"#ff000080", rgba(255, 0, 0, 128)},
      {"#abc", rgba(0, 0, 0, 255)},
      {"#gg0000", rgba(0, 0, 0, 255)},
      {"rgb(10, 20, 30)", rgba(10, 20, 30, 255)},
      {"rgb(1,2)", rgba(0, 0, 0, 255)},
      {"rgb(256,0,0)", rgba(0, 0, 0, 255)},
      {"rgba(0,0,255,0.5)", rgba(0, 0, 255, 127)},
      {"rgba(0,0,0,7)", rgba(0, 0, 0, 255)},
      {"RED", rgba(255, 0, 0, 255)},
      {"green", rgba(0, 255, 0, 255)},
      {"orange", rgba(0, 0, 0, 255)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_color_attr_rgba8(c.text), c.expected) << c.text;
  // An absent attribute gives no colour at all, which a caller can tell apart from the opaque
  // black of an unreadable one.
  EXPECT_FALSE(parse_color_attr(std::nullopt));
}

TEST(ViewWidgetSupport, PlayerTimeAndVectors) {
  // Fractions of a second are dropped, not rounded, so 59.9 stays 0:59. The hour part appears from
  // 3600 seconds on, and minutes are then padded to two digits: 3725 is 1 hour, 2 minutes and 5
  // seconds, hence 1:02:05. Negative and NaN times read as zero.
  const std::pair<double, const char*> times[] = {{3725, "1:02:05"}, {65, "1:05"},       {-4, "0:00"},
                                                  {59.9, "0:59"},   {3599, "59:59"},     {3600, "1:00:00"},
                                                  {36000, "10:00:00"}, {std::nan(""), "0:00"}};
  for (const auto& [seconds, text] : times) EXPECT_EQ(format_player_time(seconds), text) << seconds;
  // Pieces that are no number are skipped, and the first three numbers left make the vector. "1,
  // x, 2, 3" therefore keeps 1, 2, 3, and a fourth number is ignored. With fewer than three
  // numbers the whole vector is zero; the ones that were read are not kept.
  EXPECT_EQ(parse_vec3("1, x, 2, 3"), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(parse_vec3("1,2"), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(parse_vec3("4,5,6,7"), (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(parse_vec3(" -1.5 ,+2,3e1"), (std::array<float, 3>{-1.5f, 2, 30}));
  EXPECT_EQ(parse_vec3("1,,2,3"), (std::array<float, 3>{1, 2, 3}));
  // A number with trailing letters is not read up to the letter: "1x" is skipped as a whole, which
  // leaves two numbers and so the zero vector.
  EXPECT_EQ(parse_vec3("1x, 2, 3"), (std::array<float, 3>{0, 0, 0}));
}

TEST(ViewWidgetSupport, MediaFit) {
  const PaintRect box{0, 0, 400, 300};
  // Contain takes the smaller of the two scales: 400/1600 is 0.25 and 300/900 is 0.33, so the
  // picture becomes 400 by 225 and the spare 75 px of height are split into 37.5 above and below.
  const PaintRect contain = media_fit_rect(box, 1600, 900, kFitContain);
  EXPECT_FLOAT_EQ(contain.y, 37.5f);
  EXPECT_FLOAT_EQ(contain.width, 400);
  EXPECT_FLOAT_EQ(contain.height, 225);
  // Cover takes the larger scale, one third: 1600 becomes 533.33 wide at the full 300 height, and
  // the 133.33 px too many hang over both sides equally, which makes x negative.
  const PaintRect cover = media_fit_rect(box, 1600, 900, kFitCover);
  EXPECT_NEAR(cover.x, -66.67f, 0.01f);
  EXPECT_NEAR(cover.width, 533.33f, 0.01f);
  EXPECT_EQ(media_fit_rect(box, 1600, 900, kFitFill), box);
  // A picture with a zero side has no aspect ratio to keep, so the box comes back unchanged
  // whatever the fit.
  EXPECT_EQ(media_fit_rect(box, 0, 900, kFitCover), box);
}

TEST(ViewWidgetSupport, Placeholders) {
  // Collects the plain rectangle fills in the order they were painted, so the indexes below depend
  // on paint order; any other command is passed over.
  const auto rects = [](const zog::draw::Painter& painter) {
    std::vector<PaintRect> out;
    for (const auto& command : painter.commands) {
      if (const auto* fill = std::get_if<zog::draw::FillRect>(&command)) out.push_back(fill->rect);
    }
    return out;
  };
  // The expected sizes are fractions of the box that binary floats do not hold exactly, such as
  // 91.6, so the rectangles are compared within a thousandth of a pixel.
  const auto near = [](const PaintRect& a, const PaintRect& b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.width - b.width) < 1e-3f &&
           std::fabs(a.height - b.height) < 1e-3f;
  };
  zog::draw::Painter image(1, 200, 100);
  paint_image_placeholder(image, {0, 0, 100, 50}, 0);
  const auto drawn = rects(image);
  ASSERT_EQ(drawn.size(), 3u);
  // Both shapes are centred in the 100 by 50 box: a 15 by 9 frame starts at (100 - 15) / 2 = 42.5
  // and (50 - 9) / 2 = 20.5, and the square inside it has half the frame's height, 4.5, around the
  // same centre (50, 25).
  EXPECT_TRUE(near(drawn[1], {42.5f, 20.5f, 15, 9}));
  EXPECT_TRUE(near(drawn[2], {47.75f, 22.75f, 4.5f, 4.5f}));
  zog::draw::Painter audio(1, 200, 100);
  paint_audio_placeholder(audio, {0, 0, 200, 60}, 0);
  const auto bars = rects(audio);
  ASSERT_EQ(bars.size(), 3u);
  // The two bars share the centre line y = 22, which is above the box's middle at 30, and the
  // second starts where the first ends: 91.6 + 4.8 = 96.4.
  EXPECT_TRUE(near(bars[1], {91.6f, 17.2f, 4.8f, 9.6f}));
  EXPECT_TRUE(near(bars[2], {96.4f, 12.4f, 7.2f, 19.2f}));
}

TEST(ViewWidgetSupport, BoundTextAndMediaSources) {
  ir::DataDocument data;
  data.nodes.push_back({"TITLE001", std::nullopt, ir::data_kind::Text{"Bound", {}, {}}});
  data.nodes.push_back({"PICTURE1", std::nullopt, ir::data_kind::Image{"a.png", {}, {}, {}}});
  data.nodes.push_back({"CLIP0001", std::nullopt, ir::data_kind::Video{"clip.mp4", {}, {}, {}}});
  data.nodes.push_back({"SONG0001", std::nullopt, ir::data_kind::Audio{"song.ogg", {}}});
  ir::IrViewNode node = view_node("t", ir::ViewNodeKind::Text);
  node.attrs["text"] = std::int64_t{5};  // not a text: the bound node's text is used
  node.node_id = "TITLE001";
  EXPECT_EQ(resolve_text(data.nodes, node), "Bound");
  // The same node bound to an image yields no text, as neither its integer attribute nor the bound
  // data holds one.
  node.node_id = "PICTURE1";
  EXPECT_EQ(resolve_text(data.nodes, node), std::nullopt);

  ir::IrViewDocument view;
  ir::IrViewNode video = view_node("v", ir::ViewNodeKind::Video);
  video.node_id = "CLIP0001";
  ir::IrViewNode audio = view_node("a", ir::ViewNodeKind::Audio);
  audio.node_id = "SONG0001";
  ir::IrViewNode link = view_node("l", ir::ViewNodeKind::Link);
  // The link is bound to the same clip as the video node, so its missing source below shows that
  // the view node's kind counts too, not just the kind of the bound data.
  link.node_id = "CLIP0001";
  view.nodes = {video, audio, link};
  EXPECT_EQ(ir_media_source(view, data, "v"), "clip.mp4");
  EXPECT_EQ(ir_media_source(view, data, "a"), "song.ogg");
  EXPECT_EQ(ir_media_source(view, data, "l"), std::nullopt);
}

// ---- The styled layout tree.

TEST(ViewLayoutTree, KindRulesAndLabels) {
  // The tree adjusts each node's style by its own kind and its parent's. The two text nodes differ
  // in nothing but their parent: inside a block box a text flows inline, while as a flex
  // container's child it becomes a block.
  ir::IrViewDocument view;
  view.root = "root";
  ir::IrViewNode toggle = view_node("toggle", ir::ViewNodeKind::ToggleSwitch);
  toggle.attrs["text"] = std::string("Hello");
  ir::IrViewNode half = view_node("half", ir::ViewNodeKind::ToggleSwitch);
  half.attrs["text"] = std::string("Hello");
  // An author's percentage width does not survive on a labelled toggle: the expected 68 px is the
  // estimated label width, 5 × 16 × 0.55 = 44, plus 24. The toggle without a width gets 48 px
  // beside the same label.
  half.computed_style.width = css::LengthPercentageAuto::percent(50);
  view.nodes = {view_node("root", ir::ViewNodeKind::FlexContainer, {"block", "toggle", "half", "flextext", "dialog"}),
                view_node("block", ir::ViewNodeKind::Box, {"blocktext"}),
                view_node("blocktext", ir::ViewNodeKind::Text),
                toggle,
                half,
                view_node("flextext", ir::ViewNodeKind::Text),
                view_node("dialog", ir::ViewNodeKind::Modal)};
  const ViewLayoutTree tree = build_view_layout_tree(view, {});
  // Styles lie in a flat array and index_of maps an id to its place there. Looking up with at()
  // makes a node that was left out of the tree throw instead of quietly reading another node's
  // style.
  const auto style = [&](const char* id) -> const css::ComputedStyle& { return tree.styles[tree.index_of.at(id)]; };
  EXPECT_EQ(style("root").display, css::Display::Flex);
  EXPECT_EQ(style("blocktext").display, css::Display::Inline);
  EXPECT_EQ(style("flextext").display, css::Display::Block);
  EXPECT_EQ(style("toggle").width, css::LengthPercentageAuto::px(92));  // 5 × 16 × 0.55 + 40 + 8
  EXPECT_EQ(style("toggle").height, css::LengthPercentageAuto::px(20));
  EXPECT_EQ(style("half").width, css::LengthPercentageAuto::px(68));  // 44 + 24
  EXPECT_EQ(style("dialog").height, css::LengthPercentageAuto::px(0));
  EXPECT_EQ(style("dialog").overflow.y, css::OverflowKind::Hidden);
  EXPECT_EQ(tree.root, tree.index_of.at("root"));
}

TEST(ViewLayoutTree, HostAnswersForUnknownNodes) {
  // An empty document still gives a host that can be asked about node 0: it is the root, a plain
  // div without children or parent. Layout can thus start on an empty view without a special case.
  const ViewLayoutTree tree = build_view_layout_tree({}, {});
  const ViewLayoutHost host(tree);
  EXPECT_EQ(host.root_node_id(), 0u);
  EXPECT_TRUE(host.layout_children(0).empty());
  EXPECT_EQ(host.element_kind(0), web::ElementKind::element(web::TagKind::Div));
  EXPECT_EQ(host.parent_of(0), std::nullopt);
}

// ---- The fixture package through the walk.

class ViewWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion in SetUp keeps GoogleTest from running the test body, so the tests may
    // dereference the provider without checking it.
    auto created = zog::draw::SystemTextProvider::create(fonts_.database());
    ASSERT_TRUE(created) << created.error().message();
    provider_ = *created;
  }

  // Records one whole frame at 400 by 300 with scale 1. The scene is passed by reference and
  // carries its state from one call to the next, which is why tests call this twice on one scene
  // to see what a second frame repeats and what it does not.
  zog::draw::Painter paint(ViewSceneState& scene, const LoadedView& loaded) {
    auto painter = record_view_frame(scene, loaded, provider_, 400, 300, 1);
    EXPECT_TRUE(painter) << painter.error().message();
    return std::move(*painter);
  }

  // Members are destroyed in reverse order of declaration, so this fixture lets go of its provider
  // before the fonts it was created from. Keep the fonts first.
  zog::text::testing::TestFonts fonts_;
  std::shared_ptr<zog::draw::SystemTextProvider> provider_;
};

// A url() background of a view element is drawn from the package's own files, in tiles of the image's size
// from the box's corner, clipped to the box; a source that leaves the package draws nothing.
TEST_F(ViewWalkTest, UrlBackgroundLayersTileThePackagesImageOverTheBox) {
  const base::testing::TempDir dir;
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'/>";
  const auto image = dir.write("pkg/pic.svg", svg);
  (void)dir.write("outside.svg", svg);
  ViewSceneState scene;
  // The package root is a subdirectory of the temporary directory, and the second picture lies
  // beside it. That file does exist, so its absence from the painting comes from the limit on
  // where sources may lie and not from a failed read.
  scene.images.package_root = dir.path() / "pkg";
  const auto resolved = resolve_image_source(scene.images, "pic.svg");
  ASSERT_EQ(resolved, image.string());
  // The tile size comes from the width and height written in the SVG. The test stops here if it
  // differs, as the tile positions below are computed from 20 by 10.
  ASSERT_EQ(image_intrinsic_size(*resolved), (zog::draw::Vec2{20, 10}));
  ir::IrViewDocument view;
  view.root = "b";
  view.nodes.push_back(view_node("b", ir::ViewNodeKind::Box));
  view.nodes[0].computed_style.background_image = {css::BackgroundImage::of_url("pic.svg"),
                                                   css::BackgroundImage::of_url("../outside.svg")};
  // No layout pass runs in this test, so the box that painting reads for the element is entered by
  // hand. An offset of 5 also shows that the tiles start at the box's corner and not at the
  // origin.
  scene.view_layout_boxes["b"] = ViewLayoutBox{.x = 5, .y = 5, .width = 50, .height = 20};
  zog::draw::Painter painter(1, 100, 100);
  const ir::DataDocument data;
  ElementPaintContext context(scene, painter, data, view, *provider_, {0, 0, 100, 100});
  ASSERT_TRUE(paint_element(context, "b", 0));
  std::vector<PaintRect> tiles;
  for (const zog::draw::ImageRecord& drawn : painter.images) {
    EXPECT_EQ(drawn.path, image);
    // The clip travels with each recorded image. It matters for the last column, whose tiles reach
    // from 45 to 65 while the box ends at 55.
    EXPECT_EQ(drawn.device_clip, (PaintRect{5, 5, 50, 20})) << "the tiles are clipped to the box";
    tiles.push_back(drawn.rect);
  }
  // Tiles are laid row by row: 50 / 20 needs three columns, the last one cut, and 20 / 10 needs
  // exactly two rows. An exact comparison also rules out any tile from the second layer, which
  // names the file outside the package.
  const std::vector<PaintRect> expected{{5, 5, 20, 10},  {25, 5, 20, 10},  {45, 5, 20, 10},
                                        {5, 15, 20, 10}, {25, 15, 20, 10}, {45, 15, 20, 10}};
  EXPECT_EQ(tiles, expected);
}

// A package's entry view: its root box is as wide as the viewport and paints its background over its box (as high
// as its style says).
TEST_F(ViewWalkTest, TheEntryViewsRootSpansTheViewportWidth) {
  const base::testing::TempDir dir;
  // The manifest is the starting point: its entrypoint names the data document and the view file,
  // both relative to the package directory. All three files must be there before the package is
  // loaded.
  dir.write("pkg/MORVA.MANIFEST.json",
            R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", "data": "d.json", "view": "v.plov"}})");
  dir.write("pkg/d.json", R"({"document_id": "app", "nodes": [], "bindings": []})");
  dir.write("pkg/v.plov", R"({"view_id": "main", "root": "root", "nodes": [{"id": "root", "type": "box", )"
                          R"("computed_style": {"background_color": "#336699", "height": {"length": {"px": 120}}}}]})");
  auto loaded = load_entry_view(dir.path() / "pkg");
  ASSERT_TRUE(loaded) << loaded.error().render();
  ViewSceneState scene;
  const zog::draw::Painter painter = paint(scene, *loaded);
  ASSERT_TRUE(scene.view_layout_boxes.contains("root"));
  // The root's style sets a height but no width, so the 400 can come from nothing but the
  // viewport, while the 120 in the fill below is the style's own.
  const ViewLayoutBox& root = scene.view_layout_boxes.at("root");
  EXPECT_EQ(root.width, 400);
  // The frame may hold other commands too, so the test looks for one fill with exactly this
  // rectangle instead of relying on its position in the list.
  EXPECT_TRUE(std::ranges::any_of(painter.commands, [](const auto& command) {
    const auto* fill = std::get_if<zog::draw::FillRect>(&command);
    return fill && fill->rect == PaintRect{0, 0, 400, 120};
  }));
  EXPECT_FALSE(load_entry_view(dir.path() / "none")) << "no package there";
}

TEST_F(ViewWalkTest, FixturePackageLaysOut) {
  auto loaded = load_view_package(MORVA_VIEW_PACKAGE, "main");
  ASSERT_TRUE(loaded) << loaded.error().message();
  ViewSceneState scene;
  (void)paint(scene, *loaded);
  // This is the label rule again, seen through a loaded package: the five letters of "Hello" give
  // 44 + 40 + 8 = 92. The label itself is checked further down through the toggle's state.
  EXPECT_FLOAT_EQ(scene.view_layout_boxes.at("toggle").width, 92);
  EXPECT_FLOAT_EQ(scene.view_layout_boxes.at("toggle").height, 20);
  EXPECT_FLOAT_EQ(scene.view_layout_boxes.at("dialog").height, 0);
  EXPECT_EQ(scene.view_resolved_styles.at("caption").display, css::Display::Inline);
  // The exact width depends on the font's metrics, so the test asks just for a width that an
  // unmeasured text would not have.
  EXPECT_GT(scene.view_layout_boxes.at("caption").width, 20);  // "Settings" measured
  // The toggle's track and knob follow its laid-out box.
  const auto& box = scene.view_layout_boxes.at("toggle");
  // The control's state is filled in while painting, from the box that layout gave it. Its track
  // is 40 wide although the box is 92, the rest being room for the label.
  EXPECT_EQ(scene.toggle_states.at("toggle").rect, (PaintRect{box.x, box.y, 40, 20}));
  EXPECT_EQ(scene.toggle_states.at("toggle").label, "Hello");

  // A view id the package does not have is an error to the caller, not an empty view.
  EXPECT_FALSE(load_view_package(MORVA_VIEW_PACKAGE, "missing"));
}

TEST_F(ViewWalkTest, AnimationDebugLinesOncePerView) {
  auto loaded = load_view_package(MORVA_VIEW_PACKAGE, "main");
  ASSERT_TRUE(loaded) << loaded.error().message();
  // The switch reads its value without regard to case, but not every word for yes turns it on:
  // "TRUE" does and "yes" does not.
  for (const char* value : {"TRUE", "yes"}) {
    ::setenv("MORVA_ANIM_DEBUG", value, 1);
    // Each value gets a fresh scene, since the line is tied to the first frame of a view in a
    // scene; a reused one would stay silent whatever the variable says. Two frames are then
    // painted to show that the second adds nothing.
    ViewSceneState scene;
    ::testing::internal::CaptureStderr();
    (void)paint(scene, *loaded);
    (void)paint(scene, *loaded);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The whole of the captured output is compared, so a second registration line or any other
    // message on standard error would fail here as well.
    EXPECT_EQ(printed, std::string(value) == "TRUE" ? "Registered animation 'fade' from ViewDocument\n" : "")
        << value;
  }
  ::unsetenv("MORVA_ANIM_DEBUG");
}

// A node whose style plays an animation the view registered starts it once, on the scene engine, and is painted
// with its values as the engine moves on.
TEST_F(ViewWalkTest, AutoplayStartsANodesAnimationOnceAndItsValuesArePainted) {
  // Its node n1 plays "fade", an opacity from 0 to 1 in a linear second.
  auto loaded = load_entry_view(MORVA_AUTOPLAY_PACKAGE);
  ASSERT_TRUE(loaded) << loaded.error().render();
  ::setenv("MORVA_ANIM_DEBUG", "1", 1);
  ViewSceneState scene;
  ::testing::internal::CaptureStderr();
  (void)paint(scene, *loaded);
  (void)paint(scene, *loaded);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ::unsetenv("MORVA_ANIM_DEBUG");
  // The text stops right before the id's value, which the test does not want to depend on.
  const std::string started = "Started autoplay animation 'fade' on node 'n1' (id=";
  EXPECT_NE(printed.find(started), std::string::npos) << printed;
  // The first and the last occurrence lie at the same place just when there is a single one, so a
  // restart on the second frame would be noticed.
  EXPECT_EQ(printed.find(started), printed.rfind(started)) << "started once: " << printed;
  // The engine is moved by hand, in milliseconds, so the result does not hang on the real clock:
  // 250 ms into a linear second from 0 to 1 is an opacity of 0.25.
  scene.scene_engine.advance(250);
  const zog::draw::Painter painter = paint(scene, *loaded);
  // Opacity is painted as a group pushed around the node, so the test looks for that group's
  // value, with a small tolerance for the float arithmetic.
  EXPECT_TRUE(std::ranges::any_of(painter.commands, [](const auto& command) {
    const auto* group = std::get_if<zog::draw::PushOpacity>(&command);
    return group && std::fabs(group->opacity - 0.25f) < 1e-4f;
  })) << "the node is painted at the animation's opacity";
}

// Nodes added in place (a repeat's copies) give the view a new structure key but keep its running animations.
TEST_F(ViewWalkTest, NodesAddedInPlaceKeepTheRunningAnimations) {
  auto loaded = load_entry_view(MORVA_AUTOPLAY_PACKAGE);
  ASSERT_TRUE(loaded) << loaded.error().render();
  ViewSceneState scene;
  (void)paint(scene, *loaded);
  // A quarter of the animation passes before the change, so that a kept animation (0.25) and a
  // restarted one (0) give different pictures afterwards.
  scene.scene_engine.advance(250);
  const auto structure = scene.structure_view_key;
  // The node is added to the loaded document itself. No parent names it as a child, so it changes
  // the view's structure without adding anything to the tree below the root.
  loaded->package.view_documents.at(loaded->view_key).nodes.push_back(view_node("copy__0", ir::ViewNodeKind::Box));
  // Whoever edits a document in place raises the revision after the edit; the next frame is then
  // painted under a new structure key, as the comparison below shows.
  ++scene.view_revision;
  const zog::draw::Painter painter = paint(scene, *loaded);
  EXPECT_NE(scene.structure_view_key, structure);
  // The engine did not move between the two frames, so the opacity must be exactly where the 250
  // ms left it.
  EXPECT_TRUE(std::ranges::any_of(painter.commands, [](const auto& command) {
    const auto* group = std::get_if<zog::draw::PushOpacity>(&command);
    return group && std::fabs(group->opacity - 0.25f) < 1e-4f;
  })) << "the animation goes on where it was";
}

TEST_F(ViewWalkTest, ScrollContainerTranslatesItsChildrenAndFades) {
  ir::IrViewDocument view;
  view.root = "root";
  ir::IrViewNode list = view_node("list", ir::ViewNodeKind::Box, {"item"});
  // The item is 300 px high in a 100 px container, which leaves 200 px to scroll. The offset of 40
  // set later is well inside that range and is not cut.
  list.computed_style.height = css::LengthPercentageAuto::px(100);
  list.computed_style.overflow = {css::OverflowKind::Auto, css::OverflowKind::Auto};
  ir::IrViewNode item = view_node("item", ir::ViewNodeKind::Box);
  item.computed_style.height = css::LengthPercentageAuto::px(300);
  item.computed_style.background_color = css::Color::rgba(255, 0, 0);
  view.nodes = {view_node("root", ir::ViewNodeKind::Box, {"list"}), list, item};
  ViewSceneState scene;
  zog::draw::Painter first(1, 400, 300);
  // The first frame is needed before anything can be scrolled: it creates the container's scroll
  // state and measures its content height. The offset is set on that state afterwards and takes
  // effect in the second frame.
  ASSERT_TRUE(paint_styled_tree(scene, first, {}, view, 400, 300, 0, 0, *provider_));
  ViewScrollState& state = scene.view_scroll_states.at("list");
  EXPECT_FLOAT_EQ(state.scroll.content_height, 300);
  state.scroll.set_offset(0, 40);

  zog::draw::Painter second(1, 400, 300);
  ASSERT_TRUE(paint_styled_tree(scene, second, {}, view, 400, 300, 0, 0, *provider_));
  // The item's red background is recorded under the container's scroll translation.
  std::optional<float> item_shift;
  // Each fill records the transform in force when it was painted, and f is its vertical shift. The
  // optional stays empty when no red fill is found, so a box that was not painted is not mistaken
  // for one that was not moved.
  for (const auto& command : second.commands) {
    const auto* fill = std::get_if<zog::draw::FillRect>(&command);
    const auto* brush = fill ? std::get_if<zog::draw::SolidBrush>(&fill->brush) : nullptr;
    if (brush && brush->color.r > 0.9f && brush->color.g < 0.1f) item_shift = fill->transform.f;
  }
  EXPECT_EQ(item_shift, -40.0f);
  EXPECT_FALSE(scene.view_scroll_states.contains("root"));  // the root never scrolls

  // The bar is still full one second after the last scroll, half gone at 1.65 s and invisible at
  // 1.8 s, which fits a linear fade that starts at 1.5 s. With the first argument true it stays
  // full however long ago the scroll was.
  EXPECT_FLOAT_EQ(scrollbar_fade(false, 1.0), 1);
  EXPECT_NEAR(scrollbar_fade(false, 1.65), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(scrollbar_fade(false, 1.8), 0);
  EXPECT_FLOAT_EQ(scrollbar_fade(true, 10), 1);
}

// Whether the painter recorded a solid fill of (about) pure red.
bool painted_red(const zog::draw::Painter& painter) {
  // Looks at plain and rounded fills alike, since a background may be painted as either. A
  // gradient has no solid brush and is passed over. The limits of 0.9 and 0.1 leave room for float
  // colour channels.
  for (const auto& command : painter.commands) {
    const zog::draw::Brush* brush = nullptr;
    if (const auto* fill = std::get_if<zog::draw::FillRect>(&command)) brush = &fill->brush;
    if (const auto* fill = std::get_if<zog::draw::FillRoundedRect>(&command)) brush = &fill->brush;
    const auto* solid = brush ? std::get_if<zog::draw::SolidBrush>(brush) : nullptr;
    if (solid && solid->color.r > 0.9f && solid->color.g < 0.1f && solid->color.b < 0.1f) return true;
  }
  return false;
}

TEST_F(ViewWalkTest, CullingTransformsAndClosedDialogs) {
  // A red box 3000 px below a 300 px viewport: culled, unless it is rotated.
  const auto far_box = [](std::optional<css::AngleUnit> rotate) {
    // The view is built anew for each case and differs in the rotation alone, so a difference in
    // the painting can come from nothing else.
    ir::IrViewDocument view;
    view.root = "root";
    ir::IrViewNode box = view_node("far", ir::ViewNodeKind::Box);
    box.computed_style.margin.top = css::LengthPercentageAuto::px(3000);
    box.computed_style.height = css::LengthPercentageAuto::px(50);
    box.computed_style.background_color = css::Color::rgba(255, 0, 0);
    box.computed_style.rotate = rotate;
    // The wrapper's padding keeps the box's margin from collapsing through the root.
    ir::IrViewNode wrap = view_node("wrap", ir::ViewNodeKind::Box, {"far"});
    // These paddings also set the numbers checked below: the left one gives x = 10, and the top
    // one is added to the box's margin, 1 + 3000 = 3001.
    wrap.computed_style.padding.top = css::LengthPercentage::px(1);
    wrap.computed_style.padding.left = css::LengthPercentage::px(10);
    view.nodes = {view_node("root", ir::ViewNodeKind::Box, {"wrap"}), wrap, box};
    return view;
  };
  // The unrotated box lies wholly below the 300 px viewport and is skipped. The rotated one is
  // painted even though its layout box is just as far away, because that box no longer tells where
  // a transformed element ends up.
  for (const bool rotated : {false, true}) {
    ViewSceneState scene;
    zog::draw::Painter painter(1, 400, 300);
    const auto view = far_box(rotated ? std::optional(css::AngleUnit::deg(45)) : std::nullopt);
    ASSERT_TRUE(paint_styled_tree(scene, painter, {}, view, 400, 300, 0, 0, *provider_));
    EXPECT_EQ(painted_red(painter), rotated);
    // Boxes are in view coordinates: the wrapper's padding moves its child.
    EXPECT_FLOAT_EQ(scene.view_layout_boxes.at("far").x, 10);
    // The layout box is the same in both cases: culling leaves it in the scene, and a rotation
    // does not change it, as it acts on the painting alone.
    EXPECT_FLOAT_EQ(scene.view_layout_boxes.at("far").y, 3001);
    EXPECT_EQ(painter.transforms.size(), 1u);  // every transform pushed was popped
  }

  // A closed dialog paints neither itself nor its children; open, both.
  ir::IrViewDocument view;
  view.root = "root";
  ir::IrViewNode child = view_node("inside", ir::ViewNodeKind::Box);
  child.computed_style.height = css::LengthPercentageAuto::px(40);
  child.computed_style.background_color = css::Color::rgba(255, 0, 0);
  // The red box is the dialog's child and not the dialog itself, so painted red tells whether the
  // walk went down into the dialog.
  view.nodes = {view_node("root", ir::ViewNodeKind::Box, {"dialog"}),
                view_node("dialog", ir::ViewNodeKind::Confirm, {"inside"}), child};
  ViewSceneState scene;
  zog::draw::Painter closed(1, 400, 300);
  ASSERT_TRUE(paint_styled_tree(scene, closed, {}, view, 400, 300, 0, 0, *provider_));
  EXPECT_FALSE(painted_red(closed));
  EXPECT_FALSE(scene.view_hit_regions.contains("dialog"));
  // A dialog is open while its id is on the overlay stack. Nothing else changes between the two
  // frames; the same scene and the same document are painted again.
  scene.overlay_stack.push_back("dialog");
  zog::draw::Painter open(1, 400, 300);
  ASSERT_TRUE(paint_styled_tree(scene, open, {}, view, 400, 300, 0, 0, *provider_));
  EXPECT_TRUE(painted_red(open));
  // The backdrop of an open dialog has a hit key of its own, made from a prefix and the dialog's
  // id. It is one of the keys that close_modal_for_key takes apart again when it is pressed.
  EXPECT_TRUE(scene.hit_ids.ids_by_key.contains("__scrim__dialog"));
}

// ---- 3D canvases.

TEST(ViewCanvas3dWidget, RequestFromAttributes) {
  using Attrs = std::unordered_map<std::string, ir::AttrValue>;
  // Turns one set of attributes into a request with a fixed key and rectangle, so that each
  // expectation below shows the effect of the attributes alone.
  const auto request_of = [](Attrs attrs) {
    ir::IrViewNode node = view_node("scene", ir::ViewNodeKind::Canvas3D);
    node.attrs = std::move(attrs);
    return canvas3d_request(node, {5, 6, 320, 240});
  };
  // With no attributes at all, key and rectangle come from the node and its box, and the rest are
  // the defaults. The cases further down rely on these: a value of the wrong type is expected to
  // fall back to exactly these numbers.
  const Canvas3dRequest plain = request_of({});
  EXPECT_EQ(plain.key, "scene");
  EXPECT_FLOAT_EQ(plain.rect.width, 320);
  EXPECT_FLOAT_EQ(plain.rect.y, 6);
  EXPECT_EQ(plain.camera_position, (std::array<float, 3>{0, 5, 10}));
  EXPECT_EQ(plain.camera_target, (std::array<float, 3>{0, 0, 0}));
  EXPECT_FLOAT_EQ(plain.fov, 45);
  EXPECT_FLOAT_EQ(plain.near, 0.1f);
  EXPECT_FLOAT_EQ(plain.far, 1000);
  EXPECT_FLOAT_EQ(plain.auto_rotate, 0);
  EXPECT_TRUE(plain.orbit && plain.pan && plain.zoom && plain.data_source_reconnect);
  EXPECT_FALSE(plain.orthographic || plain.objects_json || plain.data_source_url || plain.environment_json);

  // Two numbers are no vector, and a piece that is not a number is skipped.
  EXPECT_EQ(request_of({{"camera_position", std::string("1, 2")}}).camera_position, (std::array<float, 3>{0, 0, 0}));
  // The "x" is skipped and the fourth number is dropped, which leaves 1, 2, 3. These are the same
  // rules parse_vec3 follows.
  EXPECT_EQ(request_of({{"camera_target", std::string("1, x, 2, 3, 4")}}).camera_target,
            (std::array<float, 3>{1, 2, 3}));
  // A vector that is not a text, and a number that is a text, keep their defaults.
  EXPECT_EQ(request_of({{"camera_position", std::int64_t{3}}}).camera_position, (std::array<float, 3>{0, 5, 10}));
  EXPECT_FLOAT_EQ(request_of({{"camera_fov", std::string("60")}}).fov, 45);
  // Integer and floating attributes are both taken as numbers, 60 here and 12.5 for the rotation
  // below; just the text form is refused.
  EXPECT_FLOAT_EQ(request_of({{"camera_fov", std::int64_t{60}}}).fov, 60);
  EXPECT_FLOAT_EQ(request_of({{"interaction_auto_rotate", 12.5}}).auto_rotate, 12.5f);
  // The kind is compared as a whole word without regard to case. A shortened word does not match
  // and leaves the camera in its default perspective mode.
  EXPECT_TRUE(request_of({{"camera_kind", std::string("ORTHOGRAPHIC")}}).orthographic);
  EXPECT_FALSE(request_of({{"camera_kind", std::string("ortho")}}).orthographic);
  // A text is not a flag.
  const Canvas3dRequest flags = request_of({{"interaction_orbit", false}, {"interaction_pan", std::string("false")}});
  EXPECT_FALSE(flags.orbit);
  EXPECT_TRUE(flags.pan);
  // The reconnect flag is read only with a URL.
  EXPECT_TRUE(request_of({{"data_source_reconnect", false}}).data_source_reconnect);
  const Canvas3dRequest fed =
      request_of({{"data_source_url", std::string("ws://127.0.0.1:9/scene")}, {"data_source_reconnect", false}});
  EXPECT_EQ(fed.data_source_url, "ws://127.0.0.1:9/scene");
  EXPECT_FALSE(fed.data_source_reconnect);
  // The JSON texts go on unread, even when they would not read.
  EXPECT_EQ(request_of({{"objects_json", std::string("[{")}}).objects_json, "[{");
}

TEST_F(ViewWalkTest, Canvas3dQueuesARequestAndDrawsItsPictureUnlessClippedAway) {
  // Two canvases with one id: two requests with one key, both drawing the same picture.
  ir::IrViewDocument view;
  view.root = "root";
  ir::IrViewNode canvas = view_node("scene", ir::ViewNodeKind::Canvas3D);
  canvas.computed_style.display = css::Display::Block;
  canvas.computed_style.height = css::LengthPercentageAuto::px(100);
  // The root names the same child twice, while the document holds the node once. The walk visits
  // it once for each mention.
  view.nodes = {view_node("root", ir::ViewNodeKind::Box, {"scene", "scene"}), canvas};
  ViewSceneState scene;
  zog::draw::Painter painter(1, 400, 300);
  ASSERT_TRUE(paint_styled_tree(scene, painter, {}, view, 400, 300, 0, 0, *provider_));
  // Requests are queued for each visit and not merged by key, so whoever serves them must cope
  // with the same key twice in a frame.
  ASSERT_EQ(scene.canvas3d_requests.size(), 2u);
  EXPECT_EQ(scene.canvas3d_requests[1].key, "scene");
  EXPECT_FLOAT_EQ(scene.canvas3d_requests[0].rect.height, 100);
  std::vector<zog::draw::CompositeTexture> slots;
  for (const auto& command : painter.commands) {
    if (const auto* slot = std::get_if<zog::draw::CompositeTexture>(&command)) slots.push_back(*slot);
  }
  ASSERT_EQ(slots.size(), 2u);
  // The texture id is computed from the key alone. That is how a picture rendered for the request
  // finds its slot in the 2D painting, and why both slots show the same one.
  EXPECT_EQ(slots[0].texture_id, canvas3d_image_id("scene"));
  EXPECT_EQ(slots[1].texture_id, slots[0].texture_id);
  EXPECT_FLOAT_EQ(slots[0].rect.width, 300);  // a canvas's default width
  EXPECT_TRUE(scene.hit_ids.ids_by_key.contains("scene"));

  // Outside the clip: the request, but no picture.
  ViewSceneState clipped_scene;
  zog::draw::Painter clipped(1, 400, 300);
  // The clip covers the first 10 by 10 px and the widget starts at (50, 50), so they do not
  // overlap and nothing of the canvas could be seen.
  clipped.push_clip_rect({0, 0, 10, 10});
  ElementPaintContext context(clipped_scene, clipped, {}, view, *provider_, {0, 0, 400, 300});
  (void)paint_widget(context, canvas, canvas.computed_style, {50, 50, 20, 20}, {50, 50, 20, 20}, 0);
  // The request goes out even for a canvas that is clipped away; the clip decides just about the
  // slot in the 2D painting.
  EXPECT_EQ(clipped_scene.canvas3d_requests.size(), 1u);
  EXPECT_TRUE(std::ranges::none_of(clipped.commands, [](const zog::draw::DrawCmd& command) {
    return std::holds_alternative<zog::draw::CompositeTexture>(command);
  }));
}

TEST(ViewCanvas3dWidget, ImageIdOfTheKey) {
  // SipHash-1-3 of "canvas3d_" + key and one 0xFF byte, kept below the keys the 2D renderer forgets every frame.
  const std::uint64_t id = canvas3d_image_id("c1");
  // The mask clears the top four bits, so the largest possible id is 0x0FFFFFFFFFFFFFFF, well
  // under the bound checked next. The 0xFF escape must stay at the end of the literal: a hex
  // escape swallows every hex digit that follows it.
  EXPECT_EQ(id, base::siphash13(std::string("canvas3d_c1\xFF")) & 0x0FFF'FFFF'FFFF'FFFFull);
  EXPECT_LT(id, 0x7000'0000'0000'0000ull);
  EXPECT_NE(id, canvas3d_image_id("c2"));
}

TEST(ViewWalk, PageScrollbarGeometry) {
  EXPECT_FALSE(view_scrollbar_geometry(0, 300, 400, 300));  // nothing overflows
  EXPECT_FALSE(view_scrollbar_geometry(0, 900, 6, 300));    // too narrow
  // The arguments are the scroll offset, the content height and the viewport's width and height.
  // The content of 900 can move by 600, so an offset of 300 is half way.
  const auto bars = view_scrollbar_geometry(300, 900, 400, 300);
  ASSERT_TRUE(bars);
  // The track is 6 px wide at the right edge, 400 - 6 = 394, with 4 px free above and below: 300 -
  // 8 = 292.
  EXPECT_EQ(bars->first, (PaintRect{394, 4, 6, 292}));
  // The thumb is a third of the track, half way down its travel.
  EXPECT_NEAR(bars->second.height, 292.0f / 3, 1e-3f);
  // The thumb's travel is the track less the thumb itself, about 292 - 97.33 = 194.67, so half way
  // puts its top at 4 + 97.33. Measured against the whole track it would run past the end.
  EXPECT_NEAR(bars->second.y, 4 + 0.5f * (292 - 292.0f / 3), 1e-3f);
}

// ---- Element painting's geometry.

TEST(ViewElementPaint, LegendColourAndFieldsetGap) {
  // Here alpha is a whole number from 0 to 255, unlike the fraction that parse_color_attr takes.
  // The 0.5 in the next line is therefore not half but unreadable, and the colour becomes opaque.
  EXPECT_EQ(parse_legend_color("rgba(255, 0, 0, 128)"), rgba(255, 0, 0, 128));
  EXPECT_EQ(parse_legend_color("rgba(255,0,0,0.5)"), rgba(255, 0, 0, 255));
  EXPECT_EQ(parse_legend_color("255,0,0,255"), rgba(255, 0, 0, 255));
  // Three channels are not enough: the fourth is required, and without it the whole colour falls
  // back to opaque black, as for a missing attribute.
  EXPECT_EQ(parse_legend_color("rgba(1,2,3)"), rgba(0, 0, 0, 255));
  EXPECT_EQ(parse_legend_color(std::nullopt), rgba(0, 0, 0, 255));

  // The top edge of a fieldset with a 100 px legend comes in two pieces. The first is 10 px long
  // and the second starts 122 px from the left, which leaves a gap of 112: the legend and 12 px
  // around it. The second piece still ends at the box's right edge, 132 + 178 = 310.
  const auto pieces = fieldset_border_rects({10, 20, 300, 100}, 2, 100, true);
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], (PaintRect{10, 20, 10, 2}));   // up to x + 10
  EXPECT_EQ(pieces[1], (PaintRect{132, 20, 178, 2}));  // from x + 122
  // Without a legend the top edge is one unbroken piece over the full width.
  EXPECT_EQ(fieldset_border_rects({0, 0, 50, 50}, 2, 0, false)[0], (PaintRect{0, 0, 50, 2}));
}

TEST(ViewElementPaint, ContentExtentAndTransformsToPop) {
  std::unordered_map<std::string, ViewLayoutBox> boxes;
  boxes["a"] = ViewLayoutBox{.x = 100, .y = 0, .width = 200, .height = 50};
  boxes["fixed"] = ViewLayoutBox{.x = 0, .y = 0, .width = 900, .height = 900};
  ir::IrViewNode a = view_node("a", ir::ViewNodeKind::Box);
  ir::IrViewNode fixed = view_node("fixed", ir::ViewNodeKind::Box);
  fixed.computed_style.position = css::PositionKind::Fixed;
  // The index holds pointers to the two local nodes, so the nodes must stay where they are for as
  // long as the index is used.
  std::unordered_map<std::string, const ir::IrViewNode*> index{{"a", &a}, {"fixed", &fixed}};
  float right = 0;
  float bottom = 0;
  // Extents are measured from the container's origin, here (120, 0): the box ends at 100 + 200 =
  // 300, which is 180 from there. The running maxima are passed by reference and carried into the
  // next call.
  accumulate_content_extent(a, index, std::nullopt, 120, 0, right, bottom, boxes);
  // The fixed box is far larger and would raise the right extent to 780 and the bottom to 900. It
  // does not belong to the scrolled content, so both values stay as they were.
  accumulate_content_extent(fixed, index, std::nullopt, 120, 0, right, bottom, boxes);
  EXPECT_FLOAT_EQ(right, 180);
  EXPECT_FLOAT_EQ(bottom, 50);

  css::ComputedStyle style;
  // Popping is worked out from the style alone. Seven entries exist after the pushes, the root and
  // six more, and two are left, so this style stands for five pops. The number has to match what
  // painting pushes for the same style, or everything painted afterwards would be shifted.
  style.transform = {css::TransformFunction::scale(2, 2), css::TransformFunction::rotate(css::AngleUnit::deg(10))};
  style.rotate = css::AngleUnit::deg(45);
  zog::draw::Painter painter(1, 10, 10);
  for (int i = 0; i < 6; ++i) painter.push_transform({1, 0, 0, 1, 1, 0});
  pop_element_transforms(painter, style);
  EXPECT_EQ(painter.transforms.size(), 2u);  // the root entry and the one push left
}

// ---- Widget geometry and hit ids.

TEST(ViewWidgetGeometry, ControlsAndDialog) {
  // The track is 40 px wide however wide the control is, and narrower when the control is, as the
  // 30 px one below shows. The knob keeps 2 px to the track on each side: 20 - 4 = 16 in size, at
  // 10 + 2 when off and at 10 + 40 - 2 - 16 = 32 when on.
  const PaintRect track = toggle_track({10, 5, 100, 20});
  EXPECT_EQ(track, (PaintRect{10, 5, 40, 20}));
  EXPECT_EQ(toggle_knob(track, false), (PaintRect{12, 7, 16, 16}));
  EXPECT_EQ(toggle_knob(track, true), (PaintRect{32, 7, 16, 16}));
  EXPECT_FLOAT_EQ(toggle_track({0, 0, 30, 20}).width, 30);
  EXPECT_EQ(checkbox_inner_square(checkbox_box({0, 0, 20, 20})), (PaintRect{2, 2, 16, 16}));
  // The box is a square with the control's height as its side, so a wide control leaves the rest
  // of its width to the label.
  EXPECT_EQ(checkbox_box({0, 0, 100, 24}), (PaintRect{0, 0, 24, 24}));
  // The chevron sits 34 px left of the control's right edge. In a control 30 px wide that would be
  // at -4, and half the width, 15, is used instead.
  EXPECT_FLOAT_EQ(select_chevron_x({0, 0, 200, 40}, 14, 14), 166);
  EXPECT_FLOAT_EQ(select_chevron_x({0, 0, 30, 40}, 14, 14), 15);
  EXPECT_FLOAT_EQ(file_button_rect({0, 0, 400, 30}, "Choose File", false, 14).width, 106.5f);
  EXPECT_FLOAT_EQ(file_button_rect({0, 0, 120, 30}, "Choose File", false, 14).width, 60);  // narrow: half
  // Ten characters, the three dots included, fill the 70 px, which fits an estimate of 7 px each.
  // At 21 px there would be room for nothing but the dots, and the name is then returned whole.
  EXPECT_EQ(fit_file_names("holiday-photos-2024.png", 70), "holiday...");
  EXPECT_EQ(fit_file_names("holiday-photos-2024.png", 21), "holiday-photos-2024.png");
  // File names are shown without their directories, with the backslash taken as a separator too,
  // and joined by a comma and a blank.
  EXPECT_EQ(file_names_text({"C:\\a\\x.png", "C:\\b\\y.txt"}, true), "x.png, y.txt");

  // The card takes its width from the dialog's box, but its position from the viewport; the box's
  // own y of 500 has no effect. Its height is the measured 150 plus 16, so it is centred at (1000
  // - 400) / 2 = 300 and (800 - 166) / 2 = 317.
  const PaintRect card = modal_card_rect({0, 0, 1000, 800}, {0, 500, 400, 0}, 150.0f, 16);
  EXPECT_EQ(card, (PaintRect{300, 317, 400, 166}));
  // Without a measured content height the box's own 60 px are used, and they are raised to a least
  // height of 120.
  EXPECT_FLOAT_EQ(modal_card_rect({0, 0, 1000, 800}, {0, 0, 400, 60}, std::nullopt, 0).height, 120);
  // In a viewport narrower than the card, 32 px of it stay free in all: 300 - 32 = 268.
  EXPECT_FLOAT_EQ(modal_card_rect({0, 0, 300, 800}, {0, 0, 400, 60}, std::nullopt, 0).width, 268);
  EXPECT_EQ(kScrimOrder, 9500);
}

// A view's date picker is the web date control's picker: kept per element, and while open its panel is part of the
// element's hit area, above the control or below it as the room allows.
TEST_F(ViewWalkTest, DatePickerWidgetKeepsItsPickerAndHitsItsOpenPanel) {
  ViewSceneState scene;
  zog::draw::Painter painter(1.0f, 400, 300);
  const ir::DataDocument data;
  const ir::IrViewDocument view;
  ElementPaintContext context(scene, painter, data, view, *provider_, {0, 0, 400, 300});
  const ir::IrViewNode node = view_node("d", ir::ViewNodeKind::DatePicker);
  // Reads the hit rectangles out of the recorded commands. It sees whatever the painter holds at
  // the moment of the call, so the commands are cleared before the second painting below.
  const auto hit_rects = [&] {
    std::vector<PaintRect> rects;
    for (const auto& command : painter.commands) {
      if (const auto* hit = std::get_if<zog::draw::HitRect>(&command)) rects.push_back(hit->rect);
    }
    return rects;
  };
  (void)paint_widget(context, node, node.computed_style, {20, 30, 200, 36}, {20, 30, 200, 36}, 5);
  // The picker's state is created by the first painting, under the element's id. The reference
  // taken next stays in use through the second painting and the clicks, which work on the same
  // entry.
  ASSERT_TRUE(scene.date_input_states.contains("d"));
  DatePicker& picker = scene.date_input_states.at("d");
  EXPECT_EQ(picker.rect, (std::array<float, 4>{20, 30, 200, 36}));
  EXPECT_EQ(hit_rects(), (std::vector<PaintRect>{{20, 30, 200, 36}}));
  EXPECT_EQ(control_popup_rect(picker), std::nullopt);

  picker.open = true;
  // Each mode has a panel height of its own. The panel starts 4 px below the control, 30 + 36 + 4
  // = 70, at the control's left edge, and its width of 280 does not follow the control's 200.
  const std::pair<DatePickerMode, float> heights[] = {
      {DatePickerMode::Day, 334}, {DatePickerMode::Month, 280}, {DatePickerMode::Year, 240}};
  for (const auto& [mode, height] : heights) {
    picker.mode = mode;
    EXPECT_EQ(control_popup_rect(picker), (PaintRect{20, 70, 280, height}));
  }
  picker.mode = DatePickerMode::Day;
  painter.commands.clear();
  (void)paint_widget(context, node, node.computed_style, {20, 30, 200, 36}, {20, 30, 200, 36}, 5);
  EXPECT_EQ(hit_rects(), (std::vector<PaintRect>{{20, 30, 200, 36}, {20, 70, 280, 334}}));
  // A press on the field closes the picker and another opens it; a press beside it is not the picker's.
  ClickEvent click;
  click.button = MouseButton::Left;
  click.x = 30;
  click.y = 40;
  // handle_mouse_click returns false when the widget took the press and true when the press was
  // not its own. The tests further down rely on the same meaning.
  EXPECT_FALSE(handle_mouse_click(scene, "d", click));
  EXPECT_FALSE(picker.open);
  EXPECT_FALSE(handle_mouse_click(scene, "d", click));
  EXPECT_TRUE(picker.open);
  // At (300, 40) the press is right of the field, which ends at 220, and above the panel, which
  // starts at y = 70. The open panel stays open, since the picker leaves such a press alone.
  click.x = 300;
  EXPECT_TRUE(handle_mouse_click(scene, "d", click));
  EXPECT_TRUE(picker.open);
  // A press on a day of the open panel chooses it and closes the panel.
  picker.view_year = 2025;
  picker.view_month = 3;  // starts on a Saturday: the 1st is in the first row's last cell
  // The point is built from the panel's corner: 15 px of inset, six columns of 36 px and 17 px
  // into the seventh cell, then 76 px down to the first row and 17 px into it.
  click.x = 20 + 15 + 36 * 6 + 17;
  click.y = 70 + 76 + 17;
  EXPECT_FALSE(handle_mouse_click(scene, "d", click));
  EXPECT_FALSE(picker.open);
  // The label puts the day first, so this is the first of March.
  EXPECT_EQ(picker.label, "01/03/2025");
  picker.open = true;
  // Near the bottom of a 500 px viewport the panel opens upwards.
  picker.viewport_height = 500;
  // Below the field the panel would reach from 440 to 774, past the viewport's 500. Above it, 400
  // - 4 - 334 = 62 leaves enough room.
  picker.rect = {20, 400, 200, 36};
  EXPECT_EQ(control_popup_rect(picker), (PaintRect{20, 62, 280, 334}));
}

// Keys whose hash's upper 32 bits are at most 10000 all want the id 10000.
std::string low_hash_key(std::uint64_t& counter) {
  // Tries numbered keys until one has a small enough hash. About one key in 430,000 qualifies,
  // since 10,001 of the 2^32 possible values do, so a call hashes a good many of them. The counter
  // is the caller's and is moved past the key that was found, so the next call returns a different
  // one.
  for (;; ++counter) {
    std::string key = "k" + std::to_string(counter);
    std::string bytes = key;
    // The 0xFF byte at the end belongs to the hashed form of a key. Without it the search would
    // find keys whose ids are not low at all.
    bytes.push_back(static_cast<char>(0xFF));
    if ((morva::base::siphash13(bytes) >> 32) <= 10000) {
      ++counter;
      return key;
    }
  }
}

TEST(ViewHitIds, LowHashesShareTheFloorThenTakeFreeFallbacks) {
  std::uint64_t counter = 0;
  const std::string first = low_hash_key(counter);
  const std::string second = low_hash_key(counter);
  ViewSceneState scene;
  // Id 1 is taken by hand before anything is interned, so the second key has to get past both this
  // entry and the floor id that the first key holds.
  scene.hit_ids.keys_by_id[1] = "already";  // a fallback id in use is skipped
  EXPECT_EQ(scene.hit_ids.intern(first), 10000u);
  // Two keys want the same id, and the one that comes first keeps it. The ids of colliding keys
  // therefore depend on the order in which they are interned.
  const std::uint32_t fallback = scene.hit_ids.intern(second);
  EXPECT_NE(fallback, 10000u);
  EXPECT_NE(fallback, 1u);
  EXPECT_EQ(scene.hit_ids.keys_by_id.at(10000), first);
  // A key that is already known gets its stored id back; a collision in between does not move it.
  EXPECT_EQ(scene.hit_ids.intern(first), 10000u);  // stable across frames
}

// ---- Node graph.

TEST(ViewNodeGraph, ModelFromAttributes) {
  ir::IrViewNode node = view_node("g", ir::ViewNodeKind::NodeGraph);
  // A node may be written as an object with named fields or as an array read by position: id,
  // title, x, y, width, height, inputs and outputs. The first node leaves out its size and so
  // shows the defaults.
  node.attrs["nodes_json"] = std::string(
      R"([{"id": "a", "title": "A", "inputs": [{"id": "i1"}, {"id": "i2"}], "outputs": [{"id": "o"}]},
          ["b", "B", 300, 0, 100, 60, [{"id": "in"}], []]])");
  node.attrs["edges_json"] = std::string(
      R"([{"from_node": "a", "from_port": "nope", "to_node": "b", "to_port": "in"},
          {"from_node": "a", "from_port": "o", "to_node": "ghost", "to_port": "in"}])");
  const NodeGraphState graph = build_node_graph(node);
  ASSERT_EQ(graph.nodes.size(), 2u);
  const GraphNode& a = graph.nodes.at(0);
  EXPECT_EQ(a.width, 180);
  EXPECT_EQ(a.height, 100);
  // A node's ports are numbered with the inputs first, so the two inputs are 0 and 1 and the
  // output is 2. Ports of one side are 20 units apart around y = 58, which gives 48 and 68; inputs
  // lie on the left edge and outputs on the right, at x = 180.
  EXPECT_FLOAT_EQ(port_position(a, 0)->y, 48);
  EXPECT_FLOAT_EQ(port_position(a, 1)->y, 68);
  EXPECT_FLOAT_EQ(port_position(a, 2)->x, 180);
  ASSERT_EQ(graph.edges.size(), 1u);  // the edge to an unknown node is dropped
  EXPECT_EQ(graph.edges.at(0).from_port, 2u);  // the first output stands in for an unknown port

  ir::IrViewNode broken = node;
  // One bad node empties the whole graph: here the second has no title. Good nodes are not kept on
  // their own, and a field given twice counts as bad as well.
  broken.attrs["nodes_json"] = std::string(R"([{"id": "a", "title": "A"}, {"id": "b"}])");
  EXPECT_TRUE(build_node_graph(broken).nodes.empty());
  broken.attrs["nodes_json"] = std::string(R"([{"id": "a", "title": "A", "title": "again"}])");
  EXPECT_TRUE(build_node_graph(broken).nodes.empty());
  // More than one leading hash sign is accepted, and the alpha comes last. This parser knows no
  // colour names and answers with nothing, where parse_color_attr would give a colour.
  EXPECT_EQ(parse_hex_color("##ff000080"), rgba(255, 0, 0, 128));
  EXPECT_EQ(parse_hex_color("red"), std::nullopt);
}

// The graph most of the node graph tests share. With the default size of 180 by 100, the output of
// the left node is at (180, 58) and the input of the right one at (400, 58). Pan and zoom keep
// their defaults, so the tests use these numbers as pointer positions too.
NodeGraphState two_node_graph() {
  NodeGraphState graph;
  graph.box = {0, 0, 800, 600};
  graph.nodes[0] = GraphNode{.title = "A", .ports = {{"out", {}, 0, true}}, .x = 0, .y = 0, .id = 0};
  graph.nodes[1] = GraphNode{.title = "B", .ports = {{"in", {}, 0, false}}, .x = 400, .y = 0, .id = 1};
  return graph;
}

// The last two values are the click count and whether the event is a release.
ClickEvent press(float x, float y, MouseButton button = MouseButton::Left) { return {button, x, y, 1, false}; }
ClickEvent release(float x, float y, MouseButton button = MouseButton::Left) { return {button, x, y, 1, true}; }

TEST(ViewNodeGraph, PressesDragsAndSnapping) {
  NodeGraphState graph = two_node_graph();
  graph.snap_to_grid = true;
  // A press on a port starts a connection.
  const zog::draw::Vec2 out = *port_position(graph.nodes.at(0), 0);
  (void)node_graph_mouse(graph, press(out.x, out.y));
  EXPECT_TRUE(std::holds_alternative<graph_drag::Edge>(graph.drag));
  (void)node_graph_mouse(graph, release(out.x, out.y));

  // A node drag snaps on release, halves away from zero.
  for (const auto& [dropped, snapped] : {std::pair{zog::draw::Vec2{31, 49}, zog::draw::Vec2{40, 40}},
                                         std::pair{zog::draw::Vec2{30, 50}, zog::draw::Vec2{40, 60}}}) {
    (void)node_graph_mouse(graph, press(90, 50));
    // The press at (90, 50) is in the middle of the left node, away from its port, so it starts a
    // node drag and not a connection.
    ASSERT_TRUE(std::holds_alternative<graph_drag::Nodes>(graph.drag));
    // The position is written directly instead of moving the pointer, so the release has exact
    // halves to round. The grid is 20 wide: 31 goes to 40 and 49 to 40, while 30 and 50 lie half
    // way and go up to 40 and 60. Rounding halves to even would turn the 50 into 40.
    graph.nodes.at(0).x = dropped.x;
    graph.nodes.at(0).y = dropped.y;
    const NodeGraphClickResult result = node_graph_mouse(graph, release(90, 50));
    EXPECT_TRUE(result.graph_changed);
    EXPECT_EQ(graph.nodes.at(0).x, snapped.x);
    EXPECT_EQ(graph.nodes.at(0).y, snapped.y);
    // The node goes back to the origin so that the next round's press at (90, 50) lands on it in
    // the same place.
    graph.nodes.at(0).x = 0;
    graph.nodes.at(0).y = 0;
  }
  // Outside the box: consumed, nothing changes.
  EXPECT_FALSE(node_graph_mouse(graph, press(801, 10)).needs_redraw);
}

TEST(ViewNodeGraph, EdgePressesWithinEightUnits) {
  NodeGraphState graph = two_node_graph();
  add_edge(graph, {0, 0}, {1, 0});
  // Both ports at y 58 (one port of a 100-high node): the sampled curve is the straight line y = 58, sampled
  // at x = 290 half way.
  (void)node_graph_mouse(graph, press(290, 58 + 8));
  // A distance of exactly 8 still selects the edge. The point lies between the two nodes, so
  // neither of them can take the press first.
  EXPECT_EQ(graph.selected_edges, std::vector<std::uint32_t>{0});
  (void)node_graph_mouse(graph, release(290, 66));
  (void)node_graph_mouse(graph, press(290, 58 + 8.1f));
  // A press a tenth of a unit further out hits nothing: it drops the selection and starts a
  // selection box on the empty ground.
  EXPECT_TRUE(graph.selected_edges.empty());
  EXPECT_TRUE(std::holds_alternative<graph_drag::BoxSelect>(graph.drag));
}

TEST(ViewNodeGraph, ConnectionsOnlyBetweenOppositePortsOfTwoNodes) {
  NodeGraphState graph = two_node_graph();
  // A port is named by its node's id and its index in that node. The direction counts as well: an
  // output and an input of two different nodes may join, a port and itself may not.
  EXPECT_TRUE(can_connect(graph, {0, 0}, {1, 0}));
  EXPECT_FALSE(can_connect(graph, {0, 0}, {0, 0}));
  // The drag is put together by hand with the hovered port already set, as a pointer move would
  // have left it. The release joins the start port to that one and reports the graph as changed.
  graph.drag = graph_drag::Edge{{0, 0}, {400, 58}, PortRef{1, 0}};
  const NodeGraphClickResult result = node_graph_mouse(graph, release(400, 58));
  EXPECT_TRUE(result.graph_changed);
  EXPECT_EQ(graph.edges.size(), 1u);
}

TEST(ViewNodeGraph, MovesAndWheel) {
  NodeGraphState graph = two_node_graph();
  // A connection hovers only a port it may join.
  (void)node_graph_mouse(graph, press(180, 58));
  ASSERT_TRUE(std::holds_alternative<graph_drag::Edge>(graph.drag));
  EXPECT_TRUE(node_graph_pointer_move(graph, 400, 58));
  // The move stores the port under the pointer in the drag, and the release reads it from there.
  // Moving back over the start port clears it again, so letting go there joins nothing.
  EXPECT_EQ(std::get<graph_drag::Edge>(graph.drag).hover_port, (PortRef{1, 0}));
  EXPECT_TRUE(node_graph_pointer_move(graph, 180, 58));
  EXPECT_EQ(std::get<graph_drag::Edge>(graph.drag).hover_port, std::nullopt);  // its own port
  (void)node_graph_mouse(graph, release(180, 58));

  // A node drag moves the node by the pointer's travel.
  (void)node_graph_mouse(graph, press(90, 50));
  EXPECT_TRUE(node_graph_pointer_move(graph, 100, 70));
  EXPECT_EQ(graph.nodes.at(0).x, 10);
  EXPECT_EQ(graph.nodes.at(0).y, 20);
  (void)node_graph_mouse(graph, release(100, 70));

  // Zooming keeps the graph point under the pointer in place; the limits hold.
  const zog::draw::Vec2 pointer{200, 100};
  // Turns the pointer's position into graph coordinates by undoing the pan first and the zoom
  // second. The same point before and after zooming must give the same result.
  const auto graph_point = [&] {
    return zog::draw::Vec2{(pointer.x - graph.pan_x) / graph.zoom, (pointer.y - graph.pan_y) / graph.zoom};
  };
  const zog::draw::Vec2 before = graph_point();
  EXPECT_TRUE(node_graph_wheel(graph, pointer.x, pointer.y, 0, -5, true));
  // Each wheel unit changes the zoom by a tenth of its current value, and negative units enlarge:
  // five of them give 1 × (1 + 0.5) = 1.5.
  EXPECT_FLOAT_EQ(graph.zoom, 1.5f);
  EXPECT_NEAR(graph_point().x, before.x, 1e-3f);
  EXPECT_NEAR(graph_point().y, before.y, 1e-3f);
  // Steps of 1.5 pass the limit after three more, 2.25, 3.375 and 5.06, so the remaining rounds
  // show that the zoom stays at 4 and does not creep on.
  for (int i = 0; i < 20; ++i) (void)node_graph_wheel(graph, pointer.x, pointer.y, 0, -5, true);
  EXPECT_FLOAT_EQ(graph.zoom, 4.0f);
  // Without the last flag the wheel pans instead of zooming. The next call is right of the
  // 600-high, 800-wide box and is therefore not the graph's.
  EXPECT_TRUE(node_graph_wheel(graph, 10, 10, 3, 4, false));
  EXPECT_FALSE(node_graph_wheel(graph, 900, 10, 3, 4, false));
}

TEST_F(ViewWalkTest, OutputPortLabelsEndByTheirMeasuredWidth) {
  NodeGraphState graph;
  graph.box = {0, 0, 600, 400};
  graph.show_grid = false;
  const std::string name = "\xc3\xa9\xc3\xa9\xc3\xa9";  // three two-byte characters
  graph.nodes[0] = GraphNode{.title = "T", .ports = {{name, {}, 0, true}}, .x = 0, .y = 0, .id = 0};
  zog::draw::Painter painter(1, 600, 400);
  paint_node_graph(painter, graph, provider_.get(), 0);
  const zog::draw::Vec2 port = *port_position(graph.nodes.at(0), 0);
  // The label is measured with the same provider and the same size of 10 that painting is expected
  // to use, so the comparison holds whatever font is found.
  const float measured = zog::draw::measure_text_width(provider_.get(), name, 10);
  std::optional<float> label_x;
  for (const auto& command : painter.commands) {
    const auto* text = std::get_if<zog::draw::DrawText>(&command);
    // The node's title is a text command too, so the label is picked out by its content.
    if (text && text->run.text == name) label_x = text->run.origin.x;
  }
  ASSERT_TRUE(label_x);
  EXPECT_FLOAT_EQ(*label_x, port.x - 10 - measured);
  EXPECT_GT(std::fabs(*label_x - (port.x - 10 - 6 * 5.5f)), 1.0f);  // not six bytes' worth
}

// A title is held to 600 graph units and a port label to 400, cut with "…" where the measured text reaches them;
// an output label still ends 10 units left of its port.
TEST_F(ViewWalkTest, LongTitlesAndPortLabelsEndInAnEllipsisAtTheirWidth) {
  NodeGraphState graph;
  graph.box = {0, 0, 600, 400};
  graph.show_grid = false;
  // Both texts are far longer than their limits at sizes 12 and 10, so each must be cut; the
  // second port's short name shows that a text that fits is left alone.
  const std::string title(400, 'W');
  const std::string label(300, 'm');
  graph.nodes[0] = GraphNode{.title = title, .ports = {{label, {}, 0, true}, {"in", {}, 1, false}}, .id = 0};
  zog::draw::Painter painter(1, 600, 400);
  paint_node_graph(painter, graph, provider_.get(), 0);
  // These point into the painter's command list, so nothing more may be painted while they are in
  // use.
  std::vector<const zog::draw::DrawText*> texts;
  for (const auto& command : painter.commands) {
    if (const auto* text = std::get_if<zog::draw::DrawText>(&command)) texts.push_back(text);
  }
  // The texts come in the order title, first port, second port, and the indexes below depend on
  // that.
  ASSERT_EQ(texts.size(), 3u);
  const std::string_view ellipsis = "\u2026";
  const auto& drawn_title = texts[0]->run;
  EXPECT_TRUE(drawn_title.text.ends_with(ellipsis)) << drawn_title.text;
  // The ellipsis is three bytes long in UTF-8, so its byte size is taken off before the rest is
  // compared with the start of the title.
  EXPECT_TRUE(title.starts_with(drawn_title.text.substr(0, drawn_title.text.size() - ellipsis.size())));
  const float title_width = zog::draw::measure_text_width(provider_.get(), drawn_title.text, 12);
  EXPECT_LE(title_width, 600.0f);
  EXPECT_GT(title_width, 500.0f) << "cut where it reaches the limit, not earlier";
  const auto& drawn_label = texts[1]->run;
  EXPECT_TRUE(drawn_label.text.ends_with(ellipsis));
  const float label_width = zog::draw::measure_text_width(provider_.get(), drawn_label.text, 10);
  EXPECT_LE(label_width, 400.0f);
  // The label is placed by the width it has after the cut. Measured before it, the text would
  // start far too far to the left.
  EXPECT_FLOAT_EQ(drawn_label.origin.x, port_position(graph.nodes.at(0), 0)->x - 10 - label_width);
  EXPECT_EQ(texts[2]->run.text, "in") << "a short label stays whole";
}

// ---- Clicks.

TEST(ViewWidgetClicks, NumberSpins) {
  ViewSceneState scene;
  InputBoxState& input = scene.input_box_states["n"];
  input.input_type = "number";
  input.rect = {0, 0, 100, 40};
  input.value = "5";
  // The value already equals the maximum, so the press on the upper half of the spin area at the
  // right changes nothing, yet it is still taken by the widget.
  input.max = 5;
  EXPECT_FALSE(handle_mouse_click(scene, "n", press(80, 5)));
  EXPECT_EQ(input.value, "5");
  // The lower half of the 40 px high box steps down, by 1 when no step is set.
  EXPECT_FALSE(handle_mouse_click(scene, "n", press(80, 30)));
  EXPECT_EQ(input.value, "4");
  // A value that is no number counts as zero, so one step of 0.5 upwards gives 0.5 and not an
  // error.
  input.value = "abc";
  input.step = 0.5;
  EXPECT_FALSE(handle_mouse_click(scene, "n", press(80, 5)));
  EXPECT_EQ(input.value, "0.5");
  EXPECT_EQ(scene.focused_widget->second, FocusKind::InputBox);
}

TEST(ViewWidgetClicks, PasswordCaretByCharacterWidth) {
  ViewSceneState scene;
  InputBoxState& input = scene.input_box_states["p"];
  input.input_type = "password";
  input.rect = {0, 0, 200, 30};
  input.font_size = 10;
  input.value = "héllo";
  (void)handle_mouse_click(scene, "p", press(24, 10));
  // In a password box each character is taken as one font size wide, so 24 px at size 10 is 2.4
  // characters, rounded to 2. The caret is kept in bytes, and "é" has two of them, hence 1 + 2 =
  // 3.
  EXPECT_EQ(input.caret, 3u);  // after "hé", two characters of three bytes
}

TEST(ViewWidgetClicks, TextCaretsAndWordSelection) {
  const auto face = zog::text::FontFace::from_bytes(
      zog::text::testing::read_font_file(zog::text::testing::kLiberationSansRegular), 0);
  ASSERT_TRUE(face);
  ViewSceneState scene;
  InputBoxState& input = scene.input_box_states["i"];
  input.rect = {0, 0, 300, 30};
  input.value = "hello world";
  input.layout = zog::text::TextLayout::create(input.value, *face, 16, {});
  // The fourth value is the click count; 2 selects the word under the pointer instead of placing a
  // caret.
  const auto double_click = ClickEvent{MouseButton::Left, 10, 10, 2, false};
  EXPECT_FALSE(handle_mouse_click(scene, "i", double_click));
  EXPECT_EQ(input.anchor, 0u);
  EXPECT_EQ(input.caret, 5u);  // the first word, the caret at its end
  // The selection stays open to pointer moves from the press until the release, even after a
  // double click.
  EXPECT_TRUE(input.mouse_selecting);
  EXPECT_TRUE(input.focused);
  EXPECT_FALSE(handle_mouse_click(scene, "i", release(10, 10)));
  EXPECT_FALSE(input.mouse_selecting);
  // Right-aligned, the text starts at the free room's end: a click at the box's left puts the caret first.
  input.text_align = css::TextAlign::Right;
  (void)handle_mouse_click(scene, "i", press(200, 10));
  EXPECT_EQ(input.caret, 0u);

  TextAreaState& area = scene.text_area_states["t"];
  area.rect = {0, 100, 300, 100};
  area.layout = zog::text::TextLayout::create("ab\ncd", *face, 16, {});
  // The column remembered for moving up and down is set beforehand, to show that a click forgets
  // it: the next vertical move starts from where the click put the caret.
  area.preferred_column = 3;
  EXPECT_FALSE(handle_mouse_click(scene, "t", press(1, 100 + 20 + 5)));  // the second line's start
  // Offset 3 is the first byte after "ab" and its line feed, so the line feed counts as part of
  // the text.
  EXPECT_EQ(area.caret, 3u);
  EXPECT_FALSE(area.preferred_column);
  EXPECT_FALSE(input.focused);  // the input box lost the focus
  EXPECT_TRUE(handle_mouse_click(scene, "t", press(1, 300)));  // outside both
}

TEST(ViewWidgetClicks, RadioGroupsCheckboxLabelsAndSelectList) {
  ViewSceneState scene;
  for (const char* id : {"r1", "r2", "other"}) {
    RadioState& radio = scene.radio_states[id];
    radio.center_x = 10;
    radio.center_y = 10;
    radio.radius = 8;
    // All three start out checked, a state the groups would not reach by themselves, so that one
    // press shows which of them it clears: the pressed button's own group and no other.
    radio.checked = true;
  }
  // Membership is kept in both directions, from button to group and from group to buttons. A press
  // needs the first to find the group and the second to reach the others, so the two must agree.
  scene.radio_group_of = {{"r1", "g"}, {"r2", "g"}, {"other", "h"}};
  scene.radio_groups = {{"g", {"r1", "r2"}}, {"h", {"other"}}};
  EXPECT_FALSE(handle_mouse_click(scene, "r1", press(10, 10)));
  EXPECT_TRUE(scene.radio_states.at("r1").checked);
  EXPECT_FALSE(scene.radio_states.at("r2").checked);
  EXPECT_TRUE(scene.radio_states.at("other").checked);

  CheckboxState& box = scene.checkbox_states["c"];
  box.rect = {0, 0, 20, 20};
  EXPECT_TRUE(handle_mouse_click(scene, "c", press(37, 10)));  // 9 px right of a box without a label
  // Giving the box a label makes the same point part of the control, since the label can be
  // pressed too.
  box.label = "Remember";
  EXPECT_FALSE(handle_mouse_click(scene, "c", press(37, 10)));
  EXPECT_TRUE(box.checked);

  SelectState& select = scene.select_states["s"];
  select.rect = {0, 0, 200, 40};
  select.options = {"a", "b", "c"};
  select.open = true;
  const PaintRect list = *select_list_rect(select);
  // The list starts 4 px below the control, 40 + 4 = 44, and its height is three rows of 36 px
  // plus 4 px above and below: 108 + 8 = 116.
  EXPECT_EQ(list, (PaintRect{0, 44, 200, 116}));
  // At 112 = 4 + 3 × 36 the point is still inside the list but past its last row, so the computed
  // index 3 has no option and must not be used.
  EXPECT_TRUE(handle_mouse_click(scene, "s", press(50, list.y + 112)));  // index 3: nothing
  EXPECT_FALSE(select.selected);
  EXPECT_FALSE(handle_mouse_click(scene, "s", press(50, list.y + 4 + 36 + 1)));
  EXPECT_EQ(select.selected, 1u);
  EXPECT_EQ(select.display_text, "b");
  EXPECT_FALSE(select.open);
}

// The file input asks the desktop's open dialog (here its test double) with its filter.
TEST(ViewWidgetClicks, FileInputAsksTheDialogWithItsFilter) {
  ViewSceneState scene;
  FileInputState& input = scene.file_input_states["f"];
  input.rect = {0, 0, 300, 40};
  input.accept = {"png", "jpg"};
  // A file is already chosen, so that a cancelled dialog can be seen to leave it in place.
  input.files = {"/old.txt"};
  platform::testing::FakeFileOpenDialog dialog;
  // The picker works on this very dialog: an answer set on it later is what the next press
  // receives. The dialog must therefore outlive the picker.
  const FilePicker picker = file_picker_for(dialog);
  EXPECT_FALSE(handle_mouse_click(scene, "f", press(10, 10), picker));  // cancelled: nothing changes
  ASSERT_EQ(dialog.requests.size(), 1u);
  ASSERT_EQ(dialog.requests[0].filters.size(), 1u);
  EXPECT_EQ(dialog.requests[0].filters[0].name, "Accepted files");
  EXPECT_EQ(dialog.requests[0].filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));
  EXPECT_FALSE(dialog.requests[0].multiple);
  EXPECT_EQ(input.files, std::vector<std::string>{"/old.txt"});
  dialog.answer = std::vector<std::filesystem::path>{"/a/x.png", "/b/y.png"};
  EXPECT_FALSE(handle_mouse_click(scene, "f", press(10, 10), picker));
  // The dialog answers with two paths although one was asked for, and the input keeps the first.
  // The limit is thus held here and not left to the dialog.
  EXPECT_EQ(input.files, std::vector<std::string>{"/a/x.png"});  // one file unless the input takes several
  EXPECT_EQ(scene.focused_widget->second, FocusKind::FileInput);
  input.multiple = true;
  // An empty accept list means that any file will do, and the request then has no filter at all
  // instead of one without extensions.
  input.accept.clear();
  EXPECT_FALSE(handle_mouse_click(scene, "f", press(10, 10), picker));
  EXPECT_EQ(input.files, (std::vector<std::string>{"/a/x.png", "/b/y.png"}));
  EXPECT_TRUE(dialog.requests.back().multiple);
  EXPECT_TRUE(dialog.requests.back().filters.empty()) << "no accept list, no filter";
  EXPECT_TRUE(handle_mouse_click(scene, "f", press(10, 50), picker));  // below the input
}

// ---- Pointer moves, releases, the wheel and keys after a press.

// A node drag in a scene: moves reach the focused graph, the release goes to it wherever the pointer is, and
// the drag ends there even outside the graph's box.
TEST(ViewWidgetInput, NodeDragFollowsThePointerAndEndsOnAReleaseOutsideTheBox) {
  ViewSceneState scene;
  scene.node_graph_states["g"] = two_node_graph();
  NodeGraphState& graph = scene.node_graph_states.at("g");
  EXPECT_FALSE(handle_pointer_move(scene, 10, 10)) << "nothing focused";
  EXPECT_FALSE(handle_mouse_click(scene, "g", press(90, 50)));
  // The scene's revision is noted so that the move can be seen to raise it.
  const std::uint64_t revision = scene.revision;
  EXPECT_TRUE(handle_pointer_move(scene, 100, 70));
  EXPECT_EQ(graph.nodes.at(0).x, 10);
  EXPECT_EQ(graph.nodes.at(0).y, 20);
  EXPECT_GT(scene.revision, revision);

  // While a graph is being dragged, a release goes to it whatever lies under the pointer. A press
  // goes to the widget that was hit, and without a focused widget the hit decides for a release
  // too.
  EXPECT_EQ(click_target(scene, "other", true), "g");
  EXPECT_EQ(click_target(scene, "other", false), "other");
  const ViewSceneState unfocused;
  EXPECT_EQ(click_target(unfocused, std::nullopt, true), std::nullopt);
  EXPECT_TRUE(handle_pointer_move(scene, 900, 700));  // beyond the box the drag still follows
  EXPECT_FALSE(handle_mouse_click(scene, "g", release(900, 700)));
  EXPECT_TRUE(std::holds_alternative<graph_drag::None>(graph.drag));
  // The place where the drag ended is noted, so that a later move can be shown to leave the node
  // alone.
  const float x = graph.nodes.at(0).x;
  EXPECT_FALSE(handle_pointer_move(scene, 100, 100)) << "no drag after the release";
  EXPECT_EQ(graph.nodes.at(0).x, x);

  // A release outside the box with no drag is still consumed without effect.
  EXPECT_FALSE(node_graph_mouse(graph, release(900, 700)).needs_redraw);
}

TEST(ViewWidgetInput, MovesExtendAMouseSelectionAndHoverListRows) {
  ViewSceneState scene;
  InputBoxState& input = scene.input_box_states["p"];
  input.input_type = "password";  // one font size a character, no layout needed
  input.value = "abcdef";
  input.font_size = 10;
  input.rect = {0, 0, 200, 30};
  // At size 10 the press at 24 px rounds to 2 characters and sets the anchor. The move to 46 px
  // rounds to 5 and takes the caret along, while the anchor stays.
  EXPECT_FALSE(handle_mouse_click(scene, "p", press(24, 10)));
  EXPECT_TRUE(handle_pointer_move(scene, 46, 10));
  EXPECT_EQ(input.anchor, 2u);
  EXPECT_EQ(input.caret, 5u);
  EXPECT_EQ(input.focus, 5u);
  EXPECT_FALSE(handle_mouse_click(scene, "p", release(46, 10)));
  EXPECT_FALSE(handle_pointer_move(scene, 10, 10)) << "the release ended the selection";

  SelectState& select = scene.select_states["s"];
  select.rect = {0, 0, 200, 40};
  select.options = {"a", "b", "c", "d", "e"};
  EXPECT_FALSE(handle_mouse_click(scene, "s", press(50, 20)));  // opens the list
  const PaintRect list = *select_list_rect(select);
  // 36-px rows after a 4-px inset; below the last option, still inside the list, no row.
  using Row = std::optional<std::size_t>;
  // With five options the list is 5 × 36 + 8 = 188 px high. At 3 the pointer is still in the
  // inset, at 4 the first row starts, at 40 the second, and at 184 the fifth has just ended.
  for (const auto& [dy, row] : {std::pair{3.0f, Row{}}, std::pair{4.0f, Row{0}}, std::pair{40.0f, Row{1}},
                                std::pair{184.0f, Row{}}}) {
    (void)handle_pointer_move(scene, 50, list.y + dy);
    EXPECT_EQ(select.hover_active, row.has_value()) << dy;
    if (row) {
      EXPECT_EQ(select.hovered, *row) << dy;
    }
  }
  (void)handle_pointer_move(scene, 50, list.y + 40);
  EXPECT_FALSE(handle_pointer_move(scene, 60, list.y + 41)) << "the same row: no frame";
  // Leaving the list is a change that needs a frame, as the highlighted row has to go.
  EXPECT_TRUE(handle_pointer_move(scene, 500, 500));
  EXPECT_FALSE(select.hover_active);
}

TEST(ViewWidgetInput, WheelPansOrZoomsTheGraphUnderThePointer) {
  ViewSceneState scene;
  scene.node_graph_states["g"] = two_node_graph();
  const NodeGraphState& graph = scene.node_graph_states.at("g");
  EXPECT_TRUE(handle_view_wheel(scene, "g", 100, 100, 0, 1, false));
  // A positive wheel step moves the content up, so the pan gets the notch's pixels with the
  // opposite sign.
  EXPECT_EQ(graph.pan_y, -kWheelNotchPixels);
  // One notch is one tenth of zoom: a notch towards the user zooms in.
  EXPECT_TRUE(handle_view_wheel(scene, "g", 100, 100, 0, -1, true));
  EXPECT_FLOAT_EQ(graph.zoom, 1.1f);
  EXPECT_TRUE(handle_view_wheel(scene, "g", 100, 100, 0, 1, true));
  // Zooming multiplies, so one notch in and one out do not cancel: 1 × 1.1 × 0.9 = 0.99.
  EXPECT_FLOAT_EQ(graph.zoom, 0.99f);
  EXPECT_FALSE(handle_view_wheel(scene, "g", 900, 100, 0, 1, false)) << "outside the box";
  EXPECT_FALSE(handle_view_wheel(scene, "other", 100, 100, 0, 1, false)) << "no graph: the view scrolls";
}

// A list scrolling inside an outer container: the wheel scrolls the innermost container under the pointer, passes
// what it cannot take outwards, and leaves a step nothing can take to the view; the pointer's hover keeps the
// bars shown and leaving starts their fade.
TEST(ViewWidgetInput, WheelScrollsTheContainersUnderThePointerInnermostFirst) {
  ViewSceneState scene;
  // Creates a scrolling container without a layout pass. Its content is exactly as wide as its box
  // and horizontal overflow is hidden, so it can move up and down alone.
  const auto container = [&](const char* id, PaintRect box, float content_height) {
    ViewScrollState& state = scene.view_scroll_states[id];
    state.box = box;
    state.scroll = ScrollState::make(box, box, box.width, box.height, box.width, content_height);
    state.scroll.overflow_x = css::OverflowKind::Hidden;
  };
  // The outer container can scroll 600 - 400 = 200 px and the list inside it 500 - 100 = 400 px.
  // The steps below use up both ranges.
  container("outer", {0, 0, 400, 400}, 600);
  container("list", {0, 0, 200, 100}, 500);
  // The parent links are the way a step goes outwards when the inner container cannot take all of
  // it. The chain ends at the root, which has no scroll state.
  scene.view_parent_ids = {{"list", "outer"}, {"outer", "root"}};
  ScrollState& list = scene.view_scroll_states.at("list").scroll;
  ScrollState& outer = scene.view_scroll_states.at("outer").scroll;

  scene.now_seconds = 3;
  EXPECT_TRUE(scroll_view_containers(scene, 50, 50, 0, -1));  // a notch towards the user
  EXPECT_EQ(list.offset_y, kWheelNotchPixels);
  EXPECT_EQ(outer.offset_y, 0);
  EXPECT_EQ(scene.view_scroll_states.at("list").last_scroll_seconds, 3);
  EXPECT_TRUE(scroll_view_containers(scene, 50, 50, 0, -5));  // the list's last 300 px, then 200 to the outer
  EXPECT_EQ(list.offset_y, 400);
  EXPECT_EQ(outer.offset_y, 200);
  // The list sits 200 px higher now: the same point meets the outer container only, which is at its end, so the
  // step is the view's.
  EXPECT_FALSE(scroll_view_containers(scene, 50, 50, 0, -1));
  EXPECT_EQ(outer.offset_y, 200);
  EXPECT_EQ(list.offset_y, 400);
  EXPECT_FALSE(scroll_view_containers(scene, 500, 50, 0, 1)) << "no container there";
  EXPECT_FALSE(scroll_view_containers(scene, 50, 250, 1, 0)) << "no horizontal scrolling";
  // At y = 250 the pointer is below the list's part of the outer container, so a notch away from
  // the user moves the outer one alone, from 200 back to 100.
  EXPECT_TRUE(scroll_view_containers(scene, 50, 250, 0, 1));
  EXPECT_EQ(outer.offset_y, 100);

  EXPECT_FALSE(handle_pointer_move(scene, 450, 50));
  ASSERT_FALSE(scene.view_scroll_states.at("outer").hovered);
  EXPECT_TRUE(handle_pointer_move(scene, 50, 50));
  EXPECT_TRUE(scene.view_scroll_states.at("outer").hovered);
  EXPECT_FALSE(handle_pointer_move(scene, 60, 60)) << "still over it";
  // The clock is moved on before the pointer leaves. The leaving time then counts as the last
  // scroll, so the fade starts from there and not from the scroll long past.
  scene.now_seconds = 9;
  EXPECT_TRUE(handle_pointer_move(scene, 450, 50));
  EXPECT_FALSE(scene.view_scroll_states.at("outer").hovered);
  EXPECT_EQ(scene.view_scroll_states.at("outer").last_scroll_seconds, 9);
}

TEST(ViewWidgetInput, KeysReachTheFocusedOnOffAndSelectWidgets) {
  ViewSceneState scene;
  scene.checkbox_states["c"].rect = {0, 0, 20, 20};
  scene.toggle_states["t"].rect = {0, 100, 40, 20};
  scene.select_states["s"].rect = {0, 200, 200, 40};
  scene.radio_states["r"] = RadioState{.center_x = 10, .center_y = 310, .radius = 8};
  EXPECT_FALSE(handle_field_key(scene, FieldKey::Space)) << "nothing focused";

  // The press both ticks the box and gives it the focus; keys go to the focused widget, so Space
  // can then untick it.
  EXPECT_FALSE(handle_mouse_click(scene, "c", press(10, 10)));
  ASSERT_TRUE(scene.checkbox_states.at("c").checked);
  EXPECT_TRUE(handle_field_key(scene, FieldKey::Space));
  EXPECT_FALSE(scene.checkbox_states.at("c").checked);
  // A key the focused widget has no use for is reported as not taken, which leaves it to the
  // caller.
  EXPECT_FALSE(handle_field_key(scene, FieldKey::ArrowDown));
  EXPECT_FALSE(handle_field_key(scene, FieldKey::Other));

  EXPECT_FALSE(handle_mouse_click(scene, "t", press(10, 110)));
  EXPECT_TRUE(handle_field_key(scene, FieldKey::Enter));
  // The press switched the toggle on, and Enter switched it off again.
  EXPECT_FALSE(scene.toggle_states.at("t").checked);

  SelectState& select = scene.select_states.at("s");
  EXPECT_FALSE(handle_mouse_click(scene, "s", press(10, 210)));
  // The first press opens the list and the second closes it, so the select has the focus while its
  // list is closed.
  EXPECT_FALSE(handle_mouse_click(scene, "s", press(10, 210)));  // opened and closed again
  ASSERT_FALSE(select.open);
  const std::uint64_t revision = scene.revision;
  EXPECT_TRUE(handle_field_key(scene, FieldKey::ArrowUp));  // taken without effect
  EXPECT_FALSE(select.open);
  // The key changes nothing in the closed select, yet it counts as taken and raises the revision.
  EXPECT_GT(scene.revision, revision);
  EXPECT_TRUE(handle_field_key(scene, FieldKey::Space));
  EXPECT_TRUE(select.open);

  EXPECT_FALSE(handle_mouse_click(scene, "r", press(10, 310)));
  EXPECT_FALSE(handle_field_key(scene, FieldKey::Space)) << "radios take no keys";
}

}  // namespace
}  // namespace morva::scene

namespace morva::scene {
namespace {

// Every node with a click action can be hit, texts and images included; a collapsed node and what a bound button
// label replaced cannot.
TEST_F(ViewWalkTest, ClickActionsGetHitRegionsUnlessStateTakesTheNodeAway) {
  ir::IrViewDocument view;
  view.root = "root";
  // Builds a node with a click action and a fixed size of 50 by 20, so a missing hit region cannot
  // be put down to an empty box.
  const auto with_action = [](std::string id, ir::ViewNodeKind kind, std::vector<std::string> children = {}) {
    ir::IrViewNode node = view_node(std::move(id), kind, std::move(children));
    node.on_click_intent = "go";
    node.computed_style.width = css::LengthPercentageAuto::px(50);
    node.computed_style.height = css::LengthPercentageAuto::px(20);
    return node;
  };
  ir::IrViewNode text = with_action("t", ir::ViewNodeKind::Text);
  text.attrs["text"] = std::string("Tap");
  ir::IrViewNode gone = with_action("gone", ir::ViewNodeKind::Box);
  gone.attrs["visibility"] = std::string("collapsed");
  ir::IrViewNode labelled = view_node("b", ir::ViewNodeKind::Button, {"inner"});
  // The bound label takes the place of the button's children, so the text inside is not painted
  // and loses its hit region, although it has a click action. The button keeps one of its own
  // without an action.
  labelled.server_props["__hydrated_button_label"] = "Label";
  ir::IrViewNode plain = view_node("plain", ir::ViewNodeKind::Text);
  plain.attrs["text"] = std::string("No");
  view.nodes = {view_node("root", ir::ViewNodeKind::Box, {"t", "img", "gone", "b", "plain"}), text,
                with_action("img", ir::ViewNodeKind::Image), gone, labelled, with_action("inner", ir::ViewNodeKind::Text),
                plain};
  ViewSceneState scene;
  zog::draw::Painter painter(1, 400, 300);
  ASSERT_TRUE(paint_styled_tree(scene, painter, {}, view, 400, 300, 0, 0, *provider_));
  const auto& hit = scene.hit_ids.ids_by_key;
  EXPECT_TRUE(hit.contains("t"));
  EXPECT_TRUE(hit.contains("img"));
  EXPECT_TRUE(hit.contains("b"));
  EXPECT_FALSE(hit.contains("gone"));
  EXPECT_FALSE(hit.contains("inner"));
  EXPECT_FALSE(hit.contains("plain"));
  // A collapsed node is left out before layout, so it has no box and takes up no room either.
  EXPECT_FALSE(scene.view_layout_boxes.contains("gone"));
}

TEST(ViewDialogControls, ADialogsOwnControlsCloseIt) {
  // For each pressed key, whether the press ends there and which dialogs stay open. A key is a
  // control prefix followed by the dialog's id; for a modal button the button's own name stands
  // between them.
  struct Case {
    const char* key;
    bool ends_the_press;
    std::vector<std::string> left_open;
  };
  // Closing goes by the id and not by the place on the stack: "a" is removed from beneath "b". A
  // key with a known prefix but an unknown or missing dialog closes nothing and still ends the
  // press, while an ordinary widget key passes through.
  const std::vector<Case> cases = {
      {"__scrim__a", true, {"b"}},       {"__ok__b", true, {"a"}},
      {"__close__a", true, {"b"}},       {"__cancel__missing", true, {"a", "b"}},
      {"__modalbtnyes__a", true, {"b"}}, {"__modalbtnyes", true, {"a", "b"}},
      {"plain", false, {"a", "b"}},
  };
  for (const Case& c : cases) {
    ViewSceneState scene;
    // Each case starts with both dialogs open on a fresh scene, "b" above "a", so no case sees
    // what another one closed.
    scene.overlay_stack = {"a", "b"};
    EXPECT_EQ(close_modal_for_key(scene, c.key), c.ends_the_press) << c.key;
    EXPECT_EQ(scene.overlay_stack, c.left_open) << c.key;
  }
}

}  // namespace
}  // namespace morva::scene
