/*
 * Turns the text of a CSS selector list into a SelectorList, or into an error that carries a
 * reason, by recursive descent over one token stream. Control passes from the list to a complex
 * selector, then to a compound selector and its parts; functional pseudo-classes such as :not()
 * come back to the list reader for the contents of their parentheses. The readers share one stream
 * position, so a reader that looks at a token it cannot use has to give it back before its caller
 * goes on. A ListContext handed down says what the current level accepts, and the first recorded
 * reason for a failure is the one reported.
 */
#include "morva-css/selectors/parser.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "morva-base/text.h"
#include "morva-css/syntax/token_stream.h"

namespace morva::css {
namespace {

// What a selector list at one level may hold.
struct ListContext {
  // When set, complex_selector() fills in the selector's leading combinator, so "> a" gives Child
  // and a plain "a" gives Descendant.
  bool relative = false;            // :has(): each selector may start with a combinator
  // The default suits parse_selector_list(); the code that builds a context for a nested list or
  // argument turns it off.
  bool allow_pseudo_element = true;  // only at the top level
  bool inside_has = false;          // :has() does not nest
};

// Maps a name, compared without regard to ASCII case, to the structural pseudo-class it stands
// for. The table serves only the form without parentheses: plain ":host" is found here, while
// ":host(...)" is read by functional_pseudo_class().
struct TreePseudoName {
  std::string_view name;
  TreePseudoClass pseudo;
};
constexpr TreePseudoName kTreePseudoNames[] = {
    {"root", TreePseudoClass::Root},
    {"empty", TreePseudoClass::Empty},
    {"first-child", TreePseudoClass::FirstChild},
    {"last-child", TreePseudoClass::LastChild},
    {"only-child", TreePseudoClass::OnlyChild},
    {"first-of-type", TreePseudoClass::FirstOfType},
    {"last-of-type", TreePseudoClass::LastOfType},
    {"only-of-type", TreePseudoClass::OnlyOfType},
    {"scope", TreePseudoClass::Scope},
    {"host", TreePseudoClass::Host},
};

struct NthName {
  std::string_view name;
  NthKind kind;
};
constexpr NthName kNthNames[] = {
    {"nth-child", NthKind::Child},
    {"nth-last-child", NthKind::LastChild},
    {"nth-of-type", NthKind::OfType},
    {"nth-last-of-type", NthKind::LastOfType},
};

// Maps the name of a pseudo-class that takes a selector list to its kind. The kind also decides in
// functional_pseudo_class() whether the list is forgiving and whether its selectors are relative.
struct LogicalName {
  std::string_view name;
  LogicalKind kind;
};
constexpr LogicalName kLogicalNames[] = {
    {"is", LogicalKind::Is}, {"where", LogicalKind::Where}, {"not", LogicalKind::Not}, {"has", LogicalKind::Has}};

// The pseudo-elements CSS 2 also allows with a single colon.
constexpr std::string_view kLegacyPseudoElements[] = {"before", "after", "first-line", "first-letter"};

bool is_legacy_pseudo_element(std::string_view name) {
  for (const std::string_view legacy : kLegacyPseudoElements) {
    if (base::equals_ignoring_ascii_case(name, legacy)) return true;
  }
  return false;
}

// The descendant combinator is missing here because it has no token of its own; complex_selector()
// infers it from white space between two compounds.
std::optional<Combinator> combinator_of(const Token& token) {
  if (token.is_delim('>')) return Combinator::Child;
  if (token.is_delim('+')) return Combinator::NextSibling;
  if (token.is_delim('~')) return Combinator::LaterSibling;
  return std::nullopt;
}

std::int32_t saturate(double value) {
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(value)) return 0;
  if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// Reads selectors from a token stream. Each reader either returns what it read or records why it failed;
// every block it enters is left again on both paths, so a caller can recover at its own level.
class SelectorParser {
 public:
  explicit SelectorParser(TokenStream& stream) : s_(stream) {}

  // Meant to be read after selector_list() has returned nullopt.
  const std::string& error() const { return error_; }

