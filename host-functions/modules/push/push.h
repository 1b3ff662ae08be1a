// host.push: warm real-time delivery. The app passes its per-device push client id and the runtime keeps one
// subscription to the assistant hub's event feed for it; each notification arrives as the link
// "lumo://push?sync=1" in the intent queue. Capability "host.push".
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 1> kPushMethods = {"connect"};
enum class PushMethod { Connect };

// What starts the process's hub feed for a client id (or keeps the running one). The feed installs it; until then
// "connect" answers that the feed is not available in this build.
using HubFeedStarter = std::function<void(const std::string& client_id)>;
void set_hub_feed_starter(HubFeedStarter starter);

[[nodiscard]] HostResult run_push_method(PushMethod method, std::string_view args_text);

}  // namespace morva::host
