/*
 * Reads and changes the process-wide environment, copying each value out so that a later change
 * cannot alter a result already returned.
 */
#include "morva-base/env.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "morva-base/error.h"

namespace morva::base {

namespace {
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

// Only the view shrinks, so the result points into the caller's characters and must not outlive
// them.
std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::string> env_raw(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> env_trimmed(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Still a view of the environment's storage, hence the copy on return: " a " gives "a", "  "
  // gives nothing.
  std::string_view trimmed = trim_ascii(value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool env_present(const char* name) { return std::getenv(name) != nullptr; }

void env_set(const char* name, const std::string& value) {
  // The 1 replaces a value already set.
  if (::setenv(name, value.c_str(), 1) != 0) {
    invariant_failed(std::string("failed to set environment variable ") + name + " to " + value + ": " +
                     std::strerror(errno));
  }
}

void env_unset(const char* name) { ::unsetenv(name); }

}  // namespace morva::base
