// The host call bridge: the per-page context that the `__morva_host_call` native owns, and one call from module,
// method and argument text to the JSON envelope the script half reads.
//
// Envelope, compact, members in this order: {"ok":true,"value":V} or {"ok":false,"error":{"code":C,"message":M}}.
// Host errors never become script exceptions here; the host API script throws them.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "host-functions/app_profile.h"
#include "host-functions/host_error.h"
#include "morva-base/json/json.h"

namespace morva::host {

using HostResult = std::expected<base::json::Json, HostError>;
using GrantedCapabilities = std::set<std::string, std::less<>>;

// The signed-in session as the modules that call services on the user's behalf (events, MCP) see it.
class HostSession {
 public:
  virtual ~HostSession() = default;
  // The access token of the custodied session whose audiences hold `audience`; none when no session carries it.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, HostError> bearer_for_audience(
      std::string_view audience) = 0;
  // Renews the custodied tokens: true when renewed, false when the session ended and the user must sign in again.
  [[nodiscard]] virtual std::expected<bool, HostError> refresh_token_set() = 0;
};

// The state of a module built with the page, or why it could not be built. Modules not built yet keep both empty.
template <class State>
struct ModuleSlot {
  std::shared_ptr<State> state;
  std::optional<std::string> unavailable;
};

// What the later modules keep per page; each is defined with its module.
struct AuthHost;
struct AuthPageState;
struct McpAppState;
struct PasskeyHost;
struct HostVault;
struct FileModuleState;
struct ShellHost;
struct ProcessHost;
struct LocationState;
struct IntentState;
struct WebViewState;
struct SpeechState;
struct PushState;
struct ConsentState;
struct EventsState;

// Per page, single-threaded, owned by the `__morva_host_call` native and released with it.
struct HostCallContext {
  // Fixed for the page's life and shared read-only with the engine's own capability checks.
  std::shared_ptr<const GrantedCapabilities> granted = std::make_shared<GrantedCapabilities>();
  EnvMap env;
  std::shared_ptr<const HostAppProfile> profile = std::make_shared<HostAppProfile>();
  // The seam to the sign-in host, once one is built.
  std::shared_ptr<HostSession> session;

  ModuleSlot<AuthHost> auth;
  // The page's sign-in step in flight.
  std::shared_ptr<AuthPageState> auth_page;
  ModuleSlot<McpAppState> mcp;
  ModuleSlot<PasskeyHost> passkey;
  ModuleSlot<HostVault> vault;
  ModuleSlot<FileModuleState> fs;
  ModuleSlot<ShellHost> shell;
  ModuleSlot<ProcessHost> process;
  ModuleSlot<LocationState> location;
  ModuleSlot<IntentState> intent;
  ModuleSlot<WebViewState> webview;
  ModuleSlot<SpeechState> speech;
  ModuleSlot<PushState> push;
  ModuleSlot<ConsentState> consent;
  ModuleSlot<EventsState> events;

  [[nodiscard]] bool has_capability(std::string_view name) const { return granted->contains(name); }
};

// The envelope of a result, as above.
[[nodiscard]] std::string envelope_text(const HostResult& result);

// The whole argument text as one JSON value, or invalid_argument with the parser's message.
[[nodiscard]] HostResult parse_host_args(std::string_view args_text);

// A required text member: "missing string field: {name}" when it is missing or not a string.
[[nodiscard]] std::expected<std::string, HostError> string_field(const base::json::Json& args, std::string_view name);

}  // namespace morva::host
