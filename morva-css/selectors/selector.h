// The syntax tree of a selector list (CSS Selectors Level 4) with the engine's own pseudo-classes and
// pseudo-elements. Names are kept as written, escapes decoded; whoever compares them decides about case
// (type and attribute names ignore ASCII case, ids and classes do not). Trees are values: copies are deep.
//
// Selectors nest through :is(), :where(), :not(), :has(), :nth-child(… of S), :host() and ::slotted();
// the parser refuses anything nested deeper than the tokenizer's block limit (kMaxNesting), so code that
// walks a tree may recurse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "morva-css/selectors/pseudo.h"

namespace morva::css {

struct ComplexSelector;

// Selectors separated by commas; never empty once parsed, except the argument of a forgiving :is() or
// :where() whose every selector was invalid.
struct SelectorList {
  std::vector<ComplexSelector> selectors;
  friend bool operator==(const SelectorList&, const SelectorList&);
};

// A namespace prefix as written before "|": a name, "*" for any namespace, empty for no namespace.
// Matching ignores namespaces; the prefix is kept so the printer can write it back.
using NamespacePrefix = std::optional<std::string>;

struct TypeSelector {
  NamespacePrefix prefix;
  std::string name;
  friend bool operator==(const TypeSelector&, const TypeSelector&) = default;
};

struct UniversalSelector {
  NamespacePrefix prefix;
  friend bool operator==(const UniversalSelector&, const UniversalSelector&) = default;
};

struct IdSelector {
  std::string name;
  friend bool operator==(const IdSelector&, const IdSelector&) = default;
};

struct ClassSelector {
  std::string name;
  friend bool operator==(const ClassSelector&, const ClassSelector&) = default;
};

// [name], [name=v], [name~=v], [name|=v], [name^=v], [name$=v], [name*=v].
enum class AttributeOperator : std::uint8_t { Exists, Equals, Includes, DashMatch, Prefix, Suffix, Substring };
// The flag after the value: none, "i" (ignore ASCII case) or "s" (compare exactly).
enum class AttributeCase : std::uint8_t { Default, Insensitive, Sensitive };

struct AttributeSelector {
  NamespacePrefix prefix;
  std::string name;
  AttributeOperator op = AttributeOperator::Exists;
  std::string value;
  AttributeCase case_flag = AttributeCase::Default;
  friend bool operator==(const AttributeSelector&, const AttributeSelector&) = default;
};

// The pseudo-classes the generic matcher decides from the tree alone.
enum class TreePseudoClass : std::uint8_t {
  Root, Empty, FirstChild, LastChild, OnlyChild, FirstOfType, LastOfType, OnlyOfType, Scope, Host
};

// :nth-child(An+B [of S]), :nth-last-child(), :nth-of-type(), :nth-last-of-type().
enum class NthKind : std::uint8_t { Child, LastChild, OfType, LastOfType };
struct NthSelector {
  NthKind kind = NthKind::Child;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::optional<SelectorList> of;  // only for Child and LastChild
  friend bool operator==(const NthSelector&, const NthSelector&) = default;
};

// :is(), :where(), :not(), :has(). The selectors of :has() are relative: each may start with a combinator.
enum class LogicalKind : std::uint8_t { Is, Where, Not, Has };
struct LogicalSelector {
  LogicalKind kind = LogicalKind::Is;
  SelectorList list;
  friend bool operator==(const LogicalSelector&, const LogicalSelector&) = default;
};

// :host(compound) and ::slotted(compound): the argument is one compound selector, held as a list of one
// selector of one compound.
struct HostSelector {
  SelectorList compound;
  friend bool operator==(const HostSelector&, const HostSelector&) = default;
};
struct SlottedSelector {
  SelectorList compound;
  friend bool operator==(const SlottedSelector&, const SlottedSelector&) = default;
};
// ::part(name …).
struct PartSelector {
  std::vector<std::string> names;
  friend bool operator==(const PartSelector&, const PartSelector&) = default;
};

// :lang(range): the language range as written, one identifier ("en", "de-CH", or with an escaped wildcard
// "*-CH").
struct LangSelector {
  std::string range;
  friend bool operator==(const LangSelector&, const LangSelector&) = default;
};
// :dir(ltr) and :dir(rtl); any other identifier is valid and matches nothing. Kept as written, lower-cased.
struct DirSelector {
  std::string direction;
  friend bool operator==(const DirSelector&, const DirSelector&) = default;
};

using SimpleSelector = std::variant<TypeSelector, UniversalSelector, IdSelector, ClassSelector, AttributeSelector,
                                    TreePseudoClass, NthSelector, LogicalSelector, HostSelector, PseudoClass,
                                    PseudoElement, SlottedSelector, PartSelector, LangSelector, DirSelector>;

// Simple selectors with no combinator between them, in written order: a type or universal selector first
// when there is one, and pseudo-elements (with the pseudo-classes that follow them) last.
struct CompoundSelector {
  std::vector<SimpleSelector> parts;
  friend bool operator==(const CompoundSelector&, const CompoundSelector&) = default;
};

enum class Combinator : std::uint8_t { Descendant, Child, NextSibling, LaterSibling };

// Compounds joined by combinators, left to right: `combinators[i]` stands between `compounds[i]` and
// `compounds[i + 1]`. A relative selector (inside :has()) also carries the combinator written before its
// first compound; a descendant one written without any.
struct ComplexSelector {
  std::optional<Combinator> leading;
  std::vector<CompoundSelector> compounds;
  std::vector<Combinator> combinators;
  friend bool operator==(const ComplexSelector&, const ComplexSelector&) = default;
};

inline bool operator==(const SelectorList& a, const SelectorList& b) { return a.selectors == b.selectors; }

}  // namespace morva::css
