/*
 * Keeps an app's view of its MCP servers current. build_catalog fetches the tool lists that are
 * stale or not yet cached, records their confirmation flags, sees to the listeners and assembles
 * the answer from the cache. Each listener thread repeats a session and a stream until it fails or
 * is stopped, and shares the signals object with the catalogue. The tool cache is locked for
 * single lookups and updates, so no fetch runs under its lock.
 */
#include "host-functions/mcp/catalog.h"

#include <nlohmann/json.hpp>
#include <pthread.h>
#include <spdlog/logger.h>

#include <system_error>

#include "morva-base/log.h"

namespace morva::host {

using base::json::Json;

namespace {

spdlog::logger& catalog_log() { return base::logger("host_functions::mcp::catalog"); }

constexpr std::string_view kConfirmationKey = "com.vantrel/requiresConfirmation";
constexpr std::string_view kToolsListOperation = "host.mcp.toolsList";

// What one listener thread holds of the app's state.
struct ListenerContext {
  // Holds copies and shared pointers, not a reference to McpAppState. The thread therefore never
  // takes the listeners lock, which its joiners hold while they wait for it.
  std::string sor_id;
  // Fixed for the life of the thread; a fresh token needs a new listener.
  std::string token;
  std::chrono::milliseconds reconnect_delay;
  std::chrono::milliseconds poll_interval;
  std::shared_ptr<McpClient> client;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<base::Locked<ListenerStatus>> status;
  std::shared_ptr<McpSignals> signals;
};

McpResult<std::optional<std::chrono::milliseconds>> listen_once(const ListenerContext& context,
                                                                const McpSession& session) {
  return mcp_listen(ListenRequest{context.client->endpoint, context.client->timeout, session,
                                  bearer_authorization(context.token), context.stop, context.sor_id, context.signals,
                                  context.client->egress});
}

// One pass: a session, then the stream; a forgotten session is renewed once.
McpResult<std::optional<std::chrono::milliseconds>> listener_pass(const ListenerContext& context) {
  MORVA_TRY_ASSIGN(const McpSession session, mcp_initialize(*context.client, context.token));
  auto outcome = listen_once(context, session);
  // Only a 404 for a session that had an id leads to a renewal. Success, other failures and a 404
  // without an id go back as they are, and so does the result of the second attempt.
  if (outcome || !outcome.error().is_http(404) || !session.session_id) return outcome;
  forget_session(*context.client);
  MORVA_TRY_ASSIGN(const McpSession renewed, mcp_initialize(*context.client, context.token));
  return listen_once(context, renewed);
}

void run_listener(const ListenerContext& context) {
  while (!context.stop->load()) {
    const auto outcome = listener_pass(context);
    if (!outcome) {
      // A server without a listening stream is never asked again; any other failure (a refused bearer included)
      // waits for the next start request, with a fresh token.
      const ListenerStatus ended = outcome.error().is_http(405) ? ListenerStatus::NoStream : ListenerStatus::Failed;
      context.status->with([&](ListenerStatus& status) { status = ended; });
      return;
    }
    // The stream's outcome may carry its own delay; otherwise the configured one applies, 3000 ms
    // by default.
    const auto wait_until = std::chrono::steady_clock::now() + outcome->value_or(context.reconnect_delay);
    while (!context.stop->load()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= wait_until) break;
      // Sleeps in slices so that a stop request is noticed soon: with the defaults, a 3000 ms wait
      // is cut into sleeps of 250 ms, and the last slice is shortened to the time left.
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(context.poll_interval, wait_until - now));
    }
  }
}

// Only the JSON boolean true counts. A missing key, the number 1 or the text "true" gives false,
// which is then recorded as No and not as Unknown.
bool requires_confirmation(const Json& tool) {
  const auto meta = tool.find("_meta");
  if (meta == tool.end() || !meta->is_object()) return false;
  const auto flag = meta->find(kConfirmationKey);
  return flag != meta->end() && flag->is_boolean() && flag->get<bool>();
}

}  // namespace

