// Animations of web documents through the document's own machinery: style changes written through the mutation
// layer and committed start transitions, whose layout values are committed once per frame (so the laid-out boxes
// move) and whose paint values go to the overlay; CSS animations follow the styles; and a frame refreshes the
// paint output of the animated nodes alone, to the same commands a whole build gives.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "morva-scene/animation/page_animations.h"
#include "morva-scene/animation/page_sampling.h"
#include "morva-scene/animation/style_values.h"
#include "morva-scene/animation/transform_interpolation.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/paint_refresh.h"
#include "morva-web/paint/stream_items.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/style/cascade/style_table.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::scene {
namespace {

using P = AnimatableProperty;
// The pipeline, the commits and the frames below are all given this one size, so an animation
// frame lays the page out against the same viewport it was built with.
constexpr web::ViewportSize kViewport{800.0f, 600.0f};

// A page built, styled and laid out, with its mutation layer and its animations.
struct AnimatedPage {
  // Builds the page from markup and hands the result to the constructor below. The measurer here
  // is a temporary because the member of that name does not exist yet while the arguments of a
  // delegating constructor are evaluated.
  explicit AnimatedPage(std::string_view html)
      : AnimatedPage(web::process_top_level_document(html, web::FetchedTexts{}, kViewport,
                                                     web::testing::FixedAdvanceTextMeasurer{})) {}
  // Takes the pipeline's output apart into the cells that the mutation layer, the commits and the
  // frames then work on. It is taken by value and moved from, so a page owns its document and
  // paint table.
  explicit AnimatedPage(web::DocumentPipelineOutput built)
      : document(std::move(built.document)),
        paint(std::move(built.paint)),
        controls(web::FormControlStates{}),
        dirty(web::DirtySet{}),
        layer(document, controls, paint, dirty, std::make_shared<std::uint64_t>(1)) {}

  [[nodiscard]] web::NodeId by_id(const std::string& id) const { return document.borrow()->id_index.at(id); }

  // A script's attribute write, committed as the runner's glue commits a tick, with the commit's call.
  void write(web::NodeId id, std::string_view name, std::string_view value) {
    // An ASSERT in a helper returns from the helper alone: the calling test goes on after a failed
    // write, and its own expectations then fail too.
    ASSERT_TRUE(layer.set_attribute(id, name, value));
    // The layer was built on the same dirty cell that the commit is given here, which is how the
    // attribute write above reaches the commit.
    std::optional<web::CommitOutcome> outcome = web::document_commit(document, paint, dirty, kViewport, measurer);
    // Emptied before the outcome is checked, so that the next commit starts from its own changes,
    // whether or not this one succeeded.
    dirty.borrow_mut()->clear();
    ASSERT_TRUE(outcome);
    // Comes after the commit because it needs both the document with its new styles and the
    // outcome that the commit returned.
    animations.start_transitions(*document.borrow(), *outcome);
  }

  // One frame `dt_ms` after the last.
  AnimationFrame frame(float dt_ms) {
    // Time moves first, then the values at the new time are applied. The borrow taken for this
    // call ends with the statement, so apply can borrow the same cell again, for writing too.
    animations.advance(dt_ms, *document.borrow());
    return animations.apply(document, paint, dirty, kViewport, measurer);
  }

  [[nodiscard]] float x_of(web::NodeId id) const { return web::geometry(*document.borrow(), id).x; }
  // The reference outlives the borrow taken here. Read it before the next write or frame, which
  // may give the node another style.
  [[nodiscard]] const css::ComputedStyle& style_of(web::NodeId id) const {
    return document.borrow()->node(id)->computed_style;
  }

