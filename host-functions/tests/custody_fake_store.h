// Test support: a credential store in memory that records every call and fails the calls a test picks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/credential_store.h"

namespace morva::host::testing {

class RecordingStore final : public platform::CredentialStore {
 public:
  // "list s", "load s/k", "store s/k", "remove s/k", "clear s", in order.
  std::vector<std::string> calls;
  // Consulted with the call's text before it runs: true fails it with "store unavailable".
  std::function<bool(const std::string&)> fails = [](const std::string&) { return false; };
  // The entries as they stand, changed behind the recorder's back by tests.
  platform::MemoryCredentialStore held;

  base::Result<std::vector<std::string>> list(std::string_view service) override {
    if (record("list " + std::string(service))) return base::fail("store unavailable");
    return held.list(service);
  }
  base::Result<std::optional<std::string>> load(std::string_view service, std::string_view key) override {
    if (record("load " + entry(service, key))) return base::fail("store unavailable");
    return held.load(service, key);
  }
  base::Result<void> store(std::string_view service, std::string_view key, std::string_view value) override {
    if (record("store " + entry(service, key))) return base::fail("store unavailable");
    return held.store(service, key, value);
  }
  base::Result<bool> remove(std::string_view service, std::string_view key) override {
    if (record("remove " + entry(service, key))) return base::fail("store unavailable");
    return held.remove(service, key);
  }
  base::Result<std::size_t> clear(std::string_view service) override {
    if (record("clear " + std::string(service))) return base::fail("store unavailable");
    return held.clear(service);
  }

  // The calls whose text starts with `prefix`.
  [[nodiscard]] std::vector<std::string> calls_starting(std::string_view prefix) const {
    std::vector<std::string> picked;
    for (const std::string& call : calls) {
      if (call.starts_with(prefix)) picked.push_back(call);
    }
    return picked;
  }

 private:
  static std::string entry(std::string_view service, std::string_view key) {
    return std::string(service) + "/" + std::string(key);
  }
  bool record(std::string call) {
    calls.push_back(call);
    return fails(call);
  }
};

}  // namespace morva::host::testing
