// The assistant's settings: the `lumo` section of the engine configuration file.
// Nothing acts on these values yet; they are read, completed with defaults and type-checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morva::config {

struct LumoLlmConfig {
  std::string provider = "anthropic";
  std::optional<std::string> model = "claude-3-5-sonnet-20241022";
  // The name of the environment variable that holds the provider's key; the file never holds a key.
  std::optional<std::string> api_key_env = "ANTHROPIC_API_KEY";
  std::optional<std::string> endpoint;
  std::optional<std::string> model_path;
  std::optional<std::string> tokenizer_path;
  std::optional<std::uint32_t> context_size;
  std::optional<std::uint32_t> max_tokens = 2048;
  std::optional<float> temperature = 0.7f;
  bool vision_enabled = true;

  friend bool operator==(const LumoLlmConfig&, const LumoLlmConfig&) = default;
};

struct LumoAutomationConfig {
  std::uint64_t typing_delay_ms = 50;
  std::uint64_t action_delay_ms = 500;
  std::uint64_t max_wait_timeout_ms = 30000;

  friend bool operator==(const LumoAutomationConfig&, const LumoAutomationConfig&) = default;
};

struct LumoPermissionsConfig {
  // Action names, free text.
  std::vector<std::string> require_approval_for = {"form_submit", "purchase", "delete", "navigate_external"};
  std::vector<std::string> auto_approve = {"click", "scroll", "read"};

  friend bool operator==(const LumoPermissionsConfig&, const LumoPermissionsConfig&) = default;
};

struct LumoMemoryConfig {
  std::size_t max_history_messages = 100;
  bool store_user_preferences = true;
  bool store_credentials = false;

  friend bool operator==(const LumoMemoryConfig&, const LumoMemoryConfig&) = default;
};

struct LumoPrivacyConfig {
  bool send_page_content = true;
  bool send_screenshots = false;
  bool send_form_data = false;
  bool anonymize_urls = true;

  friend bool operator==(const LumoPrivacyConfig&, const LumoPrivacyConfig&) = default;
};

struct LumoExtractionConfig {
  std::size_t max_results = 1000;
  std::string default_format = "json";

  friend bool operator==(const LumoExtractionConfig&, const LumoExtractionConfig&) = default;
};

struct LumoConfig {
  LumoLlmConfig llm;
  LumoAutomationConfig automation;
  LumoPermissionsConfig permissions;
  LumoMemoryConfig memory;
  LumoPrivacyConfig privacy;
  LumoExtractionConfig extraction;

  friend bool operator==(const LumoConfig&, const LumoConfig&) = default;
};

}  // namespace morva::config