  web::testing::FixedAdvanceTextMeasurer measurer;
  base::SharedCell<web::ViewDocument> document;
  base::SharedCell<web::PaintTable> paint;
  base::SharedCell<web::FormControlStates> controls;
  base::SharedCell<web::DirtySet> dirty;
  // Members are initialised in the order they are declared, and the layer is built from the four
  // cells above, so it has to stand below them.
  web::RuntimeMutationLayer layer;
  // Starts with nothing running. Its engine holds the transitions and animations, and its overlay
  // holds the paint values of the last frame.
  PageAnimations animations;
};

// Names the queued events as "type:property", for example "transitionend:left". Taking the events
// empties the queue, so each call sees what happened since the one before, and a second call in a
// row gives an empty list.
std::vector<std::string> event_names(TransitionEngine& engine) {
  std::vector<std::string> out;
  for (const EngineEvent& event : engine.take_events()) {
    out.push_back(std::string(dom_event_type(event.kind)) + ":" + std::string(css_property_name(event.property)));
  }
  return out;
}

// The numbers make positions easy to follow: the margin puts the box at x = 8, and a linear second
// from left 0 to 200px moves it 0.2 px per millisecond. The paragraph shows that a relative offset
// leaves the following content in place.
constexpr const char* kMovingBox =
    "<style>body{margin:8px}#box{position:relative;left:0;width:50px;height:50px;"
    "transition:left 1s linear}</style><div id=box></div><p id=after>text</p>";

TEST(WebTransitionsTest, ALeftTransitionMovesTheLaidOutBoxFrameByFrame) {
  AnimatedPage page(kMovingBox);
  const web::NodeId box = page.by_id("box");
  const web::NodeId after = page.by_id("after");
  // Kept from before the change, to compare with the paragraph's place in the middle of the
  // animation.
  const float after_y = web::geometry(*page.document.borrow(), after).y;
  ASSERT_FLOAT_EQ(page.x_of(box), 8.0f);
  // The inline style sets left alone. The transition itself comes from the #box rule and so stays
  // in force for this change.
  page.write(box, "style", "left:200px");
  // There is no delay, so both events are queued by the commit's call, before any frame has run.
  EXPECT_EQ(event_names(page.animations.engine()), (std::vector<std::string>{"transitionrun:left",
                                                                              "transitionstart:left"}));
  // The first frame after an idle page does not count the idle time.
  page.frame(5000);
  // Had the 5000 ms counted, the one-second transition would be over and the box at 208.
  EXPECT_FLOAT_EQ(page.x_of(box), 8.0f);
  const AnimationFrame half = page.frame(500);
  EXPECT_TRUE(half.committed);
  // 8 for the margin plus half of 200.
  EXPECT_NEAR(page.x_of(box), 108.0f, 0.01f);
  // Layout reads see the value in between; the style as written stays with the style stage.
  EXPECT_EQ(page.style_of(box).left, css::LengthPercentageAuto::px(100));
  // The row exists while layout values are animated in the node's style. Its base is the style
  // without them, which still says 200px where the computed style says 100px.
  const web::AnimatedLayoutRow* row = web::style_table(*page.document.borrow()).animated_layout(box);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->base->left, css::LengthPercentageAuto::px(200));
  // Only the box moved: what follows it stayed, and the frame asks to repaint the moved nodes, not the page.
  EXPECT_FLOAT_EQ(web::geometry(*page.document.borrow(), after).y, after_y);
  // A rebuild would paint the whole page again; a frame in the middle of a transition has to get
  // by with the short repaint list.
  EXPECT_FALSE(half.rebuild);
  EXPECT_LE(half.repaint.size(), 4u);
  // The frame's own commit started nothing: change detection ignores the animated values.
  EXPECT_EQ(page.animations.engine().transition_count(), 1u);
  EXPECT_TRUE(event_names(page.animations.engine()).empty());

