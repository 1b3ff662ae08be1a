// host.consent: the scopes of the app's systems of record the user consented to, kept in the app's registry.json
// beside its manifest. Capability "host.consent"; reached through the native bridge only.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 4> kConsentMethods = {"listDeclared", "listConsented", "grant", "revoke"};
enum class ConsentMethod { ListDeclared, ListConsented, Grant, Revoke };

// A scope the app declared, with the id of the MCP row whose scope family it belongs to.
struct ConsentEntry {
  std::string sor_id;
  std::string scope;
  friend bool operator==(const ConsentEntry&, const ConsentEntry&) = default;
};

using ConsentedScopes = std::set<std::string, std::less<>>;

// Asks the user (caption, text) and answers whether they said Yes.
using ConsentPrompter = std::function<bool(const std::string& caption, const std::string& text)>;

struct ConsentState {
  // Fixed for the page's life.
  std::vector<ConsentEntry> declared;
  // Where registry.json is written; none keeps changes in memory.
  std::optional<std::filesystem::path> consent_folder;
  // Shared with whoever else reads the page's consents.
  std::shared_ptr<ConsentedScopes> granted = std::make_shared<ConsentedScopes>();
  // Written as the registry's "capabilities" when no registry holds that member yet, so a first grant keeps what
  // the page was granted instead of taking every capability away at the next start.
  std::vector<std::string> page_capabilities;
  // Names the app in the question.
  std::string app_label = "This app";
  // Without one, new scopes are never granted: consent is the user's to give, not the app's.
  ConsentPrompter prompter;
};

// For each of the app's auth scopes in manifest order, one entry per MCP row of the scope's family.
[[nodiscard]] std::vector<ConsentEntry> declared_consents(const HostAppProfile& profile);

// The state of a page: scopes from its consent record, the user asked through a message box.
[[nodiscard]] ConsentState page_consent_state(const HostAppProfile& profile,
                                              std::optional<std::filesystem::path> consent_folder,
                                              const GrantedCapabilities& page_capabilities);

// The member "scopes" as texts, taken as they are.
[[nodiscard]] std::expected<std::vector<std::string>, HostError> consent_scopes_arg(const base::json::Json& args);

// Rewrites registry.json: the "capabilities" found there kept, the granted scopes in byte order. Failures are
// logged, never returned.
void persist_consent_registry(const ConsentState& state);

[[nodiscard]] HostResult run_consent_method(ConsentState& state, ConsentMethod method, std::string_view args_text);

}  // namespace morva::host
