// Test support: environment variables set (or unset) for one scope, and restored as they were when it ends.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/env.h"

namespace morva::base::testing {

class ScopedEnv {
 public:
  // Each name with its value for the scope; nothing unsets it.
  ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
      saved_.emplace_back(name, env_raw(name));
      apply(name, value);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) apply(name, value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  static void apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      env_set(name, *value);
    } else {
      env_unset(name);
    }
  }

  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace morva::base::testing
