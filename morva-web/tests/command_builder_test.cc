/*
 * Checks how paint items and node styles become a flat list of paint commands, and that scopes in
 * this list nest correctly. The first tests build a small tree by hand, append items for its
 * nodes, run the builder and compare the result as readable strings, often by exact position. The
 * later tests lay out real HTML and go through the paint stream instead, filtering the commands
 * down to the nodes of interest. The order in which items are appended matters for drawing
 * commands of the same kind, and changes to style or geometry have to come before the build that
 * should see them.
 */
#include "morva-web/paint/command_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "morva-web/paint/interaction_styles.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/tests/hand_built_document.h"
#include "morva-web/style/cascade/style_table.h"
#include "morva-web/tests/paint_stream_fixture.h"

namespace morva::web {
namespace {

using Type = WebPaintCommandType;

// A hand-built document and the stream items given for it, node by node.
struct Fixture {
  // Creates a 10 by 10 element and at once gives it a Node item, which the builder needs to paint
  // it. A test that wants an unpainted node calls page.element directly instead.
  NodeId add(std::optional<NodeId> parent, std::string_view tag = "div") {
    const NodeId id = page.element(parent, tag, 0, 0, 10, 10);
    item(id, NodeItem{.paint_order = page.geometry(id).paint_order});
    return id;
  }
  template <class T>
  void item(NodeId id, T payload) {
    // The paint order is copied from the geometry at this moment. Changing the geometry afterwards
    // leaves items already appended with the old value.
    items.push_back({std::move(payload), id, page.geometry(id).paint_order});
  }
  std::vector<WebPaintCommand> build() const { return build_web_paint_commands(page.document, page.paint, items); }

