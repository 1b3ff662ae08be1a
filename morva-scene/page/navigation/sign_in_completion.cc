#include "morva-scene/page/navigation/sign_in_completion.h"

#include <pthread.h>

#include <spdlog/logger.h>

#include <system_error>
#include <thread>
#include <utility>

#include "morva-base/locked.h"
#include "morva-base/log.h"

namespace morva::scene {

namespace {

class UnavailableSignInServices final : public SignInServices {
 public:
  [[nodiscard]] bool is_in_window_login_redirect(std::string_view) const override { return false; }
  [[nodiscard]] base::Result<void> handle_login_callback(const std::string&, std::string_view) override {
    return base::fail("in-window sign-in is not available in this build");
  }
  [[nodiscard]] CodeResponse broker_authorize(const std::string&, const BrokerRequest&) override {
    return CodeResponse{CodeResponseKind::Unavailable, {}};
  }
  void background_launch_app(const BrokerRequest&, const CodeResponse&) override {}
};

base::Locked<std::shared_ptr<SignInServices>>& services_slot() {
  static base::Locked<std::shared_ptr<SignInServices>> slot{unavailable_sign_in_services()};
  return slot;
}

base::Locked<std::optional<PendingInWindowLogin>>& login_slot() {
  static base::Locked<std::optional<PendingInWindowLogin>> slot;
  return slot;
}

base::Locked<std::optional<PendingBrokerFlip>>& flip_slot() {
  static base::Locked<std::optional<PendingBrokerFlip>> slot;
  return slot;
}

base::Locked<std::optional<BrokerResume>>& resume_slot() {
  static base::Locked<std::optional<BrokerResume>> slot;
  return slot;
}

base::Locked<std::vector<PendingDesktopRequest>>& desktop_queue() {
  static base::Locked<std::vector<PendingDesktopRequest>> queue;
  return queue;
}

spdlog::logger& broker_log() { return base::logger("morva_scene::shell::broker"); }

// A request answered for good: written back on its connection.
bool is_final(CodeResponseKind kind) { return kind == CodeResponseKind::Issued || kind == CodeResponseKind::Denied; }

}  // namespace

std::shared_ptr<SignInServices> unavailable_sign_in_services() { return std::make_shared<UnavailableSignInServices>(); }

std::shared_ptr<SignInServices> sign_in_services() { return services_slot().get(); }

void install_sign_in_services(std::shared_ptr<SignInServices> services) {
  services_slot().replace(services ? std::move(services) : unavailable_sign_in_services());
}

void set_pending_in_window_login(std::optional<PendingInWindowLogin> login) { login_slot().replace(std::move(login)); }

std::optional<PendingInWindowLogin> take_pending_in_window_login() { return login_slot().replace(std::nullopt); }

void set_pending_broker_flip(std::optional<PendingBrokerFlip> flip) { flip_slot().replace(std::move(flip)); }

std::optional<PendingBrokerFlip> pending_broker_flip() { return flip_slot().get(); }

std::optional<BrokerResume> take_broker_resume() { return resume_slot().replace(std::nullopt); }

bool broker_resume_running() {
  return resume_slot().with([](const std::optional<BrokerResume>& resume) { return resume.has_value(); });
}

void queue_desktop_broker_request(PendingDesktopRequest request) {
  desktop_queue().with([&](std::vector<PendingDesktopRequest>& queue) { queue.push_back(std::move(request)); });
}

std::vector<PendingDesktopRequest> pending_desktop_requests_for_testing() { return desktop_queue().get(); }

bool complete_in_window_sign_in(std::string_view url, const std::shared_ptr<SignInServices>& services) {
  if (!services->is_in_window_login_redirect(url)) return false;
  if (std::optional<PendingInWindowLogin> login = take_pending_in_window_login()) {
    if (auto done = services->handle_login_callback(login->login_state, url); !done) {
      base::write_stderr_line("[host.auth] in-window login completion failed: " + done.error().one_line());
    } else if (login->provider_id == "vantrel-id") {
      start_broker_resume(services, login->login_state);
      answer_pending_desktop_requests(*services, login->login_state);
    }
  }
  return true;
}

void start_broker_resume(const std::shared_ptr<SignInServices>& services, const std::string& login_state) {
  // Locks in this order only: the resume slot, then the pending flip.
  auto resume = resume_slot().lock();
  if (resume->has_value()) return;
  std::optional<PendingBrokerFlip> copy;
  {
    auto flip = flip_slot().lock();
    if (!flip->has_value()) return;
    (*flip)->last_recheck = std::chrono::steady_clock::now();
    copy = **flip;
  }
  auto [sender, receiver] = base::channel<CodeResponse>();
  try {
    std::thread([services, login_state, request = copy->request, sender = std::move(sender)]() mutable {
      pthread_setname_np(pthread_self(), "zuno-broker-resume");
      sender.send(services->broker_authorize(login_state, request));
    }).detach();
  } catch (const std::system_error& error) {
    broker_log().warn("broker flip: could not start recheck: {}", error.what());
    return;
  }
  *resume = BrokerResume{std::move(receiver), std::move(*copy)};
}

void answer_pending_desktop_requests(SignInServices& services, const std::string& login_state) {
  std::vector<PendingDesktopRequest> taken = desktop_queue().replace({});
  std::vector<PendingDesktopRequest> kept;
  for (PendingDesktopRequest& pending : taken) {
    const CodeResponse response = services.broker_authorize(login_state, pending.request);
    services.background_launch_app(pending.request, response);
    if (!is_final(response.kind)) {
      kept.push_back(std::move(pending));
      continue;
    }
    if (!pending.connection) continue;
    if (auto written = pending.connection->write_answer(response); !written) {
      broker_log().warn("broker: failed to answer pending desktop request: {}", written.error().one_line());
    }
  }
  if (kept.empty()) return;
  desktop_queue().with([&](std::vector<PendingDesktopRequest>& queue) {
    for (PendingDesktopRequest& request : kept) queue.push_back(std::move(request));
  });
}

void reset_sign_in_slots_for_testing() {
  login_slot().replace(std::nullopt);
  flip_slot().replace(std::nullopt);
  resume_slot().replace(std::nullopt);
  desktop_queue().replace({});
  install_sign_in_services(nullptr);
}

}  // namespace morva::scene
