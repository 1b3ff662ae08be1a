// Engine creation: security origins, the installed globals, the budget setting and the `morva` namespace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>

#include "morva-base/env.h"
#include "morva-base/testing/log_capture.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine_runtime/builtin_scripts.h"
#include "morva-js/engine_runtime/engine_natives.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace {

using testing::make_engine;
using testing::run;

// One `secure` column serves both secure_context and webgpu_allowed, so the two must agree for
// each URL. `local` is separate: https and loopback pages are secure without being local app
// pages, while the file page is both.
TEST(PageSecurityOriginTest, SecureContextsLocalAppPagesAndOriginKeys) {
  const struct {
    const char* url;
    // Decides the custom schemes: the same zuno-asset URL is neither secure nor local with false,
    // and both with true. It does nothing for data:, which stays insecure even with true.
    bool allow_app_schemes;
    bool secure;
    bool local;
  } cases[] = {
      {"https://a.test/x", false, true, false},      {"http://127.0.0.1:8080/", false, true, false},
      {"http://[::1]/", false, true, false},          {"http://a.localhost./", false, true, false},
      {"http://192.168.1.2/", false, false, false},   {"file:///tmp/app/index.html", false, true, true},
      {"zuno-asset://app/index.html", false, false, false}, {"zuno-asset://app/index.html", true, true, true},
      {"morva://shell/", true, true, true},           {"data:text/html,x", true, false, false},
  };
  for (const auto& c : cases) {
    const PageSecurityOrigin origin = page_security_origin(c.url, c.allow_app_schemes);
    EXPECT_EQ(origin.secure_context, c.secure) << c.url;
    EXPECT_EQ(origin.webgpu_allowed, c.secure) << c.url;
    EXPECT_EQ(origin.local_app_origin, c.local) << c.url;
    EXPECT_TRUE(origin.scripts_allowed);
    EXPECT_FALSE(origin.sandboxed_origin);
  }
  // An https origin drops the path, the query and the default port 443. A file URL instead keeps
  // its whole path as origin text, so two files in one folder have different texts.
  EXPECT_EQ(page_security_origin("https://a.test:443/x?y", false).origin_text, "https://a.test");
  EXPECT_EQ(page_security_origin("file:///tmp/app/index.html", false).origin_text, "file:///tmp/app/index.html");
  const PageSecurityOrigin blank = page_security_origin(std::nullopt, false);
  EXPECT_EQ(blank.url.href(), "about:blank");
  EXPECT_TRUE(blank.origin.opaque);
  EXPECT_EQ(blank.origin_text.rfind("opaque:", 0), 0u);
  // A missing URL and one that does not parse both become about:blank, yet their origin texts
  // differ. Comparing texts therefore cannot take two such pages for the same origin.
  EXPECT_NE(page_security_origin("not a url", false).origin_text, blank.origin_text);
  EXPECT_EQ(page_security_origin("not a url", false).url.href(), "about:blank");
}

TEST(ScriptEngineTest, CreationInstallsTheBrowserGlobalsOnce) {
  ScriptEngine secure = make_engine("https://a.test/");
  EXPECT_EQ(run(secure, "isSecureContext"), "true");
  // `&&` yields its last operand, so "object" comes back only if both identity checks hold; a
  // failed one would give "false".
  EXPECT_EQ(run(secure, "window === globalThis && self === globalThis && typeof document"), "object");
  EXPECT_EQ(run(secure, "[typeof setTimeout, typeof queueMicrotask, typeof MessageChannel, typeof morva.http.get, "
                        "typeof __morva_asset_job, typeof __morva_native.scheduleTimer].join()"),
            "function,function,function,function,function,function");
  EXPECT_EQ(run(secure, "[typeof __morva_object_url, typeof __morva_image_bind, typeof __morva_resource_url, "
                        "typeof navigator.gpu, typeof GPUBufferUsage].join()"),
            "function,function,function,object,object");
  ScriptEngine insecure = make_engine("http://192.168.1.2/");
  EXPECT_EQ(run(insecure, "isSecureContext"), "false");
  // The compat script again changes nothing.
  ASSERT_EQ(run(secure, "globalThis.queue = __morva.microtasks; __morva.enqueueMicrotask(() => {}); 0"), "0");
  // Runs the script a second time on a realm whose microtask queue already holds one callback,
  // kept under `queue` for the comparison below.
  ASSERT_TRUE(eval_builtin_script(secure.realm(), "again", kBrowserCompatScript));
  // Both the queue object and its pending entry must survive. A rerun that built a fresh queue
  // would lose callbacks already enqueued and leave natives or scripts holding the old one.
  EXPECT_EQ(run(secure, "__morva.microtasks === queue && queue.length"), "1");
}

