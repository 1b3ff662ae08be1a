/*
 * Tracks which of an app's declared scopes the user has consented to, in memory and in a registry
 * file. page_consent_state builds the state from the app's profile, and run_consent_method lists
 * it or changes it. A grant is filtered and put to the user, while a revoke takes effect without a
 * question. Either one updates state.granted first and then has persist_consent_registry write the
 * whole set, so the file follows the memory.
 */
#include "host-functions/modules/consent/consent.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <algorithm>
#include <map>

#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/private_files.h"
#include "morva-base/text.h"
#include "platform/message_box/message_box.h"

namespace morva::host {

namespace {

using base::json::Json;

constexpr std::string_view kRegistryFile = "registry.json";
constexpr const char* kPromptCaption = "Consent request";

spdlog::logger& log() { return base::logger("morva_scene::web_page_runtime::host_functions::consent"); }

Json string_array(const auto& texts) {
  Json array = Json::array();
  for (const std::string& text : texts) array.push_back(text);
  return array;
}

// The registry's own "capabilities", whatever its type, when the file reads as JSON and has the member.
std::optional<Json> kept_capabilities(const std::filesystem::path& path) {
  // An unreadable file, text that is not JSON, a root that is no object and a missing member all
  // give none, and the caller then falls back to the page's capabilities.
  base::Result<std::string> text = base::read_file_bytes(path.string());
  if (!text) return std::nullopt;
  base::Result<Json> registry = base::json::parse_json_text(*text);
  if (!registry || !registry->is_object()) return std::nullopt;
  auto it = registry->find("capabilities");
  if (it == registry->end()) return std::nullopt;
  return *it;
}

std::string prompt_text(const ConsentState& state, const std::vector<std::string>& scopes) {
  std::string text = state.app_label + " asks for your consent to these scopes:\n";
  for (const std::string& scope : scopes) text += "\n  " + scope;
  text += "\n\nAllow?";
  return text;
}

// Asks once for all the scopes that are declared, not yet granted and not repeated. With a and b
// declared, a granted and a, b, b, c requested, the prompt names b alone; c is dropped without an
// error.
HostResult grant(ConsentState& state, const std::vector<std::string>& requested) {
  // Holds views into the strings of state.declared, which must not change while this set is in
  // use.
  std::set<std::string_view> declared;
  for (const ConsentEntry& entry : state.declared) declared.insert(entry.scope);
  std::vector<std::string> fresh;
  for (const std::string& scope : requested) {
    if (!declared.contains(scope) || state.granted->contains(scope)) continue;
    if (std::find(fresh.begin(), fresh.end(), scope) == fresh.end()) fresh.push_back(scope);
  }
  // Nothing new asked for writes nothing: a registry written without the user's Yes would count, at the next start,
  // as the user's consent to everything the app declares.
  if (fresh.empty()) return Json(nullptr);
  // A missing prompter counts as a refusal. The answer is null for Yes and No alike, so a script
  // learns the result from ListConsented.
  if (!state.prompter || !state.prompter(kPromptCaption, prompt_text(state, fresh))) return Json(nullptr);
  // Must come before the write, which takes its scopes from state.granted.
  state.granted->insert(fresh.begin(), fresh.end());
  persist_consent_registry(state);
  return Json(nullptr);
}

}  // namespace

// Pairs each scope with the rows that use it, in the order of the profile's scopes and then by row
// name. If x and y are listed and rows m1 and m2 both use x, the result is m1 with x and m2 with
// x; y, used by no row, is left out.
std::vector<ConsentEntry> declared_consents(const HostAppProfile& profile) {
  const std::map<std::string, std::vector<std::string>> by_row = auth_scopes_by_mcp_row(profile);
  std::vector<ConsentEntry> declared;
  if (!profile.auth || !profile.auth->is_object()) return declared;
  auto scopes = profile.auth->find("scopes");
  if (scopes == profile.auth->end() || !scopes->is_array()) return declared;
  for (const Json& scope : *scopes) {
    if (!scope.is_string()) continue;
    const std::string& text = scope.get_ref<const std::string&>();
    for (const auto& [row, row_scopes] : by_row) {
      if (std::find(row_scopes.begin(), row_scopes.end(), text) != row_scopes.end()) declared.push_back({row, text});
    }
  }
  return declared;
}

ConsentState page_consent_state(const HostAppProfile& profile, std::optional<std::filesystem::path> consent_folder,
                                const GrantedCapabilities& page_capabilities) {
  ConsentState state;
  state.declared = declared_consents(profile);
  state.consent_folder = std::move(consent_folder);
  // Consent recorded earlier is loaded here, so those scopes are not asked for again.
  if (profile.consent_record) state.granted->insert(profile.consent_record->scopes.begin(), profile.consent_record->scopes.end());
  state.page_capabilities.assign(page_capabilities.begin(), page_capabilities.end());
  if (profile.name) {
    state.app_label = *profile.name;
  } else if (profile.app_id) {
    state.app_label = *profile.app_id;
  }
  state.prompter = [](const std::string& caption, const std::string& text) {
    // Consent takes an explicit Yes; whatever else the message box returns is a refusal.
    return platform::ask_yes_no(caption, text) == platform::MessageBoxAnswer::Yes;
  };
  return state;
}

// One item that is not a string fails the whole call, so no part of a list is acted on. An empty
// array passes and changes nothing.
std::expected<std::vector<std::string>, HostError> consent_scopes_arg(const Json& args) {
  auto scopes = args.is_object() ? args.find("scopes") : args.end();
  if (!args.is_object() || scopes == args.end() || !scopes->is_array()) {
    return std::unexpected(HostError::invalid_argument("host.consent requires a scopes array"));
  }
  std::vector<std::string> texts;
  for (const Json& item : *scopes) {
    if (!item.is_string()) return std::unexpected(HostError::invalid_argument("scopes must be strings"));
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

void persist_consent_registry(const ConsentState& state) {
  // Without a folder, grants and revokes last only as long as the state in memory.
  if (!state.consent_folder) return;
  const std::filesystem::path path = *state.consent_folder / kRegistryFile;
  Json registry = Json::object();
  // The file's own "capabilities" are carried over unchanged, while "scopes" is replaced by the
  // full current set.
  registry["capabilities"] = kept_capabilities(path).value_or(string_array(state.page_capabilities));
  registry["scopes"] = string_array(*state.granted);
  const std::string text = base::json::to_text(registry, 2);
  // A failed write is logged and not returned: the change stands in memory and the script still
  // gets its null.
  if (base::Result<void> written = base::write_file_atomically(path, text); !written) {
    log().warn("host.consent: failed to persist {}: {}", path.string(), written.error().one_line());
  }
}

HostResult run_consent_method(ConsentState& state, ConsentMethod method, std::string_view args_text) {
  switch (method) {
    case ConsentMethod::ListDeclared: {
      Json entries = Json::array();
      // The JSON library reads a list of pairs that each begin with a string as an object, so each
      // entry becomes an object with "sorId" and "scope".
      for (const ConsentEntry& entry : state.declared) entries.push_back({{"sorId", entry.sor_id}, {"scope", entry.scope}});
      return entries;
    }
    case ConsentMethod::ListConsented:
      return string_array(*state.granted);
    // Both fall out of the switch to share the argument reading below; the list methods return
    // without looking at args_text.
    case ConsentMethod::Grant:
    case ConsentMethod::Revoke:
      break;
  }
  HostResult args = parse_host_args(args_text);
  if (!args) return args;
  auto scopes = consent_scopes_arg(*args);
  if (!scopes) return std::unexpected(std::move(scopes.error()));
  if (method == ConsentMethod::Grant) return grant(state, *scopes);
  // Counts what was really erased: revoking a twice in one call adds 1 and then 0, which leads to
  // one write. Scopes that were not granted add 0 and cause no error.
  std::size_t removed = 0;
  for (const std::string& scope : *scopes) removed += state.granted->erase(scope);
  // As with grants: a revoke that changes nothing must not create a registry.
  if (removed > 0) persist_consent_registry(state);
  return Json(nullptr);
}

}  // namespace morva::host
