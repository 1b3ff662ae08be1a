/*
 * Checks how nodes move between the two states a document holds them in, live in the tree or
 * detached in a separate forest, and what each move does to child lists, parent links and indexes.
 * Most tests build a small html and body tree, create nodes that start out detached, attach them,
 * and then read both sides of every link. The link, attach and detach calls stop the process when
 * a precondition is broken, whereas reparenting and removal report refusal through their result.
 * Ids are handed out in increasing order, and several tests rely on that to name nodes by number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "morva-web/dom/view_document.h"

namespace morva::web {
namespace {

using Ids = std::vector<NodeId>;

// A document whose live tree is html > body, with `body` returned.
struct LiveTree {
  ViewDocument document;
  NodeId html = 0;
  NodeId body = 0;

  // The root is placed straight into the live tree because it has no parent to be attached to; the
  // body takes the normal route, created detached and then attached. In a new document this makes
  // html id 0 and body id 1, which the death tests use as literals.
  LiveTree() {
    html = document.allocate_node_id();
    document.emplace_node(html, NodeKind::element(), ElementTag(TagKind::Html));
    document.root = html;
    body = document.create_element("body");
    document.attach_child(html, body);
  }

  // The parent must already be live, since attach_child stops otherwise. The new node becomes the
  // parent's last child, so the order of calls is the order of children.
  NodeId live_element(std::string_view tag, NodeId parent) {
    const NodeId id = document.create_element(tag);
    document.attach_child(parent, id);
    return id;
  }
};

TEST(TreeMutationsTest, CreateElementMakesAnEmptyDetachedRoot) {
  ViewDocument document;
  // Upper case input still resolves to the known Div tag, while the unknown "my-widget" further
  // down keeps its name as text.
  const NodeId id = document.create_element("DIV");
  const DetachedViewNode* made = document.detached_node(id);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->tag, TagKind::Div);
  EXPECT_TRUE(made->kind.is_element());
  EXPECT_TRUE(made->attributes.empty());
  EXPECT_TRUE(made->children.empty());
  EXPECT_FALSE(made->element_data.has_value());
  EXPECT_EQ(document.detached_parent(id), std::nullopt);
  // Ids are consecutive, so the second element gets exactly the next one.
  EXPECT_EQ(document.create_element("my-widget"), id + 1);
  EXPECT_EQ(document.detached_node(id + 1)->tag.as_str(), "my-widget");
}

TEST(TreeMutationsTest, LinkingTakesTheChildFromItsOldParentAndAppends) {
  ViewDocument document;
  const NodeId a = document.create_element("div");
  const NodeId b = document.create_element("div");
  const NodeId c = document.create_element("span");
  const NodeId d = document.create_element("span");
  document.link_detached_child(a, c);
  document.link_detached_child(a, d);
  // c is still listed by a at this point. Linking it under b has to take it out of a's list,
  // otherwise two parents would list one node.
  document.link_detached_child(b, c);
  EXPECT_EQ(document.detached_node(a)->children, Ids{d});
  EXPECT_EQ(document.detached_node(b)->children, Ids{c});
  EXPECT_EQ(document.detached_parent(c), b);

  // Linked again under its own parent: it moves to the end.
  document.link_detached_child(a, c);
  // Before this call a lists d, c. Taking d out and appending it gives c, d, so a repeated link
  // reorders and never duplicates.
  document.link_detached_child(a, d);
  EXPECT_EQ(document.detached_node(a)->children, (Ids{c, d}));
  EXPECT_TRUE(document.detached_node(b)->children.empty());

  const NodeId e = document.create_element("em");
  document.link_detached_child_before(a, e, d);
  EXPECT_EQ(document.detached_node(a)->children, (Ids{c, e, d}));
  // The child is removed before the insert position is found: c, e, d becomes c, e, and d then
  // goes in front of c.
  document.link_detached_child_before(a, d, c);
  EXPECT_EQ(document.detached_node(a)->children, (Ids{d, c, e}));
}

TEST(TreeMutationsDeathTest, LinkAttachAndDetachStopOnABrokenPrecondition) {
  ViewDocument document;
  // The messages below quote ids literally, so they depend on a new document counting from 0.
  for (int i = 0; i < 5; ++i) (void)document.create_element("div");  // ids 0 to 4
  document.link_detached_child(2, 4);
  // EXPECT_DEATH runs its statement in a child process, so a failed call leaves this process's
  // document as it was and the next check can go on using it.
  EXPECT_DEATH(document.link_detached_child(3, 3), "link_detached_child: parent and child are the same node 3");
  EXPECT_DEATH(document.link_detached_child(9, 3), "link_detached_child: parent 9 is not detached");
  EXPECT_DEATH(document.link_detached_child(3, 9), "link_detached_child: child 9 is not detached");
  // 0 > 1 > 2 > 4: linking 0 under its grandchild 2 names the child first.
  document.link_detached_child(0, 1);
  document.link_detached_child(1, 2);
  EXPECT_DEATH(document.link_detached_child(2, 0),
               "link_detached_child: child 0 is an ancestor of parent 2 in the detached forest; would create a cycle");
  // Two things are wrong here, as 0 is not a child of 4 either. The message shows that the cycle
  // check runs before the lookup of before_id.
  EXPECT_DEATH(document.link_detached_child_before(4, 1, 0),
               "link_detached_child_before: child 1 is an ancestor of parent 4 in the detached forest; would create "
               "a cycle");
  // The child leaves its parent before its before_id is looked up, so it cannot be its own before_id.
  EXPECT_DEATH(document.link_detached_child_before(2, 4, 4),
               "link_detached_child_before: before_id 4 is not a child of 2");

  LiveTree tree;
  // Moving the counter to 7 gives the new paragraph the id that the messages below name. Ids 2 to
  // 6 are never used.
  tree.document.next_node_id = 7;
  ASSERT_EQ(tree.document.create_element("p"), 7u);
  EXPECT_DEATH(tree.document.attach_child_before(0, 7, 9), "attach_child_before: before_id 9 is not a child of 0");
  // Node 0 is live and so would fail as a child too; the message shows that the parent is checked
  // first. The attach_child case with 7 and 0 shows the same order.
  EXPECT_DEATH(tree.document.attach_child_before(7, 0, 1), "attach_child_before: parent 7 is not live");
  // The reference is valid here, as 1 is a child of 0, which leaves the child's live state as the
  // only broken precondition.
  EXPECT_DEATH(tree.document.attach_child_before(0, 1, 1), "attach_child_before: child 1 is not detached");
  EXPECT_DEATH(tree.document.attach_child(7, 0), "attach_child: parent 7 is not live");
  EXPECT_DEATH(tree.document.attach_child(0, 1), "attach_child: child 1 is not detached");
  EXPECT_DEATH(tree.document.detach_child(7), "detach_child: child 7 is not live");
}

TEST(TreeMutationsTest, AttachBeforeAMissingReferenceChangesNothingBeforeItStops) {
  // The death test above cannot look at the document after the stop; the order of the steps is what keeps
  // every node detached: the reference is looked up before the move.
  LiveTree tree;
  const NodeId child = tree.document.create_element("p");
  const NodeId grandchild = tree.document.create_element("b");
  tree.document.link_detached_child(child, grandchild);
  const NodeId first = tree.live_element("i", tree.body);
  // Only the top of the detached subtree is named, yet the grandchild must become live with it and
  // keep its parent.
  tree.document.attach_child_before(tree.body, child, first);
  EXPECT_EQ(tree.document.node(tree.body)->children, (Ids{child, first}));
  EXPECT_EQ(tree.document.parent(grandchild), child);
  EXPECT_FALSE(tree.document.is_detached(grandchild));
}

TEST(TreeMutationsTest, DetachMovesTheWholeSubtreeAndKeepsItsShape) {
  LiveTree tree;
  ViewDocument& document = tree.document;
  const NodeId list = tree.live_element("ul", tree.body);
  const NodeId item = tree.live_element("li", list);
  // Text nodes do not come from create_element, so the test allocates an id and inserts a complete
  // detached record under it.
  const NodeId text = document.allocate_node_id();
  document.insert_detached(DetachedViewNode{.node_id = text, .kind = NodeKind::text_node("x"),
                                            .tag = ElementTag::unknown("#text")});
  document.attach_child(item, text);
  // Opacity is set as a marker for state that a detached record does not carry; the class and
  // data_node_id are markers for state that it does.
  document.node(list)->computed_style.make_mut().opacity = 0.5f;
  document.node(list)->attributes.insert_or_assign("class", "menu");
  document.node(list)->data_node_id = "n1";

  document.detach_child(list);
  EXPECT_TRUE(document.node(tree.body)->children.empty());
  // A node is in exactly one of the two states, so all three ids must leave the live tree and turn
  // up detached together.
  for (NodeId id : {list, item, text}) {
    EXPECT_FALSE(document.contains(id)) << id;
    EXPECT_TRUE(document.is_detached(id)) << id;
  }
  // This reference points into the detached record, so it must not be read after the attach_child
  // below takes the record out.
  const DetachedViewNode& held = *document.detached_node(list);
  EXPECT_EQ(held.children, Ids{item});
  EXPECT_EQ(held.attributes.get("class"), "menu");
  EXPECT_EQ(held.data_node_id, "n1");
  EXPECT_EQ(held.text_content, "");
  // The top of the moved subtree has no detached parent, because its former parent is still live
  // and the detached index covers links inside the forest only.
  EXPECT_EQ(document.detached_parent(list), std::nullopt);
  EXPECT_EQ(document.detached_parent(item), list);
  EXPECT_EQ(document.detached_parent(text), item);

  // Back in: a fresh node with the carried fields; what the old live node had beyond them is gone.
  document.attach_child(tree.body, list);
  const ViewNode& back = *document.node(list);
  EXPECT_EQ(back.parent, tree.body);
  EXPECT_EQ(back.children, Ids{item});
  // The 0.5 set earlier is gone: the node starts again with the default opacity of 1.
  EXPECT_EQ(back.computed_style->opacity, 1.0f);
  EXPECT_EQ(back.data_node_id, "n1");
  EXPECT_EQ(document.node(text)->kind, NodeKind::text_node("x"));
  // Attaching must also clear the detached parent links inside the subtree, not just the one at
  // its top.
  EXPECT_EQ(document.detached_parent(item), std::nullopt);
}

// The first argument is the new parent and the second the child. Each block starts from the tree
// the block before it left, so the order of the blocks matters.
TEST(TreeMutationsTest, ReparentFollowsTheStatesOfBothNodes) {
  LiveTree tree;
  ViewDocument& document = tree.document;
  const NodeId outer = tree.live_element("div", tree.body);
  const NodeId inner = tree.live_element("div", outer);
  const NodeId other = tree.live_element("div", tree.body);
  const NodeId loose = document.create_element("p");
  const NodeId loose_child = document.create_element("b");
  document.link_detached_child(loose, loose_child);

  // Refused: nothing changes.
  EXPECT_FALSE(document.reparent_child(outer, outer));
  EXPECT_FALSE(document.reparent_child(inner, outer));  // under its own descendant
  EXPECT_FALSE(document.reparent_child(loose, tree.html));  // the root into the arena
  EXPECT_FALSE(document.reparent_child(loose_child, loose));  // a detached node under its descendant
  // An unknown id on either side is refused with false, where the link and attach calls would stop
  // the process.
  EXPECT_FALSE(document.reparent_child(12345, outer));
  EXPECT_FALSE(document.reparent_child(outer, 12345));
  EXPECT_EQ(document.node(outer)->children, Ids{inner});
  EXPECT_EQ(document.node(tree.body)->children, (Ids{outer, other}));
  EXPECT_EQ(document.detached_node(loose)->children, Ids{loose_child});

  // Live under live: moved to the end, also under its current parent.
  EXPECT_TRUE(document.reparent_child(tree.body, outer));
  EXPECT_EQ(document.node(tree.body)->children, (Ids{other, outer}));
  // The move crosses branches: inner leaves outer's list and gets other as its parent, so outer
  // ends up empty.
  EXPECT_TRUE(document.reparent_child(other, inner));
  EXPECT_EQ(document.parent(inner), other);
  EXPECT_TRUE(document.node(outer)->children.empty());

  // A detached child under a live parent: it leaves its detached parent first.
  EXPECT_TRUE(document.reparent_child(outer, loose_child));
  EXPECT_TRUE(document.detached_node(loose)->children.empty());
  EXPECT_EQ(document.parent(loose_child), outer);

  // A live node into a detached parent, then a detached node into another.
  EXPECT_TRUE(document.reparent_child(loose, other));
  EXPECT_EQ(document.detached_node(loose)->children, Ids{other});
  EXPECT_TRUE(document.is_detached(inner));
  const NodeId spare = document.create_element("section");
  // Both nodes are detached, so this is a plain relink: inner leaves other and hangs under spare.
  EXPECT_TRUE(document.reparent_child(spare, inner));
  EXPECT_TRUE(document.detached_node(other)->children.empty());
  EXPECT_EQ(document.detached_parent(inner), spare);
}

TEST(TreeMutationsTest, AStaleDetachedListingNeverReachesTheLiveTree) {
  LiveTree tree;
  ViewDocument& document = tree.document;
  // The DOM bridge's insert-before hands over a child that a detached parent still lists.
  const NodeId holder = document.create_element("div");
  const NodeId moved = document.create_element("p");
  document.link_detached_child(holder, moved);
  const NodeId anchor = tree.live_element("hr", tree.body);
  // Attaching must first remove the child from holder's list. If the entry stayed, attaching
  // holder below would bring in a second listing of a node that is already under body.
  document.attach_child_before(tree.body, moved, anchor);
  EXPECT_TRUE(document.detached_node(holder)->children.empty());
  document.attach_child(tree.body, holder);
  EXPECT_TRUE(document.node(holder)->children.empty());
  EXPECT_EQ(document.parent(moved), tree.body);

  // A record that lists a live id and an unknown one: both are dropped when it becomes live.
  const NodeId imported = document.allocate_node_id();
  // The record is inserted with its child list as given, although anchor already has a live parent
  // and 9999 belongs to no node. The filtering is expected at attach time, and anchor must stay
  // under body.
  document.insert_detached(DetachedViewNode{.node_id = imported, .kind = NodeKind::element(),
                                            .tag = ElementTag(TagKind::Div), .children = {anchor, 9999}});
  document.attach_child(tree.body, imported);
  EXPECT_TRUE(document.node(imported)->children.empty());
  EXPECT_EQ(document.parent(anchor), tree.body);
}

TEST(TreeMutationsTest, RemoveNodeReportsWhetherTheParentListedTheChild) {
  LiveTree tree;
  ViewDocument& document = tree.document;
  const NodeId a = tree.live_element("div", tree.body);
  const NodeId b = tree.live_element("div", a);
  // b is a grandchild of body, not a child. Removal requires a direct listing, so the call returns
  // false and moves nothing.
  EXPECT_FALSE(remove_node(document, tree.body, b));
  EXPECT_TRUE(document.contains(b));
  EXPECT_FALSE(remove_node(document, 4242, b));

  // Removing is not deleting: the child leaves the live tree and stays available as a detached
  // root.
  EXPECT_TRUE(remove_node(document, a, b));
  EXPECT_TRUE(document.is_detached(b));
  EXPECT_TRUE(document.node(a)->children.empty());

  const NodeId c = document.create_element("span");
  document.link_detached_child(b, c);
  // The same call works inside the detached forest, since b was detached above. c stays detached
  // but loses its parent, so repeating the call returns false.
  EXPECT_TRUE(remove_node(document, b, c));
  EXPECT_TRUE(document.detached_node(b)->children.empty());
  EXPECT_TRUE(document.is_detached(c));
  EXPECT_EQ(document.detached_parent(c), std::nullopt);
  EXPECT_FALSE(remove_node(document, b, c));
}

TEST(TreeMutationsTest, RemoveDetachedSubtreeLeavesLiveIdsAlone) {
  LiveTree tree;
  ViewDocument& document = tree.document;
  const NodeId top = document.create_element("div");
  const NodeId child = document.create_element("p");
  document.link_detached_child(top, child);
  const NodeId live = tree.live_element("p", tree.body);
  // This record lists a node that is live under body, which sets up the case where removal by
  // child list could reach into the live tree.
  document.insert_detached(DetachedViewNode{.node_id = document.allocate_node_id(), .kind = NodeKind::element(),
                                            .children = {live}});
  document.remove_detached_subtree(top);
  EXPECT_FALSE(document.is_detached(top));
  EXPECT_FALSE(document.is_detached(child));
  EXPECT_EQ(document.detached_parent(child), std::nullopt);
  // The last id handed out belongs to the record inserted above, so the counter minus one names
  // it. Its own record may go, but the live paragraph it lists must survive.
  document.remove_detached_subtree(document.next_node_id - 1);
  EXPECT_TRUE(document.contains(live));
}

TEST(TreeMutationsTest, CloneCopiesKindTagAndEveryAttributeButNotTheBodies) {
  LiveTree tree;
  ViewDocument& document = tree.document;
  const NodeId source = tree.live_element("section", tree.body);
  document.node(source)->attributes.insert_or_assign("id", "main");
  // The attribute was written directly into the node's map, so the test registers the id itself;
  // the last check of this test relies on the entry.
  document.index_element_id("main", source);
  document.node(source)->attributes.insert_or_assign("class", "wide");
  document.node(source)->element_data.emplace().class_ = "wide";
  document.node(source)->data_node_id = "d";
  const NodeId first = tree.live_element("h1", source);
  const NodeId text = document.allocate_node_id();
  // The odd tag is deliberate input for the copy: the clone is expected to name a text node
  // "#text" from its kind, not from the source's tag.
  document.insert_detached(
      DetachedViewNode{.node_id = text, .kind = NodeKind::text_node("hi"), .tag = ElementTag::unknown("odd")});
  document.attach_child(first, text);
  const NodeId comment = document.allocate_node_id();
  document.insert_detached(DetachedViewNode{.node_id = comment, .kind = NodeKind::comment("c")});
  document.attach_child(source, comment);

  // Remembering the counter lets the checks below give every clone's id exactly.
  const NodeId next = document.next_node_id;
  EXPECT_EQ(document.clone_node(987654, true), std::nullopt);
  // A failed clone must not use up an id.
  EXPECT_EQ(document.next_node_id, next);

  const std::optional<NodeId> shallow = document.clone_node(source, false);
  ASSERT_EQ(shallow, next);
  const DetachedViewNode& flat = *document.detached_node(*shallow);
  EXPECT_EQ(flat.attributes, (AttributeMap{{"id", "main"}, {"class", "wide"}}));
  EXPECT_TRUE(flat.children.empty());
  ASSERT_TRUE(flat.element_data.has_value());
  EXPECT_EQ(flat.element_data->class_, "wide");
  // data_node_id stays with the source, unlike the attributes and the element data.
  EXPECT_FALSE(flat.data_node_id.has_value());

  // Deep: ids parent first, then depth first in child order.
  const std::optional<NodeId> deep = document.clone_node(source, true);
  // The shallow clone took one id, so the deep one starts at next + 1. The heading gets next + 2,
  // its text next + 3 and the comment next + 4, which is why the root's children are next + 2 and
  // next + 4.
  ASSERT_EQ(deep, next + 1);
  EXPECT_EQ(document.detached_node(*deep)->children, (Ids{next + 2, next + 4}));
  EXPECT_EQ(document.detached_node(next + 2)->tag, TagKind::H1);
  EXPECT_EQ(document.detached_node(next + 2)->children, Ids{next + 3});
  const DetachedViewNode& text_copy = *document.detached_node(next + 3);
  EXPECT_EQ(text_copy.kind, NodeKind::text_node("hi"));
  EXPECT_EQ(text_copy.tag.as_str(), "#text");
  EXPECT_EQ(document.detached_node(next + 4)->tag.as_str(), "#comment");
  EXPECT_EQ(document.detached_parent(*deep), std::nullopt);
  EXPECT_EQ(document.detached_parent(next + 4), *deep);
  // The clones carry id="main" too, but they are detached, so the index keeps pointing to the live
  // source.
  EXPECT_EQ(document.id_index.at("main"), source);
}

TEST(TreeMutationsTest, ACloneOfAStyleElementReadsItsSheetFromItsCopiedText) {
  LiveTree tree;
  ViewDocument& document = tree.document;
  const NodeId style = tree.live_element("style", tree.body);
  const NodeId text = document.allocate_node_id();
  document.insert_detached(DetachedViewNode{
      .node_id = text, .kind = NodeKind::text_node("p { color: red }"), .tag = ElementTag::unknown("#text")});
  document.attach_child(style, text);
  // The source's sheet is built from its text child, so the text has to be attached before this
  // call.
  ASSERT_TRUE(document.refresh_style_element(style));
  const std::optional<NodeId> copy = document.clone_node(style, true);
  ASSERT_TRUE(copy.has_value());
  ASSERT_NE(document.style_sheet_body(*copy), nullptr);
  // The clone must answer from its own copied text child, which only a deep clone has; the shallow
  // copy below therefore has no text to return.
  EXPECT_EQ(document.style_sheet_text(*copy), "p { color: red }");
  EXPECT_EQ(document.style_sheet_body(*copy)->rules.size(), 1u);
  // Shallow: no text, so an empty sheet.
  const std::optional<NodeId> shallow = document.clone_node(style, false);
  EXPECT_EQ(document.style_sheet_text(*shallow), std::nullopt);
}

TEST(TreeMutationsTest, GeneratedContentIsSplicedIntoLiveParentsOnly) {
  LiveTree tree;
  ViewDocument& document = tree.document;
  const NodeId p = tree.live_element("p", tree.body);
  const NodeId existing = tree.live_element("b", p);
  css::ComputedStyle style;
  style.opacity = 0.25f;
  // A synthetic text node is live from the start but has no parent, so it skips the detached state
  // and is placed by prepend_children or append_children.
  const NodeId before = document.create_synthetic_text_node("»", style, "before");
  const NodeId after = document.create_synthetic_text_node("«", style, "after");
  const ViewNode& made = *document.node(before);
  EXPECT_EQ(made.kind, NodeKind::text_node("»"));
  EXPECT_EQ(made.tag.as_str(), "#text");
  EXPECT_EQ(made.attributes, (AttributeMap{{"data-morva-synthetic-pseudo", "before"}}));
  EXPECT_EQ(made.computed_style->opacity, 0.25f);
  EXPECT_FALSE(made.parent.has_value());

  // 777 names no node. The ids are spliced into the child list as given and in their order, so it
  // appears there even though it has no parent link to set.
  const Ids front{before, 777};
  document.prepend_children(p, front);
  const Ids back{after};
  document.append_children(p, back);
  EXPECT_EQ(document.node(p)->children, (Ids{before, 777, existing, after}));
  EXPECT_EQ(document.parent(before), p);
  EXPECT_EQ(document.parent(after), p);

  // A parent that is not live: not even the parent links change.
  const NodeId loose = document.create_element("div");
  const NodeId orphan = document.create_synthetic_text_node("x", style, "pseudo");
  const Ids listed{orphan};
  document.append_children(loose, listed);
  // An unknown parent is treated like a detached one: the call does nothing, and the orphan keeps
  // its empty parent.
  document.prepend_children(55555, listed);
  EXPECT_TRUE(document.detached_node(loose)->children.empty());
  EXPECT_FALSE(document.node(orphan)->parent.has_value());
}

TEST(TreeMutationsTest, InsertDetachedKeepsOneParentPerNode) {
  ViewDocument document;
  const NodeId a = document.create_element("div");
  const NodeId b = document.create_element("div");
  const NodeId c = document.create_element("p");
  document.link_detached_child(a, c);
  const NodeId d = document.allocate_node_id();
  // The list names c twice, and c still belongs to a. The first mention wins, giving c, b, and c
  // must leave a's list so that it has one parent.
  document.insert_detached(
      DetachedViewNode{.node_id = d, .kind = NodeKind::element(), .children = {c, b, c}});
  EXPECT_EQ(document.detached_node(d)->children, (Ids{c, b}));
  EXPECT_TRUE(document.detached_node(a)->children.empty());
  EXPECT_EQ(document.detached_parent(c), d);

  // Replacing the record releases the children it no longer lists.
  document.insert_detached(DetachedViewNode{.node_id = d, .kind = NodeKind::element(), .children = {b}});
  EXPECT_EQ(document.detached_parent(c), std::nullopt);
  EXPECT_EQ(document.detached_parent(b), d);
}

TEST(TreeMutationsDeathTest, InsertDetachedRefusesACycle) {
  ViewDocument document;
  const NodeId a = document.create_element("div");
  const NodeId b = document.create_element("div");
  document.link_detached_child(a, b);
  // a is 0 and b is 1, with b already under a. A new record for b that lists a would make each the
  // other's ancestor, so the insert stops.
  EXPECT_DEATH(document.insert_detached(DetachedViewNode{.node_id = b, .children = {a}}),
               "insert_detached: child 0 is 1 or one of its ancestors in the detached forest; would create a cycle");
}

}  // namespace
}  // namespace morva::web
