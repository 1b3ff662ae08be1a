// host.location over a scripted backend (the module's cache, ids and watch limit) and over the fixed position
// source (the backend that takes a fix at the first poll).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "host-functions/dispatch.h"
#include "host-functions/tests/host_test_support.h"
#include "host-functions/modules/location/location.h"
#include "host-functions/modules/location/source_location_host.h"
#include "morva-base/json/text.h"
#include "morva-base/testing/scoped_env.h"
#include "platform/geolocation/position_source.h"

namespace morva::host {
namespace {

using testing::error_of;

using base::json::Json;
namespace geo = platform::geolocation;

// Answers what the test sets, and counts the calls.
class ScriptedLocationHost final : public LocationHost {
 public:
  bool is_available() override { return true; }
  PermissionState permission_state() override { return PermissionState::Prompt; }
  std::expected<PermissionState, HostError> request_permission() override { return PermissionState::Granted; }
  // Returns 5 on each call, so a requestId of 5 shows that the backend was asked; ids for cached
  // answers start far higher.
  std::expected<std::uint32_t, HostError> start_request(const PositionOptions& options) override {
    last_options = options;
    starts += 1;
    return 5;
  }
  RequestOutcome poll_request(std::uint32_t) override { return outcome; }
  // Counts up from 1 and sets no limit of its own, so the id a test receives also tells how many
  // watches have reached the backend.
  std::expected<std::uint32_t, HostError> start_watch(const PositionOptions&) override { return next_watch++; }
  WatchPoll poll_watch(std::uint32_t) override { return watch_poll; }
  void stop_watch(std::uint32_t id) override { stopped_watches.push_back(id); }
  void stop_request(std::uint32_t) override {}

  int starts = 0;
  PositionOptions last_options;
  RequestOutcome outcome = PendingOutcome{};
  // Polling hands this out without emptying it, so the same updates come back on each poll until a
  // test replaces them.
  WatchPoll watch_poll;
  std::uint32_t next_watch = 1;
  std::vector<std::uint32_t> stopped_watches;
};

// The latitude is the mark by which the tests tell positions apart. The timestamp counts
// milliseconds, as unix_time_ms() does, so subtracting from the present time gives a position an
// age.
Position position_at(double latitude, std::uint64_t timestamp) {
  Position position;
  position.coords.latitude = latitude;
  position.coords.longitude = 13.4;
  position.coords.accuracy = 25;
  position.timestamp = timestamp;
  return position;
}

class LocationModuleTest : public ::testing::Test {
 protected:
  // Each test gets a new state, so neither a cached position nor an open watch carries over. The
  // backend is shared between the fixture and the state: a test can change the script between
  // calls and read the counters afterwards.
  void SetUp() override {
    auto granted = std::make_shared<GrantedCapabilities>();
    granted->insert("host.location");
    context_.granted = granted;
    context_.location.state = std::make_shared<LocationState>();
    context_.location.state->backend = backend_;
  }
  // Goes through the dispatcher with the arguments as JSON text, so argument parsing and error
  // wording are tested along with the module's logic.
  HostResult call(std::string_view method, const std::string& args = "{}") {
    return dispatch_host_method(context_, "location", method, args);
  }
  // Writes the cache directly, which lets a test choose the age of the position without polling
  // for one.
  void cache(const Position& position) { context_.location.state->cache.last = position; }

  HostCallContext context_;
  std::shared_ptr<ScriptedLocationHost> backend_ = std::make_shared<ScriptedLocationHost>();
};

TEST_F(LocationModuleTest, WithoutABackendOnlyTheQuestionsAnswer) {
  context_.location.state->backend = nullptr;
  EXPECT_EQ(call("isAvailable"), Json(false));
  EXPECT_EQ(call("permissionState"), Json("denied"));
  EXPECT_EQ(call("stopWatch", R"({"watchId":3})"), Json(nullptr));
  EXPECT_EQ(call("stopRequest", R"({"requestId":3})"), Json(nullptr));
  // The arguments carry well-formed ids, so the error can only come from the missing backend. The
  // two stop calls above answer null instead, since there is nothing to stop.
  for (const auto& [method, args] : std::vector<std::pair<std::string, std::string>>{
           {"getCurrent", "{}"}, {"poll", R"({"requestId":1})"}, {"startWatch", "{}"},
           {"pollWatch", R"({"watchId":1})"}, {"requestPermission", "{}"}}) {
    EXPECT_EQ(error_of(call(method, args)), "host.location is unsupported on this platform") << method;
  }
  EXPECT_EQ(error_of(call("where")), "unknown host.location method 'where'");
}

TEST_F(LocationModuleTest, ARecentEnoughPositionIsAnsweredFromTheCacheOnce) {
  // Nine minutes are 540000 ms, within the 700000 ms that the call accepts.
  cache(position_at(52.5, unix_time_ms() - 9 * 60 * 1000));
  const HostResult started = call("getCurrent", R"({"options":{"maximumAgeMs":700000}})");
  ASSERT_TRUE(started) << error_of(started);
  const std::uint64_t id = (*started)["requestId"].get<std::uint64_t>();
  // Cached answers take their ids from the upper half of the 32-bit range, so they cannot be
  // confused with an id such as the backend's 5.
  EXPECT_GE(id, std::uint64_t{1} << 31);
  EXPECT_EQ(backend_->starts, 0);
  const std::string poll_args = R"({"requestId":)" + std::to_string(id) + "}";
  const HostResult first = call("poll", poll_args);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["status"], "position");
  EXPECT_EQ((*first)["coords"]["latitude"], 52.5);
  // The first poll used up the id. The second still succeeds as a call: the failure is part of the
  // answer, with its own status and code, and is not a HostError.
  EXPECT_EQ(base::json::to_text(*call("poll", poll_args)),
            R"({"status":"failed","code":2,"message":"no location request is in progress for that id"})");

