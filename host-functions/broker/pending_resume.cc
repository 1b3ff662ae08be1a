/*
 * Moves a parked flip request forward whenever the host asks for pending consents. One pass first
 * collects a finished recheck, then expires the parked request or starts another recheck, and last
 * empties the consent queue. The parked request and the running recheck sit in two separately
 * locked slots, which this code locks one after the other and never nested. A sign-in does not
 * wait for the pause and starts a recheck at once.
 */
#include "host-functions/broker/pending_resume.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include "host-functions/broker/flip.h"
#include "host-functions/broker/server.h"
#include "morva-base/log.h"

namespace morva::host {

namespace {

using base::json::Json;
using std::chrono::duration_cast;
using std::chrono::seconds;

spdlog::logger& resume_log() { return base::logger("morva_scene::broker_flip::pending_resume"); }

// 1. The recheck's answer, when one has come, acted on for the request it was started for.
void collect_recheck() {
  std::optional<CodeResponse> answer;
  FlipRequest rechecked;
  {
    auto recheck = flip_recheck_state().lock();
    if (!recheck->has_value()) return;
    base::RecvStatus status = base::RecvStatus::Empty;
    answer = (*recheck)->answers.try_recv(&status);
    if (!answer) {
      // Any other status leaves the recheck in its slot for the next poll. After Disconnected no
      // answer can come, so the slot is cleared while the parked request stays as it was.
      if (status != base::RecvStatus::Disconnected) return;
      recheck->reset();
      resume_log().warn("broker flip: KYX recheck stopped before answering");
      return;
    }
    rechecked = std::move((*recheck)->request);
    recheck->reset();
  }
  std::optional<HeldFlipRequest> held;
  {
    auto slot = held_flip_request().lock();
    // The parked request may have expired or been replaced while the recheck ran; the answer is
    // then dropped and the slot left alone.
    if (!slot->has_value() || !same_flip_request((*slot)->request, rechecked)) return;
    held = std::move(*slot);
    slot->reset();
  }
  switch (answer->kind) {
    case CodeResponse::Kind::WorkspaceRequired:
      resume_log().warn("broker flip: recheck did not issue a code; remaining in Vantrel ID: {}", answer->debug_form());
      held->retry = false;
      held_flip_request().replace(std::move(held));
      return;
    case CodeResponse::Kind::Unavailable:
      resume_log().warn("broker flip: KYX unavailable; remaining in Vantrel ID: {}", answer->reason);
      // The pause counts from this answer: 1.9 s later the cast gives 1 whole second and the poll
      // waits, at 2.0 s it rechecks. The parked time is not touched, so retries do not extend the
      // request's lifetime.
      held->last_recheck = flip_now();
      held->retry = true;
      held_flip_request().replace(std::move(held));
      return;
    default:
      // Issued, Denied, ConsentRequired and NoSession end the parking: the request has already
      // left the slot and is not put back here.
      answer_flip_request(held->host, held->request, held->unsigned_permitted, held->peer, *answer);
  }
}

// 2. and 3. A request parked too long goes; one waiting on the service is rechecked once the pause has passed.
void expire_or_retry() {
  bool due = false;
  {
    auto held = held_flip_request().lock();
    if (!held->has_value()) return;
    const auto now = flip_now();
    if (duration_cast<seconds>(now - (*held)->parked) >= kHeldFlipLifetime) {
      held->reset();
      base::logger("morva_scene::broker_flip").info("broker flip: parked request expired without invoking its callback");
      return;
    }
    due = (*held)->retry && duration_cast<seconds>(now - (*held)->last_recheck) >= kFlipRetryPause;
  }
  if (due) start_flip_recheck();
}

}  // namespace

Json pending_consents() {
  collect_recheck();
  expire_or_retry();
  Json answer = Json::array();
  for (Json& entry : take_pending_consents()) answer.push_back(std::move(entry));
  return answer;
}

void broker_after_identity_sign_in() {
  start_flip_recheck();
  if (const std::optional<BrokerContext> context = current_broker_context()) {
    answer_pending_desktop_requests(*context->host);
  }
}

}  // namespace morva::host
