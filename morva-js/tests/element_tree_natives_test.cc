// The tree-mutation natives on a real page engine over a small live document: ids as scripts send them,
// refusals that throw and change nothing, insertBefore's placements, the records left for the commit and for
// mutation observers, focus on removal, and the layout epoch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-js/tests/engine_test_support.h"
#include "morva-web/dom/build.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {
namespace {

using testing::make_engine;
using testing::run;

constexpr std::string_view kPage = R"(<html><body id=body>
  <div id=p><i id=a></i><b id=b></b><u id=c></u></div>
  <section id=q><input id=field></section>
  <style id=s>p{}</style>
</body></html>)";

struct LivePage {
  explicit LivePage(std::string_view html = kPage) : engine(make_engine()) {
    web::BuiltDocument built = web::build_view_document(html, web::FetchedTexts{});
    document = base::SharedCell<web::ViewDocument>::make(std::move(built.document));
    forms = base::SharedCell<web::FormControlStates>::make(std::move(built.form_controls));
    DomBridgeOptions options;
    options.document = document;
    options.form_controls = forms;
    options.mutation_layer = base::SharedCell<web::RuntimeMutationLayer>::make(
        document, forms, base::SharedCell<web::PaintTable>::make(), dirty, std::make_shared<std::uint64_t>(0));
    records = make_dom_bridge_records(std::move(options));
    const auto installed = install_dom_bridge(engine.realm(), records);
    EXPECT_TRUE(installed) << installed.error().one_line();
  }

  NodeId id(const std::string& html_id) {
    const auto doc = document.borrow();
    const auto at = doc->id_index.find(html_id);
    if (at == doc->id_index.end()) ADD_FAILURE() << "no element #" << html_id;
    return at == doc->id_index.end() ? 0 : at->second;
  }
  std::string text(const std::string& html_id) { return std::to_string(id(html_id)); }

  // A native call's answer, or "threw <message>".
  std::string call(const std::string& expression) {
    return run(engine, "(function () { try { var r = " + expression +
                           "; return r === undefined ? 'undefined' : String(r); } catch (e) { return 'threw ' + "
                           "e.message; } })()");
  }

  std::vector<NodeId> children(NodeId parent) { return document.borrow()->children(parent); }
  std::vector<NodeId> children(const std::string& html_id) { return children(id(html_id)); }

  // The pending notes as "<node>:<+|-|~><child>" for child-list changes.
  std::vector<std::string> child_notes() {
    std::vector<std::string> out;
    for (const web::MutationNote& note : dirty.borrow()->pending()) {
      const auto* change = note.kind.child_list();
      if (change == nullptr) continue;
      const char sign = change->sub_kind == web::child_list::kAdded     ? '+'
                        : change->sub_kind == web::child_list::kRemoved ? '-'
                                                                        : '~';
      out.push_back(std::to_string(note.node) + ":" + sign + std::to_string(change->child));
    }
    return out;
  }
  std::uint64_t notes_recorded() { return dirty.borrow()->notes_recorded(); }
  std::uint64_t layout_epoch() { return records.layout_read.borrow()->layout_epoch; }

  // Child-list records of observer 1 on `target` (subtree), as "<target> +<added> -<removed>".
  void observe(const std::string& html_id) {
    records.observers.mutation.borrow_mut()->registrations.push_back(
        MutationRegistration{.target = text(html_id), .child_list = true, .subtree = true, .observer_id = 1});
  }
  std::vector<std::string> observed() {
    std::vector<std::string> out;
    auto state = records.observers.mutation.borrow_mut();
    for (const MutationRecordEntry& record : std::exchange(state->pending[1], {})) {
      std::string line = record.target;
      for (const std::string& added : record.added_nodes) line += " +" + added;
      for (const std::string& removed : record.removed_nodes) line += " -" + removed;
      out.push_back(line);
    }
    return out;
  }

  ScriptEngine engine;
  base::SharedCell<web::ViewDocument> document = base::SharedCell<web::ViewDocument>::make();
  base::SharedCell<web::FormControlStates> forms = base::SharedCell<web::FormControlStates>::make();
  base::SharedCell<web::DirtySet> dirty = base::SharedCell<web::DirtySet>::make();
  DomBridgeRecords records = make_dom_bridge_records({});
};

std::string q(const std::string& text) { return "'" + text + "'"; }

