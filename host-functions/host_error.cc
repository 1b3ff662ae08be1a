#include "host-functions/host_error.h"

#include <nlohmann/json.hpp>

#include <array>

#include "morva-base/debug_form.h"
#include "morva-base/overloaded.h"
#include "morva-base/utf8.h"

namespace morva::host {

namespace {

constexpr std::array<std::string_view, std::variant_size_v<HostError::Variant>> kWireCodes = {
    "capability_denied", "invalid_argument", "unsupported_platform", "timeout",
    "io_error",          "operation_failed", "confirmation_required",
};

// An operating-system error as its own display shows it: the system's message and its number.
std::string io_source_text(const std::error_code& source) {
  return source.message() + " (os error " + std::to_string(source.value()) + ")";
}

}  // namespace

std::string_view HostError::wire_code() const {
  return kWireCodes[value_.index()];
}

std::string HostError::to_string() const {
  return std::visit(
      base::Overloaded{
          [](const CapabilityDenied& e) { return "capability '" + std::string(e.capability) + "' is not granted"; },
          [](const InvalidArgument& e) { return e.message; },
          [](const UnsupportedPlatform& e) { return std::string(e.operation) + " is unsupported on this platform"; },
          [](const Timeout& e) {
            return std::string(e.operation) + " timed out after " + std::to_string(e.timeout_ms) + " ms";
          },
          [](const Io& e) {
            return std::string(e.operation) + " failed for " + base::utf8_with_replacement(e.path.string()) + ": " +
                   io_source_text(e.source);
          },
          [](const OperationFailed& e) { return std::string(e.operation) + " failed: " + e.message; },
          [](const ConfirmationRequired& e) {
            return std::string(e.operation) + ": tool '" + e.tool + "' requires user confirmation";
          },
      },
      value_);
}

std::string HostError::debug_form() const {
  base::StringDebugSink sink;
  base::DebugWriter out(sink);
  std::visit(base::Overloaded{
                 [&](const CapabilityDenied& e) {
                   base::DebugRecord(out, "CapabilityDenied").field("capability", e.capability).finish();
                 },
                 [&](const InvalidArgument& e) {
                   base::DebugRecord(out, "InvalidArgument").field("message", e.message).finish();
                 },
                 [&](const UnsupportedPlatform& e) {
                   base::DebugRecord(out, "UnsupportedPlatform").field("operation", e.operation).finish();
                 },
                 [&](const Timeout& e) {
                   base::DebugRecord(out, "Timeout")
                       .field("operation", e.operation)
                       .field("timeout_ms", e.timeout_ms)
                       .finish();
                 },
                 [&](const Io& e) {
                   base::DebugRecord(out, "Io")
                       .field("operation", e.operation)
                       .field("path", base::utf8_with_replacement(e.path.string()))
                       .field("source", io_source_text(e.source))
                       .finish();
                 },
                 [&](const OperationFailed& e) {
                   base::DebugRecord(out, "OperationFailed")
                       .field("operation", e.operation)
                       .field("message", e.message)
                       .finish();
                 },
                 [&](const ConfirmationRequired& e) {
                   base::DebugRecord(out, "ConfirmationRequired")
                       .field("operation", e.operation)
                       .field("tool", e.tool)
                       .finish();
                 },
             },
             value_);
  return sink.text;
}

base::json::Json host_error_payload(const HostError& error) {
  base::json::Json payload = base::json::Json::object();
  payload["code"] = std::string(error.wire_code());
  payload["message"] = error.to_string();
  return payload;
}

}  // namespace morva::host