TEST(ScriptEngineTest, LaterEnginesCompileTheBuiltInScriptsFromTheProcesssCodeCache) {
  { ScriptEngine first = make_engine(); }
  // The counts belong to the process and other tests add to them, so only differences mean
  // anything. The engine made just before fills the cache, which lets this test pass alone or
  // after others.
  const BuiltinCompileCounts before = builtin_compile_counts();
  ScriptEngine cached = make_engine();
  const BuiltinCompileCounts after = builtin_compile_counts();
  // browser-compat, namespace, asset-job, and WebGPU's bound-host check, constants freeze and on-demand stand-in
  EXPECT_EQ(after.from_cache - before.from_cache, 6u);
  EXPECT_EQ(after.cache_rejected, before.cache_rejected);
  ScriptEngine uncached = make_engine("https://app.test/", EngineOptions{.use_code_cache = false});
  // An engine made with the cache off leaves from_cache where it was, and the check after this
  // shows that its scripts were still compiled and run.
  EXPECT_EQ(builtin_compile_counts().from_cache, after.from_cache);
  EXPECT_EQ(run(uncached, "typeof __morva_asset_job"), "function");

  // Another source of the same length under a cached name runs its own text, not the cached code.
  ASSERT_EQ(eval_builtin_script(cached.realm(), "test:changing", "'one'")->string_value(), "one");
  // 'one' and 'two' are both five characters long. V8 checks cached code against the source's
  // length, not its text, so the cache itself has to compare the text.
  EXPECT_EQ(eval_builtin_script(cached.realm(), "test:changing", "'two'")->string_value(), "two");
  // An unchanged count shows that the stale code was never offered to V8, rather than offered and
  // refused.
  EXPECT_EQ(builtin_compile_counts().cache_rejected, after.cache_rejected);
}

