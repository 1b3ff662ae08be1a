/*
 * Turns a rectangle request, either JSON text or a span of sixteen doubles, into a
 * CanvasRectRequest or nothing. JSON goes first through ShapeReader, a cursor that walks the text
 * once without building a tree; when it declines, read_general parses the same text again from the
 * start. The JSON and number paths both end in admitted, so the rules on finite values and ranges
 * are kept in one place. No state outlives a call.
 */
#include "morva-js/dom_shim/canvas/canvas_rect_request.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "morva-base/json/json.h"

namespace morva::js {

namespace {

// The request's own shape, which the script always sends: one flat object of the five keys, number arrays and
// plain numbers, no escapes in the keys. Anything else goes to the general reader.
class ShapeReader {
 public:
  explicit ShapeReader(std::string_view text) : text_(text) {}

  // Takes the members in whatever order they come; a key given twice keeps its last value. Each
  // value reader moves at_ past what it took and nothing is put back, so the first surprise ends
  // the attempt.
  std::optional<CanvasRectRequest> read() {
    CanvasRectRequest request;
    bool rect = false, transform = false, color = false, stroke = false;
    if (!take('{')) return std::nullopt;
    if (take('}')) return std::nullopt;
    do {
      const std::optional<std::string_view> key = string();
      if (!key || !take(':')) return std::nullopt;
      if (*key == "rect") {
        rect = numbers(request.rect);
      } else if (*key == "transform") {
        transform = numbers(request.transform);
      } else if (*key == "color") {
        color = numbers(request.color);
      } else if (*key == "stroke") {
        stroke = number(request.stroke);
      } else if (*key == "clear") {
        if (!boolean(request.clear)) return std::nullopt;
      } else {
        return std::nullopt;
      }
      // A broken number or array leaves the cursor in the middle of the value, so the walk must
      // stop here rather than look for a comma.
      if (failed_) return std::nullopt;
    } while (take(','));
    if (!take('}') || !at_end()) return std::nullopt;
    if (!rect || !transform || !color || !stroke) return std::nullopt;
    return request;
  }

 private:
  void skip_space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool take(char c) {
    skip_space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool at_end() {
    skip_space();
    return at_ == text_.size();
  }
  std::optional<std::string_view> string() {
    if (!take('"')) return std::nullopt;
    // The search stops at a backslash too, so a key with an escape is declined here and left to
    // the general reader.
    const std::size_t end = text_.find_first_of("\"\\", at_);
    if (end == std::string_view::npos || text_[end] != '"') return std::nullopt;
    const std::string_view out = text_.substr(at_, end - at_);
    at_ = end + 1;
    return out;
  }
  bool number(double& out) {
    skip_space();
    const char* begin = text_.data() + at_;
    // from_chars also reads words such as inf and nan, which JSON does not have; admitted refuses
    // those later.
    const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), out);
    if (error != std::errc{}) {
      failed_ = true;
      return false;
    }
    at_ += static_cast<std::size_t>(end - begin);
    return true;
  }
  template <std::size_t N>
  bool numbers(std::array<double, N>& out) {
    if (!take('[')) return fail();
    for (std::size_t i = 0; i < N; ++i) {
      if ((i > 0 && !take(',')) || !number(out[i])) return fail();
    }
    return take(']') || fail();
  }
  bool boolean(bool& out) {
    skip_space();
    // Compares just the prefix: from trueish it takes true, and the caller then finds neither a
    // comma nor a brace and declines.
    for (const auto& [word, value] : {std::pair{std::string_view("true"), true}, {std::string_view("false"), false}}) {
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        out = value;
        return true;
      }
    }
    return false;
  }
  bool fail() {
    failed_ = true;
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

template <std::size_t N>
bool read_numbers(const base::json::Json& object, const char* key, std::array<double, N>& out) {
  const auto at = object.find(key);
  if (at == object.end() || !at->is_array() || at->size() != N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (!(*at)[i].is_number()) return false;
    out[i] = (*at)[i].get<double>();
  }
  return true;
}

std::optional<CanvasRectRequest> read_general(std::string_view json) {
  // With exceptions off, malformed text yields a discarded value, which is not an object, so the
  // next test covers it.
  const base::json::Json object = base::json::Json::parse(json, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  CanvasRectRequest request;
  if (!read_numbers(object, "rect", request.rect) || !read_numbers(object, "transform", request.transform) ||
      !read_numbers(object, "color", request.color)) {
    return std::nullopt;
  }
  const auto stroke = object.find("stroke");
  if (stroke == object.end() || !stroke->is_number()) return std::nullopt;
  request.stroke = stroke->get<double>();
  // A clear that is not a boolean is passed over here and leaves the default false, whereas
  // ShapeReader declines it.
  if (const auto clear = object.find("clear"); clear != object.end() && clear->is_boolean()) {
    request.clear = clear->get<bool>();
  }
  return request;
}

bool all_finite(std::span<const double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

bool admitted(const CanvasRectRequest& r) {
  if (!all_finite(r.rect) || !all_finite(r.transform) || !all_finite(r.color)) return false;
  // NaN fails both comparisons and would slip through, which is why the finite test above is
  // needed as well.
  for (const double c : r.color) {
    if (c < 0 || c > 1) return false;
  }
  return std::isfinite(r.stroke) && r.stroke >= 0;
}

}  // namespace

std::optional<CanvasRectRequest> read_canvas_rect_request(std::string_view json) {
  std::optional<CanvasRectRequest> request = ShapeReader(json).read();
  if (!request) request = read_general(json);
  if (!request || !admitted(*request)) return std::nullopt;
  return request;
}

// Layout by index: 0 to 3 rect, 4 to 9 transform, 10 to 13 color, 14 stroke, 15 clear. The size
// test must stay first, since the copies and the indexing below check no bounds.
std::optional<CanvasRectRequest> read_canvas_rect_numbers(std::span<const double> numbers) {
  if (numbers.size() != kCanvasRectNumbers) return std::nullopt;
  CanvasRectRequest request;
  std::copy_n(numbers.begin(), 4, request.rect.begin());
  std::copy_n(numbers.begin() + 4, 6, request.transform.begin());
  std::copy_n(numbers.begin() + 10, 4, request.color.begin());
  request.stroke = numbers[14];
  // The flag must be exactly 0 or 1: 0.5 and NaN differ from both and are refused.
  if (numbers[15] != 0 && numbers[15] != 1) return std::nullopt;
  request.clear = numbers[15] == 1;
  if (!admitted(request)) return std::nullopt;
  return request;
}

}  // namespace morva::js
