// The end of an in-window sign-in and the hook that follows the identity app's own, over fake sign-in services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-scene/page/navigation/sign_in_completion.h"

namespace morva::scene {
namespace {

class FakeSignIn final : public SignInServices {
 public:
  std::string redirect_prefix = "http://127.0.0.1:4100/callback";
  bool callback_fails = false;

  // Only the start of the address is compared, so a query such as "?code=1" after the callback
  // path still matches.
  bool is_in_window_login_redirect(std::string_view url) const override { return url.starts_with(redirect_prefix); }
  base::Result<void> handle_login_callback(const std::string& login_state, std::string_view url) override {
    // Recorded before the failure is returned, so a failed completion also leaves its entry.
    callbacks.push_back(login_state + " " + std::string(url));
    if (callback_fails) return base::fail("state mismatch");
    return {};
  }
  void after_identity_sign_in() override { ++identity_sign_ins; }

  std::vector<std::string> callbacks;
  int identity_sign_ins = 0;
};

class SignInCompletionTest : public ::testing::Test {
 protected:
  // The pending sign-in lives outside the fixture, in slots shared by the process. They are
  // cleared on both sides of a test so that none leaks into the next.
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
  // No services were installed after the reset, and the address is not claimed as a redirect.
  EXPECT_FALSE(complete_in_window_sign_in("https://a.test/", sign_in_services()));
}

TEST_F(SignInCompletionTest, ARedirectIsTakenWhetherOrNotASignInWasPending) {
  EXPECT_FALSE(complete_in_window_sign_in("https://a.test/", services_));
  ::testing::internal::CaptureStderr();
  // True means the address was a sign-in redirect and is taken, not that a sign-in was completed.
  // With nothing pending the callback is not even called.
  EXPECT_TRUE(complete_in_window_sign_in("http://127.0.0.1:4100/callback?code=1&state=s", services_));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no sign-in pending: nothing printed";
  EXPECT_TRUE(services_->callbacks.empty());

  set_pending_in_window_login(PendingInWindowLogin{"state-1", "other-idp"});
  services_->callback_fails = true;
  ::testing::internal::CaptureStderr();
  // The completion fails, yet the redirect is still taken; the failure shows only on stderr. The
  // pending entry is used up as well, so the same redirect cannot retry it.
  EXPECT_TRUE(complete_in_window_sign_in("http://127.0.0.1:4100/callback?code=2", services_));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "[host.auth] in-window login completion failed: state mismatch"),
            std::string::npos);
  EXPECT_EQ(services_->callbacks, std::vector<std::string>{"state-1 http://127.0.0.1:4100/callback?code=2"});
  EXPECT_FALSE(take_pending_in_window_login().has_value()) << "the pending sign-in is consumed";
}

TEST_F(SignInCompletionTest, OnlyTheMakersProviderIsFollowedByTheIdentityHook) {
  struct Case {
    const char* provider;
    bool fails;
    int hooks;
  };
  // The hook needs both conditions: another provider that succeeds gives 0, "vantrel-id" with a
  // failed callback gives 0, and "vantrel-id" with a successful one gives 1.
  for (const Case& test : {Case{"another-id", false, 0}, Case{"vantrel-id", true, 0}, Case{"vantrel-id", false, 1}}) {
    services_->identity_sign_ins = 0;
    services_->callback_fails = test.fails;
    set_pending_in_window_login(PendingInWindowLogin{"s", test.provider});
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(complete_in_window_sign_in("http://127.0.0.1:4100/callback", services_));
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(services_->identity_sign_ins, test.hooks) << test.provider << " fails=" << test.fails;
  }
  // A redirect with nothing pending completes nothing and tells no one.
  EXPECT_TRUE(complete_in_window_sign_in("http://127.0.0.1:4100/callback", services_));
  // The count is reset only at the start of each case, so the 1 is left from the last case and
  // this redirect added nothing.
  EXPECT_EQ(services_->identity_sign_ins, 1);
}

}  // namespace
}  // namespace morva::scene
