// Web storage (areas in byte order with their quota and change log, the registry shared by an origin's runtimes,
// the storage objects on an engine), the console natives with their history and lines, and the crypto and
// performance natives.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/dom_shim/storage/storage_area.h"
#include "morva-js/dom_shim/web_data/crypto_object.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace {

using testing::make_engine;
using testing::run;

// An engine with the whole shim (no DOM bridge), its storage shared under `origin` when one is given.
struct ShimPage {
  // `url` is copied into make_engine() in the initializer list, which runs before the body moves
  // it into the inputs. Without an origin the page gets storage that it shares with no other page.
  explicit ShimPage(std::optional<std::string> origin = std::nullopt, std::string url = "https://app.test/")
      : engine(make_engine(url)) {
    DomShimInputs inputs{.page_url = std::move(url), .storage_origin = std::move(origin)};
    auto installed = install_dom_shim(engine.realm(), inputs, {});
    // EXPECT and not ASSERT, because a fatal gtest assertion returns from its function and cannot
    // be used in a constructor. After a failure the handles stay default-made.
    EXPECT_TRUE(installed) << installed.error().one_line();
    if (installed) handles = std::move(*installed);
  }
  std::string js(const std::string& source) { return run(engine, source); }

  // Declared before the handles, so it is built first and destroyed last; the handles go while
  // their engine still exists.
  ScriptEngine engine;
  DomShimHandles handles;
};

std::vector<std::string> keys_of(const StorageArea& area) {
  std::vector<std::string> keys;
  for (const StorageEntry& entry : area.entries()) keys.push_back(entry.key);
  return keys;
}

TEST(StorageArea, KeysKeepByteOrderAndTheLogNamesWhatChanged) {
  StorageArea area;
  // Rows load in order and a later duplicate wins, so "a" ends as "newer". Loading logs nothing,
  // since these values are already stored.
  area.load({{"b", "stored"}, {"a", "old"}, {"a", "newer"}, {"z", "z"}});
  EXPECT_EQ(keys_of(area), (std::vector<std::string>{"a", "b", "z"}));
  EXPECT_EQ(area.get("a"), "newer");
  EXPECT_TRUE(area.changes().empty());

  // Two bytes, C3 A9. Order goes by byte: "B" (42) comes before "a" (61), and this key comes after
  // every ASCII one.
  ASSERT_TRUE(area.set("\xC3\xA9", "e-acute"));
  ASSERT_TRUE(area.set("B", "upper"));
  ASSERT_TRUE(area.set("b", "again"));
  area.remove("z");
  area.remove("never");
  EXPECT_EQ(keys_of(area), (std::vector<std::string>{"B", "a", "b", "\xC3\xA9"}));
  EXPECT_EQ(*area.key(3), "\xC3\xA9");
  // Index 4 is one past the last of four keys, and the answer is a null pointer, so callers must
  // check before they dereference.
  EXPECT_EQ(area.key(4), nullptr);
  // The log holds keys only, each once and in byte order, not in the order of the calls. The
  // removed "z" is listed like a written key, "a" was only loaded, and removing the absent "never"
  // leaves no trace.
  EXPECT_EQ(area.changes(), (StorageChanges{.keys = {"B", "b", "z", "\xC3\xA9"}}));

  // A clear drops every stored row; what is set after it is logged again.
  area.clear();
  ASSERT_TRUE(area.set("k", "v"));
  // `cleared` covers the keys logged before it, so these are dropped and only "k" remains. Whoever
  // applies the log must clear first and write the keys after. Taking the changes also empties the
  // log.
  EXPECT_EQ(area.take_changes(), (StorageChanges{.cleared = true, .keys = {"k"}}));
  EXPECT_TRUE(area.changes().empty());
  EXPECT_EQ(area.used_units(), 2u);
}

