// The observer natives on `__morva_native`, the record builders DOM writes go through, and what the page
// receives from takeRecords.
#include "morva-js/host_fns/observers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "morva-js/tests/engine_test_support.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::js {
namespace {

using testing::make_engine;
using testing::run;

// Runs the observer natives in a real script engine and checks both the C++ state behind them and
// the JSON they hand back. Each test gets a fresh engine and fresh states, with the three observer
// families installed on the same ObserverStates. Script run through js() registers observers,
// while the queue_* calls stand in for DOM writes by giving the target and its ancestors as plain
// id strings, with no document behind them. Records are matched against the registrations present
// when they are queued, so a test has to observe first and write afterwards.
class ObserverNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = make_engine();
    for (ObserverFamily family : {ObserverFamily::Mutation, ObserverFamily::Resize, ObserverFamily::Intersection}) {
      // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs against a
      // half-installed object.
      ASSERT_TRUE(install_observer_natives(engine_.realm(), family, states_));
    }
  }
  std::string js(std::string_view source) { return run(engine_, source); }
  // Passes no old value, which is why its records show oldValue as null.
  void style_write(std::string_view target, std::span<const std::string> ancestors = {}) {
    queue_attribute_records(*states_.mutation.borrow_mut(), target, ancestors, "style");
  }

  ScriptEngine engine_;
  // Shared with the installed natives: registrations made in script appear here, and records
  // queued here come out of mutObTakeRecords.
  ObserverStates states_;
};

// The fourth call gives 2 because only the mutation counter has moved before; one counter for all
// kinds would give 1,2,3,4.
TEST_F(ObserverNatives, EachKindCountsItsOwnIdsFromOne) {
  EXPECT_EQ(js("var n = __morva_native; [n.createMutationObserver(), n.createResizeObserver(), "
               "n.createIntersectionObserver('[0.5]', 0), n.createMutationObserver()].join()"),
            "1,1,1,2");
}

// Observers 1 to 3 differ only in their filter, 4 and 5 only in subtree, and 6 and 7 pass options
// that cannot be used. The ids are made up here: mutObObserve takes them without a
// createMutationObserver call before it.
TEST_F(ObserverNatives, AttributeFiltersAndSubtrees) {
  js("var n = __morva_native;"
     "n.mutObObserve(1, '5', JSON.stringify({attributes: true, attributeFilter: ['class']}));"
     "n.mutObObserve(2, '5', JSON.stringify({attributes: true, attributeFilter: []}));"
     "n.mutObObserve(3, '5', JSON.stringify({attributes: true, attributeFilter: null}));"
     "n.mutObObserve(4, '1', JSON.stringify({childList: true, subtree: true}));"
     "n.mutObObserve(5, '1', JSON.stringify({childList: true}));"
     "n.mutObObserve(6, '5', 'not json');"
     "n.mutObObserve(7, '5', JSON.stringify({attributes: 'yes'}));");
  // Filter ['class'] does not name style, so observer 1 gets nothing, while the empty and the null
  // filter both let the write through.
  style_write("5");
  const std::string ancestors[] = {"3", "1"};
  // The target is 5 and the observers sit on its ancestor 1, so only the subtree registration of
  // observer 4 matches.
  queue_child_list_records(*states_.mutation.borrow_mut(), "5", ancestors, {"9"}, {});
  const auto& pending = states_.mutation.borrow()->pending;
  // An observer without records has no entry at all, not an empty list.
  EXPECT_FALSE(pending.contains(1));
  EXPECT_EQ(pending.at(2).size(), 1u);
  EXPECT_EQ(pending.at(3).size(), 1u);
  ASSERT_EQ(pending.at(4).size(), 1u);
  EXPECT_EQ(pending.at(4)[0].added_nodes, std::vector<std::string>{"9"});
  EXPECT_FALSE(pending.contains(5));
  // Neither unparsable text nor a string where a boolean belongs leads to a record, and neither
  // makes the script fail.
  EXPECT_FALSE(pending.contains(6));
  EXPECT_FALSE(pending.contains(7));
}

