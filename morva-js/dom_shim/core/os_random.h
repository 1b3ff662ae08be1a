// Bytes from the operating system's cryptographically secure random generator.
#pragma once

#include <cstdint>
#include <span>

namespace morva::js {

// Fills `out`; stops the program when the system cannot give random bytes.
void fill_os_random(std::span<std::uint8_t> out);

// One random byte (`crypto.getRandomValues`, `crypto.randomUUID`).
[[nodiscard]] std::uint8_t random_byte();

}  // namespace morva::js
