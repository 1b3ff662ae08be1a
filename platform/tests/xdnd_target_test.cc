// The window as an XDND drop target, driven by a drag source on a connection of its own under Xvfb.
#include <X11/Xatom.h>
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

  // Hands the target what the source's connection sent so far, without letting the source answer anything.
  void deliver_to_target() {
    XSync(source_.display(), False);
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      (void)target_->handle_event(event);
    }
    XSync(display_, False);
  }
  // A protocol message as any program may send it to `to` about the window, naming `from` as its source.
  void send_raw(Window to, const char* type, Window from, long l1 = 0, long l2 = 0) {
    source_.send_message(to, window_, type, from, l1, l2);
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

TEST_F(XdndTargetTest, MessagesOutsideADragAreIgnoredAndANewEnterEndsTheDragInProgress) {
  // No drag has entered: a position, drop or leave naming no source is nobody's.
  for (const char* type : {"XdndPosition", "XdndDrop", "XdndLeave"}) send_raw(target_->proxy(), type, 0);
  deliver_to_target();
  EXPECT_TRUE(handler_.steps.empty());
  EXPECT_TRUE(handler_.drops.empty());
  EXPECT_EQ(handler_.leaves, 0);

  source_.offer({{"text/plain", "x"}});
  source_.move(window_, 120, 60);
  ASSERT_TRUE(settle([&] { return source_.statuses == 1; }));
  // Another source enters without the first having left: the page hears the first drag end.
  const Window other = XCreateSimpleWindow(source_.display(), DefaultRootWindow(source_.display()), 0, 0, 1, 1, 0, 0, 0);
  send_raw(target_->proxy(), "XdndEnter", other, 5L << 24);
  deliver_to_target();
  EXPECT_EQ(handler_.leaves, 1);
  XDestroyWindow(source_.display(), other);
}

TEST_F(XdndTargetTest, AnEarlierDragsLateAnswerDoesNotStandInForTheDataOfTheNextDrag) {
  // The first drag leaves before its source answers the request for its list.
  source_.offer({{"text/uri-list", "file:///old\r\n"}});
  source_.move(window_, 120, 60);
  deliver_to_target();
  source_.leave();
  deliver_to_target();
  // The next drag offers text; the source then answers both requests in turn (the first with no data now).
  source_.offer({{"text/plain", "new text"}});
  source_.move(window_, 130, 70);
  deliver_to_target();
  ASSERT_TRUE(settle([&] { return source_.statuses >= 1; }));
  EXPECT_EQ(source_.data_requests, 2);
  ASSERT_EQ(handler_.steps.size(), 1u);
  EXPECT_EQ(handler_.steps[0].payload.items, (std::vector<DragDataItem>{{"text/plain", "new text"}}));
}

int other_connection_errors = 0;
int record_error(Display* /*display*/, XErrorEvent* /*error*/) {
  ++other_connection_errors;
  return 0;
}

TEST_F(XdndTargetTest, OnItsOwnConnectionAGoneSourceOrMadeUpValuesLeaveTheTargetWorking) {
  target_.reset();
  // Errors of other connections still reach the handler that was there.
  const XErrorHandler before = XSetErrorHandler(record_error);
  std::unique_ptr<XdndTarget> own = XdndTarget::install_own_connection(window_, handler_);
  ASSERT_NE(own, nullptr);
  ASSERT_GE(own->connection_fd(), 0);

  Display* source_display = source_.display();
  const Window gone = XCreateSimpleWindow(source_display, DefaultRootWindow(source_display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(source_display, gone);
  XSync(source_display, False);
  const auto pump = [&] {
    for (int i = 0; i < 20; ++i) {
      XSync(source_display, False);
      own->pump();
      usleep(2000);
    }
  };
  // Types on a window that is gone, then answers (status, finished) to it.
  send_raw(own->proxy(), "XdndEnter", gone, (5L << 24) | 1);
  send_raw(own->proxy(), "XdndPosition", gone, 0, (110L << 16) | 70);
  pump();
  ASSERT_EQ(handler_.steps.size(), 1u);
  send_raw(own->proxy(), "XdndDrop", gone);
  pump();
  ASSERT_EQ(handler_.drops.size(), 1u);
  handler_.completion(true);
  // A type that names no atom.
  send_raw(own->proxy(), "XdndEnter", gone, 5L << 24, 0x1FFFFFFF);
  pump();

  // The target still answers a real drag.
  source_.offer({{"text/plain", "after"}});
  source_.move(window_, 120, 60);
  bool answered = false;
  for (int i = 0; i < 400 && !answered; ++i) {
    source_.pump();
    own->pump();
    answered = source_.statuses == 1;
    usleep(5000);
  }
  EXPECT_TRUE(answered);
  EXPECT_EQ(handler_.steps.back().payload.items, (std::vector<DragDataItem>{{"text/plain", "after"}}));

  EXPECT_EQ(other_connection_errors, 0);
  unsigned char* value = nullptr;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  (void)XGetWindowProperty(display_, gone, XA_WM_NAME, 0, 1, False, AnyPropertyType, &type, &format, &count, &left,
                           &value);
  if (value != nullptr) XFree(value);
  EXPECT_EQ(other_connection_errors, 1);
  own.reset();
  XSetErrorHandler(before);
}

}  // namespace
}  // namespace platform