  // The frame that ends it gives the style its own value back and asks for one whole paint build.
  const AnimationFrame end = page.frame(500);
  // 500 + 500 ms reach the full second, so the box stands at 8 + 200.
  EXPECT_NEAR(page.x_of(box), 208.0f, 0.01f);
  EXPECT_EQ(event_names(page.animations.engine()), std::vector<std::string>{"transitionend:left"});
  EXPECT_TRUE(end.rebuild);
  EXPECT_EQ(web::style_table(*page.document.borrow()).animated_layout(box), nullptr);
  EXPECT_EQ(page.animations.engine().transition_count(), 0u) << "the end value settling starts nothing";
  EXPECT_FALSE(page.animations.has_values());
  // With nothing left to animate, a frame neither commits layout nor asks for paint work.
  const AnimationFrame idle = page.frame(16);
  EXPECT_FALSE(idle.rebuild);
  EXPECT_FALSE(idle.committed);
  EXPECT_TRUE(idle.repaint.empty());
}

TEST(WebTransitionsTest, EveryTimedPropertyOfTheTableStartsAndUntimedOrTinyChangesDoNot) {
  struct Case {
    const char* transition;
    const char* before;
    const char* after;
    // The property whose transition has to be running after the change, or nullopt where the
    // change must start none.
    std::optional<P> started;
  };
  // Cases worth noting: "all" starts just the property that changed; the padding shorthand gives
  // one Padding transition, not one for each side; a margin may go from a length to a percentage.
  // The last three start nothing because 0.0005 of opacity is too small a change, because width is
  // not the property named, and because 0s leaves no time to run.
  const Case cases[] = {
      {"color 1s", "color:red", "color:blue", P::TextColor},
      {"all 1s", "background-color:red", "background-color:blue", P::BackgroundColor},
      {"padding-top 1s", "padding-top:0", "padding-top:20px", P::PaddingTop},
      {"padding 1s", "padding-top:0", "padding-top:20px", P::Padding},
      {"margin-left 1s", "margin-left:0", "margin-left:30%", P::MarginLeft},
      {"width 1s", "width:10px", "width:40px", P::Width},
      {"top 1s", "position:relative;top:0", "position:relative;top:9px", P::Top},
      {"font-size 1s", "font-size:10px", "font-size:20px", P::FontSize},
      {"border-radius 1s", "border-radius:0", "border-radius:8px", P::CornerRadius},
      {"box-shadow 1s", "", "box-shadow:2px 2px 4px black", P::BoxShadow},
      {"visibility 1s", "visibility:visible", "visibility:hidden", P::Visibility},
      {"opacity 1s", "opacity:1", "opacity:0.9995", std::nullopt},
      {"opacity 1s", "width:10px", "width:40px", std::nullopt},
      {"left 0s", "position:relative;left:0", "position:relative;left:9px", std::nullopt},
  };
  for (const Case& c : cases) {
    // The write replaces the whole style attribute, so the transition has to be part of the style
    // before and after the change.
    const std::string style = std::string("transition:") + c.transition + ";";
    // The style stands in single quotes in the markup, so the texts of a case must not contain
    // one.
    AnimatedPage page("<div id=n style='" + style + c.before + "'>x</div>");
    const web::NodeId n = page.by_id("n");
    page.write(n, "style", style + c.after);
    const std::string key = element_key_of(n);
    // The count is exact, so a case also fails when a second property starts along with the
    // expected one.
    EXPECT_EQ(page.animations.engine().transition_count(), c.started ? 1u : 0u) << c.transition << " " << c.after;
    // Guards the dereference below; the cases that start nothing hold no property to look up.
    if (c.started) {
      EXPECT_NE(page.animations.engine().transition(key, *c.started), nullptr) << c.transition;
    }
  }
}

