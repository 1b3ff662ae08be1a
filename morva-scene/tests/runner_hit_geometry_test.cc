// The page's hit geometry after a script's commit follows only what the commit changed: whatever the change, it
// must equal a geometry built whole from the document as it then is (the hit rectangles in order with what moves
// them on scrolls, every node's entry and layout record), so that no point hits another element.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-scene/input/page_geometry.h"
#include "morva-scene/tests/page_input_fixture.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;
using testing::eval;
using testing::runner_showing;

// Cards in flow (a change in one moves those after it), a scroll container, a transformed box, a fixed bar, a link
// inside a paragraph and a sticky heading in the container.
std::string cards_page(int cards = 12) {
  std::string html =
      "<!doctype html><body style='margin:0'>"
      "<div id=bar style='position:fixed;left:600px;top:0;width:100px;height:30px'></div>"
      "<div id=scroller style='width:300px;height:120px;overflow:auto'>"
      "<h3 id=sticky style='position:sticky;top:0;margin:0;height:20px'>head</h3>"
      "<p id=inner style='margin:0'>inside</p><div style='height:400px'></div></div>"
      "<div id=turned style='width:80px;height:40px;transform:rotate(10deg) translateX(5px)'>"
      "<span id=turned_child>t</span></div>"
      "<p id=para style='width:200px'>before <a id=link href='#x'>a link</a> after</p>";
  // Cards of a fixed size that clip their content, in a box of a fixed height: a card's new text is laid out
  // inside it, and a card's new height moves the cards after it inside the box alone.
  html += "<main style='height:" + std::to_string(cards * 100) + "px'>";
  for (int i = 0; i < cards; ++i) {
    const std::string n = std::to_string(i);
    html += "<section id=c" + n + " style='width:180px;height:60px;margin:4px;overflow:hidden'><p id=p" + n +
            " style='margin:0'>card " + n + "</p><button id=b" + n + ">go</button></section>";
  }
  return html + "</main><script>window.t = (id) => document.getElementById(id);</script></body>";
}

// The page after its first frames and ticks, with the hit geometry built for the document as it stands.
std::unique_ptr<FakeRunner> settled(const std::string& html = cards_page()) {
  auto runner = runner_showing(html);
  for (int i = 0; i < 3; ++i) {
    runner->state->frame_needed = true;
    runner->state->handle_redraw();
    runner->state->about_to_wait_js_tick();
  }
  (void)runner->state->commit_page_writes();
  runner->state->rebuild_web_hit_geometry();
  return runner;
}

std::vector<web::NodeId> ids(const ScrollAncestorList& list) {
  return list ? *list : std::vector<web::NodeId>{};
}

