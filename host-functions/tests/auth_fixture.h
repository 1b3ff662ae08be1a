// Test support for the sign-in tests: host.auth called as a page calls it, an in-memory custody, and a fixture with
// the loopback issuer and the identity app's sign-in host.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "host-functions/auth/auth_host.h"
#include "host-functions/auth/sign_in_slots.h"
#include "host-functions/custody/custody.h"
#include "host-functions/dispatch.h"
#include "host-functions/tests/fake_issuer.h"
#include "host-functions/tests/host_test_support.h"
#include "morva-base/json/text.h"
#include "morva-base/testing/temp_dir.h"
#include "platform/credential_store.h"

namespace morva::host::testing {

using base::json::Json;

inline constexpr std::string_view kRedirect = "zuno-test://auth/callback";

// Folds both outcomes into one object, a result under value and an error's text under error, so a
// test can compare whole answers. Asking for the key that is absent gives null.
inline Json call(HostCallContext& context, std::string_view method, std::string_view args = "{}") {
  HostResult result = dispatch_host_method(context, "auth", method, args);
  return result ? Json{{"value", *result}} : Json{{"error", result.error().to_string()}};
}

struct Custody {
  std::shared_ptr<platform::MemoryCredentialStore> entries = std::make_shared<platform::MemoryCredentialStore>();
  base::testing::TempDir morva_folder;
  // Each call makes a new store with its own read cache over the same entries and folder. Two
  // stores from one Custody therefore behave like two processes sharing a keychain.
  std::shared_ptr<TokenStore> store() {
    return std::make_shared<KeyringTokenStore>(entries, std::make_shared<TokenReadCache>(), morva_folder.path());
  }
};

class AuthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(issuer.ok()) << "the fake issuer did not start";
    // Sign-in slots are shared by the whole process, so what an earlier test left there must go
    // before a host is made.
    reset_sign_in_state_for_testing();
    host = make_host(custody.store());
  }

  // Hosts made here share the issuer, the custody scope and the refresh lock folder, so two of
  // them compete as two processes would. The default client id is the identity app's; a test
  // passes another to act as a consumer app.
  std::shared_ptr<AuthHost> make_host(std::shared_ptr<TokenStore> store, std::string client_id = "vantrel-id") {
    AuthConfig config{issuer.origin(), std::move(client_id), std::string(kRedirect), {"openid", "profile"}};
    auto made = AuthHost::create("dev.morva.zuno.auth.test.1", config, std::move(store));
    EXPECT_TRUE(made) << made.error().to_string();
    (*made)->event_sink = std::make_shared<QueueAuthEventSink>();
    (*made)->refresh_lock_folder = custody.morva_folder.path();
    return *made;
  }

  std::shared_ptr<HostCallContext> context_for(const std::shared_ptr<AuthHost>& auth_host) {
    auto context = testing::context_with({"host.auth"});
    context->auth.state = auth_host;
    return context;
  }

  // login, loginPoll until the request is ready, then the browser's round trip: the redirect URL.
  std::string authorize_redirect(HostCallContext& context) {
    Json answer = call(context, "login");
    EXPECT_EQ(answer, (Json{{"value", {{"loginPreparing", true}}}}));
    // Waits at most 500 times 10 ms, or five seconds. An error answer has no object under value,
    // so it ends the loop at once and fails the checks below.
    for (int i = 0; i < 500 && answer["value"].is_object() && answer["value"].contains("loginPreparing"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      answer = call(context, "loginPoll");
    }
    EXPECT_EQ(answer["value"]["inWindow"], true) << answer.dump();
    EXPECT_EQ(answer["value"]["redirectUri"], kRedirect);
    return testing::follow_to_redirect(answer["value"]["authorizeUrl"].get<std::string>(), kRedirect);
  }

  // Reads past the cache, so a test sees what custody holds now, whichever host wrote it. The load
  // itself must succeed.
  std::optional<TokenSet> kept() { return *host->token_store->load_uncached(host->custody_scope); }

  // Runs a whole sign-in and returns the redirect, whose state is spent by then.
  std::string sign_in() {
    auto context = context_for(host);
    const std::string redirect = authorize_redirect(*context);
    const Json claims = call(*context, "completeLogin", base::json::to_text(Json{{"url", redirect}}));
    EXPECT_EQ(claims["value"]["sub"], "user-1") << claims.dump();
    return redirect;
  }

  // Members are destroyed in reverse order, so the fixture lets go of its host before the folder
  // and the issuer that it uses.
  FakeIssuer issuer;
  Custody custody;
  std::shared_ptr<AuthHost> host;
};

}  // namespace morva::host::testing
