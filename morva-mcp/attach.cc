/*
 * Serves one local peer at a time and carries its lines to and from the page. The accept loop
 * pumps incoming lines into a pending queue, marked with the peer's session number. The bridge
 * takes them out, has them answered against the live web page, and hands answers back under the
 * same number. Answers leave through a bounded queue drained by a thread of its own, so a slow
 * peer does not hold up the code that answers. The attach state joins both sides and must outlive
 * them.
 */
#include "morva-mcp/attach.h"

#include <thread>
#include <utility>

#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-mcp/dispatcher.h"
#include "morva-mcp/protocol.h"
#include "morva-scene/page/agent/agent_tools.h"
#include "morva-scene/page/agent/ui_operations.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::mcp {

namespace {
constexpr std::string_view kWriteFailed = "mcp-attach: response write failed; dropping connection";
}  // namespace

// Owned jointly by the PeerWriter and its detached thread, so it lasts until the later of the two
// is done. The mutex guards the queue, its byte count and both flags.
struct PeerWriter::Shared {
  platform::UserPipeStream stream;
  std::size_t queue_limit;
  std::chrono::milliseconds stall;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> lines;
  std::size_t bytes = 0;
  bool closed = false;
  bool dropped = false;

  // Under the lock: the peer is let go; its reader sees the connection end too.
  void drop_locked(std::string_view why) {
    // Both the sender and the thread can get here; only the first reason is logged.
    if (dropped) return;
    dropped = true;
    lines.clear();
    bytes = 0;
    base::write_stderr_line(std::string(kWriteFailed) + ": " + std::string(why));
    stream.shut_down();
    changed.notify_all();
  }

  void run() {
    while (true) {
      std::string line;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return closed || dropped || !lines.empty(); });
        // Closing wins over waiting lines: whatever is still queued is discarded, not flushed.
        if (closed || dropped) return;
        line = std::move(lines.front());
        lines.pop_front();
        // Matches what send added, since the newline is appended only after this. A line being
        // written no longer counts against the limit.
        bytes -= line.size();
      }
      line += '\n';
      // Written without the lock, so send can go on queueing while the peer is slow. A failed
      // write drops the peer and ends the thread.
      if (base::Result<void> written = stream.write_all(line, stall); !written) {
        std::lock_guard lock(mutex);
        drop_locked(written.error().one_line());
        return;
      }
    }
  }
};

PeerWriter::PeerWriter(platform::UserPipeStream stream, std::size_t queue_limit, std::chrono::milliseconds stall)
    : shared_(std::make_shared<Shared>(std::move(stream), queue_limit, stall)) {
  std::thread([shared = shared_] { shared->run(); }).detach();
}

// Signals the thread and returns without joining it, so a write in progress does not delay the
// caller.
PeerWriter::~PeerWriter() {
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  shared_->changed.notify_all();
}

// True means queued, not delivered; a later write failure shows only through dropped().
bool PeerWriter::send(std::string line) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->dropped || shared_->closed) return false;
  // An overfull queue costs the peer its connection, not just this line. With a limit of 1000 and
  // 900 bytes waiting, a line of 100 fits and one of 101 drops the peer.
  if (shared_->bytes + line.size() > shared_->queue_limit) {
    shared_->drop_locked("more than " + std::to_string(shared_->queue_limit) + " bytes of answers wait for the peer");
    return false;
  }
  shared_->bytes += line.size();
  shared_->lines.push_back(std::move(line));
  shared_->changed.notify_all();
  return true;
}

bool PeerWriter::dropped() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->dropped;
}

std::uint64_t AttachState::attach(std::shared_ptr<PeerWriter> writer) {
  std::lock_guard lock(writer_mutex_);
  // Numbers go up and are not reused, so a late answer cannot match a newer peer. 0 stands for no
  // session.
  session_ = ++last_session_;
  writer_ = std::move(writer);
  return session_;
}

