/*
 * Forwards to the base library's SHA-256, so both namespaces give equal digests.
 */
#include "morva-ir/sha256.h"

#include "morva-base/sha256.h"

namespace morva::ir {

std::string sha256_hex(std::string_view bytes) { return base::sha256_hex(bytes); }

}  // namespace morva::ir
