// The identity app signs in inside its own window: `host.auth.login()` takes the window to the loopback issuer,
// whose redirect to the app's scheme finishes the sign-in and brings the window back to the entry page. Nothing
// the shell prints, even at trace level, holds the code, the verifier or a token. A consumer app in a second
// window then signs in through the identity app's broker.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "host-functions/tests/fake_issuer.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "zuno-shell/tests/test_support.h"

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using morva::base::json::Json;
using testing::ChildProcess;
using testing::TempDir;

// The same page runs on both sides of the sign-in. On the first load there are no claims, so it
// prints "signing in" and starts the login; when the window comes back, claims exist, it prints
// the subject, and the early return keeps it from starting a second login.
constexpr std::string_view kPage =
    "<!doctype html><html><body><p>id</p><script>"
    "host.auth.claims().then(function (c) {"
    "  if (c) { console.log('subject=' + c.sub); return; }"
    "  console.log('signing in');"
    "  host.auth.login().catch(function (e) { console.log('login failed: ' + e.message); });"
    "});"
    "</script></body></html>";

TEST(SignInWindowTest, LoginGoesToTheIssuerAndBackWithoutPrintingASecret) {
  // Locals are destroyed in reverse order, so the shell object goes before the folder, the issuer
  // and the display that it depends on.
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  morva::host::testing::FakeIssuer issuer;
  ASSERT_TRUE(issuer.ok());
  TempDir dir;
  dir.write("id/index.html", std::string(kPage));
  dir.write("id/zuno-package.json",
            R"({"appUniversalName":"vantrel-id","nativeUrlScheme":"dev.example.id","productName":"Test ID",)"
            R"("capabilities":["host.auth"],"auth":{"clientId":"vantrel-id",)"
            R"("redirectUri":"dev.example.id://auth/callback","scopes":["openid","profile"]}})");
  auto env = testing::clean_launch_env();
  env["HOME"] = dir.path().string();
  // The file store puts the tokens under HOME, where the test reads them back below to learn which
  // strings must not appear in the output.
  env["MORVA_CREDENTIAL_STORE"] = "file";
  env["MORVA_KYX_ISSUER"] = issuer.origin();
  env["MORVA_LOG"] = "trace";
  env["MORVA_WINDOW_WIDTH"] = "320";
  env["MORVA_WINDOW_HEIGHT"] = "240";
  ChildProcess shell(SHELL_EXE_FOR_SIGN_IN, {(dir.path() / "id").string()}, env);

  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // The wait ends on the subject line, on the shell's exit or after 60 s, and the assertions after
  // it tell these apart. The leading "] " ties the match to a console line such as "[js:info]
  // subject=user-1", so page source holding "subject=" alone would not end the wait.
  while (shell.running() && std::chrono::steady_clock::now() < deadline &&
         shell.err_so_far().find("] subject=") == std::string::npos) {
    std::this_thread::sleep_for(100ms);
  }
  const std::string err = shell.err_so_far();
  // The streamed message is evaluated only when the assertion fails, so wait() is reached only for
  // a shell that has already ended.
  ASSERT_TRUE(shell.running()) << "the shell ended early: " << shell.wait().exit_code << "\n" << err;
  ASSERT_NE(err.find("[js:info] signing in\n"), std::string::npos) << err;
  ASSERT_NE(err.find("[js:info] subject=user-1\n"), std::string::npos) << err;

  // What must never be printed: the code and verifier the issuer saw, and the tokens kept in custody.
  std::vector<std::string> secrets;
  for (const Json& request : issuer.requests_to("/token")) {
    for (const char* name : {"code", "code_verifier", "refresh_token"}) {
      // A token request carries just the fields of its grant: a code exchange has no
      // refresh_token, for instance. Reading a missing key from a const Json object is not
      // allowed, hence the contains() check.
      if (request["form"].contains(name)) secrets.push_back(request["form"][name].get<std::string>());
    }
  }
  // A file that cannot be opened leaves custody empty, and the first member lookup below then
  // fails the test.
  std::ifstream credentials(dir.path() / ".morva" / "credentials.json");
  std::stringstream held;
  held << credentials.rdbuf();
  const std::string custody = held.str();
  // The token record is itself a JSON string inside the credentials file, so its quotes are
  // preceded by backslashes, and the search text includes them.
  for (const char* member : {"\\\"access_token\\\":\\\"", "\\\"refresh_token\\\":\\\""}) {
    const std::size_t at = custody.find(member);
    ASSERT_NE(at, std::string::npos) << member << " in " << custody;
    const std::size_t start = at + std::string_view(member).size();
    // The value runs from the end of the member text to the next escaped quote. With
    // \"access_token\":\"abc\" at position 0, start is 19, the closing escape is found at 22, and
    // the secret is the 3 characters between.
    secrets.push_back(custody.substr(start, custody.find("\\\"", start) - start));
  }
  // One code exchange gives a code and a verifier, and custody gives two tokens. Fewer than four
  // would mean that the search below checks less than it claims to.
  ASSERT_GE(secrets.size(), 4u);
  for (const std::string& secret : secrets) {
    // An empty secret would be found in any output, and a very short one could match ordinary text
    // by chance.
    ASSERT_GE(secret.size(), 16u);
    EXPECT_EQ(err.find(secret), std::string::npos) << "printed: " << secret;
  }
}

// Waits until the shell prints `line` or ends.
bool wait_for_line(ChildProcess& shell, std::string_view line, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (shell.running() && std::chrono::steady_clock::now() < deadline) {
    if (shell.err_so_far().find(line) != std::string::npos) return true;
    std::this_thread::sleep_for(100ms);
  }
  // Looks once more after the loop, because the line may have arrived between the last check and
  // the shell's exit or the deadline.
  return shell.err_so_far().find(line) != std::string::npos;
}

// Signs in with a password, without a trip to the issuer's page. A rejection is printed too, so a
// failed wait shows its cause in the shell's output.
constexpr std::string_view kIdentityPage =
    "<!doctype html><html><body><p>id</p><script>"
    "host.auth.passwordLogin('ada', 'pw').then(function (c) { console.log('identity subject=' + c.sub); },"
    "  function (e) { console.log('identity failed: ' + e.message); });"
    "</script></body></html>";

constexpr std::string_view kConsumerPage =
    "<!doctype html><html><body><p>notes</p><script>"
    "host.auth.login().then(function (c) { console.log('consumer subject=' + c.sub); },"
    "  function (e) { console.log('consumer failed: ' + e.message); });"
    "</script></body></html>";

TEST(SignInWindowTest, AConsumerWindowSignsInThroughTheIdentityWindowsBroker) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  morva::host::testing::FakeIssuer issuer;
  ASSERT_TRUE(issuer.ok());
  const Json issued_native = {{"status", 200}, {"body", {{"status", "ISSUED"}, {"code", "{code}"}}}};
  const Json notes_rows = {{"status", 200}, {"body", Json::array({{{"clientId", "notes"}, {"tenantKey", "w1"}}})}};
  // The scripted answers must be in place before either shell starts. The redirectUri in the last
  // one is the same as in the notes manifest below.
  issuer.control({{"native", {{"/api/auth/native-login/password", Json::array({issued_native})}}},
                  {"api", Json::array({notes_rows, notes_rows,
                                       {{"status", 200},
                                        {"body", {{"status", "ISSUED"}, {"code", "{code}"},
                                                  {"redirectUri", "dev.example.notes://auth/callback"}}}}})}});
  TempDir dir;
  dir.write("id/index.html", std::string(kIdentityPage));
  dir.write("id/zuno-package.json",
            R"({"appUniversalName":"vantrel-id","nativeUrlScheme":"dev.example.id","productName":"Test ID",)"
            R"("capabilities":["host.auth","host.broker"],"auth":{"clientId":"vantrel-id",)"
            R"("redirectUri":"dev.example.id://auth/callback","scopes":["openid"]}})");
  dir.write("notes/index.html", std::string(kConsumerPage));
  dir.write("notes/zuno-package.json",
            R"({"appUniversalName":"notes","nativeUrlScheme":"dev.example.notes","productName":"Notes",)"
            R"("capabilities":["host.auth"],"auth":{"clientId":"notes",)"
            R"("redirectUri":"dev.example.notes://auth/callback","scopes":["openid"]}})");
  dir.write("run/.keep", "");
  // A user runtime folder is meant to be accessible to its owner only, so the mode is set before
  // either shell is pointed at it.
  ASSERT_EQ(::chmod((dir.path() / "run").c_str(), 0700), 0);

  // Each app gets its own HOME, so their credential files stay apart, while both share one runtime
  // folder. The two variables set to nullopt are removed, so values from the machine running the
  // test do not leak in.
  const auto app_env = [&](const char* home) {
    auto env = testing::clean_launch_env();
    dir.write(std::string(home) + "/.keep", "");
    env["HOME"] = (dir.path() / home).string();
    env["XDG_RUNTIME_DIR"] = (dir.path() / "run").string();
    env["MORVA_CREDENTIAL_STORE"] = "file";
    env["MORVA_KYX_ISSUER"] = issuer.origin();
    env["MORVA_WINDOW_WIDTH"] = "320";
    env["MORVA_WINDOW_HEIGHT"] = "240";
    env["ZUNO_VANTREL_ID_PATH"] = std::nullopt;
    env["MORVA_BROKER_ALLOW_UNSIGNED_CALLERS"] = std::nullopt;
    return env;
  };
  auto identity_env = app_env("home-id");
  // Only the identity app gets this setting, since it is the one whose broker is called.
  identity_env["MORVA_BROKER_ALLOW_UNSIGNED_CALLERS"] = "1";
  ChildProcess identity(SHELL_EXE_FOR_SIGN_IN, {(dir.path() / "id").string()}, identity_env);
  // The consumer is started only after the identity app has signed in, because its login goes
  // through that app's broker.
  ASSERT_TRUE(wait_for_line(identity, "[js:info] identity subject=user-1\n", 60s)) << identity.err_so_far();

  ChildProcess consumer(SHELL_EXE_FOR_SIGN_IN, {(dir.path() / "notes").string()}, app_env("home-notes"));
  ASSERT_TRUE(wait_for_line(consumer, "[js:info] consumer subject=user-1\n", 60s))
      << consumer.err_so_far() << "\n--- identity app ---\n" << identity.err_so_far();
  ASSERT_TRUE(identity.running()) << identity.err_so_far();

  // The broker's authorisation came first; the consumer then redeemed the code with its own verifier, which the
  // issuer checked against the challenge the broker passed on.
  std::vector<std::string> order;
  // Only these two paths are recorded, in the order of the issuer's log. The authorize call has a
  // JSON body, while the token call is form-encoded.
  for (const Json& request : issuer.log()) {
    if (request["path"] == "/api/broker/authorize") order.push_back("authorize " + request["json"]["clientId"].get<std::string>());
    if (request["path"] == "/token") order.push_back("token " + request["form"]["client_id"].get<std::string>());
  }
  // The first entry is the identity app redeeming the code of its own password sign-in. Comparing
  // the whole list also rules out extra token calls.
  EXPECT_EQ(order, (std::vector<std::string>{"token vantrel-id", "authorize notes", "token notes"}));
}

}  // namespace
}  // namespace zuno::shell
