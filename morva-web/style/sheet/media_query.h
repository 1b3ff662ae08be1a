// Media queries: the parsed condition of an "@media" rule or a sheet's `media` attribute, the environment it
// is evaluated against, and the UI thread's record of the pointer devices the window has seen.
//
// The grammar is a small part of Media Queries 4: the media types `all` and `screen` (any other type never
// matches), `only`, `not`, `and`, `or`, parentheses, "name: value" features for the viewport bounds,
// orientation, colour scheme, reduced motion, hover and pointer, and range syntax for width and height. A
// comma-separated list matches when any of its queries does. Keywords and units ignore ASCII case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/util/boxed.h"
#include "morva-web/util/named_enum.h"

namespace morva::web {

// Other: any other media type, and what a query that does not parse gives; it never matches.
#define MORVA_WEB_MEDIA_TYPE(X) X(All) X(Screen) X(Other)
MORVA_WEB_NAMED_ENUM(MediaType, MORVA_WEB_MEDIA_TYPE)
#define MORVA_WEB_ORIENTATION(X) X(Landscape) X(Portrait)
MORVA_WEB_NAMED_ENUM(Orientation, MORVA_WEB_ORIENTATION)
#define MORVA_WEB_COLOR_SCHEME(X) X(Light) X(Dark)
MORVA_WEB_NAMED_ENUM(ColorScheme, MORVA_WEB_COLOR_SCHEME)
#define MORVA_WEB_REDUCED_MOTION(X) X(NoPreference) X(Reduce)
MORVA_WEB_NAMED_ENUM(ReducedMotion, MORVA_WEB_REDUCED_MOTION)
#define MORVA_WEB_HOVER_CAPABILITY(X) X(None) X(Hover)
MORVA_WEB_NAMED_ENUM(HoverCapability, MORVA_WEB_HOVER_CAPABILITY)
#define MORVA_WEB_POINTER_ACCURACY(X) X(None) X(Coarse) X(Fine)
MORVA_WEB_NAMED_ENUM(PointerAccuracy, MORVA_WEB_POINTER_ACCURACY)

struct MediaExpression;

// What a condition is evaluated against: the viewport in CSS pixels and the pointer devices.
struct MediaEnvironment {
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
  bool any_pointer_coarse = false;
  bool any_pointer_fine = true;
  bool any_hover = true;
  HoverCapability hover = HoverCapability::Hover;    // of the primary device
  PointerAccuracy pointer = PointerAccuracy::Fine;   // of the primary device
  ColorScheme color_scheme = ColorScheme::Light;
  ReducedMotion reduced_motion = ReducedMotion::NoPreference;

  friend bool operator==(const MediaEnvironment&, const MediaEnvironment&) = default;
};

// A parsed media query. Flat fields say what a plain query requires (all of them must hold); a query with
// "or" or "not" keeps its tree in `expression`, which then alone decides. The default value is the empty
// condition, which always matches.
struct MediaCondition {
  MediaType media_type = MediaType::All;
  std::optional<float> min_width;  // inclusive bounds of the viewport, in CSS pixels
  std::optional<float> max_width;
  std::optional<float> min_height;
  std::optional<float> max_height;
  std::optional<Orientation> orientation;
  std::optional<ColorScheme> color_scheme;
  std::optional<ReducedMotion> reduced_motion;
  std::optional<HoverCapability> hover;  // of the primary pointer device
  std::optional<PointerAccuracy> pointer;
  std::optional<HoverCapability> any_hover;  // over all devices
  std::optional<PointerAccuracy> any_pointer;
  Boxed<MediaExpression> expression;

  // Whether the condition holds in `environment`.
  [[nodiscard]] bool evaluate(const MediaEnvironment& environment) const;

  // Makes this condition (an inner one, such as that of an "@media" block nested in another) also require
  // `outer`: bounds intersect (the larger minimum, the smaller maximum); a preference set on one side only
  // is taken over; two different values of one preference, or an expression on either side, give the tree
  // "this and outer".
  void combine_with(const MediaCondition& outer);

  // True when the condition can never differ from "screen": no expression, no bound, no preference, and a
  // media type of all or screen.
  [[nodiscard]] bool is_trivial() const;

  friend bool operator==(const MediaCondition&, const MediaCondition&) = default;
};

// A boolean tree over conditions. Leaves are Condition nodes (a condition without an expression); And and
// Or hold two operands, Not one. Trees are at most a few hundred nodes deep (see parse_media_query_list).
struct MediaExpression {
  enum class Kind : std::uint8_t { Condition, And, Or, Not };

  Kind kind = Kind::Condition;
  MediaCondition condition;                // Condition
  std::vector<MediaExpression> operands;   // And, Or: two; Not: one

  [[nodiscard]] static MediaExpression leaf(MediaCondition condition);
  [[nodiscard]] static MediaExpression both(Kind kind, MediaExpression left, MediaExpression right);
  [[nodiscard]] static MediaExpression negate(MediaExpression inner);

  [[nodiscard]] bool evaluate(const MediaEnvironment& environment) const;

  friend bool operator==(const MediaExpression&, const MediaExpression&) = default;
};

// A media query list. Never fails: a query that does not parse never matches (media type Other). A list of
// one query that uses only "and" comes back flat; lists and queries with "or" or "not" keep their tree.
// Parentheses and "not" nested deeper than the CSS tokenizer's block limit (128) make the query fail.
[[nodiscard]] MediaCondition parse_media_query_list(std::string_view text);

// The condition as media query text ("screen and (min-width: 600px)"); the empty condition is "all".
[[nodiscard]] std::string media_condition_text(const MediaCondition& condition);

// The pointer devices of the UI thread, and the environment built from them.

struct PointerDevice {
  HoverCapability hover = HoverCapability::Hover;
  PointerAccuracy pointer = PointerAccuracy::Fine;
  friend bool operator==(const PointerDevice&, const PointerDevice&) = default;
};

// Where the effective device list comes from: the devices input has shown, the ones assumed at start-up, or
// the single (hover, fine) device when neither exists.
enum class PointerDeviceSource : std::uint8_t { Seen, Assumed, Default };

struct EffectivePointerDevices {
  std::vector<PointerDevice> devices;  // finest pointer first (fine, coarse, none), else in registration order
  PointerDeviceSource source = PointerDeviceSource::Default;
  friend bool operator==(const EffectivePointerDevices&, const EffectivePointerDevices&) = default;
};

// The environment of a viewport of that size with this thread's effective devices; the first device is the
// primary one. The colour scheme is the process's preferred one; reduced motion is always no-preference.
[[nodiscard]] MediaEnvironment media_environment_snapshot(float viewport_width, float viewport_height);

// The colour scheme the desktop prefers, which style sheets' `prefers-color-scheme` conditions see; light until
// start-up has asked the desktop. Process-wide, because sheets are also built on loader threads.
void set_preferred_color_scheme(ColorScheme scheme);
[[nodiscard]] ColorScheme preferred_color_scheme();

// This thread's effective device list and where it comes from.
[[nodiscard]] EffectivePointerDevices current_media_environment();

// Records a device that input has shown (the first one discards the assumed devices). True when the
// effective device list changed, so media-dependent state must be refreshed.
bool register_pointer_device(HoverCapability hover, PointerAccuracy pointer);

// The devices to assume until input shows real ones (the window's start-up). Ignored once a device has been
// registered.
void assume_pointer_devices(std::vector<PointerDevice> devices);

}  // namespace morva::web
