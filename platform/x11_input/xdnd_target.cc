#include "platform/x11_input/xdnd_target.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// The protocol version this target speaks (and the newest it knows).
constexpr long kXdndVersion = 5;
// The most a selection's data may hold: a drag's text or list of URIs, never a file's contents.
constexpr long kMaxSelectionLongs = 16L * 1024 * 1024 / 4;

// The target's own connections. Their requests name windows and atoms another program handed in (a source that
// has gone by the time it is answered, a message with made-up values); Xlib's default handler would end the
// process on the error. Errors of these connections are dropped, those of every other go to the handler that was
// there before.
std::mutex own_connections_mutex;
std::vector<Display*> own_connections;
XErrorHandler previous_error_handler = nullptr;

int drop_own_connection_errors(Display* display, XErrorEvent* error) {
  XErrorHandler previous = nullptr;
  {
    const std::lock_guard lock(own_connections_mutex);
    if (std::ranges::find(own_connections, display) != own_connections.end()) return 0;
    previous = previous_error_handler;
  }
  return previous != nullptr ? previous(display, error) : 0;
}

void add_own_connection(Display* display) {
  const std::lock_guard lock(own_connections_mutex);
  own_connections.push_back(display);
  if (XErrorHandler current = XSetErrorHandler(drop_own_connection_errors); current != drop_own_connection_errors) {
    previous_error_handler = current;
  }
}

void remove_own_connection(Display* display) {
  const std::lock_guard lock(own_connections_mutex);
  std::erase(own_connections, display);
}

}  // namespace

struct XdndTarget::Atoms {
  Atom aware, proxy, enter, position, status, leave, drop, finished, selection, type_list;
  Atom action_copy, action_move, action_link, data;