  // The selectors from here to the end of the current level (the input or the enclosing block).
  std::optional<SelectorList> selector_list(const ListContext& context, bool forgiving) {
    // With `forgiving` false one bad selector fails the whole list. With it true bad selectors are
    // dropped, and the list may come back empty and still count as success, as for ":is()".
    SelectorList list;
    // Kept so that a selector dropped from a forgiving list leaves no trace. fail_with() keeps the
    // first message, so without this ":is(%, a)::foo" would be reported as "expected a selector"
    // instead of "unknown pseudo-element".
    const std::string error_before = error_;
    while (true) {
      std::optional<ComplexSelector> selector = complex_selector(context);
      if (selector) {
        // complex_selector() succeeds only in front of a comma or the end of the level and has put
        // that token back, so it is read here to choose between another round and the end.
        const Token after = s_.next();
        if (after.is(TokenKind::EndOfInput)) {
          list.selectors.push_back(std::move(*selector));
          break;
        }
        if (after.is(TokenKind::Comma)) {
          list.selectors.push_back(std::move(*selector));
          // A comma demands another selector: the strict list "a," goes round once more, finds no
          // compound and fails.
          continue;
        }
        fail_with("unexpected token after a selector");
      }
      if (!forgiving) return std::nullopt;
      // A forgiving list drops the invalid selector: pass over everything up to the next comma.
      error_ = error_before;
      if (!skip_to_next_selector()) break;
    }
    if (list.selectors.empty() && !forgiving) {
      fail_with("empty selector list");
      return std::nullopt;
    }
    return list;
  }

 private:
  // Passes over the tokens of a failed selector; true when a comma follows, false at the end of the level.
  bool skip_to_next_selector() {
    while (true) {
      const Token token = s_.next();
      if (token.is(TokenKind::EndOfInput)) return false;
      if (token.is(TokenKind::Comma)) return true;
    }
  }

  // Reads compounds joined by combinators. On success there is one combinator fewer than there are
  // compounds: "a > b c" gives three compounds with Child and Descendant between them. The
  // combinator in front of a relative selector is kept apart in `leading`.
  std::optional<ComplexSelector> complex_selector(const ListContext& context) {
    ComplexSelector selector;
    s_.skip_whitespace();
    if (context.relative) {
      // Leading white space is already skipped, so this is the first real token: either a
      // combinator or the start of the first compound, which must then be put back.
      const Token first = s_.next_including_whitespace();
      if (const auto combinator = combinator_of(first)) {
        selector.leading = *combinator;
        s_.skip_whitespace();
      } else {
        selector.leading = Combinator::Descendant;
        s_.put_back();
      }
    }
    while (true) {
      bool ends_with_pseudo_element = false;
      std::optional<CompoundSelector> compound = compound_selector(context, &ends_with_pseudo_element);
      if (!compound) return std::nullopt;
      selector.compounds.push_back(std::move(*compound));

      // What follows: the end of this selector, or a combinator and the next compound.
      bool blank = false;
      // White space has to be seen here rather than skipped, because it may itself be the
      // combinator: "a b" is a descendant selector, while in "a > b" and "a " the blank means
      // nothing.
      Token token = s_.next_including_whitespace();
      while (token.is(TokenKind::Whitespace)) {
        blank = true;
        token = s_.next_including_whitespace();
      }
      if (token.is(TokenKind::EndOfInput) || token.is(TokenKind::Comma)) {
        // selector_list() looks at this token itself, so it must not be consumed here.
        s_.put_back();
        return selector;
      }
      Combinator combinator = Combinator::Descendant;
      if (const auto written = combinator_of(token)) {
        combinator = *written;
        s_.skip_whitespace();
      } else if (blank) {
        // The token after the blank already belongs to the next compound, such as the "b" in "a
        // b".
        s_.put_back();
      } else {
        // Reached when two things touch without a combinator, as in "[x]b", where the type
        // selector comes too late to join the compound.
        fail_with("unexpected token in a selector");
        return std::nullopt;
      }
      // Checked only once something is known to follow, so "a::before" and "a::before " pass and
      // "a::before b" fails.
      if (ends_with_pseudo_element) {
        fail_with("a pseudo-element must end its selector");
        return std::nullopt;
      }
      selector.combinators.push_back(combinator);
    }
  }

