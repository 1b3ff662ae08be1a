// Client state of precompiled views: assignments and their right sides, the store that keeps them, conditions
// that show or collapse nodes, bindings of texts, labels and colours, the store seeded from the data document,
// repeats expanded over state lists, and what the view walk makes of the attributes all this writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-ir/data_document.h"
#include "morva-scene/views/state_expressions.h"
#include "morva-scene/views/state_store.h"
#include "morva-scene/views/view_repeats.h"
#include "morva-scene/views/view_walk.h"

namespace morva::scene {
namespace {

using ir::IrViewNode;
using ir::Json;
using ir::ViewNodeKind;

// Children are given as ids, not as nodes: a view keeps its nodes in one flat list and links them
// by id. What isn't passed here keeps its default, so a test sets extra properties on the returned
// value before it goes into a view.
IrViewNode node(std::string id, ViewNodeKind kind, std::vector<std::string> children = {}) {
  IrViewNode n;
  n.id = std::move(id);
  n.kind = kind;
  n.children = std::move(children);
  return n;
}

// The condition shows its effect as the node's "visibility" attribute, which reads "visible" or
// "collapsed" once the condition has been evaluated and is absent as long as it has not.
IrViewNode conditional(std::string id, std::string condition) {
  IrViewNode n = node(std::move(id), ViewNodeKind::Box);
  n.data_if = std::move(condition);
  return n;
}

// The binding can be a plain path such as state.count or item.name, or a conditional text such as
// state.on ? 'Yes' : 'No'. On a Text node the result lands in the "text" attribute.
IrViewNode bound(std::string id, ViewNodeKind kind, std::string binding) {
  IrViewNode n = node(std::move(id), kind);
  n.data_bind = std::move(binding);
  return n;
}

// Gives nullopt for three different reasons: no node with that id, no such attribute, or an
// attribute that holds something other than a string. An expectation of nullopt therefore also
// passes when the id is misspelled, so check the id first when adding one.
std::optional<std::string> text_attr(const ir::IrViewDocument& view, std::string_view id, const std::string& name) {
  const IrViewNode* n = ir::find_view_node(view.nodes, id);
  if (!n) return std::nullopt;
  const auto found = n->attrs.find(name);
  if (found == n->attrs.end()) return std::nullopt;
  const auto* text = std::get_if<std::string>(&found->second);
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The first node becomes the root. Its id must be read before the list is moved into the view,
// since the moved-from vector can't be relied on to still hold it.
ir::IrViewDocument view_of(std::vector<IrViewNode> nodes) {
  ir::IrViewDocument view;
  view.root = nodes.empty() ? "" : nodes.front().id;
  view.nodes = std::move(nodes);
  return view;
}

TEST(ViewState, NumbersBindAsTheyReadAndToggleThroughTheStore) {
  // Both nodes hang on the same store but on different keys, so the assignments to count and to
  // open can be checked separately in one view.
  ir::IrViewDocument view = view_of({bound("count", ViewNodeKind::Text, "state.count"), conditional("panel", "state.open")});
  StateStore store;
  const std::optional<StateChange> three = assign_state(view, store, "state.count=3");
  ASSERT_TRUE(three);
  // Changing the string of a Text node is reported as needing no layout, while showing or
  // collapsing a node, as in the loop below, does need one.
  EXPECT_FALSE(three->relayout);
  EXPECT_EQ(text_attr(view, "count", "text"), "3");
  (void)assign_state(view, store, "state.count=2.5");
  EXPECT_EQ(text_attr(view, "count", "text"), "2.5");
  (void)assign_state(view, store, "state.count=-1e2");
  EXPECT_EQ(text_attr(view, "count", "text"), "-100");

  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    // The key open has not been set before the first pass. Its negation still counts as true, so
    // the passes store true, false, true and the panel reads visible, collapsed, visible.
    const std::optional<StateChange> toggled = assign_state(view, store, "state.open=!state.open");
    ASSERT_TRUE(toggled);
    EXPECT_TRUE(toggled->relayout);
    seen.push_back(*text_attr(view, "panel", "visibility"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"visible", "collapsed", "visible"}));
  // Spaces around the whole intent and around the equals sign are ignored. The loop left open at
  // true, so a collapsed panel proves that this assignment went through.
  ASSERT_TRUE(assign_state(view, store, "  state.open = false "));
  EXPECT_EQ(text_attr(view, "panel", "visibility"), "collapsed");
  // The store holds a JSON boolean here, not the string "false".
  EXPECT_EQ(*store.find("open"), Json(false));
}

TEST(ViewState, WhatIsNotAnAssignmentChangesNothing) {
  const ir::IrViewDocument before = view_of({conditional("panel", "state.x"), bound("t", ViewNodeKind::Text, "state.x")});
  // In order: an empty right side, an empty key, a target outside state, a bare word without
  // quotes, no equals sign, a number with two dots, and a dot without digits.
  for (const char* intent : {"state.x=", "state.=true", "foo=1", "state.x=abc", "state.x", "state.x=1.2.3", "state.x=."}) {
    // A fresh copy of the view and an empty store for each intent keep one accepted by mistake
    // from hiding behind the next.
    ir::IrViewDocument view = before;
    StateStore store;
    EXPECT_FALSE(assign_state(view, store, intent)) << intent;
    EXPECT_EQ(view, before) << intent;
    EXPECT_TRUE(store.values().empty()) << intent;
  }
}

TEST(ViewState, ButtonLabelsNeedALayoutOnlyWhenTheyChange) {
  ir::IrViewDocument view = view_of({bound("b", ViewNodeKind::Button, "state.name")});
  StateStore store;
  // The label goes from nothing to Ada, which can change the button's size, so a layout is asked
  // for.
  EXPECT_TRUE(assign_state(view, store, "state.name='Ada'")->relayout);
  EXPECT_EQ(*hydrated_button_label(view.nodes[0]), "Ada");
  // Double quotes give the same string as single quotes. The label stays Ada, so the second
  // assignment succeeds but asks for no layout.
  EXPECT_FALSE(assign_state(view, store, "state.name=\"Ada\"")->relayout);
  // The label is read through hydrated_button_label and adds no entry to the button's children.
  EXPECT_TRUE(view_children(view.nodes[0]).empty());
}

TEST(ViewState, ConditionFormsAndTheValuesTheyAccept) {
  struct Case {
    const char* condition;
    const char* intent;
    std::optional<std::string> visibility;  // none: left alone
  };
  // The expected value tells "collapsed" from "left alone". A value that counts as false (null, 0,
  // the empty string) collapses the node, while an unsupported condition, an unset key or a
  // rejected assignment writes no attribute. For example, ! with a space after it is not a
  // supported form, and comparing the string 'true' with true leaves the node alone instead of
  // collapsing it.
  const std::vector<Case> cases = {
      {"state.x", "state.x=nan", "collapsed"},
      {"state.x", "state.x=-Infinity", "collapsed"},
      {"!state.x", "state.x=0", "visible"},
      {"! state.x", "state.x=0", std::nullopt},
      {"state.x === true", "state.x='true'", std::nullopt},
      {"state.x === true", "state.x=true", "visible"},
      {"state.x != true", "state.x=true", "collapsed"},
      {"state.x >= true", "state.x=true", std::nullopt},
      {"state.items.length > 0", "state.items=1", std::nullopt},
      {"state.y", "state.x=1", std::nullopt},
      {"state.x", "state.x=.5", "visible"},
      {"state.x", "state.x=''", "collapsed"},
      {"state.x", "state.x='", std::nullopt},
  };
  for (const Case& c : cases) {
    ir::IrViewDocument view = view_of({conditional("n", c.condition)});
    StateStore store;
    (void)assign_state(view, store, c.intent);
    // Both the condition and the intent are printed on failure because several cases share one of
    // them.
    EXPECT_EQ(text_attr(view, "n", "visibility"), c.visibility) << c.condition << " / " << c.intent;
  }
}

TEST(ViewState, NullValuesCollapseButLeaveBindingsAlone) {
  ir::IrViewDocument view = view_of({conditional("n", "state.x"), bound("t", ViewNodeKind::Text, "state.x")});
  // A text set beforehand tells a binding that was skipped from one that wrote an empty string.
  view.nodes[1].attrs["text"] = std::string("kept");
  StateStore store;
  (void)assign_state(view, store, "state.x=nan");
  // nan is accepted as a right side but stored as null. The same assignment thus reaches both
  // nodes: the condition takes null for false, and the text binding skips it.
  EXPECT_EQ(text_attr(view, "n", "visibility"), "collapsed");
  EXPECT_EQ(text_attr(view, "t", "text"), "kept");
}

TEST(ViewState, ListLengthsAndConditionalTexts) {
  ir::IrViewDocument view = view_of({conditional("some", "state.items.length > 0"),
                                     conditional("none", "state.items.length === 0"),
                                     bound("yes", ViewNodeKind::Text, "state.on ? 'Yes' : 'No'"),
                                     bound("not", ViewNodeKind::Text, "!state.on ? 'Off' : \"On\""),
                                     bound("bare", ViewNodeKind::Text, "state.on ? Yes : No"),
                                     bound("lone", ViewNodeKind::Text, "state.on ? ' : 'No'")});
  StateStore store;
  // Setting the store directly changes no node, since the view isn't passed. The assignment that
  // follows copies the list to items by naming another state key on its right side, and that is
  // what updates the view.
  store.set("list", Json::array({1, 2}));
  (void)assign_state(view, store, "state.items=state.list");
  // The copied list has two elements, so length > 0 holds and length === 0 does not.
  EXPECT_EQ(text_attr(view, "some", "visibility"), "visible");
  EXPECT_EQ(text_attr(view, "none", "visibility"), "collapsed");
  (void)assign_state(view, store, "state.on=true");
  EXPECT_EQ(text_attr(view, "yes", "text"), "Yes");
  // With on true, !state.on is false and the second branch is taken. The two branches may use
  // different kinds of quotes.
  EXPECT_EQ(text_attr(view, "not", "text"), "On");
  (void)assign_state(view, store, "state.on=false");
  EXPECT_EQ(text_attr(view, "yes", "text"), "No");
  EXPECT_EQ(text_attr(view, "not", "text"), "Off");
  // Both texts were due on each of the two assignments to on, yet neither was written: unquoted
  // branches and a branch made of a lone quote make the whole expression unusable.
  EXPECT_FALSE(text_attr(view, "bare", "text"));
  EXPECT_FALSE(text_attr(view, "lone", "text"));
}

TEST(ViewState, BackgroundBindingsAndTheWalkReadTheStateAttributes) {
  IrViewNode box = node("box", ViewNodeKind::Box);
  // The colour binding is a server property of its own, separate from data_bind, and the same one
  // is put on a box and on a text to compare them.
  box.server_props["data-bind-style-background-color"] = "state.tint";
  IrViewNode text = node("t", ViewNodeKind::Text);
  text.server_props["data-bind-style-background-color"] = "state.tint";
  IrViewNode root = node("root", ViewNodeKind::FlexContainer, {"box", "t", "gone", "veiled"});
  IrViewNode gone = conditional("gone", "state.open");
  IrViewNode veiled = node("veiled", ViewNodeKind::Box);
  // This visibility is written by hand, without a condition, so that the walk sees "hidden" next
  // to the "collapsed" that state.open=false writes on the node before it.
  veiled.attrs["visibility"] = std::string("hidden");
  ir::IrViewDocument view = view_of({root, box, text, gone, veiled});
  StateStore store;
  (void)assign_state(view, store, "state.tint='#336699'");
  (void)assign_state(view, store, "state.open=false");
  EXPECT_EQ(text_attr(view, "box", "background_color"), "#336699");
  // The binding colours the box only; on a Text node the same property is ignored.
  EXPECT_FALSE(text_attr(view, "t", "background_color"));

  // The walk turns the attributes into computed styles, looked up by id through index_of.
  // Collapsed becomes display none, which takes no room in the layout, whereas hidden keeps its
  // display and changes only the visibility.
  const ViewLayoutTree tree = build_view_layout_tree(view, {});
  EXPECT_EQ(tree.styles[tree.index_of.at("box")].background_color, css::Color::rgba(0x33, 0x66, 0x99));
  EXPECT_EQ(tree.styles[tree.index_of.at("gone")].display, css::Display::None);
  EXPECT_EQ(tree.styles[tree.index_of.at("veiled")].visibility, css::Visibility::Hidden);
  // Index 3 is "gone", by the order in which the nodes were passed to view_of.
  EXPECT_EQ(node_visibility(view.nodes[3]), NodeVisibility::Collapsed);
}

TEST(ViewState, TheStoreIsSeededFromStateBindingsOnce) {
  ir::DataDocument data;
  data.nodes.push_back({.node_id = "title", .kind = ir::data_kind::Text{.text = "Hello"}});
  data.nodes.push_back({.node_id = "go", .kind = ir::data_kind::Action{.label = "Go"}});
  data.nodes.push_back({.node_id = "rows", .kind = ir::data_kind::Table{.columns = {"name", "size"},
                                                                       .rows = {{"a", "1"}, {"b", "2"}}}});
  // Three bindings name something that can be seeded. The Push binding, the path outside state and
  // the target without a node must each be skipped without stopping the rest.
  data.bindings = {{.target = "title", .path = "state.title"},
                   {.target = "go", .path = "state.go", .mode = ir::DataBindingMode::Duplex},
                   {.target = "rows", .path = "state.rows"},
                   {.target = "title", .path = "state.pushed", .mode = ir::DataBindingMode::Push},
                   {.target = "title", .path = "other.title"},
                   {.target = "missing", .path = "state.missing"}};
  StateStore store;
  // A value already in the store wins over the document: go stays "already" and does not become
  // the action's label "Go".
  store.set("go", Json("already"));
  seed_state_store(store, data);
  EXPECT_EQ(*store.find("title"), Json("Hello"));
  EXPECT_EQ(*store.find("go"), Json("already"));
  // A table turns into a list of objects, one per row, with the column names as keys and the cells
  // as strings.
  EXPECT_EQ(*store.find("rows"), Json::parse(R"([{"name":"a","size":"1"},{"name":"b","size":"2"}])"));
  EXPECT_FALSE(store.contains("pushed"));
  EXPECT_FALSE(store.contains("missing"));
  // The count also catches a key stored under an unexpected name: only title, go and rows may be
  // there.
  EXPECT_EQ(store.values().size(), 3u);
}

// A list over state.items whose template card (a box) holds a label bound to the item's name.
ir::IrViewDocument repeat_view() {
  // The list's single child is the template. Expansion replaces this entry with the ids of the
  // copies.
  IrViewNode list = node("list", ViewNodeKind::FlexContainer, {"card"});
  list.data_for = ir::DataForDirective{.var = "item", .collection = "state.items"};
  IrViewNode label = bound("label", ViewNodeKind::Text, "item.name");
  // The order of storage matters, because the tests compare the ids of the whole node list in
  // sequence.
  return view_of({node("root", ViewNodeKind::FlexContainer, {"list"}), list, node("card", ViewNodeKind::Box, {"label"}),
                  label});
}

// Each row needs exactly one cell, for the single column "name". The rows {"a"} and {"b"} reach
// the store as [{"name":"a"},{"name":"b"}] under items.
ir::DataDocument items_data(std::vector<std::vector<std::string>> rows) {
  ir::DataDocument data;
  data.nodes.push_back({.node_id = "ITEMS", .kind = ir::data_kind::Table{.columns = {"name"}, .rows = std::move(rows)}});
  data.bindings.push_back({.target = "ITEMS", .path = "state.items"});
  return data;
}

// Ids come in storage order, not tree order, and include template nodes that no list points to any
// more.
std::vector<std::string> ids(const ir::IrViewDocument& view) {
  std::vector<std::string> out;
  for (const IrViewNode& n : view.nodes) out.push_back(n.id);
  return out;
}

TEST(ViewRepeats, ATableBoundToTheListIsExpandedAtInstallAndAgainOnEachAssignment) {
  // Must live until the end of the test, since progress lines are captured at two places below.
  const morva::base::testing::ShownProgress shown{"hydration"};
  ir::IrViewDocument view = repeat_view();
  StateStore store;
  ::testing::internal::CaptureStderr();
  const StateChange installed = hydrate_view(view, items_data({{"a"}, {"b"}}), store);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[hydration] expanded 2 items for collection 'state.items'\n");
  EXPECT_TRUE(installed.nodes_changed);
  // The template and its label stay in the node list as the source for later expansions. Copies
  // are appended item by item, with the item's index as a suffix on every id of the subtree.
  EXPECT_EQ(ids(view), (std::vector<std::string>{"root", "list", "card", "label", "card__0", "label__0", "card__1",
                                                 "label__1"}));
  EXPECT_EQ(ir::find_view_node(view.nodes, "list")->children, (std::vector<std::string>{"card__0", "card__1"}));
  EXPECT_EQ(ir::find_view_node(view.nodes, "card__1")->children, std::vector<std::string>{"label__1"});
  EXPECT_EQ(text_attr(view, "label__0", "text"), "a");
  EXPECT_EQ(text_attr(view, "label__1", "text"), "b");
  // The template's own label is never bound to an item.
  EXPECT_FALSE(text_attr(view, "label", "text"));

  store.set("one", Json::array({Json{{"name", "c"}}}));
  (void)assign_state(view, store, "state.items=state.one");
  // The two copies from installation are removed before the new one is added, so nothing with the
  // suffix __1 is left behind.
  EXPECT_EQ(ids(view), (std::vector<std::string>{"root", "list", "card", "label", "card__0", "label__0"}));
  EXPECT_EQ(ir::find_view_node(view.nodes, "list")->children, std::vector<std::string>{"card__0"});
  EXPECT_EQ(text_attr(view, "label__0", "text"), "c");

  store.set("empty", Json::array());
  ::testing::internal::CaptureStderr();
  const std::optional<StateChange> emptied = assign_state(view, store, "state.items=state.empty");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[hydration] expanded 0 items for collection 'state.items'\n");
  // The change names what went away, including nodes deeper in the copy and not only the list's
  // direct children.
  EXPECT_EQ(emptied->removed, (std::vector<std::string>{"card__0", "label__0"}));
  EXPECT_TRUE(ir::find_view_node(view.nodes, "list")->children.empty());
}

TEST(ViewRepeats, ElementMembersBindIdsArgumentsAndObjects) {
  ir::IrViewDocument view = repeat_view();
  // This reference is good only until the expansion, which appends to view.nodes and may move its
  // elements. The copies are therefore looked up afresh afterwards.
  IrViewNode& card = *ir::find_view_node(view.nodes, "card");
  card.server_props["data-bind-id"] = "item.id";
  card.server_props["data-id-prefix"] = "row-";
  card.server_props["data-onclick-args"] = "item.meta";
  card.server_props["data-bind-style-background-color"] = "item.tint";
  // The second item has only a name, so its id, arguments and colour paths lead nowhere.
  const Json items = Json::parse(R"([{"id": 7, "name": "a", "meta": {"k": [1, true]}, "tint": "#102030"}, {"name": "b"}])");
  (void)expand_repeat(view, "state.items", {items.begin(), items.end()});
  const IrViewNode& first = *ir::find_view_node(view.nodes, "card__0");
  // The number 7 is turned into text and put after the prefix.
  EXPECT_EQ(first.node_id, "row-7");
  // The arguments are kept as a JSON string that contains the serialised object, not as the object
  // itself.
  EXPECT_EQ(first.on_click_data.at("args").get(), Json(R"({"k":[1,true]})"));
  EXPECT_EQ(text_attr(view, "card__0", "background_color"), "#102030");
  const IrViewNode& second = *ir::find_view_node(view.nodes, "card__1");
  EXPECT_FALSE(second.node_id);  // the path leaves the element: the template's value stays
  EXPECT_FALSE(second.on_click_data.contains("args"));
  // Lists and objects come back as compact JSON text. A path that goes on below a string, as
  // name.x does, gives no value.
  EXPECT_EQ(item_path_text(items[0], "meta.k"), "[1,true]");
  EXPECT_EQ(item_path_text(items[0], "name.x"), std::nullopt);
}

TEST(ViewRepeats, OnlyTheFirstRepeatExpandsAndAuthoredLookalikesSurvive) {
  ir::IrViewDocument view = repeat_view();
  // Both lists name the same collection and the same template, so expanding both would create two
  // nodes called card__0.
  IrViewNode second = node("other", ViewNodeKind::FlexContainer, {"card"});
  second.data_for = ir::DataForDirective{.var = "item", .collection = "state.items"};
  view.nodes.push_back(second);
  // An id that begins like a copy's but ends in a word, not an index, must not be cleared away
  // with the old copies.
  view.nodes.push_back(node("card__header", ViewNodeKind::Text));
  const Json items = Json::array({Json{{"name", "a"}}});
  (void)expand_repeat(view, "state.items", {items.begin(), items.end()});
  (void)expand_repeat(view, "state.items", {items.begin(), items.end()});
  EXPECT_EQ(ir::find_view_node(view.nodes, "list")->children, std::vector<std::string>{"card__0"});
  EXPECT_EQ(ir::find_view_node(view.nodes, "other")->children, std::vector<std::string>{"card"});
  EXPECT_NE(ir::find_view_node(view.nodes, "card__header"), nullptr);
  const std::vector<std::string> all = ids(view);
  // The second of the two expansions finds copies from the first, so a count of one shows that it
  // replaced them.
  EXPECT_EQ(std::count(all.begin(), all.end(), "card__0"), 1);
  // No list repeats over this collection, and the result says so.
  EXPECT_FALSE(expand_repeat(view, "state.nothing", {}));
}

TEST(ViewRepeats, NestedTemplatesPointAtTheirOwnIndexAndLoopsEnd) {
  // The node inner lists outer, its own parent, as a child. Walking the template must visit each
  // id once or it would never end.
  ir::IrViewDocument view = view_of({node("list", ViewNodeKind::Box, {"outer"}), node("outer", ViewNodeKind::Box, {"inner"}),
                                     node("inner", ViewNodeKind::Box, {"leaf", "outer"}), node("leaf", ViewNodeKind::Text)});
  view.nodes[0].data_for = ir::DataForDirective{.var = "item", .collection = "state.items"};
  EXPECT_EQ(template_subtree_ids(view, "outer"), (std::vector<std::string>{"outer", "inner", "leaf"}));
  const Json items = Json::array({1, 2});
  (void)expand_repeat(view, "state.items", {items.begin(), items.end()});
  EXPECT_EQ(ir::find_view_node(view.nodes, "outer__1")->children, std::vector<std::string>{"inner__1"});
  // The link back to the parent is renamed too: it leads to outer__1, in the same copy, and not to
  // the template or to another item.
  EXPECT_EQ(ir::find_view_node(view.nodes, "inner__1")->children, (std::vector<std::string>{"leaf__1", "outer__1"}));
  // Once the copies have replaced the list's children, this property is where the list still names
  // its template.
  EXPECT_EQ(ir::find_view_node(view.nodes, "list")->server_props.at(std::string(kTemplateChildProp)), "outer");
}

}  // namespace
}  // namespace morva::scene
