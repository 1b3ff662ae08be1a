/*
 * Runs one program with its standard output on a pipe and gives back what it printed and how it
 * ended. It first drains the pipe until end of output or the deadline, then waits for the program
 * itself against the same deadline, so the time limit covers both steps together. A program that
 * overruns in either step is killed and reaped.
 */
#include "platform/program_output/program_output.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline for poll(): -1 without one, never below 0.
int poll_wait(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  // Rounded up so that 0.4 ms left gives 1, not a 0 that would make the read loop spin.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  // Longer waits are cut to a minute, which also keeps the value within int: with five minutes
  // left, poll returns 0 after 60 s and the caller's loop waits again.
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// The program's wait status once it ended; none when it cannot be waited for (already reaped).
std::optional<int> wait_blocking(pid_t pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return status;
    if (errno != EINTR) return std::nullopt;
  }
}

struct Reaped {
  bool running = false;  // still running at the deadline
  std::optional<int> status;
};

// Waits for the program's end until the deadline.
Reaped reap_by(pid_t pid, Clock::time_point deadline) {
  // waitpid has no time limit of its own, so it is asked every 5 ms. The status is looked at
  // before the clock, so a program found ended counts as ended even when the deadline has just
  // passed.
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return {false, status};
    // Nothing to wait for: the result says neither running nor a status, so the caller does not
    // kill.
    if (done < 0 && errno != EINTR) return {};
    if (Clock::now() >= deadline) return {true, std::nullopt};
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

morva::base::Result<ProgramOutput> run_program_for_output(const ProgramRequest& request) {
  if (request.argv.empty() || request.argv.front().empty()) return morva::base::fail("no program to run");
  const std::string& program = request.argv.front();
  std::vector<std::string> args = request.argv;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    return morva::base::fail(program + " could not be started: " + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (request.discard_stderr) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return morva::base::fail(program + " could not be started: " + std::strerror(spawned));
  }

  ProgramOutput result;
  std::optional<Clock::time_point> deadline;
  if (request.timeout) deadline = Clock::now() + *request.timeout;
  char buffer[4096];
  for (;;) {
    pollfd readable{out[0], POLLIN, 0};
    const int ready = ::poll(&readable, 1, poll_wait(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      if (deadline && Clock::now() >= *deadline) {
        result.timed_out = true;
        break;
      }
      continue;
    }
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The inner min keeps the unsigned subtraction from wrapping. With a limit of 10 and 8 bytes
    // held, room is 2, so a read of 5 keeps 2 and sets truncated.
    const std::size_t room = request.output_limit - std::min(result.output.size(), request.output_limit);
    const std::size_t kept = std::min(room, static_cast<std::size_t>(n));
    result.output.append(buffer, kept);
    if (kept < static_cast<std::size_t>(n)) result.truncated = true;
  }
  ::close(out[0]);

  // The output ended; the program may still be running (or have closed its output early).
  std::optional<int> status;
  if (!result.timed_out) {
    if (deadline) {
      const Reaped reaped = reap_by(pid, *deadline);
      result.timed_out = reaped.running;
      status = reaped.status;
    } else {
      status = wait_blocking(pid);
    }
  }
  // SIGKILL cannot be caught, so the wait after it comes to an end. Its status is dropped, which
  // leaves exit_code empty after a timeout.
  if (result.timed_out) {
    ::kill(pid, SIGKILL);
    (void)wait_blocking(pid);
  }
  if (status && WIFEXITED(*status)) result.exit_code = WEXITSTATUS(*status);
  return result;
}

}  // namespace platform
