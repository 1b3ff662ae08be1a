// The shell's agent modes as a child process: `mcp-stdio` over standard input and output (with the stock MCP SDK's
// client too), and `mcp-socket` on the app's local socket, its name, its permissions and its peers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "morva-base/testing/scoped_env.h"
#include "platform/user_pipe/user_pipe.h"
#include "test_support.h"

namespace zuno::shell::testing {
namespace {

namespace fs = std::filesystem;
using morva::base::testing::EnvChanges;
using namespace std::chrono_literals;

const fs::path kShell = ZUNO_SHELL_EXE;
const fs::path kAgentApp = fs::path(MORVA_SOURCE_DIR) / "zuno-shell/tests/data/agent_app";
const fs::path kRawClient = fs::path(MORVA_SOURCE_DIR) / "morva-mcp/tests/raw_client.py";

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The line break that ends the text adds no empty last line: "a\nb\n" gives two lines. A blank
// line in the middle still counts.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A run with standard input from `input`, and the child's peak resident size.
struct ShellRun {
  // The exit status, or 128 plus the signal number when a signal ended the child.
  int exit_code = -1;
  std::string out;
  std::string err;
  // Taken from ru_maxrss, which Linux gives in kilobytes.
  long peak_kb = 0;
};

// All three standard streams are files in `scratch`, not pipes, so the child cannot block on a
// full pipe while the parent just waits, however large the input. A second run with the same
// folder uses the same file names, so each run's output must be read before the next starts, as it
// is here.
ShellRun run_with_input(const std::vector<std::string>& args, const std::string& input, const TempDir& scratch) {
  const fs::path in = scratch.write("stdin", input);
  const fs::path out = scratch.path() / "stdout";
  const fs::path err = scratch.path() / "stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::open(in.c_str(), O_RDONLY), 0);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    std::vector<char*> argv{const_cast<char*>(kShell.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null. The pointers before it stay valid because
    // the forked child has its own copy of `args`. If execv returns at all, it failed, and the
    // child ends with 127.
    argv.push_back(nullptr);
    ::execv(kShell.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  // wait4 fills this for the child it reaps. getrusage with RUSAGE_CHILDREN would give the largest
  // child so far, which would spoil a comparison of two runs.
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  // The output files are read only after the child has ended, so they are complete. SIGKILL, for
  // example, is signal 9 and gives 137.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file(out), read_file(err),
          usage.ru_maxrss};
}

// The demo app copied where the test may change it, readable by every user.
fs::path copy_app(const TempDir& dir, const std::string& name = "app") {
  const fs::path app = dir.path() / name;
  fs::copy(kAgentApp, app, fs::copy_options::recursive);
  return app;
}

// A home folder of the test's own, so that nothing the shell stores lands in the real one.
struct Home {
  Home() : env({{"HOME", home.path().string()}}) {}
  // Must stay above `env`: members are initialised in declaration order, and the constructor reads
  // this folder's path for HOME. Destruction runs the other way, so `env` goes before the folder
  // does.
  TempDir home;
  morva::base::testing::ScopedEnv env;
};

// The adjacent literals join into one line without a line break. Callers add the "\n" themselves,
// since each request takes one line.
constexpr std::string_view kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"t","version":"1"}}})";
constexpr std::string_view kPing = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";
// The id is null because no request id could be read from the line.
constexpr std::string_view kParseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";

TEST(McpStdioTest, AnswersEachRequestOnItsOwnLineAndEndsWithItsInput) {
  Home home;
  TempDir scratch;
  const std::string input = std::string(kInitialize) + "\n" + std::string(kPing) + "\n" +
                            R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})" + "\n";
  const ShellRun run = run_with_input({"mcp-stdio", kAgentApp.string()}, input, scratch);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  // Only the start is compared, so the rest of the initialize result may change without breaking
  // this test.
  EXPECT_TRUE(lines[0].starts_with(R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18")")) << lines[0];
  EXPECT_EQ(lines[1], R"({"jsonrpc":"2.0","id":2,"result":{}})");
  EXPECT_NE(lines[2].find(R"("name":"demo:echo")"), std::string::npos);
  EXPECT_NE(lines[2].find(R"("name":"ui:snapshot")"), std::string::npos) << "the manifest turns agent UI on";

  // Input that ends at once is a normal end: exit code 0 and not a byte of output.
  const ShellRun empty = run_with_input({"mcp-stdio", kAgentApp.string()}, "", scratch);
  EXPECT_EQ(empty.exit_code, 0) << empty.err;
  EXPECT_EQ(empty.out, "");
}