// Every difference between the geometry the commit left and a whole build, as failures.
void expect_as_built_whole(const PageGeometry& left, const web::ViewDocument& document,
                           const web::PaintTable& paint) {
  PageGeometry updated = left;  // its records are placed for the current scroll when read
  PageGeometry whole;
  const std::vector<zog::draw::Vec2>& offsets = updated.scroll().scroll_offsets;
  for (web::NodeId id = 0; id < offsets.size(); ++id) whole.set_container_offset(id, offsets[id]);
  whole.rebuild(document, paint, updated.viewport_scroll());

  const WebHitGeometry& a_geometry = updated.hit();
  const WebHitGeometry& b_geometry = whole.hit();
  const HitEntryRun a = a_geometry.entries.flattened();
  const HitEntryRun b = b_geometry.entries.flattened();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a.top_layer, b.top_layer);
  EXPECT_EQ(a_geometry.sticky_under_transform, b_geometry.sticky_under_transform);
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("hit entry " + std::to_string(i) + " node " + std::to_string(b.rects[i].node_id));
    EXPECT_EQ(a.rects[i], b.rects[i]);
    EXPECT_EQ(a_geometry.rect(i), b.rects[i]);
    EXPECT_EQ(a.contexts[i].fixed, b.contexts[i].fixed);
    EXPECT_EQ(ids(a.contexts[i].scroll_ancestors), ids(b.contexts[i].scroll_ancestors));
    EXPECT_EQ(a.contexts[i].sticky, b.contexts[i].sticky);
    ASSERT_EQ(a.contexts[i].clip_contexts.size(), b.contexts[i].clip_contexts.size());
    for (std::size_t c = 0; c < a.contexts[i].clip_contexts.size(); ++c) {
      EXPECT_EQ(ids(a.contexts[i].clip_contexts[c].scroll_ancestors),
                ids(b.contexts[i].clip_contexts[c].scroll_ancestors));
      EXPECT_EQ(a.contexts[i].clip_contexts[c].sticky, b.contexts[i].clip_contexts[c].sticky);
    }
  }

  // Each node's first entry, as its lookup through the node table finds it.
  std::map<web::NodeId, std::size_t> first_of;
  for (std::size_t i = 0; i < b.size(); ++i) first_of.emplace(b.rects[i].node_id, i);
  for (const auto& [id, first] : first_of) {
    const std::optional<WebHit> found = node_hit(a_geometry, id, updated.scroll());
    ASSERT_TRUE(found) << "node " << id;
    EXPECT_EQ(found->index, first) << "node " << id;
  }

  const WebDocumentGeometry& da = updated.document_geometry();
  const WebDocumentGeometry& db = whole.document_geometry();
  ASSERT_EQ(da.live_nodes, db.live_nodes);
  ASSERT_EQ(da.live_nodes, document.nodes.size());
  EXPECT_EQ(da.sticky_under_transform, db.sticky_under_transform);
  for (web::NodeId id = 0; id < std::max(da.nodes.size(), db.nodes.size()); ++id) {
    SCOPED_TRACE("document entry of node " + std::to_string(id));
    ASSERT_EQ(da.entry(id) != nullptr, db.entry(id) != nullptr);
    if (db.entry(id) == nullptr) continue;
    const WebNodeGeometry& x = *da.entry(id);
    const WebNodeGeometry& y = *db.entry(id);
    EXPECT_EQ(x.node_id, y.node_id);
    EXPECT_EQ(x.doc_x, y.doc_x);
    EXPECT_EQ(x.doc_y, y.doc_y);
    EXPECT_EQ(x.fixed, y.fixed);
    EXPECT_EQ(x.is_scroll_container, y.is_scroll_container);
    EXPECT_EQ(x.sticky, y.sticky);
    EXPECT_EQ(ids(x.scroll_ancestors), ids(y.scroll_ancestors));
  }
  const js::DenseNodeCache<js::LayoutRect>& ra = updated.rects();
  const js::DenseNodeCache<js::LayoutRect>& rb = whole.rects();
  EXPECT_EQ(ra.size(), rb.size());
  for (const auto& [id, record] : rb) {
    SCOPED_TRACE("layout record of node " + std::to_string(id));
    const js::LayoutRect* kept = ra.get(id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->x, record.x);
    EXPECT_EQ(kept->y, record.y);
    EXPECT_EQ(kept->width, record.width);
    EXPECT_EQ(kept->height, record.height);
    EXPECT_EQ(kept->scroll_left, record.scroll_left);
    EXPECT_EQ(kept->scroll_top, record.scroll_top);
    EXPECT_EQ(kept->scroll_width, record.scroll_width);
    EXPECT_EQ(kept->scroll_height, record.scroll_height);
  }

  // The answers themselves, over a grid of the viewport, and the same as a walk of every entry gives: the chunks
  // a query passes over hold no box under the point.
  for (float y = 2; y < 600; y += 13) {
    for (float x = 2; x < 800; x += 17) {
      const std::optional<WebHit> ha = first_hit(a_geometry, {x, y}, updated.scroll());
      const std::optional<WebHit> hb = first_hit(b_geometry, {x, y}, whole.scroll());
      ASSERT_EQ(ha.has_value(), hb.has_value()) << x << "," << y;
      if (ha) {
        ASSERT_EQ(ha->rect.node_id, hb->rect.node_id) << x << "," << y;
      }
      std::optional<std::size_t> walked;
      for (std::size_t i = 0; i < a.size() && !walked; ++i) {
        if (a.rects[i].hit_testable && hit_rect_contains(a.rects[i], a.contexts[i], {x, y}, updated.scroll())) {
          walked = i;
        }
      }
      ASSERT_EQ(ha.has_value(), walked.has_value()) << x << "," << y;
      if (ha) {
        ASSERT_EQ(ha->index, *walked) << x << "," << y;
      }
    }
  }
}

