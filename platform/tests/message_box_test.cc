// The Yes/No message box: the answer when there is no display to show it on.
#include <gtest/gtest.h>

#include "morva-base/testing/scoped_env.h"
#include "platform/message_box/message_box.h"

namespace platform {
namespace {

TEST(MessageBoxTest, WithoutADisplayTheAnswerIsNo) {
  morva::base::testing::ScopedEnv headless({{"DISPLAY", std::nullopt}});
  EXPECT_EQ(ask_yes_no("Consent request", "Allow?"), MessageBoxAnswer::No);
}

}  // namespace
}  // namespace platform