TEST(StorageArea, TheQuotaCountsUtf16UnitsAndARefusedWriteChangesNothing) {
  StorageArea area;
  // Keys count towards the quota as well: the one unit of "k" and this value fill it exactly.
  const std::string big(kStorageQuotaUnits - 1, 'x');
  ASSERT_TRUE(area.set("k", big));  // exactly the quota
  EXPECT_EQ(area.used_units(), kStorageQuotaUnits);
  // Even an empty value needs room for its key, so with the area full this write is one unit over.
  const base::Result<void> refused = area.set("l", "");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().one_line(), "QuotaExceededError: storage quota exceeded");
  EXPECT_EQ(area.size(), 1u);
  // Replacing a value frees the old one first.
  ASSERT_TRUE(area.set("k", "small"));
  // A character beyond U+FFFF is two units.
  StorageArea emoji;
  const std::string four = "\xF0\x9F\x98\x80";
  std::string value;
  // Each of these characters is four bytes but two units. Half the quota of them fills it, and the
  // key makes it one unit too many.
  for (std::size_t i = 0; i < kStorageQuotaUnits / 2; ++i) value += four;
  EXPECT_FALSE(emoji.set("k", value));
  // Drops the four bytes of one character, which frees two units: quota - 2 for the value and 1
  // for the key gives the quota - 1 expected below.
  value.resize(value.size() - 4);
  EXPECT_TRUE(emoji.set("k", value));
  EXPECT_EQ(emoji.used_units(), kStorageQuotaUnits - 1);
}

TEST(StorageRegistry, AnOriginsRuntimesShareOneAreaPerKindLoadedOnce) {
  StorageRegistry registry;
  std::vector<std::string> reads;
  // Notes each origin asked for, so the test can tell how often stored rows were read as well as
  // what they held.
  registry.set_stored_reader([&reads](std::string_view origin) {
    reads.emplace_back(origin);
    return std::vector<StorageEntry>{{"token", "t1"}};
  });
  const StorageAreaHandle page = registry.area("https://a.test", StorageKind::Local);
  const StorageAreaHandle frame = registry.area("https://a.test", StorageKind::Local);
  // same_cell compares identity, not contents: both runtimes must hold the one area, or their
  // writes would drift apart.
  EXPECT_TRUE(page.same_cell(frame));
  EXPECT_FALSE(page.same_cell(registry.area("https://a.test", StorageKind::Session)));
  EXPECT_FALSE(page.same_cell(registry.area("https://b.test", StorageKind::Local)));
  // Three requests for a.test caused one read. The session area caused none, because stored rows
  // belong to local storage only.
  EXPECT_EQ(reads, (std::vector<std::string>{"https://a.test", "https://b.test"}));
  EXPECT_EQ(page.borrow()->get("token"), "t1");
  EXPECT_TRUE(registry.area("https://a.test", StorageKind::Session).borrow()->entries().empty());
}

TEST(StorageObjects, TheScriptInterfaceOverOneArea) {
  ShimPage page;
  EXPECT_EQ(page.js("String(localStorage.getItem('nope')) + ' ' + localStorage.key(0) + ' ' + localStorage.length"),
            "null null 0");
  // Values are turned into strings, so 2 is stored as "2" and an explicit undefined as
  // "undefined".
  page.js("localStorage.setItem('b', 2); localStorage.setItem('a', 'x'); localStorage.setItem('a', 'y');"
          "localStorage.setItem('one', undefined)");
  // A missing second argument is refused, unlike an undefined that is passed. Nothing is stored
  // under "two", as the length of 3 below shows.
  EXPECT_EQ(page.js("try { localStorage.setItem('two'); } catch (e) { e.name }"), "TypeError");
  // join() writes null as an empty string, which is what the gaps in the expected text are. Keys
  // sort as a, b, one; NaN reads as 0 and 2.7 is cut to 2.
  EXPECT_EQ(page.js("[localStorage.length, localStorage.getItem('a'), localStorage.getItem('b'),"
                    " localStorage.getItem('one'), localStorage.key(-1), localStorage.key(NaN), localStorage.key(1),"
                    " localStorage.key(2.7), localStorage.key(3), localStorage.key(1e30)].join()"),
            "3,y,2,undefined,,a,b,one,,a");  // key() wraps as an unsigned long: -1 is past the end, 1e30 is 0
  // The two areas are separate.
  EXPECT_EQ(page.js("sessionStorage.getItem('a') + ' ' + sessionStorage.length"), "null 0");
  page.js("localStorage.removeItem('b'); localStorage.removeItem('zz')");
  EXPECT_EQ(page.js("localStorage.length"), "2");
  page.js("localStorage.clear()");
  EXPECT_EQ(page.js("localStorage.length"), "0");
  EXPECT_TRUE(page.handles.local_storage.borrow()->changes().cleared);

  // Past the quota: a DOMException, nothing stored.
  EXPECT_EQ(page.js("(function () { try { localStorage.setItem('k', 'x'.repeat(5 * 1024 * 1024)); return 'stored'; }"
                    " catch (e) { return e.name + ': ' + e.message + ' ' + (e instanceof DOMException); } })()"),
            "QuotaExceededError: storage quota exceeded true");
  EXPECT_EQ(page.js("localStorage.length"), "0");
}