struct ChangeCase {
  const char* name;
  const char* write;
  bool followed;  // the commit is followed rather than built whole
};

TEST(RunnerHitGeometryTest, TheGeometryACommitLeavesIsTheOneAWholeBuildGives) {
  const ChangeCase cases[] = {
      {"text", "t('p3').textContent = 'a much longer text that wraps onto several lines of the card'", true},
      {"size change moving later siblings", "t('c2').style.height = '90px'", false},
      {"insert", "const d = document.createElement('div'); d.style.height = '30px'; t('c4').appendChild(d)", false},
      {"remove", "t('c5').remove()", false},
      {"display none", "t('c6').style.display = 'none'", false},
      {"visibility", "t('c7').style.visibility = 'hidden'", false},
      {"pointer-events", "t('b8').style.pointerEvents = 'none'", false},
      {"transform", "t('turned').style.transform = 'translateX(40px)'", false},
      {"link text", "t('link').textContent = 'a much longer link text'", false},
      {"text in a container", "t('inner').textContent = 'now a longer text in the container'", false},
      {"sticky heading", "t('sticky').style.height = '34px'", false},
      {"fixed bar", "t('bar').style.width = '150px'", false},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto runner = settled();
    RunnerState& state = *runner->state;
    const PageGeometry* geometry = state.page_hit_geometry();
    ASSERT_NE(geometry, nullptr);
    const std::uint64_t whole_builds = geometry->whole_builds();

    (void)eval(*runner, c.write);
    ASSERT_TRUE(state.commit_page_writes());
    geometry = state.page_hit_geometry();
    if (c.followed) {
      EXPECT_EQ(geometry->whole_builds(), whole_builds) << "followed the change";
    }
    expect_as_built_whole(*geometry, *state.page->document().borrow(), *state.page->paint().borrow());
  }
}

TEST(RunnerHitGeometryTest, ChangesOneAfterAnotherStayAsBuiltWhole) {
  auto runner = settled();
  RunnerState& state = *runner->state;
  for (const char* write : {"t('p1').textContent = 'longer text that wraps in the card'",
                            "t('c3').remove()", "t('p1').textContent = 'x'",
                            "t('c9').appendChild(document.createElement('p')).textContent = 'added'",
                            "t('c0').style.height = '70px'"}) {
    SCOPED_TRACE(write);
    (void)eval(*runner, write);
    ASSERT_TRUE(state.commit_page_writes());
    expect_as_built_whole(*state.page_hit_geometry(), *state.page->document().borrow(),
                          *state.page->paint().borrow());
  }
}

TEST(RunnerHitGeometryTest, CommitsWithFramesBetweenThemKeepFollowing) {
  auto runner = settled();
  RunnerState& state = *runner->state;
  const std::uint64_t whole_builds = state.page_hit_geometry()->whole_builds();
  for (const char* text : {"a much longer text that wraps onto several lines of the card", "short"}) {
    SCOPED_TRACE(text);
    (void)eval(*runner, std::string("t('p3').textContent = '") + text + "'");
    ASSERT_TRUE(state.commit_page_writes());
    state.frame_needed = true;
    state.handle_redraw();
    EXPECT_EQ(state.page_hit_geometry()->whole_builds(), whole_builds);
    expect_as_built_whole(*state.page_hit_geometry(), *state.page->document().borrow(),
                          *state.page->paint().borrow());
  }
}

