/*
 * Writes minimal app folders for the tests to launch and lists the environment changes that keep
 * the caller's own launch settings away from the child.
 */
#include "zuno-shell/tests/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "morva-base/text.h"

extern char** environ;

namespace zuno::shell::testing {

namespace fs = std::filesystem;

// The markup goes into the head unescaped, and the returned folder is what a test passes to the
// shell.
fs::path write_app(const TempDir& dir, const std::string& relative, const std::string& head_markup) {
  dir.write(relative + "/index.html",
            "<!doctype html><html><head>" + head_markup + "</head><body><p>app</p></body></html>");
  dir.write(relative + "/zuno-package.json",
            R"({"appUniversalName":"test-app","nativeUrlScheme":"dev.example.test","productName":"Test App"})");
  return dir.path() / relative;
}

// A nullopt entry removes its variable; a test sets one by assigning a string over it. HOME is not
// covered.
std::map<std::string, std::optional<std::string>> clean_launch_env() {
  return {
      {"MORVA_ZUNO_DEV_URL", std::nullopt},  {"MORVA_ZUNO_DEV_MANIFEST", std::nullopt},
      {"MORVA_ZUNO_DEV_APP_ROOT", std::nullopt}, {"MORVA_ZUNO_APP_PATH", std::nullopt},
      {"MORVA_WINDOW_TITLE", std::nullopt},  {"MORVA_WINDOW_WIDTH", std::nullopt},
      {"MORVA_WINDOW_HEIGHT", std::nullopt},  {"MORVA_LOG", std::nullopt},
  };
}

}  // namespace zuno::shell::testing
