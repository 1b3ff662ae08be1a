// The module switch, through the whole bridge call: envelopes compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "host-functions/dispatch.h"
#include "host-functions/modules/shell/shell.h"
#include "host-functions/host_call.h"

namespace morva::host {
namespace {

// The envelope is spelled out as text, so the order of its members and the absence of spaces are
// part of what the tests hold fixed.
std::string denied(std::string_view module) {
  return R"({"ok":false,"error":{"code":"capability_denied","message":"capability 'host.)" + std::string(module) +
         R"(' is not granted"}})";
}

// The message goes in without JSON escaping, so it may hold no double quote or backslash.
std::string invalid(std::string_view message) {
  return R"({"ok":false,"error":{"code":"invalid_argument","message":")" + std::string(message) + R"("}})";
}

// Only the grants are set. The roots, the environment and the modules' states stay at their
// defaults, and a test adds the ones it needs.
HostCallContext context_granting(std::initializer_list<const char*> names) {
  HostCallContext context;
  context.granted = std::make_shared<const GrantedCapabilities>(names.begin(), names.end());
  return context;
}

TEST(HostDispatchTest, UnknownModulesAreNamedExactly) {
  // Module names are matched as they come, with neither case folding nor trimming. The name is
  // quoted back unchanged, so " fs" leaves two spaces after the colon.
  HostCallContext context = context_granting({"host.fs"});
  EXPECT_EQ(host_call_envelope(context, "nosuch", "get", "{}"), invalid("unknown host module: nosuch"));
  EXPECT_EQ(host_call_envelope(context, "Fs", "readTextFile", "{}"), invalid("unknown host module: Fs"));
  EXPECT_EQ(host_call_envelope(context, " fs", "readTextFile", "{}"), invalid("unknown host module:  fs"));
}

TEST(HostDispatchTest, EveryGatedModuleIsDeniedBeforeItsMethodIsLookedAt) {
  HostCallContext context;
  for (const char* module : {"actions", "auth", "events", "location", "mcp", "passkey", "env", "vault", "fs", "path",
                             "shell", "process", "intent", "push", "speech", "consent"}) {
    // The method does not exist and the arguments are broken JSON, so either would give another
    // error if it were looked at first. Getting the denial shows that the gate comes before both.
    EXPECT_EQ(host_call_envelope(context, module, "nosuch", "{"), denied(module)) << module;
  }
  // The web view needs no capability: it gets as far as its method.
  EXPECT_EQ(host_call_envelope(context, "webview", "nosuch", "{}"), invalid("unknown host.webview method: nosuch"));
  // A URL of nothing but spaces counts as empty.
  EXPECT_EQ(host_call_envelope(context, "webview", "open", R"({"url":"   "})"),
            invalid("host.webview.open requires a non-empty url"));
}

TEST(HostDispatchTest, MalformedArgumentsWinOverAnUnknownMethodWhereTheModuleParsesFirst) {
  HostCallContext context = context_granting({"host.env", "host.location", "host.shell"});
  // Both the arguments and the method are wrong, so the error tells which was checked first. The
  // rest of the message is the parser's own wording, so only the start of the envelope is
  // compared, together with the absence of the method error.
  const std::string parsed = host_call_envelope(context, "env", "nosuch", "{");
  EXPECT_TRUE(parsed.starts_with(R"({"ok":false,"error":{"code":"invalid_argument","message":")")) << parsed;
  EXPECT_EQ(parsed.find("unknown host.env method"), std::string::npos) << parsed;
  // "undefined" is not JSON either and has to fail in the same way, not pass for an empty object.
  EXPECT_EQ(host_call_envelope(context, "env", "nosuch", "undefined").find("unknown host.env method"),
            std::string::npos);
  // The same method with arguments that parse: now the method is what is wrong. This keeps the two
  // checks above from passing for some other reason.
  EXPECT_EQ(host_call_envelope(context, "env", "nosuch", "{}"), invalid("unknown host.env method: nosuch"));
  EXPECT_EQ(host_call_envelope(context, "location", "x", "{}"), invalid("unknown host.location method 'x'"));
  // host.shell reads its own arguments: the method is looked at first (after its file-backed root).
  EXPECT_EQ(host_call_envelope(context, "shell", "nosuch", "{"),
            R"({"ok":false,"error":{"code":"operation_failed","message":"host.shell failed: host.shell requires a file-backed app root"}})");
  // With a state in place the root check passes, and the unknown method is reported although the
  // arguments are still broken.
  context.shell.state = std::make_shared<ShellHost>();
  EXPECT_EQ(host_call_envelope(context, "shell", "nosuch", "{"), invalid("unknown host.shell method: nosuch"));
}

TEST(HostDispatchTest, ModulesOfLaterBuildsAnswerAfterTheirGate) {
  // Every module called here is granted, so the answers come from behind the gate. They differ in
  // kind: a module that cannot work in this build or without a root gives `operation_failed`,
  // while passkey gives `invalid_argument`.
  HostCallContext context = context_granting({"host.auth", "host.passkey", "host.vault", "host.process", "host.mcp"});
  EXPECT_EQ(host_call_envelope(context, "auth", "login", "{}"),
            R"({"ok":false,"error":{"code":"operation_failed","message":"host.auth failed: host.auth is not available in this build"}})");
  EXPECT_EQ(host_call_envelope(context, "passkey", "isAvailable", "{}"),
            invalid("host.passkey has no platform authenticator on this platform"));
  EXPECT_EQ(host_call_envelope(context, "vault", "get", R"({"key":"k"})"),
            R"({"ok":false,"error":{"code":"operation_failed","message":"host.vault failed: host.vault is not available in this build"}})");
  EXPECT_EQ(host_call_envelope(context, "process", "spawn", R"({"argv":["true"]})"),
            R"({"ok":false,"error":{"code":"operation_failed","message":"host.process failed: host.process requires a file-backed app root"}})");
  // A module whose state could not be built says why, before any method.
  context.mcp.unavailable = "host.mcp requires an `mcp` section";
  // The method is unknown too, yet the stored reason wins, so an app learns why the whole module
  // is out of use.
  EXPECT_EQ(host_call_envelope(context, "mcp", "nosuch", "{}"),
            R"({"ok":false,"error":{"code":"operation_failed","message":"host.mcp failed: host.mcp requires an `mcp` section"}})");
}

TEST(HostDispatchTest, ValuesComeBackInTheEnvelope) {
  // A name given twice and one that belongs to no module do no harm to the other grants.
  HostCallContext context = context_granting({"host.env", "host.env", "host.nosuch"});
  context.env = {{"A", "1"}};
  // A variable that is not set is a successful null. Leaving out the `key` argument, as in the
  // last call, is an error.
  EXPECT_EQ(host_call_envelope(context, "env", "get", R"({"key":"nothing"})"), R"({"ok":true,"value":null})");
  EXPECT_EQ(host_call_envelope(context, "env", "list", "{}"), R"({"ok":true,"value":{"A":"1"}})");
  EXPECT_EQ(host_call_envelope(context, "env", "get", "{}"), invalid("missing string field: key"));
}

}  // namespace
}  // namespace morva::host
