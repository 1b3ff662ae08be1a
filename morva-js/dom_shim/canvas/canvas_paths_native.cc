#include "morva-js/dom_shim/canvas/canvas_paths_native.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "morva-base/svg_path.h"
#include "morva-js/assets/canvas_images.h"
#include "morva-js/dom_shim/canvas/canvas_draw_actions.h"
#include "morva-js/engine/v8/native.h"
#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/coverage.h"
#include "zog-draw/canvas2d/raster/effects.h"
#include "zog-draw/canvas2d/text/glyph_coverage.h"

namespace morva::js {

namespace {

namespace c2d = zog::draw::canvas2d;
using base::json::Json;

constexpr double kNoMaxWidth = std::numeric_limits<double>::quiet_NaN();

using PathsAnswer = CanvasActionAnswer;

PathsAnswer value(Json v) { return {std::move(v), {}}; }
PathsAnswer error(std::string_view name) { return {std::nullopt, name}; }

constexpr std::string_view kDrawnAnswer = R"({"value":null})";

std::string answer_text(const PathsAnswer& answer) {
  if (answer.value) return "{\"value\":" + base::json::to_text(*answer.value) + "}";
  return "{\"error\":\"" + std::string(answer.error) + "\"}";
}

PathsAnswer lost(const CanvasRealmState* state, const Json& argument) {
  if (state == nullptr) return value(true);
  if (!argument.is_string()) return error("TypeError");
  const auto at = state->entries.find(argument.get_ref<const std::string&>());
  if (at == state->entries.end()) return value(true);
  return value(!state->surfaces.contains(at->second.canvas_id));
}

PathsAnswer svg(const Json& argument) {
  if (!argument.is_string()) return error("TypeError");
  using Kind = base::PathSegment::Kind;
  Json path = Json::array();
  for (const base::PathSegment& s : base::parse_svg_path(argument.get_ref<const std::string&>())) {
    const auto& p = s.points;
    switch (s.kind) {
      case Kind::MoveTo: path.push_back(Json::array({0, p[0].x, p[0].y})); break;
      case Kind::LineTo: path.push_back(Json::array({1, p[0].x, p[0].y})); break;
      case Kind::QuadTo: path.push_back(Json::array({2, p[0].x, p[0].y, p[1].x, p[1].y})); break;
      case Kind::CubicTo: path.push_back(Json::array({3, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y})); break;
      case Kind::Close: path.push_back(Json::array({4})); break;
    }
  }
  return value(std::move(path));
}

PathsAnswer hit(const Json& argument) {
  const Json* path_json = request_member(argument, "path");
  if (path_json == nullptr) return error("TypeError");
  const base::Result<c2d::PathCommands> commands = c2d::read_path(*path_json);
  if (!commands) return error("TypeError");
  std::optional<c2d::StrokeStyle> stroke;
  c2d::Matrix transform = c2d::kIdentity;
  if (const Json* stroke_json = request_member(argument, "stroke"); stroke_json != nullptr && !stroke_json->is_null()) {
    base::Result<std::optional<c2d::StrokeStyle>> read = c2d::read_stroke(*stroke_json);
    const Json* transform_json = request_member(argument, "transform");
    if (!read || !*read || transform_json == nullptr) return error("TypeError");
    base::Result<c2d::Matrix> matrix = c2d::read_matrix(*transform_json);
    if (!matrix) return error("TypeError");
    stroke = std::move(**read);
    transform = *matrix;
  }
  const Json* x = request_member(argument, "x");
  const Json* y = request_member(argument, "y");
  if (x == nullptr || y == nullptr || !x->is_number() || !y->is_number()) return error("TypeError");
  const std::optional<c2d::Path> path =
      c2d::build_canvas_path(*commands, stroke ? c2d::kStrokeArcCuts : c2d::kFillArcCuts);
  if (!path) return value(false);
  if (stroke) {
    const std::optional<c2d::PreparedStroke> outline = c2d::stroke_canvas_path(*path, *stroke, transform);
    if (!outline) return value(false);
    return value(c2d::stroke_contains(*outline, x->get<double>(), y->get<double>()));
  }
  const Json* rule = request_member(argument, "rule");
  const c2d::FillRule fill_rule =
      rule != nullptr && rule->is_string() && *rule == "evenodd" ? c2d::FillRule::EvenOdd : c2d::FillRule::NonZero;
  return value(c2d::path_contains(*path, fill_rule, x->get<double>(), y->get<double>()));
}

PathsAnswer release(CanvasRealmState& state, const Json& argument) {
  const std::optional<std::uint64_t> id = non_negative_integer(&argument);
  if (!id) return error("TypeError");
  state.patterns.erase(*id);
  state.tainted_patterns.erase(*id);
  return value(nullptr);
}

PathsAnswer assign_pattern(CanvasRealmState& state, const Json& argument) {
  const std::optional<std::uint64_t> id = non_negative_integer(request_member(argument, "image"));
  const Json* node = request_member(argument, "node");
  if (!id || node == nullptr || !node->is_string()) return error("TypeError");
  const std::optional<CanvasTarget> target = find_canvas(state, node->get_ref<const std::string&>());
  if (!target) return error("InvalidStateError");
  if (state.tainted_patterns.contains(*id)) {
    if (target->surface == nullptr) return error("InvalidStateError");
    target->surface->origin_clean = false;
  }
  return value(nullptr);
}

PathsAnswer store_pattern(CanvasRealmState& state, const Json& argument) {
  ResolvedImageAnswer resolved = resolve_canvas_image_source(state, argument);
  if (const auto* refused = std::get_if<std::string_view>(&resolved)) return error(*refused);
  ResolvedImageSource& source = std::get<ResolvedImageSource>(resolved);
  std::uint64_t held = 0;
  for (const auto& [id, image] : state.patterns) held += image.pixels ? image.pixels->size() : 0;
  const std::uint64_t bytes = static_cast<std::uint64_t>(source.width) * source.height * 4;
  if (held + bytes > kMaxPatternBytes || state.patterns.size() >= kMaxPatterns) return error("QuotaExceededError");
  const std::uint64_t id = ++state.next_pattern_id;
  state.patterns.emplace(id, zog::draw::CanvasImage{std::move(source.pixels), source.width, source.height});
  if (!source.origin_clean) state.tainted_patterns.insert(id);
  return value(id);
}

// A draw into the canvas of `node` (none when the request had no text there): `paint` draws `request` into the
// canvas's pixels and answers none, or the error name.
template <class PaintPixels>
PathsAnswer draw_onto(CanvasRealmState& state, const c2d::Draw& request, const std::optional<std::string_view>& node,
                      PaintPixels paint) {
  if (!c2d::validate_canvas_draw(request)) return error("QuotaExceededError");
  if (!node) return error("TypeError");
  const std::string_view node_id = *node;
  const std::optional<CanvasTarget> target = find_canvas(state, node_id);
  if (!target || target->surface == nullptr) return error("InvalidStateError");
  CanvasSurface* surface = target->surface;
  ensure_backing_pixels(*surface);
  if (request.paint.kind == c2d::PaintKind::Pattern && state.tainted_patterns.contains(request.paint.image)) {
    surface->origin_clean = false;
  }
  if (surface->bitmap) {
    if (const std::optional<std::string_view> refused = paint(*surface->bitmap)) return error(*refused);
  }
  make_bitmap_backed(state, *surface);
  mark_bitmap_changed(*surface);
  state.changed(node_id);
  return value(nullptr);
}

// A draw read (or not) from its request, its path from `flat_path` when given, into the canvas of `node`.
PathsAnswer draw_read(CanvasRealmState& state, base::Result<c2d::Draw>& read,
                      const std::optional<std::string_view>& node, const std::vector<double>* flat_path = nullptr) {
  if (!read) return error("TypeError");
  if (flat_path != nullptr) {
    if (!read->path.empty()) return error("TypeError");
    std::optional<c2d::PathCommands> path = c2d::read_flat_path(*flat_path);
    if (!path) return error("TypeError");
    read->path = std::move(*path);
  }
  return draw_onto(state, *read, node, [&](zog::draw::CanvasBitmap& bitmap) {
    return c2d::raster_canvas_draw_with_effects(bitmap, *read, state.patterns);
  });
}

PathsAnswer draw(CanvasRealmState& state, const Json& argument, const std::vector<double>* flat_path) {
  if (retained_surface_bytes(state) > kRetainedSurfaceBudget) return error("QuotaExceededError");
  const Json* draw_json = request_member(argument, "draw");
  if (draw_json == nullptr) return error("TypeError");
  const Json* node = request_member(argument, "node");
  std::optional<std::string_view> node_id;
  if (node != nullptr && node->is_string()) node_id = node->get_ref<const std::string&>();
  base::Result<c2d::Draw> read = c2d::read_draw(*draw_json);
  return draw_read(state, read, node_id, flat_path);
}

// fillText and strokeText in one call: the outlines of `text` in `style` shaped, squeezed to the maximum width
// (none when not finite), placed at the anchor through the draw's transform (which a stroke then draws in) and
// drawn as the draw's path. Text that has no outlines draws nothing. A fill that the glyph coverage can draw (a
// solid colour, no effects, under a transform that only moves and scales) is drawn from it; under a transform that
// only moves, any other text takes the outlines the coverage is made of, so it sits on the pixel grid as such a
// fill does.
PathsAnswer text_draw_read(CanvasRealmState& state, std::string_view text, const c2d::TextStyle& style, double px,
                           double py, double max_width, bool stroking, c2d::Draw& read, std::string_view node) {
  const auto squeeze_of = [&](double width) {
    return std::isfinite(max_width) && width > max_width ? max_width / width : 1;
  };
  const c2d::Matrix& t = read.transform;
  const auto placement_of = [&](double squeeze) {
    return c2d::Matrix{t[0] * squeeze, t[1] * squeeze, t[2], t[3], t[0] * px + t[2] * py + t[4],
                       t[1] * px + t[3] * py + t[5]};
  };
  base::Result<c2d::Draw> drawn = std::move(read);
  const bool moves_only = t[0] == 1 && t[1] == 0 && t[2] == 0 && t[3] == 1;
  const bool by_coverage = !stroking && c2d::draws_by_glyph_coverage(*drawn);
  if (moves_only || by_coverage) {
    std::expected<c2d::CanvasText, std::string_view> glyphs =
        shape_canvas_text(state, text, style, c2d::TextOutput::Glyphs);
    if (!glyphs) return error(glyphs.error());
    if (glyphs->glyphs.empty()) return value(nullptr);
    const double squeeze = squeeze_of(glyphs->metrics.width);
    const double ax = t[0] * px + t[4], ay = t[3] * py + t[5];
    if (by_coverage) {
      return draw_onto(state, *drawn, node, [&](zog::draw::CanvasBitmap& bitmap) {
        c2d::draw_glyph_coverage(bitmap, *state.fonts, glyphs->glyphs, ax, ay, *drawn, squeeze);
        return std::optional<std::string_view>();
      });
    }
    drawn->path = c2d::placed_glyph_outlines(*state.fonts, glyphs->glyphs, ax, ay, squeeze, &drawn->glyph_starts);
    if (drawn->path.empty()) return value(nullptr);
    drawn->text = true;
    if (stroking) drawn->transform = placement_of(squeeze);
    return draw_read(state, drawn, node);
  }
  std::expected<c2d::CanvasText, std::string_view> shaped = shape_canvas_text(state, text, style);
  if (!shaped) return error(shaped.error());
  const c2d::Matrix placement = placement_of(squeeze_of(shaped->metrics.width));
  c2d::PathCommands mapped;
  mapped.reserve(shaped->path.size());
  for (const c2d::PathCommand& command : shaped->path) {
    c2d::PathCommand& out = mapped.emplace_back();
    out.reserve(command.size());
    if (command.empty()) continue;
    out.push_back(command[0]);
    for (std::size_t i = 1; i + 1 < command.size(); i += 2) {
      out.push_back(placement[0] * command[i] + placement[2] * command[i + 1] + placement[4]);
      out.push_back(placement[1] * command[i] + placement[3] * command[i + 1] + placement[5]);
    }
  }
  if (mapped.empty()) return value(nullptr);
  drawn->path = std::move(mapped);
  drawn->text = true;
  if (stroking) drawn->transform = placement;
  return draw_read(state, drawn, node);
}

// fillText and strokeText by their request {text, style, node, x, y, maxWidth, stroking, draw}, the draw's
// record or, for a plain colour, its numbers beside the request.
PathsAnswer text_draw(CanvasRealmState& state, const Json& argument, const std::vector<double>* numbers) {
  if (retained_surface_bytes(state) > kRetainedSurfaceBudget) return error("QuotaExceededError");
  const Json* draw_json = request_member(argument, "draw");
  const Json* x = request_member(argument, "x");
  const Json* y = request_member(argument, "y");
  const Json* max_width = request_member(argument, "maxWidth");
  const Json* stroking = request_member(argument, "stroking");
  const Json* node = request_member(argument, "node");
  if ((draw_json == nullptr) == (numbers == nullptr) || x == nullptr || !x->is_number() || y == nullptr ||
      !y->is_number() || stroking == nullptr || !stroking->is_boolean() || node == nullptr || !node->is_string()) {
    return error("TypeError");
  }
  // The draw's record, or its numbers (a plain colour's) without a path.
  base::Result<c2d::Draw> read = base::fail("no draw");
  if (draw_json != nullptr) {
    read = c2d::read_draw(*draw_json);
  } else if (std::optional<c2d::Draw> plain = c2d::read_draw_numbers(*numbers); plain && plain->path.empty()) {
    read = std::move(*plain);
  }
  if (!read) return error("TypeError");
  const Json* style_json = request_member(argument, "style");
  if (style_json == nullptr) return error("TypeError");
  const base::Result<c2d::TextStyle> style = c2d::read_text_style(*style_json);
  const Json* text = request_member(argument, "text");
  if (!style || text == nullptr || !text->is_string()) return error("TypeError");
  const double limit = max_width != nullptr && max_width->is_number() ? max_width->get<double>() : kNoMaxWidth;
  return text_draw_read(state, text->get_ref<const std::string&>(), *style, x->get<double>(), y->get<double>(), limit,
                        stroking->get<bool>(), *read, node->get_ref<const std::string&>());
}

// Text settings read once: their index for `textNumbers`, or null once kMaxTextStyles are kept (the script then
// sends them with each call).
PathsAnswer text_style(CanvasRealmState& state, const Json& argument) {
  base::Result<c2d::TextStyle> style = c2d::read_text_style(argument);
  if (!style) return error("TypeError");
  if (state.text_styles.size() >= kMaxTextStyles) return value(nullptr);
  state.text_styles.push_back(std::move(*style));
  return value(state.text_styles.size() - 1);
}

// fillText and strokeText in a plain colour with kept settings: the text as it stands, and the numbers [settings
// index, x, y, maximum width (NaN for none), stroking (0 or 1)] before the draw's numbers without a path.
PathsAnswer text_numbers(CanvasRealmState& state, std::string_view text, std::span<const double> n,
                         std::string_view node) {
  if (retained_surface_bytes(state) > kRetainedSurfaceBudget) return error("QuotaExceededError");
  constexpr std::size_t kHead = 5;
  if (n.size() < kHead) return error("TypeError");
  const double index = n[0];
  if (!(index >= 0 && index < static_cast<double>(state.text_styles.size())) || index != std::floor(index) ||
      !std::isfinite(n[1]) || !std::isfinite(n[2]) || (n[4] != 0 && n[4] != 1)) {
    return error("TypeError");
  }
  std::optional<c2d::Draw> plain = c2d::read_draw_numbers(n.subspan(kHead));
  if (!plain || !plain->path.empty()) return error("TypeError");
  // Read in place: kept settings never move or change, and nothing in a draw keeps more.
  return text_draw_read(state, text, state.text_styles[static_cast<std::size_t>(index)], n[1], n[2], n[3], n[4] == 1,
                        *plain, node);
}

// The request as the script writes it, {"node":"ID","draw":{...}} without white space: the node id and the draw's
// own text, which is read without building its value tree. None for any other form.
struct DrawRequestText {
  std::string_view node;
  std::string_view draw;
};
std::optional<DrawRequestText> split_draw_request(std::string_view json) {
  constexpr std::string_view kNode = R"({"node":")";
  constexpr std::string_view kDraw = R"(","draw":{)";
  if (!json.starts_with(kNode) || !json.ends_with("}")) return std::nullopt;
  const std::size_t quote = json.find_first_of("\"\\", kNode.size());
  if (quote == std::string_view::npos || json[quote] != '"') return std::nullopt;
  if (json.substr(quote, kDraw.size()) != kDraw) return std::nullopt;
  const std::size_t draw_at = quote + kDraw.size() - 1;
  if (json.size() < draw_at + 2) return std::nullopt;
  return DrawRequestText{json.substr(kNode.size(), quote - kNode.size()),
                         json.substr(draw_at, json.size() - 1 - draw_at)};
}

PathsAnswer dispatch(CanvasRealm& realm, std::string_view action, const Json& argument,
                     const std::vector<double>* flat_path) {
  if (action == "lost") return lost(canvas_state(realm), argument);
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return error("InvalidStateError");
  if (action == "text") return canvas_text_action(*state, argument);
  if (action == "measure") return canvas_text_action(*state, argument, false);
  if (action == "image") return canvas_image_action(*state, argument);
  if (action == "pattern") return store_pattern(*state, argument);
  if (action == "svg") return svg(argument);
  if (action == "release") return release(*state, argument);
  if (action == "assignPattern") return assign_pattern(*state, argument);
  if (action == "hit") return hit(argument);
  if (action == "draw") return draw(*state, argument, flat_path);
  if (action == "textDraw") return text_draw(*state, argument, flat_path);
  if (action == "textStyle") return text_style(*state, argument);
  return error("TypeError");
}

}  // namespace

