// The developer tools host: its factory, the panel's place in the window, the event table against a fake runtime
// host, the picker, the console and mutation feeds, and what it paints over the page.
#include <algorithm>

#include <gtest/gtest.h>

#include "morva-inspector/devtools_host.h"
#include "morva-scene/page/navigation/runtime_host.h"
#include "morva-inspector/tests/recorded.h"

namespace morva::inspector {
namespace {

using morva::scene::HostNotification;
using testing::FakeRuntimeHost;

TEST(DevtoolsHostTest, FactoryBuildsAHostOverTheWholeWindowWithACopyOfTheLaunchFlags) {
  // Before any launch stored its flags, the host takes the ordinary ones.
  ASSERT_EQ(morva::js::stored_shell_launch_flags(), std::nullopt);
  auto early = devtools_host_factory().create_scene_handler(10, 10, true);
  EXPECT_EQ(dynamic_cast<DevtoolsHost&>(*early).launch_flags(), morva::js::kDefaultShellLaunchFlags);

  const morva::js::ShellLaunchFlags dev{.development_session = true};  // (1, 0, 0, 0, 1, 0, 1)
  morva::js::write_shell_launch_flags(dev);
  const morva::scene::SceneHandlerFactory& factory = devtools_host_factory();
  auto handler = factory.create_scene_handler(800, 600, false);
  auto* host = dynamic_cast<DevtoolsHost*>(handler.get());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->zone_layout().viewport, (morva::scene::Rect{0, 0, 800, 600}));
  EXPECT_FALSE(host->light());
  EXPECT_EQ(host->state().surface_color, devtools_color(0x283246));

  // The host keeps the flags it was built with.
  morva::js::write_shell_launch_flags(morva::js::kDefaultShellLaunchFlags);
  EXPECT_EQ(host->launch_flags(), dev);
}

// A host of a development launch, its clipboard left alone.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { morva::js::write_shell_launch_flags({.development_session = true}); }
  void TearDown() override { morva::js::write_shell_launch_flags(morva::js::kDefaultShellLaunchFlags); }

  DevtoolsHost make(uint32_t width = 1000, uint32_t height = 900) {
    DevtoolsHost host(width, height, false);
    host.set_clipboard(nullptr);
    return host;
  }
  static KeyEvent key(std::uint32_t code, bool control = false, bool alt = false, bool super = false,
                      bool shift = false) {
    return KeyEvent{.key_code = code, .shift = shift, .control = control, .alt = alt, .super = super};
  }
  static PointerEvent press(float x, float y, std::optional<std::uint32_t> region = std::nullopt) {
    return PointerEvent{.x = x, .y = y, .hit_region = region, .action = PointerEvent::Action::Button};
  }
  static PointerEvent release(float x, float y) {
    PointerEvent e = press(x, y);
    e.state = ButtonState::Released;
    return e;
  }
  FakeRuntimeHost runtime;
};

TEST_F(HostTest, PanelCoversTheWindowBottomAndKeepsTheViewport) {
  DevtoolsHost small = make(400, 150);
  small.state().open = true;
  EXPECT_EQ(small.panel_region(), (Rect{0, 0, 400, 150}));

  DevtoolsHost host = make(1000, 900);
  const ViewportLayout closed = host.viewport_layout();
  EXPECT_TRUE(closed.covered.empty());
  const SceneAnswer opened = host.handle_event(key(keys::kF12), runtime);
  EXPECT_TRUE(opened.viewport_changed);
  EXPECT_TRUE(opened.redraw);
  EXPECT_FALSE(opened.pass_on);
  const ViewportLayout open = host.viewport_layout();
  EXPECT_EQ(open.viewport, closed.viewport);
  ASSERT_EQ(open.covered.size(), 1u);
  EXPECT_EQ(open.covered[0], (CoveredRegion{Rect{0, 700, 1000, 200}, 1}));
  EXPECT_FALSE(host.handle_event(PointerEvent{.x = 5, .y = 5}, runtime).viewport_changed);

  // Insets: a NaN bottom inset gives way to the extra one.
  host.set_insets(10, std::numeric_limits<float>::quiet_NaN(), 0, 20);
  host.set_bottom_inset(30);
  EXPECT_EQ(host.viewport_layout().viewport, (Rect{0, 10, 980, 860}));
}