void AttachState::detach(std::uint64_t session) {
  // Declared outside the locked block so that the writer's destructor can run after writer_mutex_
  // is released.
  std::shared_ptr<PeerWriter> gone;
  {
    std::lock_guard lock(writer_mutex_);
    // A detach for a session that has since been replaced leaves the current peer alone.
    if (session_ != session) return;
    session_ = 0;
    gone = std::move(writer_);
  }
}

std::optional<std::uint64_t> AttachState::attached_session() const {
  std::lock_guard lock(writer_mutex_);
  // Takes the writer's mutex while holding writer_mutex_. Keep that order: the writer's code must
  // not call back into this state under its own lock.
  if (session_ == 0 || !writer_ || writer_->dropped()) return std::nullopt;
  return session_;
}

void AttachState::write_response(std::uint64_t session, std::string text) {
  std::shared_ptr<PeerWriter> writer;
  {
    std::lock_guard lock(writer_mutex_);
    // If session 3 asked and session 4 is now attached, the answer finds no writer and is dropped.
    // The copied pointer keeps the writer alive once the lock is released.
    if (session_ == session) writer = writer_;
  }
  if (!writer || writer->dropped()) {
    base::write_stderr_line("mcp-attach: dropping response; peer no longer attached");
    return;
  }
  (void)writer->send(std::move(text));
}

AttachState& attach_state() {
  static AttachState* state = new AttachState();  // never destroyed: the accept thread outlives main's locals
  return *state;
}

// Runs until accept fails; a refused peer only moves the loop on. The next peer is accepted after
// the current one's input has ended.
void run_attach_server(const platform::UserPipeListener& listener, const std::string& app_id, AttachState& state,
                       const std::function<void()>& wake, const platform::PeerUidSource& peer_uid) {
  while (true) {
    base::Result<platform::UserPipeStream> accepted = listener.accept();
    if (!accepted) {
      base::write_stderr_line("mcp-attach: accept failed; stopping: " + accepted.error().one_line());
      return;
    }
    const platform::UserPipeStream& peer = *accepted;
    base::Result<bool> same_user = platform::peer_is_same_user(peer, peer_uid);
    // When the check itself fails the peer is refused too, as its user is then unknown.
    if (!same_user) {
      base::write_stderr_line("mcp-attach: rejected a peer (same-user guard unavailable): " +
                              same_user.error().one_line());
      continue;
    }
    if (!*same_user) {
      base::write_stderr_line("mcp-attach: rejected a peer running as a different OS user");
      continue;
    }
    // The writer gets its own handle while this loop keeps reading from the first. When the writer
    // drops a peer it shuts the connection down, which ends the read below and leads to the
    // detach.
    base::Result<platform::UserPipeStream> sending = peer.try_clone();
    if (!sending) {
      base::write_stderr_line("mcp-attach: rejected a peer: " + sending.error().one_line());
      continue;
    }
    base::progress_line("mcp-attach", "mcp-attach: peer connected app_id=" + app_id);
    const std::uint64_t session = state.attach(std::make_shared<PeerWriter>(std::move(*sending)));
    (void)pump_lines([&](char* buffer, std::size_t size) { return peer.read(buffer, size); }, state.pending, session,
                     wake);
    state.detach(session);
    base::progress_line("mcp-attach", "mcp-attach: peer disconnected app_id=" + app_id);
  }
}

namespace {

// Null when the driver is not a web page; each caller has its own answer for that.
scene::WebPageRuntime* web_runtime(scene::PageRuntimeDriver& runtime) {
  return dynamic_cast<scene::WebPageRuntime*>(&runtime);
}

base::Result<std::string> as_text(scene::UiToolResult result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return base::json::to_text(*result);
}

class AttachBridge final : public scene::AgentBridge {
 public:
  explicit AttachBridge(AttachState& state) : state_(state) {}