  explicit Atoms(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        proxy(XInternAtom(d, "XdndProxy", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        leave(XInternAtom(d, "XdndLeave", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        type_list(XInternAtom(d, "XdndTypeList", False)),
        action_copy(XInternAtom(d, "XdndActionCopy", False)),
        action_move(XInternAtom(d, "XdndActionMove", False)),
        action_link(XInternAtom(d, "XdndActionLink", False)),
        data(XInternAtom(d, "MORVA_XDND_DATA", False)) {}
};

XdndTarget::XdndTarget(Display* display, Window window, DropTargetHandler& handler)
    : display_(display), window_(window), handler_(handler), atoms_(std::make_unique<Atoms>(display)) {}

std::unique_ptr<XdndTarget> XdndTarget::install(Display* display, Window window, DropTargetHandler& handler,
                                                std::string* error) {
  if (display == nullptr || window == 0) {
    if (error != nullptr) *error = "no X11 display or window";
    return nullptr;
  }
  std::unique_ptr<XdndTarget> target(new XdndTarget(display, window, handler));
  target->proxy_ = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
  if (target->proxy_ == 0) {
    if (error != nullptr) *error = "cannot create the drop target's window";
    return nullptr;
  }
  const long version = kXdndVersion;
  const auto set_window_property = [&](Window on, Atom name, Atom type, const void* value) {
    XChangeProperty(display, on, name, type, 32, PropModeReplace, static_cast<const unsigned char*>(value), 1);
  };
  const long proxy = static_cast<long>(target->proxy_);
  // The proxy names itself, as the protocol asks of a proxy; both windows declare the version.
  set_window_property(target->proxy_, target->atoms_->proxy, XA_WINDOW, &proxy);
  set_window_property(window, target->atoms_->proxy, XA_WINDOW, &proxy);
  set_window_property(target->proxy_, target->atoms_->aware, XA_ATOM, &version);
  set_window_property(window, target->atoms_->aware, XA_ATOM, &version);
  XFlush(display);
  return target;
}

std::unique_ptr<XdndTarget> XdndTarget::install_own_connection(Window window, DropTargetHandler& handler,
                                                               std::string* error) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    if (error != nullptr) *error = "cannot open a connection to the X display";
    return nullptr;
  }
  add_own_connection(display);
  std::unique_ptr<XdndTarget> target = install(display, window, handler, error);
  if (!target) {
    XCloseDisplay(display);
    remove_own_connection(display);
    return nullptr;
  }
  target->own_connection_ = true;
  return target;
}

XdndTarget::~XdndTarget() {
  XDeleteProperty(display_, window_, atoms_->proxy);
  XDeleteProperty(display_, window_, atoms_->aware);
  if (proxy_ != 0) XDestroyWindow(display_, proxy_);
  XFlush(display_);
  if (own_connection_) {
    XCloseDisplay(display_);
    remove_own_connection(display_);
  }
}

int XdndTarget::connection_fd() const { return own_connection_ ? ConnectionNumber(display_) : -1; }

void XdndTarget::pump() {
  if (!own_connection_) return;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    (void)handle_event(event);
  }
}

bool XdndTarget::handle_event(const XEvent& event) {
  if (event.type == SelectionNotify && event.xselection.requestor == proxy_) {
    selection_arrived(event.xselection);
    return true;
  }
  if (event.type != ClientMessage) return false;
  const XClientMessageEvent& message = event.xclient;
  if (message.window != proxy_ && message.window != window_) return false;
  const Atom type = message.message_type;
  if (type == atoms_->enter) {
    enter(message);
  } else if (type == atoms_->position) {
    position(message);
  } else if (type == atoms_->leave) {
    if (from_source(message)) leave();
  } else if (type == atoms_->drop) {
    drop(message);
  } else {
    return false;
  }
  return true;
}

bool XdndTarget::from_source(const XClientMessageEvent& message) const {
  // Outside a drag there is no source: a message naming none is nobody's, and an answer to it would go to the
  // window under the pointer (window 0 in a send).
  return source_ != 0 && static_cast<Window>(message.data.l[0]) == source_;
}

void XdndTarget::enter(const XClientMessageEvent& message) {
  // A new drag while one is in progress: the earlier source went without a leave, and the page still holds it.
  if (source_ != 0) handler_.drag_left();
  reset();
  source_ = static_cast<Window>(message.data.l[0]);
  version_ = static_cast<int>((static_cast<unsigned long>(message.data.l[1]) >> 24) & 0xFF);
  std::vector<Atom> types;
  if ((message.data.l[1] & 1) != 0) {
    // More than three types: the list is on the source window.
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display_, source_, atoms_->type_list, 0, 1024, False, XA_ATOM, &actual, &format, &count,
                           &left, &value) == Success &&
        value != nullptr) {
      if (format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(value);
        types.assign(atoms, atoms + count);
      }
      XFree(value);
    }
  } else {
    for (int i = 2; i <= 4; ++i) {
      if (message.data.l[i] != 0) types.push_back(static_cast<Atom>(message.data.l[i]));
    }
  }
  for (const Atom atom : types) {
    char* name = XGetAtomName(display_, atom);
    if (name == nullptr) continue;
    offered_.emplace_back(name);
    XFree(name);
  }
  // The data is fetched at once, so that the steps over the page know the files and the drop waits little.
  for (const std::string& wanted : wanted_drag_types()) {
    if (std::ranges::find(offered_, wanted) != offered_.end()) to_fetch_.push_back(wanted);
  }
  request_next_type();
}

void XdndTarget::request_next_type() {
  if (fetching_ || to_fetch_.empty()) return;
  fetching_ = to_fetch_.front();
  to_fetch_.erase(to_fetch_.begin());
  XConvertSelection(display_, atoms_->selection, XInternAtom(display_, fetching_->c_str(), False), atoms_->data,
                    proxy_, CurrentTime);
  XFlush(display_);
}