  // Too old, or no age accepted: the backend is asked.
  cache(position_at(52.5, unix_time_ms() - 11 * 60 * 1000));
  // Eleven minutes are 660000 ms, still less than the 700000 ms asked for, yet the cache is passed
  // over. The module therefore caps the accepted age, whatever the caller allows.
  EXPECT_EQ(call("getCurrent", R"({"options":{"maximumAgeMs":700000}})"), Json::parse(R"({"requestId":5})"));
  cache(position_at(52.5, unix_time_ms()));
  // An accepted age of 0 rules the cache out even for a position stamped a moment ago.
  EXPECT_EQ(call("getCurrent", R"({"options":{"maximumAgeMs":0}})"), Json::parse(R"({"requestId":5})"));
  EXPECT_EQ(backend_->starts, 2);
}

TEST_F(LocationModuleTest, OptionsAreReadAndClamped) {
  // The timeout of 900000 ms is cut to 600000 rather than refused, and the unknown key `x` is
  // ignored.
  ASSERT_TRUE(call("getCurrent", R"({"options":{"timeoutMs":900000,"enableHighAccuracy":true,"x":1}})"));
  EXPECT_EQ(backend_->last_options.timeout_ms, std::optional<std::uint64_t>(600000));
  EXPECT_TRUE(backend_->last_options.enable_high_accuracy);
  // A null timeout is valid and means no timeout, while a null maximumAgeMs below is an error.
  ASSERT_TRUE(call("getCurrent", R"({"options":{"timeoutMs":null}})"));
  EXPECT_EQ(backend_->last_options.timeout_ms, std::nullopt);
  // rfind with position 0 tests for a prefix: it gives 0 when the text starts with it and npos
  // otherwise. The rest of the message is left open.
  EXPECT_EQ(error_of(call("getCurrent", R"({"options":{"maximumAgeMs":null}})")).rfind("bad options: ", 0), 0u);
  EXPECT_EQ(error_of(call("getCurrent", R"({"options":{"timeoutMs":-1}})")).rfind("bad options: ", 0), 0u);
  EXPECT_EQ(error_of(call("getCurrent", R"({"options":7})")).rfind("bad options: ", 0), 0u);
}

TEST_F(LocationModuleTest, IdsMustBeUnsigned32BitNumbers) {
  // 4294967296 is 2^32, one more than the largest id. The quoted 7 is refused because strings are
  // not converted.
  for (const char* id : {"-1", "\"7\"", "1.5", "4294967296", "null"}) {
    EXPECT_EQ(error_of(call("poll", std::string(R"({"requestId":)") + id + "}")),
              "host.location requires a numeric 'requestId'")
        << id;
  }
  EXPECT_EQ(error_of(call("pollWatch", "{}")), "host.location requires a numeric 'watchId'");
  // The largest 32-bit value passes the check. An id that belongs to no request is a matter for
  // the poll's answer, not an argument error.
  EXPECT_TRUE(call("poll", R"({"requestId":4294967295})"));
}

TEST_F(LocationModuleTest, AtMostEightWatchesAreOpen) {
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(call("startWatch")) << i;
  EXPECT_EQ(error_of(call("startWatch")),
            "host.location.startWatch failed: at most 8 location watches may be open at once");
  EXPECT_EQ(call("stopWatch", R"({"watchId":3})"), Json(nullptr));
  EXPECT_EQ(backend_->stopped_watches, std::vector<std::uint32_t>{3});
  // Stopping watch 3 freed a place. The new id is 9, not 10, which shows that the refused call
  // never reached the backend.
  EXPECT_EQ(call("startWatch"), Json::parse(R"({"watchId":9})"));
}

TEST_F(LocationModuleTest, AWatchPollKeepsItsNewestPosition) {
  // A failure follows the newest position here, and the cache must still end up with latitude 2.
  backend_->watch_poll.updates = {position_at(1, 10), PositionError{2, "x"}, position_at(2, 20),
                                  PositionError::make(0, " ")};
  const HostResult polled = call("pollWatch", R"({"watchId":1})");
  ASSERT_TRUE(polled);
  EXPECT_EQ((*polled)["updates"].size(), 4u);
  // Code 0 and the blank message come out as code 1 with the standard text.
  EXPECT_EQ((*polled)["updates"][3], Json::parse(R"({"kind":"failed","code":1,"message":"location permission was denied"})"));
  ASSERT_TRUE(context_.location.state->cache.last);
  EXPECT_EQ(context_.location.state->cache.last->coords.latitude, 2);

  // A poll that brings only failures leaves the cached position as it was.
  backend_->watch_poll.updates = {PositionError{2, "y"}};
  ASSERT_TRUE(call("pollWatch", R"({"watchId":1})"));
  EXPECT_EQ(context_.location.state->cache.last->coords.latitude, 2);
}

TEST(FixedPositionTest, TheVariableIsReadStrictly) {
  // The result has two levels: the outer one says whether the text could be read, the inner one
  // whether it holds a fix. "denied" is readable but has no fix.
  const auto fix = geo::parse_fixed_position(" 52.5, 13.4 ,25 ");
  ASSERT_TRUE(fix && *fix);
  EXPECT_EQ((*fix)->latitude, 52.5);
  EXPECT_EQ((*fix)->longitude, 13.4);
  EXPECT_EQ((*fix)->accuracy, 25);
  EXPECT_EQ((*geo::parse_fixed_position("1,2"))->accuracy, 0);
  const auto denied = geo::parse_fixed_position("denied");
  ASSERT_TRUE(denied);
  EXPECT_FALSE(*denied);
  // Latitude must stay within 90 degrees and longitude within 180, accuracy may not be negative,
  // and neither a fourth field nor trailing text is accepted.
  for (const char* bad : {"", "52.5", "91,0", "0,181", "1,2,-1", "1,2,3,4", "a,b", "1,2x", "nan,1"}) {
    EXPECT_FALSE(geo::parse_fixed_position(bad)) << bad;
  }
  base::testing::ScopedEnv env{{geo::kFixedPositionVariable, "north"}};
  EXPECT_EQ(geo::open_position_source(), nullptr);
}

TEST(SourceLocationHostTest, ARequestTakesItsFixAtTheFirstPollOnly) {
  SourceLocationHost host(geo::fixed_position_source(geo::Fix{52.5, 13.4, 25}));
  EXPECT_EQ(host.permission_state(), PermissionState::Granted);
  const std::uint32_t first = *host.start_request({});
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(*host.start_watch({}), 2u);  // one counter for both
  // Read after the start and before the poll, so that the fix's timestamp can be checked against
  // the time of the poll.
  const std::uint64_t before = unix_time_ms();
  const RequestOutcome outcome = host.poll_request(first);
  ASSERT_TRUE(std::holds_alternative<Position>(outcome));
  const Position& position = std::get<Position>(outcome);
  EXPECT_EQ(position.coords.latitude, 52.5);
  EXPECT_EQ(position.coords.altitude, std::nullopt);
  EXPECT_GE(position.timestamp, before);
  EXPECT_EQ(base::json::to_text(request_outcome_json(host.poll_request(first))),
            R"({"status":"failed","code":2,"message":"no location request is in progress for that id"})");

  PositionOptions immediate;
  // A timeout of 0 has already run out at the first poll, and it wins even though the source could
  // give a fix at once.
  immediate.timeout_ms = 0;
  EXPECT_EQ(base::json::to_text(request_outcome_json(host.poll_request(*host.start_request(immediate)))),
            R"({"status":"failed","code":3,"message":"no position arrived before the timeout elapsed"})");
}

TEST(SourceLocationHostTest, AWatchGivesOneUpdatePerPollUntilStopped) {
  // A source without a fix stands for denied permission. The watch still starts, and the denial
  // arrives as an update.
  SourceLocationHost host(geo::fixed_position_source(std::nullopt));
  EXPECT_EQ(host.permission_state(), PermissionState::Denied);
  const std::uint32_t watch = *host.start_watch({});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(base::json::to_text(watch_poll_json(host.poll_watch(watch))),
              R"({"updates":[{"kind":"failed","code":1,"message":"location is turned off for this device or app"}],)"
              R"("dropped":0})");
  }
  host.stop_watch(watch);
  // A stopped watch and an id that was never given out both answer with an empty poll, not an
  // error.
  EXPECT_EQ(base::json::to_text(watch_poll_json(host.poll_watch(watch))), R"({"updates":[],"dropped":0})");
  EXPECT_EQ(base::json::to_text(watch_poll_json(host.poll_watch(999))), R"({"updates":[],"dropped":0})");
}

TEST(SourceLocationHostTest, IdsWrapToOneBeforeTheCacheIds) {
  SourceLocationHost host(geo::fixed_position_source(std::nullopt));
  // The last id below the cached range is still given out; the next one wraps to 1. Zero is
  // skipped, also when the counter itself is set to 0.
  host.set_next_id(kCachedAnswerBit - 1);
  EXPECT_EQ(*host.start_request({}), kCachedAnswerBit - 1);
  EXPECT_EQ(*host.start_watch({}), 1u);
  EXPECT_EQ(*host.start_request({}), 2u);
  host.set_next_id(0);
  EXPECT_EQ(*host.start_request({}), 1u);
}

}  // namespace
}  // namespace morva::host
