// A JSON text writer for documents people read: one member or element per line, indented two spaces a level, a
// blank after each colon, no trailing line feed. It writes straight into a caller's buffer, so a large record is
// never built as a JSON value first.
//
// Numbers: a 32-bit float is written from its own shortest digits (0.1f is 0.1, not the digits of its 64-bit
// widening), positionally for decimal exponents -6 to 12 and in exponent form otherwise (1e+13, 1.5e-7); a
// 64-bit float the same way with the positional range -5 to 15 (1e+16, 1e-6). A whole number keeps ".0"
// (16.0), negative zero is -0.0, and NaN or an infinity is null. Strings escape the quote, the backslash and
// every control character below U+0020 ("\t", "\n", "\u001f"); everything else, "/" included, is copied as is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morva::base::json {

class PrettyJsonWriter {
 public:
  // Appends to `output`, which must outlive the writer.
  explicit PrettyJsonWriter(std::string& output) : output_(output) {}

  // Objects: begin, then per member `key` and its value, then end. An object without members reads "{}".
  void begin_object();
  void key(std::string_view name);
  void end_object();
  // Arrays: begin, then per element `element` and its value, then end. An empty array reads "[]".
  void begin_array();
  void element();
  void end_array();

  void string(std::string_view text);
  void float32(float value);
  void float64(double value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void boolean(bool value);
  void null();

  [[nodiscard]] std::size_t depth() const { return open_.size(); }

 private:
  void next_line();
  void open(char bracket);
  void close(char bracket);

  std::string& output_;
  // Per open object or array: whether a member or element has been written in it.
  std::vector<bool> open_;
};

// The number texts on their own, appended to `out`.
void append_json_float32(std::string& out, float value);
void append_json_float64(std::string& out, double value);
void append_json_string(std::string& out, std::string_view text);

}  // namespace morva::base::json