  // A compound selector; `*ends_with_pseudo_element` tells whether it holds a pseudo-element.
  std::optional<CompoundSelector> compound_selector(const ListContext& context, bool* ends_with_pseudo_element) {
    // Parts are stored in source order, with the type or universal selector first if there is one.
    // The output flag is written only on success.
    CompoundSelector compound;
    if (!type_or_universal(compound)) return std::nullopt;
    bool after_pseudo_element = false;
    while (true) {
      // A blank ends the compound, so white space must show up as a token: ".a .b" is two
      // compounds and ".a.b" is one.
      const Token token = s_.next_including_whitespace();
      if (token.is(TokenKind::Colon)) {
        // The local flag lives through the whole loop: once pseudo() has set it, later rounds
        // accept only a limited set of pseudo-classes.
        if (!pseudo(compound, context, &after_pseudo_element)) return std::nullopt;
        continue;
      }
      const bool subclass = token.is(TokenKind::Hash) || token.is_delim('.') || token.is(TokenKind::OpenSquare);
      if (subclass && after_pseudo_element) {
        fail_with("only user-action pseudo-classes may follow a pseudo-element");
        return std::nullopt;
      }
      if (token.is(TokenKind::Hash)) {
        // The tokenizer also makes hash tokens of text that is not an identifier. "#123" is such a
        // token and is refused here.
        if (token.hash_type != HashType::Id) {
          fail_with("an id selector must be an identifier");
          return std::nullopt;
        }
        compound.parts.emplace_back(IdSelector{std::string(token.value)});
      } else if (token.is_delim('.')) {
        const Token name = s_.next_including_whitespace();
        if (!name.is(TokenKind::Ident)) {
          fail_with("a class selector must be an identifier");
          return std::nullopt;
        }
        compound.parts.emplace_back(ClassSelector{std::string(name.value)});
      } else if (token.is(TokenKind::OpenSquare)) {
        std::optional<AttributeSelector> attribute =
            s_.parse_nested_block([&](TokenStream&) { return attribute_selector(); });
        if (!attribute) {
          fail_with("invalid attribute selector");
          return std::nullopt;
        }
        compound.parts.emplace_back(std::move(*attribute));
      } else {
        // The token belongs to complex_selector(), which needs it to tell a combinator, a comma, a
        // blank and the end apart.
        s_.put_back();
        break;
      }
    }
    // type_or_universal() succeeds without adding anything when there is no type selector, so
    // emptiness is caught here. This is what rejects "", "a >" and ":not()".
    if (compound.parts.empty()) {
      fail_with("expected a selector");
      return std::nullopt;
    }
    *ends_with_pseudo_element = after_pseudo_element;
    return compound;
  }

  // An optional type or universal selector, with its namespace prefix. False only on a malformed one.
  bool type_or_universal(CompoundSelector& compound) {
    // Three forms of prefix are kept apart: no "|" leaves it unset, "|a" makes it an empty string,
    // and "ns|a" or "*|a" stores the text before the bar.
    const TokenStream::State start = s_.state();
    const Token first = s_.next_including_whitespace();
    NamespacePrefix prefix;
    Token name = first;
    if (first.is(TokenKind::Ident) || first.is_delim('*')) {
      // "ns|name" and "*|name": a "|" right after the first token makes it a prefix.
      const TokenStream::State after_first = s_.state();
      if (s_.next_including_whitespace().is_delim('|')) {
        prefix = first.is_delim('*') ? std::string("*") : std::string(first.value);
        name = s_.next_including_whitespace();
      } else {
        // No bar followed, so the first token was the name itself; the token after it is given
        // back, be it a blank or the start of the next part.
        s_.reset(after_first);
      }
    } else if (first.is_delim('|')) {
      prefix = std::string();
      name = s_.next_including_whitespace();
    } else {
      // Nothing here is a type selector, as in ".a" or ":hover". That is no failure, so the stream
      // is restored and true is returned.
      s_.reset(start);
      return true;
    }
    if (name.is(TokenKind::Ident)) {
      compound.parts.emplace_back(TypeSelector{std::move(prefix), std::string(name.value)});
    } else if (name.is_delim('*')) {
      compound.parts.emplace_back(UniversalSelector{std::move(prefix)});
    } else {
      fail_with("expected a type or universal selector after a namespace prefix");
      return false;
    }
    return true;
  }

