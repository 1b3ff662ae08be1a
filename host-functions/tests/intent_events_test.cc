// host.intent and host.events through the module switch: the launch rules with a stand-in for the desktop's URL
// handler, the inbound queue with its hold of event links, and the event API over a loopback server.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host-functions/dispatch.h"
#include "host-functions/tests/host_test_support.h"
#include "host-functions/modules/events/events.h"
#include "host-functions/modules/intent/intent.h"
#include "host-functions/modules/intent/pending_intents.h"
#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/push/assistant_api.h"
#include "morva-scene/push/installation_key.h"
#include "platform/credential_store.h"

namespace morva::host {
namespace {

using testing::context_with;
using testing::error_of;
using testing::FakeSession;

namespace fs = std::filesystem;
using base::json::Json;
using net::testing::LoopbackServer;
using net::testing::Reply;
using net::testing::SeenRequest;

constexpr std::string_view kIntentLog = "morva_scene::web_page_runtime::host_functions::intent";

void clear_queue() {
  with_pending_intents([](std::deque<PendingIntent>& queue) { queue.clear(); });
}

std::vector<std::string> queued_urls() {
  std::vector<std::string> urls;
  with_pending_intents([&](std::deque<PendingIntent>& queue) {
    for (const PendingIntent& intent : queue) urls.push_back(intent.url);
  });
  return urls;
}

TEST(IntentUrlRuleTest, EachRuleHasItsMessage) {
  const std::string launch = "host.intent.launch";
  struct Case {
    std::string url;
    std::string error;  // empty: accepted
  };
  const std::string long_url = "https://a.test/" + std::string(4096 - 15, 'x');
  ASSERT_EQ(long_url.size(), 4096u);
  const std::vector<Case> cases = {
      {"  https://example.org/x ", ""},
      {"mailto:someone@a.test", ""},
      {"myapp://event?id=1", ""},
      {long_url, ""},
      {"   ", launch + " requires a url"},
      {long_url + "x", launch + " url is too long"},
      {std::string("https://a\0b", 11), launch + " url cannot contain NUL bytes"},
      {"nocolon", launch + ": url must include a scheme, e.g. mossbell://event?id=..."},
      {"://x", launch + ": url must include a scheme, e.g. mossbell://event?id=..."},
      {"1app://x", launch + ": url must include a scheme, e.g. mossbell://event?id=..."},
      {"my_app://x", launch + ": url must include a scheme, e.g. mossbell://event?id=..."},
      {"JavaScript:alert(1)", launch + ": url scheme is not allowed (local-resource or executable scheme)"},
      {"file:///etc/passwd", launch + ": url scheme is not allowed (local-resource or executable scheme)"},
      {"DATA:text/html,x", launch + ": url scheme is not allowed (local-resource or executable scheme)"},
      {"content://x", launch + ": url scheme is not allowed (local-resource or executable scheme)"},
  };
  for (const Case& c : cases) {
    std::expected<void, HostError> checked = validate_intent_url(c.url, launch);
    EXPECT_EQ(checked ? std::string() : checked.error().to_string(), c.error) << c.url;
  }
}

TEST(IntentUrlRuleTest, TheLogShowsSchemeAndHostOnly) {
  EXPECT_EQ(intent_url_for_log("myapp://event?id=1&token=s"), "myapp://event");
  EXPECT_EQ(intent_url_for_log(" vantrel-id://flip/reply?code=secret#x "), "vantrel-id://flip");
  EXPECT_EQ(intent_url_for_log("myapp://user:pass@host.test/p"), "myapp://host.test");
  EXPECT_EQ(intent_url_for_log("mailto:someone@a.test?subject=x"), "mailto:");
}

class IntentLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path record = dir_.path() / "argv";
    const fs::path stub = dir_.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.string() +
                                                        ".tmp\"\nmv \"" + record.string() + ".tmp\" \"" +
                                                        record.string() + "\"\n");
    fs::permissions(stub, fs::perms::owner_all);
    env_ = std::make_unique<base::testing::ScopedEnv>(
        std::initializer_list<std::pair<const char*, std::optional<std::string>>>{
            {"PATH", (dir_.path() / "bin").string() + ":" + base::env_raw("PATH").value_or("/usr/bin:/bin")}});
  }

  // What the stand-in was started with, waiting up to `wait` for it.
  std::string recorded(std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) const {
    const fs::path record = dir_.path() / "argv";
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!fs::exists(record) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  HostResult launch(const std::string& args) {
    return dispatch_host_method(*context_, "intent", "launch", args);
  }

  base::testing::TempDir dir_;
  std::unique_ptr<base::testing::ScopedEnv> env_;
  std::shared_ptr<HostCallContext> context_ = context_with({"host.intent"});
};