TEST_F(ObserverNatives, ObservingAgainReplacesAndDisconnectDropsRecords) {
  js("__morva_native.mutObObserve(1, '5', JSON.stringify({attributes: true}));"
     "__morva_native.mutObObserve(1, '5', JSON.stringify({characterData: true}));");
  EXPECT_EQ(states_.mutation.borrow()->registrations.size(), 1u);
  style_write("5");
  queue_character_data_records(*states_.mutation.borrow_mut(), "5", {});
  // One record, from the text write: the second observe call replaced the attributes option
  // instead of adding to it. Merged options would give 2.
  EXPECT_EQ(states_.mutation.borrow()->pending.at(1).size(), 1u);
  // Disconnecting discards the undelivered record along with the registration.
  js("__morva_native.mutObDisconnect(1)");
  EXPECT_TRUE(states_.mutation.borrow()->registrations.empty());
  EXPECT_FALSE(states_.mutation.borrow()->pending.contains(1));
}

// Observer 1 matches each write twice, directly on 5 without old values and through the subtree of
// 4 with them. The two matches collapse into one record, which carries the old value because one
// of the registrations wants it.
TEST_F(ObserverNatives, AnObserverMatchedTwiceGetsOneRecordWithTheOldValueEitherAskedFor) {
  js("__morva_native.mutObObserve(1, '5', JSON.stringify({attributes: true}));"
     "__morva_native.mutObObserve(1, '4', JSON.stringify({attributes: true, attributeOldValue: true, subtree: true}));"
     "__morva_native.mutObObserve(2, '5', JSON.stringify({attributes: true}));");
  const std::string ancestors[] = {"4"};
  queue_attribute_records(*states_.mutation.borrow_mut(), "5", ancestors, "class", "a");
  queue_attribute_records(*states_.mutation.borrow_mut(), "5", ancestors, "title", std::nullopt);
  const auto state = states_.mutation.borrow();
  ASSERT_EQ(state->pending.at(1).size(), 2u);
  EXPECT_EQ(state->pending.at(1)[0].old_value, "a");
  EXPECT_EQ(state->pending.at(1)[1].old_value, std::nullopt) << "the attribute was absent";
  ASSERT_EQ(state->pending.at(2).size(), 2u);
  EXPECT_EQ(state->pending.at(2)[0].old_value, std::nullopt) << "observer 2 asked for no old values";
}

// Removing 5 from 4 gives 5 a transient copy of each subtree registration that covered it, so
// changes below the detached node can still be reported.
TEST_F(ObserverNatives, ARemovedNodeStaysObservedUntilTheNextDelivery) {
  js("__morva_native.mutObObserve(1, '4', JSON.stringify({characterData: true, subtree: true}));"
     "__morva_native.mutObObserve(2, '4', JSON.stringify({characterData: true}));");
  const std::string parent_chain[] = {"3"};
  // Neither observer asked for childList, so the removal itself queues no record and the counts
  // below are of text changes alone.
  queue_child_list_records(*states_.mutation.borrow_mut(), "4", parent_chain, {}, {"5"},
                           ChildListSiblings{.previous = "6", .next = std::nullopt});
  // Detached now: the text below the removed node has only the removed node above it.
  const std::string detached_chain[] = {"5"};
  // 4 is no longer in the chain, so only the transient registration on 5 can match this write.
  queue_character_data_records(*states_.mutation.borrow_mut(), "7", detached_chain, "old");
  EXPECT_EQ(states_.mutation.borrow()->pending.at(1).size(), 1u) << "the subtree registration follows the node";
  EXPECT_FALSE(states_.mutation.borrow()->pending.contains(2)) << "a registration without subtree does not";

  drop_transient_registrations(*states_.mutation.borrow_mut());
  queue_character_data_records(*states_.mutation.borrow_mut(), "7", detached_chain, "again");
  EXPECT_EQ(states_.mutation.borrow()->pending.at(1).size(), 1u) << "no record once the transient one ended";
  // Only the transient copy is dropped; the two registrations made by script remain.
  EXPECT_EQ(states_.mutation.borrow()->registrations.size(), 2u);
}