// The kept folder stands in for the process's cache at a launch: each launch below starts with the process's cache
// emptied, as a new process does.
TEST(ScriptEngineTest, ALaunchCompilesTheBuiltInScriptsFromTheCodeTheLaunchBeforeKept) {
  // The process id keeps test processes running side by side out of each other's folder; the
  // removal below clears what an earlier process with the same id may have left.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("morva-kept-code-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  // Neither `folder` nor the directory inside it exists at this point, so the call has to create
  // both levels.
  ASSERT_TRUE(keep_builtin_code_in(folder / "code-cache"));
  const auto launch = [] {
    // Has to come before the engine is made: with the process's cache still filled, the scripts
    // would come from memory and the kept files would go untested.
    forget_process_code_cache();
    const BuiltinCompileCounts before = builtin_compile_counts();
    ScriptEngine engine = make_engine();
    EXPECT_EQ(run(engine, "typeof __morva_asset_job"), "function");
    const BuiltinCompileCounts after = builtin_compile_counts();
    // The pair is {scripts taken from cached code, cached code refused by V8}, both for this
    // launch alone. {6, 0} is a launch that compiled nothing.
    return std::pair(after.from_cache - before.from_cache, after.cache_rejected - before.cache_rejected);
  };
  const auto files = [&] {
    std::vector<std::filesystem::path> found;
    // directory_iterator promises no order, so kept[0] and kept[1] below are just two different
    // files. The expected counts hold whichever scripts they belong to.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "code-cache")) found.push_back(entry);
    return found;
  };
  // The first launch compiles every script and keeps each one's code; the second compiles none.
  EXPECT_EQ(launch(), std::pair(std::uint64_t{0}, std::uint64_t{0}));
  const std::vector<std::filesystem::path> kept = files();
  EXPECT_EQ(kept.size(), 6u);
  // Exactly 0700: the owner has full access, and group and others have none. The mask leaves
  // special bits such as setgid, which a parent folder may pass on, out of the comparison.
  EXPECT_EQ(std::filesystem::status(folder / "code-cache").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(launch(), std::pair(std::uint64_t{6}, std::uint64_t{0}));

  // A file whose code was damaged is refused by V8 and written again; one made from another text is not read.
  const auto rewrite = [](const std::filesystem::path& path, const std::function<void(std::string&)>& change) {
    // Reads the whole file and closes it before the truncating write, since opening for that write
    // empties the file.
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    change(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  };
  rewrite(kept[0], [](std::string& bytes) {
    // A file is a header line, then the code. Inverting every seventh byte after the newline
    // leaves the header matching, so the file is still read and handed to V8, which refuses it.
    for (std::size_t i = bytes.find('\n') + 1; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(~bytes[i]);
  });
  // Flips one bit in the last character of the header line, so the file no longer matches its
  // script's text. It is passed over before V8 sees it and does not count as refused.
  rewrite(kept[1], [](std::string& bytes) { bytes[bytes.find('\n') - 1] ^= 1; });
  // Of six files, one is refused and one is passed over: 6 - 2 = 4 from the cache, with 1
  // rejected. Both scripts are compiled afresh and kept again, which the next launch confirms with
  // {6, 0}.
  EXPECT_EQ(launch(), std::pair(std::uint64_t{4}, std::uint64_t{1}));
  EXPECT_EQ(launch(), std::pair(std::uint64_t{6}, std::uint64_t{0}));
  EXPECT_EQ(files().size(), 6u);

  // A folder that cannot be made keeps nothing; an empty path stops the keeping.
  std::ofstream(folder / "file") << "x";
  // A regular file stands where a parent directory is needed, so creation fails whatever rights
  // the user has; a read-only folder would not stop root.
  EXPECT_FALSE(keep_builtin_code_in(folder / "file" / "code-cache"));
  // The six good files from before are still on disk, yet none is used: a failed call also ends
  // the use of the folder set earlier.
  EXPECT_EQ(launch(), std::pair(std::uint64_t{0}, std::uint64_t{0}));
  // The folder setting lasts for the whole process. It has to be cleared before the folder is
  // removed, or later tests would go on keeping code there.
  EXPECT_TRUE(keep_builtin_code_in({}));
  std::filesystem::remove_all(folder);
}

// A page's large script (an app's own) keeps its code in the kept folder by its text, and the next launch runs it
// from there: V8 takes the file, so it is left as it is (a file written again is a new one, renamed into place).
TEST(ScriptEngineTest, ALaunchRunsAPagesLargeScriptFromTheCodeTheLaunchBeforeKept) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("morva-kept-page-code-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(keep_builtin_code_in(folder / "code-cache"));
  // Builds at least 40,000 characters that differ between salts only in the first number. The
  // result is the salt plus the sum of i % 7 over the functions, so script(0) and script(1), equal
  // in length, give answers one apart. `var` and function declarations may be repeated, which lets
  // many of these texts run in one engine.
  const auto script = [](int salt) {
    std::string text = "var total = " + std::to_string(salt) + ";\n";
    for (int i = 0; text.size() < 40'000; ++i) {
      text += "function add" + std::to_string(i) + "(x) { return x + " + std::to_string(i % 7) + "; }\n"
              "total = add" + std::to_string(i) + "(total);\n";
    }
    return text + "total";
  };
  const auto launch = [](const std::string& source) {
    forget_process_code_cache();
    ScriptEngine engine = make_engine();
    return run(engine, source);
  };
  // Each kept page file with its inode: a file left alone keeps it.
  const auto page_files = [&] {
    std::vector<std::pair<std::string, ino_t>> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "code-cache")) {
      const std::string name = entry.path().filename().string();
      struct stat status {};
      // The built-in scripts keep their files in the same folder, and the prefix leaves them out
      // of the counts below.
      if (name.rfind("page-", 0) == 0 && ::stat(entry.path().c_str(), &status) == 0) {
        found.emplace_back(name, status.st_ino);
      }
    }
    // Directory order is unspecified, so the list is sorted by name; otherwise two unchanged
    // listings could compare as different.
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::string one = script(0);
  const std::string answer = launch(one);
  // run() returns a failure as text. Later launches are compared with this answer, so an error
  // here would make them agree on a failure.
  ASSERT_EQ(answer.find("error"), std::string::npos) << answer;
  const auto kept = page_files();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(launch(one), answer);
  EXPECT_EQ(page_files(), kept);

  // A damaged file is refused and written again, and the launch after takes the new one.
  const std::filesystem::path path = folder / "code-cache" / kept[0].first;
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // As with the built-in scripts, the header line is left whole, so the file is still accepted as
  // this text's and only V8 can refuse the code.
  for (std::size_t i = bytes.find('\n') + 1; i < bytes.size(); i += 5) bytes[i] = static_cast<char>(~bytes[i]);
  std::filesystem::remove(path);
  std::ofstream(path, std::ios::binary) << bytes;
  // Listed after the damage is written, because replacing the file here may already change its
  // inode. What differs later is then the launch's doing.
  const auto damaged = page_files();
  EXPECT_EQ(launch(one), answer);
  const auto rewritten = page_files();
  ASSERT_EQ(rewritten.size(), 1u);
  // The text is the same, so the file name is too, and only the inode can differ. The new file is
  // made while the damaged one still exists, so it cannot reuse that inode.
  EXPECT_NE(rewritten, damaged);
  EXPECT_EQ(launch(one), answer);
  EXPECT_EQ(page_files(), rewritten);

  // Another text has a file of its own; a small script and a launch keeping no folder keep nothing.
  EXPECT_NE(launch(script(1)), answer);
  ASSERT_EQ(page_files().size(), 2u);
  // The list is sorted by name, which says nothing about which script came first, so the file of
  // `one` is found by comparison and the other entry belongs to script(1).
  const auto one_file = page_files()[page_files()[0] == rewritten[0] ? 0 : 1];
  const auto other_file = page_files()[page_files()[0] == rewritten[0] ? 1 : 0];
  EXPECT_EQ(launch("var small = 2; small * 21"), "42");
  EXPECT_EQ(page_files().size(), 2u);
  EXPECT_TRUE(keep_builtin_code_in({}));
  EXPECT_NE(launch(script(2)), answer);
  // Switching the keeping off deletes nothing. Back on, the folder still holds the two files from
  // before, and none for script(2), which ran in between.
  ASSERT_TRUE(keep_builtin_code_in(folder / "code-cache"));
  EXPECT_EQ(page_files().size(), 2u);

  // Each edit of an app's script is a new text: the folder keeps the 32 most recently used and lets the rest go.
  EXPECT_EQ(launch(one), answer);
  {
    forget_process_code_cache();
    ScriptEngine engine = make_engine();
    // Salts 10 to 40 are 31 new texts. With the two files already there that makes 33, one more
    // than is kept, so just script(1)'s file has to go.
    for (int salt = 10; salt < 41; ++salt) EXPECT_EQ(run(engine, script(salt)).find("error"), std::string::npos);
  }
  const auto trimmed = page_files();
  EXPECT_EQ(trimmed.size(), 32u);
  // The entry includes the inode, so finding it shows that the file of `one` was left alone, not
  // dropped and written again.
  EXPECT_NE(std::find(trimmed.begin(), trimmed.end(), one_file), trimmed.end());
  EXPECT_EQ(std::find(trimmed.begin(), trimmed.end(), other_file), trimmed.end());
  EXPECT_TRUE(keep_builtin_code_in({}));
  std::filesystem::remove_all(folder);
}

TEST(ScriptEngineTest, EventsAndExceptionsOfTheScaffold) {
  ScriptEngine engine = make_engine();
  // S, e and c are top-level `const`s of the realm, visible to the later scripts run on this
  // engine, so these steps depend on their order. stopPropagation() sets only the first slot.
  EXPECT_EQ(run(engine, "const S = __morva_event_slots; const e = new Event('x', {cancelable: true}); "
                        "e.stopPropagation(); e.preventDefault(); "
                        "[e[S.stopped], !!e[S.immediateStopped], e.defaultPrevented, e.bubbles].join()"),
            "true,false,true,false");
  // stopImmediatePropagation() sets both slots, since it also stops propagation to other targets.
  EXPECT_EQ(run(engine, "const c = new CustomEvent('y', {detail: 4}); c.stopImmediatePropagation(); "
                        "[c[S.stopped], c[S.immediateStopped], c.detail, c instanceof Event].join()"),
            "true,true,4,true");
  // The slots and flags stay out of sight: a page enumerating an event sees only isTrusted.
  EXPECT_EQ(run(engine, "[Object.keys(e), Object.getOwnPropertyNames(c), JSON.stringify(c)].join('|')"),
            "isTrusted|isTrusted|{\"isTrusted\":false}");
  EXPECT_EQ(run(engine, "const d = new DOMException('gone', 'NotFoundError'); "
                        "[d.name, d.message, d instanceof Error, String(d)].join('|')"),
            "NotFoundError|gone|true|NotFoundError: gone");
}

TEST(ScriptEngineTest, TimerNativesReuseAnObjectAndReplaceAnythingElse) {
  ScriptEngine engine = make_engine();
  EngineRealm& realm = engine.realm();
  // Both installs below share this one timer queue, so replacing the script object does not
  // replace the timers behind it.
  const base::SharedCell<TimerQueue> timers{TimerQueue()};
  ASSERT_EQ(run(engine, "globalThis.__morva_native = {mine: 1}; 0"), "0");
  ASSERT_TRUE(install_timer_natives(realm, timers));
  // 1 + "function" is "1function": the page's own property is still there and the natives were
  // added beside it.
  EXPECT_EQ(run(engine, "__morva_native.mine + typeof __morva_native.cancelTimer"), "1function");
  // A number cannot hold properties, so here the install has to put a new object in its place.
  ASSERT_EQ(run(engine, "globalThis.__morva_native = 5; 0"), "0");
  ASSERT_TRUE(install_timer_natives(realm, timers));
  EXPECT_EQ(run(engine, "typeof __morva_native.scheduleTimer"), "function");
  // No argument throws: unconvertible values read as 0 and false.
  EXPECT_EQ(run(engine, "__morva_native.scheduleTimer(Symbol(), {}) > 0 && __morva_native.cancelTimer(NaN) === "
                        "undefined && __morva_native.cancelTimer(-4) === undefined"),
            "true");
}

TEST(ScriptEngineTest, DecodedImageBudgetComesFromTheEnvironmentWithinItsBounds) {
  const struct {
    const char* value;
    std::uint64_t mib;
  } cases[] = {{"64", 128}, {"2048", 128}, {"x", 128}, {" 512 ", 512}, {"1024", 1024}, {"", 128}};
  // A value out of range falls back to the default instead of the nearest bound: "2048" gives 128,
  // not 1024. The upper bound 1024 itself is accepted, and spaces around the number are ignored.
  for (const auto& c : cases) {
    base::env_set("MORVA_DECODED_IMAGE_BUDGET_MIB", c.value);
    // A new capture for each case, in place before the variable is read, so the text holds the
    // line of this case only.
    base::testing::LogCapture log("morva_js::assets");
    EXPECT_EQ(decoded_image_budget_from_env(), c.mib * kMiB) << c.value;
    EXPECT_NE(log.text().find("retained decoded-image budget budget_mib=" + std::to_string(c.mib)),
              std::string::npos)
        << log.text();
  }
  base::env_unset("MORVA_DECODED_IMAGE_BUDGET_MIB");
  base::testing::LogCapture log("morva_js::assets");
  ScriptEngine engine = make_engine();
  EXPECT_EQ(engine.assets.borrow()->decoded_image_budget, 128 * kMiB);
  // With the variable unset the default applies without a log line; an empty value, as in the
  // table, does write one.
  EXPECT_EQ(log.text(), "");
}

TEST(MorvaNamespaceTest, AssetFetchIsGuardedAndNeverPassesForAFetch) {
  ScriptEngine engine = make_engine();
  const char* fetch =
      "(() => { try { return String(morva.assets.fetch('a.png')); } catch (e) { return e.message; } })()";
  EXPECT_EQ(run(engine, fetch), "assets.fetch: 'network' capability not granted");
  // Capabilities are looked up at each call, so a grant takes effect on an engine that is already
  // running.
  engine.capabilities.borrow_mut()->insert("network");
  EXPECT_EQ(run(engine, fetch), "NotSupportedError: assets.fetch is not available");
}

TEST(MorvaNamespaceTest, MutationsReachTheHandlerOnceAndBadJsonIsRefused) {
  ScriptEngine engine = make_engine();
  // Only the prefix is fixed; the parser's own wording follows it and may change.
  EXPECT_EQ(run(engine, "(() => { try { morva.core.dispatchMutation('{'); } catch (e) { return e.message; } })()")
                .rfind("dispatchMutation: expected JSON string, got error: ", 0),
            0u);
  // Without a handler a mutation is validated and dropped.
  EXPECT_EQ(run(engine, "morva.core.dispatchMutation('[1]')"), "false");
  std::vector<std::string> types;
  engine.mutation_handler.borrow_mut()->handler = std::make_shared<const MutationHandler>(
      [&](std::string_view type, const base::json::Json&) {
        types.emplace_back(type);
        // A mutation dispatched while the handler runs is dropped.
        EXPECT_EQ(run(engine, "morva.core.dispatchMutation('{\"type\":\"inner\"}')"), "false");
        return true;
      });
  EXPECT_EQ(run(engine, "morva.core.dispatchMutation('[1]')"), "true");
  EXPECT_EQ(run(engine, "morva.core.dispatchMutation('{\"type\": \"save\"}')"), "true");
  // "[1]" is valid JSON but has no type member, so it arrives as "unknown". The two inner
  // dispatches left no entry.
  EXPECT_EQ(types, (std::vector<std::string>{"unknown", "save"}));
}

TEST(MorvaNamespaceTest, HttpGetNamesItsCallbacksAndRejectsWhenNothingTakesIt) {
  ScriptEngine engine = make_engine();
  ASSERT_EQ(run(engine, "globalThis.outcome = ''; morva.http.get('https://a.test/x').catch(e => outcome = e.name + "
                        "': ' + e.message); 0"),
            "0");
  // A promise's catch callback runs as a microtask, so `outcome` stays empty until the queue is
  // pumped.
  pump_queued_microtasks(engine);
  EXPECT_EQ(run(engine, "outcome"),
            "NotSupportedError: http.get is not available: nothing handles \"http_fetch\" mutations");
  // The rejected request must take its callback entry with it, or each failed request would leave
  // one behind.
  EXPECT_EQ(run(engine, "Object.keys(morva.http._callbacks).length"), "0");

  std::vector<std::string> callbacks;
  engine.mutation_handler.borrow_mut()->handler = std::make_shared<const MutationHandler>(
      [&](std::string_view type, const base::json::Json& value) {
        EXPECT_EQ(type, "http_fetch");
        callbacks.push_back(value.at("callback").get<std::string>());
        return true;
      });
  ASSERT_EQ(run(engine, "for (let i = 0; i < 10; i++) morva.http.get('u' + i); "
                        "globalThis.last = morva.http.get('https://a.test/eleven'); 0"),
            "0");
  ASSERT_EQ(callbacks.size(), 11u);
  // The counter went on from the rejected request: 2, 3, ... in base 36.
  EXPECT_EQ(callbacks[0], "__morva_http_cb_2");
  // The rejected request used number 1, so the ten in the loop get 2 to 11, and 11 is "b" in base
  // 36. The request after the loop gets 12, "c".
  EXPECT_EQ(callbacks[9], "__morva_http_cb_b");
  EXPECT_EQ(callbacks[10], "__morva_http_cb_c");
  // The handler's side answers by calling the global function of that name with JSON text, which
  // settles the promise.
  ASSERT_EQ(run(engine, "last.then(v => globalThis.answer = v.status); " + callbacks[10] + "('{\"status\": 200}'); 0"),
            "0");
  pump_queued_microtasks(engine);
  // A callback serves one answer: its global is gone once it has been called.
  EXPECT_EQ(run(engine, "answer + ' ' + typeof " + callbacks[10]), "200 undefined");
}

TEST(MorvaNamespaceTest, AFreshPageCountsCallbacksFromOne) {
  ScriptEngine engine = make_engine();
  std::vector<std::string> callbacks;
  engine.mutation_handler.borrow_mut()->handler = std::make_shared<const MutationHandler>(
      [&](std::string_view, const base::json::Json& value) {
        callbacks.push_back(value.at("callback").get<std::string>());
        return true;
      });
  ASSERT_EQ(run(engine, "for (let i = 0; i < 11; i++) morva.http.get('u'); 0"), "0");
  ASSERT_EQ(callbacks.size(), 11u);
  // The counter belongs to the engine, not the process, so requests made by engines of other tests
  // do not move it.
  EXPECT_EQ(callbacks[0], "__morva_http_cb_1");
  EXPECT_EQ(callbacks[1], "__morva_http_cb_2");
  EXPECT_EQ(callbacks[10], "__morva_http_cb_b");
}

}  // namespace
}  // namespace morva::js
