// The DOM bridge's per-page records: the node registry, the layout-read state and its traces, location and
// history, the media-query registry and the shim's style-sheet reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/dom_shim/core/node_registry.h"
#include "morva-js/dom_shim/core/page_location.h"
#include "morva-js/dom_shim/core/shim_stylesheet.h"
#include "morva-js/dom_shim/core/trace_switches.h"
#include "morva-js/dom_shim/window/media_query_registry.h"

namespace morva::js {
namespace {

// Exercises the page's records through their own functions, with each test building fresh records
// so that nothing carries over between tests. The layout tests follow one cycle: install a flush
// callback, mark the layout, read, then compare the counters and epochs kept in the state. The
// trace tests run the same calls in a child process and match what it writes to stderr. The media
// tests register queries under running ids, then swap the facts and look at which ids are reported
// as changed. The style-sheet tests parse one text at several widths and compare the rules left
// over.
RegisteredNode node(std::string id, std::string tag, std::optional<std::string> html_id = std::nullopt) {
  return RegisteredNode{.node_id = std::move(id), .tag = std::move(tag), .html_id = std::move(html_id)};
}

TEST(NodeRegistry, InsertReplacesInPlaceAndLinksGiveAncestors) {
  NodeRegistry registry;
  registry.insert(node("1", "html"));
  registry.insert(node("2", "body", "main"));
  registry.insert(node("3", "div"));
  // Id "2" already exists, so its record is overwritten but keeps its slot: the order stays 1, 2,
  // 3 and does not become 1, 3, 2.
  registry.insert(node("2", "section", "main"));
  EXPECT_EQ(registry.order(), (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_NE(registry.get("2"), nullptr);
  EXPECT_EQ(registry.get("2")->tag, "section");
  EXPECT_EQ(registry.get("9"), nullptr);
  EXPECT_EQ(registry.by_html_id("main"), "2");
  // A record without an HTML id leaves the index alone.
  registry.insert(node("4", "p"));
  EXPECT_EQ(registry.by_html_id("main"), "2");

  // The parent comes first and the child second; ancestors() then lists the nearest parent first.
  registry.link("1", "2");
  registry.link("2", "3");
  EXPECT_TRUE(registry.ancestors("1").empty());
  EXPECT_EQ(registry.ancestors("3"), (std::vector<std::string>{"2", "1"}));
  // A link that makes a cycle ends the walk instead of looping.
  registry.link("3", "1");
  // The walk from "3" goes to "2", then "1", whose parent is now "3" again. It stops there, and
  // the starting node is not listed as its own ancestor.
  EXPECT_EQ(registry.ancestors("3"), (std::vector<std::string>{"2", "1"}));
}

// Each call makes its own location and history cells, so two states never share them. The layout
// epoch starts at 0 and the flushed epoch at the largest 64-bit value, so the two differ until a
// first flush has run.
LayoutReadState fresh_state() {
  return LayoutReadState(base::SharedCell<PageLocation>::make(),
                         base::SharedCell<PageHistory>::make(HistoryEntry{.url = "about:blank"}));
}

// Records set anywhere in a large id range, then cleared and set again elsewhere: iteration shows exactly the
// present records in id order, and erasing or clearing leaves nothing behind to show up later.
TEST(DenseNodeCache, IterationAndClearingFollowTheRecordsSet) {
  DenseNodeCache<int> cache;
  // Captures the cache by reference, so every call walks the records as they are at that moment.
  const auto listed = [&cache] {
    std::vector<std::pair<NodeId, int>> out;
    for (const auto& [id, value] : cache) out.emplace_back(id, value);
    return out;
  };
  cache.set(9000, 1);
  // Lower than the id already present, so the cache has to grow downwards as well as upwards.
  cache.set(40, 2);
  cache.set(7000, 3);
  EXPECT_EQ(listed(), (std::vector<std::pair<NodeId, int>>{{40, 2}, {7000, 3}, {9000, 1}}));
  // 40 is the lowest id, so after this erase iteration has to begin at 7000.
  EXPECT_TRUE(cache.erase(40));
  EXPECT_EQ(cache.find(40), cache.end());
  EXPECT_EQ(listed(), (std::vector<std::pair<NodeId, int>>{{7000, 3}, {9000, 1}}));
  cache.clear();
  EXPECT_TRUE(cache.empty());
  EXPECT_EQ(cache.begin(), cache.end());
  EXPECT_FALSE(cache.contains(9000));
  // After a clear the room stays: records set below and above the old ones are found, the old ones are not.
  cache.set(5, 4);
  // The index operator creates the missing record, here above the old highest id of 9000.
  cache[12000] = 5;
  EXPECT_EQ(listed(), (std::vector<std::pair<NodeId, int>>{{5, 4}, {12000, 5}}));
  EXPECT_FALSE(cache.contains(7000));
  // Emptying the cache one record at a time must end in the same state as clear(): begin() equals
  // end().
  EXPECT_TRUE(cache.erase(5));
  EXPECT_TRUE(cache.erase(12000));
  EXPECT_EQ(cache.begin(), cache.end());
  // 300 lies between the erased ids 5 and 12000; neither may come back when the occupied range is
  // built up again.
  cache.set(300, 6);
  EXPECT_EQ(listed(), (std::vector<std::pair<NodeId, int>>{{300, 6}}));
  EXPECT_EQ(cache.size(), 1u);
}

TEST(LayoutReadState, FlushesOncePerLayoutChange) {
  LayoutReadState state = fresh_state();
  int flushes = 0;
  // The callback holds a reference to the local counter, so it must not run after this test's
  // scope ends. It also stores the rectangle for node 7 that the lookup at the end of the test
  // reads.
  install_layout_flush(state, [&](LayoutReadState& s) {
    ++flushes;
    s.rect_cache[7] = LayoutRect{.x = 1, .width = 10};
  });
  // A new page flushes on its first read although nothing was marked.
  flush_layout_for_read(state);
  flush_layout_for_read(state);
  EXPECT_EQ(flushes, 1);
  // The flush stores the epoch it ran at, replacing the maximum value a new state starts with.
  EXPECT_EQ(state.flushed_epoch, 0u);

  // Raises the layout epoch from 0 to 1 and marks the cached rectangles stale at once, before any
  // read takes place.
  mark_layout_dirty(state);
  EXPECT_TRUE(state.rect_cache_stale);
  flush_layout_for_read(state);
  flush_layout_for_read(state);
  EXPECT_EQ(flushes, 2);
  EXPECT_EQ(state.flush_count, 2u);
  EXPECT_EQ(state.flushed_epoch, 1u);
  EXPECT_FALSE(state.layout_dirty || state.force_flush || state.rect_cache_stale);

  // A transform moves boxes: the next read flushes, the epoch stays.
  mark_layout_rects_stale(state);
  // The epoch is still 1, equal to the flushed one, yet the next read flushes. Comparing epochs
  // alone is therefore not enough to tell whether a flush is due.
  EXPECT_EQ(state.layout_epoch, 1u);
  flush_layout_for_read(state);
  EXPECT_EQ(flushes, 3);

  EXPECT_EQ(cached_layout_rect(state, 7), (LayoutRect{.x = 1, .width = 10}));
  // A node without a stored rectangle gives nullopt, not an empty rectangle, so callers can tell
  // the two apart.
  EXPECT_EQ(cached_layout_rect(state, 8), std::nullopt);
  EXPECT_EQ(flushes, 3);
}

TEST(LayoutReadState, WithoutAFlushReadsNeverAdvance) {
  LayoutReadState state = fresh_state();
  mark_layout_dirty(state);
  flush_layout_for_read(state);
  flush_layout_for_read(state);
  // With no callback installed a read counts nothing and clears nothing: the layout stays dirty
  // and the flushed epoch keeps its starting maximum.
  EXPECT_EQ(state.flush_count, 0u);
  EXPECT_EQ(state.flushed_epoch, std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(state.layout_dirty);
}

TEST(LayoutReadState, AFlushThatInstallsAnotherKeepsTheRunningOne) {
  LayoutReadState state = fresh_state();
  int first = 0;
  int second = 0;
  install_layout_flush(state, [&](LayoutReadState& s) {
    ++first;
    // Installs a callback while the outer one is still running. The running one stays in place
    // afterwards, so the second read calls it again: first reaches 2 and second stays 0.
    install_layout_flush(s, [&](LayoutReadState&) { ++second; });
  });
  flush_layout_for_read(state);
  mark_layout_dirty(state);
  flush_layout_for_read(state);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
}

// The trace switches are read once per process, so each case runs in a fresh one.
class LayoutReadTrace : public ::testing::Test {
 protected:
  // The "threadsafe" style starts the test binary anew for the child instead of only forking, so
  // the child does not inherit switches this process has already read. It is set here for each
  // test because googletest restores its flags after every test.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LayoutReadTrace, LinesNameTheCallerAndTheEpochs) {
  // The environment is set before the first layout call, since the switch is read only once. The
  // expected lines are a first flush from the starting maximum epoch, a second one after the mark
  // (count 1 to 2), and a read that finds nothing to do. The caller field must name this source
  // file, so renaming the file means changing the patterns.
  EXPECT_EXIT(
      {
        setenv("MORVA_LAYOUT_READ_TRACE", "1", 1);
        LayoutReadState state = fresh_state();
        install_layout_flush(state, [](LayoutReadState&) {});
        flush_layout_for_read(state);
        mark_layout_dirty(state);
        flush_layout_for_read(state);
        flush_layout_for_read(state);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^\\[layout-read\\] caller=[^ ]*dom_records_test\\.cc:[0-9]+ flush_epoch=18446744073709551615 layout_epoch=0 "
      "-> 0 flush_count=0 -> 1 elapsed=[0-9]+\\.[0-9][0-9][0-9]ms\n"
      "\\[layout-read\\] caller=[^ ]*dom_records_test\\.cc:[0-9]+ flush_epoch=0 layout_epoch=1 -> 1 flush_count=1 "
      "-> 2 elapsed=[0-9.]+ms\n"
      "\\[layout-read\\] caller=[^ ]*dom_records_test\\.cc:[0-9]+ clean epoch=1 flush_count=2\n$");
}

TEST_F(LayoutReadTrace, OffWritesNothing) {
  // The two switches get different "off" spellings, and the pattern accepts only an empty stderr.
  EXPECT_EXIT(
      {
        setenv("MORVA_LAYOUT_READ_TRACE", "off", 1);
        setenv("MORVA_LAYOUT_DIRTY_TRACE", "0", 1);
        LayoutReadState state = fresh_state();
        mark_layout_dirty(state);
        flush_layout_for_read(state);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST_F(LayoutReadTrace, DirtyLinesShowTheEpochStep) {
  // A full mark prints the step from 0 to 1. The rectangle-only mark prints the unchanged epoch 1,
  // as it does not advance it.
  EXPECT_EXIT(
      {
        setenv("MORVA_LAYOUT_DIRTY_TRACE", "yes", 1);
        LayoutReadState state = fresh_state();
        mark_layout_dirty(state);
        mark_layout_rects_stale(state);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^\\[layout-dirty\\] caller=[^ ]*dom_records_test\\.cc:[0-9]+ epoch=0 -> 1\n"
      "\\[layout-dirty\\] caller=[^ ]*dom_records_test\\.cc:[0-9]+ rect-only epoch=1\n$");
}

TEST(TraceSwitches, ValuesThatTurnATraceOff) {
  // Each row holds the value, then the expected focus and layout answers. The two readers differ:
  // "off" silences only the layout traces, "False" only the focus traces. Text is not trimmed, so
  // " 0" turns both on, and a byte that is not valid UTF-8 counts as on too.
  const std::vector<std::pair<std::optional<std::string>, std::pair<bool, bool>>> cases = {
      {std::nullopt, {false, false}}, {"", {false, false}},      {"0", {false, false}},
      {"false", {false, false}},      {"FALSE", {false, false}}, {"False", {false, true}},
      {"off", {true, false}},         {"Off", {true, true}},     {"1", {true, true}},
      {" 0", {true, true}},           {"\xff", {true, true}},
  };
  for (const auto& [value, expected] : cases) {
    // The placeholder lets a failure message tell an unset variable from an empty one.
    EXPECT_EQ(focus_trace_value_on(value), expected.first) << value.value_or("<unset>");
    EXPECT_EQ(layout_trace_value_on(value), expected.second) << value.value_or("<unset>");
  }
}

TEST(PageLocation, ComponentsOfAUrlAndOfAText) {
  // The parts keep their punctuation: the colon in protocol, the question mark in search, the hash
  // sign in hash. Only host includes the port; hostname does not.
  const PageLocation full = PageLocation::from_url("https://h.test:8443/a/b?x=1#top");
  EXPECT_EQ(full.protocol, "https:");
  EXPECT_EQ(full.hostname, "h.test");
  EXPECT_EQ(full.host, "h.test:8443");
  EXPECT_EQ(full.port, "8443");
  EXPECT_EQ(full.pathname, "/a/b");
  EXPECT_EQ(full.search, "?x=1");
  EXPECT_EQ(full.hash, "#top");
  EXPECT_EQ(full.origin, "https://h.test:8443");

  // 443 is the default port for https, so it is dropped from both port and host.
  const PageLocation default_port = PageLocation::from_url("https://h.test:443/");
  EXPECT_EQ(default_port.port, "");
  EXPECT_EQ(default_port.host, default_port.hostname);

  // Text that does not parse as a URL becomes both href and pathname, and the other URL parts stay
  // empty. The second argument overrides the origin and is trimmed first.
  const PageLocation text = PageLocation::from_url("not a url", "  app://x  ");
  EXPECT_EQ(text.href, "not a url");
  EXPECT_EQ(text.pathname, "not a url");
  EXPECT_EQ(text.protocol, "");
  EXPECT_EQ(text.host, "");
  EXPECT_EQ(text.search, "");
  EXPECT_EQ(text.origin, "app://x");
  // An override made only of blanks counts as none.
  EXPECT_EQ(PageLocation::from_url("not a url", "   ").origin_override, std::nullopt);
}

TEST(PageLocation, AssignResolvesAgainstTheHrefAndKeepsTheOverrideOnTheSameScheme) {
  PageLocation location = PageLocation::from_url("https://a.test/dir/page1?q=1#f", "zuno://app");
  location_assign(location, "#top");
  EXPECT_EQ(location.href, "https://a.test/dir/page1?q=1#top");
  // A relative reference replaces the last path segment and drops the old query and fragment,
  // unlike "#top" above, which kept the query.
  location_assign(location, "page2");
  EXPECT_EQ(location.href, "https://a.test/dir/page2");
  EXPECT_EQ(location.origin, "zuno://app");
  // Going from https to http changes the page's scheme, so the override goes and the origin comes
  // from the new URL. What counts is the page's old and new scheme: the override's own scheme,
  // zuno, never matched https and was still kept.
  location_assign(location, "http://b.test/");
  EXPECT_EQ(location.origin_override, std::nullopt);
  EXPECT_EQ(location.origin, "http://b.test");

  PageLocation text = PageLocation::from_url("not a url");
  // The current href cannot serve as a base here, so the new text replaces it whole.
  location_assign(text, "also not");
  EXPECT_EQ(text.href, "also not");
}

TEST(PageHistory, PushFromTheMiddleDropsTheForwardEntries) {
  PageHistory history(HistoryEntry{.url = "A"});
  history.push(HistoryEntry{.url = "B"});
  history.push(HistoryEntry{.url = "C", .state = "{}"});
  EXPECT_EQ(history.back()->url, "B");
  // back() has moved the current entry to B, so this push removes C before adding D.
  history.push(HistoryEntry{.url = "D"});
  std::vector<std::string> urls;
  for (const HistoryEntry& entry : history.entries()) urls.push_back(entry.url);
  EXPECT_EQ(urls, (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(history.current().url, "D");
  EXPECT_EQ(history.forward(), std::nullopt);
  // Replacing overwrites the current entry without moving or adding one, so the count stays 3.
  history.replace(HistoryEntry{.url = "E"});
  EXPECT_EQ(history.current().url, "E");
  EXPECT_EQ(history.entries().size(), 3u);

  PageHistory first(HistoryEntry{.url = "A"});
  EXPECT_EQ(first.back(), std::nullopt);
  // A failed back() leaves the index at 0; it must not step below the first entry.
  EXPECT_EQ(first.index(), 0u);
}

// A fixed device with one fine, hovering pointer, where pointer 2 means fine. Only the size
// varies, and the remaining facts keep their defaults, such as the light color scheme.
MediaFacts facts_at(double width, double height = 400) {
  return MediaFacts{.width = width, .height = height, .any_fine = true, .any_hover = true, .hover = 1, .pointer = 2};
}

// The answer has the form "id:result", so a match ends in ":1". Each call also registers the
// query, which uses up an id.
bool matches_now(MediaQueryRegistry& registry, std::string_view query) {
  const std::string answer = evaluate_media_query(registry, query);
  return answer.ends_with(":1");
}

TEST(MediaQueryRegistry, QueriesAnswerFromTheFacts) {
  MediaQueryRegistry registry{.environment = facts_at(600)};
  // Ids start at 1, and min-width includes its limit: 600 matches at 600.
  EXPECT_EQ(evaluate_media_query(registry, "(min-width: 600px)"), "1:1");
  EXPECT_EQ(evaluate_media_query(registry, "(MAX-WIDTH: 599.5px)"), "2:0");
  // The style engine's parser, as for "@media": any ASCII case, a screen that never prints, ems of 16px.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"screen and (min-width: 500px) and (max-height: 400px)", true},
      {"only screen", true},
      {"print", false},
      {"(MIN-WIDTH: 600px)", true},
      {"(min-width: 600.5px)", false},
      {"(min-width: 37.5em)", true},
      {"(min-width: 40em)", false},
      {"(width >= 600px)", true},
      {"(pointer: fine) and (hover: hover)", true},
      {"(any-pointer: coarse)", false},
      {"(any-pointer: none)", false},
      {"(pointer: FINE)", true},  // lower-cased before parsing
      {"(max-width: 500px), (min-width: 550px)", true},
      {"not print", true},
      {"(prefers-color-scheme: light)", true},
      {"(prefers-color-scheme: dark)", false},
      {"(prefers-reduced-motion: reduce)", false},
  };
  // The em rows work out as 37.5 × 16 = 600, which fits a width of 600, and 40 × 16 = 640, which
  // does not.
  for (const auto& [query, expected] : cases) EXPECT_EQ(matches_now(registry, query), expected) << query;
  EXPECT_EQ(media_query_matches(registry.entries, 1), 1);
  EXPECT_EQ(media_query_matches(registry.entries, 2), 0);
  // An unknown id gives 2, so the result has three values and must not be used as a plain true or
  // false.
  EXPECT_EQ(media_query_matches(registry.entries, 999), 2);
  // The page's text is kept as given; one text registered twice has two ids.
  EXPECT_EQ(registry.entries[1].text, "(MAX-WIDTH: 599.5px)");
  // Read from the registry rather than written as a number, so adding a case above does not break
  // the checks below.
  const std::uint32_t next = registry.next_id;
  EXPECT_EQ(evaluate_media_query(registry, "print"), std::to_string(next) + ":0");
  EXPECT_EQ(evaluate_media_query(registry, "print"), std::to_string(next + 1) + ":0");
}

TEST(MediaQueryRegistry, NewFactsFlipOnlyTheQueriesTheyChange) {
  MediaQueryRegistry registry{.environment = facts_at(500)};
  // Registers the query and returns the number before the colon, for example 3 from "3:0".
  const auto id_of = [&](std::string_view query) {
    const std::string answer = evaluate_media_query(registry, query);
    return static_cast<std::uint32_t>(std::stoul(answer.substr(0, answer.find(':'))));
  };
  const std::uint32_t wide = id_of("(min-width: 700px)");
  const std::uint32_t narrow = id_of("(max-width: 600px)");
  // True at 500 and at 800, so its id must be missing from the list of changes.
  id_of("(min-width: 300px)");
  const std::uint32_t dark = id_of("(prefers-color-scheme: dark)");
  const std::uint32_t calm = id_of("(prefers-reduced-motion: reduce)");
  const std::uint32_t never = id_of("(scan: interlace)");
  // From 500 to 800, the 700px minimum turns true and the 600px maximum turns false. Changes in
  // both directions are reported, here in order of registration.
  EXPECT_EQ(set_media_facts(registry, facts_at(800)), (std::vector<std::uint32_t>{wide, narrow}));

  // The page's theme and motion preference reach the queries that name them.
  MediaFacts themed = facts_at(800);
  themed.color_scheme = web::ColorScheme::Dark;
  themed.reduced_motion = web::ReducedMotion::Reduce;
  // The width is still 800, so wide and narrow are not reported again: the comparison is with the
  // previous facts, not with those at registration.
  EXPECT_EQ(set_media_facts(registry, themed), (std::vector<std::uint32_t>{dark, calm}));
  EXPECT_EQ(media_query_matches(registry.entries, dark), 1);
  EXPECT_EQ(media_query_matches(registry.entries, never), 0);
  EXPECT_TRUE(matches_now(registry, "(prefers-color-scheme: dark)"));
}

TEST(MediaQueryRegistry, PointerFeatureReadersAndDeviceSummary) {
  EXPECT_EQ(parse_pointer_value("fine"), 2);
  // This reader wants exact lower case. "(pointer: FINE)" works in a query only because the query
  // is lower-cased first.
  EXPECT_EQ(parse_pointer_value("Fine"), std::nullopt);
  EXPECT_EQ(parse_hover_value("none"), 0);
  EXPECT_EQ(parse_hover_value("hovering"), std::nullopt);

  using web::HoverCapability;
  using web::PointerAccuracy;
  EXPECT_EQ(pointer_device_summary({}), PointerSummary{});
  const std::vector<web::PointerDevice> devices = {{HoverCapability::None, PointerAccuracy::Coarse},
                                                   {HoverCapability::Hover, PointerAccuracy::Fine}};
  // The summary joins all devices: coarse comes from the first, fine and hover from the second.
  EXPECT_EQ(pointer_device_summary(devices), (PointerSummary{.any_hover = true, .any_coarse = true, .any_fine = true}));
  const MediaFacts facts = media_facts(320, 640, devices);
  EXPECT_EQ(facts.pointer, 1);  // the first device is the primary one
  // The primary device cannot hover, so this is 0 even though the second device can.
  EXPECT_EQ(facts.hover, 0);
}

// Keeps order and repeats, so a selector whose declarations ended up in two rules is listed twice.
std::vector<std::string> selectors(const std::vector<ShimRule>& rules) {
  std::vector<std::string> out;
  for (const ShimRule& rule : rules) out.push_back(rule.selector);
  return out;
}

TEST(ShimStylesheet, MediaBlocksFollowTheWidthAndOtherAtRulesDrop) {
  // Covers each kind of at-rule. The import, font-face and charset rules yield nothing, while the
  // layer's inner rule is kept. The print block is kept at every width tested below.
  const std::string sheet =
      "@import url(a.css); /* note */ .a{color:red}"
      "@media (max-width: 600px) { .narrow { x: 1 } }"
      "@media print { .printed { x: 1 } }"
      "@media (width >= 700px) { .wide { x: 1 } }"
      "@layer base { .layered { x: 1 } }"
      "@font-face { font-family: f } @charset \"utf-8\";"
      ".b { y: 2; @media (min-width: 800px) { z: 3 } }";
  // 600 still satisfies max-width: 600px, so .narrow is present; one pixel more drops it.
  EXPECT_EQ(selectors(parse_shim_stylesheet(sheet, 600)),
            (std::vector<std::string>{".a", ".narrow", ".printed", ".layered", ".b"}));
  EXPECT_EQ(selectors(parse_shim_stylesheet(sheet, 601)),
            (std::vector<std::string>{".a", ".printed", ".layered", ".b"}));
  // At 800 the media block nested in .b applies as well, and its declaration becomes a second .b
  // rule after the first.
  const std::vector<ShimRule> wide = parse_shim_stylesheet(sheet, 800);
  EXPECT_EQ(selectors(wide), (std::vector<std::string>{".a", ".printed", ".wide", ".layered", ".b", ".b"}));
  EXPECT_EQ(wide.back().declarations, (std::vector<ShimDeclaration>{{"z", "3"}}));
  // A comment without an end drops the rest.
  EXPECT_EQ(selectors(parse_shim_stylesheet(".a{x:1} /* open .b{y:2}", 600)), (std::vector<std::string>{".a"}));
}

TEST(ShimStylesheet, DeclarationsLengthsAndWidthQueries) {
  EXPECT_EQ(parse_shim_declarations(" color : red !important ; ; :x; y: ; background: url(a;b) "),
            (std::vector<ShimDeclaration>{{"color", "red"}, {"background", "url(a"}}));
  // A semicolon inside braces does not end the declaration, so "{b; c}" stays one value.
  EXPECT_EQ(parse_shim_declarations("a: {b; c}; d: e"), (std::vector<ShimDeclaration>{{"a", "{b; c}"}, {"d", "e"}}));
  // Both em and rem count as 16 pixels: 2 × 16 = 32 and 1.5 × 16 = 24. A number without a unit is
  // taken as pixels.
  EXPECT_EQ(parse_shim_length("2em"), 32.0);
  EXPECT_EQ(parse_shim_length("1.5rem"), 24.0);
  EXPECT_EQ(parse_shim_length("10"), 10.0);
  EXPECT_EQ(parse_shim_length(" 12px "), 12.0);
  EXPECT_EQ(parse_shim_length("wide"), std::nullopt);

  // Each row gives the query, the width and the expected answer. Conditions that are not
  // understood, such as orientation or a length of "lots", count as matching. A comma means either
  // side is enough: at 50 the first part fails and the second holds.
  const std::vector<std::tuple<std::string, double, bool>> cases = {
      {"", 100, true},
      {"screen and (min-width: 500px)", 500, true},
      {"screen and (min-width: 500px)", 499, false},
      {"(max-width : 40em)", 640, true},
      {"(400px < width)", 400, false},
      {"(400px < width)", 401, true},
      {"(width <= 300px)", 300, true},
      {"(min-width: 900px), (max-width: 100px)", 50, true},
      {"(orientation: portrait)", 50, true},
      {"(min-width: lots)", 50, true},
  };
  for (const auto& [query, width, expected] : cases) {
    EXPECT_EQ(shim_media_matches(query, width), expected) << query << " at " << width;
  }
}

}  // namespace
}  // namespace morva::js
