// The page media script on a page engine: its fallbacks without natives, and its use of natives written in
// script (answers in the natives' envelope), with timers on a manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "morva-js/dom_shim/install/shim_scripts.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace {

using namespace std::chrono_literals;
using testing::make_engine;
using testing::ManualClock;
using testing::run;

// A media element as the element objects give it: attributes, a node id and events that land in `fired`.
constexpr std::string_view kPageSetup = R"(
  globalThis.window = globalThis;
  globalThis.location = { href: 'https://app.test/page/' };
  globalThis.__morva_dom = {};
  globalThis.URL = function (url, base) { this.href = /^[a-z]+:/.test(url) ? url : base + url; };
  globalThis.fired = [];
  globalThis.makeVideo = function (id) {
    var attrs = {};
    return { tagName: 'VIDEO', __node_id: id,
      getAttribute: function (n) { return n in attrs ? attrs[n] : null; },
      setAttribute: function (n, v) { attrs[n] = String(v); },
      removeAttribute: function (n) { delete attrs[n]; },
      dispatchEvent: function (e) { fired.push(id + ':' + e.type); return true; } };
  };
  globalThis.out = {};
  globalThis.settle = function (name, promise) {
    promise.then(function (v) { out[name] = 'ok'; }, function (e) { out[name] = e.name + ': ' + e.message; });
  };
)";

// Members are initialised in the order they stand: `engine` takes its time from `clock.fn()`, so
// `clock` has to be declared first. Keep that order when adding members.
struct MediaPage {
  ManualClock clock;
  ScriptEngine engine = make_engine("https://app.test/page/", EngineOptions{.clock = clock.fn()});

  // `natives` runs before the media script: it may set up `__morva_media_native`.
  explicit MediaPage(std::string_view natives = "") {
    // The leading `;` ends the natives' last statement, which `patient_natives` leaves open. The
    // closing 'set' is the value of the whole script, so the expectation holds only if setup and
    // natives ran to their end.
    EXPECT_EQ(run(engine, std::string(kPageSetup) + std::string(natives) + "; 'set'"), "set");
    // Evaluated last, so that the script finds `window`, `__morva_dom` and any natives already in
    // place. It is also what adds `upgradeMediaElement` to the empty `__morva_dom` of the setup.
    auto evaluated = eval_builtin_script(engine.realm(), "morva:media", kMediaScript);
    EXPECT_TRUE(evaluated.has_value()) << evaluated.error().one_line();
  }
  std::string eval(std::string_view source) { return run(engine, source); }
  // Gives promise reactions and due timers a chance to run. It does not move the clock: a test
  // that waits for a timer advances `clock.now` itself and then pumps.
  void pump() {
    for (int i = 0; i < 3; ++i) (void)pump_step_with_frame(engine);
  }
  // `String()` turns an entry that was never written into "undefined", which is how a test tells a
  // promise that is still pending.
  std::string outcome(std::string_view name) { return eval("String(out['" + std::string(name) + "'])"); }
};

// Each promise reports under its own name in `out`, so the four requests can be started one after
// another and share one pump.
TEST(MediaScriptFallbacks, CapturesFollowTheFakePermissionsAndDevices) {
  MediaPage page;
  page.eval("settle('none', navigator.mediaDevices.getUserMedia({}))");
  page.eval("__morva_media.setFakePermission('microphone', 'denied');"
            "settle('denied', navigator.mediaDevices.getUserMedia({audio: true}))");
  // The list holds an audio input only, so a video request finds no device. The microphone denied
  // above plays no part, since this request asks for no audio.
  page.eval("__morva_media.setFakeDevices([{kind: 'audioinput', deviceId: 'm'}]);"
            "settle('nocam', navigator.mediaDevices.getUserMedia({video: {}}))");
  // Written to `out` by hand, because `settle` would keep just 'ok' and lose the list.
  page.eval("navigator.mediaDevices.enumerateDevices().then(function (d) { out.devices = JSON.stringify(d); })");
  page.pump();
  EXPECT_EQ(page.outcome("none"), "TypeError: getUserMedia requires audio or video");
  EXPECT_EQ(page.outcome("denied"), "NotAllowedError: microphone permission denied");
  EXPECT_EQ(page.outcome("nocam"), "NotFoundError: no video input device");
  // The fake device gave only a kind and an id; the group id and label come back as empty strings.
  // Comparing the JSON text also fixes the order of the keys.
  EXPECT_EQ(page.outcome("devices"), R"([{"deviceId":"m","groupId":"","kind":"audioinput","label":""}])");
}

