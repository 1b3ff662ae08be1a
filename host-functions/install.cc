/*
 * Turns a page URL into the host functions that page may call. build_host_call_context resolves
 * the URL to an app profile, computes the grants from it and fills one HostCallContext slot by
 * slot. install_host_functions then opens the vault, copies the grants to the engine, registers
 * the native and runs the scripts in the page's realm. The order of the slots matters: auth comes
 * before passkeys, which read it and may change the grants, and the profile moves into the context
 * once the steps that take the local copy are done. install_host_api_step hooks all this into page
 * construction.
 */
#include "host-functions/install.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

#include "host-functions/auth/auth_install.h"
#include "host-functions/auth/auth_module.h"
#include "host-functions/auth/sign_in_slots.h"
#include "host-functions/auth/window_sign_in.h"
#include "host-functions/broker/client.h"
#include "host-functions/broker/deep_links.h"
#include "host-functions/broker/pending_resume.h"
#include "host-functions/broker/server.h"
#include "host-functions/dev_manifest.h"
#include "host-functions/dispatch.h"
#include "host-functions/file_modules.h"
#include "host-functions/hub_feed/hub_feed.h"
#include "host-functions/mcp/module.h"
#include "host-functions/modules/consent/consent.h"
#include "host-functions/modules/env.h"
#include "host-functions/modules/location/source_location_host.h"
#include "host-functions/modules/push/push.h"
#include "host-functions/passkey/module.h"
#include "host-functions/scripts.h"
#include "host-functions/vault/vault.h"
#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/media/media_policy.h"
#include "morva-scene/page/runtime/host_install_hook.h"
#include "morva-scene/page/services/assistant_authorisation.h"
#include "morva-scene/push/assistant_api.h"

