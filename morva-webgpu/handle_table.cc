/*
 * Draws table identities from one atomic counter starting at 1, so concurrent callers get
 * different values.
 */
#include "morva-webgpu/handle_table.h"

#include <atomic>

namespace morva::webgpu {

uint64_t HandleTable::next_identity() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

}  // namespace morva::webgpu
