/*
 * Turns floats, strings and nested containers into JSON text appended to a caller's string.
 * Numbers pass from to_chars in scientific form to lay_out_shortest, which picks positional or
 * exponent layout by a range that differs between the two float widths. The writer's calls share
 * one stack, open_: a begin call pushes a level, key or element starts that level's next line, the
 * value call then writes in place, and an end call pops. Value calls add no separator of their
 * own, so inside a container each must follow a key or element call.
 */
#include "morva-base/json/pretty_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "morva-base/error.h"

namespace morva::base::json {
namespace {

constexpr std::string_view kIndentUnit = "  ";

// The decimal exponents written positionally; outside them a number takes the exponent form.
struct PositionalRange {
  // Both bounds are inclusive: under kFloat64Range an exponent of -5 still gives 0.00001, while -6
  // gives 1e-6.
  int lowest;
  int highest;
};
constexpr PositionalRange kFloat32Range{-6, 12};
constexpr PositionalRange kFloat64Range{-5, 15};

// Lays out a finite, non-zero number from its shortest scientific text ("1.25e+01").
void lay_out_shortest(std::string& out, std::string_view scientific, PositionalRange range) {
  if (scientific.front() == '-') {
    out.push_back('-');
    scientific.remove_prefix(1);
  }
  const std::size_t e_at = scientific.find('e');
  std::string digits;
  for (const char c : scientific.substr(0, e_at)) {
    if (c != '.') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  const std::string_view exponent_text = scientific.substr(e_at + 1);
  // from_chars accepts a leading minus but not a plus; without this step "+01" would fail to parse
  // and leave the exponent at 0.
  const char* begin = exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0);
  std::from_chars(begin, exponent_text.data() + exponent_text.size(), exponent);
  const int n = static_cast<int>(digits.size());

  if (exponent >= range.lowest && exponent <= range.highest) {
    // The exponent places the point among the n digits. "1.5e+03" has digits 15 and exponent 3, so
    // two zeros are appended for 1500.0; "1.25e+01" splits 125 after two digits for 12.5;
    // "1.25e-03" puts two zeros before the digits for 0.00125.
    if (exponent >= n - 1) {
      out.append(digits);
      out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
      out.append(".0");
    } else if (exponent >= 0) {
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    } else {
      out.append("0.");
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits);
    }
    return;
  }
  out.push_back(digits.front());
  if (n > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  // Going through an integer drops the zero that to_chars pads short exponents with, so "1.5e-07"
  // comes out as 1.5e-7.
  out.append(std::to_string(std::abs(exponent)));
}

template <class F>
void append_float(std::string& out, F value, PositionalRange range) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  if (value == 0) {
    out.append(std::signbit(value) ? "-0.0" : "0.0");
    return;
  }
  // Without a precision, to_chars gives the shortest digits that read back to the same value.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc()) invariant_failed("shortest float text did not fit its buffer");
  lay_out_shortest(out, std::string_view(buffer, static_cast<std::size_t>(end - buffer)), range);
}

}  // namespace

void append_json_float32(std::string& out, float value) { append_float(out, value, kFloat32Range); }
void append_json_float64(std::string& out, double value) { append_float(out, value, kFloat64Range); }

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        // Plain char may be signed, and a UTF-8 byte of 0x80 or more would then compare as
        // negative and be escaped as a control character. The cast lets such bytes through
        // unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
          out.push_back(kHex[static_cast<unsigned char>(c) & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

// Ends the previous line and indents for the next member or element. The flag on top of open_
// decides the comma: the first member gets only a line feed, later ones a comma first, so no comma
// is left trailing before the closing bracket.
void PrettyJsonWriter::next_line() {
  if (open_.empty()) return;  // the outermost value starts where the text is
  output_.append(open_.back() ? ",\n" : "\n");
  open_.back() = true;
  for (std::size_t i = 0; i < open_.size(); ++i) output_.append(kIndentUnit);
}

void PrettyJsonWriter::open(char bracket) {
  output_.push_back(bracket);
  open_.push_back(false);
}

// The flag is read before the pop, and the indent is counted after it, so the bracket lines up
// with the line that opened the container. Without members nothing separates the brackets, which
// gives "{}" or "[]". The stack does not record the bracket kind; matching begin and end calls is
// up to the caller.
void PrettyJsonWriter::close(char bracket) {
  if (open_.empty()) invariant_failed("PrettyJsonWriter: close without an open object or array");
  const bool had_members = open_.back();
  open_.pop_back();
  if (had_members) {
    output_.push_back('\n');
    for (std::size_t i = 0; i < open_.size(); ++i) output_.append(kIndentUnit);
  }
  output_.push_back(bracket);
}

void PrettyJsonWriter::begin_object() { open('{'); }
void PrettyJsonWriter::end_object() { close('}'); }
void PrettyJsonWriter::begin_array() { open('['); }
void PrettyJsonWriter::end_array() { close(']'); }

void PrettyJsonWriter::key(std::string_view name) {
  next_line();
  append_json_string(output_, name);
  output_.append(": ");
}

void PrettyJsonWriter::element() { next_line(); }

void PrettyJsonWriter::string(std::string_view text) { append_json_string(output_, text); }
void PrettyJsonWriter::float32(float value) { append_json_float32(output_, value); }
void PrettyJsonWriter::float64(double value) { append_json_float64(output_, value); }
void PrettyJsonWriter::integer(std::int64_t value) { output_.append(std::to_string(value)); }
void PrettyJsonWriter::unsigned_integer(std::uint64_t value) { output_.append(std::to_string(value)); }
void PrettyJsonWriter::boolean(bool value) { output_.append(value ? "true" : "false"); }
void PrettyJsonWriter::null() { output_.append("null"); }

}  // namespace morva::base::json