  std::vector<scene::AgentRequest> take_requests() override {
    std::vector<scene::AgentRequest> requests;
    for (InputLine& line : state_.pending.take_all()) {
      // The session travels with the text so that the answer can go back to the peer that asked.
      requests.push_back({.session = line.session, .text = std::move(line.text), .oversized = line.oversized});
    }
    return requests;
  }
  bool has_requests() const override { return !state_.pending.empty(); }
  std::optional<std::uint64_t> attached_session() const override { return state_.attached_session(); }
  void write_response(std::uint64_t session, const std::string& text) override { state_.write_response(session, text); }

  std::optional<std::string> handle_mcp_request(scene::PageRuntimeDriver& runtime,
                                                const scene::AgentRequest& request) override {
    scene::WebPageRuntime* web = web_runtime(runtime);
    // A page that is not a web page still yields a reply line, so the request does not go
    // unanswered.
    if (web == nullptr) return std::string(kInternalErrorLine);
    return answer_input_line(*web, InputLine{.text = request.text, .oversized = request.oversized});
  }

  scene::AgentUiState ui_state(scene::PageRuntimeDriver& runtime) override {
    const scene::WebPageRuntime* web = web_runtime(runtime);
    if (web == nullptr) return {};
    return {.enabled = web->agent_ui_enabled,
            .snapshot_epoch = web->runtime_id,
            .operate_allowed = scene::ui_agent_allowed(*web)};
  }

  std::expected<base::json::Json, scene::AgentToolError> run_ui_tool(scene::PageRuntimeDriver& runtime,
                                                                     std::string_view action,
                                                                     const base::json::Json& arguments) override {
    scene::WebPageRuntime* web = web_runtime(runtime);
    if (web == nullptr) return std::unexpected(scene::AgentToolError{"ui_action_failed", "no live web document"});
    scene::ToolOutcome outcome = scene::run_ui_agent_tool(*web, action, arguments);
    if (!outcome) return std::unexpected(scene::AgentToolError{outcome.error().code, outcome.error().message});
    return std::move(*outcome);
  }

  std::optional<std::string> poll_tool_list_revision(scene::PageRuntimeDriver& runtime) override {
    scene::WebPageRuntime* web = web_runtime(runtime);
    // The qualifier is needed: inside this class the plain name finds this member, not the free
    // function.
    return web != nullptr ? mcp::poll_tool_list_revision(*web) : std::nullopt;
  }

  base::Result<std::string> focus(scene::PageRuntimeDriver& runtime, std::uint32_t node) override {
    scene::WebPageRuntime* web = web_runtime(runtime);
    if (web == nullptr) return base::fail("no live web document");
    // The UI operations take the node id as text, so node 42 is passed as "42".
    return as_text(scene::ui_agent_focus(*web, std::to_string(node)));
  }
  base::Result<std::string> click(scene::PageRuntimeDriver& runtime, std::uint32_t node) override {
    scene::WebPageRuntime* web = web_runtime(runtime);
    if (web == nullptr) return base::fail("no live web document");
    return as_text(scene::ui_agent_click(*web, std::to_string(node)));
  }
  base::Result<std::string> set_value(scene::PageRuntimeDriver& runtime, std::uint32_t node,
                                      const std::string& value) override {
    scene::WebPageRuntime* web = web_runtime(runtime);
    if (web == nullptr) return base::fail("no live web document");
    // The value a user typed through assistive technology stays out of the log.
    MORVA_TRY(scene::ui_agent_set_value(*web, std::to_string(node), value));
    return "value set on node " + std::to_string(node);
  }

 private:
  // Held by reference, so the state given to make_attach_bridge must outlive the bridge.
  AttachState& state_;
};

}  // namespace

std::unique_ptr<scene::AgentBridge> make_attach_bridge(AttachState& state) {
  return std::make_unique<AttachBridge>(state);
}

}  // namespace morva::mcp
