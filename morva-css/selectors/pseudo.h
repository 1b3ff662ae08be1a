// The engine's own pseudo-classes and pseudo-elements: the names a selector may use for them, the order
// of their enumerations, and the forms the selector printer writes. Everything else about them (what they
// match) is the element adapters' business; the standard's state pseudo-classes that the engine has no state
// for (:fullscreen, :modal, :autofill ...) parse so that selectors using them stay valid, and match nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morva::css {

// X(variant, name in a selector). The printer writes ":" and the name.
#define MORVA_CSS_PSEUDO_CLASSES(X)                                                                       \
  X(Root, "root") X(Hover, "hover") X(Focus, "focus") X(FocusWithin, "focus-within")                     \
  X(FocusVisible, "focus-visible") X(Active, "active") X(Visited, "visited") X(Link, "link")            \
  X(Checked, "checked") X(Disabled, "disabled") X(Enabled, "enabled") X(AnyLink, "any-link")                \
  X(Target, "target") X(Required, "required") X(Optional, "optional") X(Valid, "valid")                   \
  X(Invalid, "invalid") X(InRange, "in-range") X(OutOfRange, "out-of-range") X(ReadOnly, "read-only")     \
  X(ReadWrite, "read-write") X(PlaceholderShown, "placeholder-shown") X(Default, "default")               \
  X(Indeterminate, "indeterminate") X(Defined, "defined") X(UserValid, "user-valid")                      \
  X(UserInvalid, "user-invalid") X(Autofill, "autofill") X(Fullscreen, "fullscreen") X(Modal, "modal")    \
  X(PopoverOpen, "popover-open") X(PictureInPicture, "picture-in-picture") X(Open, "open")

enum class PseudoClass : std::uint8_t {
#define MORVA_CSS_ENUMERATOR(variant, name) variant,
  MORVA_CSS_PSEUDO_CLASSES(MORVA_CSS_ENUMERATOR)
#undef MORVA_CSS_ENUMERATOR
};

// Whether the pseudo-class may follow a pseudo-element in its compound: the user-action states, and :root.
[[nodiscard]] constexpr bool allowed_after_pseudo_element(PseudoClass pseudo) {
  return static_cast<std::uint8_t>(pseudo) <= static_cast<std::uint8_t>(PseudoClass::Active);
}

// X(variant, the name the printer writes after "::"). Each variant is also read under the names of
// kPseudoElementNames below.
#define MORVA_CSS_PSEUDO_ELEMENTS(X) X(Before, "before") X(After, "after") X(Marker, "marker") X(Backdrop, "backdrop")

// `Backdrop` stands for every pseudo-element that a selector may name but that is never generated: a rule
// using one parses and keeps its place, and its declarations never apply.
enum class PseudoElement : std::uint8_t {
#define MORVA_CSS_ENUMERATOR(variant, name) variant,
  MORVA_CSS_PSEUDO_ELEMENTS(MORVA_CSS_ENUMERATOR)
#undef MORVA_CSS_ENUMERATOR
};

struct PseudoElementName {
  std::string_view name;
  PseudoElement element;
};
inline constexpr PseudoElementName kPseudoElementNames[] = {
    {"before", PseudoElement::Before},           {"after", PseudoElement::After},
    {"marker", PseudoElement::Marker},           {"backdrop", PseudoElement::Backdrop},
    {"selection", PseudoElement::Backdrop},      {"first-line", PseudoElement::Backdrop},
    {"first-letter", PseudoElement::Backdrop},   {"placeholder", PseudoElement::Backdrop},
    {"file-selector-button", PseudoElement::Backdrop}, {"grammar-error", PseudoElement::Backdrop},
    {"spelling-error", PseudoElement::Backdrop}, {"target-text", PseudoElement::Backdrop},
    {"cue", PseudoElement::Backdrop},
};

// The pseudo-class named `name` (without the colon), compared ignoring ASCII case as CSS names are.
[[nodiscard]] std::optional<PseudoClass> pseudo_class_from_name(std::string_view name);
// The pseudo-element named `name` (without the colons), compared ignoring ASCII case. A name with the
// "-webkit-" prefix stands for a browser-specific part (a scroll bar, a control's inner box) that the engine
// never generates: it reads as `Backdrop`, so a rule that lists one beside other selectors keeps them.
[[nodiscard]] std::optional<PseudoElement> pseudo_element_from_name(std::string_view name);

// ":hover", "::before": what the printer writes.
[[nodiscard]] std::string_view serialized_pseudo_class(PseudoClass pseudo);
[[nodiscard]] std::string_view serialized_pseudo_element(PseudoElement pseudo);

}  // namespace morva::css