void XdndTarget::selection_arrived(const XSelectionEvent& event) {
  // Only the answer to the request under way: an earlier drag's late answer (for another type) would stand in
  // for this one and lose its data.
  if (!fetching_ || event.selection != atoms_->selection ||
      event.target != XInternAtom(display_, fetching_->c_str(), False)) {
    return;
  }
  if (event.property != None) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display_, proxy_, atoms_->data, 0, kMaxSelectionLongs, True, AnyPropertyType, &actual,
                           &format, &count, &left, &value) == Success &&
        value != nullptr) {
      // Incremental transfers (INCR) and data beyond the limit are not taken.
      if (format == 8 && left == 0 && actual != XInternAtom(display_, "INCR", False)) {
        data_[*fetching_] = std::string(reinterpret_cast<const char*>(value), count);
      }
      XFree(value);
    }
  }
  fetching_.reset();
  request_next_type();
  if (fetching_) return;
  if (position_waiting_) take_position();
  if (drop_waiting_) finish_drop();
}

DragPayload XdndTarget::current_payload() const { return drag_payload_from_selection(data_); }

void XdndTarget::position(const XClientMessageEvent& message) {
  if (!from_source(message)) return;
  const int root_x = static_cast<int>((static_cast<unsigned long>(message.data.l[2]) >> 16) & 0xFFFF);
  const int root_y = static_cast<int>(static_cast<unsigned long>(message.data.l[2]) & 0xFFFF);
  Window child = 0;
  XTranslateCoordinates(display_, DefaultRootWindow(display_), window_, root_x, root_y, &x_, &y_, &child);
  // The source waits for the answer before it sends the next position: the step is taken once the data is in,
  // so that the page sees the same payload at every step.
  if (fetching_ || !to_fetch_.empty()) {
    position_waiting_ = true;
    return;
  }
  take_position();
}

void XdndTarget::take_position() {
  position_waiting_ = false;
  const DragPayload payload = current_payload();
  decision_ = handler_.drag_over(x_, y_, payload, !payload.file_paths.empty());
  send_status(decision_);
}

void XdndTarget::drop(const XClientMessageEvent& message) {
  if (!from_source(message)) return;
  drop_waiting_ = true;
  if (!fetching_ && to_fetch_.empty()) finish_drop();
}

void XdndTarget::finish_drop() {
  drop_waiting_ = false;
  const Window source = source_;
  const DropDecision decision = decision_;
  const DragPayload payload = current_payload();
  const int x = x_;
  const int y = y_;
  reset();
  const auto finished = [weak = std::weak_ptr<XdndTarget*>(self_), source, decision](bool accepted) {
    const std::shared_ptr<XdndTarget*> alive = weak.lock();
    if (!alive) return;
    XdndTarget& target = **alive;
    // Version 5 names the outcome; older sources read only the window.
    target.send(source, target.atoms_->finished, accepted ? 1 : 0,
                accepted ? static_cast<long>(target.action_atom(decision)) : 0, 0, 0);
  };
  if (decision == DropDecision::Refuse) {
    handler_.drag_left();
    finished(false);
    return;
  }
  handler_.dropped(x, y, payload, finished);
}

void XdndTarget::leave() {
  handler_.drag_left();
  reset();
}

void XdndTarget::reset() {
  source_ = 0;
  version_ = 0;
  offered_.clear();
  to_fetch_.clear();
  fetching_.reset();
  data_.clear();
  decision_ = DropDecision::Refuse;
  drop_waiting_ = false;
  position_waiting_ = false;
}

Atom XdndTarget::action_atom(DropDecision decision) const {
  switch (decision) {
    case DropDecision::Copy: return atoms_->action_copy;
    case DropDecision::Link: return atoms_->action_link;
    case DropDecision::Move: return atoms_->action_move;
    case DropDecision::Refuse: break;
  }
  return None;
}

void XdndTarget::send(Window to, Atom type, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display_;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(window_);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display_, to, False, NoEventMask, &event);
  XFlush(display_);
}

void XdndTarget::send_status(DropDecision decision) {
  const bool accept = decision != DropDecision::Refuse;
  // Bit 1 asks for a position message on every move: the page decides per element, not per rectangle.
  send(source_, atoms_->status, (accept ? 1 : 0) | 2, 0, 0, static_cast<long>(action_atom(decision)));
}

}  // namespace platform
