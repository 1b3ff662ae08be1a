// The media backend's error: a kind, shown as a prefix, and a message.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "morva-js/media/media_host.h"

namespace morva::media {

enum class LinuxMediaErrorKind : std::uint8_t {
  BackendNotAvailable = 0,
  InitializationFailed = 1,
  InvalidSource = 2,
  LoadFailed = 3,
  PlaybackFailed = 4,
  SeekFailed = 5,
  PermissionDenied = 6,
  DeviceNotAvailable = 7,
  CaptureFailed = 8,
  FrameExtractionFailed = 9,
  TextureError = 10,
  CodecError = 11,
  UnsupportedFormat = 12,
  ResourceExhausted = 13,
  Timeout = 14,
  Internal = 15,
};

// "Media backend not available: ", ..., "Internal error: ".
[[nodiscard]] std::string_view linux_media_error_prefix(LinuxMediaErrorKind kind);

struct LinuxMediaError {
  LinuxMediaErrorKind kind = LinuxMediaErrorKind::Internal;
  std::string message;

  // The kind's prefix followed by the message.
  [[nodiscard]] std::string display() const;
  // The host error a page sees: the display text, under the kind the backend's kind maps to.
  [[nodiscard]] js::MediaHostError to_host_error() const;

  friend bool operator==(const LinuxMediaError&, const LinuxMediaError&) = default;
};

template <typename T>
using BackendResult = std::expected<T, LinuxMediaError>;

[[nodiscard]] inline std::unexpected<LinuxMediaError> backend_error(LinuxMediaErrorKind kind, std::string message) {
  return std::unexpected(LinuxMediaError{kind, std::move(message)});
}

}  // namespace morva::media
