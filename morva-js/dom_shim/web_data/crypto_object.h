// Web data: URL, text codecs, Base64, blobs, crypto, structured clone and streams.
// The window's `crypto` object as the shim makes it: `randomUUID` and the global `__morva_random_byte` (what
// `getRandomValues` draws on), both from the system's secure generator (getrandom). The crypto script adds the
// rest and keeps these.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "morva-base/error.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// A version 4 UUID of these 16 bytes (RFC 9562): the version and variant bits set, lower-case hexadecimal in the
// 8-4-4-4-12 form.
[[nodiscard]] std::string uuid_v4_text(std::array<std::uint8_t, 16> bytes);

// Makes `crypto` (or takes the one there) with `randomUUID`, and registers `__morva_random_byte`.
[[nodiscard]] base::Result<void> install_crypto_natives(EngineRealm& realm);

}  // namespace morva::js
