// A page's page hide and visibility changes: the order of their events, each transition once, nothing after page
// hide; the page's child processes killed with their trees when it is left; and the pointer-capture lookup that
// forgets a capture on a removed node.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>

#include "morva-base/testing/log_capture.h"
#include "morva-scene/page/runtime/page_lifecycle.h"
#include "page_runtime_fixture.h"
#include "platform/process_tree/process_tree.h"

namespace morva::scene {
namespace {

using testing::LivePageRuntime;

// Records the lifecycle events the page sees, with the visibility it sees in each.
void record_lifecycle(LivePageRuntime& page) {
  // The listeners read the visibility while the event runs, so the recorded text shows whether the
  // state changed before or after it. The closing 0 gives the script a known result to compare
  // with, and the ASSERT requires this helper to return void.
  ASSERT_EQ(page.js("globalThis.seen = [];"
                    "window.addEventListener('pagehide', () => seen.push('pagehide:' + document.visibilityState));"
                    "document.addEventListener('visibilitychange', () => seen.push('visibilitychange:' + "
                    "document.visibilityState + ':' + document.hidden)); 0"),
            "0");
}

// Page hide comes first, while the page still counts as visible, and then the visibility changes.
// The second call must add nothing to the list, and neither must a later attempt to show the page
// again.
TEST(PageHideTest, AVisiblePageSeesPagehideThenVisibilitychangeOnce) {
  LivePageRuntime page("<p>x</p>");
  record_lifecycle(page);
  page.runtime->dispatch_pagehide();
  page.runtime->dispatch_pagehide();
  EXPECT_EQ(page.js("seen.join()"), "pagehide:visible,visibilitychange:hidden:true");
  EXPECT_TRUE(page.runtime->pagehide_done);
  EXPECT_FALSE(page.runtime->page_visible);
  page.runtime->set_page_visibility(true);
  EXPECT_EQ(page.js("seen.length"), "2") << "no visibilitychange after page hide";
  // Page hide also lets go of the script functions that record_lifecycle registered, so they
  // cannot be called or kept alive afterwards.
  EXPECT_EQ(page.runtime->listeners.borrow()->functions.size(), 0u);
}

// The page starts visible, so the four calls make three real changes: the repeated false is no
// change. Page hide then adds a single entry after those three, because a page that is already
// hidden has no visibility left to change.
TEST(PageHideTest, AHiddenPageSeesPagehideOnlyAndEachRealChangeFiresOnce) {
  LivePageRuntime page("<p>x</p>");
  record_lifecycle(page);
  page.runtime->set_page_visibility(false);
  page.runtime->set_page_visibility(false);
  page.runtime->set_page_visibility(true);
  page.runtime->set_page_visibility(false);
  EXPECT_EQ(page.js("seen.join()"),
            "visibilitychange:hidden:true,visibilitychange:visible:false,visibilitychange:hidden:true");
  page.runtime->dispatch_pagehide();
  EXPECT_EQ(page.js("seen.slice(3).join()"), "pagehide:hidden");
}

TEST(PageHideTest, EveryChildProcessTreeIsKilledEvenWhenTheFirstKillFails) {
  LivePageRuntime page("<p>x</p>");
  auto registry = std::make_shared<ChildProcessRegistry>();
  auto first = platform::spawn_process_group({"sleep", "100"});
  auto second = platform::spawn_process_group({"sleep", "100"});
  ASSERT_TRUE(first && second);
  {
    // The lock ends with this block. Page hide works on the same registry below and must not find
    // its mutex still held by this thread.
    std::lock_guard lock(registry->mutex);
    // No process at all: its kill fails before the others are tried.
    registry->children[1] = PageChildProcess{.pid = 0, .label = "not a child"};
    registry->children[2] = PageChildProcess{.pid = *first, .label = "sleep"};
    registry->children[3] = PageChildProcess{.pid = *second, .label = "sleep"};
  }
  int kills = 0;
  // The hook counts the attempts and still does the real killing, so the test can tell "tried all
  // three" from "gave up after the failure".
  registry->kill_tree = [&kills](pid_t pid) -> base::Result<int> {
    ++kills;
    return platform::kill_process_tree(pid);
  };
  page.runtime->holds.child_processes = registry;
  // The capture has to exist before page hide runs, since the warning is logged during that call.
  const base::testing::LogCapture log("morva_scene::web_page_runtime::lifecycle");
  page.runtime->dispatch_pagehide();
  EXPECT_EQ(kills, 3);
  // Signal 0 sends nothing and just asks whether the process exists. It would still succeed for a
  // child that is dead but not yet waited for, so a failure shows that the child was reaped too.
  EXPECT_NE(::kill(*first, 0), 0) << "killed and reaped";
  EXPECT_NE(::kill(*second, 0), 0);
  EXPECT_TRUE(registry->children.empty());
  const std::string text = log.text();
  EXPECT_NE(text.find("page process cleanup failed during navigation error=process.shutdown failed: not a child process id"),
            std::string::npos)
      << text;
  // The first and the last match are at the same place, so there is one warning and not one for
  // each child.
  EXPECT_EQ(text.find("cleanup failed"), text.rfind("cleanup failed"));
}

// The poisoned flag turns the result into an error but must not stop the cleanup. The call is made
// on a bare registry without a page, and the probe at the end shows that the child is gone all the
// same.
TEST(PageHideTest, APoisonedRegistryIsOneWarningAndItsChildrenStillGo) {
  ChildProcessRegistry registry;
  auto child = platform::spawn_process_group({"sleep", "100"});
  ASSERT_TRUE(child);
  registry.children[1] = PageChildProcess{.pid = *child};
  registry.poisoned = true;
  const base::Result<void> ended = end_child_processes(registry);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().one_line(), "host.process failed: process registry poisoned");
  EXPECT_NE(::kill(*child, 0), 0);
}

TEST(PageReleaseTest, ReleaseDropsTheListenersAndTheFontScopeOnce) {
  LivePageRuntime page("<p>x</p>");
  auto scope = std::make_shared<int>(0);
  std::weak_ptr<int> held = scope;
  // This shared_ptr owns the int but points to no provider, which is enough to watch ownership.
  // After the reset below, the runtime holds the last strong reference, so the weak pointer
  // expires exactly when shutdown drops it.
  page.runtime->font_scope = std::shared_ptr<zog::draw::TextProvider>(scope, nullptr);
  scope.reset();
  ASSERT_EQ(page.js("window.addEventListener('load', () => {}); 0"), "0");
  page.runtime->shutdown();
  EXPECT_TRUE(held.expired()) << "no later page measures with the page's web faces";
  EXPECT_TRUE(page.runtime->is_shut_down());
  EXPECT_EQ(page.runtime->listeners.borrow()->functions.size(), 0u);
  // A second shutdown must be harmless.
  page.runtime->shutdown();
}

TEST(PointerCaptureTest, AStaleCaptureIsForgottenAndTheHitTargetIsNotRetargeted) {
  LivePageRuntime page("<div id=a></div><div id=b></div>");
  WebPageRuntime& runtime = *page.runtime;
  const std::string a = std::to_string(page.by_id("a"));
  const std::string b = std::to_string(page.by_id("b"));
  EXPECT_EQ(pointer_capture_target(runtime), std::nullopt);

  // The page has no node 4000, as after the capturing element was removed. The lookup reports no
  // capture and also deletes the entry, so the next lookup does not meet it again.
  ASSERT_EQ(page.js("__morva_dom.pointerCapture[1] = '4000'; 0"), "0");
  EXPECT_EQ(pointer_capture_target(runtime), std::nullopt);
  EXPECT_EQ(page.js("String(1 in __morva_dom.pointerCapture)"), "false") << "the stale entry is deleted";

  // The spaces around the id are deliberate: the lookup has to trim them before it compares or
  // returns the id.
  ASSERT_EQ(page.js("__morva_dom.pointerCapture[1] = ' " + a + " '; 0"), "0");
  EXPECT_EQ(pointer_capture_target(runtime), a);
  EXPECT_FALSE(pointer_capture_retarget(runtime, a, 5, 5)) << "the capturing element is the hit target";
  js::LayoutRect rect;
  rect.x = 100;
  rect.y = 40;
  // The rectangle is put straight into the layout cache, so the result does not depend on a real
  // layout. The pointer at 130, 50 becomes relative to the element's corner at 100, 40, which
  // gives 30 and 10.
  runtime.dom_bridge->layout_read.borrow_mut()->rect_cache[page.by_id("a")] = rect;
  const std::optional<RetargetedPointer> moved = pointer_capture_retarget(runtime, b, 130, 50);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->target, a);
  EXPECT_EQ(moved->x, 30);
  EXPECT_EQ(moved->y, 10);
}

}  // namespace
}  // namespace morva::scene
