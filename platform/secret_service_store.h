// The desktop's Secret Service (the freedesktop.org secrets interface on the session bus, through libsecret) as
// a credential store. Each secret is an item of the default collection with the schema
// "dev.morva.zuno.credential" and the attributes `service` and `account`; its secret is the value's bytes as
// "text/plain". Every call is given 30 s and then cancelled ("credential store did not answer within 30 s (is
// the keyring locked?)"), so a keyring that waits for an unlock prompt nobody sees never hangs a caller.
#pragma once

#include <chrono>
#include <memory>

#include "morva-base/error.h"
#include "platform/credential_store.h"

namespace platform {

// Whether a Secret Service answers a ping on the session bus within `timeout` (an activatable one is started).
[[nodiscard]] bool secret_service_answers(std::chrono::milliseconds timeout);

// The store; `call_timeout` bounds each call.
[[nodiscard]] morva::base::Result<std::shared_ptr<CredentialStore>> open_secret_service_store(
    std::chrono::milliseconds call_timeout = std::chrono::seconds(30));

}  // namespace platform
