/*
 * Helpers that turn a view node's loosely typed attributes and its data binding into values,
 * rectangles and painted shapes. Attribute readers go through one typed lookup, so a missing
 * attribute and one of another type look the same to the caller. Text, label and media lookups
 * follow the node's `node_id` into the data nodes. Colours are parsed into packed 8-bit RGBA and
 * turned into linear premultiplied paint colours as a last step. Apart from registering a control
 * action in the scene, painting and debug logging, the functions keep no state and depend on no
 * call order.
 */
#include "morva-scene/views/widget_support.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>

#include <spdlog/spdlog.h>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-scene/paint/controls/date_picker.h"
#include "morva-scene/paint/media_controls.h"
#include "morva-scene/views/view_state.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

namespace {

// The type must match the stored alternative exactly: an integer attribute asked for as double
// gives null. The pointer refers into the node's own attributes, so it must not outlive them or a
// change to them.
template <typename T>
const T* attr_as(const ir::IrViewNode& node, std::string_view name) {
  const auto found = node.attrs.find(std::string(name));
  return found == node.attrs.end() ? nullptr : std::get_if<T>(&found->second);
}

// A whole decimal number (digits only, no sign) up to 255.
std::optional<std::uint8_t> read_channel(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse has to reach the end of the text, so "12px" is refused, as is "256", which parses
  // but does not fit a channel.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::optional<double> read_number(std::string_view text) {
  double value = 0;
  // `from_chars` takes a leading minus but no plus, so the plus is removed first. It also reads
  // "nan" and "inf", which callers have to allow for.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Indexes both characters unchecked, so the pair must hold two.
std::optional<std::uint8_t> read_hex_pair(std::string_view pair) {
  const auto high = base::hex_digit_value(pair[0]);
  const auto low = base::hex_digit_value(pair[1]);
  if (!high || !low) return std::nullopt;
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

// Red sits in the lowest byte and alpha in the highest: opaque red is 0xFF0000FF. Nothing is
// masked, so each channel must be at most 255 or it spills into the next.
constexpr std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
constexpr std::uint32_t kOpaqueBlack = pack(0, 0, 0, 255);

// The pieces are views into the given text, which must outlive them.
std::vector<std::string_view> trimmed_pieces(std::string_view inner) {
  std::vector<std::string_view> pieces = base::split_at(inner, ',');
  for (auto& piece : pieces) piece = base::trim_ascii(piece);
  return pieces;
}

// "rgb(…)" and "rgba(…)": none when the piece count does not match, so the name table is tried next.
std::optional<std::uint32_t> read_functional(std::string_view inner, bool with_alpha) {
  const auto pieces = trimmed_pieces(inner);
  if (pieces.size() != (with_alpha ? 4u : 3u)) return std::nullopt;
  std::array<std::uint8_t, 3> rgb{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto channel = read_channel(pieces[i]);
    // With the right number of pieces a bad channel settles the result as black; none would send
    // the caller on to the name table.
    if (!channel) return kOpaqueBlack;
    rgb[i] = *channel;
  }
  std::uint32_t alpha = 255;
  if (with_alpha) {
    const auto a = read_number(pieces[3]);
    // NaN is caught here because clamping would let it through to the integer cast, where it has
    // no defined value.
    if (!a || std::isnan(*a)) return kOpaqueBlack;
    // Clamped before the cast, so negative or infinite alpha stays in range. The fraction is cut
    // off: 0.5 gives 127.5, stored as 127.
    alpha = static_cast<std::uint32_t>(std::clamp(*a * 255.0, 0.0, 255.0));
  }
  return pack(rgb[0], rgb[1], rgb[2], alpha);
}

}  // namespace

std::optional<std::string> attr_text(const ir::IrViewNode& node, std::string_view name) {
  const auto* text = attr_as<std::string>(node, name);
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

bool attr_flag(const ir::IrViewNode& node, std::string_view name) {
  const auto* flag = attr_as<bool>(node, name);
  return flag && *flag;
}

// Only a stored false gives false; a missing attribute or one of another type counts as true.
bool attr_flag_or_true(const ir::IrViewNode& node, std::string_view name) {
  const auto* flag = attr_as<bool>(node, name);
  return flag ? *flag : true;
}

std::optional<double> attr_fraction(const ir::IrViewNode& node, std::string_view name) {
  const auto* value = attr_as<double>(node, name);
  return value ? std::optional<double>(*value) : std::nullopt;
}

std::optional<std::int64_t> attr_integer(const ir::IrViewNode& node, std::string_view name) {
  const auto* value = attr_as<std::int64_t>(node, name);
  return value ? std::optional<std::int64_t>(*value) : std::nullopt;
}

// Takes either numeric type, unlike `attr_fraction` and `attr_integer`, which give none for the
// other one. Integers beyond 2^24 may lose precision as float.
std::optional<float> attr_number(const ir::IrViewNode& node, std::string_view name) {
  if (const auto* integer = attr_as<std::int64_t>(node, name)) return static_cast<float>(*integer);
  if (const auto* fraction = attr_as<double>(node, name)) return static_cast<float>(*fraction);
  return std::nullopt;
}

std::optional<ir::AttrValue> attr_value(const ir::IrViewNode& node, std::string_view name) {
  const auto found = node.attrs.find(std::string(name));
  return found == node.attrs.end() ? std::nullopt : std::optional<ir::AttrValue>(found->second);
}

// Pieces that are not numbers are dropped before counting, and numbers after the third are
// ignored. "1, 2, 3" gives {1, 2, 3}; "1, 2" is too short and gives all zeros.
std::array<float, 3> parse_vec3(std::string_view text) {
  std::vector<float> numbers;
  for (const std::string_view piece : trimmed_pieces(text)) {
    if (const auto value = read_number(piece)) numbers.push_back(static_cast<float>(*value));
  }
  if (numbers.size() < 3) return {0, 0, 0};
  return {numbers[0], numbers[1], numbers[2]};
}

std::optional<std::string> resolve_text(const std::vector<ir::DataNode>& data_nodes, const ir::IrViewNode& node) {
  // The node's own text wins over the bound data, even when it is empty.
  if (auto text = attr_text(node, "text")) return text;
  if (!node.node_id) return std::nullopt;
  const std::string& id = *node.node_id;
  spdlog::logger& log = base::logger("morva_scene");
  const ir::DataNode* data = ir::find_data_node(data_nodes, id);
  if (!data) {
    log.debug("resolve_text: node_id '{}' not found in data_doc (has {} nodes)", id, data_nodes.size());
    return std::nullopt;
  }
  if (const auto* text = std::get_if<ir::data_kind::Text>(&data->kind)) {
    log.debug("resolve_text: node_id '{}' \u2192 '{}'", id, text->text);
    return text->text;
  }
  if (const auto* action = std::get_if<ir::data_kind::Action>(&data->kind)) {
    log.debug("resolve_text: node_id '{}' (action) \u2192 '{}'", id, action->label);
    return action->label;
  }
  // The logged number is the position of the kind's alternative in the variant.
  log.debug("resolve_text: node_id '{}' is not Text/Action, kind=Discriminant({})", id, data->kind.index());
  return std::nullopt;
}

// Looks only at a bound Text node: the "text" attribute and Action labels, which `resolve_text`
// accepts, are ignored here.
std::optional<std::string> bound_label(const std::vector<ir::DataNode>& data_nodes, const ir::IrViewNode& node) {
  if (!node.node_id) return std::nullopt;
  const ir::DataNode* data = ir::find_data_node(data_nodes, *node.node_id);
  const auto* text = data ? std::get_if<ir::data_kind::Text>(&data->kind) : nullptr;
  return text ? std::optional<std::string>(text->text) : std::nullopt;
}

void register_control_action(ViewSceneState& scene, const std::string& key, std::string action) {
  // A later registration under the same key replaces the earlier action.
  scene.control_actions.insert_or_assign(key, std::move(action));
}

std::optional<zog::draw::PaintRect> select_list_rect(const SelectState& select) {
  if (!select.open || select.options.empty()) return std::nullopt;
  const auto& r = select.rect;
  // The list starts 4 px below the box, with 36 px a row and 8 px extra in all. A box at y 100, 40
  // high, with five options gives a list at y 144, 188 high.
  return zog::draw::PaintRect{r.x, r.y + r.height + 4.0f, r.width,
                              static_cast<float>(select.options.size()) * 36.0f + 8.0f};
}

std::optional<zog::draw::PaintRect> control_popup_rect(const DatePicker& picker) {
  if (!picker.open) return std::nullopt;
  // The height follows the mode and is needed first, because `popup_top` places the popup from it.
  const float height = picker.mode == DatePickerMode::Day ? 334.0f : picker.mode == DatePickerMode::Month ? 280.0f
                                                                                                        : 240.0f;
  return zog::draw::PaintRect{picker.rect[0], picker.popup_top(height), 280.0f, height};
}

// Keeps the source's aspect ratio and centres the result. For 1920x1080 in a 400x400 box, cover
// gives about 711x400, starting some 156 px left of the box, so the caller must clip it; modes
// other than cover and fill give 400x225, 87.5 px down.
zog::draw::PaintRect media_fit_rect(const zog::draw::PaintRect& box, float source_width, float source_height,
                                    std::uint8_t mode) {
  const float w = box.width;
  const float h = box.height;
  // The negated comparisons also catch NaN, and returning here keeps the divisions below away from
  // zero.
  if (!(w > 0) || !(h > 0) || !(source_width > 0) || !(source_height > 0) || mode == kFitFill) return box;
  const float aspect = source_width / source_height;
  const bool wider = aspect > w / h;
  float width = 0;
  float height = 0;
  if (mode == kFitCover) {
    width = wider ? h * aspect : w;
    height = wider ? h : w / aspect;
  } else {
    width = wider ? w : h * aspect;
    height = wider ? w / aspect : h;
  }
  return {box.x + (w - width) / 2.0f, box.y + (h - height) / 2.0f, width, height};
}

// Every path returns a colour, with opaque black for text it cannot read; `parse_color_attr`
// dereferences the result on the strength of that.
std::optional<std::uint32_t> parse_color_attr_rgba8(std::string_view raw) {
  const std::string_view text = base::trim_ascii(raw);
  if (base::equals_ignoring_ascii_case(text, "transparent")) return 0u;
  if (text.starts_with('#')) {
    const std::string_view hex = base::trim_ascii(text.substr(1));
    if (hex.size() != 6 && hex.size() != 8) return kOpaqueBlack;
    // Alpha starts at 255, so six digits give an opaque colour and only eight overwrite it:
    // "#FF8000" becomes 255, 128, 0, 255. The length check above keeps every pair complete.
    std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
    for (std::size_t i = 0; i * 2 < hex.size(); ++i) {
      const auto value = read_hex_pair(hex.substr(i * 2, 2));
      if (!value) return kOpaqueBlack;
      channels[i] = *value;
    }
    return pack(channels[0], channels[1], channels[2], channels[3]);
  }
  // The prefix and the closing bracket are separate characters, so the text has at least five and
  // the length below cannot wrap around.
  if (text.starts_with("rgb(") && text.ends_with(')')) {
    if (auto color = read_functional(text.substr(4, text.size() - 5), false)) return color;
  } else if (text.starts_with("rgba(") && text.ends_with(')')) {
    if (auto color = read_functional(text.substr(5, text.size() - 6), true)) return color;
  }
  static constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
      {"red", pack(255, 0, 0, 255)},     {"green", pack(0, 255, 0, 255)},   {"blue", pack(0, 0, 255, 255)},
      {"white", pack(255, 255, 255, 255)}, {"black", kOpaqueBlack},        {"yellow", pack(255, 255, 0, 255)},
      {"cyan", pack(0, 255, 255, 255)},  {"magenta", pack(255, 0, 255, 255)}, {"gray", pack(128, 128, 128, 255)},
      {"grey", pack(128, 128, 128, 255)}};
  const std::string lower = base::ascii_lowercase(text);
  for (const auto& [name, value] : kNames) {
    if (lower == name) return value;
  }
  return kOpaqueBlack;
}

std::optional<zog::draw::PaintColor> parse_color_attr(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return zog::draw::srgba8_to_linear_premul(*parse_color_attr_rgba8(*text));
}

// Hours appear only from 3600 seconds on, and the leading unit is not padded: 125 gives "2:05",
// 3725 gives "1:02:05".
std::string format_player_time(double seconds) {
  const std::uint64_t s = whole_seconds(seconds);
  char buffer[64];
  if (s >= 3600) {
    std::snprintf(buffer, sizeof buffer, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
  } else {
    std::snprintf(buffer, sizeof buffer, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                  static_cast<unsigned long long>(s % 60));
  }
  return buffer;
}

// The corners lie 0.2 of the size left and 0.5 right of `cx`, which puts the triangle's centre of
// mass, not its bounding box, almost on the point.
void paint_play_triangle(zog::draw::Painter& painter, float cx, float cy, float size, std::int32_t z) {
  zog::draw::PaintPath path;
  path.move_to(cx - 0.2f * size, cy - 0.4f * size);
  path.line_to(cx + 0.5f * size, cy);
  path.line_to(cx - 0.2f * size, cy + 0.4f * size);
  path.close();
  painter.fill_path_clipped(std::move(path), zog::draw::PaintColor{1, 1, 1, 1}, z);
}

void paint_image_placeholder(zog::draw::Painter& painter, const zog::draw::PaintRect& r, std::int32_t z) {
  const auto fill = [&](zog::draw::PaintRect rect, std::uint32_t color, std::int32_t order) {
    painter.fill_rect_clipped(rect, zog::draw::SolidBrush{zog::draw::srgba8_to_linear_premul(color)}, order);
  };
  // The background stays at least 1 px each way even for an empty rectangle.
  fill({r.x, r.y, std::max(r.width, 1.0f), std::max(r.height, 1.0f)}, pack(0x1e, 0x1e, 0x1e, 255), z);
  const float f = std::min({0.3f * r.width, 40.0f, 0.3f * r.height});
  const float d = r.x + (r.width - f) / 2;
  // The icon is only 0.6 `f` tall, so 0.2 `f` more centres it. In a 200x100 box `f` is 30, and the
  // icon runs from 41 to 59 px down.
  const float e = r.y + (r.height - f) / 2 + 0.2f * f;
  fill({d, e, f, 0.6f * f}, pack(100, 100, 100, 200), z + 1);
  const float g = 0.3f * f;
  fill({d + (f - g) / 2, e + (0.6f * f - g) / 2, g, g}, pack(0x3c, 0x3c, 0x3c, 255), z + 2);
}

void paint_audio_placeholder(zog::draw::Painter& painter, const zog::draw::PaintRect& r, std::int32_t z) {
  const auto fill = [&](zog::draw::PaintRect rect, std::uint32_t color, std::int32_t order) {
    painter.fill_rect_clipped(rect, zog::draw::SolidBrush{zog::draw::srgba8_to_linear_premul(color)}, order);
  };
  fill({r.x, r.y, std::max(r.width, 1.0f), std::max(r.height, 1.0f)}, pack(0x28, 0x28, 0x28, 255), z);
  const float f = std::min({0.3f * r.width, 24.0f, 0.5f * r.height});
  const float d = r.x + (r.width - f) / 2;
  const float e = r.y + (r.height - f) / 2 - 8;
  fill({d + 0.15f * f, e + 0.3f * f, 0.2f * f, 0.4f * f}, pack(100, 100, 100, 200), z + 1);
  // This bar starts where the first ends (0.15 + 0.2 = 0.35). Both are translucent on the same
  // layer, so an overlap would show as a brighter strip.
  fill({d + 0.35f * f, e + 0.1f * f, 0.3f * f, 0.8f * f}, pack(100, 100, 100, 200), z + 1);
}

std::optional<std::string> ir_media_source(const ir::IrViewDocument& view, const ir::DataDocument& data,
                                           std::string_view id) {
  const ir::IrViewNode* node = ir::find_view_node(view.nodes, id);
  // Only the media kinds name a source to play.
  if (!node || (node->kind != ir::ViewNodeKind::Video && node->kind != ir::ViewNodeKind::Audio) || !node->node_id) {
    return std::nullopt;
  }
  const ir::DataNode* bound = ir::find_data_node(data.nodes, *node->node_id);
  if (!bound) return std::nullopt;
  // The bound data's kind picks the source, not the view node's, so a video node bound to audio
  // data yields the audio source.
  if (const auto* video = std::get_if<ir::data_kind::Video>(&bound->kind)) return video->source;
  if (const auto* audio = std::get_if<ir::data_kind::Audio>(&bound->kind)) return audio->source;
  return std::nullopt;
}

}  // namespace morva::scene
