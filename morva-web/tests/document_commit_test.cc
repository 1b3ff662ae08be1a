// The document commit end to end on pages built by the whole-document pipeline: what an empty tick touches,
// which layout each kind of change gets, the node sets frame painting receives, and that a subtree layout
// stays inside its subtree.
#include "morva-web/runtime/commit/document_commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

constexpr ViewportSize kViewport{800.0f, 600.0f};

// A page built, styled and laid out, with its mutation layer.
struct Page {
  explicit Page(std::string_view html)
      : document(process_top_level_document(html, FetchedTexts{}, kViewport, measurer).document),
        controls(FormControlStates{}),
        dirty(DirtySet{}),
        layer(document, controls, dirty, std::make_shared<std::uint64_t>(1)) {}

  [[nodiscard]] NodeId by_id(const std::string& id) const { return document.borrow()->id_index.at(id); }

  // Replaces an element's text as a script's textContent does.
  void set_text(NodeId id, std::string_view text) {
    TextContentWrite write = document.borrow_mut()->set_text_content(id, text);
    layer.record_mutations(std::move(write.records));
  }

  std::optional<CommitOutcome> commit() { return document_commit(document, dirty, kViewport, measurer); }
  // A commit as the window runner runs it: the dirty set leaves its committing state afterwards.
  std::optional<CommitOutcome> tick() {
    std::optional<CommitOutcome> outcome = commit();
    dirty.borrow_mut()->clear();
    return outcome;
  }

  testing::FixedAdvanceTextMeasurer measurer;
  base::SharedCell<ViewDocument> document;
  base::SharedCell<FormControlStates> controls;
  base::SharedCell<DirtySet> dirty;
  RuntimeMutationLayer layer;
};

std::vector<NodeId> ancestors_of(const ViewDocument& document, NodeId id) {
  std::vector<NodeId> out;
  for (NodeId ancestor : document.ancestors(id)) out.push_back(ancestor);
  return out;
}

TEST(DocumentCommitTest, AnEmptyTickTouchesOnlyTheDirtySet) {
  Page page("<p>x</p>");
  const std::uint64_t before = page.dirty.borrow()->batches_taken();
  {
    // Any borrow of the document by the commit would stop the program here.
    auto held = page.document.borrow_mut();
    EXPECT_EQ(page.commit(), std::nullopt);
  }
  EXPECT_EQ(page.dirty.borrow()->batches_taken(), before + 1);
  EXPECT_NE(page.dirty.borrow()->commit_state(), 0);
}

TEST(DocumentCommitTest, AWholeDocumentNoteAloneRestylesEverything) {
  Page page(R"(<style id="s">p{color:red}</style><p id="p">x</p>)");
  const NodeId p = page.by_id("p");
  const NodeId sheet = page.by_id("s");
  {
    // The sheet changes without a record of its own; only the whole-document note follows.
    auto document = page.document.borrow_mut();
    document->node(sheet)->style->body = "p{color:blue}";
  }
  page.layer.record_mutations({style_sheet_record("stylesheet-text", sheet)});
  const std::optional<CommitOutcome> outcome = page.tick();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->restyled);
  EXPECT_TRUE(std::ranges::any_of(outcome->style_changes, [&](const StyleChange& change) { return change.node == p; }));
  EXPECT_EQ(page.document.borrow()->node(p)->computed_style->color, css::Color::rgba(0, 0, 255));
}

TEST(DocumentCommitTest, AColourChangeRepaintsWithoutLayout) {
  Page page(R"(<body><div id="box"></div><p>t</p></body>)");
  const NodeId box = page.by_id("box");
  ASSERT_TRUE(page.layer.set_attribute(box, "style", "color: blue"));
  const std::optional<CommitOutcome> outcome = page.tick();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->document_layout, std::nullopt);
  EXPECT_FALSE(outcome->full_relayout);
  EXPECT_EQ(outcome->partial_roots, 0u);
  // The box is a style root and a paint candidate of its own change.
  EXPECT_EQ(outcome->paint_only, 2u);
  EXPECT_FALSE(outcome->node_sets.whole_document);
  EXPECT_EQ(outcome->node_sets.changed.sorted(), std::vector<NodeId>{box});
  std::vector<NodeId> expected = ancestors_of(*page.document.borrow(), box);
  std::ranges::sort(expected);
  EXPECT_EQ(outcome->node_sets.ancestors.sorted(), expected);
  EXPECT_FALSE(expected.empty());
}

