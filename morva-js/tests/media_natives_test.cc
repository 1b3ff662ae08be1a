// The media natives over a host that records what reached it: the constraints rule, the answer envelope and its
// records, the argument readings, media sources, and the prepared-media natives over the page's retained media.
#include "morva-js/dom_shim/media/media_natives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "morva-js/media/capability_gate.h"
#include "morva-js/tests/engine_test_support.h"
#include "morva-js/tests/null_media_host.h"

namespace morva::js {
namespace {

using testing::make_engine;
using testing::run;

// `load_error` runs the other way from the rest: a test sets it to make the next loads fail, while
// the vectors are filled by the host in call order.
struct Seen {
  std::vector<MediaRequest> requests;
  std::vector<std::pair<std::string, MediaSource>> loads;
  std::vector<double> seeks;
  std::vector<bool> muted;
  std::optional<MediaHostError> load_error;
};

// Grants and answers everything; `Seen` keeps what reached it.
class SeenHost final : public testing::NullMediaHost {
 public:
  explicit SeenHost(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
  MediaResult<std::vector<MediaDeviceInfo>> enumerate_devices() const override {
    return std::vector<MediaDeviceInfo>{{"cam", "g", "Camera", MediaDeviceKind::VideoInput}};
  }
  // The two flags at the end of the track reach scripts as `readyState` "live" and `muted` true.
  MediaResult<MediaStreamDescriptor> get_user_media(MediaRequest request) override {
    seen_->requests.push_back(request);
    return MediaStreamDescriptor{"s-1", {{"t-1", "Camera", "cam", TrackKind::Video, false, true}}};
  }
  // The load is recorded before the error is looked at, so refused loads are counted too. The
  // element's name is copied because a string_view does not own its text. The infinite time is
  // there on purpose: JSON has no such number, and the answer has to cope with it.
  MediaResult<MediaElementState> load_media(std::string_view element, const MediaSource& source) override {
    seen_->loads.emplace_back(std::string(element), source);
    if (seen_->load_error) return std::unexpected(*seen_->load_error);
    return MediaElementState{.element_id = std::string(element), .ready_state = 1,
                             .current_time = std::numeric_limits<double>::infinity()};
  }
  MediaResult<MediaElementState> play_media(std::string_view e) override {
    return MediaElementState{.element_id = std::string(e), .ready_state = 4,
                             .playback_state = ElementPlaybackState::Playing, .current_time = 0.5,
                             .duration = 2.0, .needs_frame_invalidation = true};
  }
  MediaResult<MediaElementState> pause_media(std::string_view e) override {
    return MediaElementState{.element_id = std::string(e)};
  }
  MediaResult<MediaElementState> seek_media(std::string_view e, double seconds) override {
    seen_->seeks.push_back(seconds);
    return MediaElementState{.element_id = std::string(e), .current_time = seconds};
  }
  MediaResult<void> set_media_muted(std::string_view, bool muted) override {
    seen_->muted.push_back(muted);
    return {};
  }
  MediaResult<std::optional<MicrophoneLevel>> microphone_level(std::string_view) override {
    return MicrophoneLevel{.timestamp_us = 7, .rms = 0.5f, .peak = 0.75f, .sample_rate = 48000, .channels = 1,
                           .has_samples = true};
  }
  // Fails with the pending kind so that one answer carries `pendingPermission` as true.
  MediaResult<std::optional<FrameInfo>> capture_frame(std::string_view) override {
    return media_error(MediaHostErrorKind::PermissionPending, "waiting for the user");
  }

 private:
  std::shared_ptr<Seen> seen_;
};

// Both origins are equal and both kinds granted, so whatever the gate still refuses in these tests
// is refused for the request itself.
const MediaOriginPolicy kGranted{.document_origin = "https://app.test", .granted_origin = "https://app.test",
                                     .camera_granted = true, .microphone_granted = true};

// `seen` comes before `host` because the host's initializer uses it, and members are initialized
// in declaration order. The host sits behind a real gate, so calls take the same checks as on a
// page.
struct Page {
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  ScriptEngine engine = make_engine();
  SharedMediaHost host{std::unique_ptr<MediaHost>(
      std::make_unique<MediaCapabilityGate>(std::make_unique<SeenHost>(seen), kGranted))};
  // The natives get a copy of this pointer, so the test sees through its own copy what they put in
  // the slot and whether they empty it again.
  PreparedMediaPath prepared = std::make_shared<std::optional<std::string>>();

