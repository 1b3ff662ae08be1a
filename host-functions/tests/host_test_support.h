// What the module tests share: a context granting named capabilities, and a session with a fixed bearer.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host-functions/host_call.h"

namespace morva::host::testing {

inline std::shared_ptr<HostCallContext> context_with(std::initializer_list<const char*> capabilities) {
  auto context = std::make_shared<HostCallContext>();
  auto granted = std::make_shared<GrantedCapabilities>();
  for (const char* name : capabilities) granted->insert(name);
  context->granted = granted;
  return context;
}

inline std::string error_of(const HostResult& result) {
  return result ? "<no error>" : result.error().to_string();
}

// Answers every audience with the same token (or none), and notes the audiences asked for.
class FakeSession final : public HostSession {
 public:
  explicit FakeSession(std::optional<std::string> token) : token_(std::move(token)) {}
  std::expected<std::optional<std::string>, HostError> bearer_for_audience(std::string_view audience) override {
    audiences.emplace_back(audience);
    return token_;
  }
  std::expected<bool, HostError> refresh_token_set() override { return true; }
  std::vector<std::string> audiences;

 private:
  std::optional<std::string> token_;
};

}  // namespace morva::host::testing
