/*
 * Signs a consumer app in by looping over attempts. One attempt takes a PKCE pair, exchanges one
 * JSON line with the broker over the user pipe, redeems the issued code and reads the claims back
 * from custody. A failed exchange or redemption is retried while the options allow it; any other
 * result ends the loop with an outcome. The calling thread stays blocked throughout, both in the
 * waits for an answer and in the pauses between attempts.
 */
#include "host-functions/broker/client.h"

#include <nlohmann/json.hpp>

#include <thread>

#include "host-functions/broker/launch.h"
#include "host-functions/broker/messages.h"
#include "morva-base/log.h"
#include "morva-base/utf8.h"
#include "platform/user_pipe/user_pipe.h"

namespace morva::host {

namespace {

using Clock = std::chrono::steady_clock;

void say(const std::string& line) { base::write_stderr_line(line); }

// Kept apart from the text errors because `attempt` turns it into ReturnedEarly, while a text
// becomes a failure that may be retried.
struct NoAnswer {};  // the broker kept the request past the answer time

// One exchange: the request line out, the answer line back.
std::expected<CodeResponse, std::variant<std::string, NoAnswer>> exchange(const CodeRequest& request,
                                                                         const BrokerClientOptions& options) {
  base::Result<platform::UserPipeStream> stream = platform::connect_user_pipe(options.socket_name);
  if (!stream) return std::unexpected("the Vantrel ID broker is not reachable: " + stream.error().one_line());
  if (auto written = stream->write_all(write_code_request(request) + "\n", std::chrono::seconds(10)); !written) {
    return std::unexpected(written.error().one_line());
  }
  // The answer time starts once the request is written; the write has its own limit of ten
  // seconds.
  const Clock::time_point deadline = Clock::now() + options.answer_timeout;
  std::string line;
  char buffer[8192];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // `left` turns negative once the deadline has passed; the clamp hands the wait zero instead of
    // a negative duration.
    base::Result<bool> ready = platform::wait_readable(*stream, std::max(left, std::chrono::milliseconds(0)));
    if (!ready) return std::unexpected(ready.error().one_line());
    if (!*ready) return std::unexpected(NoAnswer{});
    base::Result<std::size_t> got = stream->read(buffer, sizeof buffer);
    if (!got) return std::unexpected(got.error().one_line());
    const std::string_view chunk(buffer, *got);
    const std::size_t feed = chunk.find('\n');
    // Without a newline `feed` is npos and the whole chunk is kept, so an answer split over
    // several reads is joined here. Bytes after the newline are dropped.
    line.append(chunk.substr(0, feed));
    // Zero bytes read ends the answer as well: a line without its newline still goes to the
    // parser, which decides whether it is complete.
    if (*got == 0 || feed != std::string_view::npos) break;
  }
  if (!base::is_valid_utf8(line)) return std::unexpected(std::string("the broker's answer is not UTF-8"));
  base::Result<CodeResponse> answer = read_code_response(line);
  if (!answer) return std::unexpected(answer.error().one_line());
  return *answer;
}

struct Attempt {
  std::optional<BrokerLoginOutcome> outcome;  // none: failed, with `failure`
  std::string failure;
};

// Sorts every result into an outcome, which ends the sign-in, or a failure text, which lets
// `login_via_broker` ask again.
Attempt attempt(AuthHost& host, const BrokerClientOptions& options) {
  const auto returned_early = [] { return Attempt{BrokerLoginOutcome{BrokerLoginOutcome::Kind::ReturnedEarly, nullptr, ""}, ""}; };
  // The identity app does not ask its own broker; it leaves before any connection is made.
  if (host.config.client_id == kIdentityAppClientId) return returned_early();
  // Taken anew for each attempt. The challenge goes out in the request, the verifier stays here
  // until the redemption.
  const PkcePair pkce = pkce_pair();
  const CodeRequest request{host.config.client_id, pkce.challenge, std::nullopt};
  auto answer = exchange(request, options);
  if (!answer) {
    if (std::holds_alternative<NoAnswer>(answer.error())) {
      say("[broker] no answer from Vantrel ID within " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(options.answer_timeout).count()) +
          " s; finish there, then sign in again");
      // Not a failure: with the default options the 180 s wait has outlasted the 5 s retry window,
      // so a failure would end as Unreachable.
      return returned_early();
    }
    return Attempt{std::nullopt, std::get<std::string>(answer.error())};
  }
  switch (answer->kind) {
    case CodeResponse::Kind::Issued:
      break;
    case CodeResponse::Kind::Denied:
      say("[broker] denied the request: " + answer->reason);
      return Attempt{BrokerLoginOutcome{BrokerLoginOutcome::Kind::Refused, nullptr, answer->reason}, ""};
    default:
      say("[broker] declined (" + answer->debug_form() + "); the user can resolve it in Vantrel ID");
      return returned_early();
  }
  std::expected<base::json::Json, HostError> redeemed =
      host.redeem_authorization_code(answer->code, pkce.verifier, answer->redirect_uri);
  if (!redeemed) {
    say("[broker] redeeming an issued code failed: " + redeemed.error().to_string());
    // A retry starts over with a new pair and a new code, not with the code that failed.
    return Attempt{std::nullopt, redeemed.error().to_string()};
  }
  std::expected<std::optional<base::json::Json>, HostError> claims = host.custodied_claims();
  if (!claims) {
    say("[broker] code redeemed but claims read-back failed: " + claims.error().to_string());
    // The code is already redeemed here, so a read-back problem gives the page back instead of
    // asking again.
    return returned_early();
  }
  if (!*claims) {
    say("[broker] code redeemed but custody read back EMPTY — keychain write lost?");
    return returned_early();
  }
  return Attempt{BrokerLoginOutcome{BrokerLoginOutcome::Kind::Claims, std::move(**claims), ""}, ""};
}

}  // namespace

BrokerLoginOutcome login_via_broker(AuthHost& host, const BrokerClientOptions& options) {
  const Clock::time_point deadline = Clock::now() + options.retry_window;
  for (;;) {
    Attempt result = attempt(host, options);
    if (result.outcome) return std::move(*result.outcome);
    say("[broker] ask/redeem failed: " + result.failure);
    // Checked after the attempt, so at least one is made even when the identity app is not known
    // to run. An attempt begun just before the deadline runs to its end.
    if (!options.identity_app_running || Clock::now() >= deadline) {
      return BrokerLoginOutcome{BrokerLoginOutcome::Kind::Unreachable, nullptr, ""};
    }
    std::this_thread::sleep_for(options.retry_pause);
  }
}

std::expected<BrokerLoginOutcome, HostError> broker_login_worker(std::shared_ptr<AuthHost> host) {
  // The `host` parameter is held by value, which keeps the AuthHost alive for the whole blocking
  // sign-in.
  BrokerClientOptions options;
  // Started in the background when it does not run yet; its broker may take a moment to listen.
  options.identity_app_running = host->config.client_id != kIdentityAppClientId && launch_identity_app();
  return login_via_broker(*host, options);
}

}  // namespace morva::host