  testing::HandBuiltDocument page;
  std::vector<PaintStreamItem> items;
};

// "BeginNode 1" for each command: its type and node.
std::vector<std::string> trace(const std::vector<WebPaintCommand>& commands) {
  std::vector<std::string> out;
  for (const WebPaintCommand& c : commands) {
    // The node id is printed as a plain number, so tests can write "BeginNode 0" when the root has
    // id 0.
    out.push_back(std::string(variant_name(c.type())) + " " + std::to_string(c.node_id));
  }
  return out;
}

// Every scope opened is closed by the same node, innermost first, and nothing is left open.
::testing::AssertionResult balanced(const std::vector<WebPaintCommand>& commands) {
  // Maps an opening command to the type that must close it. The nullopt default covers both
  // drawing commands and the closing ones, which are told apart further down.
  const auto closer = [](Type t) -> std::optional<Type> {
    switch (t) {
      case Type::BeginNode: return Type::EndNode;
      case Type::PushOpacity: return Type::PopOpacity;
      case Type::PushTransform: return Type::PopTransform;
      case Type::PushClipPath: return Type::PopClipPath;
      case Type::PushOverflowClip: return Type::PopOverflowClip;
      case Type::BeginScrollContainer: return Type::EndScrollContainer;
      default: return std::nullopt;
    }
  };
  // Holds the closers still owed, the innermost at the back. Storing the expected closer instead
  // of the opener lets a later command be compared with it directly.
  std::vector<std::pair<Type, NodeId>> open;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const WebPaintCommand& c = commands[i];
    if (const auto close = closer(c.type())) {
      open.emplace_back(*close, c.node_id);
      continue;
    }
    // This list has to match the closers returned by the switch above. A scope type added there
    // but not here would have its closing command skipped, and its entry would stay on the stack
    // and fail the check.
    const bool closes = c.type() == Type::EndNode || c.type() == Type::PopOpacity || c.type() == Type::PopTransform ||
                        c.type() == Type::PopClipPath || c.type() == Type::PopOverflowClip ||
                        c.type() == Type::EndScrollContainer;
    if (!closes) continue;
    // The empty test has to come first, because back() on an empty vector is undefined. Comparing
    // the node id as well catches a scope closed by another node with the right command type, for
    // example PopOpacity of node 2 where node 1 is innermost.
    if (open.empty() || open.back() != std::pair{c.type(), c.node_id}) {
      return ::testing::AssertionFailure() << "command " << i << " (" << variant_name(c.type()) << " of node "
                                           << c.node_id << ") closes nothing it opened";
    }
    open.pop_back();
  }
  // Reached when every closer matched, so what remains are scopes whose closing command never
  // came.
  if (!open.empty()) return ::testing::AssertionFailure() << open.size() << " scopes left open";
  return ::testing::AssertionSuccess();
}

// Builds one chain of six nodes where each level adds a different scope, then compares the whole
// command list. Closers come out in the reverse order of their openers, with the descendants'
// commands in between.
TEST(CommandBuilderTest, NestedScopesAreBalancedAndWrapTheirDescendants) {
  Fixture f;
  const NodeId root = f.add(std::nullopt, "html");
  const NodeId faded = f.add(root);
  const NodeId turned = f.add(faded);
  const NodeId clipped = f.add(turned);
  const NodeId scroller = f.add(clipped);
  const NodeId leaf = f.add(scroller);
  f.item(faded, OpacityItem{0.5f});
  // The transform is appended before the opacity on purpose: the expected list has PushOpacity
  // ahead of PushTransform, so the nesting of scopes does not follow the order of the items.
  f.item(turned, TransformItem{.operations = {TransformOp{TransformOpKind::Rotate, {1.0f}}}});
  f.item(turned, OpacityItem{0.25f});
  f.item(clipped, ClipPathInsetItem{.rect = {0, 0, 5, 5}});
  f.item(clipped, OverflowClipItem{.rect = {0, 0, 10, 10}});
  f.item(scroller, OverflowClipItem{.rect = {0, 0, 10, 10}});
  f.item(scroller, ScrollContainerItem{.rect = {0, 0, 10, 10}});
  // Appended after the scroller's clip and scroll items, yet expected before both of them. The
  // scroller's own background is drawn outside its overflow clip and scroll scope, while the leaf
  // is drawn inside.
  f.item(scroller, BackgroundColorItem{.rect = {0, 0, 10, 10}, .color = css::Color::black()});
  const std::vector<WebPaintCommand> commands = f.build();
  EXPECT_TRUE(balanced(commands));
  const auto at = [&](NodeId id) { return std::to_string(id); };
  EXPECT_EQ(trace(commands),
            (std::vector<std::string>{
                "BeginNode " + at(root), "BeginNode " + at(faded), "PushOpacity " + at(faded),
                "BeginNode " + at(turned), "PushOpacity " + at(turned), "PushTransform " + at(turned),
                "BeginNode " + at(clipped), "PushClipPath " + at(clipped), "PushOverflowClip " + at(clipped),
                "BeginNode " + at(scroller), "BackgroundColor " + at(scroller), "PushOverflowClip " + at(scroller),
                "BeginScrollContainer " + at(scroller), "BeginNode " + at(leaf), "EndNode " + at(leaf),
                "EndScrollContainer " + at(scroller), "PopOverflowClip " + at(scroller), "EndNode " + at(scroller),
                "PopOverflowClip " + at(clipped), "PopClipPath " + at(clipped), "EndNode " + at(clipped),
                "PopTransform " + at(turned), "PopOpacity " + at(turned), "EndNode " + at(turned),
                "PopOpacity " + at(faded), "EndNode " + at(faded), "EndNode " + at(root)}));
  // The later opacity item of a node is the one used, and the transform's pop shares its push's payload.
  EXPECT_EQ(command_as<paint_command::PushOpacity>(commands[4])->get().opacity, 0.25f);
  // In the 27 commands above, index 5 is the PushTransform of the turned node and index 21 its
  // PopTransform. Inserting a command earlier in the expected list shifts both indexes.
  EXPECT_EQ(command_as<paint_command::PushTransform>(commands[5])->payload,
            command_as<paint_command::PopTransform>(commands[21])->payload);
}

// The style declares a circle clip path but no clip item is given, so the builder emits an
// Unsupported command in its place. The box shadow is declared in the style and also has an item,
// which shows that a report depends on the item being absent.
TEST(CommandBuilderTest, ClipPathsWithoutAnInsetItemAreReportedInsideTheNode) {
  Fixture f;
  const NodeId root = f.add(std::nullopt, "html");
  const NodeId circle = f.add(root);
  f.page.style(circle).clip_path = css::ClipPath{.kind = css::ClipPath::Kind::Circle, .rx = 5};
  f.page.style(circle).box_shadow = {css::BoxShadow{}};
  f.item(circle, BoxShadowsItem{});
  f.item(circle, OpacityItem{0.5f});
  const std::vector<WebPaintCommand> commands = f.build();
  // Two BeginNode and two EndNode commands, the opacity pair, one report and one shadow make
  // eight. This has to be an ASSERT, since the lines below index into the vector.
  ASSERT_EQ(commands.size(), 8u);
  EXPECT_EQ(commands[1].type(), Type::BeginNode);
  EXPECT_EQ(commands[2].type(), Type::PushOpacity);
  // The report sits at index 3, after PushOpacity at index 2 and before the shadow, so it falls
  // inside the node's opacity scope.
  const auto* report = command_as<paint_command::Unsupported>(commands[3]);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->get().family, UnsupportedPaintFamily::ClipPath);
  EXPECT_EQ(report->get().message, "clip-path does not have a replay command payload yet");
  EXPECT_EQ(commands[3].node_id, circle);
  EXPECT_EQ(commands[4].type(), Type::BoxShadows);  // the shadow has its item: no report for it
  EXPECT_EQ(commands[5].type(), Type::PopOpacity);
  EXPECT_TRUE(balanced(commands));
}

