// The one error of every host method: a stable wire code for scripts and a display text for people.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "morva-base/json/json.h"

namespace morva::host {

class HostError {
 public:
  // The variants, in the order of their wire codes.
  struct CapabilityDenied {
    std::string_view capability;
  };
  struct InvalidArgument {
    std::string message;
  };
  struct UnsupportedPlatform {
    std::string_view operation;
  };
  struct Timeout {
    std::string_view operation;
    std::uint64_t timeout_ms = 0;
  };
  struct Io {
    std::string_view operation;
    std::filesystem::path path;
    std::error_code source;
  };
  struct OperationFailed {
    std::string_view operation;
    std::string message;
  };
  struct ConfirmationRequired {
    std::string_view operation;
    std::string tool;
  };
  using Variant = std::variant<CapabilityDenied, InvalidArgument, UnsupportedPlatform, Timeout, Io, OperationFailed,
                               ConfirmationRequired>;

  template <class V>
    requires std::is_constructible_v<Variant, V&&>
  HostError(V&& value) : value_(std::forward<V>(value)) {}  // NOLINT: each variant converts implicitly

  [[nodiscard]] static HostError invalid_argument(std::string message) {
    return InvalidArgument{std::move(message)};
  }
  // `operation` is a fixed text that outlives the error.
  [[nodiscard]] static HostError operation_failed(std::string_view operation, std::string message) {
    return OperationFailed{operation, std::move(message)};
  }

  [[nodiscard]] const Variant& value() const { return value_; }
  // "capability_denied", "invalid_argument", ...
  [[nodiscard]] std::string_view wire_code() const;
  // What scripts see as the error's message.
  [[nodiscard]] std::string to_string() const;
  // The variant and its fields, for logs: `OperationFailed { operation: "host.mcp", message: "x" }`.
  [[nodiscard]] std::string debug_form() const;

  friend bool operator==(const HostError& a, const HostError& b) {
    return a.wire_code() == b.wire_code() && a.to_string() == b.to_string();
  }

 private:
  Variant value_;
};

// The error as the envelope carries it: {"code": ..., "message": ...}, in that order.
[[nodiscard]] base::json::Json host_error_payload(const HostError& error);

}  // namespace morva::host