TEST(MediaScriptFallbacks, ElementPropertiesKeepTheirRules) {
  MediaPage page;
  // The upgrade works on the object in place: the plain object from `makeVideo` passes the
  // `instanceof` checks that follow, and its `__node_id` reappears as the media id.
  page.eval("var v = makeVideo('12'); __morva_dom.upgradeMediaElement(v)");
  EXPECT_EQ(page.eval("v instanceof HTMLVideoElement && v instanceof HTMLMediaElement"), "true");
  EXPECT_EQ(page.eval("v.__morva_media_id"), "12");
  EXPECT_EQ(page.eval("v.currentTime = -5; v.currentTime"), "0");
  EXPECT_EQ(page.eval("v.currentTime = 3; v.currentTime"), "3");
  EXPECT_EQ(page.eval("try { v.srcObject = {}; 'set' } catch (e) { e.name + ': ' + e.message }"),
            "TypeError: srcObject must be a MediaStream or null");
  // Without the attribute the property is null. A known keyword is matched whatever its case and
  // read back in lower case, and an unknown one such as 'x' reads as anonymous.
  EXPECT_EQ(page.eval("v.crossOrigin"), "null");
  EXPECT_EQ(page.eval("v.crossOrigin = 'USE-credentials'; v.crossOrigin"), "use-credentials");
  EXPECT_EQ(page.eval("v.crossOrigin = 'x'; v.crossOrigin"), "anonymous");
  // This must settle before `src` is set below, so that `play()` is judged on an element without a
  // source.
  page.eval("settle('nosource', v.play())");
  page.pump();
  EXPECT_EQ(page.outcome("nosource"), "NotSupportedError: media element has no source");
  // Scripted playback only changes state, and asks for the element's pictures.
  page.eval("v.src = 'clip.webm'; settle('played', v.play())");
  page.pump();
  EXPECT_EQ(page.outcome("played"), "ok");
  // `fired` has been collecting since the page was made, so this also shows that the refused
  // `play()` sent no event.
  EXPECT_EQ(page.eval("v.paused + ' ' + fired.join(',')"), "false 12:play,12:playing");
  EXPECT_EQ(page.eval("JSON.stringify(__morva_media.takeFrameInvalidations())"),
            R"([{"elementId":"12","reason":"playing"}])");
}

// A native `getUserMedia` that asks for patience `pending` times, then gives a stream.
std::string patient_natives(int pending) {
  // `asked` is raised before it is compared: with `pending` at 3, calls one to three answer
  // `pendingPermission` and the fourth gives the stream.
  return "globalThis.asked = 0; globalThis.__morva_media_native = { getUserMedia: function (c) {"
         " asked++; if (asked <= " + std::to_string(pending) + ") return JSON.stringify({ok: false, name:"
         " 'NotAllowedError', message: 'wait', pendingPermission: true});"
         " return JSON.stringify({ok: true, value: {stream: {id: 'native-1', tracks: [{id: 'v1', kind: 'video',"
         " label: 'Cam', deviceId: 'c'}]}}}); } }";
}

// The first call is made at 0 ms and the retries at 100, 200 and 300 ms, which makes four calls
// for three pending answers.
TEST(MediaScriptNatives, APendingPermissionIsAskedAgainEveryTenthOfASecond) {
  MediaPage page(patient_natives(3));
  page.eval("navigator.mediaDevices.getUserMedia({video: true}).then(function (s) {"
            " out.stream = s.id + ' ' + s.getVideoTracks()[0].readyState; }, function (e) { out.stream = e.name; })");
  page.pump();
  // The clock moves one interval at a time with a pump after each, so that a retry can run and set
  // up the next one. After these two steps the native has been asked three times.
  for (int step = 0; step < 2; ++step) {
    page.clock.now += 100ms;
    page.pump();
  }
  EXPECT_EQ(page.outcome("stream"), "undefined") << "still waiting after 200 ms";
  page.clock.now += 100ms;
  page.pump();
  EXPECT_EQ(page.outcome("stream"), "native-1 live");
  EXPECT_EQ(page.eval("asked"), "4");
}

TEST(MediaScriptNatives, APermissionThatNeverComesRejectsAfterSixHundredRetries) {
  // One first call and 600 retries make 601 pending answers. A further call would get the stream,
  // so a loader that went on asking would not reject.
  MediaPage page(patient_natives(601));
  page.eval("settle('stream', navigator.mediaDevices.getUserMedia({video: true}))");
  page.pump();
  for (int step = 0; step < 600; ++step) {
    page.clock.now += 100ms;
    page.pump();
  }
  // The rejection carries the name and message of the native's own last answer.
  EXPECT_EQ(page.outcome("stream"), "NotAllowedError: wait");
  EXPECT_EQ(page.eval("asked"), "601");
}

