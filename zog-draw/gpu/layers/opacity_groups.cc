/*
 * Replaces each outermost group scope of a command list by one composite of a texture rendered for
 * it. `build` takes the ranges from the compositor plan, copies a root group's commands into a
 * list of their own and calls itself on that list, so inner layers exist before the outer one that
 * samples them. `place_layer` then sizes the layer from the group's bounds, and
 * `RetainedLayers::render_group` returns the id that the composite names. Hit regions are copied
 * out, as a texture cannot carry them.
 */
#include "zog-draw/gpu/layers/opacity_groups.h"

#include <algorithm>
#include <cmath>

#include "zog-draw/geometry/compositor_plan.h"
#include "zog-draw/gpu/layers/retained_layers.h"
#include "zog-draw/gpu/renderer.h"

namespace zog::draw {

namespace {

float positive_or_one(float v) { return v > 0 && std::isfinite(v) ? v : 1.0f; }

// A float pixel edge as an unsigned 32-bit value: negative and NaN to 0, past the range saturated.
std::uint32_t to_pixel(double v) {
  if (!(v > 0)) return 0;
  // 4294967040 is the largest float below 2^32. Casting a double beyond the 32-bit range is
  // undefined, so the value is saturated first.
  if (v > 4294967040.0) return 4294967295u;
  return static_cast<std::uint32_t>(v);
}

bool draws_something(const DrawList& commands) { return std::ranges::any_of(commands, draws_pixels); }

}  // namespace

float layer_scale(float scale_factor, float zoom, bool logical_coordinates) {
  if (!logical_coordinates) return 1.0f;
  // The floor keeps two tiny factors from underflowing to 0, a scale that `place_layer` refuses
  // because it divides by it.
  return std::max(positive_or_one(scale_factor) * positive_or_one(zoom), 0.0001f);
}

std::optional<LayerPlacement> place_layer(const PaintRect& b, float e, std::uint32_t width, std::uint32_t height) {
  if (!std::isfinite(e) || e == 0) return std::nullopt;
  if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) || !(b.width > 0)) return std::nullopt;
  if (!std::isfinite(b.height) || !(b.height > 0)) return std::nullopt;
  const double scale = e;
  const auto clamp_to = [](double v, std::uint32_t limit) { return std::clamp(v, 0.0, static_cast<double>(limit)); };
  // Edges round outwards so that partly covered pixels are kept, and the logical rectangle is
  // worked back from the whole pixels. An x of 10.3 and width 5 at scale 2 give edges 20 and 31,
  // so 11 pixels, placed at logical 10 with width 5.5.
  const std::uint32_t x0 = to_pixel(clamp_to(std::floor(b.x * scale), width));
  const std::uint32_t y0 = to_pixel(clamp_to(std::floor(b.y * scale), height));
  const std::uint32_t x1 = to_pixel(clamp_to(std::ceil((double{b.x} + b.width) * scale), width));
  const std::uint32_t y1 = to_pixel(clamp_to(std::ceil((double{b.y} + b.height) * scale), height));
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return LayerPlacement{{static_cast<float>(x0 / scale), static_cast<float>(y0 / scale),
                         static_cast<float>((x1 - x0) / scale), static_cast<float>((y1 - y0) / scale)},
                        x1 - x0,
                        y1 - y0};
}

morva::base::Result<DrawList> OpacityGroups::build(const DrawList& commands, Renderer& renderer, std::uint32_t width,
                                                   std::uint32_t height, LayerText text) {
  MORVA_TRY_ASSIGN(const CompositorPlan plan, build_compositor_plan(commands));
  const float e = layer_scale(renderer.scale_factor(), renderer.zoom(), renderer.logical_coordinates());
  DrawList out;
  out.reserve(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const DrawCmd& cmd = commands[i];
    if (!is_group_scope(cmd)) {
      out.push_back(cmd);
      continue;
    }
    if (closes_group(cmd)) continue;
    // `start` is the first command inside the group, one past the opening command at i; `end` is
    // the index of the closing command.
    const auto entry = std::ranges::find_if(plan, [&](const GroupRecord& g) { return !g.parent && g.start == i + 1; });
    if (entry == plan.end()) {
      morva::base::invariant_failed("validated compositor plan must own each root opacity scope");
    }
    DrawList group;
    group.reserve(entry->end - entry->start + 4);
    // The clip goes in before the transform, because the layer code maps a clip through the
    // transform on top, which is still the identity here.
    if (entry->clip) group.emplace_back(PushClip{*entry->clip});
    group.emplace_back(PushTransform{entry->transform});
    group.insert(group.end(), commands.begin() + static_cast<std::ptrdiff_t>(entry->start),
                 commands.begin() + static_cast<std::ptrdiff_t>(entry->end));
    group.emplace_back(PopTransform{});
    if (entry->clip) group.emplace_back(PopClip{});
    MORVA_TRY_ASSIGN(DrawList flat, build(group, renderer, width, height, text));
    // This comes before the early exits below, so a group that draws nothing still answers hits.
    for (const DrawCmd& c : flat) {
      if (is_hit_region(c)) out.push_back(c);
    }
    i = entry->end;  // the walk goes on after the closing command

    float opacity = 1.0f;
    if (const auto* value = std::get_if<OpacityEffect>(&entry->effect)) {
      opacity = value->opacity;
      if (!(opacity > 0)) continue;
    }
    if (!draws_something(flat) || !entry->bounds) continue;
    const auto placement = place_layer(*entry->bounds, e, width, height);
    if (!placement) continue;
    // The composite takes the lowest z among the group's drawings: 5, 3 and 9 give 3.
    std::optional<std::int32_t> smallest_z;
    for (const DrawCmd& c : flat) {
      if (is_hit_region(c)) continue;
      if (const auto z = z_key(c)) smallest_z = smallest_z ? std::min(*smallest_z, *z) : *z;
    }
    LayerRequest request;
    request.rect = placement->rect;
    request.width = placement->width;
    request.height = placement->height;
    request.commands = std::move(flat);
    request.effect = entry->effect;
    request.text = text;
    request.scale = e;
    MORVA_TRY_ASSIGN(const std::uint64_t id, RetainedLayers::render_group(renderer, request));
    out.emplace_back(CompositeTexture{true, smallest_z.value_or(0), opacity, std::nullopt, std::nullopt,
                                      placement->rect, id, Transform2D{}});
  }
  return out;
}

}  // namespace zog::draw