  // Inside "[ ]": [prefix|]name [operator value [i|s]].
  std::optional<AttributeSelector> attribute_selector() {
    // Returns nullopt without a reason of its own; compound_selector() supplies the message. White
    // space is allowed around the name, operator, value and flag, but not around the "|" of a
    // prefix.
    AttributeSelector attribute;
    Token token = s_.next();
    if (token.is_delim('|')) {
      attribute.prefix = std::string();
      token = s_.next_including_whitespace();
    } else if (token.is_delim('*')) {
      if (!s_.next_including_whitespace().is_delim('|')) return std::nullopt;
      attribute.prefix = std::string("*");
      token = s_.next_including_whitespace();
    } else if (token.is(TokenKind::Ident)) {
      const TokenStream::State after_name = s_.state();
      const Token bar = s_.next_including_whitespace();
      // Without a bar `local` is a default token, which must not count as an identifier, so that
      // the branch below restores the stream to just after the name.
      const Token local = bar.is_delim('|') ? s_.next_including_whitespace() : Token{};
      if (local.is(TokenKind::Ident)) {
        attribute.prefix = std::string(token.value);
        token = local;
      } else {
        // In "[a=b]" the token read as a possible bar is the operator, and it has to be read again
        // below.
        s_.reset(after_name);
      }
    }
    if (!token.is(TokenKind::Ident)) return std::nullopt;
    attribute.name = std::string(token.value);

    const Token op = s_.next();
    switch (op.kind) {
      // "[name]" alone tests for presence, so `op` keeps its default.
      case TokenKind::EndOfInput: return attribute;
      case TokenKind::IncludeMatch: attribute.op = AttributeOperator::Includes; break;
      case TokenKind::DashMatch: attribute.op = AttributeOperator::DashMatch; break;
      case TokenKind::PrefixMatch: attribute.op = AttributeOperator::Prefix; break;
      case TokenKind::SuffixMatch: attribute.op = AttributeOperator::Suffix; break;
      case TokenKind::SubstringMatch: attribute.op = AttributeOperator::Substring; break;
      default:
        if (!op.is_delim('=')) return std::nullopt;
        attribute.op = AttributeOperator::Equals;
    }
    const Token value = s_.next();
    if (!value.is(TokenKind::Ident) && !value.is(TokenKind::String)) return std::nullopt;
    attribute.value = std::string(value.value);
    const Token flag = s_.next();
    if (flag.is(TokenKind::EndOfInput)) return attribute;
    if (flag.is_ident("i")) {
      attribute.case_flag = AttributeCase::Insensitive;
    } else if (flag.is_ident("s")) {
      attribute.case_flag = AttributeCase::Sensitive;
    } else {
      return std::nullopt;
    }
    // Nothing may follow the flag: "[a=b i x]" is refused.
    if (!s_.next().is(TokenKind::EndOfInput)) return std::nullopt;
    return attribute;
  }

