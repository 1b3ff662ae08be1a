/*
 * Draws bytes from the kernel with `getrandom`, asking again until the whole span is filled.
 */
#include "morva-js/dom_shim/core/os_random.h"

#include <sys/random.h>

#include <cerrno>

#include "morva-base/error.h"

namespace morva::js {

void fill_os_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // One call may give fewer bytes than asked for; the next continues behind them.
    const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      // A signal interrupted the call before it gave any byte.
      if (errno == EINTR) continue;
      base::invariant_failed("the system random generator failed");
    }
    done += static_cast<std::size_t>(got);
  }
}

std::uint8_t random_byte() {
  std::uint8_t byte = 0;
  fill_os_random(std::span(&byte, 1));
  return byte;
}

}  // namespace morva::js