std::thread start_named_thread(const std::string& name, std::function<void()> body) {
  // Name and body are captured by value because the caller's objects may be gone before the new
  // thread runs.
  return std::thread([name, body = std::move(body)] {
    // The system keeps at most 15 bytes of a thread's name.
    (void)::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
    body();
  });
}

McpAppState::~McpAppState() {
  // Every stop flag is set before the first join, so the threads wind down at the same time and
  // their waits do not add up. The joins are required: destroying a joinable std::thread ends the
  // process.
  auto held = listeners.lock();
  for (auto& [id, entry] : *held) entry.stop->store(true);
  for (auto& [id, entry] : *held) {
    if (entry.thread && entry.thread->joinable()) entry.thread->join();
  }
}

std::expected<SorRow, HostError> resolve_sor(const McpAppState& state, std::string_view id) {
  for (const SorRow& row : state.sors) {
    if (row.id == id) return row;
  }
  return std::unexpected(HostError::invalid_argument("unknown SoR '" + std::string(id) +
                                                     "' — not a row in this app's mcp.sors registry"));
}

// The subscript inserts an empty pointer for a new id, and it is filled under the same lock, so
// concurrent callers get the same client.
std::shared_ptr<McpClient> egress_client(McpAppState& state, const SorRow& row) {
  return state.clients.with([&](std::map<std::string, std::shared_ptr<McpClient>>& clients) {
    std::shared_ptr<McpClient>& client = clients[row.id];
    if (!client) client = std::make_shared<McpClient>(row.endpoint, state.egress);
    return client;
  });
}

void record_tool_confirmations(McpAppState& state, const std::string& sor_id, const std::vector<Json>& tools) {
  // Built afresh and swapped in whole, so a tool that has left the server's list goes back to
  // Unknown. If a name occurs twice, the later tool decides.
  std::map<std::string, bool> flags;
  for (const Json& tool : tools) {
    if (!tool.is_object()) continue;
    const auto name = tool.find("name");
    if (name == tool.end() || !name->is_string()) continue;
    flags[name->get<std::string>()] = requires_confirmation(tool);
  }
  state.confirmations.with([&](auto& maps) { maps[sor_id] = std::move(flags); });
}

// Unknown means that no list was recorded for this SoR or that the list lacks the name; it must
// not be read as No.
ConfirmationNeed tool_requires_confirmation(McpAppState& state, const std::string& sor_id, const std::string& name) {
  return state.confirmations.with([&](const std::map<std::string, std::map<std::string, bool>>& maps) {
    const auto sor = maps.find(sor_id);
    if (sor == maps.end()) return ConfirmationNeed::Unknown;
    const auto flag = sor->second.find(name);
    if (flag == sor->second.end()) return ConfirmationNeed::Unknown;
    return flag->second ? ConfirmationNeed::Yes : ConfirmationNeed::No;
  });
}

std::expected<std::vector<Json>, HostError> list_sor_tools(McpAppState& state, HostSession& session, const SorRow& row,
                                                           std::string_view operation) {
  const std::shared_ptr<McpClient> client = egress_client(state, row);
  // A failure returns here, so the flags from the last successful list stay in place.
  MORVA_TRY_ASSIGN(std::vector<Json> tools,
                   with_renewed_session<std::vector<Json>>(*client, session, row, operation, mcp_tools_list));
  record_tool_confirmations(state, row.id, tools);
  return tools;
}