// Commits that add and take away hit entries (a card removed with the elements inside it, which the commit
// does not list, buttons and inline elements added, a text changed) leave what a whole build gives.
TEST(RunnerHitGeometryTest, CommitsThatChangeTheNumberOfEntriesStayAsBuiltWhole) {
  auto runner = settled();
  RunnerState& state = *runner->state;
  for (const char* write : {"t('c5').remove()", "t('c8').appendChild(document.createElement('button'))",
                            "t('p2').textContent = 'now a longer text'", "t('b1').remove()",
                            "t('p4').appendChild(document.createElement('b')).textContent = 'bold'",
                            "t('c9').insertBefore(document.createElement('button'), t('p9'))"}) {
    SCOPED_TRACE(write);
    (void)eval(*runner, write);
    ASSERT_TRUE(state.commit_page_writes());
    expect_as_built_whole(*state.page_hit_geometry(), *state.page->document().borrow(),
                          *state.page->paint().borrow());
  }
}

// On a page whose list spans many chunks, commits that add and take away entries at its top, in its middle and
// at its end (some by more than a chunk holds) leave what a whole build gives.
TEST(RunnerHitGeometryTest, EntryChangesAcrossManyChunksStayAsBuiltWhole) {
  auto runner = settled(cards_page(300));
  RunnerState& state = *runner->state;
  ASSERT_GE(state.page_hit_geometry()->hit().entries.chunk_count(), 3u);
  for (const char* write :
       {"t('c299').remove()", "t('c0').remove()",
        "for (let i = 0; i < 600; ++i) t('c150').appendChild(document.createElement('button'))",
        "t('p150').textContent = 'a longer text in the middle card'",
        "for (const b of [...t('c150').querySelectorAll('button')]) b.remove()",
        "t('c1').appendChild(document.createElement('button'))", "t('c298').appendChild(document.createElement('b'))"}) {
    SCOPED_TRACE(write);
    (void)eval(*runner, write);
    ASSERT_TRUE(state.commit_page_writes());
    expect_as_built_whole(*state.page_hit_geometry(), *state.page->document().borrow(),
                          *state.page->paint().borrow());
  }
}

// The chunked list against a plain vector: replacements that grow it, shrink it, empty it and fill it again, at
// its start, across chunk boundaries and at its end, keep every entry in order where a vector has it, and the
// searches and walks agree with the vector.
TEST(HitEntryListTest, ReplacementsKeepTheOrderAPlainListHas) {
  web::NodeId next_id = 1;
  const auto run_of = [&](std::size_t count) {
    HitEntryRun run;
    for (std::size_t i = 0; i < count; ++i) {
      web::HitTestRect rect;
      rect.node_id = next_id++;
      run.rects.push_back(rect);
      run.contexts.emplace_back();
      run.contexts.back().fixed = rect.node_id % 2 == 0;
      run.top_layer.push_back(rect.node_id % 3 == 0);
    }
    return run;
  };
  struct Step {
    std::size_t low;
    std::size_t high;  // past the end: to the end
    std::size_t count;
  };
  constexpr std::size_t kEnd = SIZE_MAX;
  const Step steps[] = {{0, 0, 1000},   {10, 10, 5},      {250, 260, 0},  {0, 600, 3},    {200, 201, 700},
                        {kEnd, kEnd, 90}, {900, kEnd, 1},  {0, 1, 0},       {1, 2, 2},      {0, kEnd, 0},
                        {0, 0, 40},     {20, 20, 1300},  {100, 1200, 10}, {kEnd, kEnd, 1}};
  HitEntryList list;
  std::vector<web::NodeId> model;
  for (const Step& step : steps) {
    const std::size_t low = std::min(step.low, model.size());
    const std::size_t high = std::min(step.high, model.size());
    SCOPED_TRACE(std::to_string(low) + ".." + std::to_string(high) + " <- " + std::to_string(step.count));
    HitEntryRun run = run_of(step.count);
    std::vector<web::NodeId> ids;
    for (const web::HitTestRect& rect : run.rects) ids.push_back(rect.node_id);
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(low), model.begin() + static_cast<std::ptrdiff_t>(high));
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(low), ids.begin(), ids.end());
    list.replace(low, high, std::move(run));

    ASSERT_EQ(list.size(), model.size());
    EXPECT_LE(list.chunk_count(), model.size() / (HitEntryList::kChunk / 2) + 1);
    std::map<web::NodeId, std::size_t> position;
    for (std::size_t i = 0; i < model.size(); ++i) {
      position[model[i]] = i;
      ASSERT_EQ(list.rect(i).node_id, model[i]) << i;
      EXPECT_EQ(list.context(i).fixed, model[i] % 2 == 0);
      EXPECT_EQ(list.top_layer(i), model[i] % 3 == 0);
    }
    std::vector<web::NodeId> walked;
    const std::size_t from = model.size() / 3;
    list.visit_from(from, [&](std::size_t i, const web::HitTestRect& rect, const HitScrollContext&, bool) {
      EXPECT_EQ(i, from + walked.size());
      walked.push_back(rect.node_id);
      return true;
    });
    EXPECT_EQ(walked, std::vector<web::NodeId>(model.begin() + static_cast<std::ptrdiff_t>(from), model.end()));
    for (const std::size_t cut : {std::size_t{0}, model.size() / 2, model.size()}) {
      EXPECT_EQ(list.partition_point([&](const web::HitTestRect& r) { return position.at(r.node_id) < cut; }), cut);
    }
  }
}

