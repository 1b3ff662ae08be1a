// A block laid out again in place that came out taller or shorter, and only that: when nothing but the
// position of what follows it can depend on its height, its later in-flow siblings keep their layout and move
// by the difference, their container's auto height grows by the same amount, and the same repeats one level
// up until a box whose border box stays the same. A subtree that is not laid out again is only moved.
#pragma once

#include "morva-base/geometry.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/paint/paint_table.h"
#include "morva-web/runtime/node_id_set.h"

namespace morva::web {

// Carries the height change of `changed`, whose border box was `before` and has just been written with the same
// corner and width, to the boxes around it inside `boundary`: its later siblings (their geometry rows and the
// paint records that hold positions) move, the containers between grow, and the box where it stops gets its
// scroll extent anew. False, with nothing touched, when anything besides those positions could depend on the
// change: a float or clearance in the flows it crosses, a box out of flow whose containing block does not move
// with it, a sticky box, a container that is not a plain block flow, a height that is not auto or a length
// (or is clamped by min- or max-height), children whose height or offsets read a growing container's height, a
// height going to or from 0, or the boundary itself growing. The nodes it moved or resized join `moved`.
[[nodiscard]] bool carry_height_change(ViewDocument& document, PaintTable& paint, NodeId changed, const Rect& before,
                                       NodeId boundary, NodeIdSet& moved);

}  // namespace morva::web
