/*
 * Serves an app's page to agents over newline-delimited text, either on standard input and output,
 * on a per-app local socket, or on an endpoint beside an open window. The first two build a
 * headless runtime, let a detached thread fill a line queue from the input, and answer from that
 * queue on the calling thread; both shut the runtime down before they return once it is built. The
 * window variant reads an app id from a manifest, hands the bound listener to a background thread
 * and gives the caller a bridge over the same attach state. Detached threads are not joined, so
 * what they use is held through shared pointers or must outlive them.
 */
#include "zuno-shell/main/agent_modes.h"

#include <nlohmann/json.hpp>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-mcp/attach.h"
#include "morva-mcp/headless.h"
#include "morva-net/wake.h"
#include "morva-scene/page/agent/agent_tools.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "platform/user_pipe/user_pipe.h"

namespace zuno::shell {

namespace fs = std::filesystem;
using morva::base::fail;
using morva::base::Result;
namespace mcp = morva::mcp;

namespace {

// Writes all of `bytes` to a descriptor.
Result<void> write_fd(int fd, std::string_view bytes) {
  // Loops because one write may take only part of the text: if 100 bytes are offered and 60 are
  // taken, the next round offers the remaining 40. Empty input succeeds without a write.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A signal that interrupts the call before anything is written is not a failure, so the same
    // bytes are offered again. This test must stay ahead of the general error test.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Starts a detached thread; the system's reason when it refuses one.
template <typename F>
Result<void> spawn(F body, const char* name = nullptr) {
  // The thread constructor reports a refused thread by throwing; the catch turns that into a
  // Result, so callers handle it like their other failures.
  try {
    std::thread thread(std::move(body));
    // Naming comes before the detach because a detached std::thread object no longer gives the
    // native handle of its thread. The outcome is ignored, so a name that is not accepted does not
    // stop the thread.
    if (name != nullptr) (void)::pthread_setname_np(thread.native_handle(), name);
    thread.detach();
    return {};
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
}

// Puts the mode in front of a build error, so the message reads like "mcp-stdio: reason" and tells
// which command failed.
Result<mcp::HeadlessRuntime> build(const std::string& path, std::string_view mode) {
  Result<mcp::HeadlessRuntime> built = mcp::build_headless_page_runtime(path);
  if (!built) return fail(std::string(mode) + ": " + built.error().one_line());
  return built;
}

// The app id of the first tool the app registered (not a built-in UI tool).
std::optional<std::string> registered_app_id(morva::scene::WebPageRuntime& runtime) {
  // Takes the first tool outside the built-in UI id, so the list's order decides when several ids
  // occur. An app with built-in tools alone gives no id, which the socket mode treats as an error.
  for (const morva::scene::AgentTool& tool : morva::scene::build_agent_tool_list(runtime)) {
    if (tool.app_id != morva::scene::kUiToolAppId) return tool.app_id;
  }
  return std::nullopt;
}

// Serves one admitted peer until it leaves; a write error ends the whole mode.
Result<void> serve_peer(mcp::HeadlessRuntime& headless, platform::UserPipeStream connection) {
  // Stream and queue are shared with the reader thread, which is detached and may still be leaving
  // its read when this call returns. Its own references keep both alive until then.
  auto stream = std::make_shared<platform::UserPipeStream>(std::move(connection));
  auto lines = std::make_shared<mcp::LineQueue>();
  // The reader is registered here rather than inside the thread, so the queue knows of it before
  // serving starts, however late the thread first runs. The matching call is reader_done, made
  // after the pump ends for whatever reason.
  lines->add_reader();
  const Result<void> started = spawn([stream, lines] {
    (void)mcp::pump_lines([&](char* buffer, std::size_t size) { return stream->read(buffer, size); }, *lines, 0);
    lines->reader_done();
  });
  if (!started) return fail("failed to spawn thread: " + started.error().one_line());
  Result<void> served = mcp::serve_mcp_lines(headless, *lines, [&](std::string_view line) -> Result<void> {
    // The newline is added to a copy, so an answer and its terminator go out in one write_all call
    // under one stall limit.
    std::string text(line);
    text += '\n';
    return stream->write_all(text, mcp::kPeerWriteStall);
  });
  // Closing the queue and then shutting the stream down ends both sides the reader thread works
  // with. This happens on success and on failure, before the result is handed back.
  lines->close();
  stream->shut_down();
  return served;
}

}  // namespace

Result<void> serve_mcp_stdio(const std::string& path) {
  // Answers go to the standard output the process was given; whatever else writes to standard output (a library,
  // a page's console) lands on standard error instead.
  const int answers = ::dup(STDOUT_FILENO);
  // The duplicate of the real output must be taken first, since the second call makes descriptor 1
  // point at standard error. The redirection stays in force after this function returns.
  if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    return fail(std::string("mcp-stdio: cannot take standard output: ") + std::strerror(errno));
  }
  // Built only after the redirection, because loading the page can already print, and such text
  // would mix with the answer lines.
  MORVA_TRY_ASSIGN(mcp::HeadlessRuntime headless, build(path, "mcp-stdio"));
  auto lines = std::make_shared<mcp::LineQueue>();
  lines->add_reader();
  // The thread captures the queue alone, not the runtime. It may still be blocked on standard
  // input after serving has ended, so it must not touch anything local to this function.
  if (const Result<void> started = spawn([lines] { mcp::pump_stdin_lines(*lines); }); !started) {
    headless.runtime().shutdown();
    return fail("mcp-stdio: failed to spawn thread: " + started.error().one_line());
  }
  Result<void> served = mcp::serve_mcp_lines(headless, *lines, [answers](std::string_view line) -> Result<void> {
    std::string text(line);
    text += '\n';
    return write_fd(answers, text);
  });
  // Serving is over, whether input ended or a write failed. The queue is closed first, then the
  // private output descriptor, then the runtime, and only after that is the result examined.
  lines->close();
  (void)::close(answers);
  headless.runtime().shutdown();
  if (!served) return fail("mcp-stdio: stdio serving failed: " + served.error().one_line());
  return {};
}

Result<void> serve_mcp_socket(const std::string& path) {
  MORVA_TRY_ASSIGN(mcp::HeadlessRuntime headless, build(path, "mcp-socket"));
  // Every failure after the build goes through this helper, so the runtime is shut down before the
  // error is returned.
  const auto failed = [&](std::string message) -> Result<void> {
    headless.runtime().shutdown();
    return fail("mcp-socket: " + std::move(message));
  };
  const std::optional<std::string> app_id = registered_app_id(headless.runtime());
  // The socket is named after the app id, so without a registered tool there is no name to bind.
  if (!app_id) return failed("app registered no actions; nothing to serve over a socket");
  Result<platform::UserPipeListener> listener = platform::bind_app_pipe(*app_id);
  if (!listener) return failed("failed to bind socket for " + *app_id + ": " + listener.error().one_line());
  // There is no normal way out: the loop ends when accept fails or when serving a peer reports an
  // error. A peer that leaves normally brings the loop back to accept. Others are not accepted
  // while one is being served.
  while (true) {
    Result<platform::UserPipeStream> peer = listener->accept();
    if (!peer) return failed("accept failed: " + peer.error().one_line());
    // Checked before the peer's first line is read. A failed check and a negative answer are both
    // rejections, with different messages, and neither ends the mode.
    const Result<bool> same_user = platform::peer_is_same_user(*peer);
    if (!same_user) {
      morva::base::write_stderr_line("mcp-socket: rejected a peer (same-user guard unavailable: " +
                                     same_user.error().one_line() + ")");
      continue;
    }
    if (!*same_user) {
      morva::base::write_stderr_line("mcp-socket: rejected a peer running as a different OS user");
      continue;
    }
    if (Result<void> served = serve_peer(headless, std::move(*peer)); !served) {
      return failed("socket serving failed: " + served.error().one_line());
    }
  }
}

// For "/apps/demo/dist" this gives "/apps/demo/zuno-package.json", then
// "/apps/demo/dist/zuno-package.json". The order matters, as bind_attach_socket stops at the first
// usable manifest.
std::vector<fs::path> attach_candidates(const fs::path& app_folder) {
  std::vector<fs::path> candidates;
  // A relative "dist" has no parent path, and the root "/" is its own parent. Both give the single
  // candidate inside the folder itself, so the root's manifest is not listed twice.
  if (app_folder.has_parent_path() && app_folder.parent_path() != app_folder) {
    candidates.push_back(app_folder.parent_path() / "zuno-package.json");
  }
  candidates.push_back(app_folder / "zuno-package.json");
  return candidates;
}

// A null result means the window runs without an endpoint; the reason has been printed, and the
// caller gets no error to handle.
std::unique_ptr<morva::scene::AgentBridge> bind_attach_socket(const std::vector<fs::path>& candidates) {
  for (const fs::path& candidate : candidates) {
    std::ifstream in(candidate, std::ios::binary);
    // A manifest that cannot be opened, is not a JSON object, or lacks a non-empty string "appId"
    // is passed over quietly and the next candidate is tried.
    if (!in) continue;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Result<morva::base::json::Json> manifest = morva::base::json::parse_json_text(text);
    if (!manifest || !manifest->is_object()) continue;
    const auto found = manifest->find("appId");
    // The order of the tests matters: the iterator is used only after the end check, and the
    // string is fetched only once its type is known, since fetching from another type would throw.
    if (found == manifest->end() || !found->is_string() || found->get<std::string>().empty()) continue;
    const std::string app_id = found->get<std::string>();

    Result<platform::UserPipeListener> bound = platform::bind_app_pipe(app_id);
    // Once an id is found, that candidate decides. A bind failure ends the search rather than
    // falling through to a later manifest, which could name another app.
    if (!bound) {
      morva::base::write_stderr_line("[mcp-attach] not serving: failed to bind attach socket for " + app_id + ": " +
                                     bound.error().one_line());
      return nullptr;
    }
    // The listener moves to shared ownership because the accept thread goes on using it after this
    // function returns. If the thread cannot start, the last reference goes on return.
    auto listener = std::make_shared<platform::UserPipeListener>(std::move(*bound));
    // One state object links both sides: the accept thread works on it by reference and the
    // returned bridge is made over it. It has to outlive the detached thread.
    mcp::AttachState& state = mcp::attach_state();
    const Result<void> started = spawn(
        [listener, app_id, &state] {
          // The callback lets the server thread wake the window's event loop, which could
          // otherwise stay asleep while work for it is waiting.
          mcp::run_attach_server(*listener, app_id, state, [] { morva::net::wake_event_loop(); });
        },
        "mcp-attach-accept");
    if (!started) {
      morva::base::write_stderr_line("[mcp-attach] not serving: failed to spawn attach accept thread: " +
                                     started.error().one_line());
      return nullptr;
    }
    morva::base::progress("mcp-attach", "serving MCP for " + app_id + " from " + candidate.string());
    return mcp::make_attach_bridge(state);
  }
  // Reached when no candidate gave an id. The paths are joined for the message, as in
  // "[a/zuno-package.json, a/b/zuno-package.json]"; with no candidates the brackets are empty.
  std::string listed;
  for (const fs::path& candidate : candidates) {
    if (!listed.empty()) listed += ", ";
    listed += candidate.string();
  }
  morva::base::progress("mcp-attach", "no appId in [" + listed + "]; not serving MCP from this window");
  return nullptr;
}

}  // namespace zuno::shell