TEST_F(HostTest, ToggleShortcutsAndWhatIsPassedOn) {
  const struct {
    KeyEvent event;
    bool toggles;
  } cases[] = {
      {key(keys::kF12), true},
      {key(keys::kI, /*control=*/true, /*alt=*/true), true},
      {key(keys::kI, false, /*alt=*/true, /*super=*/true), true},
      {key(keys::kI, /*control=*/true, false, false, /*shift=*/true), false},
      {key(keys::kI, false, /*alt=*/true), false},
      {key(keys::kF1 + 10), false},
  };
  for (const auto& c : cases) {
    DevtoolsHost host = make();
    const SceneAnswer answer = host.handle_event(c.event, runtime);
    EXPECT_EQ(host.state().open, c.toggles) << c.event.key_code;
    EXPECT_EQ(answer.pass_on, !c.toggles) << c.event.key_code;
  }

  DevtoolsHost host = make();
  host.state().active_tab = DevtoolsTab::Mutations;
  (void)host.handle_event(key(keys::kF12), runtime);
  KeyEvent released = key(keys::kF12);
  released.state = ButtonState::Released;
  EXPECT_TRUE(host.handle_event(released, runtime).pass_on);
  EXPECT_TRUE(host.state().open);
  // A held F12 repeats: the repeats neither flip the panel nor reach the page.
  KeyEvent repeat = key(keys::kF12);
  repeat.repeat = true;
  const SceneAnswer repeated = host.handle_event(repeat, runtime);
  EXPECT_TRUE(host.state().open);
  EXPECT_FALSE(repeated.pass_on);
  (void)host.handle_event(key(keys::kF12), runtime);
  EXPECT_FALSE(host.state().open);
  EXPECT_EQ(host.state().active_tab, DevtoolsTab::Console);

  // Without the developer tools flag F12 is the page's.
  morva::js::write_shell_launch_flags(morva::js::kDefaultShellLaunchFlags);
  DevtoolsHost plain = make();
  EXPECT_TRUE(plain.handle_event(key(keys::kF12), runtime).pass_on);
  EXPECT_FALSE(plain.state().open);
}

TEST_F(HostTest, PanelPressesTakeFocusAndKeysThenGoToThePanel) {
  DevtoolsHost host = make();
  host.state().open = true;
  const SceneAnswer inside = host.handle_event(press(20, 710, 1203), runtime);
  EXPECT_FALSE(inside.pass_on);
  EXPECT_EQ(host.state().active_tab, DevtoolsTab::Data);
  EXPECT_TRUE(host.has_keyboard_focus());
  EXPECT_TRUE(host.handle_event(key(keys::kLetterA), runtime).pass_on) << "a key the panel does not use";
  EXPECT_TRUE(host.handle_event(press(20, 100), runtime).pass_on);
  EXPECT_FALSE(host.has_keyboard_focus());
  (void)host.handle_event(press(20, 710), runtime);
  (void)host.handle_event(FocusEvent{false}, runtime);
  EXPECT_FALSE(host.has_keyboard_focus());
}

TEST_F(HostTest, CopyShortcutPrintsTheSelectedNode) {
  DevtoolsHost host = make();
  host.state().open = true;
  runtime.view.nodes.push_back(testing::view_node("btn", ir::ViewNodeKind::Button));
  host.state().selected_id = "btn";
  (void)host.handle_event(press(20, 800), runtime);
  ::testing::internal::CaptureStderr();
  const SceneAnswer answer = host.handle_event(key(keys::kC, false, false, /*super=*/true), runtime);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(answer.pass_on);
  EXPECT_EQ(err, "[devtools] Copied node JSON:\n{\n  \"id\": \"btn\",\n  \"type\": \"button\"\n}\n");
}