// Natives that record their calls, and an asset job whose promise the test settles.
constexpr std::string_view kPreparedNatives = R"(
  globalThis.calls = [];
  function ok(value) { return JSON.stringify({ok: true, value: value}); }
  var state = {elementId: '3', readyState: 2, playbackState: 'paused', currentTime: 0, duration: 2,
               needsFrameInvalidation: false};
  globalThis.__morva_media_native = {
    loadMedia: function (id, source) { calls.push('loadMedia ' + source); return ok({state: state}); },
    loadPreparedMedia: function (id, token, type) {
      calls.push('prepared ' + token + ' ' + type);
      return ok({state: state});
    },
    discardPreparedMedia: function (token) { calls.push('discard ' + token); return ok({}); },
    invalidateMedia: function (id) { calls.push('invalidate ' + id); return ok({}); },
    setMediaMuted: function (id, muted) { calls.push('muted ' + muted); return ok({}); },
    playMedia: function (id) { calls.push('play ' + id); return ok({state: {playbackState: 'playing'}}); },
  };
  globalThis.jobs = [];
  globalThis.__morva_asset_job = function (request, bytes, signal) {
    return new Promise(function (resolve, reject) { jobs.push({request: request, resolve: resolve, reject: reject}); });
  };
)";

TEST(MediaScriptNatives, APreparedLoadIsFetchedOnceAndPlayedByItsToken) {
  MediaPage page(kPreparedNatives);
  // `load()` starts the asset job before it returns, so the next line can read `jobs[0]` without a
  // pump.
  page.eval("var v = makeVideo('3'); __morva_dom.upgradeMediaElement(v); v.src = 'a.webm'; v.load()");
  EXPECT_EQ(page.eval("JSON.stringify(jobs[0].request)"),
            R"({"kind":"media-source","url":"https://app.test/page/a.webm","mode":"no-cors","credentials":"include"})");
  // In the HTML standard 2 is NETWORK_LOADING and 1, expected once the load is done, is
  // NETWORK_IDLE.
  EXPECT_EQ(page.eval("v.networkState"), "2");
  page.eval("jobs[0].resolve({mediaToken: 17})");
  page.pump();
  // The old picture is invalidated before the prepared load, and the muted state is sent after it.
  // The native gets the job's token, not a URL.
  EXPECT_EQ(page.eval("calls.join('|')"), "invalidate 3|prepared 17 video|muted false");
  EXPECT_EQ(page.eval("v.networkState + ' ' + v.readyState + ' ' + fired.join(',')"),
            "1 2 3:loadedmetadata,3:loadeddata");
  // Playing the loaded source fetches nothing again.
  page.eval("settle('played', v.play())");
  page.pump();
  EXPECT_EQ(page.outcome("played"), "ok");
  // The first three calls belong to the load, hence `slice(3)`. The muted state is sent again
  // before `play`, and the job count stays at one.
  EXPECT_EQ(page.eval("jobs.length + ' ' + calls.slice(3).join('|') + ' ' + v.paused"), "1 muted false|play 3 false");
}

TEST(MediaScriptNatives, ASourceChangedDuringAPreparedLoadAbortsItAndDiscardsItsToken) {
  MediaPage page(kPreparedNatives);
  // The function wrapper lets the test start the load and hand its pending promise to `settle` in
  // one expression.
  page.eval("var v = makeVideo('3'); __morva_dom.upgradeMediaElement(v); v.src = 'a.webm';"
            "settle('first', (function () { v.load(); return v.__morva_pending_load.promise; })())");
  page.eval("v.src = 'b.webm'");
  // The job finishes although its load is already stale. Its token must then be given back to the
  // natives: 21 is discarded and never reaches `loadPreparedMedia`.
  page.eval("jobs[0].resolve({mediaToken: 21})");
  page.pump();
  EXPECT_EQ(page.outcome("first"), "AbortError: Media source changed");
  EXPECT_EQ(page.eval("calls.join('|')"), "invalidate 3|discard 21");
  EXPECT_EQ(page.eval("fired.length"), "0") << "an aborted load is no error of the element";
}

TEST(MediaScriptNatives, ABodyOverTheBudgetIsLoadedByItsUrl) {
  MediaPage page(kPreparedNatives);
  page.eval("var v = makeVideo('3'); __morva_dom.upgradeMediaElement(v); v.src = 'a.webm'; v.load();"
            "jobs[0].reject(new DOMException('too big', 'QuotaExceededError'))");
  page.pump();
  // Entry 0 is the invalidation, as in the prepared loads above. `loadMedia` receives its source
  // as JSON text, with the URL already made absolute.
  EXPECT_EQ(page.eval("calls[1]"),
            R"(loadMedia {"kind":"url","url":"https://app.test/page/a.webm","mediaType":"video"})");
  // The native answers with the same state as in a prepared load, but on this path `loadeddata`
  // has not been fired at this point.
  EXPECT_EQ(page.eval("fired.join(',')"), "3:loadedmetadata");
}

}  // namespace
}  // namespace morva::js
