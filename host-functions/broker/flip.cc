/*
 * Turns the broker's answer to a flip request into a reply link, or parks the request until the
 * user has acted. `start_flip_recheck` runs the decision again for the parked request on its own
 * thread, which sends the answer through a channel whose receiver lies in `flip_recheck_state`.
 * The parked request, the recheck, the clock, the worker and the launcher each live in a locked
 * slot. Where two of these locks are nested, the recheck's is taken before the parked request's.
 */
#include "host-functions/broker/flip.h"

#include <spdlog/logger.h>

#include "host-functions/broker/server.h"
#include "host-functions/modules/intent/intent.h"
#include "morva-base/log.h"
#include "morva-net/wake.h"
#include "platform/url_opener/url_opener.h"

namespace morva::host {

namespace {

using Clock = std::chrono::steady_clock;

spdlog::logger& flip_log() { return base::logger("morva_scene::broker_flip"); }

// Built on first use, as are the other slots here, and starts with the steady clock.
base::Locked<FlipClock>& clock_slot() {
  static base::Locked<FlipClock> slot{Clock::now};
  return slot;
}

base::Locked<FlipRecheckWorker>& worker_slot() {
  static base::Locked<FlipRecheckWorker> slot{broker_authorize};
  return slot;
}

// The consumer's own scheme has no system launcher here; the log names the reply address, never the reply.
void launch_reply(const std::string& link) {
  if (!platform::external_url_scheme_allowed(link)) {
    flip_log().warn("broker flip: no system launcher on this platform for {}", link.substr(0, link.find("?flip=")));
    return;
  }
  launch_intent_url(link);
}

base::Locked<std::function<void(const std::string&)>>& launcher_slot() {
  static base::Locked<std::function<void(const std::string&)>> slot{launch_reply};
  return slot;
}

std::string_view waiting_on(CodeResponse::Kind kind) {
  switch (kind) {
    case CodeResponse::Kind::ConsentRequired:
      return "consent";
    case CodeResponse::Kind::WorkspaceRequired:
      return "a workspace choice";
    case CodeResponse::Kind::NoSession:
      return "no session in Vantrel ID";
    // Covers Unavailable, the state in which the request waits for the service, not for the user.
    default:
      return "the issuer";
  }
}

}  // namespace

base::Locked<std::optional<HeldFlipRequest>>& held_flip_request() {
  static base::Locked<std::optional<HeldFlipRequest>> slot;
  return slot;
}

// `start_flip_recheck` locks this slot and then the parked request's; code that took them in the
// reverse order could deadlock with it.
base::Locked<std::optional<FlipRecheck>>& flip_recheck_state() {
  static base::Locked<std::optional<FlipRecheck>> slot;
  return slot;
}

// `state` counts too, so a second request of the same app with a new state is a different one,
// although `answer_flip_request` lets it replace the first.
bool same_flip_request(const FlipRequest& a, const FlipRequest& b) {
  return a.state == b.state && a.reply_to == b.reply_to && a.request.client_id == b.request.client_id &&
         a.request.code_challenge == b.request.code_challenge && a.request.tenant_key == b.request.tenant_key;
}

// An empty function is swapped for the default, since calling an empty std::function throws.
void set_flip_clock(FlipClock clock) { clock_slot().replace(clock ? std::move(clock) : FlipClock(Clock::now)); }

Clock::time_point flip_now() { return clock_slot().get()(); }

void set_flip_recheck_worker(FlipRecheckWorker worker) {
  worker_slot().replace(worker ? std::move(worker) : FlipRecheckWorker(broker_authorize));
}

void set_flip_reply_launcher(std::function<void(const std::string&)> launcher) {
  if (!launcher) launcher = launch_reply;
  launcher_slot().replace(std::move(launcher));
}

void start_flip_recheck() {
  // Held until the new recheck is stored, so two calls at once cannot both find the slot empty and
  // start two threads.
  auto recheck = flip_recheck_state().lock();
  if (recheck->has_value()) return;
  std::optional<HeldFlipRequest> copy;
  {
    auto held = held_flip_request().lock();
    if (!held->has_value()) return;
    (*held)->last_recheck = flip_now();
    // The thread works on this copy, and the parked request's lock is released before the thread
    // starts. A newer request may therefore replace the parked one meanwhile, which is why
    // FlipRecheck keeps the request its answer belongs to.
    copy = **held;
  }
  auto [sender, receiver] = base::channel<CodeResponse>();
  // A copy, so a worker set later does not affect a recheck already started.
  const FlipRecheckWorker worker = worker_slot().get();
  auto started = start_auth_thread("zuno-broker-resume", [worker, held = *copy, sender = std::move(sender)]() mutable {
    // The loop is woken after the answer is sent, so its next turn can find it. The captured copy
    // also shares ownership of the host, which keeps it alive for this call.
    if (sender.send(worker(*held.host, held.request.request, held.peer, held.unsigned_permitted))) {
      net::try_wake_event_loop();
    }
  });
  // The slot stays empty, so a later call can try again; the recheck time stamped above remains.
  if (!started) {
    flip_log().warn("broker flip: could not start recheck: {}", started.error());
    return;
  }
  *recheck = FlipRecheck{std::move(receiver), copy->request};
}

void send_flip_reply(const FlipRequest& request, const CodeResponse& answer) {
  // The request's `state` goes back unchanged, which lets the consumer match the reply to what it
  // asked.
  const std::string link = flip_link(request.reply_to, write_flip_reply(FlipReply{request.state, answer}));
  flip_log().info("broker flip: replying to {}", request.reply_to);
  launcher_slot().get()(link);
}

void answer_flip_request(std::shared_ptr<AuthHost> host, const FlipRequest& request, bool unsigned_permitted,
                         const BrokerPeer& peer, const CodeResponse& answer) {
  // Recorded before the parking below, so the consent is noted even when the request itself is
  // then ignored.
  if (answer.kind == CodeResponse::Kind::ConsentRequired) {
    record_pending_consent(request.request.client_id, answer.app_name, request.request.tenant_key);
  }
  // A final answer goes straight out and leaves a parked request untouched.
  if (!answer.interactive()) {
    if (answer.kind == CodeResponse::Kind::Denied) {
      flip_log().warn("broker flip: denied in Vantrel ID; telling the consumer: {}", answer.reason);
    }
    send_flip_reply(request, answer);
    return;
  }
  bool replacing = false;
  {
    auto held = held_flip_request().lock();
    // The same app means the same reply address and client id. Its newer request takes the place
    // of the parked one; a request from another app is logged and dropped while one is waiting.
    if (held->has_value() && ((*held)->request.reply_to != request.reply_to ||
                              (*held)->request.request.client_id != request.request.client_id)) {
      flip_log().warn("broker flip: ignored a second app while another request is waiting client_id={}",
                      request.request.client_id);
      return;
    }
    replacing = held->has_value();
    // Both times start at the moment of parking, so a replacement starts its waiting time afresh.
    const Clock::time_point now = flip_now();
    *held = HeldFlipRequest{request, peer, now, now, std::move(host), unsigned_permitted,
                            answer.kind == CodeResponse::Kind::Unavailable};
  }
  if (answer.kind == CodeResponse::Kind::ConsentRequired) {
    flip_log().info("broker flip: consent sheet queued app_name={}", answer.app_name);
  } else if (answer.kind == CodeResponse::Kind::Unavailable) {
    flip_log().warn("broker flip: the issuer refused reason={}", answer.reason);
  }
  flip_log().info("broker flip: waiting in Vantrel ID for the user replacing={} waiting_on={}", replacing,
                  waiting_on(answer.kind));
}

// Clears the two state slots; a clock, worker or launcher set by a test stays until it is set
// again.
void reset_flip_state_for_testing() {
  held_flip_request().replace(std::nullopt);
  flip_recheck_state().replace(std::nullopt);
}

}  // namespace morva::host
