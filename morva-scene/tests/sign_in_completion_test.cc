// The end of an in-window sign-in and the broker work it triggers, over fake sign-in services.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "morva-scene/page/navigation/sign_in_completion.h"

namespace morva::scene {
namespace {

class FakeSignIn final : public SignInServices {
 public:
  std::string redirect_prefix = "http://127.0.0.1:4100/callback";
  bool callback_fails = false;
  std::vector<CodeResponseKind> answers;  // broker_authorize's answers, in order; unavailable when used up

  bool is_in_window_login_redirect(std::string_view url) const override { return url.starts_with(redirect_prefix); }
  base::Result<void> handle_login_callback(const std::string& login_state, std::string_view url) override {
    std::scoped_lock lock(mutex);
    callbacks.push_back(login_state + " " + std::string(url));
    if (callback_fails) return base::fail("state mismatch");
    return {};
  }
  CodeResponse broker_authorize(const std::string&, const BrokerRequest& request) override {
    std::scoped_lock lock(mutex);
    authorized.push_back(request.app_id);
    if (answers.empty()) return {CodeResponseKind::Unavailable, {}};
    const CodeResponseKind kind = answers.front();
    answers.erase(answers.begin());
    return {kind, request.app_id};
  }
  void background_launch_app(const BrokerRequest& request, const CodeResponse&) override {
    std::scoped_lock lock(mutex);
    launched.push_back(request.app_id);
  }

  std::mutex mutex;
  std::vector<std::string> callbacks;
  std::vector<std::string> authorized;
  std::vector<std::string> launched;
};

class RecordingConnection final : public BrokerConnection {
 public:
  base::Result<void> write_answer(const CodeResponse& response) override {
    written.push_back(response.body);
    return {};
  }
  std::vector<std::string> written;
};

class SignInCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_sign_in_slots_for_testing(); }
  void TearDown() override { reset_sign_in_slots_for_testing(); }
  std::shared_ptr<FakeSignIn> services_ = std::make_shared<FakeSignIn>();
};

TEST_F(SignInCompletionTest, ABuildWithoutSignInAnswersNotAvailable) {
  const auto services = unavailable_sign_in_services();
  EXPECT_FALSE(services->is_in_window_login_redirect("http://127.0.0.1:4100/callback?code=1"));
  const auto callback = services->handle_login_callback("s", "http://x/");
  ASSERT_FALSE(callback.has_value());
  EXPECT_EQ(callback.error().message(), "in-window sign-in is not available in this build");
  EXPECT_EQ(services->broker_authorize("s", {}).kind, CodeResponseKind::Unavailable);
  EXPECT_FALSE(complete_in_window_sign_in("https://a.test/", sign_in_services()));
}

TEST_F(SignInCompletionTest, ARedirectIsTakenWhetherOrNotASignInWasPending) {
  EXPECT_FALSE(complete_in_window_sign_in("https://a.test/", services_));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(complete_in_window_sign_in("http://127.0.0.1:4100/callback?code=1&state=s", services_));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no sign-in pending: nothing printed";
  EXPECT_TRUE(services_->callbacks.empty());

  set_pending_in_window_login(PendingInWindowLogin{"state-1", "other-idp"});
  services_->callback_fails = true;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(complete_in_window_sign_in("http://127.0.0.1:4100/callback?code=2", services_));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "[host.auth] in-window login completion failed: state mismatch"),
            std::string::npos);
  EXPECT_EQ(services_->callbacks, std::vector<std::string>{"state-1 http://127.0.0.1:4100/callback?code=2"});
  EXPECT_FALSE(take_pending_in_window_login().has_value()) << "the pending sign-in is consumed";
}

TEST_F(SignInCompletionTest, OnlyTheMakersProviderServesTheBroker) {
  queue_desktop_broker_request({BrokerRequest{"desk", ""}, std::make_shared<RecordingConnection>()});
  set_pending_in_window_login(PendingInWindowLogin{"s", "another-id"});
  EXPECT_TRUE(complete_in_window_sign_in("http://127.0.0.1:4100/callback", services_));
  EXPECT_TRUE(services_->authorized.empty());
  EXPECT_EQ(pending_desktop_requests_for_testing().size(), 1u);
}

TEST_F(SignInCompletionTest, DesktopRequestsKeepOnlyThoseWithoutAFinalAnswer) {
  auto connection = std::make_shared<RecordingConnection>();
  for (const char* app : {"first", "second", "third"}) queue_desktop_broker_request({BrokerRequest{app, ""}, connection});
  services_->answers = {CodeResponseKind::Issued, CodeResponseKind::NoSession, CodeResponseKind::Denied};
  answer_pending_desktop_requests(*services_, "s");
  EXPECT_EQ(connection->written, (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(services_->launched, (std::vector<std::string>{"first", "second", "third"}));
  const auto kept = pending_desktop_requests_for_testing();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].request.app_id, "second");
}

TEST_F(SignInCompletionTest, OneRecheckRunsAtATime) {
  start_broker_resume(services_, "s");
  EXPECT_FALSE(broker_resume_running()) << "no flip request pending: nothing started";

  set_pending_broker_flip(PendingBrokerFlip{BrokerRequest{"consumer", ""}, "st", "consumer-app", {}, {}});
  services_->answers = {CodeResponseKind::Issued};
  set_pending_in_window_login(PendingInWindowLogin{"s", "vantrel-id"});
  EXPECT_TRUE(complete_in_window_sign_in("http://127.0.0.1:4100/callback", services_));
  EXPECT_TRUE(broker_resume_running());
  EXPECT_TRUE(pending_broker_flip()->last_recheck.has_value());
  start_broker_resume(services_, "s");  // held: no second recheck

  std::optional<BrokerResume> resume = take_broker_resume();
  ASSERT_TRUE(resume.has_value());
  EXPECT_EQ(resume->flip.request.app_id, "consumer");
  const auto answer = resume->answers.recv_timeout(std::chrono::seconds(5));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->kind, CodeResponseKind::Issued);
  std::scoped_lock lock(services_->mutex);
  EXPECT_EQ(services_->authorized, std::vector<std::string>{"consumer"});
}

}  // namespace
}  // namespace morva::scene
