// The selector matcher (CSS Selectors Level 4), generic over the element it runs on.
//
// It decides compound and complex selectors with the descendant, child, next-sibling and subsequent-sibling
// combinators, :is(), :where(), :not(), :has(), the :nth-child() family with "of S", the other
// tree-structural pseudo-classes, :lang() and :dir() (from the "lang" and "dir" attributes, and the text for
// "dir=auto" where the element reads it) and attribute
// selectors, in no-quirks mode: ids and classes compare
// exactly, type and attribute names ignore ASCII case, every element is an HTML element, namespaces are
// ignored, all links are unvisited. The engine's own pseudo-classes and pseudo-elements are handed to the
// element to decide. No element is a slot, shadow host or part: :host and ::part() never match, and
// ::slotted(S) matches exactly when S does.
//
// Bounded work: complex selectors are matched right to left over an explicit stack, with the failure
// classes of the classic backtracking matcher (a failed ancestor search is not retried from a further
// ancestor when no further ancestor can help), so a long selector over a deep tree neither recurses per
// compound nor backtracks without end. Only nested selector lists recurse, and the parser caps their depth.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "morva-css/selectors/attribute_match.h"
#include "morva-css/selectors/selector.h"

namespace morva::css {

// What the matcher asks of an element. Navigation yields elements only (text and comments are skipped);
// `identity` is a value equal for the same element and different for different ones while a match runs.
template <class E>
concept SelectorElement =
    std::copyable<E> && requires(const E& e, std::string_view name, const AttributeSelector& attribute,
                                 PseudoClass pseudo_class, PseudoElement pseudo_element) {
      { e.parent_element() } -> std::same_as<std::optional<E>>;
      { e.previous_sibling_element() } -> std::same_as<std::optional<E>>;
      { e.next_sibling_element() } -> std::same_as<std::optional<E>>;
      { e.first_child_element() } -> std::same_as<std::optional<E>>;
      { e.same_type(e) } -> std::same_as<bool>;
      { e.is_link() } -> std::same_as<bool>;
      { e.local_name_is(name) } -> std::same_as<bool>;
      { e.has_id(name) } -> std::same_as<bool>;
      { e.has_class(name) } -> std::same_as<bool>;
      { e.attribute_matches(attribute) } -> std::same_as<bool>;
      { e.is_empty() } -> std::same_as<bool>;
      { e.is_root() } -> std::same_as<bool>;
      { e.matches_pseudo_class(pseudo_class) } -> std::same_as<bool>;
      { e.matches_pseudo_element(pseudo_element) } -> std::same_as<bool>;
      { e.identity() } -> std::same_as<std::uint64_t>;
    };

// Whether index `index` (1-based) is of the form a·n + b for some n ≥ 0.
[[nodiscard]] constexpr bool nth_index_matches(std::int32_t a, std::int32_t b, std::int64_t index) {
  const std::int64_t offset = index - b;
  if (a == 0) return offset == 0;
  if (offset % a != 0) return false;
  return offset / a >= 0;
}

// Whether a selector's last compound names a pseudo-element, and which.
[[nodiscard]] inline std::optional<PseudoElement> subject_pseudo_element(const ComplexSelector& selector) {
  if (selector.compounds.empty()) return std::nullopt;
  for (const SimpleSelector& part : selector.compounds.back().parts) {
    if (const auto* pseudo = std::get_if<PseudoElement>(&part)) return *pseudo;
  }
  return std::nullopt;
}

// One matching context: the :nth-child() cache and the scope element. Make one per test and drop it after;
// the elements must not change while it lives.
template <SelectorElement E>
class SelectorMatcher {
 public:
  // Without a scope element, :scope matches the root.
  explicit SelectorMatcher(std::optional<std::uint64_t> scope = std::nullopt) : scope_(scope) {}

  // Whether any selector of the list matches the element, tried in order.
  [[nodiscard]] bool list_matches(const SelectorList& list, const E& element) {
    for (const ComplexSelector& selector : list.selectors) {
      if (complex_matches(selector, element)) return true;
    }
    return false;
  }