// Visibility suppresses what the node itself draws but not its scopes, because a visible child
// still has to be blended with the parent's opacity.
TEST(CommandBuilderTest, AHiddenNodeKeepsItsScopesAroundAVisibleChildAndDrawsNothing) {
  Fixture f;
  const NodeId root = f.add(std::nullopt, "html");
  const NodeId hidden = f.add(root);
  const NodeId child = f.add(hidden);
  f.page.style(hidden).visibility = css::Visibility::Hidden;
  f.page.style(hidden).opacity = 0.5f;
  // An outline is declared in the style without an outline item. On a visible node a missing item
  // can lead to a report, but the expected list has no Unsupported command for this hidden one.
  f.page.style(hidden).outline_width = 2.0f;
  f.page.style(hidden).outline_style = css::BorderStyle::Solid;
  f.item(hidden, OpacityItem{0.5f});
  // This item is dropped because its node is hidden, while the equal item on the child below
  // produces the single BackgroundColor of the result.
  f.item(hidden, BackgroundColorItem{.rect = {0, 0, 10, 10}});
  f.item(child, BackgroundColorItem{.rect = {0, 0, 10, 10}});
  const auto h = std::to_string(hidden);
  const auto c = std::to_string(child);
  const std::vector<std::string> got = trace(f.build());
  EXPECT_EQ(got, (std::vector<std::string>{"BeginNode 0", "BeginNode " + h, "PushOpacity " + h, "BeginNode " + c,
                                           "BackgroundColor " + c, "EndNode " + c, "PopOpacity " + h,
                                           "EndNode " + h, "EndNode 0"}));
}

// At opacity 0 the node's background is left out, but the node, its opacity scope and its child
// are still walked. The declared shadow has no item, so it is still reported as Unsupported,
// between PushOpacity and the child.
TEST(CommandBuilderTest, OpacityZeroKeepsTheScopeAndReportsDeclaredShadows) {
  Fixture f;
  const NodeId root = f.add(std::nullopt, "html");
  const NodeId clear = f.add(root);
  const NodeId child = f.add(clear);
  f.page.style(clear).opacity = 0.0f;
  f.page.style(clear).box_shadow = {css::BoxShadow{}};
  f.item(clear, OpacityItem{0.0f});
  f.item(clear, BackgroundColorItem{});  // never drawn at opacity 0
  const auto n = std::to_string(clear);
  const auto c = std::to_string(child);
  EXPECT_EQ(trace(f.build()), (std::vector<std::string>{"BeginNode 0", "BeginNode " + n, "PushOpacity " + n,
                                                         "Unsupported " + n, "BeginNode " + c, "EndNode " + c,
                                                         "PopOpacity " + n, "EndNode " + n, "EndNode 0"}));
}

