/*
 * Turns media query text into a MediaCondition, tests it against a MediaEnvironment and writes it
 * back as text. parse_media_query_list runs one QueryParser per query over a shared token stream;
 * the parser builds expression trees, and flatten folds a tree of plain "and" features into flat
 * fields where it can. Evaluation and text output both recurse the same way: a condition with an
 * expression hands over to its tree, whose leaves come back to the flat fields. The environment is
 * built by media_environment_snapshot from this thread's pointer registry and the process-wide
 * colour scheme, so devices must be registered or assumed before the snapshot that should show
 * them.
 */
#include "morva-web/style/sheet/media_query.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <functional>
#include <limits>
#include <utility>

#include "morva-base/shared_cell.h"
#include "morva-css/syntax/token_stream.h"

namespace morva::web {
namespace {

using css::Token;
using css::TokenKind;
using css::TokenStream;

// ---------------------------------------------------------------------------------------------------------
// Combining and evaluating.

// The condition's own fields, without its expression, as a tree leaf.
MediaExpression fields_leaf(const MediaCondition& condition) {
  MediaCondition copy = condition;
  // A leaf holds no expression of its own; collect_and_leaves refuses to fold a leaf that does.
  copy.expression.reset();
  return MediaExpression::leaf(std::move(copy));
}

// Returns a copy in either case, so the result can go into a new tree while `condition` itself is
// being changed.
MediaExpression as_tree(const MediaCondition& condition) {
  return condition.expression ? *condition.expression : fields_leaf(condition);
}

// Bounds intersect: a lower bound only rises, an upper bound only falls.
void raise_lower(std::optional<float>& bound, float value) { bound = bound ? std::max(*bound, value) : value; }
// An unset bound takes the value as it is. A maximum of 800 met by 600 becomes 600, and met by
// 1000 stays 800. A minimum that ends up above the maximum needs no special case: no width
// satisfies both, so evaluate_fields gives false.
void lower_upper(std::optional<float>& bound, float value) { bound = bound ? std::min(*bound, value) : value; }

// An unset side states no requirement, so only two set and different values conflict.
template <typename T>
bool conflicts(const std::optional<T>& a, const std::optional<T>& b) {
  return a && b && *a != *b;
}

// Covers the fields that hold one exact value. Bounds are left out because two of them can be
// intersected. A new preference field has to be handled here as well as in evaluate_fields,
// combine_with, is_trivial and fields_text; left out here, combine_with would silently keep one of
// two contradicting values.
bool preferences_conflict(const MediaCondition& a, const MediaCondition& b) {
  return conflicts(a.orientation, b.orientation) || conflicts(a.color_scheme, b.color_scheme) ||
         conflicts(a.reduced_motion, b.reduced_motion) || conflicts(a.hover, b.hover) ||
         conflicts(a.pointer, b.pointer) || conflicts(a.any_hover, b.any_hover) ||
         conflicts(a.any_pointer, b.any_pointer);
}

// Keeps a value already set without comparing it, so it gives a correct "and" only for fields that
// preferences_conflict has found compatible.
template <typename T>
void take_unset(std::optional<T>& own, const std::optional<T>& outer) {
  if (!own) own = outer;
}

// Looks at the flat fields only and ignores `expression`; MediaCondition::evaluate decides which
// of the two applies. Unset fields are skipped, so a default condition reaches the final true.
bool evaluate_fields(const MediaCondition& c, const MediaEnvironment& e) {
  if (c.media_type == MediaType::Other) return false;
  const float width = e.viewport_width;
  const float height = e.viewport_height;
  // Bounds are inclusive: a min-width of 600 holds at 600 and fails at 599.5. Only a strict
  // violation rejects.
  if ((c.min_width && *c.min_width > width) || (c.max_width && *c.max_width < width)) return false;
  if ((c.min_height && *c.min_height > height) || (c.max_height && *c.max_height < height)) return false;
  if (c.orientation) {
    // A square viewport counts as portrait: 500 by 500 matches "orientation: portrait" and fails
    // "landscape".
    const bool portrait = width <= height;
    if (portrait != (*c.orientation == Orientation::Portrait)) return false;
  }
  if (c.color_scheme && *c.color_scheme != e.color_scheme) return false;
  if (c.reduced_motion && *c.reduced_motion != e.reduced_motion) return false;
  if (c.hover && *c.hover != e.hover) return false;
  if (c.pointer && *c.pointer != e.pointer) return false;
  // The environment keeps a plain bool for any-hover, so the keyword is turned into one first:
  // "any-hover: none" requires that no device hovers.
  if (c.any_hover && (*c.any_hover == HoverCapability::Hover) != e.any_hover) return false;
  // This check returns directly from its cases, so it must stay the last one; a field tested after
  // it would be skipped whenever any_pointer is set. Fine and coarse are independent flags, and
  // none means that neither is present.
  if (c.any_pointer) {
    switch (*c.any_pointer) {
      case PointerAccuracy::Fine: return e.any_pointer_fine;
      case PointerAccuracy::Coarse: return e.any_pointer_coarse;
      case PointerAccuracy::None: return !e.any_pointer_fine && !e.any_pointer_coarse;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Parsing.

// A tree with its depth, so that no query builds a tree deeper than the tokenizer's block limit allows.
struct Parsed {
  MediaExpression tree;
  // A single leaf counts as 1. Each join level and each negation adds one.
  std::size_t depth = 1;
};

// Operands joined pairwise, halves first: the result evaluates like the left fold, left to right, but a
// long chain of "and" or "or" grows the tree only by the logarithm of its length.
Parsed join_balanced(MediaExpression::Kind kind, std::vector<Parsed>& items, std::size_t first, std::size_t count) {
  // Moves the operand out, so `items` is used up by the call. The halves never overlap, so each
  // operand is moved once. `count` must be at least 1: with 0 the left half would again be 0 and
  // the recursion would not end.
  if (count == 1) return std::move(items[first]);
  // The left half takes the odd operand. Five leaves split into 3 and 2, then the 3 into 2 and 1,
  // for a depth of 4 where a left fold gives 5; a thousand leaves reach depth 11.
  const std::size_t left_count = (count + 1) / 2;
  Parsed left = join_balanced(kind, items, first, left_count);
  Parsed right = join_balanced(kind, items, first + left_count, count - left_count);
  const std::size_t depth = std::max(left.depth, right.depth) + 1;
  return {MediaExpression::both(kind, std::move(left.tree), std::move(right.tree)), depth};
}

// Needs at least one item. The callers fill their lists in do-while loops that either add an item
// or give up, so the list is never empty here.
Parsed join(MediaExpression::Kind kind, std::vector<Parsed> items) {
  return join_balanced(kind, items, 0, items.size());
}

// Starts from the default condition, so every field that `set` leaves alone states no requirement.
MediaCondition condition_with(const std::function<void(MediaCondition&)>& set) {
  MediaCondition condition;
  set(condition);
  return condition;
}

// A length of a media feature: px, em or rem (16 px each), or a unitless zero. A length beyond the float range
// is clamped to it, as CSS clamps out-of-range values: an infinity would be written back as "inf", which no
// query reads.
std::optional<float> feature_length(const Token& token) {
  if (token.is(TokenKind::Dimension)) {
    // The scaling and the clamp are done in double, before the cast: converting a double outside
    // the float range to float is undefined behaviour.
    constexpr double kLargest = std::numeric_limits<float>::max();
    double pixels = token.number;
    // With the fixed factor of 16, "40em" becomes 640 pixels, whatever font size the page uses.
    if (base::equals_ignoring_ascii_case(token.value, "em") || base::equals_ignoring_ascii_case(token.value, "rem")) {
      pixels *= 16.0;
    } else if (!base::equals_ignoring_ascii_case(token.value, "px")) {
      return std::nullopt;
    }
    return static_cast<float>(std::clamp(pixels, -kLargest, kLargest));
  }
  // Only zero may leave its unit out: "min-width: 0" parses, while "min-width: 600" gives nothing
  // and makes the query fail.
  if (token.is(TokenKind::Number) && token.number == 0.0) return 0.0f;
  return std::nullopt;
}

// The keyword among `names` (ASCII case ignored) that `token` spells, as its index.
std::optional<std::size_t> keyword_index(const Token& token, std::initializer_list<std::string_view> names) {
  if (!token.is(TokenKind::Ident)) return std::nullopt;
  std::size_t i = 0;
  for (const std::string_view name : names) {
    if (token.is_ident(name)) return i;
    ++i;
  }
  return std::nullopt;
}

// "name: value" with one value token.
std::optional<MediaCondition> plain_feature(const std::vector<Token>& tokens) {
  // Exactly three tokens are accepted, so a feature without a value, such as "(hover)", fails, and
  // so does one with anything after its value.
  if (tokens.size() != 3 || !tokens[0].is(TokenKind::Ident) || !tokens[1].is(TokenKind::Colon)) return std::nullopt;
  const Token& name = tokens[0];
  const Token& value = tokens[2];
  using Bound = std::optional<float> MediaCondition::*;
  // Each name is paired with a pointer to the member it sets, so the four bounds share one loop
  // body.
  const std::pair<std::string_view, Bound> bounds[] = {{"min-width", &MediaCondition::min_width},
                                                       {"max-width", &MediaCondition::max_width},
                                                       {"min-height", &MediaCondition::min_height},
                                                       {"max-height", &MediaCondition::max_height}};
  for (const auto& [bound_name, member] : bounds) {
    if (!name.is_ident(bound_name)) continue;
    const auto length = feature_length(value);
    // A known name with a bad value ends the search at once; no later branch could accept it.
    if (!length) return std::nullopt;
    return condition_with([&](MediaCondition& c) { c.*member = *length; });
  }
  if (name.is_ident("orientation")) {
    const auto i = keyword_index(value, {"landscape", "portrait"});
    if (!i) return std::nullopt;
    return condition_with([&](MediaCondition& c) { c.orientation = static_cast<Orientation>(*i); });
  }
  if (name.is_ident("prefers-color-scheme")) {
    const auto i = keyword_index(value, {"light", "dark"});
    if (!i) return std::nullopt;
    return condition_with([&](MediaCondition& c) { c.color_scheme = static_cast<ColorScheme>(*i); });
  }
  if (name.is_ident("prefers-reduced-motion")) {
    const auto i = keyword_index(value, {"no-preference", "reduce"});
    if (!i) return std::nullopt;
    return condition_with([&](MediaCondition& c) { c.reduced_motion = static_cast<ReducedMotion>(*i); });
  }
  if (name.is_ident("hover") || name.is_ident("any-hover")) {
    const auto i = keyword_index(value, {"none", "hover"});
    if (!i) return std::nullopt;
    // The plain and the "any-" form take the same keywords and differ only in the field they set:
    // the first asks about the primary device, the second about all devices.
    const bool any = name.is_ident("any-hover");
    return condition_with([&](MediaCondition& c) { (any ? c.any_hover : c.hover) = static_cast<HoverCapability>(*i); });
  }
  if (name.is_ident("pointer") || name.is_ident("any-pointer")) {
    const auto i = keyword_index(value, {"none", "coarse", "fine"});
    if (!i) return std::nullopt;
    const bool any = name.is_ident("any-pointer");
    return condition_with(
        [&](MediaCondition& c) { (any ? c.any_pointer : c.pointer) = static_cast<PointerAccuracy>(*i); });
  }
  return std::nullopt;
}

// A comparison operator of range syntax at `i`: "<", ">", "<=" or ">="; advances past it.
enum class Comparison : std::uint8_t { Less, Greater };
// `i` moves only when an operator is found: by one for "<" and by two for "<=", which arrives as
// two delimiter tokens. Callers compare the new `i` with the position they expect, and so detect
// stray tokens.
std::optional<Comparison> comparison_at(const std::vector<Token>& tokens, std::size_t& i) {
  if (i >= tokens.size()) return std::nullopt;
  std::optional<Comparison> op;
  if (tokens[i].is_delim('<')) op = Comparison::Less;
  if (tokens[i].is_delim('>')) op = Comparison::Greater;
  if (!op) return std::nullopt;
  ++i;
  if (i < tokens.size() && tokens[i].is_delim('=')) ++i;  // strict and non-strict bounds are both inclusive
  return op;
}

// Range syntax for `name` ("width" or "height"): "L < N", "N >= L", "L <= N <= L" and the like.
std::optional<MediaCondition> range_feature(const std::vector<Token>& tokens, std::string_view name) {
  // The token count stands for "not found", since no token has that index.
  std::size_t at = tokens.size();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].is_ident(name)) continue;
    if (at != tokens.size()) return std::nullopt;  // named twice
    at = i;
  }
  if (at == tokens.size() || tokens.size() == 1) return std::nullopt;
  std::optional<float> lower;
  std::optional<float> upper;
  // For "400px <= width <= 800px" the name is token 3. The operator at token 1 takes two tokens
  // and leaves `i` at 3, equal to `at`, so nothing stands between operator and name. "Less" with
  // the length on the left makes 400 the lower bound.
  if (at > 0) {  // L op N
    std::size_t i = 1;
    const auto length = feature_length(tokens[0]);
    const auto op = comparison_at(tokens, i);
    if (!length || !op || i != at) return std::nullopt;
    if (*op == Comparison::Less) {
      raise_lower(lower, *length);
    } else {
      lower_upper(upper, *length);
    }
  }
  // Here the name stands on the left, so the directions swap: "Less" gives an upper bound. In the
  // example above the operator starts at token 4 and leaves `i` at 6, the last of seven tokens,
  // and 800 becomes the maximum.
  if (at + 1 < tokens.size()) {  // N op L
    std::size_t i = at + 1;
    const auto op = comparison_at(tokens, i);
    if (!op || i + 1 != tokens.size()) return std::nullopt;
    const auto length = feature_length(tokens[i]);
    if (!length) return std::nullopt;
    if (*op == Comparison::Greater) {
      raise_lower(lower, *length);
    } else {
      lower_upper(upper, *length);
    }
  }
  MediaCondition condition;
  if (name == "width") {
    condition.min_width = lower;
    condition.max_width = upper;
  } else {
    condition.min_height = lower;
    condition.max_height = upper;
  }
  return condition;
}

// The inside of a parenthesised feature, white space dropped. Nested blocks fail it.
std::optional<MediaCondition> feature(TokenStream& in) {
  std::vector<Token> tokens;
  bool range = false;
  for (Token token = in.next(); !token.is(TokenKind::EndOfInput); token = in.next()) {
    if (token.opens_block()) return std::nullopt;
    // A comparison sign anywhere selects range syntax; without one the text must have the "name:
    // value" form.
    range = range || token.is_delim('<') || token.is_delim('>');
    tokens.push_back(token);
  }
  if (!range) return plain_feature(tokens);
  // The height attempt also runs when the width attempt failed on a text that does name width.
  // That is harmless, because the height form then fails on the same tokens.
  if (auto width = range_feature(tokens, "width")) return width;
  return range_feature(tokens, "height");
}

class QueryParser {
 public:
  // Keeps a reference, so the stream must outlive the parser.
  explicit QueryParser(TokenStream& stream) : stream_(stream) {}

