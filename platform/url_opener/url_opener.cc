#include "platform/url_opener/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "morva-base/text.h"

extern char** environ;

namespace platform {

namespace {

// The scheme of a URL text: what comes before its first ":", in lower case; empty without one.
std::string url_scheme(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  return morva::base::ascii_lowercase(url.substr(0, colon));
}

}  // namespace

morva::base::Result<void> open_url_with_system_handler(std::string_view url) {
  std::string program = "xdg-open";
  std::string argument(url);
  std::vector<char*> argv{program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    return morva::base::fail("Unable to open URL: " + program + " could not be started: " + std::strerror(spawned));
  }
  // The handler usually hands the URL on and ends at once; it is reaped off the caller's thread all the same.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return {};
}

bool external_url_scheme_allowed(std::string_view url) {
  const std::string scheme = url_scheme(url);
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

morva::base::Result<void> open_external_url(std::string_view url) {
  if (!external_url_scheme_allowed(url)) {
    return morva::base::fail("Unable to open URL: scheme '" + url_scheme(url) + "' is not allowed");
  }
  return open_url_with_system_handler(url);
}

}  // namespace platform
