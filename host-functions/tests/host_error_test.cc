#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>

#include "host-functions/host_call.h"
#include "host-functions/host_error.h"

namespace morva::host {
namespace {

TEST(HostErrorTest, DisplaysEachVariantWithItsWireCode) {
  struct Case {
    HostError error;
    std::string_view code;
    std::string message;
  };
  const Case cases[] = {
      {HostError::CapabilityDenied{"host.process"}, "capability_denied", "capability 'host.process' is not granted"},
      {HostError::Timeout{"host.location", 0}, "timeout", "host.location timed out after 0 ms"},
      {HostError::operation_failed("host.events", "event request returned HTTP 404 "), "operation_failed",
       "host.events failed: event request returned HTTP 404 "},
      {HostError::invalid_argument(""), "invalid_argument", ""},
      {HostError::ConfirmationRequired{"host.mcp.toolsCall", "delete_all"}, "confirmation_required",
       "host.mcp.toolsCall: tool 'delete_all' requires user confirmation"},
      {HostError::UnsupportedPlatform{"host.speech"}, "unsupported_platform",
       "host.speech is unsupported on this platform"},
      {HostError::Io{"fs.root", "/no/such", std::error_code(ENOENT, std::generic_category())}, "io_error",
       "fs.root failed for /no/such: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.wire_code(), c.code) << c.message;
    EXPECT_EQ(c.error.to_string(), c.message);
  }
}

TEST(HostErrorTest, EnvelopesAreByteExact) {
  EXPECT_EQ(envelope_text(std::unexpected(HostError::CapabilityDenied{"host.process"})),
            R"({"ok":false,"error":{"code":"capability_denied","message":"capability 'host.process' is not granted"}})");
  EXPECT_EQ(envelope_text(base::json::Json(nullptr)), R"({"ok":true,"value":null})");
  // Ill-formed UTF-8 in a value never fails the envelope.
  EXPECT_EQ(envelope_text(base::json::Json(std::string("a\xff"))), "{\"ok\":true,\"value\":\"a\xEF\xBF\xBD\"}");
}

TEST(HostErrorTest, DebugFormNamesVariantAndFieldsOperationFirst) {
  EXPECT_EQ(HostError::operation_failed("host.mcp", "down").debug_form(),
            R"(OperationFailed { operation: "host.mcp", message: "down" })");
  EXPECT_EQ(HostError(HostError::Timeout{"host.location", 5}).debug_form(),
            R"(Timeout { operation: "host.location", timeout_ms: 5 })");
}

}  // namespace
}  // namespace morva::host
