// host.actions: the native half gates and checks requests; the page's agent host object (`__ZUNO_AGENT_HOST__`)
// lists and runs the actions. Capability "host.actions".
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 2> kActionsMethods = {"list", "invoke"};
enum class ActionsMethod { List, Invoke };

// The arguments of "invoke": an object by name, or an array of two to four elements in this order.
struct ActionInvokeRequest {
  std::string app_id;
  std::string action_name;
  std::string request_id;
  base::json::Json input;
};

// Reads the argument text (a member given twice is refused) and checks each member.
[[nodiscard]] std::expected<ActionInvokeRequest, HostError> read_action_invoke_request(std::string_view args_text);

[[nodiscard]] HostResult run_actions_method(ActionsMethod method, std::string_view args_text);

}  // namespace morva::host
