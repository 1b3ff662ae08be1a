// Stage window/loop: the event loop that drives the window, its frame pacing and the frame-timing log it fills.
// The window event loop (SDL2) and its proxy, through which any thread wakes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "morva-base/error.h"
#include "morva-base/locked.h"

union SDL_Event;

namespace morva::scene {

class EventLoop;

// What the loop does after a pass: run the next pass at once, wait for the next event, or wait for an event
// until a deadline.
struct ControlFlow {
  enum class Kind { Poll, Wait, WaitUntil };
  Kind kind = Kind::Wait;
  std::chrono::steady_clock::time_point deadline{};

  static ControlFlow poll() { return {Kind::Poll, {}}; }
  static ControlFlow wait() { return {Kind::Wait, {}}; }
  static ControlFlow wait_until(std::chrono::steady_clock::time_point at) { return {Kind::WaitUntil, at}; }
};

// The one handler the loop drives for its whole run.
class EventLoopHandler {
 public:
  virtual ~EventLoopHandler() = default;
  // A window, input or quit event.
  virtual void event(EventLoop& loop, const SDL_Event& event) = 0;
  // A wake-up sent through the proxy.
  virtual void woken(EventLoop& loop) = 0;
  // A frame was requested since the last pass.
  virtual void redraw(EventLoop& loop) = 0;
  // The events pending in this pass have been dispatched; chooses how the loop waits next.
  virtual ControlFlow about_to_wait(EventLoop& loop) = 0;
  // The loop is ending.
  virtual void exiting(EventLoop& loop) = 0;
  // The loop starts running (before its first pass).
  virtual void resumed(EventLoop& /*loop*/) {}
};

// Sends payload-free wake-ups to the loop from any thread.
class EventLoopProxy {
 public:
  explicit EventLoopProxy(uint32_t event_type) : event_type_(event_type) {}
  // False when the loop no longer takes events.
  [[nodiscard]] bool send() const;

 private:
  uint32_t event_type_;
};

// The process-wide slot of the event loop's proxy, set once: a later value is dropped and the first stays. Setting
// it installs the wake hook through which workers wake the loop (see morva-net/wake.h).
class EventLoopProxySlot {
 public:
  bool set(EventLoopProxy proxy);
  [[nodiscard]] std::optional<EventLoopProxy> get() const;

 private:
  base::Locked<std::optional<EventLoopProxy>> proxy_;
};

// The proxy of the process's event loop, set when the loop is created.
extern EventLoopProxySlot event_loop_proxy;

class EventLoop {
 public:
  // Starts SDL's video and event subsystems. Must be called on the process's main thread.
  [[nodiscard]] static morva::base::Result<std::unique_ptr<EventLoop>> create();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  [[nodiscard]] EventLoopProxy create_proxy() const { return EventLoopProxy(wake_event_type_); }

  // Runs passes until an exit is requested and returns the exit code.
  int run(EventLoopHandler& handler);
  // Ends the loop after the current pass with this exit code.
  void exit(int code);
  // Asks for one redraw at the end of the current pass.
  void request_redraw() { redraw_requested_ = true; }

 private:
  explicit EventLoop(uint32_t wake_event_type) : wake_event_type_(wake_event_type) {}
  void dispatch(EventLoopHandler& handler, const SDL_Event& event);

  uint32_t wake_event_type_;
  bool redraw_requested_ = false;
  std::optional<int> exit_code_;
};

}  // namespace morva::scene
