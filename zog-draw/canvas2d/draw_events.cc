// Reading a Draw from the JSON parser's events: the script sends every paint call as a Draw, so the common forms
// are read without a value tree. The reader takes exactly what the tree reader takes in those forms and gives up
// on anything else (an array form, an image paint, a key given twice, a value of another type), which the tree
// reader then answers.
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "morva-base/json/text.h"
#include "zog-draw/canvas2d/records.h"

namespace zog::draw::canvas2d {
namespace {

enum class Ctx : std::uint8_t {
  Draw, Path, Command, Clips, Clip, Fixed, List, Stroke, Paint, Stops, Stop, Effects, Filters, Filter, Skip
};

// The keys each object reads, by context; the bit of a key is its position.
constexpr std::array<std::string_view, 9> kDrawKeys{"effects", "path",  "rule",  "stroke", "transform",
                                                    "clips",   "paint", "alpha", "clear"};
constexpr std::uint32_t kDrawRequired = 0b111110110;  // all but effects and stroke
constexpr std::array<std::string_view, 2> kClipKeys{"path", "rule"};
constexpr std::array<std::string_view, 6> kStrokeKeys{"width", "cap", "join", "miter", "dash", "offset"};
constexpr std::array<std::string_view, 5> kPaintKeys{"kind", "color", "args", "matrix", "stops"};
constexpr std::array<std::string_view, 5> kEffectsKeys{"composite", "shadow", "blur", "offset", "filters"};
constexpr std::array<std::string_view, 4> kFilterKeys{"kind", "value", "offset", "color"};
constexpr int kUnknownKey = -1;

template <std::size_t N>
int key_index(const std::array<std::string_view, N>& keys, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  return kUnknownKey;
}

struct Frame {
  Ctx ctx = Ctx::Draw;
  std::uint32_t seen = 0;
  int key = kUnknownKey;  // the key whose value comes next, in an object
  double* fixed = nullptr;
  std::size_t fixed_size = 0;
  std::size_t count = 0;
  std::vector<double>* list = nullptr;
  PathCommands* path = nullptr;
};

class DrawEvents {
 public:
  using Json = nlohmann::ordered_json;

