/*
 * Exercises the document's node storage: handing out ids, following parent links, collecting text,
 * viewing a subtree and keeping the index from id attributes to nodes. Live nodes and detached
 * ones are held apart under the same kind of numeric id, and the tests check which lookups see
 * which. Most trees are built by a small helper that keeps parent and child links in step. The id
 * index is not updated by writing an attribute, so callers change the attribute and then tell the
 * index.
 */
#include "morva-web/dom/view_document.h"

#include <gtest/gtest.h>

#include <vector>

#include "morva-web/dom/build.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/paint_table.h"

namespace morva::web {
namespace {

// Adds a live node with the next id under `parent` (or parentless).
NodeId add(ViewDocument& document, NodeKind kind, std::optional<NodeId> parent = std::nullopt) {
  // The node must be in the document before its parent lists it, so that the child id does not
  // name a missing node. The link is written on both sides, because parent lookups and downward
  // walks read different ends of it. A given `parent` must be live, as the lookup is dereferenced
  // unchecked.
  const NodeId id = document.allocate_node_id();
  ViewNode node(id, kind, kind.is_element() ? ElementTag(TagKind::Div) : ElementTag::unknown("#text"));
  node.parent = parent;
  document.insert_node(std::move(node));
  if (parent) document.node(*parent)->children.push_back(id);
  return id;
}

std::vector<NodeId> ancestors_of(const ViewDocument& document, NodeId id) {
  std::vector<NodeId> out;
  for (NodeId ancestor : document.ancestors(id)) out.push_back(ancestor);
  return out;
}

TEST(ViewDocumentTest, NewDocumentHandsOutIdsFromZero) {
  ViewDocument document;
  // The root field already reads 0 in an empty document, so a root id alone does not prove that a
  // root node exists.
  EXPECT_FALSE(document.contains(0));
  EXPECT_EQ(document.root, 0u);
  EXPECT_EQ(document.allocate_node_id(), 0u);
  EXPECT_EQ(document.allocate_node_id(), 1u);
  EXPECT_EQ(document.next_node_id, 2u);

  const ViewNode fresh(7, NodeKind::element(), ElementTag(TagKind::P));
  EXPECT_EQ(fresh.computed_style, css::ComputedStyle::default_value());
  // Node 7 was built but not inserted anywhere, so this lookup and the next ask for an id without
  // a record and get default values instead of an error.
  EXPECT_EQ(PaintTable().render_kind(7), RenderKind::None);
  EXPECT_EQ(geometry(document, 7), NodeGeometry{});
  EXPECT_FALSE(fresh.parent.has_value());
  EXPECT_FALSE(fresh.element_data.has_value());
}

TEST(ViewDocumentDeathTest, LastIdIsNeverHandedOut) {
  ViewDocument document;
  // 4294967294 is two below 2^32. Handing it out moves the counter to 4294967295, the largest
  // 32-bit value, and the next request aborts instead of wrapping round to 0 and reusing ids.
  document.next_node_id = 4294967294u;
  EXPECT_EQ(document.allocate_node_id(), 4294967294u);
  EXPECT_DEATH((void)document.allocate_node_id(), "ViewDocument: next_node_id overflow");
  // Building from markup takes its ids through the same counter.
  FormControlStates controls;
  // The death check above ran its statement in a child process, so the counter here is still at
  // its end and the first node built from the markup aborts too.
  const ParsedHtml parsed = ParsedHtml::parse("<p>x</p>");
  EXPECT_DEATH(document.insert_parsed_node(parsed.document().child(0), controls, FetchedTexts{}),
               "ViewDocument: next_node_id overflow");
}

TEST(ViewDocumentTest, ParentAndAncestorsFollowTheLiveTree) {
  ViewDocument document;
  const NodeId root = add(document, NodeKind::element());
  const NodeId middle = add(document, NodeKind::element(), root);
  const NodeId leaf = add(document, NodeKind::text_node("t"), middle);
  document.root = root;
  // This entry goes into the detached map alone, so the document knows the id but does not count
  // it as live.
  document.detached.emplace(50, DetachedViewNode{.node_id = 50, .kind = NodeKind::element()});

  EXPECT_EQ(document.parent(leaf), middle);
  EXPECT_EQ(ancestors_of(document, leaf), (std::vector<NodeId>{middle, root}));
  // Three different reasons for having no parent: the top of the tree, a detached node, and an id
  // that was not handed out.
  for (NodeId none : {root, NodeId{50}, NodeId{99}}) {
    EXPECT_EQ(document.parent(none), std::nullopt) << none;
    EXPECT_TRUE(ancestors_of(document, none).empty()) << none;
  }
  EXPECT_TRUE(document.is_detached(50));
  EXPECT_FALSE(document.contains(50));
}

TEST(ViewDocumentTest, TextContentJoinsTextAtAnyDepthAndSkipsCommentsBelowIt) {
  ViewDocument document;
  const NodeId outer = add(document, NodeKind::element());
  const NodeId inner = add(document, NodeKind::element(), outer);
  add(document, NodeKind::text_node("a"), inner);
  const NodeId comment = add(document, NodeKind::comment("x"), outer);
  add(document, NodeKind::text_node("b"), outer);
  const NodeId empty = add(document, NodeKind::element());

  EXPECT_EQ(document.text_content(outer), "ab");
  // A comment's own text content is its data.
  EXPECT_EQ(document.text_content(comment), "x");
  EXPECT_EQ(document.text_content(empty), "");
  // An unknown id gives no value, which callers can tell apart from the empty string of an element
  // without text.
  EXPECT_EQ(document.text_content(1234), std::nullopt);

  // A detached element reaches its detached children and live ids it lists alike.
  document.detached.emplace(100, DetachedViewNode{.node_id = 100, .kind = NodeKind::text_node("d")});
  document.detached.emplace(
      101, DetachedViewNode{.node_id = 101, .kind = NodeKind::element(), .children = {100, inner, 555}});
  // Children are read in list order: 100 gives "d" from the detached map, inner gives "a" from the
  // live tree, and 555 is in neither and adds nothing.
  EXPECT_EQ(document.text_content(101), "da");
}

TEST(ViewDocumentTest, SubtreeViewMapsEveryReachedDescendantToItsParent) {
  ViewDocument document;
  const NodeId root = add(document, NodeKind::element());
  const NodeId a = add(document, NodeKind::element(), root);
  const NodeId b = add(document, NodeKind::element(), root);
  const NodeId a1 = add(document, NodeKind::text_node("x"), a);
  add(document, NodeKind::element());  // outside the subtree
  document.node(b)->children.push_back(777);  // not live: recorded, not visited

  const SubtreeView view = document.subtree_view(root);
  EXPECT_EQ(view.root, root);
  // The view refers to the document's own node map instead of copying it, so it must not outlive
  // the document.
  EXPECT_EQ(&view.nodes, &document.nodes);
  const std::unordered_map<NodeId, NodeId> expected{{a, root}, {b, root}, {a1, a}, {777, b}};
  EXPECT_EQ(view.parents, expected);
  EXPECT_TRUE(document.subtree_view(9999).parents.empty());
}

TEST(ViewDocumentTest, ChangingOneOfTwoSharedIdsKeepsTheOtherFindable) {
  ViewDocument document;
  const NodeId root = add(document, NodeKind::element());
  document.root = root;
  const NodeId first = add(document, NodeKind::element(), root);
  const NodeId second = add(document, NodeKind::element(), root);
  for (NodeId id : {first, second}) {
    document.node(id)->attributes.insert_or_assign("id", "dup");
    document.index_element_id("dup", id);
  }
  // Indexing a name that is already taken replaces the entry, so the element indexed last is the
  // one found.
  EXPECT_EQ(document.id_index.at("dup"), second);

  // The first element drops the id: the entry names the second and stays.
  document.node(first)->attributes.insert_or_assign("id", "other");
  // The entry names the second element by now, so removing the first must compare ids and not
  // simply erase the name.
  document.unindex_element_id("dup", first);
  document.index_element_id("other", first);
  EXPECT_EQ(document.id_index.at("dup"), second);
  EXPECT_EQ(document.id_index.at("other"), first);

  // Back to two holders; now the element the entry names drops it: the entry passes to the one left.
  document.node(first)->attributes.insert_or_assign("id", "dup");
  document.unindex_element_id("other", first);
  document.index_element_id("dup", first);
  document.node(first)->attributes.insert_or_assign("id", "x");
  // Indexing the first element again had made the entry name it. Its attribute already reads "x"
  // at this point, so the second is the one element still holding "dup", and it gets the entry
  // without being indexed again.
  document.unindex_element_id("dup", first);
  EXPECT_EQ(document.id_index.at("dup"), second);

  // The last holder drops it: no entry is left.
  document.node(second)->attributes.erase("id");
  document.unindex_element_id("dup", second);
  EXPECT_FALSE(document.id_index.contains("dup"));
  EXPECT_FALSE(document.id_index.contains("other"));
}

}  // namespace
}  // namespace morva::web