// A subtree of many boxes taken out: its entries go, though the change names only its parent, and the removal is
// followed rather than built whole; so too where one of its nodes moved on into another detached tree before.
TEST(RunnerHitGeometryTest, ARemovedSubtreeOfManyEntriesLeavesNoneBehind) {
  std::string html = cards_page();
  std::string many = "<div id=holder style='width:700px;height:200px;overflow:hidden'><div id=many>";
  for (int i = 0; i < 40; ++i) many += "<button>b" + std::to_string(i) + "</button><span>s</span>";
  many += "</div></div>";
  html.insert(html.find("<main"), many);
  enum class Then { Nothing, OneMovesToADetachedTree };
  for (const Then then : {Then::Nothing, Then::OneMovesToADetachedTree}) {
    SCOPED_TRACE(static_cast<int>(then));
    std::unique_ptr<Page> page = testing::page_from_html(html);
    const web::NodeId holder = testing::node_id(*page, "holder");
    const web::NodeId subtree = testing::node_id(*page, "many");
    PageGeometry geometry;
    geometry.rebuild(*page->document().borrow(), *page->paint().borrow(), {});
    const std::size_t entries = geometry.hit().size();
    {
      auto document = page->document().borrow_mut();
      web::CommitNodeSets sets;
      const web::NodeId first = document->node_parts(subtree)->children.front();
      (void)web::remove_node(*document, holder, subtree);
      sets.changed.insert(holder);
      if (then == Then::OneMovesToADetachedTree) {
        const web::NodeId other = document->create_element("div");
        document->link_detached_child(other, first);
      }
      sets.ancestors = web::collect_ancestor_ids(sets.changed, *document);
      EXPECT_TRUE(geometry.update(*document, *page->paint().borrow(), {}, sets, {})) << "built whole";
    }
    EXPECT_LT(geometry.hit().size() + 40, entries);
    expect_as_built_whole(geometry, *page->document().borrow(), *page->paint().borrow());
  }
}