  // After a ":": a pseudo-class, or after "::" a pseudo-element.
  bool pseudo(CompoundSelector& compound, const ListContext& context, bool* after_pseudo_element) {
    // White space is not skipped, so ": hover" and ":: before" fail.
    Token token = s_.next_including_whitespace();
    const bool element_syntax = token.is(TokenKind::Colon);
    if (element_syntax) token = s_.next_including_whitespace();
    if (!token.is(TokenKind::Ident) && !token.is(TokenKind::Function)) {
      return fail_with("expected a pseudo-class or pseudo-element name");
    }
    const std::string_view name = token.value;
    const bool functional = token.is(TokenKind::Function);

    // A single colon reaches this branch only for the four old names without parentheses, so
    // ":before" and "::before" give the same part and obey the same limits, for instance inside
    // :not().
    if (element_syntax || (!functional && is_legacy_pseudo_element(name))) {
      if (!context.allow_pseudo_element) return fail_with("a pseudo-element is not allowed here");
      if (*after_pseudo_element) return fail_with("a pseudo-element may not follow another");
      *after_pseudo_element = true;
      if (!functional) {
        const auto element = pseudo_element_from_name(name);
        if (!element) return fail_with("unknown pseudo-element");
        compound.parts.emplace_back(*element);
        return true;
      }
      if (base::equals_ignoring_ascii_case(name, "slotted")) {
        auto argument = s_.parse_nested_block([&](TokenStream&) { return compound_argument(); });
        if (!argument) return fail_with("invalid ::slotted() argument");
        compound.parts.emplace_back(SlottedSelector{std::move(*argument)});
        return true;
      }
      if (base::equals_ignoring_ascii_case(name, "part")) {
        auto names = s_.parse_nested_block([&](TokenStream&) { return part_names(); });
        if (!names) return fail_with("invalid ::part() argument");
        compound.parts.emplace_back(PartSelector{std::move(*names)});
        return true;
      }
      return fail_with("unknown pseudo-element");
    }

    if (*after_pseudo_element) {
      // After a pseudo-element only the engine's own state pseudo-classes are allowed; :root is one of
      // them there.
      std::optional<PseudoClass> pseudo_class;
      // Functional forms leave this unset and fail below, so "::before:not(a)" is refused. The
      // tree table is not consulted here.
      if (!functional) pseudo_class = pseudo_class_from_name(name);
      if (!pseudo_class || !allowed_after_pseudo_element(*pseudo_class)) {
        return fail_with("only user-action pseudo-classes may follow a pseudo-element");
      }
      compound.parts.emplace_back(*pseudo_class);
      return true;
    }
    if (!functional) {
      // The tree table is tried first, so a name known to both lookups becomes a TreePseudoClass
      // here but a PseudoClass after a pseudo-element.
      for (const TreePseudoName& tree : kTreePseudoNames) {
        if (base::equals_ignoring_ascii_case(name, tree.name)) {
          compound.parts.emplace_back(tree.pseudo);
          return true;
        }
      }
      const auto pseudo_class = pseudo_class_from_name(name);
      if (!pseudo_class) return fail_with("unknown pseudo-class");
      compound.parts.emplace_back(*pseudo_class);
      return true;
    }
    return functional_pseudo_class(compound, context, name);
  }

  bool functional_pseudo_class(CompoundSelector& compound, const ListContext& context, std::string_view name) {
    for (const LogicalName& logical : kLogicalNames) {
      if (!base::equals_ignoring_ascii_case(name, logical.name)) continue;
      // Inside a forgiving list this refusal only drops the selector: ":has(:is(:has(a)))" parses
      // with an empty :is(), while ":has(:not(:has(a)))" fails as a whole.
      if (logical.kind == LogicalKind::Has && context.inside_has) return fail_with(":has() may not nest");
      ListContext inner;
      inner.allow_pseudo_element = false;
      inner.relative = logical.kind == LogicalKind::Has;
      // Inherited as well as set, so that a :has() is still noticed when :is(), :where(), :not()
      // or an nth selector list stands in between. `relative` is not inherited: in ":has(:is(>
      // a))" the inner selector is invalid.
      inner.inside_has = context.inside_has || logical.kind == LogicalKind::Has;
      const bool forgiving = logical.kind == LogicalKind::Is || logical.kind == LogicalKind::Where;
      auto list = s_.parse_nested_block([&](TokenStream&) { return selector_list(inner, forgiving); });
      // If a reader inside the list already gave a reason, that one stays: ":not(:foo)" reports
      // "unknown pseudo-class".
      if (!list) return fail_with("invalid selector list in a functional pseudo-class");
      compound.parts.emplace_back(LogicalSelector{logical.kind, std::move(*list)});
      return true;
    }
    for (const NthName& nth : kNthNames) {
      if (!base::equals_ignoring_ascii_case(name, nth.name)) continue;
      ListContext inner;
      inner.allow_pseudo_element = false;
      inner.inside_has = context.inside_has;
      // Only the two child forms accept "of <selectors>"; the of-type forms must end after An+B.
      const bool takes_of = nth.kind == NthKind::Child || nth.kind == NthKind::LastChild;
      auto selector = s_.parse_nested_block([&](TokenStream&) { return nth_argument(nth.kind, takes_of, inner); });
      if (!selector) return fail_with("invalid An+B argument");
      compound.parts.emplace_back(std::move(*selector));
      return true;
    }
    if (base::equals_ignoring_ascii_case(name, "host")) {
      auto argument = s_.parse_nested_block([&](TokenStream&) { return compound_argument(); });
      if (!argument) return fail_with("invalid :host() argument");
      compound.parts.emplace_back(HostSelector{std::move(*argument)});
      return true;
    }
    // :lang() and :dir() take one identifier each (the list and string forms of :lang() are not read, as
    // browsers do not read them).
    const bool lang = base::equals_ignoring_ascii_case(name, "lang");
    if (lang || base::equals_ignoring_ascii_case(name, "dir")) {
      auto argument = s_.parse_nested_block([&](TokenStream&) -> std::optional<std::string> {
        const Token ident = s_.next();
        if (!ident.is(TokenKind::Ident) || !s_.next().is(TokenKind::EndOfInput)) return std::nullopt;
        return std::string(ident.value);
      });
      if (!argument) return fail_with(lang ? "invalid :lang() argument" : "invalid :dir() argument");
      if (lang) {
        compound.parts.emplace_back(LangSelector{std::move(*argument)});
      } else {
        // Stored in lower case, so "RTL" and "rtl" give the same selector; the :lang() argument
        // keeps its spelling.
        compound.parts.emplace_back(DirSelector{base::ascii_lowercase(*argument)});
      }
      return true;
    }
    return fail_with("unknown functional pseudo-class");
  }