// On a web page the view document does not hold the picked node: the copy writes the page's record of it, and
// an id that is in neither is not copied and the key goes on.
TEST_F(HostTest, CopyShortcutWritesAPickedWebPageNode) {
  DevtoolsHost host = make();
  host.state().open = true;
  (void)host.handle_event(press(20, 800), runtime);  // the panel takes the keyboard
  host.state().picking = true;
  runtime.hit = WebHit{NodeRef{std::nullopt, 42}, ir::ViewNodeKind::Box, Rect{}};
  (void)host.handle_event(press(50, 60), runtime);
  ASSERT_EQ(host.state().selected_id, "42");
  ir::IrViewNode page_node = testing::view_node("42", ir::ViewNodeKind::FlexContainer, {"43"});
  page_node.server_props.emplace("html_tag", "div");
  runtime.page_nodes.emplace("42", page_node);

  const KeyEvent super_c = key(keys::kC, false, false, /*super=*/true);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(host.handle_event(super_c, runtime).pass_on);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[devtools] Copied node JSON:\n{\n  \"id\": \"42\",\n  \"type\": \"flex_container\",\n"
            "  \"server_props\": {\n    \"html_tag\": \"div\"\n  },\n  \"children\": [\n    \"43\"\n  ]\n}\n");

  // A view node of that id is the one copied; with neither, nothing is.
  runtime.view.nodes.push_back(testing::view_node("42", ir::ViewNodeKind::Button));
  ::testing::internal::CaptureStderr();
  (void)host.handle_event(super_c, runtime);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("\"type\": \"button\""), std::string::npos);
  runtime.view.nodes.clear();
  runtime.page_nodes.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(host.handle_event(super_c, runtime).pass_on);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(HostTest, PickerHoversPicksAndSwallowsThePress) {
  DevtoolsHost host = make();
  host.state().picking = true;
  runtime.hit = WebHit{NodeRef{std::nullopt, 42}, ir::ViewNodeKind::Box, Rect{}};
  const SceneAnswer moved = host.handle_event(PointerEvent{.x = 50, .y = 60}, runtime);
  EXPECT_TRUE(moved.pass_on);
  EXPECT_FALSE(moved.redraw);
  EXPECT_EQ(host.state().hovered_id, "42");

  runtime.hit = WebHit{NodeRef{"card", 7}, ir::ViewNodeKind::Box, Rect{}};
  const SceneAnswer picked = host.handle_event(press(50, 60), runtime);
  EXPECT_FALSE(picked.pass_on);
  EXPECT_TRUE(picked.redraw);
  EXPECT_EQ(host.state().selected_id, "card");
  EXPECT_FALSE(host.state().picking);
  EXPECT_TRUE(host.handle_event(release(50, 60), runtime).pass_on);

  // The runner's node-under-pointer notice counts only while picking; a navigation forgets both ids.
  (void)host.node_under_pointer(NodeRef{"other", 0});
  EXPECT_EQ(host.state().hovered_id, "card");
  (void)host.on_host_notification(HostNotification{.kind = HostNotification::Kind::PageChanged});
  EXPECT_EQ(host.state().hovered_id, std::nullopt);
  EXPECT_EQ(host.state().selected_id, std::nullopt);
}

TEST_F(HostTest, ConsoleAndMutationFeedsStayBounded) {
  DevtoolsHost host = make();
  for (int i = 0; i < 300; ++i) {
    (void)host.on_host_notification(HostNotification{.kind = HostNotification::Kind::Console,
                                                     .level = static_cast<uint8_t>(i % 4),
                                                     .source = "js",
                                                     .text = std::to_string(i)});
  }
  EXPECT_TRUE(host.state().console_lines.empty()) << "lines wait for the loop pass";
  (void)host.loop_pass({});
  ASSERT_EQ(host.state().console_lines.size(), 256u);
  EXPECT_EQ(host.state().console_lines.front().text, "44");
  EXPECT_EQ(host.state().console_lines[1].level, ConsoleLine::Level::Log);      // code 1
  EXPECT_EQ(host.state().console_lines[2].level, ConsoleLine::Level::Warning);  // code 2
  EXPECT_EQ(host.state().console_lines[3].level, ConsoleLine::Level::Error);    // code 3

  for (int i = 0; i < 513; ++i) {
    (void)host.on_host_notification(HostNotification{
        .kind = HostNotification::Kind::Mutation, .text = "IrDiff", .detail = std::to_string(i), .elapsed_ms = 1});
  }
  ASSERT_EQ(host.state().mutation_log.size(), 512u);
  EXPECT_EQ(host.state().mutation_log.front().detail, "1");
  host.state().mutations_paused = true;
  (void)host.on_host_notification(HostNotification{.kind = HostNotification::Kind::Mutation, .text = "SetSlots"});
  EXPECT_EQ(host.state().mutation_log.back().detail, "512");

  // Clearing works while the panel is closed, and asks for a frame.
  const SceneAnswer cleared = host.handle_event(CommandEvent{"shell:clear-console", ""}, runtime);
  EXPECT_TRUE(cleared.redraw);
  EXPECT_FALSE(cleared.pass_on);
  EXPECT_TRUE(host.state().console_lines.empty());
  EXPECT_TRUE(host.handle_event(CommandEvent{"shell:focus-addressbar", ""}, runtime).pass_on);
}