TEST(McpStdioTest, AScriptThatThrowsKeepsTheServerFromStarting) {
  Home home;
  TempDir dir;
  const fs::path app = copy_app(dir);
  // Appending keeps the demo page's own script, hence "1 of 2" in the expected error. The
  // temporary stream closes at the end of this statement, so the page is on disk before the shell
  // starts.
  std::ofstream(app / "index.html", std::ios::app) << "<script>throw new Error('boom');</script>";
  const ShellRun run = run_with_input({"mcp-stdio", app.string()}, std::string(kPing) + "\n", dir);
  EXPECT_EQ(run.exit_code, 1);
  // A ping was waiting on standard input, so empty output shows that no request was answered.
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.find("Error: mcp-stdio: 1 of 2 page scripts failed: ") != std::string::npos) << run.err;
  EXPECT_NE(run.err.find("boom"), std::string::npos) << run.err;
}

TEST(McpStdioTest, BadAndOversizedLinesAreAnsweredAndTheHugeOneIsNeverKept) {
  Home home;
  TempDir scratch;
  // The memory baseline: the same app answering a single ping.
  const ShellRun idle = run_with_input({"mcp-stdio", kAgentApp.string()}, std::string(kPing) + "\n", scratch);
  ASSERT_EQ(idle.exit_code, 0) << idle.err;
  // Three bad lines (cut-off JSON, plain text, and 10 MiB against a limit of 4194304 bytes, which
  // is 4 MiB), then a ping that is answered only if the server finds the next line start after the
  // huge one.
  const std::string input = "{\nnope\n" + std::string(10 * 1024 * 1024, 'x') + "\n" + std::string(kPing) + "\n";
  const ShellRun run = run_with_input({"mcp-stdio", kAgentApp.string()}, input, scratch);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(lines_of(run.out), (std::vector<std::string>{std::string(kParseError), std::string(kParseError),
                                                         std::string(kParseError),
                                                         R"({"jsonrpc":"2.0","id":2,"result":{}})"}));
  std::size_t warnings = 0;
  // The first search wants the full text with the limit. Later ones look for the shorter beginning
  // from one character on, so a further warning counts even if it names another limit.
  for (std::size_t at = run.err.find("mcp: dropped an input line of more than 4194304 bytes"); at != std::string::npos;
       at = run.err.find("mcp: dropped an input line", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 1u) << run.err;
  // Both peaks are in kilobytes, so the growth allowed over the baseline is 30 MiB.
  EXPECT_LT(run.peak_kb - idle.peak_kb, 30 * 1024) << "peak " << run.peak_kb << " kB against " << idle.peak_kb;
}

// The stock MCP client, installed from its lock file into a folder of the build on first use.
TEST(McpStdioTest, TheStockSdkClientConnectsListsCallsAndReads) {
  Home home;
  const fs::path folder = fs::path(ZUNO_SHELL_BUILD_DIR) / "mcp-sdk";
  fs::create_directories(folder);
  const fs::path source = fs::path(MORVA_SOURCE_DIR) / "morva-mcp/tests";
  for (const char* name : {"mcp-sdk/package.json", "mcp-sdk/package-lock.json"}) {
    // filename() drops the "mcp-sdk/" part, so both files land directly in `folder`, where npm ci
    // looks for them. The copies therefore have to come before the install.
    fs::copy_file(source / name, folder / fs::path(name).filename(), fs::copy_options::overwrite_existing);
  }
  fs::copy_file(source / "sdk_client.mjs", folder / "sdk_client.mjs", fs::copy_options::overwrite_existing);
  // The build folder outlives the test, so a later run finds the SDK here and skips the install.
  if (!fs::is_directory(folder / "node_modules/@modelcontextprotocol/sdk")) {
    const ChildResult installed = run_child("npm", {"ci", "--no-audit", "--no-fund", "--silent"}, {}, folder);
    ASSERT_EQ(installed.exit_code, 0) << installed.err;
  }
  const ChildResult run = run_child("node", {"sdk_client.mjs", kShell.string(), kAgentApp.string()}, {}, folder);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "ok\n") << run.err;
}