  [[nodiscard]] bool complex_matches(const ComplexSelector& selector, const E& element) {
    return match_complex(Chain{selector.compounds, selector.combinators, std::nullopt, {}}, element, nullptr) ==
           Result::Matched;
  }

  // Pseudo-element mode: whether the selector styles the `wanted` pseudo-element of the element. The
  // pseudo-element must end the selector (a pseudo-class after it fails the selector) and be the wanted one;
  // the rest must match the element.
  [[nodiscard]] bool pseudo_element_matches(const ComplexSelector& selector, const E& element,
                                            PseudoElement wanted) {
    return match_complex(Chain{selector.compounds, selector.combinators, std::nullopt, {}}, element, &wanted) ==
           Result::Matched;
  }

 private:
  // The failure classes of right-to-left matching: a compound did not match here (try a further element
  // for the combinator to its right), no further element reached by the nearest sibling combinator can help
  // (retry from the closest descendant combinator), or nothing further up can help (give up).
  enum class Result : std::uint8_t { Matched, RestartFromLaterSibling, RestartFromDescendant, NotMatchedGlobally };

  // A complex selector seen as compounds and combinators, with the anchor element of a relative selector
  // (inside :has()) as an extra leftmost compound joined by the leading combinator.
  struct Chain {
    std::span<const CompoundSelector> compounds;
    std::span<const Combinator> combinators;
    std::optional<std::uint64_t> anchor;
    Combinator leading = Combinator::Descendant;

    [[nodiscard]] std::size_t size() const { return compounds.size() + (anchor ? 1 : 0); }
    // The combinator between position `k - 1` and position `k`.
    [[nodiscard]] Combinator combinator_before(std::size_t k) const {
      if (!anchor) return combinators[k - 1];
      return k == 1 ? leading : combinators[k - 2];
    }
  };

  static std::optional<E> step(Combinator combinator, const E& element) {
    switch (combinator) {
      case Combinator::Descendant:
      case Combinator::Child:
        return element.parent_element();
      case Combinator::NextSibling:
      case Combinator::LaterSibling:
        return element.previous_sibling_element();
    }
    return std::nullopt;
  }

  static bool is_sibling(Combinator combinator) {
    return combinator == Combinator::NextSibling || combinator == Combinator::LaterSibling;
  }

  bool position_matches(const Chain& chain, std::size_t k, const E& element, const PseudoElement* wanted) {
    if (chain.anchor) {
      if (k == 0) return element.identity() == *chain.anchor;
      return compound_matches(chain.compounds[k - 1], element, k == chain.size() - 1 ? wanted : nullptr);
    }
    return compound_matches(chain.compounds[k], element, k == chain.size() - 1 ? wanted : nullptr);
  }

  Result match_complex(const Chain& chain, const E& subject, const PseudoElement* wanted) {
    if (chain.size() == 0) return Result::NotMatchedGlobally;
    struct Pending {
      std::size_t position;  // the compound whose element `candidate` was reached from
      E candidate;           // the element currently tried for the compound left of `position`
    };
    std::vector<Pending> stack;
    std::size_t k = chain.size() - 1;
    E element = subject;
    Result result;
    for (;;) {
      // Try compound k on `element`, descending leftwards while it matches.
      if (!position_matches(chain, k, element, wanted)) {
        result = Result::RestartFromLaterSibling;
      } else if (k == 0) {
        result = Result::Matched;
      } else {
        const Combinator combinator = chain.combinator_before(k);
        if (std::optional<E> next = step(combinator, element)) {
          stack.push_back({k, *next});
          element = std::move(*next);
          --k;
          continue;
        }
        result = is_sibling(combinator) ? Result::RestartFromDescendant : Result::NotMatchedGlobally;
      }
      // Hand the result back to the combinators on the stack until one tries a further element.
      for (;;) {
        if (stack.empty()) return result;
        Pending& top = stack.back();
        const Combinator combinator = chain.combinator_before(top.position);
        if (result == Result::Matched || result == Result::NotMatchedGlobally ||
            combinator == Combinator::NextSibling) {
          stack.pop_back();
          continue;
        }
        if (combinator == Combinator::Child) {
          stack.pop_back();
          result = Result::RestartFromDescendant;
          continue;
        }
        if (combinator == Combinator::LaterSibling && result == Result::RestartFromDescendant) {
          stack.pop_back();
          continue;
        }
        std::optional<E> next = step(combinator, top.candidate);
        if (!next) {
          stack.pop_back();
          result = is_sibling(combinator) ? Result::RestartFromDescendant : Result::NotMatchedGlobally;
          continue;
        }
        top.candidate = *next;
        element = std::move(*next);
        k = top.position - 1;
        break;
      }
    }
  }

