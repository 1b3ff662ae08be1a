// The canvas drawing-state records: the typed form of the JSON that the page's canvas script hands to the
// natives for every paint, clip, stroke, effect and text call, and their readers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/json/json.h"

namespace zog::draw::canvas2d {

using Colour = std::array<double, 4>;  // straight r, g, b, a in 0..1
using Matrix = std::array<double, 6>;  // a, b, c, d, e, f: x' = a·x + c·y + e, y' = b·x + d·y + f
using Pair = std::array<double, 2>;
using Rect = std::array<double, 4>;  // x, y, width, height
// One path command: the opcode first, then its coordinates.
using PathCommand = std::vector<double>;
using PathCommands = std::vector<PathCommand>;

inline constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

enum class PathOp : std::uint8_t { Move = 0, Line = 1, Quad = 2, Cubic = 3, Close = 4 };
// A command the script sends for an arc or ellipse, which the path builder cuts into quadratics: the opcode, then
// the centre x, y, radii x, y, rotation, start angle and sweep (at most a turn either way) in user space, then
// the transform's six numbers into device space.
inline constexpr int kArcOpcode = 5;
inline constexpr std::size_t kArcCommandSize = 14;

struct Clip {
  PathCommands path;
  std::string rule;

  friend bool operator==(const Clip&, const Clip&) = default;
};

struct StrokeStyle {
  double width = 1;
  std::string cap;
  std::string join;
  double miter = 10;
  std::vector<double> dash;
  double offset = 0;

  friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

struct Filter {
  std::string kind;
  double value = 0;
  Pair offset{0, 0};
  Colour color{0, 0, 0, 0};

  friend bool operator==(const Filter&, const Filter&) = default;
};

struct Effects {
  std::string composite = "source-over";
  Colour shadow{0, 0, 0, 0};
  double blur = 0;
  Pair offset{0, 0};
  std::vector<Filter> filters;

  friend bool operator==(const Effects&, const Effects&) = default;
};

// A gradient stop: offset, then colour.
using GradientStop = std::pair<double, Colour>;

enum class PaintKind : std::uint8_t { Solid, Linear, Radial, Conic, Image, Pattern };

// The fill or stroke style; only the members of its kind are meaningful.
struct Paint {
  PaintKind kind = PaintKind::Solid;
  Colour color{0, 0, 0, 0};
  std::vector<double> args;
  Matrix matrix = kIdentity;
  std::vector<GradientStop> stops;
  std::uint64_t image = 0;
  Rect source{0, 0, 0, 0};
  Rect dest{0, 0, 0, 0};
  bool smooth = true;
  std::string repeat;

  friend bool operator==(const Paint&, const Paint&) = default;
};

struct Draw {
  Effects effects;
  PathCommands path;
  std::string rule;
  std::optional<StrokeStyle> stroke;
  Matrix transform = kIdentity;
  std::vector<Clip> clips;
  Paint paint;
  double alpha = 1;
  bool clear = false;
  // The path is text's outlines: its coverage goes through the text coverage curve of its colour (black's for
  // a gradient or pattern), so text inks alike however it is painted. Set by the natives on the outlines they
  // make; a record read from script never carries it.
  bool text = false;
  // Where each glyph's outline begins in `path`, for text's outlines made glyph by glyph: each glyph is then
  // covered as a path of its own, as the browser draws text one glyph at a time. Empty for any other path.
  std::vector<std::uint32_t> glyph_starts;

  friend bool operator==(const Draw&, const Draw&) = default;
};

struct TextStyle {
  std::vector<std::string> families;
  double size = 10;
  std::uint16_t weight = 400;
  bool italic = false;
  std::string direction;
  std::string align;
  std::string baseline;
  std::string kerning;
  std::string stretch;
  std::string caps;
  std::string rendering;
  double letter = 0;
  double word = 0;
  std::string lang;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct Metrics {
  double width = 0;
  double actual_left = 0;
  double actual_right = 0;
  double actual_ascent = 0;
  double actual_descent = 0;
  double font_ascent = 0;
  double font_descent = 0;
  double em_ascent = 0;
  double em_descent = 0;
  double hanging_baseline = 0;
  double alphabetic_baseline = 0;
  double ideographic_baseline = 0;

  friend bool operator==(const Metrics&, const Metrics&) = default;
};

using morva::base::json::Json;

// Each reader answers the record or the codec's failure, which the natives answer as "TypeError".
[[nodiscard]] morva::base::Result<Draw> read_draw(const Json& value);
// A Draw from JSON text: read straight from the parser's events, without building the value tree, when the text
// holds only the keys and forms the script sends; anything else goes through the tree and `read_draw`, so both
// roads answer alike.
[[nodiscard]] morva::base::Result<Draw> read_draw_text(std::string_view text);
// The event road alone: none when the text needs the tree.
[[nodiscard]] std::optional<Draw> read_draw_events(std::string_view text);
[[nodiscard]] morva::base::Result<Paint> read_paint(const Json& value);
[[nodiscard]] morva::base::Result<Effects> read_effects(const Json& value);
[[nodiscard]] morva::base::Result<std::vector<Filter>> read_filters(const Json& value);
[[nodiscard]] morva::base::Result<std::vector<Clip>> read_clips(const Json& value);
[[nodiscard]] morva::base::Result<std::optional<StrokeStyle>> read_stroke(const Json& value);
[[nodiscard]] morva::base::Result<TextStyle> read_text_style(const Json& value);
[[nodiscard]] morva::base::Result<PathCommands> read_path(const Json& value);
// A path sent as one run of numbers, as the script sends a draw's path: each command's opcode, then its
// coordinates (two for a move or a line, four for a quadratic curve, six for a cubic, none for a close, thirteen
// for an arc). None when
// an opcode is unknown or the numbers end inside a command.
[[nodiscard]] std::optional<PathCommands> read_flat_path(std::span<const double> numbers);
// The same into `path`, whose commands' room is reused; false where `read_flat_path` answers none (`path` then
// holds no path to draw).
[[nodiscard]] bool read_flat_path_into(std::span<const double> numbers, PathCommands& path);
// A draw in a solid colour, without clips or effects, sent as one run of numbers with its path: the fill rule
// (0 non-zero, 1 even-odd), clear (0 or 1), the transform's six, the colour's four, the alpha, then the pen:
// stroking (0 or 1), width, cap (0 butt, 1 round, 2 square), join (0 round, 1 bevel, 2 miter), miter limit, dash
// offset and the dash count, the dashes, and last the path as `read_flat_path` reads it. None for any other form.
inline constexpr std::size_t kDrawNumbersHead = 20;
[[nodiscard]] std::optional<Draw> read_draw_numbers(std::span<const double> numbers);
// The same into `draw`, kept from one read to the next so that its path's room is reused: every other member is
// set as a new draw's. False where `read_draw_numbers` answers none (`draw` then holds no draw to make).
[[nodiscard]] bool read_draw_numbers_into(std::span<const double> numbers, Draw& draw);
[[nodiscard]] morva::base::Result<Matrix> read_matrix(const Json& value);
[[nodiscard]] morva::base::Result<Colour> read_colour(const Json& value);
[[nodiscard]] morva::base::Result<Pair> read_pair(const Json& value);

// The text native's answers: a path as an array of number arrays, and the twelve metrics by their keys.
[[nodiscard]] Json write_path(const PathCommands& path);
[[nodiscard]] Json write_metrics(const Metrics& metrics);

}  // namespace zog::draw::canvas2d