TEST_F(HostTest, OverlaysPaintOnlyTheirOpenLayers) {
  DevtoolsHost host = make(1000, 900);
  const FrameContext frame{.viewport_x = 0, .viewport_y = 50, .scroll_x = 0, .scroll_y = 100, .z_base = 5};
  auto painter = testing::make_painter();
  host.paint_layer(OverlayLayer::Panel, painter, frame, runtime);
  host.paint_layer(OverlayLayer::Picker, painter, frame, runtime);
  EXPECT_TRUE(painter.commands.empty());

  host.state().open = true;
  host.paint_layer(OverlayLayer::Panel, painter, frame, runtime);
  const auto panel_fills = testing::fills(painter);
  const auto bar = std::ranges::find_if(panel_fills, [](const auto& f) { return f.z == 5 + 10110; });
  ASSERT_NE(bar, panel_fills.end());
  EXPECT_EQ(bar->rect, (zog::draw::PaintRect{0, 700, 1000, 32}));
  EXPECT_EQ(bar->color, devtools_color(0x22293c));

  // The picker: the hovered node's rectangle in page coordinates, its label beside the pointer.
  auto picker = testing::make_painter();
  host.state().picking = true;
  runtime.view.nodes.push_back(testing::view_node("a-very-long-node-id", ir::ViewNodeKind::InputBox));
  runtime.rects["a-very-long-node-id"] = Rect{10, 120, 50, 20};
  runtime.hit = WebHit{NodeRef{"a-very-long-node-id", 0}, ir::ViewNodeKind::InputBox, Rect{}};
  (void)host.handle_event(PointerEvent{.x = 30, .y = 90}, runtime);
  host.paint_layer(OverlayLayer::Picker, picker, frame, runtime);
  const auto fills = testing::fills(picker);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].rect, (zog::draw::PaintRect{10, 70, 50, 20}));  // page y 120 shown at 50 - 100 + 120
  const std::string label = "InputBox  #a-very-long-";
  EXPECT_EQ(fills[1].rect, (zog::draw::PaintRect{42, 106, 7.0f * label.size() + 16, 22}));
  const auto texts = testing::texts(picker);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, label);
  EXPECT_EQ(picker.transforms.size(), 1u);
}

// A page node's box from the host (where the window shows it: a scrolled container's child, a fixed box) is the
// one highlighted, not the node's rectangle in the page.
TEST_F(HostTest, ThePickerHighlightsAPageNodeWhereTheWindowShowsIt) {
  DevtoolsHost host = make(1000, 900);
  const FrameContext frame{.viewport_x = 0, .viewport_y = 50, .scroll_x = 0, .scroll_y = 100, .z_base = 0};
  host.state().picking = true;
  runtime.rects["7"] = Rect{10, 400, 120, 30};
  runtime.hit = WebHit{NodeRef{std::nullopt, 7}, ir::ViewNodeKind::Box, Rect{}};
  (void)host.handle_event(PointerEvent{.x = 30, .y = 90}, runtime);
  const auto highlight = [&] {
    auto painter = testing::make_painter();
    host.paint_layer(OverlayLayer::Picker, painter, frame, runtime);
    const auto fills = testing::fills(painter);
    EXPECT_EQ(painter.transforms.size(), 1u);
    return fills.empty() ? std::optional<zog::draw::PaintRect>() : fills.front().rect;
  };
  EXPECT_EQ(highlight(), (zog::draw::PaintRect{10, 350, 120, 30})) << "no box from the host: page y 400 scrolled";
  // The host's box is in window coordinates already: drawn where it says, whatever the page's scroll.
  runtime.page_boxes["7"] = Rect{10, 80, 120, 30};
  EXPECT_EQ(highlight(), (zog::draw::PaintRect{10, 80, 120, 30}));
  runtime.rects.clear();
  EXPECT_EQ(highlight(), (zog::draw::PaintRect{10, 80, 120, 30})) << "the host's box alone is enough";
}