  // `wanted` is set only for the subject compound in pseudo-element mode.
  bool compound_matches(const CompoundSelector& compound, const E& element, const PseudoElement* wanted) {
    bool seen_pseudo_element = false;
    for (const SimpleSelector& part : compound.parts) {
      if (const auto* pseudo = std::get_if<PseudoElement>(&part)) {
        if (wanted == nullptr) {
          if (!element.matches_pseudo_element(*pseudo)) return false;
        } else if (*pseudo != *wanted) {
          return false;
        }
        seen_pseudo_element = true;
        continue;
      }
      // In pseudo-element mode nothing may follow the pseudo-element.
      if (wanted != nullptr && seen_pseudo_element) return false;
      if (!simple_matches(part, element)) return false;
    }
    return wanted == nullptr || seen_pseudo_element;
  }

  bool simple_matches(const SimpleSelector& part, const E& element) {
    return std::visit([&](const auto& selector) { return matches(selector, element); }, part);
  }

  bool matches(const TypeSelector& selector, const E& element) { return element.local_name_is(selector.name); }
  bool matches(const UniversalSelector&, const E&) { return true; }
  bool matches(const IdSelector& selector, const E& element) { return element.has_id(selector.name); }
  bool matches(const ClassSelector& selector, const E& element) { return element.has_class(selector.name); }
  bool matches(const AttributeSelector& selector, const E& element) { return element.attribute_matches(selector); }
  bool matches(const PseudoClass& pseudo, const E& element) { return element.matches_pseudo_class(pseudo); }
  bool matches(const PseudoElement& pseudo, const E& element) { return element.matches_pseudo_element(pseudo); }
  bool matches(const HostSelector&, const E&) { return false; }
  bool matches(const PartSelector&, const E&) { return false; }
  bool matches(const SlottedSelector& selector, const E& element) { return list_matches(selector.compound, element); }

  // :lang(): the element's language is the "lang" attribute of the element or of its nearest ancestor that has
  // one; the range matches it as the standard's extended filtering does for the ranges pages write: "en"
  // matches "en" and "en-US" ignoring case, "*" any non-empty language, "*-CH" any language with that subtag
  // after its first. An element with no language matches no range.
  static bool matches(const LangSelector& selector, const E& element) {
    const auto has_lang = attribute_test("lang", AttributeOperator::Exists, {});
    std::optional<E> at = element;
    while (at && !at->attribute_matches(has_lang)) at = at->parent_element();
    if (!at) return false;
    const auto test = [&](AttributeOperator op, std::string_view value) {
      return at->attribute_matches(attribute_test("lang", op, value));
    };
    const std::string_view range = selector.range;
    if (range == "*") return !test(AttributeOperator::Equals, "");
    if (range.size() > 2 && range.starts_with("*-")) {
      const std::string inner = std::string(range.substr(1)) + "-";
      return test(AttributeOperator::Suffix, range.substr(1)) || test(AttributeOperator::Substring, inner);
    }
    return test(AttributeOperator::DashMatch, range);
  }

