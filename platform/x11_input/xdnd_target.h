// The window as a drop target of the X drag-and-drop protocol (XDND, version 5): another program's drag over the
// window reaches the handler as drag-over steps at window points with what the drag carries, a leave, and a drop;
// the source is answered with the handler's decision (XdndStatus) and, after the drop, whether it was taken
// (XdndFinished).
//
// The target answers through a window of its own named as the window's XDND proxy. Messages to a proxy still name
// the window, so a window library reading the same connection would take them as its own and answer too: the
// runner gives the target a connection of its own (`install_own_connection`), whose events only it reads. Events
// are handed in by the caller (`pump`, or `handle_event` for a shared connection); everything runs on that thread.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11_input/drop_target.h"

namespace platform {

class XdndTarget {
 public:
  // Makes `window` (on `display`) a drop target; fails without a display or window.
  [[nodiscard]] static std::unique_ptr<XdndTarget> install(Display* display, Window window, DropTargetHandler& handler,
                                                           std::string* error = nullptr);
  // The same over a new connection to the display DISPLAY names; `pump` reads its events.
  [[nodiscard]] static std::unique_ptr<XdndTarget> install_own_connection(Window window, DropTargetHandler& handler,
                                                                          std::string* error = nullptr);
  ~XdndTarget();
  XdndTarget(const XdndTarget&) = delete;
  XdndTarget& operator=(const XdndTarget&) = delete;

  // Offers an event of the display; true when it belonged to the protocol and was handled.
  bool handle_event(const XEvent& event);

  // The window that receives the protocol's messages.
  [[nodiscard]] Window proxy() const { return proxy_; }
  // The own connection's file descriptor, to wait on; -1 on a shared connection.
  [[nodiscard]] int connection_fd() const;
  // Handles every event waiting on the own connection.
  void pump();

 private:
  XdndTarget(Display* display, Window window, DropTargetHandler& handler);
  // Whether a message comes from the source of the drag in progress.
  [[nodiscard]] bool from_source(const XClientMessageEvent& message) const;
  void enter(const XClientMessageEvent& message);
  void position(const XClientMessageEvent& message);
  void drop(const XClientMessageEvent& message);
  void take_position();
  void leave();
  void selection_arrived(const XSelectionEvent& event);
  void request_next_type();
  void finish_drop();
  void send_status(DropDecision decision);
  void send(Window to, Atom type, long l1, long l2, long l3, long l4);
  [[nodiscard]] DragPayload current_payload() const;
  [[nodiscard]] Atom action_atom(DropDecision decision) const;
  void reset();

  Display* display_;
  bool own_connection_ = false;
  Window window_;
  Window proxy_ = 0;
  DropTargetHandler& handler_;
  struct Atoms;
  std::unique_ptr<Atoms> atoms_;

  // The drag in progress.
  Window source_ = 0;
  int version_ = 0;
  std::vector<std::string> offered_;  // the source's types
  std::vector<std::string> to_fetch_;
  std::optional<std::string> fetching_;
  std::map<std::string, std::string> data_;
  int x_ = 0;
  int y_ = 0;
  DropDecision decision_ = DropDecision::Refuse;
  bool drop_waiting_ = false;
  bool position_waiting_ = false;
  // Lets a late drop completion know whether this target still exists.
  std::shared_ptr<XdndTarget*> self_ = std::make_shared<XdndTarget*>(this);
};

}  // namespace platform
