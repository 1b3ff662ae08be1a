// The window's part of an in-window sign-in: a navigation that reaches a registered redirect URI is handed to the
// sign-in host whose authorization request the window was following.
#pragma once

#include <functional>
#include <memory>

#include "morva-scene/page/navigation/sign_in_completion.h"

namespace morva::host {

[[nodiscard]] std::shared_ptr<scene::SignInServices> host_sign_in_services();

// The identity broker's part of those services, installed when the broker serves in this process: the decision
// on a parked request, and the bookkeeping after every decision. Without them every request is unavailable.
struct DesktopBrokerHooks {
  std::function<scene::CodeResponse(const scene::BrokerRequest&)> authorize;
  std::function<void(const scene::BrokerRequest&, const scene::CodeResponse&)> after_decision;
};
void set_desktop_broker_hooks(DesktopBrokerHooks hooks);

}  // namespace morva::host