// Script strings are UTF-16 and need not pair their surrogates; what goes in comes back unit for unit, as key,
// value and key(i), and the area holds their WTF-8 form (a plain UTF-8 text as it stands).
TEST(StorageObjects, LoneSurrogatesRoundTripExactly) {
  ShimPage page;
  // The filter keeps the texts that failed to come back exactly, so "0" means that all ten passed.
  // Clearing first makes key(0) the text under test.
  EXPECT_EQ(page.js("var texts = ['\\uD800', '\\uDBFF', '\\uDC00', '\\uDFFF', '\\uD83Ca', 'a\\uDF4D',"
                    " '\\uDF4D\\uD83C', '\\uD83C\\uDF4D', '\\uFFFD', '\\u00E9'];"
                    "texts.filter(function (t) { localStorage.clear(); localStorage.setItem(t, t + t);"
                    "  return localStorage.getItem(t) !== t + t || localStorage.key(0) !== t"
                    "    || localStorage.length !== 1; }).length"),
            "0");
  page.js("localStorage.clear(); localStorage.setItem('\\uD800', 'x'); localStorage.setItem('\\uFFFD', 'y');"
          "localStorage.setItem('\\u00E9', '\\uDC00')");
  // A lone surrogate is a key of its own, not the replacement character's.
  EXPECT_EQ(page.js("localStorage.getItem('\\uD800') + localStorage.getItem('\\uFFFD') + localStorage.length"),
            "xy3");
  const auto area = page.handles.local_storage.borrow();
  // ED A0 80 is U+D800 written in the three-byte UTF-8 pattern. Strict UTF-8 forbids it, so a
  // strict conversion would lose the key.
  EXPECT_EQ(area->get("\xED\xA0\x80"), "x");
  EXPECT_EQ(area->get("\xC3\xA9"), "\xED\xB0\x80");
  // Three keys and three values of one unit each. The quota follows UTF-16 units, even though some
  // of these texts take three bytes.
  EXPECT_EQ(area->used_units(), 6u);
}

TEST(StorageObjects, TwoRuntimesOfOneOriginSeeEachOthersWritesAtOnce) {
  ShimPage page("https://shared.test");
  // Only the storage origin decides what is shared; this page has a URL of its own and still gets
  // the same two areas.
  ShimPage frame("https://shared.test", "https://shared.test/frame.html");
  ShimPage other("https://other.test");
  // Made without a storage origin, so it must not see what the others write, although its page URL
  // is an ordinary one.
  ShimPage opaque;
  page.js("localStorage.setItem('who', 'page'); sessionStorage.setItem('s', '1')");
  EXPECT_EQ(frame.js("localStorage.getItem('who') + sessionStorage.getItem('s')"), "page1");
  frame.js("localStorage.setItem('who', 'frame')");
  EXPECT_EQ(page.js("localStorage.getItem('who')"), "frame");
  EXPECT_EQ(other.js("String(localStorage.getItem('who'))"), "null");
  EXPECT_EQ(opaque.js("String(localStorage.getItem('who'))"), "null");
}