// A fixed node is taken out of its place in the tree and painted after the root's normal content,
// still before the root's EndNode. Four nodes are fixed here, but two of them stay where they are:
// one lies inside another fixed node, the other under a hidden parent.
TEST(CommandBuilderTest, FixedRootsComeLastInsideTheRootInPaintOrder) {
  Fixture f;
  const NodeId root = f.add(std::nullopt, "html");
  const NodeId body = f.add(root, "body");
  const NodeId header = f.add(body, "header");
  const NodeId inner_fixed = f.add(header);
  const NodeId content = f.add(body, "main");
  const NodeId footer = f.add(body, "footer");
  const NodeId under_hidden = f.add(content);
  for (NodeId fixed : {header, inner_fixed, footer, under_hidden}) {
    f.page.style(fixed).position = css::PositionKind::Fixed;
  }
  // Hiding the parent keeps under_hidden out of the fixed roots, so the expected trace has it
  // nested in content rather than moved to the end.
  f.page.style(content).visibility = css::Visibility::Hidden;
  // The footer paints before the header.
  f.page.geometry(footer).paint_order = -1;

  std::vector<NodeId> roots = painted_fixed_roots(f.page.document, f.page.paint);
  // Sorting by id keeps this check independent of the order the function returns. The order in
  // which the roots are painted is checked through the commands below.
  std::ranges::sort(roots);
  EXPECT_EQ(roots, (std::vector<NodeId>{header, footer}));

  const std::vector<WebPaintCommand> commands = f.build();
  EXPECT_TRUE(balanced(commands));
  const std::vector<std::string> got = trace(commands);
  const auto s = [](NodeId id) { return std::to_string(id); };
  // The body closes without the header and footer in it. The footer then comes first because its
  // geometry order was set to -1, and inner_fixed appears within the header, not as a root of its
  // own.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "BeginNode " + s(root), "BeginNode " + s(body), "BeginNode " + s(content),
                     "BeginNode " + s(under_hidden), "EndNode " + s(under_hidden), "EndNode " + s(content),
                     "EndNode " + s(body), "BeginNode " + s(footer), "EndNode " + s(footer), "BeginNode " + s(header),
                     "BeginNode " + s(inner_fixed), "EndNode " + s(inner_fixed), "EndNode " + s(header),
                     "EndNode " + s(root)}));
}

// Puts several kinds of skipped node under one root: a head, a display:none element, the child of
// a text input, a node without a Node item and an id with no node behind it. Each one that is
// skipped takes its descendants with it, so just the root and the input remain.
TEST(CommandBuilderTest, SkippedNodesAndTheirSubtrees) {
  Fixture f;
  const NodeId root = f.add(std::nullopt, "html");
  const NodeId head = f.add(root, "head");
  f.add(head, "title");
  const NodeId none = f.add(root);
  f.add(none);
  f.page.style(none).display = css::Display::None;
  const NodeId input = f.add(root, "input");
  // A text input is itself painted, with an Unsupported command between its begin and end, but its
  // child element gets no commands.
  f.page.paint.set_render_kind(input, RenderKind::TextInput);
  f.add(input);
  const NodeId unstreamed = f.page.element(root, "div");  // no Node item: not painted
  f.add(unstreamed);
  const NodeId missing = 999;
  // Adds a dangling child id straight to the tree. The builder has to pass over it and still close
  // the root.
  f.page.node(root).children.push_back(missing);
  const auto i = std::to_string(input);
  EXPECT_EQ(trace(f.build()), (std::vector<std::string>{"BeginNode 0", "BeginNode " + i, "Unsupported " + i,
                                                         "EndNode " + i, "EndNode 0"}));
}