TEST_F(ObserverNatives, ObservingATargetAgainEndsTheTransientRegistrationsMadeFromIt) {
  // Observer 1 watches 1 (child list, subtree) and 2 (attributes, subtree); 2 is a child of 1 and 3 a child of 2.
  js("__morva_native.mutObObserve(1, '1', JSON.stringify({childList: true, subtree: true}));"
     "__morva_native.mutObObserve(1, '2', JSON.stringify({attributes: true, subtree: true}));");
  const std::string chain_of_two[] = {"1"};
  // 3 takes over two transient registrations, the attributes one from 2 and the child list one
  // from its ancestor 1.
  queue_child_list_records(*states_.mutation.borrow_mut(), "2", chain_of_two, {}, {"3"});
  // 4 leaves 3, which is only watched through its transient registrations: theirs follow it, from the same sources.
  queue_child_list_records(*states_.mutation.borrow_mut(), "3", {}, {}, {"4"});
  js("__morva_native.mutObObserve(1, '2', JSON.stringify({attributes: true, subtree: true}));");
  // Spells out the registrations on one target, adding "c" for child list and "a" for attributes;
  // an empty string means there are none.
  auto kinds = [&](std::string_view target) {
    std::string out;
    for (const MutationRegistration& r : states_.mutation.borrow()->registrations) {
      if (r.target != target) continue;
      out += r.child_list ? "c" : "";
      out += r.attributes ? "a" : "";
    }
    return out;
  };
  // Each transient registration remembers the target it came from. Observing 2 again therefore
  // ends the "a" copies on both 3 and 4, even though 4 got its copy by way of 3.
  EXPECT_EQ(kinds("3"), "c") << "the attributes one came from 2, observed again; the child list one stays";
  EXPECT_EQ(kinds("4"), "c");
  js("__morva_native.mutObObserve(1, '1', JSON.stringify({childList: true, subtree: true}));");
  EXPECT_EQ(kinds("3") + kinds("4"), "");

  queue_child_list_records(*states_.mutation.borrow_mut(), "2", chain_of_two, {}, {"3"});
  // Checks the length alone, so the order of the two registrations does not matter.
  EXPECT_EQ(kinds("3").size(), 2u);
  js("__morva_native.mutObDeliveryRan()");
  EXPECT_EQ(kinds("3"), "") << "a delivery ends them";
}

// Records come out in the order they were queued, and two equal style writes stay two records.
TEST_F(ObserverNatives, TakeRecordsDeliversEveryFieldOnce) {
  js("__morva_native.mutObObserve(1, '5', JSON.stringify({attributes: true, childList: true}))");
  style_write("5");
  style_write("5");
  queue_child_list_records(*states_.mutation.borrow_mut(), "5", {}, {"6"}, {"7", "8"});
  const auto records = nlohmann::json::parse(js("__morva_native.mutObTakeRecords(1)"));
  ASSERT_EQ(records.size(), 3u);
  // Fields that do not apply to the record type are present as null or an empty array, not left
  // out.
  EXPECT_EQ(records[0], nlohmann::json::parse(R"({"type":"attributes","target":"5","addedNodes":[],)"
                                              R"("removedNodes":[],"previousSibling":null,"nextSibling":null,)"
                                              R"("attributeName":"style","oldValue":null})"));
  EXPECT_EQ(records[1]["type"], "attributes");
  EXPECT_EQ(records[2]["type"], "childList");
  EXPECT_EQ(records[2]["addedNodes"], nlohmann::json::array({"6"}));
  EXPECT_EQ(records[2]["removedNodes"], nlohmann::json::array({"7", "8"}));
  EXPECT_EQ(records[2]["attributeName"], nullptr);
  // Taking the records empties the queue, and an id that is not a number gives an empty list
  // instead of an error.
  EXPECT_EQ(js("__morva_native.mutObTakeRecords(1)"), "[]");
  EXPECT_EQ(js("__morva_native.mutObTakeRecords(NaN)"), "[]");
}

