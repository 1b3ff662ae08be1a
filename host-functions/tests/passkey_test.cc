// host.passkey: the options and the checks that bind a ceremony to the identity issuer, the client data, the one
// ceremony slot of the process against a software authenticator, the page installation on a machine without a
// platform authenticator, and the script half over a recording bridge.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host-functions/dispatch.h"
#include "host-functions/install.h"
#include "host-functions/passkey/module.h"
#include "host-functions/tests/recording_bridge.h"
#include "host-functions/tests/software_authenticator.h"
#include "morva-base/base64url.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/url.h"
#include "morva-js/engine/v8/realm.h"
#include "platform/passkey/passkey_authenticator.h"

namespace morva::host {
namespace {

using base::json::Json;
using testing::SoftwareAuthenticator;

constexpr std::string_view kIssuer = "https://id.example";

std::string error_text(const HostError& error) { return error.to_string(); }

// Each change replaces a whole top-level member and is not merged into it: passing a user with
// only an id also removes its name. In the defaults, "AQID" decodes to the bytes 1, 2, 3 and
// "AAAA" to three zero bytes.
Json create_options(Json changes = Json::object()) {
  Json options = {{"rp", {{"name", "Vantrel"}}}, {"user", {{"id", "AQID"}, {"name", "ada"}}}, {"challenge", "AAAA"}};
  for (auto& [key, value] : changes.items()) options[key] = value;
  return options;
}

TEST(PasskeyOptionsTest, CreateOptionsAreNormalisedAgainstTheIssuer) {
  // The options name no rp id, so the host of the issuer supplies it.
  const PasskeyCreateRequest plain = read_create_options(create_options(), kIssuer).value();
  EXPECT_EQ(plain.rp_id, "id.example");
  EXPECT_EQ(plain.rp_name, "Vantrel");
  EXPECT_EQ(plain.origin, "https://id.example");
  EXPECT_EQ(plain.challenge, (PasskeyBytes{0, 0, 0}));
  EXPECT_EQ(plain.user_id, (PasskeyBytes{1, 2, 3}));
  EXPECT_EQ(plain.timeout_ms, 60000u);
  EXPECT_EQ(plain.user_verification, "preferred");

  // Zero and null both mean the default of 60000 ms. A large value is lowered to 120000, while a
  // short one such as 500 is kept and not raised.
  for (const auto& [timeout, expected] : std::vector<std::pair<Json, std::uint32_t>>{
           {0, 60000}, {500, 500}, {300000, 120000}, {nullptr, 60000}}) {
    EXPECT_EQ(read_create_options(create_options({{"timeout", timeout}}), kIssuer)->timeout_ms, expected) << timeout;
  }
  // The match is exact and case-sensitive. An unknown word is not an error; it falls back to
  // "preferred".
  for (const auto& [verification, expected] : std::vector<std::pair<std::string, std::string>>{
           {"required", "required"}, {"discouraged", "discouraged"}, {"REQUIRED", "preferred"}, {"always", "preferred"}}) {
    const Json options = create_options({{"authenticatorSelection", {{"userVerification", verification}}}});
    EXPECT_EQ(read_create_options(options, kIssuer)->user_verification, expected) << verification;
  }
  EXPECT_EQ(read_create_options(create_options({{"rp", Json::object()}}), kIssuer)->rp_name, "id.example");
  // A null list reads as an empty one.
  EXPECT_EQ(read_create_options(create_options({{"excludeCredentials", nullptr}}), kIssuer)->exclude_credentials.size(), 0u);
  // Unpadded "_w" carries 12 bits, 111111 and 110000. The first eight make the byte 0xFF and the
  // four left over are zero, so one byte comes out.
  EXPECT_EQ(read_create_options(create_options({{"excludeCredentials", Json::array({{{"id", "_w"}}})}}), kIssuer)
                ->exclude_credentials,
            std::vector<PasskeyBytes>{{0xFF}});
}

TEST(PasskeyOptionsTest, BadOptionsAreRefusedWithTheirReason) {
  struct Case {
    Json changes;
    std::string expected;  // the message, or its beginning when it ends with "…"
  };
  // "AQ==" is refused for its padding, since these fields take unpadded base64url. The
  // excludeCredentials entry fails because it has no id. In the last case the rp id is longer than
  // the page domain, so it cannot be a suffix of it.
  const std::vector<Case> cases = {
      {{{"user", {{"id", ""}}}}, "host.passkey.create requires a non-empty user.id"},
      {{{"user", {{"id", "AQ=="}}}}, "host.passkey user.id is not base64url: …"},
      {{{"excludeCredentials", Json::array({{{"type", "public-key"}}})}}, "host.passkey.create options are invalid: …"},
      {{{"challenge", ""}}, "host.passkey requires a non-empty challenge"},
      {{{"challenge", std::string(65537, 'A')}}, "host.passkey challenge is too long"},
      {{{"rp", {{"id", "ample.id.example"}}}},
       "host.passkey rpId 'ample.id.example' is not a registrable suffix of the page domain 'id.example'"},
  };
  for (const Case& test : cases) {
    const auto read = read_create_options(create_options(test.changes), kIssuer);
    ASSERT_FALSE(read) << test.changes;
    const std::string text = error_text(read.error());
    if (test.expected.ends_with("…")) {
      // The ellipsis takes three bytes in UTF-8, so its byte length is cut off rather than a
      // single char. What remains is the prefix the message must start with.
      EXPECT_TRUE(text.starts_with(test.expected.substr(0, test.expected.size() - std::string_view("…").size()))) << text;
    } else {
      EXPECT_EQ(text, test.expected);
    }
  }
  // The get reader reports a wrongly typed member under its own method name. Only the beginning is
  // compared, so the detail after it is not pinned.
  EXPECT_TRUE(error_text(read_get_options(Json{{"rpId", 5}, {"challenge", "AAAA"}}, kIssuer).error())
                  .starts_with("host.passkey.get options are invalid: "));
}

TEST(PasskeyOptionsTest, TheRelyingPartyIsTheIssuersHostOrARegistrableSuffix) {
  struct Case {
    std::string rp_id;
    std::string origin;
    std::string expected;  // the normalised rp id, or the refusal
  };
  const std::string kSuffix = "host.passkey refuses a public-suffix rpId — it would span every site under it";
  // Plain http passes only for localhost and names under it, and the port plays no part. Both
  // sides are lowercased and lose a trailing dot, and the rp id is trimmed, so " Example.COM. "
  // matches login.example.com. A suffix must begin at a label: "ample.com" ends the text
  // "example.com" but is no parent of it. "github.io" is a public suffix and refused, while
  // "x.github.io", one label below, is accepted. "..." has nothing left once its dots are gone.
  const std::vector<Case> cases = {
      {"a.localhost", "http://a.localhost", "a.localhost"},
      {"localhost", "http://localhost:8080", "localhost"},
      {"example.com", "http://example.com", "host.passkey requires an https page origin (or localhost)"},
      {"id.example.com", "HTTPS://Id.Example.COM.", "id.example.com"},
      {" Example.COM. ", "https://login.example.com", "example.com"},
      {"co.uk", "https://a.co.uk", kSuffix},
      {"uk", "https://a.uk", kSuffix},
      {"co.nz", "https://shop.co.nz", kSuffix},
      {"github.io", "https://x.github.io", kSuffix},
      {"x.github.io", "https://x.github.io", "x.github.io"},
      {"ample.com", "https://example.com", "host.passkey rpId 'ample.com' is not a registrable suffix of the page domain 'example.com'"},
      {"https://x", "https://x", "host.passkey rpId is a domain, not a URL (no scheme, port, or path)"},
      {"...", "https://example.com", "host.passkey requires a non-empty rpId"},
      {"x", "not a url", "host.passkey could not parse the page origin"},
  };
  for (const Case& test : cases) {
    const auto checked = check_passkey_rp_id(test.rp_id, test.origin);
    // std::get names the expected kind of error, so a refusal of another kind throws here and
    // fails the test even if its text is the same.
    const std::string got = checked ? *checked : std::get<HostError::InvalidArgument>(checked.error().value()).message;
    EXPECT_EQ(got, test.expected) << test.rp_id << " for " << test.origin;
  }
}

TEST(PasskeyClientDataTest, ClientDataIsCompactAndInItsOrder) {
  // The text is compared byte for byte, because the signature covers a digest of these exact
  // bytes. A reordered member or an added space would still parse to equal JSON but would change
  // the digest.
  const PasskeyBytes created = build_client_data_json("webauthn.create", {1, 2, 3}, "https://id.example");
  EXPECT_EQ(std::string(created.begin(), created.end()),
            R"({"type":"webauthn.create","challenge":"AQID","origin":"https://id.example","crossOrigin":false})");
  // These bytes separate the two alphabets: FB FF is "+/8=" in ordinary Base64 and "-_8" in
  // base64url, without padding.
  const PasskeyBytes got = build_client_data_json("webauthn.get", {0xFB, 0xFF}, "https://id.example");
  EXPECT_EQ(Json::parse(got.begin(), got.end())["challenge"], "-_8");
}

// Two pages of one process with passkeys on a software authenticator.
class PasskeyCeremonyTest : public ::testing::Test {
 protected:
  // The ceremony slot belongs to the process, not to a page, so a ceremony left over from an
  // earlier test could make the next begin fail as busy.
  void SetUp() override { reset_passkey_slot_for_testing(); }
  void TearDown() override {
    // A failed ASSERT can leave the test body while the authenticator is still held. Releasing it
    // first lets the waiting ceremony go on before the slot is cleared.
    authenticator_->release();
    reset_passkey_slot_for_testing();
  }

  HostResult call(PasskeyHost& page, PasskeyMethod method, const Json& args = Json::object()) {
    return run_passkey_method(page, method, args);
  }
  // A null answer means no outcome yet, so this polls up to 500 times at 10 ms, about five
  // seconds, instead of hanging. An error comes back as a JSON string, which lets a caller compare
  // a credential or a failure text through the same return value.
  Json poll_until_done(PasskeyHost& page) {
    for (int i = 0; i < 500; ++i) {
      HostResult answer = call(page, PasskeyMethod::Poll);
      if (!answer || !answer->is_null()) return answer ? *answer : Json(error_text(answer.error()));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Json("no outcome");
  }

  // Declaration order matters here: the platform is built from the authenticator, and both pages
  // from that one platform. The test keeps the authenticator pointer to hold, release and inspect
  // what the pages use.
  std::shared_ptr<SoftwareAuthenticator> authenticator_ = std::make_shared<SoftwareAuthenticator>();
  std::shared_ptr<PasskeyPlatform> platform_ = authenticator_passkey_platform(authenticator_);
  PasskeyHost page_{std::string(kIssuer), platform_};
  PasskeyHost other_page_{std::string(kIssuer), platform_};
};

PasskeyBytes decoded(const Json& text) { return base::decode_base64url(text.get<std::string>()).value(); }

TEST_F(PasskeyCeremonyTest, OneCeremonyAtATimeCollectedOnceByThePageThatBeganIt) {
  // Polling with no ceremony begun is not an error. It gives the same null as a ceremony that is
  // still running.
  EXPECT_EQ(call(page_, PasskeyMethod::Poll), Json(nullptr));
  EXPECT_EQ(call(page_, PasskeyMethod::IsAvailable), Json(true));
  // Holding the authenticator keeps the first ceremony unfinished, so the second begin is certain
  // to find the slot taken.
  authenticator_->hold();
  EXPECT_EQ(call(page_, PasskeyMethod::BeginCreate, {{"publicKey", create_options()}}), (Json{{"pending", true}}));
  // Begin answers before the authenticator has necessarily been reached. This waits up to about a
  // second for it to start, so the checks that follow see a ceremony that is really under way.
  for (int i = 0; i < 500 && authenticator_->started() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const HostResult second = call(other_page_, PasskeyMethod::BeginCreate, {{"publicKey", create_options()}});
  ASSERT_FALSE(second);
  EXPECT_EQ(error_text(second.error()), "host.passkey.windows failed: a passkey ceremony is already in front of the user");
  EXPECT_EQ(call(page_, PasskeyMethod::Poll), Json(nullptr)) << "still in front of the user";
  authenticator_->release();
  // However long the other page polls, the outcome waits for the page that began the ceremony.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(call(other_page_, PasskeyMethod::Poll), Json(nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  const Json created = poll_until_done(page_);
  std::vector<std::string> members;
  // The expected names are not in alphabetical order, so this also checks that the answer keeps
  // the order in which its members were written.
  for (const auto& [name, value] : created.items()) members.push_back(name);
  EXPECT_EQ(members, (std::vector<std::string>{"id", "rawId", "type", "authenticatorAttachment", "clientExtensionResults", "response"}));
  EXPECT_EQ(created["rawId"], created["id"]);
  EXPECT_EQ(created["authenticatorAttachment"], "platform");
  EXPECT_EQ(created["response"]["transports"], Json::array({"internal"}));
  // The client data travels as base64url text and has to be decoded before it can be parsed as
  // JSON.
  const PasskeyBytes client_data = decoded(created["response"]["clientDataJSON"]);
  EXPECT_EQ(Json::parse(client_data.begin(), client_data.end())["type"], "webauthn.create");
  EXPECT_EQ(authenticator_->last_create()->rp_id, "id.example");
  EXPECT_EQ(call(page_, PasskeyMethod::Poll), Json(nullptr)) << "collected once";
  EXPECT_EQ(authenticator_->started(), 1) << "the refused begin reached no authenticator";

  // The assertion is signed with the key just made, over the authenticator data and the client data's digest.
  const Json get = {{"publicKey", {{"challenge", "-_8"}, {"allowCredentials", Json::array({{{"id", created["id"]}}})}}}};
  EXPECT_EQ(call(page_, PasskeyMethod::BeginGet, get), (Json{{"pending", true}}));
  const Json asserted = poll_until_done(page_);
  ASSERT_TRUE(asserted.is_object()) << asserted;
  EXPECT_EQ(asserted["id"], created["id"]);
  EXPECT_EQ(asserted["response"]["userHandle"], "AQID");
  const PasskeyBytes get_data = decoded(asserted["response"]["clientDataJSON"]);
  EXPECT_EQ(Json::parse(get_data.begin(), get_data.end())["challenge"], "-_8");
  // The signed message is the raw authenticator data followed by the SHA-256 of the client data,
  // in that order. The digest is taken over the decoded bytes as received; parsing and writing the
  // JSON again could change them.
  PasskeyBytes signed_part = decoded(asserted["response"]["authenticatorData"]);
  const PasskeyBytes digest = testing::sha256_of(get_data);
  signed_part.insert(signed_part.end(), digest.begin(), digest.end());
  const PasskeyBytes attestation = decoded(created["response"]["attestationObject"]);
  EXPECT_TRUE(testing::verifies_with_attested_key(attestation, signed_part, decoded(asserted["response"]["signature"])));
  // Flipping one bit of the digest must make the check fail. Without this, a verifier that
  // accepted everything would pass the line above.
  signed_part.back() ^= 1;
  EXPECT_FALSE(testing::verifies_with_attested_key(attestation, signed_part, decoded(asserted["response"]["signature"])));
}

// An authenticator that answers without a user handle, or fails.
class ScriptedAuthenticator final : public platform::PasskeyAuthenticator {
 public:
  bool is_available() override { return true; }
  base::Result<platform::MadeCredential> make_credential(const platform::MakeCredentialRequest&) override {
    return base::fail("the user cancelled");
  }
  base::Result<platform::Assertion> get_assertion(const platform::GetAssertionRequest&) override {
    // The last list is left empty; it is the one that the poll reports as a null userHandle.
    return platform::Assertion{{7}, {1}, {2}, {}};
  }
};

TEST_F(PasskeyCeremonyTest, AnEmptyUserHandleIsNullAndAFailedCeremonyIsThePollsError) {
  PasskeyHost page{std::string(kIssuer), authenticator_passkey_platform(std::make_shared<ScriptedAuthenticator>())};
  // Each ceremony is polled to its end before the next one begins, because the pages share a
  // single slot.
  ASSERT_TRUE(call(page, PasskeyMethod::BeginGet, {{"publicKey", {{"challenge", "AAAA"}}}}));
  EXPECT_EQ(poll_until_done(page)["response"]["userHandle"], Json(nullptr));
  // Begin itself succeeds here. The authenticator fails only later, so the reason reaches the page
  // through the poll.
  ASSERT_TRUE(call(page, PasskeyMethod::BeginCreate, {{"publicKey", create_options()}}));
  EXPECT_EQ(poll_until_done(page), "host.passkey.create failed: the passkey ceremony failed (the user cancelled)");

  // Without platform support, asking for availability still gives a plain false; it is the attempt
  // to begin that fails.
  PasskeyHost none{std::string(kIssuer), unsupported_passkey_platform()};
  EXPECT_EQ(call(none, PasskeyMethod::IsAvailable), Json(false));
  EXPECT_EQ(error_text(call(none, PasskeyMethod::BeginCreate, {{"publicKey", create_options()}}).error()),
            "host.passkey.create is unsupported on this platform");
  // Options that are not an object are refused by begin itself, so there is nothing to poll for.
  EXPECT_EQ(error_text(call(page, PasskeyMethod::BeginCreate, {{"publicKey", 5}}).error()),
            "host.passkey requires a publicKey options object");
}

// A page of an app whose manifest lists passkeys, on this machine.
class PasskeyInstallTest : public ::testing::Test {
 protected:
  // The factory is global to the process. Clearing it keeps a software authenticator set by one
  // test from reaching the next.
  void TearDown() override { platform::set_passkey_authenticator_factory(nullptr); }

  // Writes a manifest at the app's root and a page under web/, then returns the page's file URL.
  // The client id is the only part that varies, and each call overwrites the manifest of the call
  // before.
  std::string app_page(std::string_view client_id) {
    app_.write("zuno-package.json", R"({"capabilities":["host.auth","host.passkey"],"auth":{"clientId":")" +
                                        std::string(client_id) + R"(","redirectUri":"dev.example.id://auth/callback"}})");
    return base::Url::from_file_path(app_.write("web/index.html", "<p>").string())->href();
  }

  base::testing::TempDir app_;
  base::testing::TempDir home_;
  // The variables are set from home_, so that directory must be declared first; destruction in
  // reverse order also ends this scope before the directory goes. The two development variables
  // are unset so that a value in the caller's shell cannot reach the test.
  base::testing::ScopedEnv env_{{"MORVA_ZUNO_DEV_URL", std::nullopt},     {"MORVA_ZUNO_DEV_MANIFEST", std::nullopt},
                                {"MORVA_KYX_ISSUER", std::string(kIssuer)}, {"MORVA_CREDENTIAL_STORE", "file"},
                                {"HOME", home_.path().string()}};
};

TEST_F(PasskeyInstallTest, WithoutAnAuthenticatorTheModuleIsWithdrawn) {
  const std::string url = app_page("vantrel-id");
  base::Result<js::ScriptEngine> engine = js::create_script_engine(js::page_security_origin(url, false));
  ASSERT_TRUE(engine);
  base::Result<scene::HostInstallResult> result = install_host_functions(*engine, url);
  ASSERT_TRUE(result) << result.error().one_line();
  // The set of grants is optional, so its presence is asserted before it is dereferenced. The
  // manifest does list host.passkey, which makes its absence from the grants a decision of the
  // install.
  ASSERT_TRUE(result->granted_capabilities);
  EXPECT_FALSE(result->granted_capabilities->contains("host.passkey"));
  // Script sees neither the module nor navigator.credentials, so a page can detect the lack of
  // support with typeof and need not catch a failed call.
  EXPECT_EQ(js::eval_to_string(*engine, "typeof host.passkey + ' ' + typeof navigator.credentials"),
            "undefined undefined");
  base::Result<PageHostState> state = build_host_call_context(url, {});
  ASSERT_TRUE(state);
  EXPECT_EQ(state->context->passkey.unavailable, "host.passkey has no platform authenticator on this platform");
  // Dispatching directly, without going through the script objects, shows that the native side
  // refuses too. Even isAvailable is denied instead of answering false, because the capability
  // itself is gone.
  const HostResult answer = dispatch_host_method(*state->context, "passkey", "isAvailable", "{}");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().wire_code(), "capability_denied");
}

TEST_F(PasskeyInstallTest, OnlyTheIdentityAppRunsCeremoniesOffTheIssuersOrigin) {
  // With an authenticator present for both apps, its absence cannot explain the refusal below;
  // only the client id differs.
  platform::set_passkey_authenticator_factory([] { return std::make_shared<SoftwareAuthenticator>(); });
  base::Result<PageHostState> identity = build_host_call_context(app_page("vantrel-id"), {});
  ASSERT_TRUE(identity);
  EXPECT_TRUE(identity->context->has_capability("host.passkey"));
  EXPECT_EQ(dispatch_host_method(*identity->context, "passkey", "isAvailable", "{}"), Json(true));

  // This call rewrites the manifest that the first page used, which is fine only because the first
  // context has already been built.
  base::Result<PageHostState> consumer = build_host_call_context(app_page("notes"), {});
  ASSERT_TRUE(consumer);
  EXPECT_FALSE(consumer->context->has_capability("host.passkey"));
  EXPECT_EQ(consumer->context->passkey.unavailable,
            "host.passkey refuses a page that is not the identity issuer's own origin");
}

// Timers are queued and run by hand: `flush()` runs the ones queued so far and gives their delays.
constexpr std::string_view kScriptPrelude =
    "globalThis.__timers = [];"
    "globalThis.setTimeout = (f, ms) => { __timers.push([f, ms]); return __timers.length; };"
    "globalThis.flush = () => { const due = __timers.splice(0); due.forEach(t => t[0]()); return due.map(t => t[1]).join(','); };"
    "globalThis.navigator = {};"
    // The bare engine has no Base64 of its own; the page's comes with the DOM bridge.
    "const __b64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';"
    "globalThis.btoa = (s) => { let out = ''; for (let i = 0; i < s.length; i += 3) {"
    "  const n = (s.charCodeAt(i) << 16) | ((s.charCodeAt(i + 1) || 0) << 8) | (s.charCodeAt(i + 2) || 0);"
    "  out += __b64[n >> 18] + __b64[(n >> 12) & 63] + (i + 1 < s.length ? __b64[(n >> 6) & 63] : '=') +"
    "         (i + 2 < s.length ? __b64[n & 63] : '='); } return out; };"
    "globalThis.atob = (t) => { t = t.replace(/=+$/, ''); let bits = 0, n = 0, out = '';"
    "  for (const c of t) { n = (n << 6) | __b64.indexOf(c); bits += 6;"
    "    if (bits >= 8) { bits -= 8; out += String.fromCharCode((n >> bits) & 255); } } return out; };";

class PasskeyScriptTest : public testing::RecordingBridgeTest {
 protected:
  // The prelude supplies the timers, navigator and Base64 functions that the bare engine lacks.
  // Its flush() empties the queue before running anything, so a timer set by a callback waits for
  // the next flush and each step can be checked by itself.
  void SetUp() override { install(R"(["host.passkey"])", std::string(kScriptPrelude)); }
};

TEST_F(PasskeyScriptTest, CredentialsCreateEncodesTheOptionsAndPollsUntilAnAnswer) {
  // The catch handler runs as a microtask, after the script has already produced its value. That
  // is why this call still gives an empty string and the message shows only in the next one.
  EXPECT_EQ(run("globalThis.why = ''; navigator.credentials.create({}).catch(e => { why = e.message; }); why"), "");
  EXPECT_EQ(run("why"), "publicKey options are required");
  // The missing publicKey is caught in script, so nothing crosses the bridge.
  EXPECT_TRUE(calls_.empty());

  int polls = 0;
  // Anything other than beginCreate counts as a poll. The first two get null and the third gets
  // the finished credential. The counter is captured by reference so that the test can read it at
  // the end.
  answer_ = [&](const testing::RecordedCall& call) -> std::string {
    if (call.method == "beginCreate") return R"({"ok":true,"value":{"pending":true}})";
    if (++polls < 3) return R"({"ok":true,"value":null})";
    return R"({"ok":true,"value":{"id":"AQID","rawId":"AQID","type":"public-key","authenticatorAttachment":"platform",)"
           R"("clientExtensionResults":{},"response":{"clientDataJSON":"e30","attestationObject":"oA","transports":["internal"]}}})";
  };
  // The challenge is a typed array and the user id a bare ArrayBuffer, so both forms of binary
  // input are covered. The result stays null until the promise resolves, which takes the flushes
  // below.
  run("globalThis.got = null; navigator.credentials.create({publicKey: {challenge: new Uint8Array([0xFB, 0xFF]),"
      " user: {id: new Uint8Array([1, 2, 3]).buffer, name: 'ada'}, rp: {}}}).then(c => {"
      " got = [c.id, new Uint8Array(c.rawId).join('.'), c.response.getTransports().join(), c.type].join(' '); });");
  // At least the begin and the first poll must be recorded by now; the assertion also guards the
  // indexing into the calls.
  ASSERT_GE(calls_.size(), 2u);
  const Json begun = Json::parse(calls_[0].args);
  EXPECT_EQ(calls_[0].method, "beginCreate");
  // The prelude's btoa gives "+/8=" for FB FF, so the script has to swap the alphabet and drop the
  // padding to send "-_8".
  EXPECT_EQ(begun["publicKey"]["challenge"], "-_8");
  EXPECT_EQ(begun["publicKey"]["user"]["id"], "AQID");
  // A poll at once, then one 120 ms after each empty answer.
  EXPECT_EQ(run("flush()"), "120");
  EXPECT_EQ(run("flush()"), "120");
  // The third poll brought the credential during the second flush, so no further timer was queued
  // and this flush finds nothing to run.
  EXPECT_EQ(run("flush()"), "");
  EXPECT_EQ(polls, 3);
  // The rawId text "AQID" has been turned back into a buffer holding 1, 2, 3, while id stays a
  // string. The transports are read through getTransports(), which the script must add to the
  // plain answer.
  EXPECT_EQ(run("got"), "AQID 1.2.3 internal public-key");
}

}  // namespace
}  // namespace morva::host