// Gives one table cell its items in a jumbled order and checks three things: kinds are emitted in
// a fixed sequence, items of one kind keep the order they were given, and a cell of a collapsed
// table emits no box border of its own.
TEST(CommandBuilderTest, DrawingCommandsFollowTheirOrderAndShareTheItemsRecords) {
  Fixture f;
  const NodeId root = f.add(std::nullopt, "html");
  const NodeId cell = f.add(root, "td");
  const NodeId table = f.add(std::nullopt, "table");  // re-parent the cell under a collapsing table
  // The table was added without a parent, so the root is set to the html node explicitly. The
  // parent and children links below are written by hand and have to agree in both directions.
  f.page.document.root = root;
  f.page.node(table).parent = root;
  // Replacing the whole list also drops the cell, which was first added directly under the root
  // and would otherwise be reachable twice.
  f.page.node(root).children = {table};
  f.page.node(table).children = {cell};
  f.page.node(cell).parent = table;
  f.page.style(table).border_collapse = css::BorderCollapse::Collapse;
  f.page.paint.set_render_kind(cell, RenderKind::TableCell);
  EXPECT_TRUE(is_collapsed_table_cell(f.page.document, f.page.paint, f.page.node(cell)));

  auto style = std::make_shared<const css::ComputedStyle>();
  f.item(cell, OutlineItem{});
  const auto line = [](const char* text) {
    return std::vector<PositionedTextFragment>{{0, 0, 8, 0, text}};
  };
  f.item(cell, TextRunItem{.runs = line("b"), .style = style});
  // Yields no command, because the cell belongs to a table with collapsed borders. The hit test
  // region further down leaves no trace in the commands either.
  f.item(cell, BoxBorderItem{});
  f.item(cell, TextRunItem{.runs = line("c"), .style = style});
  // Layer 1 is appended before layer 0. The check on commands[3] expects layer index 1 first, so
  // the builder keeps the given order and does not sort by index.
  f.item(cell, BackgroundImageLayerItem{.layer_index = 1});
  f.item(cell, BackgroundImageLayerItem{.layer_index = 0});
  f.item(cell, HitTestRegionItem{});
  const std::vector<WebPaintCommand> commands = f.build();
  std::vector<std::string> got = trace(commands);
  const auto c = std::to_string(cell);
  EXPECT_EQ(got, (std::vector<std::string>{"BeginNode 0", "BeginNode " + std::to_string(table), "BeginNode " + c,
                                           "BackgroundImageLayer " + c, "BackgroundImageLayer " + c, "TextRun " + c,
                                           "TextRun " + c, "Outline " + c, "EndNode " + c,
                                           "EndNode " + std::to_string(table), "EndNode 0"}));
  EXPECT_EQ(command_as<paint_command::BackgroundImageLayer>(commands[3])->get().layer_index, 1u);
  // Indexes 5 and 6 are the two text runs. They hold "b" and then "c", although a border item was
  // appended between them.
  EXPECT_EQ(command_as<paint_command::TextRun>(commands[6])->get().runs.front().text, "c");
  EXPECT_EQ(command_as<paint_command::TextRun>(commands[5])->get().style, style);  // shared, not copied
}

// Calls the payload function directly, without a stream. It gives nothing while the canvas has no
// replaced geometry, and nothing when that geometry has zero height.
TEST(CommandBuilderTest, CanvasPayloadsComeFromTheReplacedGeometry) {
  testing::HandBuiltDocument page;
  const NodeId canvas = page.element(std::nullopt, "canvas");
  // The sticky offset has to show up in both rectangles of the payload: the paint rect moves from
  // x 1 to 1 + 5 = 6, and the clip from x 0 to 5. The y values and sizes stay as recorded.
  page.geometry(canvas).sticky_translate_x = 5;
  EXPECT_FALSE(canvas_command_payload(page.document, page.paint, page.node(canvas)).has_value());
  page.paint.records(canvas).replaced_paint = ReplacedPaintGeometry{.rect = {1, 2, 30, 0}};
  EXPECT_FALSE(canvas_command_payload(page.document, page.paint, page.node(canvas)).has_value());
  page.paint.records(canvas).replaced_paint = ReplacedPaintGeometry{.rect = {1, 2, 30, 40}, .clip_rect = Rect{0, 0, 10, 10}};
  const auto paint = canvas_command_payload(page.document, page.paint, page.node(canvas));
  ASSERT_TRUE(paint.has_value());
  EXPECT_EQ(paint->rect, (Rect{6, 2, 30, 40}));
  EXPECT_EQ(paint->clip, (Rect{5, 0, 10, 10}));
  // The record carries no image, and the payload is still produced with its image left empty.
  EXPECT_FALSE(paint->image.has_value());
}

// Each node is the only child of the one before, giving a chain 100,000 deep. A builder that
// called itself once per level could run out of stack here.
TEST(CommandBuilderTest, AVeryDeepTreeIsWalkedWithoutRecursion) {
  Fixture f;
  std::optional<NodeId> parent;
  constexpr int kDepth = 100'000;
  // Reserving up front avoids repeated regrowth of the containers while the chain is built.
  f.page.reserve(kDepth);
  f.items.reserve(kDepth);
  for (int i = 0; i < kDepth; ++i) parent = f.add(parent);
  const std::vector<WebPaintCommand> commands = f.build();
  ASSERT_EQ(commands.size(), 2u * kDepth);
  // The first half of the list is one BeginNode per level, so index kDepth - 1 is the deepest
  // node, the last one added. The next command, at index kDepth, is the first EndNode.
  EXPECT_EQ(commands[kDepth - 1].node_id, *parent);
  EXPECT_EQ(commands[kDepth].type(), Type::EndNode);
}