// The runner's own forms: its keys are physical scancodes, its pointer events carry the last frame's hit region,
// and its host gives the shown view's documents and boxes.
TEST_F(HostTest, RunnerEventsAndHostReachThePanelAndThePicker) {
  // SDL's scancodes of the keys used.
  constexpr uint8_t kScancodeC = 6;
  constexpr uint8_t kScancodeI = 12;
  constexpr uint8_t kScancodeF12 = 69;
  using Kind = morva::scene::SceneEvent::Kind;
  using morva::scene::SceneEvent;

  ir::IrViewDocument view;
  view.root = "root";
  view.nodes = {testing::view_node("root", ir::ViewNodeKind::Box, {"btn"}),
                testing::view_node("btn", ir::ViewNodeKind::Button)};
  const std::unordered_map<std::string, morva::scene::ElementRect> rects{{"btn", {10, 120, 50, 20, 3}}};
  morva::scene::RuntimeHost::Parts parts;
  parts.viewport.rect = Rect{0, 0, 1000, 900};
  parts.scene.scene_view = &view;
  parts.element_rects = &rects;
  morva::scene::RuntimeHost runtime_host(std::move(parts));
  DevtoolsHost host = make(1000, 900);

  SceneEvent f12{.kind = Kind::Key, .key = kScancodeF12};
  const morva::scene::SceneOutput opened = host.handle_event(f12, runtime_host);
  EXPECT_TRUE(host.state().open);
  EXPECT_FALSE(opened.pass_on);
  EXPECT_TRUE(opened.viewport_changed);
  f12.repeat = true;
  EXPECT_FALSE(host.handle_event(f12, runtime_host).pass_on);
  EXPECT_TRUE(host.state().open) << "a repeat does not toggle";
  const SceneEvent ctrl_alt_i{.kind = Kind::Key, .key = kScancodeI, .modifiers = {.ctrl = true, .alt = true}};
  (void)host.handle_event(ctrl_alt_i, runtime_host);
  EXPECT_FALSE(host.state().open);
  (void)host.handle_event(ctrl_alt_i, runtime_host);
  ASSERT_TRUE(host.state().open);

  const auto pointer = [](float x, float y, uint8_t action, std::optional<uint32_t> region = std::nullopt) {
    return SceneEvent{.kind = Kind::Pointer, .position = std::pair{x, y}, .pointer_action = action,
                      .hit_region = region};
  };
  // The Elements tab by its region, the root's arrow (panel top 700, tree from 36), then the second row.
  EXPECT_FALSE(host.handle_event(pointer(20, 710, SceneEvent::kPointerButton, 1201), runtime_host).pass_on);
  EXPECT_EQ(host.state().active_tab, DevtoolsTab::Elements);
  (void)host.handle_event(pointer(15, 740, SceneEvent::kPointerButton), runtime_host);
  EXPECT_TRUE(host.state().expanded_ids.contains("root"));
  (void)host.handle_event(pointer(100, 760, SceneEvent::kPointerButton), runtime_host);
  EXPECT_EQ(host.state().selected_id, "btn");
  // A wheel turned down (negative y) moves the details pane down.
  SceneEvent wheel = pointer(100, 760, SceneEvent::kPointerWheel);
  wheel.wheel = {0.0f, -100.0f};
  (void)host.handle_event(wheel, runtime_host);
  EXPECT_EQ(host.state().details_scroll, 100.0f);
  host.state().details_scroll = 0;

  // Painted through the runner's host: the rows, and the selected node's box and order from its rectangles.
  auto painter = testing::make_painter();
  host.paint_layer(OverlayLayer::Panel, painter, FrameContext{.z_base = 0}, runtime_host);
  const auto texts = testing::texts(painter);
  EXPECT_NE(testing::find_text(texts, " btn"), nullptr);
  EXPECT_NE(testing::find_text(texts, "120.0"), nullptr) << "the box's y";
  EXPECT_NE(testing::find_text(texts, "3"), nullptr) << "its order";

  // The copy key on the selected node.
  ::testing::internal::CaptureStderr();
  const SceneEvent super_c{.kind = Kind::Key, .key = kScancodeC, .modifiers = {.meta = true}};
  EXPECT_FALSE(host.handle_event(super_c, runtime_host).pass_on);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[devtools] Copied node JSON:\n{\n  \"id\": \"btn\",\n  \"type\": \"button\"\n}\n");

  // The picker hovers what the host's hit test finds above the panel and picks it with a press.
  host.state().picking = true;
  host.state().selected_id.reset();
  EXPECT_TRUE(host.handle_event(pointer(30, 130, SceneEvent::kPointerMoved), runtime_host).pass_on);
  EXPECT_EQ(host.state().hovered_id, "btn");
  EXPECT_FALSE(host.handle_event(pointer(30, 130, SceneEvent::kPointerButton), runtime_host).pass_on);
  EXPECT_EQ(host.state().selected_id, "btn");
  EXPECT_FALSE(host.state().picking);
}

