/*
 * Plays the source side of a drag over an X connection of its own. offer() has to come before
 * move(), because entering a window lets the target read the type list and ask for the data
 * straight away. move(), leave() and drop() only send messages and wait for no answer. Requests
 * and replies are handled when pump() runs, so a test alternates pump() with the target's own
 * event handling. target_ is the window the drag is over, while destination_ is where its messages
 * go.
 */
#include "platform/x11_input/testing/xdnd_source.h"

#include <X11/Xatom.h>

#include <vector>

namespace platform::testing {

// The window is never mapped; it exists to own the selection and to name the source in messages.
// If the display can't be opened, window_ stays 0 and the destructor does nothing.
XdndSource::XdndSource() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  XFlush(display_);
}

XdndSource::~XdndSource() {
  if (display_ == nullptr) return;
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

std::string XdndSource::atom_name(Atom atom) const {
  // XGetAtomName raises a BadAtom error for None, and Xlib's default handler would end the
  // process.
  if (atom == None) return "";
  char* name = XGetAtomName(display_, atom);
  std::string text = name != nullptr ? name : "";
  if (name != nullptr) XFree(name);
  return text;
}

void XdndSource::offer(std::map<std::string, std::string> data) {
  data_ = std::move(data);
  XSetSelectionOwner(display_, XInternAtom(display_, "XdndSelection", False), window_, CurrentTime);
  std::vector<Atom> types;
  for (const auto& [type, value] : data_) types.push_back(XInternAtom(display_, type.c_str(), False));
  // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, so the Atom
  // vector can be passed as it is.
  XChangeProperty(display_, window_, XInternAtom(display_, "XdndTypeList", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(types.data()), static_cast<int>(types.size()));
  XFlush(display_);
}

void XdndSource::send_message(Window to, Window window, const char* type, Window from, long l1, long l2, long l3,
                              long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display_;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, type, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(from);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display_, to, False, NoEventMask, &event);
  XFlush(display_);
}

void XdndSource::send(const char* type, long l1, long l2, long l3, long l4) {
  // The event goes to destination_, but its window field still names target_, so a proxy can tell
  // which window is meant.
  send_message(destination_, target_, type, window_, l1, l2, l3, l4);
}

void XdndSource::move(Window target, int root_x, int root_y, const char* action) {
  if (target != target_) {
    target_ = target;
    destination_ = target;
    // A proxy named by the window, and naming itself, takes the messages for it.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display_, target, XInternAtom(display_, "XdndProxy", False), 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &left, &value) == Success &&
        value != nullptr) {
      if (count == 1) destination_ = static_cast<Window>(*reinterpret_cast<const unsigned long*>(value));
      XFree(value);
    }
    // More than three types would need the list flag; the list is always named here.
    send("XdndEnter", (5L << 24) | 1, 0, 0, 0);
  }
  // The root point travels in one value, x in the high 16 bits and y in the low: (300, 200)
  // becomes 19661000. Both must lie within 0 to 65535, or they spill into each other.
  send("XdndPosition", 0, (static_cast<long>(root_x) << 16) | root_y, CurrentTime,
       static_cast<long>(XInternAtom(display_, action, False)));
}

void XdndSource::leave() {
  send("XdndLeave", 0, 0, 0, 0);
  target_ = 0;  // the next move enters again
}

void XdndSource::drop() {
  send("XdndDrop", 0, CurrentTime, 0, 0);
  // Cleared after the send, which reads it. data_ stays, so requests arriving after the drop are
  // still answered.
  target_ = 0;
}

void XdndSource::pump() {
  // XNextEvent blocks on an empty queue, so it is called only while events are pending.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == SelectionRequest) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      ++data_requests;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      // None tells the requestor that the conversion failed; it stays so for a type that was not
      // offered.
      reply.xselection.property = None;
      if (const auto found = data_.find(atom_name(request.target)); found != data_.end()) {
        // The data is written before the notify is sent, since the requestor reads the property
        // once notified.
        XChangeProperty(display_, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(found->second.data()),
                        static_cast<int>(found->second.size()));
        reply.xselection.property = request.property;
      }
      XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
      XFlush(display_);
    } else if (event.type == ClientMessage) {
      const std::string type = atom_name(event.xclient.message_type);
      if (type == "XdndStatus") {
        ++statuses;
        // Only bit 0 means acceptance: flags of 3 read as accepted, 2 as refused.
        last_status = StatusReply{(event.xclient.data.l[1] & 1) != 0,
                             atom_name(static_cast<Atom>(event.xclient.data.l[4]))};
      } else if (type == "XdndFinished") {
        finished = FinishedReply{(event.xclient.data.l[1] & 1) != 0, atom_name(static_cast<Atom>(event.xclient.data.l[2]))};
      }
    }
  }
}

}  // namespace platform::testing