Json build_catalog(McpAppState& state, HostSession& session) {
  // The revision before any fetch: a change announced meanwhile shows as a newer revision afterwards.
  const std::uint64_t revision = state.signals->revision();
  Json errors = Json::array();
  for (const SorRow& row : state.sors) {
    const bool stale = state.signals->take_stale(row.id);
    const bool cached = state.tool_cache.with([&](const auto& cache) { return cache.contains(row.id); });
    if (stale || !cached) {
      std::expected<std::vector<Json>, HostError> tools = list_sor_tools(state, session, row, kToolsListOperation);
      if (!tools) {
        // Puts the mark back that take_stale was asked for above, so the next build tries this SoR
        // again. Its older cached tools are kept, so one SoR can appear in both the entries and
        // the errors.
        state.signals->mark_stale(row.id);
        Json error = Json::object();
        error["sorId"] = row.id;
        error["message"] = tools.error().to_string();
        errors.push_back(std::move(error));
        continue;
      }
      state.tool_cache.with([&](auto& cache) { cache[row.id] = std::move(*tools); });
    }
    if (state.tool_cache.with([&](const auto& cache) { return cache.contains(row.id); })) {
      ensure_listener(state, session, row);
    }
  }
  Json entries = Json::array();
  state.tool_cache.with([&](const std::map<std::string, std::vector<Json>>& cache) {
    // Walks the rows and not the map, which gives the entries manifest order instead of the map's
    // key order.
    for (const SorRow& row : state.sors) {
      const auto tools = cache.find(row.id);
      if (tools == cache.end()) continue;
      for (const Json& tool : tools->second) {
        Json entry = Json::object();
        entry["sorId"] = row.id;
        entry["source"] = "server";
        entry["tool"] = tool;
        entries.push_back(std::move(entry));
      }
    }
  });
  Json catalog = Json::object();
  catalog["revision"] = revision;
  catalog["entries"] = std::move(entries);
  catalog["errors"] = std::move(errors);
  return catalog;
}

void ensure_listener(McpAppState& state, HostSession& session, const SorRow& row) {
  std::expected<std::optional<std::string>, HostError> token = session.bearer_for_audience(row.audience);
  // No bearer, or an error getting one, simply means no listener for now; a later build_catalog
  // asks again.
  if (!token || !*token) return;
  start_mcp_listener(state, row.id, egress_client(state, row), std::move(**token));
}

void start_mcp_listener(McpAppState& state, const std::string& sor_id, std::shared_ptr<McpClient> client,
                        std::string token) {
  // Held to the end of the function, so two callers cannot both find the id missing and start two
  // threads for it.
  auto held = state.listeners.lock();
  if (const auto found = held->find(sor_id); found != held->end()) {
    const ListenerStatus status = found->second.status->with([](const ListenerStatus& value) { return value; });
    // A Running or NoStream entry stays, and the token and client passed in are dropped.
    if (status != ListenerStatus::Failed) return;
    // The failed thread has set its status and is returning.
    if (found->second.thread && found->second.thread->joinable()) found->second.thread->join();
    held->erase(found);
  }
  ListenerEntry entry;
  // Shares the entry's stop flag and status by pointer, so they remain the thread's own after the
  // entry has moved into the map.
  ListenerContext context{sor_id,       std::move(token), state.reconnect_delay, state.poll_interval, std::move(client),
                          entry.stop,   entry.status,     state.signals};
  try {
    // "mcp-listen-" takes 11 of the 15 bytes start_named_thread keeps, so the system shows at most
    // the first four bytes of the id.
    entry.thread = state.start_thread("mcp-listen-" + sor_id, [context = std::move(context)] { run_listener(context); });
  } catch (const std::system_error& refused) {
    // The app goes on without change announcements from this server; the next start request tries again.
    catalog_log().error("failed to spawn thread: {}", refused.what());
    // The entry is still stored, with no thread in it; the Failed status is what allows the next
    // start, and the joins check for the missing thread.
    entry.status->with([](ListenerStatus& status) { status = ListenerStatus::Failed; });
  }
  held->emplace(sor_id, std::move(entry));
}

// Nothing means no listener was ever entered for this id, unlike Failed, which means one was
// tried.
std::optional<ListenerStatus> listener_status(McpAppState& state, const std::string& sor_id) {
  return state.listeners.with([&](const std::map<std::string, ListenerEntry>& held) -> std::optional<ListenerStatus> {
    const auto found = held.find(sor_id);
    if (found == held.end()) return std::nullopt;
    return found->second.status->with([](const ListenerStatus& value) { return value; });
  });
}

}  // namespace morva::host