  // query: ["only"] ["not"] and-chain ("or" and-chain)*. A "not" followed by "(" belongs to the first
  // item instead ("not (a) and (b)" negates (a) only).
  std::optional<Parsed> query() {
    // "only" is consumed and leaves no mark on the result: "only screen" and "screen" parse alike.
    if (stream_.peek().is_ident("only")) (void)stream_.next();
    bool negate = false;
    if (stream_.peek().is_ident("not")) {
      // Telling the two uses of "not" apart takes the token after it, so the position is saved and
      // restored when the "not" belongs to the first item. In "not screen and (hover: none)" the
      // word is consumed here and negates the whole chain.
      const TokenStream::State before = stream_.state();
      (void)stream_.next();
      const Token after = stream_.peek();
      negate = !after.is(TokenKind::EndOfInput) && !after.is(TokenKind::Comma) && !after.is(TokenKind::OpenParen);
      if (!negate) stream_.reset(before);
    }
    std::vector<Parsed> chains;
    do {
      auto chain = and_chain();
      if (!chain) return std::nullopt;
      chains.push_back(std::move(*chain));
    } while (take_keyword("or"));
    // "and" binds tighter than "or": "(a) and (b) or (c)" collects two chains and becomes
    // Or(And(a, b), c). A single chain passes through join unchanged.
    Parsed result = join(MediaExpression::Kind::Or, std::move(chains));
    if (negate) result = {MediaExpression::negate(std::move(result.tree)), result.depth + 1};
    // The nesting counter alone does not bound the tree, because one pair of parentheses holding
    // both "and" and "or" adds a level for each of them. Hence this second check on the finished
    // depth.
    if (result.depth > css::kMaxNesting) return std::nullopt;
    return result;
  }

