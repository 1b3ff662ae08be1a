// A page's two lifecycle transitions, driven by the window: page hide, once, when the page is left (it fires
// `pagehide`, hides the page, and releases what the page holds outside its engine: canvas and GPU state, asset
// jobs, child processes and its listener functions), and visibility changes, which follow the window (each real
// change fires one `visibilitychange` at the document). Also the lookup of the element holding the mouse's
// pointer capture, for pointer input.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"

namespace morva::scene {

class WebPageRuntime;

// One child process a page started through the host: the leader of a process group of its own.
struct PageChildProcess {
  pid_t pid = 0;
  std::string label;
};

// The page's child processes, shared with the host's process workers: they add and wait under the lock; page
// hide takes every entry at once and wakes the waiters. A worker that failed while holding the lock marks it
// poisoned.
struct ChildProcessRegistry {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint64_t, PageChildProcess> children;
  bool poisoned = false;
  // Kills a child with its tree and reaps it (the platform's process-group kill unless replaced): the wait status.
  std::function<base::Result<int>(pid_t)> kill_tree;

  ChildProcessRegistry();
};

// What a page holds outside its script engine, each released at page hide when present. Neighbours that keep such
// state (canvas text, the canvas page record, WebGPU) install their release here.
struct PageHolds {
  std::function<void()> reset_canvas_text;
  std::function<void()> reset_canvas_page;
  std::function<void()> reset_webgpu;
  // Hands each GPU canvas context to its canvas callback when the page's visibility changes.
  std::function<void()> webgpu_visibility_changed;
  std::shared_ptr<ChildProcessRegistry> child_processes;
};

// Dispatches a plain event at the window (where it stays), at the document (going on to the window when it
// bubbles) or at a node of the page's registry by its key, at once; a failure is the dispatch's own error text.
[[nodiscard]] base::Result<void> dispatch_page_event(WebPageRuntime& runtime, std::string_view type,
                                                     std::string_view target, bool bubbles);

// Dispatches an animation event ("animation…", with its animation's `name`) or a transition event ("transition…",
// with its property's CSS `name`) at the element whose node id is `target`: an AnimationEvent or TransitionEvent
// that bubbles and cannot be canceled (CSS Animations and CSS Transitions, "Event dispatch").
[[nodiscard]] base::Result<void> dispatch_animation_event(WebPageRuntime& runtime, std::string_view type,
                                                          std::string_view target, std::string_view name);

// Kills every child of the registry with its tree, after taking them all out under the lock. The first failure,
// if any, is answered; the other children are still killed.
[[nodiscard]] base::Result<void> end_child_processes(ChildProcessRegistry& registry);

// The node id text of the element holding pointer 1's capture. A capture on a node that is no longer live is
// stale: it is deleted in the page and none is answered.
[[nodiscard]] std::optional<std::string> pointer_capture_target(WebPageRuntime& runtime);

struct RetargetedPointer {
  std::string target;
  float x = 0;
  float y = 0;
};
// None without a capture or when the capturing element is the hit target itself; otherwise the capturing element
// with the point made relative to its cached layout box (unchanged when it has none).
[[nodiscard]] std::optional<RetargetedPointer> pointer_capture_retarget(WebPageRuntime& runtime,
                                                                        std::string_view hit_target, float x, float y);

}  // namespace morva::scene
