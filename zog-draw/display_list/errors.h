// The error values of the drawing library that travel through the generic error channel with their message.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <variant>

#include "morva-base/error.h"

namespace zog::draw {

struct UnalignedUpload {
  std::uint64_t byte_len = 0;
  std::uint64_t alignment = 0;
  friend bool operator==(const UnalignedUpload&, const UnalignedUpload&) = default;
};
struct UnalignedOffset {
  std::uint64_t offset = 0;
  std::uint64_t alignment = 0;
  friend bool operator==(const UnalignedOffset&, const UnalignedOffset&) = default;
};
struct SizeOverflow {
  friend bool operator==(const SizeOverflow&, const SizeOverflow&) = default;
};
// Raised when bytes are written into a GPU buffer.
using UploadError = std::variant<UnalignedUpload, UnalignedOffset, SizeOverflow>;

// "buffer upload length 6 is not aligned to 4 bytes".
[[nodiscard]] std::string message_of(const UploadError& error);
// The variant name followed by its named fields: "UnalignedUpload { byte_len: 6, alignment: 4 }".
[[nodiscard]] std::string debug_form(const UploadError& error);
[[nodiscard]] morva::base::Error to_error(const UploadError& error);

// What a mask filter pass answers for a mask texture id that was never registered.
inline constexpr const char* kMaskNotRegistered = "mask texture is not registered";

// Raised when the canvas's font resolution cannot use a font.
struct FontIoError {
  std::error_code error;
  friend bool operator==(const FontIoError&, const FontIoError&) = default;
};
struct InvalidFont {
  friend bool operator==(const InvalidFont&, const InvalidFont&) = default;
};
using FontError = std::variant<FontIoError, InvalidFont>;

// "Io(<the system's message>)" or "InvalidFont".
[[nodiscard]] std::string debug_form(const FontError& error);

}  // namespace zog::draw
