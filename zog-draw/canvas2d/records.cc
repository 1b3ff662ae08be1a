/*
 * Turns canvas records into structs from two forms, JSON values and flat runs of doubles, and
 * writes paths and text metrics back out as JSON. The JSON readers are thin calls to a generic
 * deserializer, steered by the `describe` field lists; a paint's keys depend on its kind, so it
 * has a hand-written reader that picks the list first. The flat readers walk a span by position
 * and opcode. Each has a form that fills the caller's object, keeping its path's storage for the
 * next call, and a form that returns a fresh value or nothing. No state outlives a call.
 */
#include "zog-draw/canvas2d/records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "morva-base/json/codec.h"

namespace zog::draw::canvas2d {

namespace base = morva::base;
using base::Presence;

// Found by argument-dependent lookup through the type inside `type_identity`, so these overloads
// must stay in the namespace of the structs. Their return types are deduced, so each must also be
// defined above the first code that uses it.
constexpr auto describe(std::type_identity<Clip>) {
  return base::record<Clip>("Clip", base::field("path", &Clip::path), base::field("rule", &Clip::rule));
}

constexpr auto describe(std::type_identity<StrokeStyle>) {
  return base::record<StrokeStyle>("StrokeStyle", base::field("width", &StrokeStyle::width),
                                   base::field("cap", &StrokeStyle::cap), base::field("join", &StrokeStyle::join),
                                   base::field("miter", &StrokeStyle::miter), base::field("dash", &StrokeStyle::dash),
                                   base::field("offset", &StrokeStyle::offset));
}

constexpr auto describe(std::type_identity<Filter>) {
  return base::record<Filter>("Filter", base::field("kind", &Filter::kind), base::field("value", &Filter::value),
                              base::field("offset", &Filter::offset, Presence::Default),
                              base::field("color", &Filter::color, Presence::Default));
}

constexpr auto describe(std::type_identity<Effects>) {
  return base::record<Effects>("Effects", base::field("composite", &Effects::composite, Presence::Default),
                               base::field("shadow", &Effects::shadow, Presence::Default),
                               base::field("blur", &Effects::blur, Presence::Default),
                               base::field("offset", &Effects::offset, Presence::Default),
                               base::field("filters", &Effects::filters, Presence::Default));
}

constexpr auto describe(std::type_identity<TextStyle>) {
  return base::record<TextStyle>(
      "TextStyle", base::field("families", &TextStyle::families), base::field("size", &TextStyle::size),
      base::field("weight", &TextStyle::weight), base::field("italic", &TextStyle::italic),
      base::field("direction", &TextStyle::direction), base::field("align", &TextStyle::align),
      base::field("baseline", &TextStyle::baseline), base::field("kerning", &TextStyle::kerning),
      base::field("stretch", &TextStyle::stretch, Presence::Default),
      base::field("caps", &TextStyle::caps, Presence::Default),
      base::field("rendering", &TextStyle::rendering, Presence::Default), base::field("letter", &TextStyle::letter),
      base::field("word", &TextStyle::word), base::field("lang", &TextStyle::lang));
}

namespace {

// A name's position here is cast straight to `PaintKind`, so the order must match the enumerators:
// "radial", at index 2, has to be the value of `PaintKind::Radial`.
constexpr std::string_view kPaintKinds[] = {"solid", "linear", "radial", "conic", "image", "pattern"};

// The keys beside `kind`, one field list per variant.
constexpr auto solid_fields() { return base::record<Paint>("Paint", base::field("color", &Paint::color)); }
constexpr auto gradient_fields() {
  return base::record<Paint>("Paint", base::field("args", &Paint::args), base::field("matrix", &Paint::matrix),
                             base::field("stops", &Paint::stops));
}
constexpr auto image_fields() {
  return base::record<Paint>("Paint", base::field("image", &Paint::image), base::field("matrix", &Paint::matrix),
                             base::field("source", &Paint::source), base::field("dest", &Paint::dest),
                             base::field("smooth", &Paint::smooth));
}
constexpr auto pattern_fields() {
  return base::record<Paint>("Paint", base::field("image", &Paint::image), base::field("matrix", &Paint::matrix),
                             base::field("repeat", &Paint::repeat));
}

}  // namespace

// Reads `kind` first, then the rest of the same object with that variant's field list. An error
// from the chosen list is returned as it is, and `out` may by then be reset and partly filled.
base::Result<void> read_json(const Json& value, Paint& out) {
  if (!value.is_object()) return base::fail(base::json::invalid_type(value, "struct Paint"));
  const auto kind = value.find("kind");
  if (kind == value.end()) return base::fail(base::json::missing_field("kind"));
  MORVA_TRY_ASSIGN(const std::size_t index, base::json::read_keyword(*kind, kPaintKinds));
  // Reset only once the kind is known to be good, so a missing or unknown kind leaves `out` as it
  // was. Without the reset, a paint read over a gradient would keep the old stops beside its new
  // colour.
  out = Paint{};
  out.kind = static_cast<PaintKind>(index);
  switch (out.kind) {
    case PaintKind::Solid:
      return base::json::read_record_object(value, out, solid_fields());
    case PaintKind::Linear:
    case PaintKind::Radial:
    case PaintKind::Conic:
      return base::json::read_record_object(value, out, gradient_fields());
    case PaintKind::Image:
      return base::json::read_record_object(value, out, image_fields());
    case PaintKind::Pattern:
      return base::json::read_record_object(value, out, pattern_fields());
  }
  return {};
}

// `paint` has no single field list to name here; its value is read by the `read_json` overload
// above.
constexpr auto describe(std::type_identity<Draw>) {
  return base::record<Draw>("Draw", base::field("effects", &Draw::effects, Presence::Default),
                            base::field("path", &Draw::path), base::field("rule", &Draw::rule),
                            base::field("stroke", &Draw::stroke, Presence::Default),
                            base::field("transform", &Draw::transform), base::field("clips", &Draw::clips),
                            base::field("paint", &Draw::paint), base::field("alpha", &Draw::alpha),
                            base::field("clear", &Draw::clear));
}

// These wrappers fix the target type for callers elsewhere: the field lists are defined in this
// file, so the deserializer has to be instantiated here, below them.
base::Result<Draw> read_draw(const Json& value) { return base::json::deserialize<Draw>(value); }
base::Result<Paint> read_paint(const Json& value) { return base::json::deserialize<Paint>(value); }
base::Result<Effects> read_effects(const Json& value) { return base::json::deserialize<Effects>(value); }
base::Result<std::vector<Filter>> read_filters(const Json& value) {
  return base::json::deserialize<std::vector<Filter>>(value);
}
base::Result<std::vector<Clip>> read_clips(const Json& value) {
  return base::json::deserialize<std::vector<Clip>>(value);
}
base::Result<std::optional<StrokeStyle>> read_stroke(const Json& value) {
  return base::json::deserialize<std::optional<StrokeStyle>>(value);
}
base::Result<TextStyle> read_text_style(const Json& value) { return base::json::deserialize<TextStyle>(value); }
base::Result<PathCommands> read_path(const Json& value) { return base::json::deserialize<PathCommands>(value); }
base::Result<Matrix> read_matrix(const Json& value) { return base::json::deserialize<Matrix>(value); }
base::Result<Colour> read_colour(const Json& value) { return base::json::deserialize<Colour>(value); }
base::Result<Pair> read_pair(const Json& value) { return base::json::deserialize<Pair>(value); }

// Splits a run of opcodes, each followed by its coordinates, into one vector per command. With M,
// L and Z for the Move, Line and Close opcodes, M 5 6 L 7 8 Z becomes three commands of 3, 3 and 1
// numbers. An empty run gives an empty path and succeeds. On false, `path` holds a mix of new and
// old commands and must not be used.
bool read_flat_path_into(std::span<const double> numbers, PathCommands& path) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < numbers.size();) {
    // The opcode stays a double and is compared exactly, so a fraction or a NaN matches no branch
    // and ends in the `return false` below, without ever being cast to an integer.
    const double op = numbers[at];
    std::size_t coordinates = 0;
    if (op == static_cast<double>(PathOp::Move) || op == static_cast<double>(PathOp::Line)) {
      coordinates = 2;
    } else if (op == static_cast<double>(PathOp::Quad)) {
      coordinates = 4;
    } else if (op == static_cast<double>(PathOp::Cubic)) {
      coordinates = 6;
    } else if (op == kArcOpcode) {
      // The command size counts the opcode itself, which is not a coordinate.
      coordinates = kArcCommandSize - 1;
    } else if (op != static_cast<double>(PathOp::Close)) {
      return false;
    }
    // `at` is below the size here, so the subtraction cannot wrap; a last command cut short is
    // refused before any iterator is formed past the end.
    if (numbers.size() - at - 1 < coordinates) return false;
    // The range starts at the opcode, so each stored command keeps it as its first number.
    const auto first = numbers.begin() + static_cast<std::ptrdiff_t>(at);
    const auto last = numbers.begin() + static_cast<std::ptrdiff_t>(at + 1 + coordinates);
    // Commands already in `path` are overwritten in place, which reuses their buffers when the
    // same object is filled again and again.
    if (count < path.size()) {
      path[count].assign(first, last);
    } else {
      path.emplace_back(first, last);
    }
    ++count;
    at += 1 + coordinates;
  }
  // Drops what is left of a longer earlier path: 3 commands read over 10 leave 3.
  path.resize(count);
  return true;
}