// The shown view's boxes follow its layouts: a new generation of the runner's table is what the picker draws,
// and a page without a table draws nothing.
TEST_F(HostTest, TheSceneBoxesFollowTheViewsLayouts) {
  ir::IrViewDocument view;
  view.nodes = {testing::view_node("btn", ir::ViewNodeKind::Button)};
  std::unordered_map<std::string, morva::scene::ElementRect> rects{{"btn", {10, 20, 50, 20, 1}}};
  const auto runtime_for = [&](const std::unordered_map<std::string, morva::scene::ElementRect>* table,
                               std::uint64_t generation) {
    morva::scene::RuntimeHost::Parts parts;
    parts.viewport.rect = Rect{0, 0, 1000, 900};
    parts.scene.scene_view = &view;
    parts.element_rects = table;
    parts.element_rects_generation = generation;
    return morva::scene::RuntimeHost(std::move(parts));
  };
  const auto highlight = [&](morva::scene::RuntimeHost& host_view, DevtoolsHost& host) {
    auto painter = testing::make_painter();
    host.paint_layer(OverlayLayer::Picker, painter, FrameContext{}, host_view);
    const auto fills = testing::fills(painter);
    return fills.empty() ? std::optional<zog::draw::PaintRect>() : fills.front().rect;
  };
  DevtoolsHost host = make();
  host.state().picking = true;
  host.state().hovered_id = "btn";
  auto first = runtime_for(&rects, 1);
  EXPECT_EQ(highlight(first, host), (zog::draw::PaintRect{10, 20, 50, 20}));
  rects.at("btn") = {10, 300, 50, 20, 1};
  auto relaid = runtime_for(&rects, 2);
  EXPECT_EQ(highlight(relaid, host), (zog::draw::PaintRect{10, 300, 50, 20}));
  auto page = runtime_for(nullptr, 0);
  EXPECT_EQ(highlight(page, host), std::nullopt);
}