 private:
  // Consumes the keyword only when it is there, so a false result leaves the stream where it was.
  bool take_keyword(std::string_view keyword) {
    if (!stream_.peek().is_ident(keyword)) return false;
    (void)stream_.next();
    return true;
  }

  std::optional<Parsed> and_chain() {
    std::vector<Parsed> items;
    do {
      auto item = in_parens();
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    } while (take_keyword("and"));
    return join(MediaExpression::Kind::And, std::move(items));
  }

  // "not" item, "(" query or feature ")", or a media type.
  std::optional<Parsed> in_parens() {
    // Counts "not" as well as parentheses. A run such as "not not not" opens no block, so a limit
    // on blocks would not stop its recursion. The work is done in in_parens_item so that the
    // counter goes down again on each of its many return paths, and siblings in a chain do not add
    // up.
    if (nesting_ >= css::kMaxNesting) return std::nullopt;
    ++nesting_;
    auto result = in_parens_item();
    --nesting_;
    return result;
  }

  std::optional<Parsed> in_parens_item() {
    const Token token = stream_.next();
    if (token.is_ident("not")) {
      auto inner = in_parens();
      if (!inner) return std::nullopt;
      return Parsed{MediaExpression::negate(std::move(inner->tree)), inner->depth + 1};
    }
    if (token.is(TokenKind::OpenParen)) {
      // The lambda mixes `in` with query(), which reads through stream_, so both have to be the
      // same stream, limited to this block while the lambda runs.
      return stream_.parse_nested_block([&](TokenStream& in) -> std::optional<Parsed> {
        std::optional<Parsed> inner;
        if (inside_is_query(in)) {
          inner = query();
          // query() stops at the first token it cannot use; anything left before the closing
          // parenthesis makes the whole block fail.
          if (!in.at_end()) return std::nullopt;
        } else if (auto leaf = feature(in)) {
          inner = Parsed{MediaExpression::leaf(std::move(*leaf)), 1};
        }
        // The tokenizer closes blocks left open at the end of the text; a query does not.
        in.skip_whitespace();
        // In a closed block the ")" still lies ahead, so the position is below the text's size.
        // For "(min-width: 600px" it has reached the end, and the query fails.
        if (in.state().position >= in.input().size()) return std::nullopt;
        return inner;
      });
    }
    if (token.is(TokenKind::Ident)) {
      MediaCondition leaf;
      if (token.is_ident("all")) {
        leaf.media_type = MediaType::All;
      } else if (token.is_ident("screen")) {
        leaf.media_type = MediaType::Screen;
      } else {
        // An unknown type is still a valid query, kept as a leaf that evaluates to false. "not
        // print" therefore parses and matches, which a parse failure would not allow.
        leaf.media_type = MediaType::Other;
      }
      return Parsed{MediaExpression::leaf(std::move(leaf)), 1};
    }
    return std::nullopt;
  }

