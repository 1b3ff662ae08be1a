// A thousand tools/call round trips of one kind to `zuno-shell mcp-stdio` and to `zuno-shell mcp-socket`, each
// answered in full before the next is sent: an echo action, a snapshot of a page of a thousand elements, a click.
// Reported per round trip: the median and the 99th percentile time; and the server's resident size after the
// first hundred and after the thousand, so that growth with the number of requests shows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "morva-base/testing/temp_dir.h"
#include "platform/user_pipe/user_pipe.h"

namespace {

namespace fs = std::filesystem;
// Both the fixed iteration count of each benchmark and the number of samples to make room for.
constexpr int kRoundTrips = 1000;

// The button, the script and 998 generated elements make a thousand: 250 inputs, one in four, and
// 748 paragraphs. The echo action is registered on load and returns its input, and a click raises
// a counter in the page, so both requests reach the page's own script.
std::string thousand_element_page() {
  std::string html = R"(<!doctype html><body>
<button id="go" onclick="window.clicks = (window.clicks || 0) + 1">go</button>
<script>addEventListener("load", function () { __ZUNO_AGENT_HOST__.registerActions({appId: "bench", actions: [
  {name: "echo", state: "callable", inputSchema: {type: "object", required: ["m"]}}], invoke: function (r) {
  return {ok: true, requestId: r.requestId, actionName: r.actionName, output: r.input}; }}); });</script>)";
  for (int i = 0; i < 998; ++i) {
    html += i % 4 == 0 ? "<input name=\"f" + std::to_string(i) + "\">" : "<p>row " + std::to_string(i) + "</p>";
  }
  return html + "</body>";
}

// A minimal app folder: the page and its manifest. The same folder serves as the server's home and
// runtime folder, hence the owner-only mode. The appId "bench" comes back in the tool name
// bench:echo and in the socket's file name, so the three must change together.
struct BenchApp {
  BenchApp() {
    ::chmod(dir.path().c_str(), 0700);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // server is started on it.
    std::ofstream(dir.path() / "index.html") << thousand_element_page();
    std::ofstream(dir.path() / "zuno-package.json")
        << R"({"schema":"morva.zuno.dev.package.v1","appId":"bench","agentUi":{"enabled":true}})";
  }
  morva::base::testing::TempDir dir;
};