TEST(ConsoleNatives, MessagesReachTheLineTheHistoryAndTheLog) {
  ShimPage page;
  ::testing::internal::CaptureStderr();
  // The cases are a call with no arguments, an error with a stack, an object whose stack is
  // undefined, and one whose toString throws. None of them may throw into the page.
  page.js("__morva_console_log(); __morva_console_warn('a', 1, null); __morva_console_error(new Error('boom'));"
          "__morva_console_log({stack: undefined}, function f() {}, {toString: function () { throw 1; }})");
  const std::string lines = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(lines.find("[js:info] \n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("[js:warn] a 1 null\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("[js:error] Error: boom\n    at <eval>"), std::string::npos) << lines;
  // The object with an undefined stack falls back to its ordinary text. The one that throws
  // becomes an empty string, which leaves the space before the line end.
  EXPECT_NE(lines.find("[js:info] [object Object] function f() {} \n"), std::string::npos) << lines;

  const auto history = page.handles.console_history.borrow();
  ASSERT_EQ(history->entries().size(), 4u);
  EXPECT_EQ(history->entries()[0], (ConsoleHistoryEntry{"", ConsoleLevel::Info}));
  EXPECT_EQ(history->entries()[1], (ConsoleHistoryEntry{"a 1 null", ConsoleLevel::Warn}));
  // Only the level is compared, because the message of an error carries its stack.
  EXPECT_EQ(history->entries()[2].level, ConsoleLevel::Error);
}

TEST(ConsoleNatives, ThePageConsoleWritesValuesAsABrowserConsoleDoes) {
  ShimPage page;
  // The left text is pasted in as the argument list of console.log, so one case may pass several
  // values. Strings are bare at the top level and quoted inside a container, and a container below
  // the third level is shortened to [Array] or [Object].
  const std::pair<std::string, std::string> cases[] = {
      {"{a: 1}", "{a: 1}"},
      {"'top', 'x', 2, -0", "top x 2 -0"},
      {"[1, 'two', [3, [4, [5]]], null, undefined]", "[1, 'two', [3, [4, [Array]]], null, undefined]"},
      {"{s: \"it's\", 'a-b': {deep: {deeper: {deepest: 1}}}, f: function named() {}}",
       "{s: 'it\\'s', \"a-b\": {deep: {deeper: [Object]}}, f: [Function: named]}"},
      {"(() => { const o = {n: 1}; o.self = o; return o; })()", "{n: 1, self: [Circular]}"},
      {"new Map([['k', 1]]), new Set([1, 2])", "Map(1) {'k' => 1} Set(2) {1, 2}"},
      {"new (class Point { constructor() { this.x = 1; } })()", "Point {x: 1}"},
      {"{toString() { throw 1; }}", "{toString: [Function: toString]}"},
  };
  for (const auto& [arguments, expected] : cases) {
    ::testing::internal::CaptureStderr();
    page.js("console.log(" + arguments + ")");
    // Compares everything written to stderr, so an extra line fails too. In the last case the
    // throwing toString is listed as a property and not called.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[js:info] " + expected + "\n") << arguments;
  }
  // An error is written with its stack.
  ::testing::internal::CaptureStderr();
  page.js("console.error('failed:', new TypeError('bad'))");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[js:error] failed: TypeError: bad\n    at "),
            std::string::npos);
}

TEST(ConsoleNatives, TheHistoryKeepsTheLast256) {
  ShimPage page;
  ::testing::internal::CaptureStderr();
  page.js("for (var i = 0; i < 300; i++) __morva_console_log('m' + i)");
  const std::string lines = ::testing::internal::GetCapturedStderr();
  std::size_t count = 0;
  // Each message has this prefix once, so resuming one character after a match counts every line
  // exactly once.
  for (std::size_t at = lines.find("[js:info] m"); at != std::string::npos; at = lines.find("[js:info] m", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 300u);
  {
    const auto history = page.handles.console_history.borrow();
    ASSERT_EQ(history->entries().size(), 256u);
    // The oldest go first: 300 - 256 = 44 messages were dropped, m0 to m43. The limit holds for
    // the history alone, as all 300 lines were written.
    EXPECT_EQ(history->entries().front().message, "m44");
    EXPECT_EQ(history->entries().back().message, "m299");
  }
}

TEST(CryptoNatives, Version4UuidsAndRandomBytes) {
  // With all bits set, only the forced ones show: the version digit becomes 4, and the variant's
  // top two bits become 10, which turns ff into bf. With all bits clear, the same places read 4
  // and 80.
  EXPECT_EQ(uuid_v4_text({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF}),
            "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(uuid_v4_text({}), "00000000-0000-4000-8000-000000000000");
  ShimPage page;
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string uuid = page.js("crypto.randomUUID()");
    // Fatal, because the fixed positions read below need the full length. Position 14 opens the
    // third group and 19 the fourth.
    ASSERT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid[14], '4');
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 20u);
  // The comparison with floor also fails for undefined and NaN, so a native that returned no
  // number would not pass.
  EXPECT_EQ(page.js("var ok = true; for (var i = 0; i < 200; i++) { var b = __morva_random_byte();"
                    " ok = ok && b === Math.floor(b) && b >= 0 && b <= 255; } ok"),
            "true");
}

TEST(PerformanceNatives, NowNeverDecreases) {
  ShimPage page;
  // Equal readings are allowed, since two calls can fall within one step of the clock; only a step
  // back fails.
  EXPECT_EQ(page.js("var last = performance.now(), ok = last >= 0; for (var i = 0; i < 1000; i++) {"
                    " var t = performance.now(); ok = ok && t >= last; last = t; } ok && performance.timeOrigin > 0"),
            "true");
}

}  // namespace
}  // namespace morva::js