  // A parenthesised text is a whole query when it starts with "(" or "not", or holds "and" or "or" at its
  // own level; otherwise it is one feature.
  static bool inside_is_query(TokenStream& in) {
    const TokenStream::State start = in.state();
    const Token first = in.next();
    bool query = first.is(TokenKind::OpenParen) || first.is_ident("not");
    for (Token token = first; !query && !token.is(TokenKind::EndOfInput); token = in.next()) {
      query = token.is_ident("and") || token.is_ident("or");
    }
    in.reset(start);
    return query;
  }

  TokenStream& stream_;
  std::size_t nesting_ = 0;
};

// Only And nodes over leaves: the leaves, left to right.
bool collect_and_leaves(const MediaExpression& tree, std::vector<const MediaCondition*>& leaves) {
  switch (tree.kind) {
    case MediaExpression::Kind::Condition:
      if (tree.condition.expression) return false;
      leaves.push_back(&tree.condition);
      return true;
    case MediaExpression::Kind::And:
      return collect_and_leaves(tree.operands[0], leaves) && collect_and_leaves(tree.operands[1], leaves);
    default:
      return false;
  }
}

// A query's tree as a condition: an "and" of plain features folds into one flat condition.
MediaCondition flatten(MediaExpression tree) {
  std::vector<const MediaCondition*> leaves;
  if (collect_and_leaves(tree, leaves)) {
    MediaCondition flat = *leaves.front();
    for (std::size_t i = 1; i < leaves.size(); ++i) {
      // Each further leaf is the inner condition and the result so far the outer one. "(min-width:
      // 400px) and (min-width: 600px)" ends with a minimum of 600. If two leaves contradict each
      // other, as with "hover: none" and "hover: hover", combine_with switches to an expression
      // and the result is no longer flat.
      MediaCondition next = *leaves[i];
      next.combine_with(flat);
      flat = std::move(next);
    }
    return flat;
  }
  MediaCondition condition;
  condition.expression = std::move(tree);
  return condition;
}

MediaCondition never_matches() {
  MediaCondition condition;
  condition.media_type = MediaType::Other;
  return condition;
}

// Skips the rest of a query that failed, up to its list's next top-level comma.
void skip_to_comma(TokenStream& stream) {
  for (Token token = stream.next(); !token.is(TokenKind::EndOfInput); token = stream.next()) {
    if (token.is(TokenKind::Comma)) {
      // The comma is given back because the loop in parse_media_query_list reads it to learn that
      // another query follows.
      stream.put_back();
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Writing.

void append_number(std::string& out, float value) {
  char buffer[32];
  // Without a format or precision, to_chars writes the shortest text that reads back as the same
  // float, independent of the locale: 600 gives "600", not "600.000000". 32 characters are ample
  // for that; on an error nothing is appended.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

void append_feature(std::string& out, std::string_view name, std::string_view value) {
  // The separator depends on `out` being non-empty, so a media type has to be written before the
  // first feature: "screen" then grows to "screen and (min-width: 600px)".
  if (!out.empty()) out += " and ";
  out += '(';
  out += name;
  out += ": ";
  out += value;
  out += ')';
}

void append_length(std::string& out, std::string_view name, const std::optional<float>& value) {
  if (!value) return;
  std::string text;
  append_number(text, *value);
  text += "px";
  append_feature(out, name, text);
}

std::string fields_text(const MediaCondition& c) {
  // A condition of an unknown type never matches, whatever its features. Its features are left out: in
  // "not all and (f)" the "not" negates the whole query, which would then match wherever (f) does not.
  if (c.media_type == MediaType::Other) return "not all";
  std::string out;
  if (c.media_type == MediaType::Screen) out = "screen";
  append_length(out, "min-width", c.min_width);
  append_length(out, "max-width", c.max_width);
  append_length(out, "min-height", c.min_height);
  append_length(out, "max-height", c.max_height);
  // Indexed by the enum values, so the order must follow HoverCapability and PointerAccuracy.
  constexpr std::string_view kHover[] = {"none", "hover"};
  constexpr std::string_view kPointer[] = {"none", "coarse", "fine"};
  if (c.orientation) append_feature(out, "orientation", c.orientation == Orientation::Portrait ? "portrait" : "landscape");
  if (c.color_scheme) append_feature(out, "prefers-color-scheme", c.color_scheme == ColorScheme::Dark ? "dark" : "light");
  if (c.reduced_motion) {
    append_feature(out, "prefers-reduced-motion", c.reduced_motion == ReducedMotion::Reduce ? "reduce" : "no-preference");
  }
  if (c.hover) append_feature(out, "hover", kHover[static_cast<int>(*c.hover)]);
  if (c.pointer) append_feature(out, "pointer", kPointer[static_cast<int>(*c.pointer)]);
  if (c.any_hover) append_feature(out, "any-hover", kHover[static_cast<int>(*c.any_hover)]);
  if (c.any_pointer) append_feature(out, "any-pointer", kPointer[static_cast<int>(*c.any_pointer)]);
  // MediaType::All is written only when nothing else was; with features present it is implied.
  return out.empty() ? "all" : out;
}

std::string tree_text(const MediaExpression& tree) {
  switch (tree.kind) {
    case MediaExpression::Kind::Condition: return media_condition_text(tree.condition);
    // Operands are always put in parentheses, so the text never depends on the precedence of
    // "and", "or" and "not". A leaf with one feature therefore shows doubled ones: "not ((hover:
    // none))".
    case MediaExpression::Kind::Not: return "not (" + tree_text(tree.operands[0]) + ")";
    case MediaExpression::Kind::And:
    case MediaExpression::Kind::Or: {
      const std::string_view op = tree.kind == MediaExpression::Kind::And ? " and " : " or ";
      return "(" + tree_text(tree.operands[0]) + ")" + std::string(op) + "(" + tree_text(tree.operands[1]) + ")";
    }
  }
  return {};
}

// ---------------------------------------------------------------------------------------------------------
// The pointer-device registry of this thread.

struct PointerRegistry {
  std::vector<PointerDevice> assumed_devices;
  std::vector<PointerDevice> seen_devices;

  // Picks one source and never mixes them: seen devices win over assumed ones, and a single
  // default device stands in when both lists are empty. The result thus holds at least one device,
  // which media_environment_snapshot relies on when it takes the front. The sort works on a copy
  // and is stable, so the stored lists keep registration order and equal accuracies stay in it.
  [[nodiscard]] EffectivePointerDevices effective() const {
    EffectivePointerDevices result;
    if (!seen_devices.empty()) {
      result = {seen_devices, PointerDeviceSource::Seen};
    } else if (!assumed_devices.empty()) {
      result = {assumed_devices, PointerDeviceSource::Assumed};
    } else {
      result = {{PointerDevice{}}, PointerDeviceSource::Default};
    }
    // Finest pointer first; PointerAccuracy counts up from none to fine.
    std::stable_sort(result.devices.begin(), result.devices.end(),
                     [](const PointerDevice& a, const PointerDevice& b) { return a.pointer > b.pointer; });
    return result;
  }
};

// Each thread gets its own registry, made on first use. Devices registered on one thread do not
// show in snapshots taken on another.
base::SharedCell<PointerRegistry>& pointer_registry() {
  thread_local base::SharedCell<PointerRegistry> registry = base::SharedCell<PointerRegistry>::make();
  return registry;
}

}  // namespace

// The node keeps its default kind, Condition, and has no operands.
MediaExpression MediaExpression::leaf(MediaCondition condition) {
  MediaExpression node;
  node.condition = std::move(condition);
  return node;
}

// Keeps the operands in reading order; `kind` has to be And or Or, as the other kinds do not use
// two operands.
MediaExpression MediaExpression::both(Kind kind, MediaExpression left, MediaExpression right) {
  MediaExpression node;
  node.kind = kind;
  node.operands.reserve(2);
  node.operands.push_back(std::move(left));
  node.operands.push_back(std::move(right));
  return node;
}

MediaExpression MediaExpression::negate(MediaExpression inner) {
  MediaExpression node;
  node.kind = Kind::Not;
  node.operands.push_back(std::move(inner));
  return node;
}

// Indexes `operands` without checking, so it relies on both() and negate() having filled in the
// right number. And and Or stop at the first operand that decides.
bool MediaExpression::evaluate(const MediaEnvironment& environment) const {
  switch (kind) {
    case Kind::Condition: return condition.evaluate(environment);
    case Kind::And: return operands[0].evaluate(environment) && operands[1].evaluate(environment);
    case Kind::Or: return operands[0].evaluate(environment) || operands[1].evaluate(environment);
    case Kind::Not: return !operands[0].evaluate(environment);
  }
  return false;
}

bool MediaCondition::evaluate(const MediaEnvironment& environment) const {
  if (expression) return expression->evaluate(environment);
  return evaluate_fields(*this, environment);
}

void MediaCondition::combine_with(const MediaCondition& outer) {
  if (expression || outer.expression || preferences_conflict(*this, outer)) {
    // Kept as a tree: an expression cannot be merged field by field, and two values of one preference
    // exclude each other (any-pointer fine and coarse can both hold, with two devices).
    MediaExpression inner_tree = as_tree(*this);
    // The result reads "this and outer". `inner_tree` is a copy of the present state, so assigning
    // `expression` does not destroy what the new tree is built from.
    expression = MediaExpression::both(MediaExpression::Kind::And, std::move(inner_tree), as_tree(outer));
  }
  // The stricter type wins: Other over Screen, and Screen over All. Once Other is in, no later
  // combination can take it out.
  if (media_type == MediaType::Other || outer.media_type == MediaType::Other) {
    media_type = MediaType::Other;
  } else if (media_type == MediaType::Screen || outer.media_type == MediaType::Screen) {
    media_type = MediaType::Screen;
  }
  if (outer.min_width) raise_lower(min_width, *outer.min_width);
  if (outer.max_width) lower_upper(max_width, *outer.max_width);
  if (outer.min_height) raise_lower(min_height, *outer.min_height);
  if (outer.max_height) lower_upper(max_height, *outer.max_height);
  take_unset(orientation, outer.orientation);
  take_unset(color_scheme, outer.color_scheme);
  take_unset(reduced_motion, outer.reduced_motion);
  take_unset(hover, outer.hover);
  take_unset(pointer, outer.pointer);
  take_unset(any_hover, outer.any_hover);
  take_unset(any_pointer, outer.any_pointer);
}

// Contradictory or harmless-looking bounds still count as requirements: a min-width of 0 makes the
// condition non-trivial.
bool MediaCondition::is_trivial() const {
  return !expression && media_type != MediaType::Other && !min_width && !max_width && !min_height && !max_height &&
         !orientation && !color_scheme && !reduced_motion && !hover && !pointer && !any_hover && !any_pointer;
}

MediaCondition parse_media_query_list(std::string_view text) {
  TokenStream stream(text);
  std::vector<Parsed> queries;
  do {
    QueryParser parser(stream);
    const TokenStream::State start = stream.state();
    auto query = parser.query();
    const Token after = stream.peek();
    // A query counts only if it ends at a comma or at the end of the text; trailing tokens, as in
    // "screen (hover: none)", make it fail.
    if (query && (after.is(TokenKind::Comma) || after.is(TokenKind::EndOfInput))) {
      queries.push_back(std::move(*query));
    } else {
      // A query that does not parse stands for "not all"; the others of the list still count.
      stream.reset(start);
      skip_to_comma(stream);
      queries.push_back({MediaExpression::leaf(never_matches()), 1});
    }
  } while (stream.next().is(TokenKind::Comma));

  if (queries.size() == 1) return flatten(std::move(queries.front().tree));
  std::vector<Parsed> trees;
  trees.reserve(queries.size());
  for (Parsed& query : queries) {
    // Flattening first turns an and-only query into one leaf where its features allow it, instead
    // of a tree of single features. as_tree then wraps it for the "or" that joins the list.
    trees.push_back({as_tree(flatten(std::move(query.tree))), query.depth});
  }
  MediaCondition list;
  list.expression = join(MediaExpression::Kind::Or, std::move(trees)).tree;
  return list;
}

// Calls itself through tree_text: an expression is written node by node, and each leaf comes back
// here to have its fields written.
std::string media_condition_text(const MediaCondition& condition) {
  if (condition.expression) return tree_text(*condition.expression);
  return fields_text(condition);
}

MediaEnvironment media_environment_snapshot(float viewport_width, float viewport_height) {
  const EffectivePointerDevices effective = pointer_registry().borrow()->effective();
  MediaEnvironment environment;
  environment.viewport_width = viewport_width;
  environment.viewport_height = viewport_height;
  // These three start as false because the loop ORs the devices in, and the struct's defaults for
  // hover and fine are true. With a lone coarse device that cannot hover, only any_pointer_coarse
  // ends up true.
  environment.any_hover = false;
  environment.any_pointer_fine = false;
  environment.any_pointer_coarse = false;
  for (const PointerDevice& device : effective.devices) {
    environment.any_hover = environment.any_hover || device.hover == HoverCapability::Hover;
    environment.any_pointer_fine = environment.any_pointer_fine || device.pointer == PointerAccuracy::Fine;
    environment.any_pointer_coarse = environment.any_pointer_coarse || device.pointer == PointerAccuracy::Coarse;
  }
  // The list is sorted finest first, so with a coarse and a fine device the fine one is primary,
  // whichever was registered first.
  environment.hover = effective.devices.front().hover;
  environment.pointer = effective.devices.front().pointer;
  environment.color_scheme = preferred_color_scheme();
  environment.reduced_motion = ReducedMotion::NoPreference;
  return environment;
}

namespace {
// Relaxed ordering is enough because the value stands alone: no other data is published through
// it.
std::atomic<ColorScheme> g_preferred_color_scheme{ColorScheme::Light};
}  // namespace

void set_preferred_color_scheme(ColorScheme scheme) { g_preferred_color_scheme.store(scheme, std::memory_order_relaxed); }
ColorScheme preferred_color_scheme() { return g_preferred_color_scheme.load(std::memory_order_relaxed); }

// Hands out a copy; devices registered later do not appear in it.
EffectivePointerDevices current_media_environment() { return pointer_registry().borrow()->effective(); }

bool register_pointer_device(HoverCapability hover, PointerAccuracy pointer) {
  auto registry = pointer_registry().borrow_mut();
  // Taken before the assumed devices are cleared, since the return value compares what callers saw
  // before with what they see now.
  const EffectivePointerDevices before = registry->effective();
  registry->assumed_devices.clear();
  const PointerDevice device{hover, pointer};
  // A device already seen is not added again, so repeated input from one device leaves the list as
  // it is.
  if (std::find(registry->seen_devices.begin(), registry->seen_devices.end(), device) == registry->seen_devices.end()) {
    registry->seen_devices.push_back(device);
  }
  // Compares the devices and not their source. If the first device seen is the same hovering, fine
  // one that stood in by default, the source turns to Seen but the result is false, as no
  // condition could evaluate differently.
  return registry->effective().devices != before.devices;
}

void assume_pointer_devices(std::vector<PointerDevice> devices) {
  auto registry = pointer_registry().borrow_mut();
  if (registry->seen_devices.empty()) registry->assumed_devices = std::move(devices);
}

}  // namespace morva::web