// The server as a child: its line transport (pipes or the socket) and its process.
class Server {
 public:
  Server(const std::string& mode, const fs::path& app, const fs::path& runtime) {
    int in[2], out[2];
    // On failure the descriptors stay -1, so the first round trip fails in its write and the
    // benchmark is skipped with an error.
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    // The child takes the pipe ends as its standard input and output and drops its error output.
    // If exec fails it leaves through _exit, which skips the exit handlers and buffers inherited
    // from the benchmark.
    if (pid_ == 0) {
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      ::setenv("HOME", runtime.c_str(), 1);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execl(ZUNO_SHELL_EXE, ZUNO_SHELL_EXE, mode.c_str(), app.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps the other ends: it writes to the child's input and reads from its output.
    write_ = in[1];
    read_ = out[0];
    if (mode == "mcp-socket") {
      const fs::path socket = runtime / "morva-zuno-bench.sock";
      // Waits for the server to create its socket, up to 3000 * 10 ms = 30 s. symlink_status looks
      // at the path itself, without following a link.
      for (int i = 0; i < 3000 && !fs::exists(fs::symlink_status(socket)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      auto stream = platform::connect_user_pipe("morva-zuno-bench.sock");
      if (!stream) return;
      socket_.emplace(std::move(*stream));
    }
  }
  ~Server() {
    if (write_ >= 0) ::close(write_);
    if (read_ >= 0) ::close(read_);
    socket_.reset();
    // The test matters: kill with a pid of -1 would signal every process this user may signal.
    // Waiting after the signal reaps the child, so the next benchmark doesn't start while this
    // server is still running.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // One request line out, one answer line back; false when the server went away.
  bool round_trip(const std::string& line) {
    // The newline marks the end of a request, so the line itself must not contain one.
    const std::string text = line + "\n";
    if (socket_) {
      if (!socket_->write_all(text)) return false;
    } else if (::write(write_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      return false;
    }
    // Looks in the buffer before reading, since a read may bring part of a line or more than one.
    // With "abc\nde" buffered the answer is "abc", and "de" waits for the next call.
    while (true) {
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        last_ = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      char chunk[65536];
      // Brings both transports to the convention of read(): a byte count, 0 at the end of the
      // stream, -1 on error.
      ssize_t n = 0;
      if (socket_) {
        auto got = socket_->read(chunk, sizeof chunk);
        n = got ? static_cast<ssize_t>(*got) : -1;
      } else {
        n = ::read(read_, chunk, sizeof chunk);
      }
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  [[nodiscard]] const std::string& last() const { return last_; }

  // The server's resident size in kB, from /proc.
  [[nodiscard]] double resident_kb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // Six characters is the length of "VmRSS:"; stod skips the blanks after it and stops before
      // the unit.
      if (line.starts_with("VmRSS:")) return std::stod(line.substr(6));
    }
    // Also the result when the process is gone and its status file can't be opened.
    return 0;
  }

 private:
  pid_t pid_ = -1;
  int write_ = -1;
  int read_ = -1;
  std::optional<platform::UserPipeStream> socket_;
  // Bytes received but not yet handed out as a line; they carry over from one round trip to the
  // next.
  std::string buffer_;
  std::string last_;
};

// The node id of #go in a snapshot answer.
std::string button_id(const std::string& snapshot) {
  // Finds the button by its htmlId, then goes back to the nearest {"id": before it, which assumes
  // that the id comes first in a node's object. {"id": is 6 characters long, so in
  // {"id":12,"htmlId":"go"} the id is what stands between there and the next comma: 12.
  const std::size_t go = snapshot.find(R"("htmlId":"go")");
  const std::size_t id = snapshot.rfind(R"({"id":)", go);
  if (go == std::string::npos || id == std::string::npos) return "0";
  const std::size_t start = id + 6;
  return snapshot.substr(start, snapshot.find(',', start) - start);
}

// The arguments must already be valid JSON, as they are pasted in unescaped. A constant request id
// is enough because only one request is under way at a time.
std::string call(const std::string& tool, const std::string& arguments) {
  return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" +
         arguments + "}}";
}

void run_round_trips(benchmark::State& state, const std::string& mode, const std::string& kind) {
  // Declared before the server, so it is destroyed after it: the folder is there as long as the
  // server runs.
  BenchApp app;
  Server server(mode, app.dir.path(), app.dir.path());
  const std::string snapshot = call("ui:snapshot", "{}");
  // An untimed first request. It waits until the server answers at all, which keeps startup out of
  // the samples, and its answer supplies the button's node id for the click.
  if (!server.round_trip(snapshot)) {
    state.SkipWithError("the server did not answer");
    return;
  }
  std::string line;
  if (kind == "echo") line = call("bench:echo", R"({"m":"hello"})");
  if (kind == "snapshot") line = snapshot;
  if (kind == "click") line = call("ui:click", R"({"nodeId":")" + button_id(server.last()) + "\"}");
  std::vector<double> micros;
  // Reserved up front, so that the vector doesn't grow and move its samples during the run.
  micros.reserve(kRoundTrips);
  double after_100 = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!server.round_trip(line)) {
      state.SkipWithError("the server went away");
      return;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    // Read after this round trip's time has been taken, so the look into /proc isn't part of any
    // sample.
    if (micros.size() == 100) after_100 = server.resident_kb();
  }
  // A failed tool call still comes back as an answer line, so the last answer is checked before
  // any figure is reported.
  if (server.last().find(R"("isError":false)") == std::string::npos) {
    state.SkipWithError(("the tool failed: " + server.last().substr(0, 200)).c_str());
    return;
  }
  std::ranges::sort(micros);
  // With 1000 sorted samples these are the entries at index 500 and 990.
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["rss_after_100_kB"] = after_100;
  state.counters["rss_after_1000_kB"] = server.resident_kb();
}

void BM_StdioEcho(benchmark::State& state) { run_round_trips(state, "mcp-stdio", "echo"); }
void BM_StdioSnapshot(benchmark::State& state) { run_round_trips(state, "mcp-stdio", "snapshot"); }
void BM_StdioClick(benchmark::State& state) { run_round_trips(state, "mcp-stdio", "click"); }
void BM_SocketEcho(benchmark::State& state) { run_round_trips(state, "mcp-socket", "echo"); }
void BM_SocketSnapshot(benchmark::State& state) { run_round_trips(state, "mcp-socket", "snapshot"); }
void BM_SocketClick(benchmark::State& state) { run_round_trips(state, "mcp-socket", "click"); }

// The iteration count is fixed because the counters are named after 100 and 1000 requests. Real
// time is used since the work is done in another process, which this process's CPU time would
// leave out.
#define ROUND_TRIPS(name) BENCHMARK(name)->Iterations(kRoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime()
ROUND_TRIPS(BM_StdioEcho);
ROUND_TRIPS(BM_StdioSnapshot);
ROUND_TRIPS(BM_StdioClick);
ROUND_TRIPS(BM_SocketEcho);
ROUND_TRIPS(BM_SocketSnapshot);
ROUND_TRIPS(BM_SocketClick);

}  // namespace