TEST(WebTransitionsTest, ANodeSeenForTheFirstTimeStartsNothing) {
  AnimatedPage page("<div id=host></div><div id=old style='transition:opacity 1s'>x</div>");
  const web::NodeId host = page.by_id("host");
  // The commit's call marks the page's nodes seen.
  page.write(host, "title", "a");
  // The node is created and styled while detached, directly on the document. The insertion is what
  // goes through the layer and is then committed.
  const web::NodeId fresh = page.document.borrow_mut()->create_element("div");
  page.document.borrow_mut()->set_attribute(fresh, "style", "transition:opacity 1s;opacity:0.5");
  ASSERT_TRUE(page.layer.insert_child(host, fresh));
  // The steps of write() by hand, since the change to commit here is an insertion and not an
  // attribute.
  auto outcome = web::document_commit(page.document, page.paint, page.dirty, kViewport, page.measurer);
  page.dirty.borrow_mut()->clear();
  ASSERT_TRUE(outcome);
  page.animations.start_transitions(*page.document.borrow(), *outcome);
  // Opacity 0.5 differs from the initial 1, but a new node has no earlier style to start from.
  EXPECT_EQ(page.animations.engine().transition_count(), 0u);
  // The old node was seen at the title write, so its change from 1 to 0.5 does start. This shows
  // that the zero above comes from the node being new and not from transitions failing to start at
  // all.
  page.write(page.by_id("old"), "style", "transition:opacity 1s;opacity:0.5");
  EXPECT_EQ(page.animations.engine().transition_count(), 1u);
}

TEST(WebTransitionsTest, ATransformTransitionInterpolatesItsFunctionsInOrder) {
  AnimatedPage page(
      "<div id=n style='width:10px;height:10px;transition:transform 1s linear;"
      "transform:rotate(90deg) translate(100px)'></div>");
  const web::NodeId n = page.by_id("n");
  page.write(n, "style",
             "width:10px;height:10px;transition:transform 1s linear;transform:rotate(90deg) translate(200px)");
  // A frame of 0 ms gets the first frame after an idle page out of the way, so that the next one
  // counts in full.
  page.frame(0);
  page.frame(500);
  // A transform is a paint value, so it is looked up in the overlay and not in the node's
  // committed style.
  const css::ComputedStyle* painted = page.animations.overlay().find(n);
  ASSERT_NE(painted, nullptr);
  // The 10 by 10 box is what percentages in the steps would refer to. The matrix holds the
  // functions alone: turning about the box's centre would add 10 to the x translation, which is
  // expected to be 0.
  const Matrix2D m = transform_steps_matrix(resolved_transform_steps(*painted, 10, 10));
  // Half way the functions are rotate(90deg) translate(150px). The rotation turns the shift of
  // (150, 0) into (0, 150); applied in the other order it would stay (150, 0).
  EXPECT_NEAR(m[4], 0.0, 1e-3);
  EXPECT_NEAR(m[5], 150.0, 1e-3);
}

// The commands of two outputs side by side: kinds, nodes, and the payloads animations change.
void expect_same_commands(const web::PaintOutput& patched, const web::PaintOutput& built) {
  const auto& a = *patched.stream.commands;
  const auto& b = *built.stream.commands;
  // Equal sizes make b[i] valid in the loop, and the equal types asserted there make the casts of
  // b[i] safe to dereference.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].type(), b[i].type()) << i;
    ASSERT_EQ(a[i].node_id, b[i].node_id) << i;
    using namespace web::paint_command;
    if (const auto* x = web::command_as<PushOpacity>(a[i])) {
      EXPECT_EQ(x->get(), web::command_as<PushOpacity>(b[i])->get()) << i;
    }
    if (const auto* x = web::command_as<BackgroundColor>(a[i])) {
      EXPECT_EQ(x->get(), web::command_as<BackgroundColor>(b[i])->get()) << i;
    }
    if (const auto* x = web::command_as<PushTransform>(a[i])) {
      EXPECT_EQ(x->get(), web::command_as<PushTransform>(b[i])->get()) << i;
    }
    if (const auto* x = web::command_as<TextRun>(a[i])) {
      // Compares the colour and not the style pointers, since two builds may hold separate style
      // objects. Other parts of a text run, such as its text, are not compared.
      EXPECT_EQ(x->get().style->color, web::command_as<TextRun>(b[i])->get().style->color) << i;
    }
  }
}