  bool null() {
    if (in_skip()) return true;
    if (object_is(Ctx::Draw) && key_is(3)) return take_key();  // a stroke of null fills
    return unknown_scalar();
  }
  bool boolean(bool v) {
    if (in_skip()) return true;
    if (object_is(Ctx::Draw) && key_is(8)) {
      draw_.clear = v;
      return take_key();
    }
    return unknown_scalar();
  }
  bool number_integer(Json::number_integer_t v) { return number(static_cast<double>(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return number(static_cast<double>(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return number(v); }
  bool string(std::string& v) {
    if (in_skip()) return true;
    if (stack_.empty()) return false;
    Frame& f = stack_.back();
    std::string* target = nullptr;
    if (f.ctx == Ctx::Draw && f.key == 2) target = &draw_.rule;
    if (f.ctx == Ctx::Clip && f.key == 1) target = &draw_.clips.back().rule;
    if (f.ctx == Ctx::Stroke && (f.key == 1 || f.key == 2)) target = f.key == 1 ? &draw_.stroke->cap : &draw_.stroke->join;
    if (f.ctx == Ctx::Effects && f.key == 0) target = &draw_.effects.composite;
    if (f.ctx == Ctx::Filter && f.key == 0) target = &draw_.effects.filters.back().kind;
    if (f.ctx == Ctx::Paint && f.key == 0) {
      // Image and pattern paints carry image ids and rectangles: the tree reader takes those.
      if (v == "solid") {
        paint_kind_ = PaintKind::Solid;
      } else if (v == "linear") {
        paint_kind_ = PaintKind::Linear;
      } else if (v == "radial") {
        paint_kind_ = PaintKind::Radial;
      } else if (v == "conic") {
        paint_kind_ = PaintKind::Conic;
      } else {
        return false;
      }
      return take_key();
    }
    if (target == nullptr) return unknown_scalar();
    *target = std::move(v);
    return take_key();
  }
  bool binary(Json::binary_t&) { return false; }

  bool start_object(std::size_t) {
    if (stack_.size() >= morva::base::json::kMaxJsonDepth) return false;
    if (in_skip() || (!stack_.empty() && is_object(stack_.back().ctx) && stack_.back().key == kUnknownKey)) {
      return push_skip();
    }
    if (stack_.empty()) return push({Ctx::Draw});
    Frame& f = stack_.back();
    if (f.ctx == Ctx::Draw && f.key == 0) return push({Ctx::Effects});
    if (f.ctx == Ctx::Draw && f.key == 3) {
      draw_.stroke.emplace();
      return push({Ctx::Stroke});
    }
    if (f.ctx == Ctx::Draw && f.key == 6) return push({Ctx::Paint});
    if (f.ctx == Ctx::Clips) {
      draw_.clips.emplace_back();
      return push({Ctx::Clip});
    }
    if (f.ctx == Ctx::Filters) {
      draw_.effects.filters.emplace_back();
      return push({Ctx::Filter});
    }
    return false;
  }

  bool start_array(std::size_t) {
    if (stack_.size() >= morva::base::json::kMaxJsonDepth) return false;
    if (in_skip() || (!stack_.empty() && is_object(stack_.back().ctx) && stack_.back().key == kUnknownKey)) {
      return push_skip();
    }
    if (stack_.empty()) return false;  // the array form of a Draw
    Frame& f = stack_.back();
    switch (f.ctx) {
      case Ctx::Draw:
        if (f.key == 1) return push_path(&draw_.path);
        if (f.key == 4) return push_fixed(draw_.transform.data(), 6);
        if (f.key == 5) return push({Ctx::Clips});
        return false;
      case Ctx::Path:
        f.path->emplace_back();
        return push_list(&f.path->back(), Ctx::Command);
      case Ctx::Clip:
        if (f.key == 0) return push_path(&draw_.clips.back().path);
        return false;
      case Ctx::Stroke:
        if (f.key == 4) return push_list(&draw_.stroke->dash, Ctx::List);
        return false;
      case Ctx::Paint:
        if (f.key == 1) return push_fixed(paint_.color.data(), 4);
        if (f.key == 2) return push_list(&paint_.args, Ctx::List);
        if (f.key == 3) return push_fixed(paint_.matrix.data(), 6);
        if (f.key == 4) return push({Ctx::Stops});
        return false;
      case Ctx::Stops:
        paint_.stops.emplace_back();
        return push({Ctx::Stop});
      case Ctx::Stop:
        if (f.count != 1) return false;
        ++f.count;
        return push_fixed(paint_.stops.back().second.data(), 4);
      case Ctx::Effects:
        if (f.key == 1) return push_fixed(draw_.effects.shadow.data(), 4);
        if (f.key == 3) return push_fixed(draw_.effects.offset.data(), 2);
        if (f.key == 4) return push({Ctx::Filters});
        return false;
      case Ctx::Filter:
        if (f.key == 2) return push_fixed(draw_.effects.filters.back().offset.data(), 2);
        if (f.key == 3) return push_fixed(draw_.effects.filters.back().color.data(), 4);
        return false;
      default:
        return false;
    }
  }

  bool key(std::string& k) {
    if (in_skip()) return true;
    Frame& f = stack_.back();
    int index = kUnknownKey;
    switch (f.ctx) {
      case Ctx::Draw: index = key_index(kDrawKeys, k); break;
      case Ctx::Clip: index = key_index(kClipKeys, k); break;
      case Ctx::Stroke: index = key_index(kStrokeKeys, k); break;
      case Ctx::Paint: index = key_index(kPaintKeys, k); break;
      case Ctx::Effects: index = key_index(kEffectsKeys, k); break;
      case Ctx::Filter: index = key_index(kFilterKeys, k); break;
      default: return false;
    }
    if (index != kUnknownKey) {
      const std::uint32_t bit = 1u << index;
      if ((f.seen & bit) != 0) return false;  // given twice: the tree reader refuses it
      f.seen |= bit;
    }
    f.key = index;
    return true;
  }

  bool end_object() {
    if (in_skip()) return pop_skip();
    const Frame f = stack_.back();
    stack_.pop_back();
    auto has = [&](std::uint32_t mask) { return (f.seen & mask) == mask; };
    switch (f.ctx) {
      case Ctx::Draw:
        done_ = has(kDrawRequired);
        return done_;
      case Ctx::Clip:
        return has(0b11);
      case Ctx::Stroke:
        return has(0b111111);
      case Ctx::Filter:
        return has(0b11);
      case Ctx::Effects:
        return true;
      case Ctx::Paint: {
        if (!has(1)) return false;
        // Only the keys of the paint's own kind count; the others are passed over, as the tree reader does.
        Paint paint;
        paint.kind = paint_kind_;
        if (paint_kind_ == PaintKind::Solid) {
          if (!has(0b10)) return false;
          paint.color = paint_.color;
        } else {
          if (!has(0b11100)) return false;
          paint.args = std::move(paint_.args);
          paint.matrix = paint_.matrix;
          paint.stops = std::move(paint_.stops);
        }
        draw_.paint = std::move(paint);
        return true;
      }
      default:
        return false;
    }
  }

  bool end_array() {
    if (in_skip()) return pop_skip();
    const Frame f = stack_.back();
    stack_.pop_back();
    if (f.ctx == Ctx::Fixed && f.count != f.fixed_size) return false;
    if (f.ctx == Ctx::Stop && f.count != 2) return false;
    if (!stack_.empty() && is_object(stack_.back().ctx)) return take_key();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  [[nodiscard]] std::optional<Draw> take() {
    if (!done_) return std::nullopt;
    return std::move(draw_);
  }

 private:
  static bool is_object(Ctx c) {
    return c == Ctx::Draw || c == Ctx::Clip || c == Ctx::Stroke || c == Ctx::Paint || c == Ctx::Effects ||
           c == Ctx::Filter;
  }
  [[nodiscard]] bool in_skip() const { return skip_depth_ > 0; }
  [[nodiscard]] bool object_is(Ctx c) const { return !stack_.empty() && stack_.back().ctx == c; }
  [[nodiscard]] bool key_is(int k) const { return stack_.back().key == k; }
  bool take_key() {
    stack_.back().key = kUnknownKey - 1;  // a value was read; a further value before a key is not JSON
    return true;
  }
  // A scalar under a key the object does not read is passed over; anywhere else it is unexpected.
  bool unknown_scalar() {
    if (stack_.empty()) return false;
    Frame& f = stack_.back();
    if (is_object(f.ctx) && f.key == kUnknownKey) return true;
    return false;
  }
  bool number(double v) {
    if (in_skip()) return true;
    if (stack_.empty()) return false;
    Frame& f = stack_.back();
    switch (f.ctx) {
      case Ctx::Command:
      case Ctx::List:
        f.list->push_back(v);
        return true;
      case Ctx::Fixed:
        if (f.count >= f.fixed_size) return false;
        f.fixed[f.count++] = v;
        return true;
      case Ctx::Stop:
        if (f.count != 0) return false;
        paint_.stops.back().first = v;
        ++f.count;
        return true;
      case Ctx::Draw:
        if (f.key != 7) break;
        draw_.alpha = v;
        return take_key();
      case Ctx::Stroke: {
        StrokeStyle& s = *draw_.stroke;
        double* target = f.key == 0 ? &s.width : f.key == 3 ? &s.miter : f.key == 5 ? &s.offset : nullptr;
        if (target == nullptr) break;
        *target = v;
        return take_key();
      }
      case Ctx::Effects:
        if (f.key != 2) break;
        draw_.effects.blur = v;
        return take_key();
      case Ctx::Filter:
        if (f.key != 1) break;
        draw_.effects.filters.back().value = v;
        return take_key();
      default:
        return false;
    }
    return unknown_scalar();
  }
  bool push(Frame f) {
    stack_.push_back(f);
    return true;
  }
  bool push_path(PathCommands* path) {
    Frame f{Ctx::Path};
    f.path = path;
    return push(f);
  }
  bool push_list(std::vector<double>* list, Ctx ctx) {
    Frame f{ctx};
    f.list = list;
    return push(f);
  }
  bool push_fixed(double* target, std::size_t size) {
    Frame f{Ctx::Fixed};
    f.fixed = target;
    f.fixed_size = size;
    return push(f);
  }
  bool push_skip() {
    if (++skip_depth_ > morva::base::json::kMaxJsonDepth) return false;
    return true;
  }
  bool pop_skip() {
    if (--skip_depth_ == 0 && !stack_.empty()) take_key();
    return true;
  }

  std::vector<Frame> stack_;
  std::size_t skip_depth_ = 0;
  Draw draw_;
  Paint paint_;
  PaintKind paint_kind_ = PaintKind::Solid;
  bool done_ = false;
};

// The commands of a leading "path" member, read straight from the text, and where its array ends. The script sends
// every draw with its path first and without white space, and the path is most of a draw's text (an arc is 17
// commands of up to 7 numbers), which the parser's number reading makes slow. Any other form answers none.
struct LeadingPath {
  PathCommands commands;
  std::size_t end = 0;
};

class LeadingPathReader {
 public:
  explicit LeadingPathReader(std::string_view text) : text_(text) {}

  std::optional<LeadingPath> read() {
    constexpr std::string_view kLead = R"({"path":[)";
    if (!text_.starts_with(kLead)) return std::nullopt;
    at_ = kLead.size();
    LeadingPath out;
    if (take(']')) return finish(std::move(out));
    do {
      if (!take('[')) return std::nullopt;
      PathCommand& command = out.commands.emplace_back();
      if (!take(']')) {
        do {
          if (!number(command.emplace_back())) return std::nullopt;
        } while (take(','));
        if (!take(']')) return std::nullopt;
      }
    } while (take(','));
    if (!take(']')) return std::nullopt;
    return finish(std::move(out));
  }

 private:
  LeadingPath finish(LeadingPath out) const {
    out.end = at_;
    return out;
  }
  bool take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // A JSON number: from_chars would also take "inf", "nan" and leading zeros, which are not JSON.
  bool number(double& out) {
    if (at_ >= text_.size()) return false;
    const char first = text_[at_];
    const char second = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
    const bool digit_follows = first == '-' ? second >= '0' && second <= '9' : first >= '0' && first <= '9';
    if (!digit_follows) return false;
    const char lead = first == '-' ? second : first;
    const std::size_t after_lead = at_ + (first == '-' ? 2 : 1);
    if (lead == '0' && after_lead < text_.size() && text_[after_lead] >= '0' && text_[after_lead] <= '9') return false;
    const char* begin = text_.data() + at_;
    const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), out);
    if (error != std::errc{}) return false;
    at_ += static_cast<std::size_t>(end - begin);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<Draw> read_draw_events(std::string_view text) {
  DrawEvents events;
  if (!nlohmann::ordered_json::sax_parse(text, &events, nlohmann::ordered_json::input_format_t::json, true)) {
    return std::nullopt;
  }
  return events.take();
}

morva::base::Result<Draw> read_draw_text(std::string_view text) {
  // The path read on its own, the rest of the draw by the parser's events with an empty path in its place.
  if (std::optional<LeadingPath> lead = LeadingPathReader(text).read()) {
    std::string rest = R"({"path":[])";
    rest.append(text.substr(lead->end));
    if (std::optional<Draw> draw = read_draw_events(rest)) {
      draw->path = std::move(lead->commands);
      return std::move(*draw);
    }
  }
  if (std::optional<Draw> draw = read_draw_events(text)) return std::move(*draw);
  MORVA_TRY_ASSIGN(const Json value, morva::base::json::parse_json_text(text));
  return read_draw(value);
}

}  // namespace zog::draw::canvas2d