namespace morva::host {

namespace fs = std::filesystem;
using base::json::Json;

namespace {

// These variables describe a development session. The URL decides which page belongs to it; the
// manifest and app root variables are read here only after a page has matched that URL's origin.
constexpr const char* kDevUrlVar = "MORVA_ZUNO_DEV_URL";
constexpr const char* kDevManifestVar = "MORVA_ZUNO_DEV_MANIFEST";
constexpr const char* kDevAppRootVar = "MORVA_ZUNO_DEV_APP_ROOT";
constexpr std::string_view kPlatformName = "linux";

bool matches_dev_url_origin(const base::Url& page) {
  const std::optional<std::string> dev = base::env_trimmed(kDevUrlVar);
  if (!dev) return false;
  base::Result<base::Url> dev_url = base::Url::parse(*dev);
  return dev_url && page.origin().same_origin(dev_url->origin());
}

std::optional<fs::path> file_page_folder(const base::Url& page) {
  if (page.scheme() != "file") return std::nullopt;
  base::Result<std::string> path = page.to_file_path();
  if (!path) return std::nullopt;
  const fs::path file(*path);
  // The root path is its own parent in std::filesystem, so the second test keeps "/" from being
  // taken for a page inside the folder "/".
  if (!file.has_parent_path() || file.parent_path() == file) return std::nullopt;
  return file.parent_path();
}

// The folder host.fs, host.shell and host.process work in: in a development session the one the session names,
// else the folder of a page loaded from a file.
std::optional<fs::path> app_file_root_of(std::string_view page_url) {
  base::Result<base::Url> url = base::Url::parse(page_url);
  if (!url) return std::nullopt;
  if (matches_dev_url_origin(*url)) {
    const std::optional<std::string> root = base::env_trimmed(kDevAppRootVar);
    // A development page without a named root gets no folder at all; it does not go on to the file
    // page rule below.
    if (!root) return std::nullopt;
    return fs::path(*root);
  }
  return file_page_folder(*url);
}

// The folder whose registry.json the consent module rewrites: the one the record was read from, else the folder of
// the app's manifest.
fs::path consent_folder_of(const fs::path& page_folder) {
  // The error_code overload of exists returns false instead of throwing, so a folder that cannot
  // be looked into counts as one without the file.
  std::error_code error;
  const fs::path parent = page_folder.parent_path();
  // The parent is tried first: for the page folder /apps/x/dist with a registry.json both there
  // and in /apps/x, the result is /apps/x.
  if (fs::exists(parent / "registry.json", error)) return parent;
  if (fs::exists(page_folder / "registry.json", error)) return page_folder;
  if (fs::exists(parent / "zuno-package.json", error)) return parent;
  return page_folder;
}

// The folder is set only for a page loaded from a file whose manifest was found; a development
// page has a profile but no folder.
struct PageProfile {
  HostAppProfile profile;
  std::optional<fs::path> consent_folder;
};

// An empty PageProfile is the answer for an unparsable URL, a page without a folder and an app
// without a manifest, so none of these fails the page.
PageProfile page_profile(std::string_view page_url) {
  base::Result<base::Url> url = base::Url::parse(page_url);
  if (!url) return {};
  if (matches_dev_url_origin(*url)) {
    // When the manifest variable is unset, control goes on to the file lookup, which gives a
    // profile only if the development page is itself a file page.
    if (std::optional<std::string> path = base::env_trimmed(kDevManifestVar)) {
      base::Result<nlohmann::json> manifest = read_dev_manifest(*path);
      if (!manifest) {
        base::diag("zuno-dev", "manifest unreadable, granting nothing: " + manifest.error().one_line());
        // Stops here instead of trying the page's folder, so a broken development manifest is not
        // silently replaced by another one.
        return {};
      }
      return {host_app_from_manifest(Json(*manifest)), std::nullopt};
    }
  }
  const std::optional<fs::path> folder = file_page_folder(*url);
  if (!folder) return {};
  const std::optional<Json> manifest = find_app_manifest(*folder);
  if (!manifest) return {};
  HostAppProfile profile = host_app_from_manifest(*manifest);
  profile.consent_record = find_consent_record(*folder);
  return {std::move(profile), consent_folder_of(*folder)};
}

// Drops the script's value and passes on only its failure, which lets callers chain evaluations
// with MORVA_TRY.
base::Result<void> evaluate(js::ScriptEngine& engine, std::string_view name, std::string_view source) {
  MORVA_TRY(js::eval_builtin_script(engine.realm(), name, source));
  return {};
}

// Names are written as JSON text, so a quote or backslash in one stays inside its string literal.
// The single grant host.auth gives globalThis.__ZUNO_CAPABILITIES__ = ["host.auth"];
std::string capabilities_line(const GrantedCapabilities& granted) {
  Json names = Json::array();
  for (const std::string& name : granted) names.push_back(name);
  return "globalThis.__ZUNO_CAPABILITIES__ = " + base::json::to_text(names) + ";";
}

// Keeps an existing globalThis.morva object with its other properties and creates one only where
// there is none. The leading truth test is needed because typeof null is also 'object'.
std::string platform_line() {
  return "globalThis.morva = (globalThis.morva && typeof globalThis.morva === 'object') ? globalThis.morva : {}; "
         "globalThis.morva.platform = " +
         base::json::to_text(Json(std::string(kPlatformName))) + ";";
}

// Passkeys are bound to the identity issuer: the app's own, else that of the sign-in the window follows, else the
// broker's.
std::optional<std::string> passkey_issuer(const HostCallContext& context) {
  if (context.auth.state) return context.auth.state->config.issuer;
  if (const std::shared_ptr<AuthHost> following = peek_in_window_login()) return following->config.issuer;
  if (const std::optional<BrokerContext> broker = current_broker_context()) return broker->host->config.issuer;
  return std::nullopt;
}

// Grants "host.passkey" to a page that may run ceremonies and withdraws it from one that may not, keeping why.
void install_passkey_slot(HostCallContext& context, std::string_view page_url) {
  // Edits a copy, because the context holds its set as const. The last line of the function swaps
  // in a new set, so whoever kept the old pointer still sees the old grants.
  GrantedCapabilities granted = *context.granted;
  // Only the identity app itself runs ceremonies from any of its pages; another app that lists the capability
  // still needs a page of the issuer's own origin, or it could assert the user's identity account anywhere.
  const bool waived = granted.contains("host.passkey") && context.auth.state &&
                      context.auth.state->config.client_id == kIdentityAppClientId;
  std::expected<std::shared_ptr<PasskeyHost>, std::string> host =
      passkey_availability(waived ? std::string_view() : page_url, passkey_issuer(context), waived,
                           open_passkey_platform());
  if (host) {
    granted.insert("host.passkey");
    context.passkey.state = std::move(*host);
  } else {
    // The capability goes even if the manifest listed it, so the list given to the scripts and the
    // context's own check agree on the outcome.
    granted.erase("host.passkey");
    context.passkey.unavailable = std::move(host.error());
  }
  context.granted = std::make_shared<const GrantedCapabilities>(std::move(granted));
}

}  // namespace

// Slots that cannot be built mostly record a reason and leave the page alive; the environment map
// is the one step here whose error is returned.
base::Result<PageHostState> build_host_call_context(std::string_view page_url,
                                                    const std::vector<std::string>& runtime_granted) {
  auto [profile, consent_folder] = page_profile(page_url);
  // A consent registry decided the grants exactly when one was read.
  const bool registry_found = profile.consent_record.has_value();
  auto context = std::make_shared<HostCallContext>();
  context->granted = std::make_shared<const GrantedCapabilities>(granted_capabilities(profile, runtime_granted));
  std::expected<EnvMap, HostError> env = build_env_map(profile, page_url);
  if (!env) return base::fail(env.error().to_string());
  context->env = std::move(*env);
  // Has to happen before install_host_functions reads scene::lumo_api_base() for the assistant
  // rules. A profile without a base leaves the current override as it is.
  if (profile.lumo_api_base) scene::set_lumo_api_base_override(*profile.lumo_api_base);
  // Takes the grants as they stand before install_passkey_slot, so a change made there to
  // host.passkey is not part of this input.
  context->consent.state =
      std::make_shared<ConsentState>(page_consent_state(profile, std::move(consent_folder), *context->granted));
  context->location.state = std::make_shared<LocationState>();
  context->location.state->backend = open_location_host();
  if (context->has_capability("host.auth")) {
    std::expected<std::shared_ptr<AuthHost>, std::string> host = build_page_auth_host(profile, page_url);
    // One AuthHost serves both as the auth state and as the page's session. On failure both stay
    // unset and the reason is kept, while auth_page is created either way.
    if (host) {
      context->auth.state = *host;
      context->session = *host;
    } else {
      context->auth.unavailable = std::move(host.error());
    }
    context->auth_page = new_auth_page_state();
  }
  // Must follow the auth block: both the waiver and the issuer lookup read context.auth.state
  // first.
  install_passkey_slot(*context, page_url);
  // The local profile is moved from here on; later steps have to read context->profile.
  context->profile = std::make_shared<const HostAppProfile>(std::move(profile));
  install_mcp_slot(*context, page_url);
  std::optional<fs::path> app_root = app_file_root_of(page_url);
  std::shared_ptr<scene::ChildProcessRegistry> children = build_file_modules(*context, page_url, app_root);
  return PageHostState{std::move(context), registry_found, std::move(app_root), std::move(children)};
}

base::Result<scene::HostInstallResult> install_host_functions(js::ScriptEngine& engine, std::string_view page_url,
                                                              const std::vector<std::string>& runtime_granted) {
  MORVA_TRY_ASSIGN(PageHostState state, build_host_call_context(page_url, runtime_granted));
  const std::shared_ptr<HostCallContext> context = state.context;
  // The vault is opened whatever the grants; a store that cannot be had leaves the page without host functions.
  HostExpected<std::shared_ptr<HostVault>> vault =
      open_vault_store(vault_keychain_service(page_url, *context->profile));
  if (!vault) return base::fail(vault.error().to_string());
  context->vault.state = std::move(*vault);
  {
    // Other natives (the asset fetch of the `morva` namespace) consult the engine's copy of the grants.
    auto capabilities = engine.capabilities.borrow_mut();
    // Cleared before it is filled, so grants left in the engine from before do not add to this
    // page's. The surrounding block ends the borrow before any script runs.
    capabilities->clear();
    capabilities->insert(context->granted->begin(), context->granted->end());
  }

  // The closure holds the context by shared pointer, which keeps it alive for as long as the
  // native exists, long after this function has returned. Registered before the scripts, since the
  // host API is built on top of it.
  MORVA_TRY(js::register_global_fn(engine.realm(), "__morva_host_call",
                                   [context](const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
                                     return js::ScriptValue::string(host_call_envelope(
                                         *context, js::native_arg_string(args, 0), js::native_arg_string(args, 1),
                                         js::native_arg_string(args, 2)));
                                   }));
  // The globals are set before the API sections run, and the first script that fails ends the
  // installation.
  MORVA_TRY(evaluate(engine, "morva:host-capabilities", capabilities_line(*context->granted)));
  MORVA_TRY(evaluate(engine, "morva:host-platform", platform_line()));
  for (const HostApiSection& section : host_api_sections()) MORVA_TRY(evaluate(engine, section.name, section.source));

  // The identity app serves the device's identity broker, once per process.
  if (context->has_capability("host.broker")) {
    // Read once and used for the setter, the server and the early request, so all of them work
    // with the same value.
    const bool unsigned_permitted = broker_unsigned_callers();
    set_broker_url_scheme(context->profile->native_url_scheme);
    set_broker_unsigned_callers(unsigned_permitted);
    if (context->auth.state) {
      start_broker_server(context->auth.state, unsigned_permitted);
      answer_early_flip_request({context->auth.state, unsigned_permitted});
    } else {
      // Not fatal: the page keeps its other host functions.
      base::write_stderr_line("host.broker was granted but no auth host was built; the broker endpoint is not serving");
    }
  }

  scene::HostInstallResult result;
  base::Result<base::Url> url = base::Url::parse(page_url);
  // The app's own pages reach the assistant API with the signed-in user's token for its audience.
  if (context->auth.state && url) {
    // The fetch rule holds the host weakly, so it does not prolong the host's life. Once the host
    // is gone the rule yields no token, which is distinct from the error returned when fetching a
    // bearer fails.
    std::weak_ptr<AuthHost> weak = context->auth.state;
    scene::install_assistant_fetch_rules(
        url->origin().serialize(), scene::lumo_api_base().value_or(""),
        [weak](std::string_view audience) -> base::Result<std::optional<std::string>> {
          const std::shared_ptr<AuthHost> host = weak.lock();
          if (!host) return std::optional<std::string>();
          std::expected<std::optional<std::string>, HostError> bearer = host->bearer_for_audience(audience);
          if (!bearer) return base::fail(bearer.error().to_string());
          return *bearer;
        });
  }
  result.host_origin = js::page_host_origin(page_url).value_or("");
  // A URL that did not parse leaves this false.
  result.trusted_app_origin =
      url && (url->scheme() == "file" || url->scheme() == "zuno-asset" || matches_dev_url_origin(*url));
  result.camera_granted = context->has_capability("media.camera.capture");
  result.microphone_granted = context->has_capability("media.microphone.capture");
  if (context->profile->consent_record) result.consented_scopes = context->profile->consent_record->scopes;
  result.agent_ui_enabled = context->profile->agent_ui_enabled;
  // Copied after the passkey step, so it matches what the scripts were given.
  result.granted_capabilities = js::CapabilitySet(context->granted->begin(), context->granted->end());
  result.registry_found = state.registry_found;
  result.app_file_root = state.app_file_root;
  result.child_processes = state.child_processes;
  return result;
}

void install_host_api_step() {
  scene::install_sign_in_services(host_sign_in_services());
  set_broker_login_worker(broker_login_worker);
  set_identity_broker_hooks({broker_after_identity_sign_in, pending_consents});
  set_hub_feed_starter(start_hub_feed);
  // The lambda passes two arguments, so runtime_granted takes its empty default on this route:
  // such pages get no extra capabilities from the runtime.
  scene::install_host_install_step(
      [](js::ScriptEngine& engine, std::string_view page_url) { return install_host_functions(engine, page_url); });
}

}  // namespace morva::host
