/*
 * Turns the media enums into fixed strings and builds an error's display text from one of them.
 * The views point at string literals, so they stay valid for the whole run. Each switch lists its
 * enum's cases without a default; the return behind it serves values outside the enumerators,
 * which a cast can produce.
 */
#include "morva-js/media/media_host.h"

namespace morva::js {

std::string_view media_error_name(MediaHostErrorKind kind) {
  switch (kind) {
    case MediaHostErrorKind::Abort: return "AbortError";
    case MediaHostErrorKind::InvalidState: return "InvalidStateError";
    case MediaHostErrorKind::NotAllowed: return "NotAllowedError";
    case MediaHostErrorKind::NotFound: return "NotFoundError";
    case MediaHostErrorKind::NotReadable: return "NotReadableError";
    case MediaHostErrorKind::NotSupported: return "NotSupportedError";
    case MediaHostErrorKind::Overconstrained: return "OverconstrainedError";
    // Same string as NotAllowed, so the name cannot tell them apart; pending_permission() checks
    // the kind instead.
    case MediaHostErrorKind::PermissionPending: return "NotAllowedError";
    case MediaHostErrorKind::Type: return "TypeError";
  }
  return "AbortError";
}

// NotFound with "no camera" gives "NotFoundError: no camera"; an empty message still leaves the
// colon and blank.
std::string MediaHostError::display() const {
  std::string text(name());
  text += ": ";
  text += message;
  return text;
}

std::string_view media_device_kind_name(MediaDeviceKind kind) {
  switch (kind) {
    case MediaDeviceKind::AudioInput: return "audioinput";
    case MediaDeviceKind::AudioOutput: return "audiooutput";
    case MediaDeviceKind::VideoInput: return "videoinput";
  }
  return "audioinput";
}

std::string_view element_playback_state_name(ElementPlaybackState state) {
  switch (state) {
    case ElementPlaybackState::Paused: return "paused";
    case ElementPlaybackState::Playing: return "playing";
    case ElementPlaybackState::Ended: return "ended";
  }
  return "paused";
}

std::string_view pixel_format_name(PixelFormat format) {
  switch (format) {
    case PixelFormat::BGRA8: return "BGRA8";
    case PixelFormat::RGBA8: return "RGBA8";
    case PixelFormat::NV12: return "NV12";
    case PixelFormat::I420: return "I420";
    case PixelFormat::RGB8: return "RGB8";
  }
  return "RGBA8";
}

}  // namespace morva::js
