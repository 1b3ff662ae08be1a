#include "morva-scene/window/loop/event_loop.h"

#include <SDL.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "morva-base/log.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-net/wake.h"

namespace morva::scene {

EventLoopProxySlot event_loop_proxy;

namespace {

// Whether the window system has queued a close (the window's close button, or a quit). Asked from inside a script
// that runs long, so that a page that never yields still lets its window close at once; the events stay queued
// for the loop.
bool close_waiting() {
  SDL_PumpEvents();
  std::array<SDL_Event, 64> events{};
  if (SDL_PeepEvents(events.data(), 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  const int count = SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_PEEKEVENT, SDL_WINDOWEVENT,
                                   SDL_WINDOWEVENT);
  return std::any_of(events.begin(), events.begin() + std::max(count, 0),
                     [](const SDL_Event& event) { return event.window.event == SDL_WINDOWEVENT_CLOSE; });
}

}  // namespace

bool EventLoopProxy::send() const {
  SDL_Event event{};
  event.type = event_type_;
  return SDL_PushEvent(&event) == 1;
}

bool EventLoopProxySlot::set(EventLoopProxy proxy) {
  const bool first = proxy_.with([&](std::optional<EventLoopProxy>& held) {
    if (held) return false;
    held = proxy;
    return true;
  });
  if (first) net::install_wake_hook([proxy] { return proxy.send(); });
  return first;
}

std::optional<EventLoopProxy> EventLoopProxySlot::get() const { return proxy_.get(); }

morva::base::Result<std::unique_ptr<EventLoop>> EventLoop::create() {
  // Window systems deliver a window's events to the thread that created it; the UI thread is the main thread.
  if (::syscall(SYS_gettid) != ::getpid()) {
    morva::base::invariant_failed("the event loop must be created on the main thread");
  }
  // The GPU surface is made from an Xlib window, so the window must be an X11 one; SDL_VIDEODRIVER in the
  // environment still overrides this.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return morva::base::fail(morva::base::Error(SDL_GetError()).context("failed to initialise the window system"));
  }
  const uint32_t wake_type = SDL_RegisterEvents(1);
  if (wake_type == static_cast<uint32_t>(-1)) {
    SDL_Quit();
    return morva::base::fail("failed to register the event loop's wake-up event");
  }
  return std::unique_ptr<EventLoop>(new EventLoop(wake_type));
}

EventLoop::~EventLoop() { SDL_Quit(); }

void EventLoop::exit(int code) {
  if (!exit_code_) exit_code_ = code;
}

void EventLoop::dispatch(EventLoopHandler& handler, const SDL_Event& event) {
  if (event.type == wake_event_type_) {
    handler.woken(*this);
  } else {
    handler.event(*this, event);
  }
}

int EventLoop::run(EventLoopHandler& handler) {
  js::set_script_stop_check(close_waiting);
  ControlFlow flow = ControlFlow::poll();
  handler.resumed(*this);
  while (!exit_code_) {
    SDL_Event event;
    int got = 0;
    switch (flow.kind) {
      case ControlFlow::Kind::Poll:
        got = SDL_PollEvent(&event);
        break;
      case ControlFlow::Kind::Wait:
        got = SDL_WaitEvent(&event);
        break;
      case ControlFlow::Kind::WaitUntil: {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(flow.deadline - std::chrono::steady_clock::now());
        got = left.count() <= 0 ? SDL_PollEvent(&event)
                                : SDL_WaitEventTimeout(&event, static_cast<int>(std::min<int64_t>(left.count(), 1 << 30)));
        break;
      }
    }
    if (got) {
      dispatch(handler, event);
      while (!exit_code_ && SDL_PollEvent(&event)) dispatch(handler, event);
    }
    if (exit_code_) break;
    if (redraw_requested_) {
      redraw_requested_ = false;
      handler.redraw(*this);
    }
    if (exit_code_) break;
    flow = handler.about_to_wait(*this);
    // A frame asked for during this pass (a lost surface, say) must not wait for the next event.
    if (redraw_requested_) flow = ControlFlow::poll();
  }
  handler.exiting(*this);
  js::set_script_stop_check({});
  return *exit_code_;
}

}  // namespace morva::scene