// Paints the whole page with the overlay's values in place of the nodes' own. It borrows the
// document for writing, so no other borrow may be alive when it is called.
web::PaintOutput build_with_overlay(AnimatedPage& page) {
  return web::build_paint_output(*page.document.borrow_mut(), *page.paint.borrow(), page.animations.overlay(), {});
}

TEST(AnimatedPaintTest, AFrameRefreshesItsNodesToTheCommandsOfAWholeBuild) {
  AnimatedPage page(
      "<style>div{width:40px;height:20px;transition:all 1s linear}</style>"
      "<div id=a style='opacity:0.5;background-color:red'>one</div><div id=b style='color:red'>two</div>"
      "<div id=c style='transform:translate(1px)'>three</div><div>four</div><div id=gone style='display:none'></div>");
  // Painted before any change, so it shows the starting values. The writes below do not touch it;
  // the refresh has to bring it up to date.
  web::PaintOutput output = build_with_overlay(page);
  web::PaintCommandIndex index;
  page.write(page.by_id("a"), "style", "opacity:0.2;background-color:blue");
  page.write(page.by_id("b"), "style", "color:blue");
  page.write(page.by_id("c"), "style", "transform:translate(50px)");
  // Starts the clock of the three nodes' transitions together, so that the next frame has them all
  // at the half.
  page.frame(0);
  AnimationFrame frame = page.frame(500);
  // The text under the node with the moving colour paints with it too.
  EXPECT_GE(frame.repaint.size(), 4u);
  // A node that paints nothing, before or now, is passed over.
  frame.repaint.push_back(page.by_id("gone"));
  {
    // The block ends this borrow and takes the overlay's values out of the document again, in that
    // order reversed, before build_with_overlay borrows the document itself.
    auto document = page.document.borrow_mut();
    const web::StyleOverlayInPlace in_place(*document, page.animations.overlay());
    ASSERT_TRUE(web::refresh_paint_output_nodes(output, index, *document, *page.paint.borrow(), {}, frame.repaint));
  }
  expect_same_commands(output, build_with_overlay(page));
  const css::ComputedStyle* mid = page.animations.overlay().find(page.by_id("a"));
  ASSERT_NE(mid, nullptr);
  // Half way from 0.5 to 0.2.
  EXPECT_NEAR(mid->opacity, 0.35f, 1e-4f);
  // Half way from red (255, 0, 0) to blue (0, 0, 255) is 127.5 in two channels, which rounds up to
  // 128.
  EXPECT_EQ(mid->background_color, css::Color::rgba(128, 0, 128));
}

TEST(AnimatedPaintTest, ANodeWhoseScopesChangeAsksForAWholeBuild) {
  AnimatedPage page("<div id=a style='width:40px;height:20px;transition:opacity 1s linear'>one</div>");
  // Built at opacity 1, so its commands hold no opacity scope for this node.
  web::PaintOutput output = build_with_overlay(page);
  web::PaintCommandIndex index;
  page.write(page.by_id("a"), "style", "width:40px;height:20px;transition:opacity 1s linear;opacity:0");
  page.frame(0);
  const AnimationFrame frame = page.frame(500);
  // Borrowed only after the frame, which needs the document cell for its own commit.
  auto document = page.document.borrow_mut();
  const web::StyleOverlayInPlace in_place(*document, page.animations.overlay());
  // Opacity 1 opened no opacity scope; the value in between needs one.
  EXPECT_FALSE(web::refresh_paint_output_nodes(output, index, *document, *page.paint.borrow(), {}, frame.repaint));
}

