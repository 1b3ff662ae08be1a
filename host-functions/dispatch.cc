/*
 * Routes a host call, given as module name, method name and argument text, to the function that
 * runs it. The kModules row of the module drives the shared steps in a fixed order: capability
 * check, module precondition, early parsing where the row asks for it, then method lookup. The
 * index found is cast to the module's method enum and handed on with the module's state from
 * HostCallContext. Auth leaves this path right after the module lookup. The order decides which
 * error a caller sees when several things are wrong at once.
 */
#include "host-functions/dispatch.h"

#include <nlohmann/json.hpp>

#include <array>
#include <span>

#include "host-functions/mcp/module.h"
#include "host-functions/modules/actions.h"
#include "host-functions/modules/consent/consent.h"
#include "host-functions/modules/env.h"
#include "host-functions/modules/events/events.h"
#include "host-functions/modules/fs/fs.h"
#include "host-functions/modules/intent/intent.h"
#include "host-functions/modules/location/location.h"
#include "host-functions/modules/path.h"
#include "host-functions/modules/process/process.h"
#include "host-functions/modules/push/push.h"
#include "host-functions/modules/shell/shell.h"
#include "host-functions/modules/speech/speech.h"
#include "host-functions/modules/webview/webview.h"
#include "host-functions/passkey/module.h"
#include "host-functions/vault/vault.h"