TEST(TreeMutationNatives, IdsAreNumbersOrDecimalTextsAndAnythingElseIsRefused) {
  LivePage page;
  const std::string a = page.text("a");
  const std::string q_id = page.text("q");
  // "+" is allowed in a text; the answer is the child's id as a number.
  EXPECT_EQ(page.call("typeof __morva_el_appendChild(" + q("+" + q_id) + ", " + q("+" + a) + ")"), "number");
  EXPECT_EQ(page.children("q").back(), page.id("a"));
  // Numbers cross as they are, for every argument, the reference included.
  const std::string p_id = page.text("p");
  EXPECT_EQ(page.call("__morva_el_appendChild(" + p_id + ", " + a + ")"), a);
  EXPECT_EQ(page.children("p").back(), page.id("a"));
  EXPECT_EQ(page.call("__morva_el_insertBefore(" + q_id + ", " + a + ", null)"), a);
  EXPECT_EQ(page.children("q").back(), page.id("a"));
  EXPECT_EQ(page.call("__morva_el_parentOf(" + a + ") === " + q_id), "true");
  // A number that is not an unsigned 32-bit integer, and a boolean, name no node; the message quotes the
  // argument's text.
  for (const std::string& bad : {a + ".5", "-" + a, std::string("true"), std::string("4294967296")}) {
    EXPECT_EQ(page.call("__morva_el_appendChild(" + p_id + ", " + bad + ")"),
              "threw HierarchyRequestError: appendChild failed for parent=" + p_id + " child=" + bad)
        << bad;
  }
  EXPECT_EQ(page.children("q").back(), page.id("a"));

  const std::uint64_t before = page.notes_recorded();
  for (const std::string& bad : {a + ".0", " " + a, "-" + a, std::string(), std::string("4294967296")}) {
    EXPECT_EQ(page.call("__morva_el_appendChild(" + q(page.text("p")) + ", " + q(bad) + ")"),
              "threw HierarchyRequestError: appendChild failed for parent=" + page.text("p") + " child=" + bad)
        << bad;
  }
  // A missing argument reads "undefined".
  EXPECT_EQ(page.call("__morva_el_removeChild(" + q(q_id) + ")"),
            "threw HierarchyRequestError: removeChild failed for parent=" + q_id + " child=undefined");
  EXPECT_EQ(page.call("__morva_el_insertBefore(" + q(q_id) + ", " + q(a) + ", 'x')"),
            "threw HierarchyRequestError: insertBefore failed for parent=" + q_id + " child=" + a);
  EXPECT_EQ(page.call("__morva_el_remove('7.0')"), "undefined");
  EXPECT_EQ(page.notes_recorded(), before);
  EXPECT_EQ(page.children("q").back(), page.id("a"));
}

TEST(TreeMutationNatives, RefusedMovesThrowAndLeaveTheTreeAsItWas) {
  LivePage page;
  const NodeId html = page.document.borrow()->root;
  const std::string body = page.text("body");
  const std::string p = page.text("p");
  const std::string a = page.text("a");
  const struct {
    std::string call;
    std::string operation, parent, child;
  } cases[] = {
      {"__morva_el_appendChild(" + q(body) + ", " + q(body) + ")", "appendChild", body, body},
      {"__morva_el_appendChild(" + q(body) + ", " + q(std::to_string(html)) + ")", "appendChild", body,
       std::to_string(html)},
      {"__morva_el_appendChild(" + q(a) + ", " + q(p) + ")", "appendChild", a, p},
      {"__morva_el_insertBefore(" + q(p) + ", " + q(a) + ", " + q(page.text("q")) + ")", "insertBefore", p, a},
      {"__morva_el_insertBefore(" + q(a) + ", " + q(p) + ", 'null')", "insertBefore", a, p},
      {"__morva_el_insertBefore(" + q(a) + ", " + q(a) + ", " + q(a) + ")", "insertBefore", a, a},
      {"__morva_el_removeChild(" + q(body) + ", " + q(a) + ")", "removeChild", body, a},
      {"__morva_el_appendChild('4000', " + q(a) + ")", "appendChild", "4000", a},
  };
  const std::vector<NodeId> kids = page.children("p");
  const std::vector<NodeId> body_kids = page.children("body");
  const std::uint64_t notes = page.notes_recorded();
  const std::uint64_t epoch = page.layout_epoch();
  for (const auto& c : cases) {
    EXPECT_EQ(page.call(c.call),
              "threw HierarchyRequestError: " + c.operation + " failed for parent=" + c.parent + " child=" + c.child)
        << c.call;
  }
  EXPECT_EQ(page.children("p"), kids);
  EXPECT_EQ(page.children("body"), body_kids);
  EXPECT_EQ(page.notes_recorded(), notes);
  EXPECT_EQ(page.layout_epoch(), epoch);
  // The script sees the name before the colon once the message is split, as the DOM halves do.
  EXPECT_EQ(page.call("__morva_el_appendChild(" + q(body) + ", " + q(body) + ")").substr(6, 21),
            "HierarchyRequestError");
}