std::optional<std::string_view> draw_canvas_numbers(CanvasRealm& realm, std::span<const double> numbers,
                                                    std::string_view node) {
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return "InvalidStateError";
  if (retained_surface_bytes(*state) > kRetainedSurfaceBudget) return "QuotaExceededError";
  // One draw read over and over, as the rectangle natives keep theirs: a page's thousands of fills then make no
  // path of their own each. Nothing reads it once the draw is made.
  thread_local c2d::Draw kept;
  if (!c2d::read_draw_numbers_into(numbers, kept)) return "TypeError";
  const PathsAnswer answer = draw_onto(*state, kept, node, [&](zog::draw::CanvasBitmap& bitmap) {
    return c2d::raster_canvas_draw_with_effects(bitmap, kept, state->patterns);
  });
  if (answer.value) return std::nullopt;
  return answer.error;
}

std::optional<std::string_view> fill_canvas_kept_text(CanvasRealm& realm, std::string_view text, std::size_t style,
                                                      double x, double y, double max_width, c2d::Draw plain,
                                                      std::string_view node) {
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return "InvalidStateError";
  if (retained_surface_bytes(*state) > kRetainedSurfaceBudget) return "QuotaExceededError";
  if (style >= state->text_styles.size() || !std::isfinite(x) || !std::isfinite(y)) return "TypeError";
  const PathsAnswer answer =
      text_draw_read(*state, text, state->text_styles[style], x, y, max_width, false, plain, node);
  if (answer.value) return std::nullopt;
  return answer.error;
}

