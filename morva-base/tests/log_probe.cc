// Configures the levelled log from the environment as the shell does, then writes "probe" at levels trace, debug,
// warn and error to each logger named on the command line, in order.
#include <spdlog/logger.h>

#include "morva-base/log.h"

int main(int argc, char** argv) {
  morva::base::init_logging();
  for (int i = 1; i < argc; ++i) {
    spdlog::logger& log = morva::base::logger(argv[i]);
    log.trace("probe");
    log.debug("probe");
    log.warn("probe");
    log.error("probe");
  }
  return 0;
}