TEST(DocumentCommitTest, ASubtreeHoldingAFixedBoxFallsBackToOneWholeLayout) {
  Page page(R"(<body>
    <div id="a" style="width:100px;height:100px;overflow:hidden"><p id="pa">a</p>
      <div style="position:fixed;top:0">f</div></div>
    <div id="b" style="width:100px;height:100px;overflow:hidden"><p id="pb">b</p></div></body>)");
  page.set_text(page.by_id("pa"), "new a");
  page.set_text(page.by_id("pb"), "new b");
  const std::optional<CommitOutcome> outcome = page.tick();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->partial_roots, 2u);
  EXPECT_FALSE(outcome->full_relayout);
  EXPECT_TRUE(outcome->document_layout.has_value());
  EXPECT_TRUE(outcome->node_sets.whole_document);
}

TEST(DocumentCommitTest, NotesMadeDuringACommitFormTheNextBatch) {
  Page page(R"(<body><div id="box"></div></body>)");
  const NodeId box = page.by_id("box");
  ASSERT_TRUE(page.layer.set_attribute(box, "title", "first"));
  const std::optional<CommitOutcome> first = page.commit();
  ASSERT_TRUE(first.has_value());
  // The commit is still open: this write waits for the next batch.
  ASSERT_TRUE(page.layer.set_attribute(box, "title", "second"));
  EXPECT_TRUE(page.dirty.borrow()->pending().empty());
  page.dirty.borrow_mut()->clear();
  const std::optional<CommitOutcome> second = page.tick();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->sequence, first->sequence + 1);
  EXPECT_TRUE(second->node_sets.changed.contains(box));
  EXPECT_EQ(page.tick(), std::nullopt);
}

// Cards of a fixed size that clip their content, in a grid: a paragraph's new text is laid out inside its
// own card only.
TEST(DocumentCommitTest, TextInAFixedSizeCardIsLaidOutInsideTheCardAlone) {
  std::string html =
      "<style>main{display:grid;grid-template-columns:repeat(3,150px)}"
      "article{width:150px;height:200px;overflow:hidden}</style><main>";
  for (int i = 0; i < 9; ++i) {
    html += "<section><article id=\"card" + std::to_string(i) + "\"><h2>card</h2><p id=\"p" + std::to_string(i) +
            "\">some text</p><ul><li>one</li><li>two</li></ul></article></section>";
  }
  html += "</main>";
  Page page(html);
  const NodeId card = page.by_id("card4");
  const NodeId paragraph = page.by_id("p4");
  const Rect other_before = page.document.borrow()->node(page.by_id("card5"))->layout_fragment->border_rect;
  page.set_text(paragraph, "a much longer text that now wraps onto several lines inside the card");

  MutationBatch batch = page.dirty.borrow_mut()->take_batch();
  SortedMutations sorted = commit_normalize(batch, *page.document.borrow());
  const std::vector<StyleChange> changes = commit_restyle(*page.document.borrow_mut(), sorted, kViewport);
  const LayoutPlan plan = commit_plan(commit_derive(changes, sorted, *page.document.borrow()), *page.document.borrow());
  EXPECT_EQ(plan.roots, std::vector<NodeId>{card});
  EXPECT_FALSE(plan.full_relayout);

  const float height_before = page.document.borrow()->node(paragraph)->height;
  const CommitLayout layout = commit_layout(page.document, plan, sorted.structural, {}, kViewport, page.measurer);
  page.dirty.borrow_mut()->clear();
  EXPECT_EQ(layout.document_layout, std::nullopt);
  ASSERT_FALSE(layout.node_sets.whole_document);
  const auto document = page.document.borrow();
  EXPECT_GT(document->node(paragraph)->height, height_before);
  EXPECT_FALSE(layout.node_sets.changed.empty());
  layout.node_sets.changed.for_each([&](NodeId id) {
    EXPECT_TRUE(document->contains_descendant(card, id)) << "laid out outside the card: " << id;
  });
  EXPECT_EQ(document->node(page.by_id("card5"))->layout_fragment->border_rect, other_before);
}

}  // namespace
}  // namespace morva::web