TEST_F(IntentLaunchTest, WebLinksGoTrimmedToTheDesktopHandler) {
  ASSERT_EQ(launch(R"({"url":"  https://example.org/x "})"), Json(nullptr));
  EXPECT_EQ(recorded(), "https://example.org/x\n");
}

TEST_F(IntentLaunchTest, OtherSchemesStartNothingAndTheLogKeepsTheirSecrets) {
  base::testing::LogCapture log(kIntentLog);
  ASSERT_EQ(launch(R"(["myapp://event?id=1&token=s"])"), Json(nullptr));
  EXPECT_NE(log.text().find("host.intent.launch: no system launcher on this platform for myapp://event"),
            std::string::npos)
      << log.text();
  EXPECT_EQ(log.text().find("token"), std::string::npos) << log.text();
  EXPECT_EQ(recorded(std::chrono::milliseconds(300)), "");
}

TEST_F(IntentLaunchTest, ArgumentAndRuleErrorsAreReported) {
  EXPECT_EQ(error_of(launch("{")), error_of(parse_host_args("{")));
  EXPECT_EQ(error_of(launch(R"({"link":"https://a.test"})")), "missing field `url`");
  EXPECT_EQ(error_of(launch(R"({"url":"nocolon"})")),
            "host.intent.launch: url must include a scheme, e.g. mossbell://event?id=...");
  EXPECT_EQ(error_of(dispatch_host_method(*context_with({}), "intent", "launch", R"({"url":"https://a.test"})")),
            "capability 'host.intent' is not granted");
  EXPECT_EQ(recorded(std::chrono::milliseconds(300)), "");
}

TEST(IntentReplyTest, TheTokenRuleComesBeforeTheUrlRule) {
  auto context = context_with({"host.intent"});
  auto reply = [&](const std::string& token, const std::string& url) {
    return dispatch_host_method(*context, "intent", "reply", Json{{"replyToken", token}, {"url", url}}.dump());
  };
  const std::string bad_token = "host.intent.reply requires a valid one-time reply token";
  EXPECT_EQ(error_of(reply(std::string(129, 'a'), "")), bad_token);
  EXPECT_EQ(error_of(reply("a_b", "myapp://x")), bad_token);
  EXPECT_EQ(error_of(reply("  ", "myapp://x")), bad_token);
  EXPECT_EQ(error_of(reply(" tok-1 ", "")), "host.intent.reply requires a url");
  EXPECT_EQ(reply(std::string(128, 'a'), "myapp://done?code=1"), Json(nullptr));
  EXPECT_EQ(dispatch_host_method(*context, "intent", "reply", R"(["tok","myapp://done"])"), Json(nullptr));
}

class PendingIntentTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_queue(); }
  void TearDown() override { clear_queue(); }
};

TEST_F(PendingIntentTest, DetailedEntriesCarryTheCallerAndTheToken) {
  push_pending_intent(PendingIntent{.url = "myapp://a"});
  push_pending_intent(PendingIntent{.url = "myapp://b",
                                    .package = "com.example",
                                    .cert_digest = "ab:cd",
                                    .ios_bundle_id = "com.example.ios",
                                    .verified = true,
                                    .reply_token = "tok-1"});
  auto context = context_with({"host.intent"});
  const HostResult taken = dispatch_host_method(*context, "intent", "takePendingDetailed", "{}");
  ASSERT_TRUE(taken) << error_of(taken);
  EXPECT_EQ(base::json::to_text(*taken),
            R"([{"url":"myapp://a","caller":{"package":null,"cert_digest":null,"verified":false},"replyToken":null},)"
            R"({"url":"myapp://b","caller":{"package":"com.example","cert_digest":"ab:cd","verified":true,)"
            R"("ios_bundle_id":"com.example.ios"},"replyToken":"tok-1"}])");
  EXPECT_TRUE(queued_urls().empty());
  EXPECT_EQ(dispatch_host_method(*context, "intent", "takePending", "{}"), Json::array());
}

TEST_F(PendingIntentTest, EventLinksWaitWhileTheAppHasNoBearer) {
  auto context = context_with({"host.intent", "host.events"});
  for (const char* url : {"myapp://event?id=1", "lumo://push?sync=1", "myapp://event/2", "myapp://eventual"}) {
    push_pending_intent(PendingIntent{.url = url});
  }
  EXPECT_EQ(dispatch_host_method(*context, "intent", "takePending", "{}"),
            Json::parse(R"(["lumo://push?sync=1","myapp://eventual"])"));
  EXPECT_EQ(queued_urls(), (std::vector<std::string>{"myapp://event?id=1", "myapp://event/2"}));

  // A session without a lumo-api token still holds them; one with a token lets them through.
  context->session = std::make_shared<FakeSession>(std::nullopt);
  EXPECT_EQ(dispatch_host_method(*context, "intent", "takePending", "{}"), Json::array());
  auto session = std::make_shared<FakeSession>("t");
  context->session = session;
  EXPECT_EQ(dispatch_host_method(*context, "intent", "takePending", "{}"),
            Json::parse(R"(["myapp://event?id=1","myapp://event/2"])"));
  EXPECT_EQ(session->audiences, std::vector<std::string>{"lumo-api"});

  // Without host.events nothing is held back.
  push_pending_intent(PendingIntent{.url = "myapp://event?id=3"});
  EXPECT_EQ(dispatch_host_method(*context_with({"host.intent"}), "intent", "takePending", "{}"),
            Json::parse(R"(["myapp://event?id=3"])"));
}

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene::clear_lumo_api_base_override();
    scene::set_installation_key_store([store = store_]() -> base::Result<std::shared_ptr<platform::CredentialStore>> {
      return std::static_pointer_cast<platform::CredentialStore>(store);
    });
    context_->session = session_;
  }
  void TearDown() override { scene::set_installation_key_store(nullptr); }

  HostResult fetch(const std::string& args) { return dispatch_host_method(*context_, "events", "fetchEvent", args); }

  std::shared_ptr<platform::MemoryCredentialStore> store_ = std::make_shared<platform::MemoryCredentialStore>();
  std::shared_ptr<FakeSession> session_ = std::make_shared<FakeSession>("t");
  std::shared_ptr<HostCallContext> context_ = context_with({"host.events"});
};

TEST_F(EventsTest, APayloadWithItsInputComesFromOneGetOfTheEncodedId) {
  LoopbackServer server([](const SeenRequest&) {
    return Reply{200, {{"Content-Type", "application/json"}}, R"({"eventName":"order","eventJson":{"n":1}})"};
  });
  base::testing::ScopedEnv env{{"LUMO_API_BASE", server.url("/api/")}};
  EXPECT_EQ(fetch(R"({"id":"a/b"})"), Json::parse(R"({"eventName":"order","eventJson":{"n":1}})"));
  const std::vector<SeenRequest> seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/api/events/a%2Fb");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer t");
  EXPECT_EQ(session_->audiences, std::vector<std::string>{"lumo-api"});
}

TEST_F(EventsTest, AHeldBackPayloadIsRedeemedWithASignedClaim) {
  LoopbackServer server([](const SeenRequest& request) {
    if (request.method == "GET") return Reply{200, {}, R"({"eventName":"order","eventJson":null})"};
    return Reply{200, {}, R"({"eventName":"order","eventJson":{"n":2}})"};
  });
  base::testing::ScopedEnv env{{"LUMO_API_BASE", server.url("/api")}};
  EXPECT_EQ(fetch(R"({"id":"e1"})"), Json::parse(R"({"eventName":"order","eventJson":{"n":2}})"));
  const std::vector<SeenRequest> seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].path, "/api/events/e1/claim");
  EXPECT_EQ(seen[1].header("Authorization"), "Bearer t");
  EXPECT_EQ(seen[1].header("Content-Type"), "application/json");
  const Json body = Json::parse(seen[1].body);
  ASSERT_TRUE(body.contains("proof")) << seen[1].body;
  // A compact signature: three base64url parts, the middle one carrying the event id.
  const std::string proof = body["proof"].get<std::string>();
  const std::size_t first = proof.find('.');
  const std::size_t second = proof.find('.', first + 1);
  ASSERT_NE(second, std::string::npos) << proof;
  const auto claims = scene::decode_base64url(proof.substr(first + 1, second - first - 1));
  ASSERT_TRUE(claims);
  EXPECT_EQ(Json::parse(std::string(claims->begin(), claims->end()))["eventId"], "e1");
}

TEST_F(EventsTest, FailuresNameTheirCause) {
  LoopbackServer server([](const SeenRequest& request) {
    if (request.path.ends_with("/gone")) return Reply{404, {}, ""};
    return Reply{200, {}, "not json"};
  });
  base::testing::ScopedEnv env{{"LUMO_API_BASE", server.url("/api")}};
  EXPECT_EQ(error_of(fetch(R"({"id":"gone"})")), "host.events failed: event request returned HTTP 404 ");
  EXPECT_EQ(error_of(fetch(R"({"id":"x"})")).rfind("host.events failed: event response was not JSON: ", 0), 0u);
  EXPECT_EQ(error_of(fetch(R"({"id":7})")), "missing string field: id");

  context_->session = std::make_shared<FakeSession>(std::nullopt);
  EXPECT_EQ(error_of(fetch(R"({"id":"x"})")),
            "host.events failed: no custodied lumo-api bearer — the app needs an KYX session (host.auth.login) before "
            "it can fetch relay events");
  context_->session = nullptr;
  context_->auth.unavailable = "host.auth requires auth.clientId in zuno-package.json";
  EXPECT_EQ(error_of(fetch(R"({"id":"x"})")),
            "host.events failed: host.events needs the host.auth session for its KYX bearer (host.auth requires "
            "auth.clientId in zuno-package.json)");
  EXPECT_EQ(error_of(dispatch_host_method(*context_with({}), "events", "fetchEvent", R"({"id":"x"})")),
            "capability 'host.events' is not granted");
}

// The server would answer well after the bound; the exchange gives up first.
TEST(EventRequestTest, AnExchangeThatDoesNotAnswerEndsAtItsBound) {
  LoopbackServer server([](const SeenRequest&) { return Reply{200, {}, "{}", std::chrono::milliseconds(3000)}; });
  std::expected<Json, std::string> outcome =
      run_event_request("GET", server.url("/api/events/x"), "t", std::nullopt, std::chrono::milliseconds(200));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().rfind("event request failed: ", 0), 0u) << outcome.error();
}

}  // namespace
}  // namespace morva::host