// Input's own scrolling of a container (a wheel over it) moves the boxes inside by the offset, which the commit's
// update must carry over, clamped to the container's extents, as a whole build does.
TEST(RunnerHitGeometryTest, ACommitInsideAContainerInputScrolledKeepsItsOffset) {
  struct ScrolledCase {
    const char* name;
    float offset;
    const char* text;
  };
  for (const ScrolledCase& c : {ScrolledCase{"longer text", 40, "a much longer text inside that wraps and wraps"},
                                ScrolledCase{"shorter text", 40, "x"},
                                ScrolledCase{"offset past the extent", 5000, "x"}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Page> page = testing::page_from_html(cards_page());
    const web::NodeId scroller = testing::node_id(*page, "scroller");
    const web::NodeId inner = testing::node_id(*page, "inner");
    PageGeometry geometry;
    geometry.set_container_offset(scroller, {0, c.offset});
    geometry.rebuild(*page->document().borrow(), *page->paint().borrow(), {0, 10});

    web::TextContentWrite write = page->document().borrow_mut()->set_text_content(inner, c.text);
    {
      auto dirty = page->dirty().borrow_mut();
      for (web::MutationRecord& record : write.records) {
        dirty->note_mutation({.kind = std::move(record.kind), .stamp = 1, .node = record.target, .flags = record.flags});
      }
    }
    const web::testing::FixedAdvanceTextMeasurer measurer;
    const std::optional<web::CommitOutcome> outcome =
        web::document_commit(page->document(), page->paint(), page->dirty(), {800, 600}, measurer);
    page->dirty().borrow_mut()->clear();
    ASSERT_TRUE(outcome);
    (void)geometry.update(*page->document().borrow(), *page->paint().borrow(), {0, 10}, outcome->node_sets,
                          outcome->style_changes);
    expect_as_built_whole(geometry, *page->document().borrow(), *page->paint().borrow());
  }
}

// A script's scroll of a container moves input's geometry in place, as a wheel does: no whole build, and a point
// over the container hits what the scroll brought there.
TEST(RunnerHitGeometryTest, AScriptScrollOfAContainerMovesTheGeometryWithoutBuildingItAgain) {
  auto runner = settled();
  RunnerState& state = *runner->state;
  const auto geometry = [&] { return state.page_hit_geometry(); };
  ASSERT_NE(geometry(), nullptr);
  const web::NodeId scroller = testing::node_id(*state.page, "scroller");
  const web::NodeId inner = testing::node_id(*state.page, "inner");
  state.frame_needed = true;
  state.handle_redraw();
  const std::uint64_t whole_builds = geometry()->whole_builds();
  const auto node_at = [&](float x, float y) -> std::optional<web::NodeId> {
    const std::optional<WebHit> hit = first_hit(geometry()->hit(), {x, y}, geometry()->scroll());
    return hit ? std::optional<web::NodeId>(hit->rect.node_id) : std::nullopt;
  };
  // Under the sticky heading (20 px) lies the paragraph, until the container scrolls it out.
  ASSERT_EQ(node_at(10, 25), inner);

  (void)eval(*runner, "t('scroller').scrollTo(0, 60); 'ok'");
  state.about_to_wait_js_tick();
  state.frame_needed = true;
  state.handle_redraw();

  ASSERT_NE(geometry(), nullptr);
  EXPECT_EQ(geometry()->whole_builds(), whole_builds) << "the scroll built the geometry whole";
  EXPECT_EQ(geometry()->scroll().offset(scroller), (zog::draw::Vec2{0, 60}));
  EXPECT_NE(node_at(10, 25), inner) << "the paragraph is scrolled out of the container";
}

// The page's pointer queries read the geometry input keeps, not a copy made at a frame: a commit that takes a
// box away answers from its update at once.
TEST(RunnerHitGeometryTest, PointerQueriesReadTheGeometryTheLastCommitLeft) {
  auto runner = settled();
  RunnerState& state = *runner->state;
  state.frame_needed = true;
  state.handle_redraw();  // publishes the geometry
  const std::string scroller = std::to_string(testing::node_id(*state.page, "scroller"));
  const auto ids_at = [&] { return eval(*runner, "String(__morva_native.elementIdsFromPoint(10, 25))"); };
  ASSERT_NE(ids_at().find(scroller), std::string::npos) << ids_at();

  (void)eval(*runner, "t('scroller').style.display = 'none'; 'ok'");
  ASSERT_TRUE(state.commit_page_writes());
  EXPECT_EQ(ids_at().find(scroller), std::string::npos) << ids_at();
}

}  // namespace
}  // namespace morva::scene
