/*
 * Turns a backend error into text and into the host error a page receives. display puts the kind's
 * prefix before the message, and to_host_error sends that same text under one of a smaller set of
 * host kinds, so errors that share a host kind can still be told apart by their prefix.
 */
#include "morva-media/media_error.h"

namespace morva::media {

using js::MediaHostErrorKind;

std::string_view linux_media_error_prefix(LinuxMediaErrorKind kind) {
  switch (kind) {
    case LinuxMediaErrorKind::BackendNotAvailable: return "Media backend not available: ";
    case LinuxMediaErrorKind::InitializationFailed: return "Failed to initialize media system: ";
    case LinuxMediaErrorKind::InvalidSource: return "Invalid media source: ";
    case LinuxMediaErrorKind::LoadFailed: return "Failed to load media: ";
    case LinuxMediaErrorKind::PlaybackFailed: return "Playback error: ";
    case LinuxMediaErrorKind::SeekFailed: return "Seek failed: ";
    case LinuxMediaErrorKind::PermissionDenied: return "Permission denied: ";
    case LinuxMediaErrorKind::DeviceNotAvailable: return "Device not available: ";
    case LinuxMediaErrorKind::CaptureFailed: return "Capture error: ";
    case LinuxMediaErrorKind::FrameExtractionFailed: return "Frame extraction failed: ";
    case LinuxMediaErrorKind::TextureError: return "Texture error: ";
    case LinuxMediaErrorKind::CodecError: return "Codec error: ";
    case LinuxMediaErrorKind::UnsupportedFormat: return "Format not supported: ";
    case LinuxMediaErrorKind::ResourceExhausted: return "Resource exhausted: ";
    case LinuxMediaErrorKind::Timeout: return "Operation timed out: ";
    case LinuxMediaErrorKind::Internal: return "Internal error: ";
  }
  // Reached only by a value outside the enum, such as one cast from a larger number, since each
  // case above returns.
  return "Internal error: ";
}

// The prefix already ends in a colon and a space, so SeekFailed with the message "no index" reads
// "Seek failed: no index".
std::string LinuxMediaError::display() const {
  std::string text(linux_media_error_prefix(kind));
  text += message;
  return text;
}

js::MediaHostError LinuxMediaError::to_host_error() const {
  MediaHostErrorKind host_kind = MediaHostErrorKind::Abort;
  switch (kind) {
    case LinuxMediaErrorKind::InvalidSource:
    case LinuxMediaErrorKind::UnsupportedFormat:
      host_kind = MediaHostErrorKind::NotSupported;
      break;
    case LinuxMediaErrorKind::LoadFailed:
    case LinuxMediaErrorKind::PlaybackFailed:
    case LinuxMediaErrorKind::CaptureFailed:
    case LinuxMediaErrorKind::FrameExtractionFailed:
      host_kind = MediaHostErrorKind::NotReadable;
      break;
    case LinuxMediaErrorKind::PermissionDenied:
      host_kind = MediaHostErrorKind::NotAllowed;
      break;
    case LinuxMediaErrorKind::DeviceNotAvailable:
      host_kind = MediaHostErrorKind::NotFound;
      break;
    // Seek, codec, timeout, texture, resource, setup and internal errors land here. A kind added
    // later also becomes Abort until it gets a case above.
    default:
      host_kind = MediaHostErrorKind::Abort;
      break;
  }
  return {host_kind, display()};
}

}  // namespace morva::media