  // :dir(): the directionality of the nearest element (the element itself first) whose "dir" attribute is "ltr",
  // "rtl" or "auto", left to right when there is none. "auto" is resolved by the element when it can read its
  // text (`auto_direction_is_rtl()`, HTML's first strong character rule); otherwise it counts as left to right.
  static bool matches(const DirSelector& selector, const E& element) {
    const auto rtl = attribute_test("dir", AttributeOperator::Equals, "rtl");
    const auto ltr = attribute_test("dir", AttributeOperator::Equals, "ltr");
    const auto automatic = attribute_test("dir", AttributeOperator::Equals, "auto");
    std::string_view direction = "ltr";
    for (std::optional<E> at = element; at; at = at->parent_element()) {
      if (at->attribute_matches(rtl)) {
        direction = "rtl";
        break;
      }
      if (at->attribute_matches(automatic)) {
        if constexpr (requires(const E& e) {
                        { e.auto_direction_is_rtl() } -> std::same_as<bool>;
                      }) {
          if (at->auto_direction_is_rtl()) direction = "rtl";
        }
        break;
      }
      if (at->attribute_matches(ltr)) break;
    }
    return selector.direction == direction;
  }

  static AttributeSelector attribute_test(std::string_view name, AttributeOperator op, std::string_view value) {
    return AttributeSelector{std::nullopt, std::string(name), op, std::string(value), AttributeCase::Insensitive};
  }

  bool matches(const TreePseudoClass& pseudo, const E& element) {
    switch (pseudo) {
      case TreePseudoClass::Root:
        return element.is_root();
      case TreePseudoClass::Scope:
        return scope_ ? element.identity() == *scope_ : element.is_root();
      case TreePseudoClass::Empty:
        return element.is_empty();
      case TreePseudoClass::FirstChild:
        return !element.previous_sibling_element();
      case TreePseudoClass::LastChild:
        return !element.next_sibling_element();
      case TreePseudoClass::OnlyChild:
        return !element.previous_sibling_element() && !element.next_sibling_element();
      case TreePseudoClass::FirstOfType:
        return !neighbour_of_type(element, false);
      case TreePseudoClass::LastOfType:
        return !neighbour_of_type(element, true);
      case TreePseudoClass::OnlyOfType:
        return !neighbour_of_type(element, false) && !neighbour_of_type(element, true);
      case TreePseudoClass::Host:
        return false;
    }
    return false;
  }

  bool matches(const LogicalSelector& selector, const E& element) {
    switch (selector.kind) {
      case LogicalKind::Is:
      case LogicalKind::Where:
        return list_matches(selector.list, element);
      case LogicalKind::Not:
        return !list_matches(selector.list, element);
      case LogicalKind::Has:
        for (const ComplexSelector& relative : selector.list.selectors) {
          if (relative_matches(relative, element)) return true;
        }
        return false;
    }
    return false;
  }

  bool matches(const NthSelector& nth, const E& element) {
    if (nth.of && !list_matches(*nth.of, element)) return false;
    return nth_index_matches(nth.a, nth.b, nth_index(nth, element));
  }

  static bool neighbour_of_type(const E& element, bool later) {
    for (std::optional<E> s = later ? element.next_sibling_element() : element.previous_sibling_element(); s;
         s = later ? s->next_sibling_element() : s->previous_sibling_element()) {
      if (s->same_type(element)) return true;
    }
    return false;
  }

  // ---- :nth-child() counting ----

  struct NthKey {
    std::uint64_t element;
    const void* filter;  // the "of S" list, or null
    NthKind kind;
    friend bool operator==(const NthKey&, const NthKey&) = default;
  };
  struct NthKeyHash {
    std::size_t operator()(const NthKey& key) const {
      std::size_t h = std::hash<std::uint64_t>{}(key.element);
      h ^= std::hash<const void*>{}(key.filter) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      return h ^ (static_cast<std::size_t>(key.kind) << 1);
    }
  };

