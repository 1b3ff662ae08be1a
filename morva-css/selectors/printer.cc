/*
 * Walks a selector tree and appends its text to one string, which the public functions create and
 * the writers share by reference. A list writes its complex selectors, each of these writes its
 * compounds, and every simple selector goes through a visitor that calls back into the list writer
 * for nested arguments. Fixed spellings come from tables indexed by enumerator value, so a table
 * and its enumeration must keep the same order.
 */
#include "morva-css/selectors/printer.h"

#include <string_view>

#include "morva-css/syntax/serialize.h"

namespace morva::css {
namespace {

// Declared ahead because the visitor and the list writer call each other: the argument of :is() is
// itself a list.
void write_list(std::string& out, const SelectorList& list);
void write_selector(std::string& out, const ComplexSelector& selector);

constexpr std::string_view kTreePseudoNames[] = {":root",          ":empty",         ":first-child",
                                                 ":last-child",    ":only-child",    ":first-of-type",
                                                 ":last-of-type",  ":only-of-type",  ":scope",
                                                 ":host"};
// These entries carry the opening parenthesis; the visitor adds the closing one after the
// argument.
constexpr std::string_view kNthNames[] = {":nth-child(", ":nth-last-child(", ":nth-of-type(", ":nth-last-of-type("};
constexpr std::string_view kLogicalNames[] = {":is(", ":where(", ":not(", ":has("};
// The empty first entry belongs to Exists and is not written; it keeps Equals at index 1 and
// Substring at index 6.
constexpr std::string_view kAttributeOperators[] = {"", "=", "~=", "|=", "^=", "$=", "*="};
constexpr std::string_view kCombinators[] = {" ", " > ", " + ", " ~ "};

// An absent prefix writes nothing, while an empty one still writes the bar, so "|a" does not turn
// into "a". The "*" goes out raw because as an identifier it would be escaped.
void write_prefix(std::string& out, const NamespacePrefix& prefix) {
  if (!prefix) return;
  if (*prefix == "*") {
    out.push_back('*');
  } else {
    serialize_identifier(out, *prefix);
  }
  out.push_back('|');
}

// An+B as CSSOM writes it: "B" when A is 0, else "An" ("n", "-n") followed by "+B" or "-B" when B is not 0.
void write_an_plus_b(std::string& out, std::int32_t a, std::int32_t b) {
  if (a == 0) {
    out += std::to_string(b);
    return;
  }
  // A coefficient of 1 or -1 drops its digit: (2, 1) gives "2n+1", (-1, 3) gives "-n+3" and (1, 0)
  // gives "n".
  if (a == -1) {
    out.push_back('-');
  } else if (a != 1) {
    out += std::to_string(a);
  }
  out.push_back('n');
  // std::to_string supplies the minus of a negative B, so just the plus needs adding by hand.
  if (b > 0) out.push_back('+');
  if (b != 0) out += std::to_string(b);
}

// Has one overload for each alternative of SimpleSelector; std::visit does not compile when a new
// alternative is left without one.
struct SimpleWriter {
  std::string& out;

  void operator()(const TypeSelector& type) const {
    write_prefix(out, type.prefix);
    serialize_identifier(out, type.name);
  }
  void operator()(const UniversalSelector& universal) const {
    write_prefix(out, universal.prefix);
    out.push_back('*');
  }
  void operator()(const IdSelector& id) const {
    out.push_back('#');
    serialize_identifier(out, id.name);
  }
  void operator()(const ClassSelector& class_selector) const {
    out.push_back('.');
    serialize_identifier(out, class_selector.name);
  }
  void operator()(const AttributeSelector& attribute) const {
    out.push_back('[');
    write_prefix(out, attribute.prefix);
    serialize_identifier(out, attribute.name);
    // The value and the flag mean something only with an operator, so [a] skips both. A Default
    // flag adds no text.
    if (attribute.op != AttributeOperator::Exists) {
      out += kAttributeOperators[static_cast<std::size_t>(attribute.op)];
      serialize_string(out, attribute.value);
      if (attribute.case_flag == AttributeCase::Insensitive) out += " i";
      if (attribute.case_flag == AttributeCase::Sensitive) out += " s";
    }
    out.push_back(']');
  }
  void operator()(TreePseudoClass pseudo) const { out += kTreePseudoNames[static_cast<std::size_t>(pseudo)]; }
  void operator()(const NthSelector& nth) const {
    out += kNthNames[static_cast<std::size_t>(nth.kind)];
    write_an_plus_b(out, nth.a, nth.b);
    if (nth.of) {
      out += " of ";
      write_list(out, *nth.of);
    }
    out.push_back(')');
  }
  void operator()(const LogicalSelector& logical) const {
    out += kLogicalNames[static_cast<std::size_t>(logical.kind)];
    write_list(out, logical.list);
    out.push_back(')');
  }
  // The bare :host is a TreePseudoClass and takes its text from that table; this overload writes
  // the form with an argument.
  void operator()(const HostSelector& host) const {
    out += ":host(";
    write_list(out, host.compound);
    out.push_back(')');
  }
  void operator()(PseudoClass pseudo) const { out += serialized_pseudo_class(pseudo); }
  void operator()(PseudoElement pseudo) const { out += serialized_pseudo_element(pseudo); }
  void operator()(const SlottedSelector& slotted) const {
    out += "::slotted(";
    write_list(out, slotted.compound);
    out.push_back(')');
  }
  void operator()(const PartSelector& part) const {
    out += "::part(";
    for (std::size_t i = 0; i < part.names.size(); ++i) {
      if (i > 0) out.push_back(' ');
      serialize_identifier(out, part.names[i]);
    }
    out.push_back(')');
  }
  void operator()(const LangSelector& lang) const {
    out += ":lang(";
    serialize_identifier(out, lang.range);
    out.push_back(')');
  }
  void operator()(const DirSelector& dir) const {
    out += ":dir(";
    serialize_identifier(out, dir.direction);
    out.push_back(')');
  }
};

void write_selector(std::string& out, const ComplexSelector& selector) {
  // A leading descendant combinator is implied, so :has(a) prints without an extra blank; a
  // leading Child gives "> a".
  if (selector.leading && *selector.leading != Combinator::Descendant) {
    // " > " without its leading blank.
    out += kCombinators[static_cast<std::size_t>(*selector.leading)].substr(1);
  }
  for (std::size_t i = 0; i < selector.compounds.size(); ++i) {
    // Relies on there being one combinator fewer than compounds: the one before compound i is at i
    // - 1.
    if (i > 0) out += kCombinators[static_cast<std::size_t>(selector.combinators[i - 1])];
    for (const SimpleSelector& simple : selector.compounds[i].parts) std::visit(SimpleWriter{out}, simple);
  }
}

// An empty list adds nothing, so a forgiving :is() that lost all its selectors prints as ":is()".
void write_list(std::string& out, const SelectorList& list) {
  for (std::size_t i = 0; i < list.selectors.size(); ++i) {
    if (i > 0) out += ", ";
    write_selector(out, list.selectors[i]);
  }
}

}  // namespace

std::string serialize_selector_list(const SelectorList& list) {
  std::string out;
  write_list(out, list);
  return out;
}

std::string serialize_selector(const ComplexSelector& selector) {
  std::string out;
  write_selector(out, selector);
  return out;
}

}  // namespace morva::css