// A web page shown: the runner's snapshot of the page's elements is what the picker highlights and labels and what
// the Elements tab lists and details, the page scrolled by 300 px.
TEST_F(HostTest, TheLivePagesSnapshotDrivesThePickerAndTheElementsTab) {
  css::ComputedStyle styled;
  styled.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(8));
  styled.background_color = css::Color{255, 0, 0, 255};
  // document 1 > html 2 > body 3 > div 7 and input 9; ids are node numbers in decimal.
  morva::scene::PageSnapshot snapshot;
  snapshot.generation = 1;
  snapshot.root = "1";
  snapshot.elements = {{"1", {ir::ViewNodeKind::FlexContainer, {"2"}, {}}},
                       {"2", {ir::ViewNodeKind::FlexContainer, {"3"}, {}}},
                       {"3", {ir::ViewNodeKind::FlexContainer, {"7", "9"}, {}}},
                       {"7", {ir::ViewNodeKind::FlexContainer, {}, styled}},
                       {"9", {ir::ViewNodeKind::InputBox, {}, {}}}};
  snapshot.rects = {{"7", {10, 400, 120, 30, 4}}, {"9", {10, 440, 80, 20, 5}}};
  morva::scene::RuntimeHost::Parts parts;
  parts.viewport.rect = Rect{0, 0, 1000, 900};
  parts.viewport.scroll_y = 300;
  parts.page_hit_test = [](float x, float y) -> std::optional<morva::scene::PageHit> {
    if (x < 10 || x >= 130 || y < 400 || y >= 430) return std::nullopt;
    return morva::scene::PageHit{"7", std::uint32_t{7}, Rect{10, 400, 120, 30}};
  };
  parts.page_snapshot = &snapshot;
  morva::scene::RuntimeHost page(std::move(parts));
  const FrameContext frame{.viewport_width = 1000, .viewport_height = 900, .scroll_y = 300, .z_base = 0};
  using morva::scene::SceneEvent;
  const auto pointer = [](float x, float y, uint8_t action) {
    return SceneEvent{.kind = SceneEvent::Kind::Pointer, .position = std::pair{x, y}, .pointer_action = action};
  };

  DevtoolsHost host = make(1000, 900);
  EXPECT_FALSE(host.reads_page_snapshot()) << "closed and not picking, the runner keeps no snapshot";
  host.state().picking = true;
  EXPECT_TRUE(host.reads_page_snapshot());
  // 10 px below the window top and 20 px right of the div's left edge: the document point (30, 410).
  EXPECT_TRUE(host.handle_event(pointer(30, 110, SceneEvent::kPointerMoved), page).pass_on);
  EXPECT_EQ(host.state().hovered_id, "7");
  auto picker = testing::make_painter();
  host.paint_layer(OverlayLayer::Picker, picker, frame, page);
  const auto marks = testing::fills(picker);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].rect, (zog::draw::PaintRect{10, 100, 120, 30})) << "the div's box where the window shows it";
  EXPECT_EQ(marks[0].z, 9001);
  const auto label = testing::texts(picker);
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0].text, "Flex  #7");
  EXPECT_FLOAT_EQ(label[0].x, 30 + 12 + 8);
  EXPECT_FLOAT_EQ(label[0].y, 110 + 16 + 15.84f);

  EXPECT_FALSE(host.handle_event(pointer(30, 110, SceneEvent::kPointerButton), page).pass_on);
  EXPECT_EQ(host.state().selected_id, "7");
  host.state().open = true;
  host.state().active_tab = DevtoolsTab::Elements;
  host.state().expanded_ids = {"1", "2", "3"};
  auto panel = testing::make_painter();
  host.paint_layer(OverlayLayer::Panel, panel, frame, page);
  const auto all = testing::texts(panel);
  // Rows: Flex 1, Flex 2, Flex 3, Flex 7, Input 9; the picked one is the fourth, filled as selected.
  const testing::Text* row = testing::find_text(all, " 7");
  ASSERT_NE(row, nullptr);
  EXPECT_FLOAT_EQ(row->y, 700 + 36 + 20 * 3 + 15);
  EXPECT_NE(testing::find_text(all, " 9"), nullptr);
  EXPECT_NE(testing::find_text(all, "Input"), nullptr);
  const auto panel_fills = testing::fills(panel);
  const auto selected_fill = std::ranges::find_if(panel_fills, [](const testing::Fill& f) {
    return f.rect.x == 10 && f.rect.height == 20 && f.z == stacking::kRowFill;
  });
  ASSERT_NE(selected_fill, panel_fills.end());
  EXPECT_FLOAT_EQ(selected_fill->rect.y, 700 + 36 + 20 * 3);
  const auto value_after = [&](std::string_view label_text) -> std::string {
    const testing::Text* value = testing::value_after(all, label_text);
    return value ? value->text : "(missing)";
  };
  EXPECT_EQ(value_after("kind:"), "Flex");
  EXPECT_EQ(value_after("id:"), "7");
  EXPECT_EQ(value_after("y:"), "400.0");
  EXPECT_EQ(value_after("order:"), "4");
  EXPECT_EQ(value_after("background:"), "rgba(255,0,0,255)");
  EXPECT_EQ(value_after("padding:"), "Length(Px(8.0)) Length(Px(8.0)) Length(Px(8.0)) Length(Px(8.0))");
  EXPECT_EQ(testing::find_text(all, "(not found)"), nullptr);

  // A press on the input's row selects it through the same tree (row 5 at 700 + 36 + 80).
  (void)host.handle_event(pointer(100, 700 + 36 + 85, SceneEvent::kPointerButton), page);
  EXPECT_EQ(host.state().selected_id, "9");

  // The page laid out again: a new snapshot generation moves the highlight with it.
  snapshot.rects.at("7") = {10, 500, 120, 30, 4};
  snapshot.generation = 2;
  host.state().picking = true;
  (void)host.handle_event(pointer(30, 110, SceneEvent::kPointerMoved), page);
  auto moved = testing::make_painter();
  host.paint_layer(OverlayLayer::Picker, moved, frame, page);
  ASSERT_FALSE(testing::fills(moved).empty());
  EXPECT_EQ(testing::fills(moved)[0].rect, (zog::draw::PaintRect{10, 200, 120, 30}));
}

}  // namespace
}  // namespace morva::inspector
