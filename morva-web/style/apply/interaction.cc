// The interaction family: cursors, pointer events, selection, touch, native appearance, resizing, form-control
// sizing, hints to the renderer (will-change) and the caret.
#include <span>
#include <string>
#include <utility>

#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/value_kinds.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using S = css::ComputedStyle;

void cursor(Application& a) {
  if (const std::string* text = a.keyword()) {
    // "none" has a variant of its own but is not a cursor this engine shows.
    a.style.cursor = *text == "none" ? css::CursorKind::Auto : css_keyword_or(*text, css::CursorKind::Auto);
  }
}

// Any keyword other than exactly "none" turns pointer events on, so a word such as "visible" also
// ends as Auto. When the value carries no keyword, the field keeps what it had.
void pointer_events(Application& a) {
  if (const std::string* text = a.keyword()) {
    a.style.pointer_events = *text == "none" ? css::PointerEvents::None : css::PointerEvents::Auto;
  }
}

void user_select(Application& a) { keyword_or(a, a.style.user_select, css::UserSelect::Auto); }

void touch_action(Application& a) {
  using T = css::TouchAction;
  const std::string* text = a.keyword();
  if (!text) return;
  static constexpr std::pair<std::string_view, T> kPhrases[] = {
      {"pan-x pan-y", T::PanXPanY},
      {"pan-x pinch-zoom", T::PanXPinchZoom},
      {"pan-y pinch-zoom", T::PanYPinchZoom},
      {"pan-x pan-y pinch-zoom", T::PanXPanYPinchZoom},
  };
  // The whole text is compared byte for byte with each phrase, so the words must come in the
  // listed order with one space between them.
  for (const auto& [phrase, variant] : kPhrases) {
    if (*text == phrase) {
      a.style.touch_action = variant;
      return;
    }
  }
  // Single words only: the phrases' own names ("pan-x-pan-y") are no CSS keyword.
  const auto word = css_keyword<T>(*text);
  // The test of `word` comes first because the comparisons after it dereference the optional.
  const bool single = word && *word != T::PanXPanY && *word != T::PanXPinchZoom && *word != T::PanYPinchZoom &&
                      *word != T::PanXPanYPinchZoom;
  a.style.touch_action = single ? *word : T::Auto;
}

// Only three words keep the native look. Every other keyword, "none" as well as a widget name such
// as "checkbox", gives None.
void appearance(Application& a) {
  if (const std::string* text = a.keyword()) {
    const bool automatic = *text == "auto" || *text == "button" || *text == "textfield";
    a.style.appearance = automatic ? css::Appearance::Auto : css::Appearance::None;
  }
}

void resize(Application& a) { keyword_or(a, a.style.resize, css::Resize::None); }

void will_change(Application& a) {
  const std::string* text = a.keyword();
  if (!text) return;
  // The value is built apart and moved in at the end, so a new declaration replaces the whole
  // earlier list. For "auto" it stays as default-constructed.
  css::WillChange will_change;
  if (*text != "auto") {
    will_change.kind = css::WillChange::Kind::Properties;
    std::string_view rest = *text;
    // "transform, opacity" gives "transform" and then " opacity", trimmed to "opacity". Empty
    // parts are kept: "a,,b" gives three entries, the middle one empty.
    for (;;) {
      const std::size_t comma = rest.find(',');
      will_change.properties.emplace_back(trim_white_space(rest.substr(0, comma)));
      // This must come before the prefix is removed: npos + 1 wraps to 0, so nothing would be cut
      // off and the loop would never end.
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  a.style.will_change = std::move(will_change);
}

constexpr NamedApplier kAppliers[] = {
    {"cursor", cursor},
    {"pointer-events", pointer_events},
    {"user-select", user_select},
    {"-webkit-user-select", user_select},
    {"touch-action", touch_action},
    {"appearance", appearance},
    {"-webkit-appearance", appearance},
    {"-moz-appearance", appearance},
    {"resize", resize},
    {"field-sizing", keyword_field<&S::field_sizing>},
    {"will-change", will_change},
    {"caret-animation", keyword_field<&S::caret_animation>},
    {"interactivity", text_field<&S::interactivity, Sentinel::None>},
    {"interest-delay-start", text_field<&S::interest_delay_start, Sentinel::None>},
    {"interest-delay-end", text_field<&S::interest_delay_end, Sentinel::None>},
    {"app-region", text_field<&S::app_region, Sentinel::None>},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const NamedApplier> interaction_appliers() { return kAppliers; }

}  // namespace morva::web