TEST(CssAnimationsTest, AStyleStartsItsAnimationOnceAndAChangedDurationRestartsIt) {
  // The keyframes name just the end, so the animation starts from the opacity that the #n rule
  // gives.
  AnimatedPage page(
      "<style>@keyframes fade { to { opacity: 1 } } #n { opacity: 0.2; animation: fade 1000ms linear }</style>"
      "<div id=n>x</div>");
  const web::NodeId n = page.by_id("n");
  const std::string key = element_key_of(n);
  // After this frame the style's animation is registered with the engine, under the node's key.
  page.frame(0);
  const std::vector<AnimationId> first = page.animations.engine().node_animations(key);
  ASSERT_EQ(first.size(), 1u);
  page.frame(500);
  // 0.2 plus half of the 0.8 up to 1.
  EXPECT_NEAR(page.animations.overlay().find(n)->opacity, 0.6f, 1e-4f) << "it runs from the node's own 0.2";
  EXPECT_EQ(page.animations.engine().node_animations(key), first) << "the same style registers nothing new";
  // The inline style overrides the duration alone; the name and the timing still come from the #n
  // rule.
  page.write(n, "style", "animation-duration:2s");
  page.frame(16);
  const std::vector<AnimationId> restarted = page.animations.engine().node_animations(key);
  ASSERT_EQ(restarted.size(), 1u);
  EXPECT_NE(restarted.front(), first.front());
  // The 16 ms of this frame do not count towards the new animation, which stands at its very
  // start.
  EXPECT_FLOAT_EQ(page.animations.engine().animation(restarted.front())->elapsed, 0.0f);
  // A style that no longer names it cancels it, without an event.
  (void)page.animations.engine().take_events();
  page.write(n, "style", "animation:none");
  page.frame(16);
  EXPECT_TRUE(page.animations.engine().node_animations(key).empty());
  EXPECT_TRUE(event_names(page.animations.engine()).empty());
}

// A 20 px box that `slide` (1 s, linear) animates, sampled half way: the box's x and its paint output.
struct SampledBox {
  float x = 0.0f;
  web::PaintOutput output;
  web::NodeId box = 0;
};
// Builds a page and samples it at 500 ms in a single call, without a loop of frames. The box style
// is put in front of a semicolon, so it must be a declaration without one at its end.
SampledBox sample_box_half_way(std::string_view keyframes, std::string_view box_style) {
  web::testing::FixedAdvanceTextMeasurer measurer;
  web::DocumentPipelineOutput built = web::process_top_level_document(
      "<style>@keyframes slide { " + std::string(keyframes) + " } #box { width: 20px; height: 20px; " +
          std::string(box_style) + "; animation: slide 1s linear }</style><div id=box></div>",
      web::FetchedTexts{}, kViewport, measurer);
  SampledBox sampled;
  sampled.box = built.document.id_index.at("box");
  PageAnimations animations;
  sampled.output = sample_page_animations(built, animations, 500, kViewport, measurer);
  // Read after sampling, which commits the animated layout values into this same document.
  sampled.x = web::geometry(built.document, sampled.box).x;
  return sampled;
}

TEST(CssAnimationsTest, APageSampledHalfWayThroughALeftAnimation) {
  const SampledBox sampled =
      sample_box_half_way("from { left: 0 } to { left: 200px }", "position: relative");
  // 8 from the default margin of the body, which the page leaves alone, plus half of 200.
  EXPECT_NEAR(sampled.x, 108.0f, 0.01f);
  EXPECT_NE(sampled.output.stream.commands, nullptr);
}