  // Whether a sibling counts for this :nth-*() (it has the element's type, or matches "of S").
  bool counts(const NthSelector& nth, const E& sibling, const E& element) {
    switch (nth.kind) {
      case NthKind::OfType:
      case NthKind::LastOfType:
        return sibling.same_type(element);
      case NthKind::Child:
      case NthKind::LastChild:
        return !nth.of || list_matches(*nth.of, sibling);
    }
    return false;
  }

  // The element's 1-based position among the counted siblings, from the start or (the "last" forms) from
  // the end. Positions found are kept for the rest of the test; a count stops at the first sibling whose
  // position is known.
  std::int64_t nth_index(const NthSelector& nth, const E& element) {
    const bool from_end = nth.kind == NthKind::LastChild || nth.kind == NthKind::LastOfType;
    const void* filter = nth.of ? static_cast<const void*>(&*nth.of) : nullptr;
    const NthKey key{element.identity(), filter, nth.kind};
    if (const auto found = nth_cache_.find(key); found != nth_cache_.end()) return found->second;
    std::int64_t index = 1;
    for (std::optional<E> s = from_end ? element.next_sibling_element() : element.previous_sibling_element(); s;
         s = from_end ? s->next_sibling_element() : s->previous_sibling_element()) {
      if (!counts(nth, *s, element)) continue;
      if (const auto found = nth_cache_.find(NthKey{s->identity(), filter, nth.kind}); found != nth_cache_.end()) {
        index += found->second;
        break;
      }
      ++index;
    }
    nth_cache_.emplace(key, index);
    return index;
  }

  // ---- :has() ----

  // The next element after `current` in a pre-order walk of the subtree of `root`, the root excluded.
  static std::optional<E> next_in_subtree(const E& current, std::uint64_t root) {
    if (std::optional<E> child = current.first_child_element()) return child;
    E at = current;
    while (at.identity() != root) {
      if (std::optional<E> sibling = at.next_sibling_element()) return sibling;
      std::optional<E> parent = at.parent_element();
      if (!parent) return std::nullopt;
      at = std::move(*parent);
    }
    return std::nullopt;
  }

  // Whether some element related to `anchor` as the relative selector says matches it.
  bool relative_matches(const ComplexSelector& relative, const E& anchor) {
    const Combinator leading = relative.leading.value_or(Combinator::Descendant);
    const Chain chain{relative.compounds, relative.combinators, anchor.identity(), leading};
    bool reaches_down = !is_sibling(leading);
    for (const Combinator c : relative.combinators) reaches_down = reaches_down || !is_sibling(c);
    auto test = [&](const E& candidate) { return match_complex(chain, candidate, nullptr) == Result::Matched; };
    // Each tried element heads a subtree to search when the selector can reach below it.
    auto test_subtree = [&](const E& top) {
      if (test(top)) return true;
      if (!reaches_down) return false;
      for (std::optional<E> d = next_in_subtree(top, top.identity()); d; d = next_in_subtree(*d, top.identity())) {
        if (test(*d)) return true;
      }
      return false;
    };
    if (!is_sibling(leading)) {
      for (std::optional<E> d = next_in_subtree(anchor, anchor.identity()); d;
           d = next_in_subtree(*d, anchor.identity())) {
        if (test(*d)) return true;
      }
      return false;
    }
    for (std::optional<E> s = anchor.next_sibling_element(); s; s = s->next_sibling_element()) {
      if (test_subtree(*s)) return true;
    }
    return false;
  }

  std::optional<std::uint64_t> scope_;
  std::unordered_map<NthKey, std::int64_t, NthKeyHash> nth_cache_;
};

// Whether any selector of the list matches the element, in a fresh matching context.
template <SelectorElement E>
[[nodiscard]] bool selector_list_matches(const SelectorList& list, const E& element) {
  SelectorMatcher<E> matcher;
  return matcher.list_matches(list, element);
}

}  // namespace morva::css