// ---- Pages styled and laid out, painted through the stream ----

NodeId by_id(const ViewDocument& document, const std::string& id) { return document.id_index.at(id); }

// The commands of one node, by type name.
std::vector<std::string> types_of(const std::vector<WebPaintCommand>& commands, NodeId id) {
  // Commands of descendants are left out, so a scope that wraps a whole subtree shows its push and
  // pop side by side here.
  std::vector<std::string> out;
  for (const WebPaintCommand& c : commands) {
    if (c.node_id == id) out.emplace_back(variant_name(c.type()));
  }
  return out;
}

// Runs a page with four nested elements through layout and the stream, so the items come from real
// styles and not from the test. The adjacent string pieces are joined without a gap, which is why
// a style attribute may be split between two of them.
TEST(PaintCommandsPageTest, EveryScopeOfANestedPageIsClosed) {
  const testing::PaintedDocument laid = testing::lay_out_painted(
      R"html(<body style="margin:0"><div id="a" style="opacity:0.5;transform:rotate(10deg) scale(2);width:200px;)html"
      R"html(height:200px"><div id="b" style="clip-path:inset(5px);overflow:hidden;width:150px;height:150px">)html"
      R"html(<div id="c" style="overflow:scroll;width:100px;height:100px;opacity:0.9"><div id="d" style="height:300px;)html"
      R"html(transform:translate(5px, 5px);clip-path:inset(1px 2px)">x</div></div></div></div></body>)html");
  const ViewDocument& page = laid.document;
  const PaintTable& paint = laid.paint;
  const PaintStream stream = build_paint_stream(page, paint, {});
  // The commands are held through a pointer, which has to be checked before it is dereferenced on
  // the next line.
  ASSERT_NE(stream.commands, nullptr);
  const std::vector<WebPaintCommand>& commands = *stream.commands;
  EXPECT_TRUE(balanced(commands));
  EXPECT_EQ(types_of(commands, by_id(page, "a")),
            (std::vector<std::string>{"BeginNode", "PushOpacity", "PushTransform", "PopTransform", "PopOpacity",
                                      "EndNode"}));
  EXPECT_EQ(types_of(commands, by_id(page, "b")),
            (std::vector<std::string>{"BeginNode", "PushClipPath", "PushOverflowClip", "PopOverflowClip",
                                      "PopClipPath", "EndNode"}));
  // For c and d single command types are counted instead of comparing the full list, so other
  // commands on these nodes do not affect the result.
  const std::vector<std::string> c = types_of(commands, by_id(page, "c"));
  EXPECT_EQ(std::ranges::count(c, "BeginScrollContainer"), 1);
  EXPECT_EQ(std::ranges::count(c, "PushOverflowClip"), 1);
  EXPECT_EQ(std::ranges::count(c, "PushOpacity"), 1);
  const std::vector<std::string> d = types_of(commands, by_id(page, "d"));
  EXPECT_EQ(std::ranges::count(d, "PushTransform"), 1);
  EXPECT_EQ(std::ranges::count(d, "PushClipPath"), 1);
}

// The page counterpart of the hand-built circle test. The document is kept mutable because the
// clip path is written into the computed style after layout, and the stream is built after that so
// it sees the change.
TEST(PaintCommandsPageTest, ACircleClipPathIsReportedAndNotApplied) {
  testing::PaintedDocument laid = testing::lay_out_painted(
      R"html(<body><div id="round" style="width:50px;height:50px;background:red"></div></body>)html");
  ViewDocument& page = laid.document;
  const PaintTable& paint = laid.paint;
  const NodeId round = by_id(page, "round");
  // The style stage keeps only inset shapes so far; the circle is written as a computed value would hold it.
  testing::style_of(*page.node(round)).clip_path = css::ClipPath{.kind = css::ClipPath::Kind::Circle, .rx = 20};
  const PaintStream stream = build_paint_stream(page, paint, {});
  EXPECT_EQ(types_of(*stream.commands, round),
            (std::vector<std::string>{"BeginNode", "Unsupported", "BackgroundColor", "EndNode"}));
  // Looks at the reports of all nodes, so an unexpected Unsupported command from the body would
  // fail here too.
  for (const WebPaintCommand& c : *stream.commands) {
    if (const auto* report = command_as<paint_command::Unsupported>(c)) {
      EXPECT_EQ(report->get().family, UnsupportedPaintFamily::ClipPath);
      EXPECT_EQ(report->get().message, "clip-path does not have a replay command payload yet");
    }
  }
}

