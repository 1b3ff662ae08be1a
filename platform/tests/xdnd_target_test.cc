// The window as an XDND drop target, driven by a drag source on a connection of its own under Xvfb.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "morva-base/testing/xvfb_fixture.h"
#include "platform/x11_input/testing/xdnd_source.h"
#include "platform/x11_input/xdnd_target.h"

namespace platform {
namespace {

struct Step {
  int x = 0;
  int y = 0;
  DragPayload payload;
  bool has_files = false;
};

class RecordingHandler final : public DropTargetHandler {
 public:
  DropDecision drag_over(int x, int y, const DragPayload& payload, bool has_files) override {
    steps.push_back({x, y, payload, has_files});
    return decision;
  }
  void drag_left() override { ++leaves; }
  void dropped(int x, int y, const DragPayload& payload, std::function<void(bool)> done) override {
    drops.push_back({x, y, payload, false});
    completion = std::move(done);
  }

  DropDecision decision = DropDecision::Copy;
  std::vector<Step> steps;
  std::vector<Step> drops;
  int leaves = 0;
  std::function<void(bool)> completion;
};

class XdndTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 50, 300, 200, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
    target_ = XdndTarget::install(display_, window_, handler_);
    ASSERT_NE(target_, nullptr);
    ASSERT_TRUE(source_.ok());
  }
  void TearDown() override {
    target_.reset();
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  // Lets both sides handle their events until `done` holds (or about two seconds pass).
  bool settle(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      source_.pump();
      XSync(display_, False);
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        (void)target_->handle_event(event);
      }
      if (done()) return true;
      usleep(5000);
    }
    return false;
  }

  morva::base::testing::XvfbDisplay xvfb_;
  Display* display_ = nullptr;
  Window window_ = 0;
  RecordingHandler handler_;
  std::unique_ptr<XdndTarget> target_;
  testing::XdndSource source_;
};

TEST_F(XdndTargetTest, AFileAndTextDraggedInAreAnsweredWithThePagesDecisionAndDeliveredAtTheDrop) {
  source_.offer({{"text/uri-list", "# dragged\r\nfile:///tmp/notes%20one.txt\r\n"}, {"text/plain", "hello"}});
  source_.move(window_, 110, 70);
  // The first step waits for the data: the page sees the file by its path from the first step on.
  ASSERT_TRUE(settle([&] { return source_.statuses == 1; }));
  EXPECT_EQ(source_.data_requests, 2);
  EXPECT_TRUE(source_.last_status->accepts);
  EXPECT_EQ(source_.last_status->action, "XdndActionCopy");
  ASSERT_EQ(handler_.steps.size(), 1u);
  EXPECT_EQ(handler_.steps[0].x, 10);  // window coordinates of the root point
  EXPECT_EQ(handler_.steps[0].y, 20);
  EXPECT_TRUE(handler_.steps[0].has_files);
  EXPECT_EQ(handler_.steps[0].payload.file_paths, (std::vector<std::string>{"/tmp/notes one.txt"}));

  // A refusal is told to the source.
  handler_.decision = DropDecision::Refuse;
  source_.move(window_, 150, 90);
  ASSERT_TRUE(settle([&] { return source_.statuses == 2; }));
  EXPECT_FALSE(source_.last_status->accepts);
  EXPECT_EQ(source_.last_status->action, "");

  handler_.decision = DropDecision::Move;
  source_.move(window_, 160, 95, "XdndActionMove");
  ASSERT_TRUE(settle([&] { return source_.statuses == 3; }));
  source_.drop();
  ASSERT_TRUE(settle([&] { return !handler_.drops.empty(); }));
  EXPECT_EQ(handler_.drops[0].x, 60);
  EXPECT_EQ(handler_.drops[0].payload.file_paths, (std::vector<std::string>{"/tmp/notes one.txt"}));
  EXPECT_EQ(handler_.drops[0].payload.items, (std::vector<DragDataItem>{{"text/plain", "hello"}}));
  EXPECT_FALSE(source_.finished);  // the page's answer is still to come
  handler_.completion(true);
  ASSERT_TRUE(settle([&] { return source_.finished.has_value(); }));
  EXPECT_TRUE(source_.finished->accepted);
  EXPECT_EQ(source_.finished->action, "XdndActionMove");
}

TEST_F(XdndTargetTest, ALeaveEndsTheDragAndADropThePageRefusesFinishesUnaccepted) {
  source_.offer({{"text/plain", "x"}});
  source_.move(window_, 120, 60);
  ASSERT_TRUE(settle([&] { return source_.statuses == 1; }));
  source_.leave();
  ASSERT_TRUE(settle([&] { return handler_.leaves == 1; }));

  handler_.decision = DropDecision::Refuse;
  source_.move(window_, 300, 60);  // a new drag: enter again
  ASSERT_TRUE(settle([&] { return source_.statuses >= 2; }));
  source_.drop();
  ASSERT_TRUE(settle([&] { return source_.finished.has_value(); }));
  EXPECT_FALSE(source_.finished->accepted);
  EXPECT_TRUE(handler_.drops.empty());
  EXPECT_EQ(handler_.leaves, 2);
}

}  // namespace
}  // namespace platform