  Page() {
    auto installed = install_media_natives(engine.realm(), host);
    EXPECT_TRUE(installed.has_value()) << installed.error().one_line();
    auto prepared_natives = install_prepared_media_natives(engine.realm(), host, engine.assets, prepared);
    EXPECT_TRUE(prepared_natives.has_value()) << prepared_natives.error().one_line();
  }
  // The expression is pasted into the script as it stands, so the caller writes the quotes around
  // string arguments. Both sets of natives are reached through this one object.
  std::string call(std::string_view expression) {
    return run(engine, "__morva_media_native." + std::string(expression));
  }
  // Puts a source into the engine's retained media and returns its token. The source stays there
  // until a load or a discard takes it out.
  std::uint64_t retain(std::string path) {
    MediaSourceData source{.file_path = std::move(path), .byte_length = 4};
    return *engine.assets.borrow_mut()->retain_media_source(std::move(source));
  }
};

TEST(MediaConstraints, AudioVideoAndFacingModeAreReadByTheirRules) {
  struct Case {
    const char* json;
    MediaRequest request;
  };
  // `exact` wins over `ideal`, and its mere presence decides: with `exact` 5 and `ideal` "user" no
  // facing mode is set. In a list, 3 is passed over and "environment" taken. A kind is asked for
  // by `true` or an object, while 1, "yes" and a list do not count. Broken JSON gives the empty
  // request.
  const Case cases[] = {
      {R"({"video":{"facingMode":{"ideal":"user"}}})", {.video = true, .facing_mode = FacingMode::User}},
      {R"({"video":{"facingMode":{"exact":5,"ideal":"user"}}})", {.video = true}},
      {R"({"video":{"facingMode":{"exact":"environment","ideal":"user"}}})",
       {.video = true, .facing_mode = FacingMode::Environment}},
      {R"({"video":{"facingMode":[3,"environment","user"]}})", {.video = true, .facing_mode = FacingMode::Environment}},
      {R"({"video":{"facingMode":"left"}})", {.video = true}},
      {R"({"audio":true,"video":"yes"})", {.audio = true}},
      {R"({"audio":1,"video":[true]})", {}},
      {R"({"audio":{},"video":true})", {.audio = true, .video = true}},
      {"not json", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(media_request_from_constraints(c.json), c.request) << c.json;
}

// Script numbers are doubles, and C++ leaves the conversion of one that does not fit undefined, so
// the edges are settled first: negative and NaN become 0, 7.9 is cut to 7, and 1e30, far above
// 2^64, becomes the largest token.
TEST(MediaConstraints, TokensReadFromNumbers) {
  EXPECT_EQ(media_token_from_number(-3), 0u);
  EXPECT_EQ(media_token_from_number(std::nan("")), 0u);
  EXPECT_EQ(media_token_from_number(7.9), 7u);
  EXPECT_EQ(media_token_from_number(1e30), std::numeric_limits<std::uint64_t>::max());
}

// The whole text is compared, so the names and order of the fields are fixed by this test; adding
// or moving a field changes it.
TEST(MediaNatives, AnswersCarryTheRecordsInTheirOrder) {
  Page page;
  EXPECT_EQ(page.call("enumerateDevices()"),
            R"({"ok":true,"value":{"devices":[{"deviceId":"cam","groupId":"g","kind":"videoinput",)"
            R"("label":"Camera"}]}})");
  EXPECT_EQ(page.call(R"(getUserMedia('{"video":{"facingMode":{"ideal":"user"}}}'))"),
            R"({"ok":true,"value":{"stream":{"id":"s-1","tracks":[{"id":"t-1","kind":"video","label":"Camera",)"
            R"("deviceId":"cam","readyState":"live","muted":true}]}}})");
  ASSERT_EQ(page.seen->requests.size(), 1u);
  EXPECT_EQ(page.seen->requests[0], (MediaRequest{.video = true, .facing_mode = FacingMode::User}));
  EXPECT_EQ(page.call("playMedia('9')"),
            R"({"ok":true,"value":{"state":{"elementId":"9","readyState":4,"playbackState":"playing",)"
            R"("currentTime":0.5,"duration":2.0,"needsFrameInvalidation":true}}})");
  // A time that is not finite and an unknown duration are null.
  EXPECT_EQ(page.call(R"(loadMedia('9', '{"kind":"stream","streamId":"s-1"}'))"),
            R"({"ok":true,"value":{"state":{"elementId":"9","readyState":1,"playbackState":"paused",)"
            R"("currentTime":null,"duration":null,"needsFrameInvalidation":false}}})");
  // The order in the answer is its own and not the struct's: the timestamp comes first in
  // MicrophoneLevel but last here.
  EXPECT_EQ(page.call("microphoneLevel('t')"),
            R"({"ok":true,"value":{"level":{"rms":0.5,"peak":0.75,"hasSamples":true,"sampleRate":48000,)"
            R"("channels":1,"timestampUs":7}}})");
  // Having no samples is not a failure: the answer is still ok, with null as its value.
  EXPECT_EQ(page.call("microphoneSamples('t')"), R"({"ok":true,"value":{"samples":null}})");
  EXPECT_EQ(page.call("captureFrame('t')"),
            R"({"ok":false,"name":"NotAllowedError","message":"waiting for the user","pendingPermission":true})");
}

// The broken JSON is not reported as such. It reads as a request for neither kind, which the gate
// then refuses before the host is reached.
TEST(MediaNatives, ConstraintsThatAskForNothingFailWithTheGatesText) {
  Page page;
  EXPECT_EQ(page.call("getUserMedia('{{nope')"),
            R"({"ok":false,"name":"TypeError","message":"at least one of audio or video must be requested",)"
            R"("pendingPermission":false})");
  EXPECT_TRUE(page.seen->requests.empty());
}

TEST(MediaNatives, MutedAndSeekArgumentsAreReadStrictly) {
  Page page;
  (void)page.call("setMediaMuted('1', 'true')");
  (void)page.call("setMediaMuted('1', 'TRUE')");
  (void)page.call("setMediaMuted('1', true)");
  // The string 'true' and the boolean count as true, while 'TRUE' is false and not an error: the
  // host is called all three times.
  EXPECT_EQ(page.seen->muted, (std::vector<bool>{true, false, true}));
  (void)page.call("seekMedia('1', 'abc')");
  (void)page.call("seekMedia('1', '1.25')");
  // Text that is not a number seeks to 0, and the host is still called.
  EXPECT_EQ(page.seen->seeks, (std::vector<double>{0, 1.25}));
}

TEST(MediaNatives, MediaSourceErrorsAreTypeErrors) {
  Page page;
  // Checks the error name shared by these cases and returns the whole answer, so each line below
  // has just its own message to look for.
  const auto message = [&](std::string_view source) {
    const std::string answer = page.call("loadMedia('1', '" + std::string(source) + "')");
    EXPECT_NE(answer.find(R"("name":"TypeError")"), std::string::npos) << answer;
    return answer;
  };
  EXPECT_NE(message(R"({"kind":"url"})").find("URL media source is missing url"), std::string::npos);
  EXPECT_NE(message(R"({"kind":"stream"})").find("stream media source is missing streamId"), std::string::npos);
  // The kind is judged first: the `url` that comes with it does not rescue an unknown kind.
  EXPECT_NE(message(R"({"kind":"file","url":"x"})").find("unsupported media source kind"), std::string::npos);
  // Only the start of the message is checked, since the JSON parser's own text follows it.
  EXPECT_NE(message("[").find("invalid media source JSON: "), std::string::npos);
  EXPECT_TRUE(page.seen->loads.empty());
}

TEST(PreparedMediaNatives, ARetainedSourcePlaysOnceByItsPathAndTheElementKeepsIt) {
  Page page;
  const std::uint64_t token = page.retain("/tmp/retained-1.webm");
  // The token is written into the script as a number. The last argument becomes the source's media
  // type, checked below as Audio.
  EXPECT_NE(page.call("loadPreparedMedia('4', " + std::to_string(token) + ", 'audio')").find(R"("ok":true)"),
            std::string::npos);
  ASSERT_EQ(page.seen->loads.size(), 1u);
  const auto* url = std::get_if<UrlMediaSource>(&page.seen->loads[0].second);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->url, "/tmp/retained-1.webm");
  EXPECT_EQ(url->media_type, SourceMediaType::Audio);
  EXPECT_FALSE(page.prepared->has_value()) << "the pass ends with the load";
  EXPECT_EQ(page.engine.assets.borrow()->registered_media_sources.at("4").file_path, "/tmp/retained-1.webm");

  // The first load used up the token, so a second element cannot have it and the host is not asked
  // again. The error's name is NotSupportedError while InvalidStateError appears inside the
  // message, and unlike the gate's refusals this answer has no `pendingPermission`.
  EXPECT_EQ(page.call("loadPreparedMedia('5', " + std::to_string(token) + ", 'video')"),
            R"({"ok":false,"name":"NotSupportedError","message":"InvalidStateError: media source is stale"})");
  EXPECT_EQ(page.seen->loads.size(), 1u);

  // Loading another source into the element drops the retained one.
  (void)page.call(R"(loadMedia('4', '{"kind":"url","url":"https://a.test/v.webm","mediaType":"video"}'))");
  EXPECT_FALSE(page.engine.assets.borrow()->registered_media_sources.contains("4"));
  (void)page.call(R"(loadMedia('4', '{"kind":"stream","streamId":"s-1"}'))");
  // A stream gets an entry with the frame flag set, where the plain URL before it left none.
  // `invalidateMedia` clears the flag but keeps the entry, or the last `at` would throw.
  EXPECT_TRUE(page.engine.assets.borrow()->registered_media_sources.at("4").frame_invalidation);
  EXPECT_EQ(page.call("invalidateMedia('4')"), R"({"ok":true,"value":{}})");
  EXPECT_FALSE(page.engine.assets.borrow()->registered_media_sources.at("4").frame_invalidation);
}

TEST(PreparedMediaNatives, AHostRefusalIsNotSupportedWithTheHostsTextAndLeavesTheElementUnbound) {
  Page page;
  page.seen->load_error = MediaHostError{MediaHostErrorKind::NotSupported, "no decoder"};
  const std::uint64_t token = page.retain("/tmp/retained-2.webm");
  // The host's error is shown with its own name and text inside the message, behind the name of
  // the answer.
  EXPECT_EQ(page.call("loadPreparedMedia('4', " + std::to_string(token) + ", 'video')"),
            R"({"ok":false,"name":"NotSupportedError","message":"NotSupportedError: no decoder"})");
  EXPECT_FALSE(page.engine.assets.borrow()->registered_media_sources.contains("4"));
  // A failed load uses up the token as well, so another try needs a newly retained source.
  EXPECT_FALSE(page.engine.assets.borrow()->retained_media_sources.contains(token));
}

TEST(PreparedMediaNatives, DiscardDropsTheSourceAndIgnoresUnknownTokens) {
  Page page;
  const std::uint64_t token = page.retain("/tmp/retained-3.webm");
  EXPECT_EQ(page.call("discardPreparedMedia(" + std::to_string(token) + ")"), R"({"ok":true,"value":{}})");
  // A negative number reads as token 0, which is not retained here. Discarding is answered with ok
  // either way, so a script may discard without knowing whether the source is still there.
  EXPECT_EQ(page.call("discardPreparedMedia(-1)"), R"({"ok":true,"value":{}})");
  EXPECT_TRUE(page.engine.assets.borrow()->retained_media_sources.empty());
}

}  // namespace
}  // namespace morva::js