// Observing 4 twice leaves one observation, and unobserving 5 removes only that one. In the
// threshold list the entry "x" is skipped, giving 0.25 and 1; a value that is not an array, or an
// empty array, falls back to a single threshold of 0.
TEST_F(ObserverNatives, ResizeAndIntersectionObservations) {
  js("var n = __morva_native; var r = n.createResizeObserver();"
     "n.resizeObObserve(r, '4'); n.resizeObObserve(r, '4'); n.resizeObObserve(r, '5'); n.resizeObUnobserve(r, '5');"
     "var i = n.createIntersectionObserver('[0.25, \"x\", 1]', 12.5);"
     "n.createIntersectionObserver('\"0.5\"', 0); n.createIntersectionObserver('[]', 0);"
     "n.intersectionObObserve(i, '4'); n.intersectionObObserve(3, '9');");
  {
    const auto resize = states_.resize.borrow();
    ASSERT_EQ(resize->observations.size(), 1u);
    EXPECT_EQ(resize->observations[0].target, "4");
    EXPECT_EQ(resize->observations[0].last_width, 0.0f);
    const auto intersection = states_.intersection.borrow();
    EXPECT_EQ(intersection->options.at(1).thresholds, (std::vector<float>{0.25f, 1.0f}));
    EXPECT_EQ(intersection->options.at(1).root_margin, 12.5f);
    EXPECT_EQ(intersection->options.at(2).thresholds, std::vector<float>{0.0f});
    EXPECT_EQ(intersection->options.at(3).thresholds, std::vector<float>{0.0f});
    ASSERT_EQ(intersection->observations.size(), 2u);
    // -1 lies outside the 0 to 1 range of a ratio, so it cannot be confused with a measured one.
    EXPECT_EQ(intersection->observations[0].last_ratio, -1.0f);
  }
  // The block above has ended its borrows before this script changes the same states. Observer 3
  // loses its one target through unobserve, observer 1 through disconnect, which also erases its
  // options.
  js("__morva_native.resizeObDisconnect(1); __morva_native.intersectionObDisconnect(1);"
     "__morva_native.intersectionObUnobserve(3, '9');");
  EXPECT_TRUE(states_.resize.borrow()->observations.empty());
  EXPECT_TRUE(states_.intersection.borrow()->observations.empty());
  EXPECT_FALSE(states_.intersection.borrow()->options.contains(1));
}

// Uses no fixture, since ObserverNatives would already have installed the natives in SetUp.
TEST(ObserverInstall, WithoutTheNativeObjectEachFamilyNamesWhatIsMissing) {
  const std::pair<ObserverFamily, const char*> cases[] = {
      {ObserverFamily::Mutation, "__morva_native not found; MutationObserver natives not installed"},
      {ObserverFamily::Resize, "__morva_native not found; ResizeObserver natives not installed"},
      {ObserverFamily::Intersection, "__morva_native not found; IntersectionObserver natives not installed"},
  };
  ScriptEngine engine = make_engine();
  ObserverStates states;
  for (const char* missing : {"undefined", "null"}) {
    // The trailing 0 gives the script a known result, which shows that the assignment ran.
    ASSERT_EQ(run(engine, std::string("globalThis.__morva_native = ") + missing + "; 0"), "0");
    for (const auto& [family, text] : cases) {
      const base::Result<void> installed = install_observer_natives(engine.realm(), family, states);
      ASSERT_FALSE(installed) << missing;
      EXPECT_EQ(installed.error().one_line(), text);
    }
  }
  // 7 is neither undefined nor null, so it gets past the check for a missing object and fails
  // later, when a function is to be set on it. That message names no observer family.
  ASSERT_EQ(run(engine, "globalThis.__morva_native = 7; 0"), "0");
  const base::Result<void> not_object = install_observer_natives(engine.realm(), ObserverFamily::Resize, states);
  ASSERT_FALSE(not_object);
  EXPECT_EQ(not_object.error().one_line(), "set_function_property: value is not an object");
}

TEST(ObserverMeasurement, FirstTargetWithALaidOutBox) {
  web::BuiltDocument built = web::build_view_document("<div id=a></div><div id=b></div>", web::FetchedTexts{});
  const web::NodeId a = built.document.id_index.at("a");
  const web::NodeId b = built.document.id_index.at("b");
  web::Fragment box;
  box.border_rect = {0, 0, 40, 30};
  // The box is set by hand because no layout runs here; a keeps no fragment and so counts as
  // unmeasured.
  web::mutable_geometry(built.document, b).layout_fragment = box;
  // The candidates that must be passed over come first: an empty string, text that is no number,
  // an id outside this small document, and a, which has no box. Only b yields a size, 40 by 30.
  const std::vector<std::string> targets = {"", "x", "999", std::to_string(a), std::to_string(b)};
  EXPECT_EQ(first_measured_target(built.document, targets), (MeasuredTarget{std::to_string(b), 40, 30}));
  // The first four entries leave out b, so nothing can be measured.
  EXPECT_EQ(first_measured_target(built.document, std::span(targets).first(4)), std::nullopt);
}

}  // namespace
}  // namespace morva::js
