#include "morva-base/testing/xvfb_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace morva::base::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 15s;
constexpr auto kStopTimeout = 5s;
constexpr auto kPollInterval = 20ms;
// Display numbers tried, starting at a point that depends on the process so that tests running in
// parallel seldom race for the same number.
constexpr int kFirstDisplay = 100;
constexpr int kDisplayRange = 400;
constexpr int kAttempts = 40;

bool path_exists(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

// Reaps the child if it has exited; true while it is still running.
bool still_running(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

void stop_server(pid_t pid) {
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!still_running(pid)) return;
    std::this_thread::sleep_for(kPollInterval);
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Scales a channel read through an X visual mask to 0..255.
uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = (pixel & mask) >> shift;
  const unsigned long max = (1ul << bits) - 1;
  return static_cast<uint8_t>(bits == 8 ? value : value * 255 / max);
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The full path of a program on PATH (looked up before forking: the child may only make
// async-signal-safe calls).
std::string find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t begin = 0;
  while (begin <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', begin), dirs.size());
    const std::string candidate = dirs.substr(begin, end - begin) + "/" + program;
    if (end > begin && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    begin = end + 1;
  }
  return {};
}

// Starts the server with its output discarded. It gets SIGTERM when the thread that started it ends,
// so a test that crashes does not leave it running. It does not reset when its last client leaves: a test that
// closes one window and opens the next would otherwise meet a server in the middle of its reset.
pid_t spawn_server(const std::string& program, const std::string& display) {
  const char* argv[] = {program.c_str(), display.c_str(), "-screen", "0",   "1024x768x24",
                        "-nolisten",     "tcp",           "-noreset", nullptr};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(127);  // the parent is already gone
  const int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
  }
  ::execv(program.c_str(), const_cast<char* const*>(argv));
  ::_exit(127);
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
  if (const char* existing = std::getenv("DISPLAY"); existing != nullptr && *existing != '\0') return;
  const std::string program = find_on_path("Xvfb");
  if (program.empty()) {
    error_ = "Xvfb is not installed (Debian package xvfb)";
    return;
  }
  const int start = kFirstDisplay + static_cast<int>(::getpid() % kDisplayRange);
  for (int i = 0; i < kAttempts && error_.empty(); ++i) {
    const int number = kFirstDisplay + (start - kFirstDisplay + i) % kDisplayRange;
    if (try_start(program, number)) return;
  }
  if (error_.empty()) error_ = "Xvfb did not start on any free display number";
}

XvfbDisplay::~XvfbDisplay() {
  if (server_pid_ > 0) {
    stop_server(server_pid_);
    ::unsetenv("DISPLAY");
  }
}

bool XvfbDisplay::try_start(const std::string& program, int number) {
  const std::string display = ":" + std::to_string(number);
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  if (path_exists("/tmp/.X" + std::to_string(number) + "-lock") || path_exists(socket)) return false;

  const pid_t pid = spawn_server(program, display);
  if (pid < 0) {
    error_ = std::string("could not start Xvfb: ") + std::strerror(errno);
    return false;
  }

  // The server is ready once its socket exists; if it exits first, another server took the number.
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!still_running(pid)) return false;
    if (path_exists(socket)) {
      server_pid_ = pid;
      ::setenv("DISPLAY", display.c_str(), 1);
      return true;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  stop_server(pid);
  error_ = "Xvfb " + display + " did not create " + socket + " in time";
  return false;
}

std::optional<RgbImage> screenshot_rgb(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  // A window that vanished or is unmapped makes XGetImage fail with an X error; report that as
  // nothing instead of letting Xlib's default handler end the process.
  const auto previous_handler = XSetErrorHandler(ignore_x_errors);
  std::optional<RgbImage> result;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image != nullptr) {
      RgbImage out;
      out.width = attributes.width;
      out.height = attributes.height;
      out.rgb.reserve(static_cast<size_t>(out.width) * out.height * 3);
      for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
          const unsigned long pixel = XGetPixel(image, x, y);
          out.rgb.push_back(channel(pixel, image->red_mask));
          out.rgb.push_back(channel(pixel, image->green_mask));
          out.rgb.push_back(channel(pixel, image->blue_mask));
        }
      }
      XDestroyImage(image);
      result = std::move(out);
    }
  }
  XSync(display, False);
  XSetErrorHandler(previous_handler);
  XCloseDisplay(display);
  return result;
}

}  // namespace morva::base::testing