std::optional<PathCommands> read_flat_path(std::span<const double> numbers) {
  PathCommands path;
  if (!read_flat_path_into(numbers, path)) return std::nullopt;
  return path;
}

// Reads a solid-colour draw laid out by position: rule, clear, six of transform, four of colour,
// alpha, stroke flag, width, cap, join, miter, dash offset, dash count, then the dashes and the
// path. A false from the first checks leaves `draw` untouched; a later one leaves it partly
// filled, so callers must drop it either way.
bool read_draw_numbers_into(std::span<const double> numbers, Draw& draw) {
  if (numbers.size() < kDrawNumbersHead) return false;
  // A number used as an index below `count`: for a count of 3, 2 is taken, while 3, -1, 2.5 and
  // NaN give nothing. The range test comes first and is written so that NaN fails it, which keeps
  // the cast defined.
  const auto choice = [&](std::size_t at, std::size_t count) -> std::optional<std::size_t> {
    const double v = numbers[at];
    if (!(v >= 0 && v < static_cast<double>(count)) || v != std::floor(v)) return std::nullopt;
    return static_cast<std::size_t>(v);
  };
  // The positions in these three tables are the numbers of the flat form, so reordering one
  // changes what existing input means.
  static constexpr std::array<std::string_view, 2> kRules{"nonzero", "evenodd"};
  static constexpr std::array<std::string_view, 3> kCaps{"butt", "round", "square"};
  static constexpr std::array<std::string_view, 3> kJoins{"round", "bevel", "miter"};
  const std::optional<std::size_t> rule = choice(0, kRules.size()), clear = choice(1, 2), stroking = choice(13, 2);
  // The bound is one more than the numbers after the head, as the dashes may take all of them or
  // none: with 5 left, counts 0 to 5 pass. The size check above keeps the subtraction from
  // wrapping.
  const std::optional<std::size_t> dashes = choice(19, numbers.size() - kDrawNumbersHead + 1);
  if (!rule || !clear || !stroking || !dashes) return false;
  // Every member but the path's room is a new draw's.
  PathCommands room = std::move(draw.path);
  // The path is moved out before this reset and back after it, so its commands' buffers survive
  // for `read_flat_path_into` while a stroke or clips from the last draw do not.
  draw = Draw{};
  draw.path = std::move(room);
  draw.rule = kRules[*rule];
  draw.clear = *clear == 1;
  std::copy_n(numbers.begin() + 2, 6, draw.transform.begin());
  draw.paint.kind = PaintKind::Solid;
  std::copy_n(numbers.begin() + 8, 4, draw.paint.color.begin());
  draw.alpha = numbers[12];
  if (*stroking == 1) {
    // Cap and join are checked only for a stroke; a fill may hold anything in those slots.
    const std::optional<std::size_t> cap = choice(15, kCaps.size()), join = choice(16, kJoins.size());
    if (!cap || !join) return false;
    StrokeStyle& pen = draw.stroke.emplace();
    pen.width = numbers[14];
    pen.cap = kCaps[*cap];
    pen.join = kJoins[*join];
    pen.miter = numbers[17];
    pen.offset = numbers[18];
    pen.dash.assign(numbers.begin() + kDrawNumbersHead,
                    numbers.begin() + static_cast<std::ptrdiff_t>(kDrawNumbersHead + *dashes));
  } else if (*dashes != 0) {
    // A fill has no pen to hold dashes, so a count other than zero is refused rather than skipped.
    return false;
  }
  // The path has no count of its own: it takes everything after the dashes, which must divide
  // exactly into whole commands.
  return read_flat_path_into(numbers.subspan(kDrawNumbersHead + *dashes), draw.path);
}

std::optional<Draw> read_draw_numbers(std::span<const double> numbers) {
  Draw draw;
  if (!read_draw_numbers_into(numbers, draw)) return std::nullopt;
  return draw;
}

Json write_path(const PathCommands& path) { return base::json::serialize(path); }

// The keys are the attribute names of the web's `TextMetrics`, so they stay fixed even if the
// members here are renamed.
Json write_metrics(const Metrics& m) {
  Json out = Json::object();
  out["width"] = m.width;
  out["actualBoundingBoxLeft"] = m.actual_left;
  out["actualBoundingBoxRight"] = m.actual_right;
  out["actualBoundingBoxAscent"] = m.actual_ascent;
  out["actualBoundingBoxDescent"] = m.actual_descent;
  out["fontBoundingBoxAscent"] = m.font_ascent;
  out["fontBoundingBoxDescent"] = m.font_descent;
  out["emHeightAscent"] = m.em_ascent;
  out["emHeightDescent"] = m.em_descent;
  out["hangingBaseline"] = m.hanging_baseline;
  out["alphabeticBaseline"] = m.alphabetic_baseline;
  out["ideographicBaseline"] = m.ideographic_baseline;
  return out;
}

}  // namespace zog::draw::canvas2d