std::string canvas_paths_answer(CanvasRealm& realm, std::string_view action, std::string_view json,
                                const std::optional<std::vector<double>>& flat_path, std::string_view node) {
  if (json.size() > kMaxCanvasPathsJson) return "{\"error\":\"QuotaExceededError\"}";
  const std::vector<double>* flat = flat_path ? &*flat_path : nullptr;
  // Text in a plain colour with kept settings: the text itself in place of the JSON, the node fourth.
  if (action == "textNumbers") {
    CanvasRealmState* state = canvas_state(realm);
    if (state == nullptr) return answer_text(error("InvalidStateError"));
    if (!flat) return answer_text(error("TypeError"));
    return answer_text(text_numbers(*state, json, *flat, node));
  }
  // A fill or stroke in a solid colour without clips or effects: the node id, then the draw as numbers.
  if (action == "drawNumbers") {
    if (!flat) return answer_text(error("TypeError"));
    const std::optional<std::string_view> refused = draw_canvas_numbers(realm, *flat, json);
    return refused ? answer_text(error(*refused)) : std::string(kDrawnAnswer);
  }
  // A drawImage of a decoded image without clips or effects: the node id, then the draw as numbers.
  if (action == "imageNumbers") {
    CanvasRealmState* state = canvas_state(realm);
    if (state == nullptr) return answer_text(error("InvalidStateError"));
    if (!flat) return answer_text(error("TypeError"));
    return answer_text(canvas_image_numbers_action(*state, *flat, json));
  }
  // Every other fill and stroke comes this way: its text is read without the value tree.
  if (action == "draw") {
    if (const std::optional<DrawRequestText> request = split_draw_request(json)) {
      CanvasRealmState* state = canvas_state(realm);
      if (state == nullptr) return answer_text(error("InvalidStateError"));
      if (retained_surface_bytes(*state) > kRetainedSurfaceBudget) return answer_text(error("QuotaExceededError"));
      // A draw text it cannot read (members after the draw, say) goes the general way, which answers for it.
      if (base::Result<c2d::Draw> read = c2d::read_draw_text(request->draw)) {
        return answer_text(draw_read(*state, read, request->node, flat));
      }
    }
  }
  const Json argument = Json::parse(json, nullptr, false);
  // A text that does not parse counts as null.
  return answer_text(dispatch(realm, action, argument.is_discarded() ? Json() : argument, flat));
}