namespace morva::host {

namespace {

using base::json::Json;

enum class Module {
  Actions,
  Auth,
  Events,
  Location,
  Mcp,
  Passkey,
  Env,
  Vault,
  Fs,
  Path,
  Shell,
  Process,
  Intent,
  WebView,
  Push,
  Speech,
  Consent,
};

// How a module words an unknown method.
enum class UnknownMethodWording { Colon, Quoted };

struct ModuleEntry {
  std::string_view name;
  Module module;
  // "host." + name: the capability the switch checks, and the operation of the module's own failures.
  std::string_view capability;
  // False for auth and webview, whose calls pass through here without a capability check.
  bool gated = true;
  // The argument text is parsed before the method is looked at, so malformed text wins over an unknown method.
  bool parse_first = false;
  // Selects between two texts: for a method `foo`, Colon gives "unknown host.vault method: foo"
  // and Quoted gives "unknown host.location method 'foo'".
  UnknownMethodWording wording = UnknownMethodWording::Colon;
  // A position in this list becomes the module's method enum value by a plain cast, so names and
  // enumerators must stay in the same order. Auth's list is empty because its methods are not
  // looked up here.
  std::span<const std::string_view> methods;
};

// The order is that of PasskeyMethod: "poll" is found at index 3 and cast to the enumerator of
// value 3. Inserting a name without its enumerator at the same place would run the wrong method.
constexpr std::array<std::string_view, 4> kPasskeyMethods = {"isAvailable", "beginCreate", "beginGet", "poll"};
constexpr std::array<std::string_view, 4> kVaultMethods = {"get", "put", "delete", "listKeys"};

using enum UnknownMethodWording;

// In the order the switch tests the names.
constexpr std::array<ModuleEntry, 17> kModules = {{
    {"actions", Module::Actions, "host.actions", true, false, Colon, kActionsMethods},
    {"auth", Module::Auth, "host.auth", false, false, Colon, {}},
    {"events", Module::Events, "host.events", true, true, Colon, kEventsMethods},
    {"location", Module::Location, "host.location", true, true, Quoted, kLocationMethods},
    {"mcp", Module::Mcp, "host.mcp", true, true, Colon, kMcpMethods},
    {"passkey", Module::Passkey, "host.passkey", true, true, Quoted, kPasskeyMethods},
    {"env", Module::Env, "host.env", true, true, Colon, kEnvMethods},
    {"vault", Module::Vault, "host.vault", true, true, Colon, kVaultMethods},
    {"fs", Module::Fs, "host.fs", true, true, Colon, kFsMethods},
    {"path", Module::Path, "host.path", true, true, Colon, kPathMethods},
    {"shell", Module::Shell, "host.shell", true, false, Colon, kShellMethods},
    {"process", Module::Process, "host.process", true, false, Colon, kProcessMethods},
    {"intent", Module::Intent, "host.intent", true, false, Colon, kIntentMethods},
    {"webview", Module::WebView, "host.webview", false, false, Colon, kWebViewMethods},
    {"push", Module::Push, "host.push", true, false, Colon, kPushMethods},
    {"speech", Module::Speech, "host.speech", true, true, Colon, kSpeechMethods},
    {"consent", Module::Consent, "host.consent", true, false, Colon, kConsentMethods},
}};

constexpr std::string_view kNoPlatformAuthenticator = "host.passkey has no platform authenticator on this platform";

HostResult invalid(std::string message) { return std::unexpected(HostError::invalid_argument(std::move(message))); }

// Module preconditions that hold for every method.
std::optional<HostError> module_precondition(const HostCallContext& context, const ModuleEntry& entry) {
  switch (entry.module) {
    case Module::Mcp:
      // Fails early only when a reason is recorded. With neither state nor reason the call goes
      // on, so malformed arguments or an unknown method are reported before the general "not
      // available" answer in the dispatch switch.
      if (!context.mcp.state && context.mcp.unavailable) {
        return HostError::operation_failed(entry.capability, *context.mcp.unavailable);
      }
      return std::nullopt;
    case Module::Shell:
      if (!context.shell.state) return HostError::operation_failed(entry.capability, "host.shell requires a file-backed app root");
      return std::nullopt;
    case Module::Process:
      if (!context.process.state) {
        return HostError::operation_failed(entry.capability, "host.process requires a file-backed app root");
      }
      return std::nullopt;
    case Module::Passkey:
      if (!context.passkey.state) {
        // Reported as an invalid argument, unlike the operation failures of the other modules
        // here; the context's own reason wins over the fixed text.
        return HostError::invalid_argument(context.passkey.unavailable.value_or(std::string(kNoPlatformAuthenticator)));
      }
      return std::nullopt;
    // Vault, location and consent also need state, but theirs is checked only once the method is
    // known.
    default:
      return std::nullopt;
  }
}

std::optional<std::size_t> method_index(const ModuleEntry& entry, std::string_view method) {
  for (std::size_t i = 0; i < entry.methods.size(); ++i) {
    if (entry.methods[i] == method) return i;
  }
  return std::nullopt;
}

std::string unknown_method_text(const ModuleEntry& entry, std::string_view method) {
  if (entry.wording == Quoted) return "unknown host." + std::string(entry.name) + " method '" + std::string(method) + "'";
  return "unknown host." + std::string(entry.name) + " method: " + std::string(method);
}

}  // namespace

// For "host.vault" the text reads "host.vault is not available in this build".
HostError module_not_available(std::string_view operation) {
  return HostError::operation_failed(operation, std::string(operation) + " is not available in this build");
}

HostResult dispatch_host_method(HostCallContext& context, std::string_view module, std::string_view method,
                                std::string_view args_text) {
  const ModuleEntry* entry = nullptr;
  for (const ModuleEntry& candidate : kModules) {
    if (candidate.name == module) {
      entry = &candidate;
      break;
    }
  }
  if (!entry) return invalid("unknown host module: " + std::string(module));
  // Auth gets the raw text and must do its own method lookup, parsing and checks, since none of
  // the steps below run for it.
  if (entry->module == Module::Auth) return dispatch_auth_method(context, method, args_text);
  // Comes before the precondition, so a caller without the capability gets the denial and not the
  // state of the module.
  if (entry->gated && !context.has_capability(entry->capability)) {
    return std::unexpected(HostError::CapabilityDenied{entry->capability});
  }
  if (std::optional<HostError> unmet = module_precondition(context, *entry)) return std::unexpected(std::move(*unmet));

  // Filled only for rows with `parse_first`. Each case below that reads `*args` relies on its row
  // having that flag; clearing it would dereference an empty optional. The other cases pass
  // `args_text` on unparsed.
  std::optional<Json> args;
  if (entry->parse_first) {
    HostResult parsed = parse_host_args(args_text);
    if (!parsed) return parsed;
    args = std::move(*parsed);
  }
  const std::optional<std::size_t> index = method_index(*entry, method);
  // For vault, malformed text has already returned by now; for shell, an unknown method is refused
  // here without its text being parsed.
  if (!index) return invalid(unknown_method_text(*entry, method));

  switch (entry->module) {
    case Module::Actions:
      return run_actions_method(static_cast<ActionsMethod>(*index), args_text);
    case Module::Env:
      return run_env_method(context.env, static_cast<EnvMethod>(*index), *args);
    case Module::Path:
      return run_path_method(static_cast<PathMethod>(*index), *args);
    case Module::Vault:
      if (!context.vault.state) return std::unexpected(module_not_available(entry->capability));
      return run_vault_method(*context.vault.state, static_cast<VaultMethod>(*index), *args);
    case Module::Fs:
      // Created by the first fs call with a known method and kept in the context, so later calls
      // through the same context share it.
      if (!context.fs.state) context.fs.state = std::make_shared<FileModuleState>();
      return run_fs_method(*context.fs.state, static_cast<FsMethod>(*index), *args);
    case Module::Shell:
      // The dereference relies on module_precondition having refused a null shell state; process
      // and passkey are covered the same way.
      return run_shell_method(*context.shell.state, static_cast<ShellMethod>(*index), args_text);
    case Module::Process:
      return run_process_method(context.process.state, static_cast<ProcessMethod>(*index), args_text);
    case Module::Consent:
      if (!context.consent.state) return std::unexpected(module_not_available(entry->capability));
      return run_consent_method(*context.consent.state, static_cast<ConsentMethod>(*index), args_text);
    case Module::Intent:
      return run_intent_method(context, static_cast<IntentMethod>(*index), args_text);
    case Module::Events:
      return run_events_method(context, static_cast<EventsMethod>(*index), *args);
    case Module::Location:
      if (!context.location.state) return std::unexpected(module_not_available(entry->capability));
      return run_location_method(*context.location.state, static_cast<LocationMethod>(*index), *args);
    case Module::Mcp:
      if (!context.mcp.state) return std::unexpected(module_not_available(entry->capability));
      return run_mcp_method(context, static_cast<McpMethod>(*index), *args);
    case Module::Speech:
      return run_speech_method(static_cast<SpeechMethod>(*index), *args);
    case Module::Push:
      return run_push_method(static_cast<PushMethod>(*index), args_text);
    case Module::WebView:
      return run_webview_method(static_cast<WebViewMethod>(*index), args_text);
    case Module::Passkey:
      return run_passkey_method(*context.passkey.state, static_cast<PasskeyMethod>(*index), *args);
    default:
      // Reached only if a module is added to the table without a case here, as auth has already
      // returned and the rest are handled above.
      return std::unexpected(module_not_available(entry->capability));
  }
}

std::string host_call_envelope(HostCallContext& context, std::string_view module, std::string_view method,
                               std::string_view args_text) {
  // Success and failure both go into the envelope, so the caller gets text either way.
  return envelope_text(dispatch_host_method(context, module, method, args_text));
}

}  // namespace morva::host
