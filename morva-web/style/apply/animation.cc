// The animation family: the animation and transition longhands (written into the style's lists by
// animation_lists.h), scroll and view timelines, view transitions and size interpolation. The shorthands, the
// timeline and range longhands of animations, animation-composition and transition-behavior are accepted
// without effect.
#include <span>
#include <string_view>

#include "morva-web/style/apply/animation_lists.h"
#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/value_kinds.h"

namespace morva::web {
namespace {

using S = css::ComputedStyle;

// The property name is a template argument, so each longhand gets its own plain function that fits
// the table's handler type without a capture. For transition-duration with "0.2s, 1s",
// list_longhand<kTransitionDuration> hands that name on, and the first two transition entries get
// durations 0.2 and 1.
template <const std::string_view& Name>
void list_longhand(Application& a) {
  // Only the style and the value go on; parent, font size and viewport are not used, so an Inherit
  // value copies nothing from the parent here.
  apply_animation_longhand(a.style, Name, a.value);
}

// These need to be named constants because a reference template argument has to refer to an object
// with static storage; a string literal cannot be written in its place.
constexpr std::string_view kAnimationName = "animation-name";
constexpr std::string_view kAnimationDuration = "animation-duration";
constexpr std::string_view kAnimationTimingFunction = "animation-timing-function";
constexpr std::string_view kAnimationDelay = "animation-delay";
constexpr std::string_view kAnimationIterationCount = "animation-iteration-count";
constexpr std::string_view kAnimationDirection = "animation-direction";
constexpr std::string_view kAnimationFillMode = "animation-fill-mode";
constexpr std::string_view kAnimationPlayState = "animation-play-state";
constexpr std::string_view kTransitionProperty = "transition-property";
constexpr std::string_view kTransitionDuration = "transition-duration";
constexpr std::string_view kTransitionTimingFunction = "transition-timing-function";
constexpr std::string_view kTransitionDelay = "transition-delay";

// In the list rows one constant serves as both key and template argument; keep the two the same,
// or a property would write another one's field. A new list longhand also needs a row in
// longhand_of, since a name unknown there changes nothing. The other rows name their style field
// directly as a member pointer.
constexpr NamedApplier kAppliers[] = {
    {kAnimationName, list_longhand<kAnimationName>},
    {kAnimationDuration, list_longhand<kAnimationDuration>},
    {kAnimationTimingFunction, list_longhand<kAnimationTimingFunction>},
    {kAnimationDelay, list_longhand<kAnimationDelay>},
    {kAnimationIterationCount, list_longhand<kAnimationIterationCount>},
    {kAnimationDirection, list_longhand<kAnimationDirection>},
    {kAnimationFillMode, list_longhand<kAnimationFillMode>},
    {kAnimationPlayState, list_longhand<kAnimationPlayState>},
    {kTransitionProperty, list_longhand<kTransitionProperty>},
    {kTransitionDuration, list_longhand<kTransitionDuration>},
    {kTransitionTimingFunction, list_longhand<kTransitionTimingFunction>},
    {kTransitionDelay, list_longhand<kTransitionDelay>},
    {"scroll-timeline-axis", keyword_field<&S::scroll_timeline_axis>},
    {"scroll-timeline-name", text_field<&S::scroll_timeline_name, Sentinel::None>},
    {"view-timeline-axis", keyword_field<&S::view_timeline_axis>},
    {"view-timeline-inset", text_field<&S::view_timeline_inset, Sentinel::None>},
    {"view-timeline-name", text_field<&S::view_timeline_name, Sentinel::None>},
    {"timeline-scope", text_field<&S::timeline_scope, Sentinel::None>},
    {"view-transition-name", text_field<&S::view_transition_name, Sentinel::None>},
    {"view-transition-class", text_field<&S::view_transition_class, Sentinel::None>},
    {"view-transition-group", keyword_field<&S::view_transition_group>},
    {"interpolate-size", keyword_field<&S::interpolate_size>},
};

}  // namespace

// The span views a static array, so it stays valid after the call.
std::span<const NamedApplier> animation_appliers() { return kAppliers; }

}  // namespace morva::web