// Repeats the hidden parent case with items produced from real styles: the parent's red background
// yields no command, while its opacity scope still surrounds the child's blue one.
TEST(PaintCommandsPageTest, AHiddenParentWrapsItsVisibleChildInItsOpacity) {
  const testing::PaintedDocument laid = testing::lay_out_painted(
      R"html(<body><div id="parent" style="visibility:hidden;opacity:0.5;background:red;height:40px">)html"
      R"html(<div id="child" style="visibility:visible;background:blue;height:20px"></div></div></body>)html");
  const ViewDocument& page = laid.document;
  const PaintTable& paint = laid.paint;
  const PaintStream stream = build_paint_stream(page, paint, {});
  const std::string parent = std::to_string(by_id(page, "parent"));
  const std::string child = std::to_string(by_id(page, "child"));
  std::vector<std::string> got;
  for (const std::string& line : trace(*stream.commands)) {
    // The leading space makes the suffix match a whole id. Without it, looking for node 3 would
    // also accept the lines of node 13.
    if (line.ends_with(" " + parent) || line.ends_with(" " + child)) got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"BeginNode " + parent, "PushOpacity " + parent, "BeginNode " + child,
                                           "BackgroundColor " + child, "EndNode " + child, "PopOpacity " + parent,
                                           "EndNode " + parent}));
}

// Hover colors travel in an overlay passed to the paint call. The test checks that the painted
// frame shows the hover color while the document's own computed style still has the original.
TEST(PaintCommandsPageTest, HoverStylesArePaintedForTheFrameAndTheLiveDocumentKeepsItsOwn) {
  testing::PaintedDocument laid = testing::lay_out_painted(R"html(<body><div id="card" style="height:40px;background:red"></div></body>)html");
  ViewDocument& page = laid.document;
  const PaintTable& paint = laid.paint;
  const NodeId card = by_id(page, "card");
  // Returns the color of the card's first background item, or transparent when there is none, so a
  // missing background shows up as a color mismatch.
  const auto background_of = [&](const PaintOutput& output) {
    for (const PaintStreamItem& item : output.stream.items) {
      if (const auto* bg = item_as<BackgroundColorItem>(item); bg != nullptr && item.node_id == card) return bg->color;
    }
    return css::Color::transparent();
  };
  // Reads the document again on each call, which lets the last check of the test see the state
  // left behind after the hover frame was built.
  const auto own_background = [&] {
    const css::ComputedStyle& style = page.node(card)->computed_style;
    return style.background_color;
  };
  const css::Color red = own_background();

  // Nothing hovered: the overlay is empty and the live document is painted as it stands.
  PaintStyleOverlay none = refresh_paint_for_nodes(page, {}, std::nullopt, std::nullopt);
  EXPECT_TRUE(none.empty());
  const PaintOutput plain = build_paint_output(page, paint, none, {});
  EXPECT_EQ(background_of(plain), red);
  // An empty overlay has to give as many items as painting without any overlay argument.
  EXPECT_EQ(plain.stream.items.size(), build_paint_output(std::as_const(page), paint, {}).stream.items.size());

  // The rule is added after layout, directly to the node's entry in the style table. It takes
  // effect when the overlay is computed for a hovered list that contains the card.
  style_table(page).extras(card).interaction_rules =
      InteractionRules{.hover = StyleDiff{.background_color = css::Color::rgba(0, 0, 255)}};
  const std::vector<NodeId> hovered{card};
  PaintStyleOverlay hover = refresh_paint_for_nodes(page, hovered, std::nullopt, std::nullopt);
  EXPECT_EQ(hover.size(), 1u);
  const PaintOutput frame = build_paint_output(page, paint, hover, {});
  EXPECT_EQ(background_of(frame), css::Color::rgba(0, 0, 255));
  EXPECT_EQ(own_background(), red);
}

}  // namespace
}  // namespace morva::web
