#include "morva-base/debug_form.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "morva-base/geometry.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::base {
namespace {

// The shortest digits that read back to `value` (a finite, non-negative float) and the decimal exponent of
// the first: 0.015 gives "15" and -2.
struct ShortestDigits {
  char digits[16];
  std::size_t count = 0;
  int exponent = 0;
};

ShortestDigits shortest_digits(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  ShortestDigits out;
  const char* at = text;
  for (; at < end && *at != 'e'; ++at) {
    if (*at != '.') out.digits[out.count++] = *at;
  }
  if (at < end) std::from_chars(at + (at[1] == '+' ? 2 : 1), end, out.exponent);
  return out;
}

}  // namespace

DebugWriter& DebugWriter::raw(std::string_view piece) {
  if (failure_ || piece.empty()) return *this;
  if (Result<void> written = sink_.write(piece); !written) failure_ = std::move(written.error());
  return *this;
}

DebugWriter& DebugWriter::number(float value) {
  if (std::isnan(value)) return raw("NaN");
  if (std::isinf(value)) return raw(value < 0 ? "-inf" : "inf");
  const float magnitude = std::fabs(value);
  const ShortestDigits shortest = shortest_digits(magnitude);
  const std::string_view digits(shortest.digits, shortest.count);
  const int exponent = shortest.exponent;
  std::string text;
  if (std::signbit(value)) text += '-';
  if (magnitude == 0.0f) {
    text += "0.0";
  } else if (magnitude >= 1e-4f && magnitude < 1e16f) {
    if (exponent >= 0) {
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      text.append(digits.substr(0, whole));
      if (digits.size() < whole) text.append(whole - digits.size(), '0');
      text += '.';
      text.append(digits.size() > whole ? digits.substr(whole) : "0");
    } else {
      text += "0.";
      text.append(static_cast<std::size_t>(-exponent - 1), '0');
      text.append(digits);
    }
  } else {
    text += digits[0];
    if (digits.size() > 1) {
      text += '.';
      text.append(digits.substr(1));
    }
    text += 'e';
    text += std::to_string(exponent);
  }
  return raw(text);
}

DebugWriter& DebugWriter::integer(std::int64_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return raw(std::string_view(text, static_cast<std::size_t>(end - text)));
}

DebugWriter& DebugWriter::unsigned_integer(std::uint64_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return raw(std::string_view(text, static_cast<std::size_t>(end - text)));
}

DebugWriter& DebugWriter::boolean(bool value) { return raw(value ? "true" : "false"); }

DebugWriter& DebugWriter::text(std::string_view value) {
  write_debug_quoted(value, '"', [this](std::string_view piece) {
    raw(piece);
    return !failure_;
  });
  return *this;
}

DebugWriter& DebugWriter::character(char32_t value) {
  std::string encoded;
  append_utf8(encoded, value);
  write_debug_quoted(encoded, '\'', [this](std::string_view piece) {
    raw(piece);
    return !failure_;
  });
  return *this;
}

Result<void> DebugWriter::status() const {
  if (failure_) return fail(*failure_);
  return {};
}

void write_debug(DebugWriter& out, const Rect& value) {
  DebugRecord(out, "Rect")
      .field("x", value.x)
      .field("y", value.y)
      .field("width", value.width)
      .field("height", value.height)
      .finish();
}

}  // namespace morva::base
