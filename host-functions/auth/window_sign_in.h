// The window's part of an in-window sign-in: a navigation that reaches a registered redirect URI is handed to the
// sign-in host whose authorization request the window was following, and a completed sign-in of the identity app
// lets the broker's parked work go on.
#pragma once

#include <memory>

#include "morva-scene/page/navigation/sign_in_completion.h"

namespace morva::host {

[[nodiscard]] std::shared_ptr<scene::SignInServices> host_sign_in_services();

}  // namespace morva::host
