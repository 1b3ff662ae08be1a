// SHA-256 digests as the view-package format writes them.
#pragma once

#include <string>
#include <string_view>

namespace morva::ir {

// SHA-256 (FIPS 180-4) of the bytes as 64 lower-case hexadecimal digits, high nibble first.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

}  // namespace morva::ir