TEST(CssAnimationsTest, APageSampledHalfWayThroughATransformAnimationPaintsTheBoxMoved) {
  const SampledBox sampled =
      sample_box_half_way("from { transform: translateX(0) } to { transform: translateX(200px) }", "display: block");
  // The box stays where layout put it; paint moves it by the transform's value at the half.
  EXPECT_NEAR(sampled.x, 8.0f, 0.01f);
  // Points into the sampled output, which lives to the end of the test. If the box had several
  // transform items, the last would be kept.
  const web::TransformItem* moved = nullptr;
  for (const web::PaintStreamItem& item : sampled.output.stream.items) {
    const auto* transform = web::item_as<web::TransformItem>(item);
    if (transform != nullptr && item.node_id == sampled.box) moved = transform;
  }
  ASSERT_NE(moved, nullptr) << "the animated transform reaches paint";
  // The interpolated value is still a single translate and has not been turned into a matrix.
  ASSERT_EQ(moved->operations.size(), 1u);
  EXPECT_EQ(moved->operations[0].kind, web::TransformOpKind::Translate);
  EXPECT_NEAR(moved->operations[0].values[0], 100.0f, 0.01f);
}

// A static frame's document runs its animations under its frame's keys, in the page's animations: its layout
// values are committed into its own document, its paint values stand in its nodes while the page is painted.
TEST(CssAnimationsTest, AStaticFramesAnimationsRunInsideItsDocument) {
  web::testing::FixedAdvanceTextMeasurer measurer;
  // The srcdoc attribute stands in double quotes, so the inner markup uses single ones. Both
  // bodies have no margin.
  web::DocumentPipelineOutput built = web::process_top_level_document(
      "<body style='margin:0'><iframe id=f style='width:400px;height:100px;border:0' srcdoc=\"<body style='margin:0'>"
      "<style>@keyframes slide { from { left: 0 } to { left: 200px } } @keyframes fade { to { opacity: 1 } }"
      " #box { position: relative; width: 20px; height: 20px; animation: slide 1s linear }"
      " #dim { opacity: 0.2; animation: fade 1s linear }</style><div id=box></div><p id=dim>x</p>\"></iframe>",
      web::FetchedTexts{}, kViewport, measurer);
  const web::NodeId host = built.document.id_index.at("f");
  // Looks the frame's document up anew on each call, since sampling commits into it and a
  // reference kept from before might no longer hold. std::get throws if the frame does not hold a
  // static document.
  const auto frame_document = [&]() -> web::ViewDocument& {
    const auto& held = std::get<web::IframeDocument::Static>(built.document.node(host)->iframe_document->value);
    return *held.document;
  };
  // These ids belong to the frame's own document and can equal ids of the page, which is why the
  // engine's keys carry a prefix.
  const web::NodeId box = frame_document().id_index.at("box");
  const web::NodeId dim = frame_document().id_index.at("dim");
  const float start = web::geometry(frame_document(), box).x;
  PageAnimations animations;
  (void)sample_page_animations(built, animations, 500, kViewport, measurer);
  // For a host with id 5 and a box with id 7 the key is "frame-5/7", where a page's own node 7 has
  // the key "7".
  const std::string prefix = "frame-" + std::to_string(host) + "/";
  EXPECT_EQ(animations.engine().node_animations(prefix + std::to_string(box)).size(), 1u);
  EXPECT_TRUE(animations.engine().node_animations(std::to_string(box)).empty()) << "no key of the page's own";
  // Compared with the start, so the result does not depend on where the frame's layout first puts
  // the box.
  EXPECT_NEAR(web::geometry(frame_document(), box).x - start, 100.0f, 0.5f);

  EXPECT_FLOAT_EQ(frame_document().node(dim)->computed_style->opacity, 0.2f) << "the node keeps its own style";
  {
    // The overlay values stand in the frame's nodes for as long as this object lives. Leaving the
    // block puts the node's own 0.2 back, which the last line checks.
    const FrameOverlaysInPlace in_place = animations.frame_overlays_in_place(built.document);
    EXPECT_NEAR(frame_document().node(dim)->computed_style->opacity, 0.6f, 1e-4f) << "painted half-way faded";
  }
  EXPECT_FLOAT_EQ(frame_document().node(dim)->computed_style->opacity, 0.2f);
}

}  // namespace
}  // namespace morva::scene