  // The argument of :host() and ::slotted(): exactly one compound selector without pseudo-elements.
  std::optional<SelectorList> compound_argument() {
    // compound_selector() does not skip leading white space, so ":host( .a )" needs this. Trailing
    // white space is passed over by the next() that looks for the end.
    s_.skip_whitespace();
    ListContext inner;
    inner.allow_pseudo_element = false;
    bool pseudo_element = false;
    std::optional<CompoundSelector> compound = compound_selector(inner, &pseudo_element);
    // Anything after the compound fails the argument, so both ".a .b" and ".a, .b" are refused.
    if (!compound || !s_.next().is(TokenKind::EndOfInput)) return std::nullopt;
    ComplexSelector selector;
    selector.compounds.push_back(std::move(*compound));
    SelectorList list;
    list.selectors.push_back(std::move(selector));
    return list;
  }

  std::optional<std::vector<std::string>> part_names() {
    // next() skips white space, so "::part(a b)" gives two names. A comma is no identifier and
    // fails, and so does an empty argument.
    std::vector<std::string> names;
    while (true) {
      const Token token = s_.next();
      if (token.is(TokenKind::EndOfInput)) break;
      if (!token.is(TokenKind::Ident)) return std::nullopt;
      names.emplace_back(token.value);
    }
    if (names.empty()) return std::nullopt;
    return names;
  }

  std::optional<NthSelector> nth_argument(NthKind kind, bool takes_of, const ListContext& inner) {
    NthSelector nth;
    nth.kind = kind;
    if (!an_plus_b(nth)) return std::nullopt;
    const Token after = s_.next();
    if (after.is(TokenKind::EndOfInput)) return nth;
    if (!takes_of || !after.is_ident("of")) return std::nullopt;
    // White space after "of" is required: "2n+1 of .a" is read and "2n+1 of.a" is not. The list
    // that follows is strict, so one bad selector or no selector fails the whole argument.
    if (!s_.next_including_whitespace().is(TokenKind::Whitespace)) return std::nullopt;
    auto of = selector_list(inner, false);
    if (!of) return std::nullopt;
    nth.of = std::move(*of);
    return nth;
  }