// A private runtime folder, where the sockets go.
struct RuntimeFolder {
  // `dir` is declared before `env` for the same reason as in Home. The mode is set in the body,
  // when both exist; a runtime folder is meant to be open to its owner alone.
  RuntimeFolder() : env({{"XDG_RUNTIME_DIR", dir.path().string()}}) { ::chmod(dir.path().c_str(), 0700); }
  TempDir dir;
  morva::base::testing::ScopedEnv env;
};

// Polls up to 1000 times with 20 ms pauses, about 20 seconds, and gives up early once the child
// has ended. The path is looked at first, so a file left by a child that has just ended still
// counts. symlink_status looks at the name itself and follows no link.
bool wait_for(const fs::path& path, const ChildProcess& child) {
  for (int i = 0; i < 1000; ++i) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) return true;
    if (!child.running()) return false;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Returns standard output only; the tests take an empty string to mean that no answer came.
std::string ask(const std::string& socket, std::string_view line) {
  const ChildResult run = run_child("/usr/bin/python3", {kRawClient.string(), socket, std::string(line)});
  return run.out;
}

TEST(McpSocketTest, ServesOnTheAppsUserOnlySocketAndKeepsItsName) {
  Home home;
  RuntimeFolder runtime;
  const fs::path socket = runtime.dir.path() / "morva-zuno-demo.sock";
  std::optional<ChildProcess> first;
  first.emplace(kShell, std::vector<std::string>{"mcp-socket", kAgentApp.string()});
  ASSERT_TRUE(wait_for(socket, *first)) << first->err_so_far();
  struct stat info {};
  // lstat does not follow links, so a symbolic link under this name would fail the socket check.
  ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "srw-------";
  EXPECT_EQ(ask(socket.string(), kPing), R"({"jsonrpc":"2.0","id":2,"result":{}})" "\n");

  // The same app leads to the same socket name, so this instance has to give up while the first
  // one is alive.
  const ChildResult second = run_child(kShell, {"mcp-socket", kAgentApp.string()});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_TRUE(second.err.find("Error: mcp-socket: failed to bind socket for demo: address in use") !=
              std::string::npos)
      << second.err;
  EXPECT_EQ(ask(socket.string(), kPing), R"({"jsonrpc":"2.0","id":2,"result":{}})" "\n") << "the first still answers";

  // Killed outright, the first leaves its file behind; the next instance takes the name over.
  ::kill(first->pid(), SIGKILL);
  (void)first->wait();
  // SIGKILL cannot be caught, so the first instance had no chance to clean up. Without a leftover
  // file the takeover below would prove nothing.
  ASSERT_TRUE(fs::exists(fs::symlink_status(socket)));
  ChildProcess third(kShell, {"mcp-socket", kAgentApp.string()});
  // The leftover file makes wait_for useless here, since the path exists before the third instance
  // is ready. Asking until an answer comes is the real sign; the loop ends early if that instance
  // exits.
  for (int i = 0; i < 500 && ask(socket.string(), kPing).empty() && third.running(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ask(socket.string(), kPing), R"({"jsonrpc":"2.0","id":2,"result":{}})" "\n") << third.err_so_far();
}

TEST(McpSocketTest, AnAppWithoutActionsOrWithAnUnsafeIdIsNotServed) {
  Home home;
  RuntimeFolder runtime;
  TempDir dir;
  const struct {
    std::string script;
    std::string error;
  } cases[] = {
      {"", "Error: mcp-socket: app registered no actions; nothing to serve over a socket\n"},
      {R"(<script>__ZUNO_AGENT_HOST__.registerActions({appId: "../x", actions: [{name: "a", state: "callable"}]});</script>)",
       "Error: mcp-socket: failed to bind socket for ../x: invalid app id for a local socket\n"},
  };
  for (const auto& c : cases) {
    // The element's distance from the start of the array is its index, giving app0 and app1. This
    // needs `c` to be a reference, not a copy.
    const fs::path app = dir.path() / ("app" + std::to_string(&c - cases));
    fs::create_directories(app);
    std::ofstream(app / "index.html") << "<!doctype html><body><p>nothing</p>" << c.script << "</body>";
    const ChildResult run = run_child(kShell, {"mcp-socket", app.string()});
    EXPECT_EQ(run.exit_code, 1);
    // Compares the end only, so other output may come before the error.
    EXPECT_TRUE(run.err.ends_with(c.error)) << run.err;
  }
  EXPECT_TRUE(fs::is_empty(runtime.dir.path())) << "no file made";
  // An id such as ../x could put a file beside the runtime folder, where the emptiness check does
  // not look.
  EXPECT_FALSE(fs::exists(runtime.dir.path() / ".." / "x.sock"));
}

// The server runs as another user (nobody, 65534): a connection of this user's is closed unanswered, one of the
// server's own user is served. Needs root to start processes as nobody, as CI runs.
TEST(McpSocketTest, APeerOfAnotherOsUserIsRejectedAndTheNextOneServed) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
  // Clearing the groups matters too: otherwise the process would keep root's supplementary groups
  // along with nobody's user id.
  const std::vector<std::string> as_nobody = {"--reuid=65534", "--regid=65534", "--clear-groups"};
  // Opened to 0755 just below so that nobody can pass through it to the app, runtime and home
  // folders inside.
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const fs::path app = copy_app(dir);
  // Folders need the execute bit to be entered, so everything gets 0755. The iterator does not
  // visit `app` itself, which is why it has a chmod of its own.
  for (const auto& entry : fs::recursive_directory_iterator(app)) ::chmod(entry.path().c_str(), 0755);
  ::chmod(app.c_str(), 0755);
  const fs::path runtime = dir.mkdir("runtime");
  const fs::path home = dir.mkdir("home");
  for (const fs::path& owned : {runtime, home}) {
    ASSERT_EQ(::chown(owned.c_str(), 65534, 65534), 0);
    ::chmod(owned.c_str(), 0700);
  }
  // Handed to the child processes only; the test's own environment stays unchanged, unlike with
  // Home and RuntimeFolder.
  const EnvChanges env = {{"XDG_RUNTIME_DIR", runtime.string()}, {"HOME", home.string()}};
  std::vector<std::string> server_args = as_nobody;
  // setpriv takes its own options first and then the program with its arguments, so the order of
  // these appends matters.
  for (const char* arg : {ZUNO_SHELL_EXE, "mcp-socket"}) server_args.emplace_back(arg);
  server_args.push_back(app.string());
  ChildProcess server("/usr/bin/setpriv", server_args, env);
  const fs::path socket = runtime / "morva-zuno-demo.sock";
  ASSERT_TRUE(wait_for(socket, server)) << server.err_so_far();

  // File permissions do not normally stop root, not even a 0700 folder owned by nobody, so the
  // refusal has to come from the server's look at its peer.
  EXPECT_EQ(ask(socket.string(), kPing), "") << "root's connection is closed unanswered";
  std::vector<std::string> client_args = as_nobody;
  for (const std::string& arg : {std::string("/usr/bin/python3"), kRawClient.string(), socket.string(), std::string(kPing)}) {
    client_args.push_back(arg);
  }
  // Comes after the refused connection on purpose: it also shows that one refusal does not stop
  // the server from taking the next peer.
  const ChildResult nobody = run_child("/usr/bin/setpriv", client_args, env);
  EXPECT_EQ(nobody.out, R"({"jsonrpc":"2.0","id":2,"result":{}})" "\n") << nobody.err;
  EXPECT_NE(server.err_so_far().find("mcp-socket: rejected a peer running as a different OS user"), std::string::npos)
      << server.err_so_far();
}

}  // namespace
}  // namespace zuno::shell::testing
