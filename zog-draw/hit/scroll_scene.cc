/*
 * Re-expresses recorded scroll scenes for new positions and offsets by adding translations to
 * their commands. place_scene_commands does that work, and build_scene_sub_index feeds its output
 * to HitIndex::build once per shared cell. flatten_display_list goes the other way and drops
 * placement, offsets and transform scopes. Transforms here are absolute: a pushed one replaces the
 * one in force and is not multiplied with it.
 */
#include "zog-draw/hit/scroll_scene.h"


#include "morva-base/error.h"
#include "morva-base/overloaded.h"

namespace zog::draw {
namespace {

}  // namespace

DrawList place_scene_commands(const ScrollScene& scene, const Transform2D& entry_transform,
                              const ScrollOffsets& offsets, const PlacementFilter& keep) {
  DrawList out;
  if (!scene.commands) return out;
  out.reserve(scene.commands->size());
  std::vector<Transform2D> transforms{scene.base_transform};
  // The bottom entry is the move from the recorded base to the entry's placement. Each open scroll
  // layer stacks its own total shift on top, outer shifts included.
  std::vector<Vec2> shifts{{entry_transform.e - scene.base_transform.e, entry_transform.f - scene.base_transform.f}};
  constexpr const char* kUnbalanced = "retained scroll scene is not balanced";

  for (const DrawCmd& cmd : *scene.commands) {
    // An EndScrollLayer without its begin pops the bottom shift, so the next command is caught
    // here before back() reads an empty vector.
    if (shifts.empty()) morva::base::invariant_failed(kUnbalanced);
    const Vec2 shift = shifts.back();
    std::visit(morva::base::Overloaded{
                   [&](const EndScrollLayer& c) {
                     out.emplace_back(c);
                     out.emplace_back(PopTransform{});
                     shifts.pop_back();
                   },
                   [&](const PushTransform& c) {
                     // Kept as recorded, without the shift: a nested layer adds its own total to
                     // this transform, and a shifted copy would count the outer shift twice.
                     transforms.push_back(c.transform);
                     out.emplace_back(PushTransform{c.transform.translated_by(shift.x, shift.y)});
                   },
                   [&](const PopTransform& c) {
                     if (!transforms.empty()) transforms.pop_back();
                     out.emplace_back(c);
                   },
                   [&](const BeginScrollLayer& c) {
                     const auto found = offsets.find(c.scroll_key);
                     const Vec2 now = found != offsets.end() ? found->second : c.offset;
                     // A key missing from the live offsets gives a zero move. With a recorded y of
                     // 100, a live y of 130 and scale.y 2, ly is 60, which outer_linear then turns
                     // into the outer space before it joins the shift.
                     const float lx = (now.x - c.offset.x) * c.scale.x;
                     const float ly = (now.y - c.offset.y) * c.scale.y;
                     const auto& [a, b, cc, d] = c.outer_linear;
                     const Vec2 top{shift.x + a * lx + cc * ly, shift.y + b * lx + d * ly};
                     shifts.push_back(top);
                     if (transforms.empty()) morva::base::invariant_failed(kUnbalanced);
                     out.emplace_back(PushTransform{transforms.back().translated_by(top.x, top.y)});
                     BeginScrollLayer moved = c;
                     moved.origin = {c.origin.x + top.x, c.origin.y + top.y};
                     moved.offset = now;
                     out.emplace_back(std::move(moved));
                   },
                   [&](const auto&) {
                     if (keep && !keep(cmd, shift)) return;
                     DrawCmd copy = cmd;
                     if (Transform2D* t = command_transform(copy)) *t = t->translated_by(shift.x, shift.y);
                     out.push_back(std::move(copy));
                   },
               },
               cmd);
  }
  return out;
}

void build_scene_sub_index(const HitIndex& outer, const HitSceneEntry& entry) {
  std::call_once(entry.sub_index->once, [&] {
    static const ScrollOffsets kNone;
    // Null offsets stand for an empty map, which leaves each layer at its recorded offset.
    DisplayList placed{place_scene_commands(*entry.scene, entry.transform, entry.offsets ? *entry.offsets : kNone),
                       outer.width, outer.height};
    entry.sub_index->index = std::make_unique<HitIndex>(HitIndex::build(placed));
  });
}

DrawList flatten_display_list(const DrawList& list) {
  DrawList out;
  out.reserve(list.size());
  std::vector<Transform2D> transforms{Transform2D{}};
  for (const DrawCmd& cmd : list) {
    std::visit(morva::base::Overloaded{
                   [&](const RetainedScene& c) {
                     out.emplace_back(RetainedScene{Transform2D{}, c.scene, std::make_shared<const ScrollOffsets>()});
                   },
                   [&](const PushClip& c) {
                     // The scope's own push and pop are dropped, so each clip carries the
                     // transform in force in a pair of its own.
                     out.emplace_back(PushTransform{transforms.empty() ? Transform2D{} : transforms.back()});
                     out.emplace_back(c);
                     out.emplace_back(PopTransform{});
                   },
                   [&](const PushTransform& c) { transforms.push_back(c.transform); },
                   [&](const PopTransform&) {
                     if (!transforms.empty()) transforms.pop_back();
                   },
                   [&](const auto&) { out.push_back(cmd); },
               },
               cmd);
  }
  return out;
}

void for_each_retained_scene(const DrawList& list,
                             const std::function<void(const Transform2D&, const std::shared_ptr<const ScrollScene>&,
                                                      const std::shared_ptr<const ScrollOffsets>&)>& visit) {
  for (const DrawCmd& cmd : list) {
    if (const auto* scene = std::get_if<RetainedScene>(&cmd)) visit(scene->transform, scene->scene, scene->offsets);
  }
}

}  // namespace zog::draw
