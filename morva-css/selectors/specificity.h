// Selector specificity (CSS Selectors Level 4) and the packed 32-bit form the cascade compares.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>

#include "morva-css/selectors/selector.h"

namespace morva::css {

struct Specificity {
  std::uint32_t ids = 0;      // id selectors
  std::uint32_t classes = 0;  // classes, attribute selectors, pseudo-classes
  std::uint32_t types = 0;    // type selectors, pseudo-elements

  // ids << 20 | classes << 10 | types, each count capped at 1023, so packed values compare as the
  // counts do while every count stays below the cap.
  [[nodiscard]] constexpr std::uint32_t packed() const {
    constexpr std::uint32_t kCap = 1023;
    return (std::min(ids, kCap) << 20) | (std::min(classes, kCap) << 10) | std::min(types, kCap);
  }

  friend constexpr auto operator<=>(const Specificity&, const Specificity&) = default;
};

// A selector's specificity: the counts over its compounds. :is(), :not() and :has() count as their most
// specific argument, :where() as nothing; :nth-child(… of S) as a pseudo-class plus its most specific S;
// :host() and ::slotted() as a pseudo-class or pseudo-element plus their argument.
[[nodiscard]] Specificity specificity(const ComplexSelector& selector);

// The largest specificity among a list's selectors; zero for an empty list.
[[nodiscard]] Specificity max_specificity(const SelectorList& list);

}  // namespace morva::css
