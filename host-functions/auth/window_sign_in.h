// The window's part of an in-window sign-in: a navigation that reaches a registered redirect URI is handed to the
// sign-in host whose authorization request the window was following.
#pragma once

#include <memory>

#include "morva-scene/page/navigation/sign_in_completion.h"

namespace morva::host {

[[nodiscard]] std::shared_ptr<scene::SignInServices> host_sign_in_services();

}  // namespace morva::host
