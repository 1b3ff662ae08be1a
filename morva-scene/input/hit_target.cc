/*
 * Picks the element under a point by scanning all cached rectangles in up to three passes. The
 * first looks for interactive content in fixed layers and wins outright; the second takes the
 * smallest box under the point; the third runs only when that box is the root, html or body, and
 * looks for something interactive instead. Each pass keeps one best candidate and replaces it when
 * an ordering function prefers the new one, with node ids breaking ties so that the cache's order
 * does not matter.
 */
#include "morva-scene/input/hit_target.h"

#include <array>
#include <cmath>
#include <string>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-scene/input/web_input.h"
#include "morva-web/style/cascade/element_adapters.h"

namespace morva::scene {

namespace {

constexpr std::array<std::string_view, 11> kInteractiveRoles = {
    "button", "link", "checkbox", "radio", "switch", "combobox", "option", "menuitem", "menuitemcheckbox",
    "menuitemradio", "tab"};

// Left and top edges are inside, right and bottom are not: x 10 with width 20 holds 10 up to but
// not including 30, so boxes that share an edge never both match. Empty boxes hold nothing.
bool in_rect(const js::LayoutRect& rect, float px, float py) {
  return rect.width > 0 && rect.height > 0 && rect.x <= px && px < rect.x + rect.width && rect.y <= py &&
         py < rect.y + rect.height;
}

// A node the document does not know is accepted, so rectangles can still be hit without a
// document.
bool accepts_pointer(const web::ViewDocument* document, web::NodeId id) {
  const web::ViewNode* node = document != nullptr ? document->node(id) : nullptr;
  return node == nullptr || node->computed_style->pointer_events != css::PointerEvents::None;
}

bool is_root_like(const web::ViewDocument* document, web::NodeId id) {
  if (document == nullptr || !document->contains(id)) return false;
  if (id == 0 || id == document->root) return true;
  const std::optional<std::string_view> tag = document->tag_name(id);
  return tag == "html" || tag == "body";
}

// Reads the element's own markup, not its computed style: the class token, or an inline
// declaration compared without regard to case or surrounding spaces, such as "Pointer-Events :
// NONE".
bool pointer_events_none_marked(const web::ViewDocument& document, web::NodeId id) {
  if (const std::optional<std::string> classes = document.attribute(id, "class");
      classes && web::class_list_contains(*classes, "pointer-events-none")) {
    return true;
  }
  if (const std::optional<std::string> style = document.attribute(id, "style")) {
    for (const std::string_view part : base::split_at(*style, ';')) {
      const std::size_t colon = part.find(':');
      if (colon == std::string_view::npos) continue;
      if (base::equals_ignoring_ascii_case(base::trim_white_space(part.substr(0, colon)), "pointer-events") &&
          base::equals_ignoring_ascii_case(base::trim_white_space(part.substr(colon + 1)), "none")) {
        return true;
      }
    }
  }
  return false;
}

// An automatic z-index counts as 0.
std::int32_t z_of(const web::ViewNode& node) { return node.computed_style->z_index.value_or(0); }
bool is_fixed(const web::ViewNode& node) { return node.computed_style->position == css::PositionKind::Fixed; }

// The z-index of the nearest fixed self-or-ancestor, raised by every fixed ancestor further up that is not lower;
// none outside any fixed layer.
std::optional<std::int32_t> fixed_z(const web::ViewDocument& document, web::NodeId id) {
  std::optional<std::int32_t> z;
  for (std::optional<web::NodeId> at = id; at; at = document.parent(*at)) {
    const web::ViewNode* node = document.node(*at);
    if (node == nullptr || !is_fixed(*node)) continue;
    // With fixed layers of z 5, 3 and 10 from the inside out, the value starts at 5, stays 5 past
    // the 3 and ends at 10.
    if (!z || z_of(*node) >= *z) z = z_of(*node);
  }
  return z;
}

// Points into the rectangle cache, so the cache must not change while a candidate is in use.
// `rank` and `z` are set by pass A alone.
struct Candidate {
  web::NodeId id = 0;
  const js::LayoutRect* rect = nullptr;
  int rank = 0;
  std::int32_t z = 0;
  [[nodiscard]] float area() const { return rect->width * rect->height; }
};

// Pass B's and C's order: the smaller area, then the greater id text in byte order.
bool smaller_first(const Candidate& a, const Candidate& b) {
  const float area_a = a.area();
  const float area_b = b.area();
  if (!std::isnan(area_a) && !std::isnan(area_b) && area_a != area_b) return area_a < area_b;
  // Ids are compared as text here, so 9 beats 10, because "9" sorts after "1".
  return std::to_string(a.id) > std::to_string(b.id);
}

// Pass A's order: higher rank, higher fixed z, smaller area, larger id.
bool fixed_first(const Candidate& a, const Candidate& b) {
  if (a.rank != b.rank) return a.rank > b.rank;
  if (a.z != b.z) return a.z > b.z;
  const float area_a = a.area();
  const float area_b = b.area();
  if (area_a != area_b && !std::isnan(area_a) && !std::isnan(area_b)) return area_a < area_b;
  // Ids are compared as numbers here, so 10 beats 9, unlike in smaller_first.
  return a.id > b.id;
}

HitTarget result(const Candidate& winner, float px, float py) {
  // A point at x 35 over a box starting at 30 gets a local x of 5.
  return HitTarget{std::to_string(winner.id), {px - winner.rect->x, py - winner.rect->y}};
}

}  // namespace

bool is_disabled_for_pointer(const web::ViewDocument& document, web::NodeId node) {
  // Presence alone disables, whatever the value, so disabled="false" counts too; aria-disabled
  // below needs the value "true". Ancestors are not looked at.
  if (document.attribute(node, "disabled") || document.attribute(node, "data-disabled")) return true;
  const std::optional<std::string> aria = document.attribute(node, "aria-disabled");
  return aria && base::equals_ignoring_ascii_case(*aria, "true");
}

bool is_interactive_for_pointer(const web::ViewDocument& document, web::NodeId node) {
  const std::optional<std::string_view> tag = document.tag_name(node);
  // A node without a tag name, such as text, is never interactive itself, though pass A can still
  // accept it through an interactive ancestor.
  if (!tag) return false;
  if (*tag == "button" || *tag == "select" || *tag == "textarea" || *tag == "summary" || *tag == "label") return true;
  if (*tag == "a" && document.attribute(node, "href")) return true;
  if (*tag == "input") {
    const std::optional<std::string> type = document.attribute(node, "type");
    // An input without a type counts as interactive, since only "hidden" is excluded.
    return !type || !base::equals_ignoring_ascii_case(*type, "hidden");
  }
  if (document.attribute(node, "onclick")) return true;
  const std::optional<std::string> role = document.attribute(node, "role");
  return role && std::ranges::find(kInteractiveRoles, base::ascii_lowercase(*role)) != kInteractiveRoles.end();
}

std::optional<HitTarget> resolve_hit_target(const web::ViewDocument* document,
                                            const js::DenseNodeCache<js::LayoutRect>& rects, float px, float py) {
  // Pass A: interactive elements of a fixed layer.
  if (document != nullptr) {
    std::optional<Candidate> best;
    for (const auto& [id, rect] : rects) {
      if (!in_rect(rect, px, py) || !accepts_pointer(document, id) || !document->contains(id)) continue;
      if (is_root_like(document, id) || is_disabled_for_pointer(*document, id) ||
          pointer_events_none_marked(*document, id)) {
        continue;
      }
      const std::optional<std::int32_t> z = fixed_z(*document, id);
      if (!z) continue;
      // Rank 3 is an interactive element, 2 is content inside one, and 0 drops the candidate. Rank
      // is compared before area, so a button of rank 3 beats the smaller label span inside it,
      // which has rank 2.
      int rank = 0;
      if (is_interactive_for_pointer(*document, id)) {
        rank = 3;
      } else {
        for (const web::NodeId up : document->ancestors(id)) {
          if (is_interactive_for_pointer(*document, up)) {
            rank = 2;
            break;
          }
        }
      }
      if (rank == 0) continue;
      const Candidate candidate{id, &rect, rank, *z};
      if (!best || fixed_first(candidate, *best)) best = candidate;
    }
    if (best) return result(*best, px, py);
  }
  // Pass B: anything under the point.
  std::optional<Candidate> best;
  for (const auto& [id, rect] : rects) {
    // Only the computed pointer-events value rules a node out here; disabled and marked elements
    // stay eligible, as does plain content.
    if (!in_rect(rect, px, py) || !accepts_pointer(document, id)) continue;
    const Candidate candidate{id, &rect};
    if (!best || smaller_first(candidate, *best)) best = candidate;
  }
  if (!best) return std::nullopt;
  // Pass C: the root or body under the point gives way to an interactive element there.
  if (is_root_like(document, best->id)) {
    std::optional<Candidate> interactive;
    for (const auto& [id, rect] : rects) {
      if (!in_rect(rect, px, py) || is_root_like(document, id) || !document->is_element(id) ||
          is_disabled_for_pointer(*document, id) || pointer_events_none_marked(*document, id) ||
          !is_interactive_for_pointer(*document, id)) {
        continue;
      }
      const Candidate candidate{id, &rect};
      if (!interactive || smaller_first(candidate, *interactive)) interactive = candidate;
    }
    if (interactive) return result(*interactive, px, py);
  }
  // Reached with the root or body itself when nothing interactive lies under the point.
  return result(*best, px, py);
}

}  // namespace morva::scene