  // The An+B microsyntax of CSS Syntax Level 3, from the tokens of the current level. Leaves the stream
  // after the last token that belongs to it.
  bool an_plus_b(NthSelector& nth) {
    // The tokenizer splits the same notation in several ways: "2n+1" is a dimension and a signed
    // number, "2n-1" is a single dimension with the unit "n-1", and "-n+3" is an identifier and a
    // signed number. The branches below follow these splits.
    const Token first = s_.next();
    auto integer = [](const Token& t) { return t.number_type == NumberType::Integer; };
    if (first.is_ident("odd")) {
      nth.a = 2;
      nth.b = 1;
      return true;
    }
    if (first.is_ident("even")) {
      nth.a = 2;
      nth.b = 0;
      return true;
    }
    if (first.is(TokenKind::Number)) {
      if (!integer(first)) return false;
      nth.b = saturate(first.number);
      return true;
    }
    // The "n" part: a dimension "<A>n…", an identifier "n…" or "-n…", or "+" then an identifier "n…".
    std::string_view rest;  // the text after the "n"
    if (first.is(TokenKind::Dimension)) {
      if (!integer(first) || first.value.empty() || base::ascii_lower(first.value[0]) != 'n') return false;
      nth.a = saturate(first.number);
      rest = first.value.substr(1);
    } else {
      std::string_view ident;
      if (first.is(TokenKind::Ident)) {
        ident = first.value;
      } else if (first.is_delim('+')) {
        // The "+" must touch the "n", so "+ n" is refused.
        const Token next = s_.next_including_whitespace();
        if (!next.is(TokenKind::Ident)) return false;
        ident = next.value;
        // "+-n" would carry two signs.
        if (!ident.empty() && ident[0] == '-') return false;
      } else {
        return false;
      }
      nth.a = 1;
      // An identifier holds no digits before the "n", so the factor is 1 or -1: "-n+3" gives a =
      // -1 and b = 3.
      if (!ident.empty() && ident[0] == '-') {
        nth.a = -1;
        ident.remove_prefix(1);
      }
      if (ident.empty() || base::ascii_lower(ident[0]) != 'n') return false;
      rest = ident.substr(1);
    }
    // "n-<digits>": B is written into the same token.
    if (rest.size() > 1 && rest[0] == '-') {
      double b = 0;
      for (const char c : rest.substr(1)) {
        if (!base::is_ascii_digit(c)) return false;
        // Summed as a double, so a long run of digits cannot overflow an integer; saturate()
        // clamps the result.
        b = b * 10 + (c - '0');
      }
      // Negated before clamping, so that "n-2147483648" reaches the lowest int32 exactly.
      nth.b = saturate(-b);
      return true;
    }
    if (rest == "-") {
      // "n- 3": the sign stands alone and an unsigned integer follows.
      const Token number = s_.next();
      if (!number.is(TokenKind::Number) || !integer(number) || has_sign(number)) return false;
      nth.b = saturate(-number.number);
      return true;
    }
    // Catches units and identifiers such as "nth" or "n3", where other text directly follows the
    // "n".
    if (!rest.empty()) return false;
    // "n", then nothing, a signed integer, or "+"/"-" and an unsigned integer.
    const TokenStream::State after_n = s_.state();
    const Token next = s_.next();
    if (next.is(TokenKind::Number) && integer(next) && has_sign(next)) {
      nth.b = saturate(next.number);
      return true;
    }
    if (next.is_delim('+') || next.is_delim('-')) {
      const Token number = s_.next();
      // The sign was already read on its own, so "2n + 1" is accepted and "2n + +1" is not.
      if (!number.is(TokenKind::Number) || !integer(number) || has_sign(number)) return false;
      nth.b = saturate(next.is_delim('-') ? -number.number : number.number);
      return true;
    }
    // The token is not part of An+B. It may be the "of" or the end, which nth_argument() checks
    // next; for "2n 1" it is the unsigned 1, which that check refuses.
    s_.reset(after_n);
    nth.b = 0;
    return true;
  }

  // Looks at the written text because the value cannot tell "+1" from "1", and An+B treats them
  // differently: "n +1" is valid and "n 1" is not.
  static bool has_sign(const Token& number) {
    return !number.representation.empty() && (number.representation[0] == '+' || number.representation[0] == '-');
  }

  bool fail_with(std::string_view why) {
    // Inner readers fail first, so keeping the first message keeps the most specific one.
    // Returning false lets bool readers fail in one statement.
    if (error_.empty()) error_ = why;
    return false;
  }

  // Borrowed, so the stream must outlive the parser.
  TokenStream& s_;
  std::string error_;
};

}  // namespace

base::Result<SelectorList> parse_selector_list(std::string_view text) {
  TokenStream stream(text);
  SelectorParser parser(stream);
  // The top level is strict, is not relative and allows pseudo-elements, so a single invalid
  // selector rejects the whole text.
  std::optional<SelectorList> list = parser.selector_list(ListContext{}, false);
  if (!list) {
    return base::fail("invalid selector " + base::debug_quoted(text) + ": " +
                      (parser.error().empty() ? std::string("syntax error") : parser.error()));
  }
  return std::move(*list);
}

}  // namespace morva::css