TEST(TreeMutationNatives, InsertBeforePlacesLiveAndDetachedNodes) {
  LivePage page;
  const NodeId a = page.id("a"), b = page.id("b"), c = page.id("c");
  const std::string p = page.text("p");
  // Before a reference, within the same parent.
  EXPECT_EQ(page.call("__morva_el_insertBefore(" + q(p) + ", " + q(page.text("c")) + ", " + q(page.text("a")) + ")"),
            page.text("c"));
  EXPECT_EQ(page.children("p"), (std::vector<NodeId>{c, a, b}));
  // "null" and "" append.
  EXPECT_EQ(page.call("__morva_el_insertBefore(" + q(p) + ", " + q(page.text("c")) + ", 'null')"), page.text("c"));
  EXPECT_EQ(page.call("__morva_el_insertBefore(" + q(p) + ", " + q(page.text("a")) + ", '')"), page.text("a"));
  EXPECT_EQ(page.children("p"), (std::vector<NodeId>{b, c, a}));
  // The reference is the child: nothing moves.
  EXPECT_EQ(page.call("__morva_el_insertBefore(" + q(p) + ", " + q(page.text("c")) + ", " + q(page.text("c")) + ")"),
            page.text("c"));
  EXPECT_EQ(page.children("p"), (std::vector<NodeId>{b, c, a}));

  // A detached parent: a detached child and then a live one go before its child; the root may not.
  NodeId holder = 0, loose = 0, inner = 0;
  {
    auto doc = page.document.borrow_mut();
    holder = doc->create_element("div");
    loose = doc->create_element("span");
    inner = doc->create_element("em");
    doc->link_detached_child(holder, inner);
  }
  const std::string h = std::to_string(holder);
  EXPECT_EQ(page.call("__morva_el_insertBefore(" + q(h) + ", " + q(std::to_string(loose)) + ", " +
                      q(std::to_string(inner)) + ")"),
            std::to_string(loose));
  EXPECT_EQ(page.call("__morva_el_insertBefore(" + q(h) + ", " + q(page.text("b")) + ", " +
                      q(std::to_string(inner)) + ")"),
            page.text("b"));
  EXPECT_EQ(page.children(holder), (std::vector<NodeId>{loose, b, inner}));
  EXPECT_FALSE(page.document.borrow()->contains(b));
  const NodeId root = page.document.borrow()->root;
  EXPECT_TRUE(page.call("__morva_el_insertBefore(" + q(h) + ", " + q(std::to_string(root)) + ", " +
                        q(std::to_string(inner)) + ")")
                  .starts_with("threw HierarchyRequestError"));
  // A detached ancestor may not go under its descendant.
  EXPECT_TRUE(page.call("__morva_el_insertBefore(" + q(std::to_string(inner)) + ", " + q(h) + ", 'null')")
                  .starts_with("threw HierarchyRequestError"));
  // Back into the live tree with its subtree, before a live reference.
  EXPECT_EQ(page.call("__morva_el_insertBefore(" + q(p) + ", " + q(h) + ", " + q(page.text("c")) + ")"), h);
  EXPECT_EQ(page.children("p"), (std::vector<NodeId>{holder, c, a}));
  EXPECT_TRUE(page.document.borrow()->contains(inner));
  EXPECT_EQ(page.document.borrow()->parent(b), holder);
}

TEST(TreeMutationNatives, MovesLeaveRecordsForTheCommitAndTheObservers) {
  LivePage page;
  page.observe("body");
  const std::string p = page.text("p"), q_id = page.text("q"), a = page.text("a");

  // Within one parent: one addition for the commit; the observers get a removal, then an insertion.
  ASSERT_EQ(page.call("__morva_el_appendChild(" + q(p) + ", " + q(a) + ")"), a);
  EXPECT_EQ(page.child_notes(), (std::vector<std::string>{p + ":+" + a}));
  EXPECT_EQ(page.observed(), (std::vector<std::string>{p + " -" + a, p + " +" + a}));
  // insertBefore with the child as its own reference records the same.
  ASSERT_EQ(page.call("__morva_el_insertBefore(" + q(p) + ", " + q(a) + ", " + q(a) + ")"), a);
  EXPECT_EQ(page.observed(), (std::vector<std::string>{p + " -" + a, p + " +" + a}));

  // Between parents: the removal from the old parent first.
  ASSERT_EQ(page.call("__morva_el_insertBefore(" + q(q_id) + ", " + q(a) + ", " + q(page.text("field")) + ")"), a);
  EXPECT_EQ(page.observed(), (std::vector<std::string>{p + " -" + a, q_id + " +" + a}));
  EXPECT_EQ(page.children("q").front(), page.id("a"));

  // A created node has no old parent: only the insertion.
  NodeId fresh = 0;
  {
    auto doc = page.document.borrow_mut();
    fresh = doc->create_element("span");
  }
  ASSERT_EQ(page.call("__morva_el_appendChild(" + q(q_id) + ", " + q(std::to_string(fresh)) + ")"),
            std::to_string(fresh));
  EXPECT_EQ(page.observed(), (std::vector<std::string>{q_id + " +" + std::to_string(fresh)}));

  // A subtree holding a style element invalidates every sheet on the way out and in.
  ASSERT_EQ(page.call("__morva_el_appendChild(" + q(p) + ", " + q(page.text("s")) + ")"), page.text("s"));
  EXPECT_EQ(page.dirty.borrow()->flags() & web::mutation_flags::kDocument, web::mutation_flags::kDocument);
}