base::Result<void> install_canvas_paths_native(EngineRealm& realm, const CanvasRealmHandle& canvas) {
  return register_global_fn(realm, "__morva_canvasPaths",
                            [canvas](const NativeArgs& args) -> base::Result<ScriptValue> {
                              const std::string action = native_arg_string(args, 0);
                              const std::string json = native_arg_string(args, 1);
                              // A draw as numbers may come as the start of a larger buffer, its count fourth,
                              // and only those numbers are copied; it answers undefined when drawn.
                              if ((action == "drawNumbers" || action == "imageNumbers") && args.count() > 3) {
                                const std::optional<std::uint32_t> count = native_arg_u32_exact(args, 3);
                                std::optional<std::vector<double>> numbers =
                                    count ? native_arg_f64s(args, 2, *count) : std::nullopt;
                                if (!numbers || numbers->size() != *count) {
                                  return ScriptValue::string(R"({"error":"TypeError"})");
                                }
                                std::string answer = canvas_paths_answer(*canvas.borrow_mut(), action, json, numbers, {});
                                if (answer == kDrawnAnswer) return ScriptValue::undefined();
                                return ScriptValue::string(std::move(answer));
                              }
                              const std::string node = args.count() > 3 ? native_arg_string(args, 3) : std::string();
                              return ScriptValue::string(canvas_paths_answer(*canvas.borrow_mut(), action, json,
                                                                             native_arg_f64s(args, 2), node));
                            });
}

}  // namespace morva::js
