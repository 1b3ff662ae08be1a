#include "host-functions/host_call.h"

#include <nlohmann/json.hpp>

#include "morva-base/json/text.h"

namespace morva::host {

std::string envelope_text(const HostResult& result) {
  // Written piece by piece: the value is serialised once, in place, with no copy into an envelope object.
  if (result) return R"({"ok":true,"value":)" + base::json::to_text(*result) + "}";
  return R"({"ok":false,"error":)" + base::json::to_text(host_error_payload(result.error())) + "}";
}

HostResult parse_host_args(std::string_view args_text) {
  base::Result<base::json::Json> parsed = base::json::parse_json_text(args_text);
  if (!parsed) return std::unexpected(HostError::invalid_argument(parsed.error().message()));
  return std::move(*parsed);
}

std::expected<std::string, HostError> string_field(const base::json::Json& args, std::string_view name) {
  if (args.is_object()) {
    auto it = args.find(name);
    if (it != args.end() && it->is_string()) return it->get<std::string>();
  }
  return std::unexpected(HostError::invalid_argument("missing string field: " + std::string(name)));
}

}  // namespace morva::host