TEST(TreeMutationNatives, RemovalsClearFocusOnlyWhenItGoesWithTheSubtree) {
  LivePage page;
  page.observe("body");
  // Removed nodes leave the id index: their ids are taken first.
  const std::string p = page.text("p"), q_id = page.text("q"), a = page.text("a"), body = page.text("body");
  const NodeId section = page.id("q");
  const NodeId field = page.id("field");
  const auto focus_on = [&](NodeId node) {
    page.records.page_state.borrow()->focus.borrow_mut()->focused = node;
  };
  const auto focused = [&] { return page.records.page_state.borrow()->focus.borrow()->focused.has_value(); };

  // An unrelated removal leaves focus alone.
  focus_on(field);
  EXPECT_EQ(page.call("__morva_el_removeChild(" + q(p) + ", " + q(a) + ")"), a);
  EXPECT_TRUE(focused());
  EXPECT_EQ(page.observed(), (std::vector<std::string>{p + " -" + a}));
  // Removing the focused element's ancestor clears it, and ends the editing of that control.
  std::ignore = page.forms.borrow_mut()->set_editing(field, false);
  EXPECT_EQ(page.call("__morva_el_remove(" + q(q_id) + ")"), "undefined");
  EXPECT_FALSE(focused());
  EXPECT_EQ(page.forms.borrow()->editing, std::nullopt);
  EXPECT_TRUE(page.document.borrow()->is_detached(section));
  EXPECT_EQ(page.observed(), (std::vector<std::string>{body + " -" + q_id}));

  // remove on a detached node without a parent changes nothing.
  const std::uint64_t epoch = page.layout_epoch();
  const std::uint64_t notes = page.notes_recorded();
  EXPECT_EQ(page.call("__morva_el_remove(" + q(q_id) + ")"), "undefined");
  EXPECT_EQ(page.layout_epoch(), epoch);
  EXPECT_EQ(page.notes_recorded(), notes);

  // removeChild under a detached parent: no record for the commit, one for the observers (the detached
  // section still lists the field).
  page.records.observers.mutation.borrow_mut()->registrations.push_back(
      MutationRegistration{.target = q_id, .child_list = true, .observer_id = 2});
  EXPECT_EQ(page.call("__morva_el_removeChild(" + q(q_id) + ", " + q(std::to_string(field)) + ")"),
            std::to_string(field));
  EXPECT_EQ(page.notes_recorded(), notes);
  EXPECT_GT(page.layout_epoch(), epoch);
  EXPECT_EQ(page.records.observers.mutation.borrow()->pending.at(2).size(), 1u);
  EXPECT_TRUE(page.children(section).empty());
}

TEST(TreeMutationNatives, EachChangeIsSeenAtOnceAndStartsALayoutEpoch) {
  LivePage page;
  const std::uint64_t epoch = page.layout_epoch();
  const NodeId b = page.id("b");
  EXPECT_EQ(page.call("(__morva_el_appendChild(" + q(page.text("q")) + ", " + q(page.text("b")) +
                      "), __morva_el_removeChild(" + q(page.text("q")) + ", " + q(page.text("b")) + "))"),
            page.text("b"));
  EXPECT_EQ(page.layout_epoch(), epoch + 2);
  EXPECT_TRUE(page.document.borrow()->is_detached(b));
}

TEST(TreeMutationNatives, WithoutAMutationLayerNothingMoves) {
  ScriptEngine engine = make_engine();
  DomBridgeOptions options;
  web::BuiltDocument built = web::build_view_document(kPage, web::FetchedTexts{});
  options.document = base::SharedCell<web::ViewDocument>::make(std::move(built.document));
  const DomBridgeRecords records = make_dom_bridge_records(std::move(options));
  ASSERT_TRUE(install_dom_bridge(engine.realm(), records));
  EXPECT_EQ(run(engine, "try { __morva_el_appendChild('1', '2') } catch (e) { e.message }"),
            "HierarchyRequestError: appendChild failed for parent=1 child=2");
  EXPECT_EQ(run(engine, "String(__morva_el_remove('2'))"), "undefined");
  EXPECT_EQ(records.layout_read.borrow()->layout_epoch, 0u);
}

}  // namespace
}  // namespace morva::js
