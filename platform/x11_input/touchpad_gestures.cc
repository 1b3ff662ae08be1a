/*
 * Turns XInput gesture events into TouchpadSample steps. install() checks the server's version and
 * adds the gestures to the window's event selection. handle_event() then picks out this window's
 * gestures by extension opcode, event type and window, and passes their fields to samples_of(),
 * which does the conversion. The only state carried between events is the scale of the pinch under
 * way.
 */
#include "platform/x11_input/touchpad_gestures.h"

#include <X11/extensions/XInput2.h>

#include <cmath>

namespace platform {

std::unique_ptr<TouchpadGestures> TouchpadGestures::install(Display* display, Window window, std::string* error) {
  const auto fail = [&](std::string reason) -> std::unique_ptr<TouchpadGestures> {
    if (error != nullptr) *error = std::move(reason);
    return nullptr;
  };
  if (display == nullptr || window == 0) return fail("no X11 display or window");
  int opcode = 0;
  int first_event = 0;
  int first_error = 0;
  // The opcode is assigned by the server at run time; handle_event() needs it to tell XInput's
  // generic events from those of other extensions.
  if (!XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error)) {
    return fail("the X server has no XInput extension");
  }
  int major = 2;
  int minor = 4;
  // The call takes the version the client wants and overwrites it with what the server supports:
  // 2.3 is turned down, 2.4 and 3.0 pass.
  if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 4)) {
    return fail("touchpad gestures need XInput 2.4, the X server offers " + std::to_string(major) + "." +
                std::to_string(minor));
  }
  // Keep what the window already selects for the master devices (the window library's own events): a selection
  // replaces the client's earlier one for the same window and devices.
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  int count = 0;
  if (XIEventMask* selected = XIGetSelectedEvents(display, window, &count); selected != nullptr) {
    for (int i = 0; i < count; ++i) {
      if (selected[i].deviceid != XIAllMasterDevices) continue;
      // The returned mask may be shorter or longer than bits, so the copy stops at the shorter of
      // the two.
      for (int b = 0; b < selected[i].mask_len && b < static_cast<int>(sizeof bits); ++b) bits[b] |= selected[i].mask[b];
    }
    XFree(selected);
  }
  for (const int type : {XI_GesturePinchBegin, XI_GesturePinchUpdate, XI_GesturePinchEnd, XI_GestureSwipeBegin,
                         XI_GestureSwipeUpdate, XI_GestureSwipeEnd}) {
    XISetMask(bits, type);
  }
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  if (XISelectEvents(display, window, &mask, 1) != Success) return fail("selecting gesture events failed");
  XFlush(display);
  return std::unique_ptr<TouchpadGestures>(new TouchpadGestures(display, window, opcode));
}

void TouchpadGestures::samples_of(int evtype, double x, double y, double dx, double dy, double scale,
                                  double& last_scale, std::vector<TouchpadSample>& samples) {
  using Kind = TouchpadSample::Kind;
  switch (evtype) {
    case XI_GesturePinchBegin:
    case XI_GestureSwipeBegin:
      last_scale = 1.0;
      samples.push_back({Kind::Contact, 0, 0, 0, x, y});
      return;
    case XI_GesturePinchUpdate:
    case XI_GestureSwipeUpdate:
      // One pinch update can give two samples, the pan first and then the pinch; an update without
      // movement or change of scale gives none.
      if (dx != 0 || dy != 0) samples.push_back({Kind::Pan, static_cast<float>(dx), static_cast<float>(dy), 0, x, y});
      // The event's scale is relative to the gesture's beginning, while a sample holds the change
      // since the last one. Scales of 1.2 and then 1.5 give 0.2 and 0.25, as 1.2 times 1.25 is
      // 1.5. A scale that is not finite or not positive is skipped and leaves last_scale as it
      // was, so the next good one is still measured from the last good one.
      if (evtype == XI_GesturePinchUpdate && std::isfinite(scale) && scale > 0 && last_scale > 0 &&
          scale != last_scale) {
        samples.push_back({Kind::Pinch, 0, 0, scale / last_scale - 1.0, x, y});
        last_scale = scale;
      }
      return;
    case XI_GesturePinchEnd:
    case XI_GestureSwipeEnd:
      last_scale = 1.0;
      samples.push_back({Kind::End, 0, 0, 0, x, y});
      return;
    default:
      return;
  }
}

bool TouchpadGestures::handle_event(XEvent& event, std::vector<TouchpadSample>& samples) {
  if (event.type != GenericEvent || event.xcookie.extension != opcode_) return false;
  const int type = event.xcookie.evtype;
  const bool pinch = type == XI_GesturePinchBegin || type == XI_GesturePinchUpdate || type == XI_GesturePinchEnd;
  const bool swipe = type == XI_GestureSwipeBegin || type == XI_GestureSwipeUpdate || type == XI_GestureSwipeEnd;
  if (!pinch && !swipe) return false;
  // The caller may already have fetched the cookie's data, and it can't be fetched twice. Whoever
  // fetched it frees it, hence the matching test at the end.
  const bool had_data = event.xcookie.data != nullptr;
  if (!had_data && !XGetEventData(display_, &event.xcookie)) return false;
  bool ours = false;
  if (pinch) {
    const auto* gesture = static_cast<const XIGesturePinchEvent*>(event.xcookie.data);
    ours = gesture->event == window_;
    if (ours) {
      samples_of(type, gesture->event_x, gesture->event_y, gesture->delta_x, gesture->delta_y, gesture->scale,
                 last_scale_, samples);
    }
  } else {
    const auto* gesture = static_cast<const XIGestureSwipeEvent*>(event.xcookie.data);
    ours = gesture->event == window_;
    if (ours) {
      // A swipe has no scale: the constant 1.0 and a throwaway variable keep last_scale_ for
      // pinches alone.
      double unused = 1.0;
      samples_of(type, gesture->event_x, gesture->event_y, gesture->delta_x, gesture->delta_y, 1.0, unused, samples);
    }
  }
  // The samples hold copies of the event's values, so they outlast the data freed here.
  if (!had_data) XFreeEventData(display_, &event.xcookie);
  return ours;
}

}  // namespace platform
