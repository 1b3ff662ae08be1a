/*
 * Turns one style rule with nested blocks into plain CssRule records.
 * parse_nested_conditional_rules cuts a body into declaration text and nested items; flatten hands
 * the declarations to add_style_rule, then recurses into the items with a resolved selector or a
 * combined media condition. The whole recursion shares one ExpansionBudget, and when that is used
 * up the recursion unwinds while the rules already admitted stay. Item texts are views, so the
 * body text has to outlive them.
 */
#include "morva-web/style/sheet/nesting.h"

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-css/syntax/split.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-css/syntax/tokenizer.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// The nested block's item, by its prelude; nothing for an at-rule that nesting does not keep.
std::optional<NestedItem> classify(std::string_view prelude, std::string_view block) {
  // The 6 is the length of "@media". Of the grouping blocks only this one keeps its condition,
  // which flatten parses later.
  if (prelude.starts_with("@media")) return NestedMedia{trim_white_space(prelude.substr(6)), block};
  if (prelude.starts_with("@supports") || prelude.starts_with("@container") || prelude.starts_with("@layer")) {
    return NestedGroup{block};
  }
  // This test has to follow the kept at-rules, because it would match them too.
  if (prelude.starts_with("@")) return std::nullopt;
  return NestedRule{prelude, block};
}

// From just after an opening "{" (tokens read from `tokenizer`), the offset of its matching "}", or nothing
// when the text ends first.
std::optional<std::size_t> matching_close(std::string_view text, css::Tokenizer& tokenizer) {
  // The opening brace is already consumed, so the count starts at 1: over "a { } }" it goes 1, 2,
  // 1, 0 and the last brace is the match. The caller's tokenizer is left just past that brace,
  // ready to go on. `text` must be the text it reads, since offsets are taken against it.
  std::size_t depth = 1;
  while (true) {
    const css::Token token = tokenizer.next();
    if (token.is(css::TokenKind::EndOfInput)) return std::nullopt;
    if (token.is(css::TokenKind::OpenCurly)) ++depth;
    if (token.is(css::TokenKind::CloseCurly) && --depth == 0) return css::source_offset(text, token);
  }
}

// The positions of the "&" delimiters of a selector (escaped ones, and those in strings, are not delimiters).
std::vector<std::size_t> nesting_marks(std::string_view selector) {
  // Offsets come out ascending, which the piecewise copy in resolve_selectors relies on; "&.b &"
  // gives 0 and 4.
  std::vector<std::size_t> marks;
  css::Tokenizer tokenizer(selector);
  while (true) {
    const css::Token token = tokenizer.next();
    if (token.is(css::TokenKind::EndOfInput)) break;
    if (token.is_delim('&')) marks.push_back(css::source_offset(selector, token));
  }
  return marks;
}

// What one top-level rule may still flatten to.
class ExpansionBudget {
 public:
  ExpansionBudget(std::string_view selector, std::size_t first_rule) : selector_(selector), first_rule_(first_rule) {}

  [[nodiscard]] bool exhausted() const { return exhausted_; }

  // Drops the rules beyond the cap; false once the budget is used up.
  bool admit_rules(std::vector<CssRule>& rules) {
    // The list may already hold rules of earlier items, so counting starts at first_rule_: with
    // first_rule_ 10 and the cap of 4096, a list of 4107 rules is one over and is cut back to
    // 4106.
    if (rules.size() - first_rule_ <= kMaxFlattenedRules) return true;
    rules.resize(first_rule_ + kMaxFlattenedRules);
    exhaust();
    return false;
  }

  // Counts `bytes` more of resolved selector text; false once the budget is used up.
  bool admit_selector_bytes(std::size_t bytes) {
    // The total runs over the whole flattening, not over one nested list. Reaching the cap exactly
    // is still accepted.
    selector_bytes_ += bytes;
    if (selector_bytes_ <= kMaxFlattenedSelectorBytes) return true;
    exhaust();
    return false;
  }

 private:
  void exhaust() {
    // The flag is never cleared, so the warning is written once however often the limit is hit.
    if (exhausted_) return;
    exhausted_ = true;
    spdlog::logger& log = base::logger(kStylesheetParseLogger);
    if (log.should_log(spdlog::level::warn)) {
      log.warn("CSS rule dropped: nesting expansion limit selector={}", base::debug_quoted(selector_));
    }
  }

  // A view of the top-level selector, kept for the warning; its text must outlive the budget.
  std::string_view selector_;
  std::size_t first_rule_;
  std::size_t selector_bytes_ = 0;
  bool exhausted_ = false;
};

// resolve_nested_selectors, stopping when the budget runs out.
std::vector<std::string> resolve_selectors(std::string_view parent, std::string_view nested,
                                           ExpansionBudget* budget) {
  std::vector<std::string> resolved;
  const std::vector<std::string_view> parents = split_selector_list(parent);
  const std::vector<std::string_view> children = split_selector_list(nested);
  std::vector<std::vector<std::size_t>> child_marks;
  child_marks.reserve(children.size());
  // The marks depend on the nested selector alone, so they are found once instead of again for
  // every parent.
  for (const std::string_view child : children) child_marks.push_back(nesting_marks(child));
  for (const std::string_view parent_part : parents) {
    for (std::size_t c = 0; c < children.size(); ++c) {
      const std::string_view child = children[c];
      const std::vector<std::size_t>& marks = child_marks[c];
      std::string text;
      if (marks.empty()) {
        text.reserve(parent_part.size() + 1 + child.size());
        text.append(parent_part).append(" ").append(child);
      } else {
        text.reserve(child.size() + marks.size() * parent_part.size());
        std::size_t copied = 0;
        // Copies the text between marks and puts the parent in place of each "&". With parent "p"
        // and child "&.b &" the pieces are "p", ".b " and "p", giving "p.b p"; the text after the
        // last mark follows below.
        for (const std::size_t mark : marks) {
          text.append(child.substr(copied, mark - copied)).append(parent_part);
          copied = mark + 1;
        }
        text.append(child.substr(copied));
      }
      // The text that crosses the cap is left out. The shortened list adds no rules, because
      // flatten returns at once on an exhausted budget.
      if (budget != nullptr && !budget->admit_selector_bytes(text.size())) return resolved;
      resolved.push_back(std::move(text));
    }
  }
  return resolved;
}

void flatten(std::string_view selector, std::string_view block, std::vector<CssRule>& rules,
             const MediaCondition& media, std::size_t depth, ExpansionBudget& budget) {
  if (budget.exhausted()) return;
  const NestedBody body = parse_nested_conditional_rules(block);
  // Declarations written after a nested block also land here, ahead of the nested rules, because
  // the body's declaration text is gathered into one piece.
  add_style_rule(selector, body.declarations, rules, media);
  if (!budget.admit_rules(rules)) return;
  // Blocks nested deeper than the tokenizer would read are dropped.
  if (depth + 1 >= css::kMaxNesting) return;
  for (const NestedItem& item : body.items) {
    if (budget.exhausted()) return;
    if (const auto* nested_media = std::get_if<NestedMedia>(&item)) {
      // The joined condition is a separate object, so later siblings still see `media` unchanged.
      MediaCondition combined = parse_media_query_list(nested_media->condition);
      combined.combine_with(media);
      flatten(selector, nested_media->block, rules, combined, depth + 1, budget);
    } else if (const auto* group = std::get_if<NestedGroup>(&item)) {
      flatten(selector, group->block, rules, media, depth + 1, budget);
    } else if (const auto* rule = std::get_if<NestedRule>(&item)) {
      // Two nested selectors per level double the rules: below a single parent selector, 12 levels
      // reach 4096 at the innermost one alone, which is the growth the budget bounds. The loop
      // keeps the strings alive while flatten works on views of them.
      for (const std::string& resolved : resolve_selectors(selector, rule->selector, &budget)) {
        flatten(resolved, rule->block, rules, media, depth + 1, budget);
      }
    }
  }
}

}  // namespace

NestedBody parse_nested_conditional_rules(std::string_view block) {
  NestedBody body;
  // Strings, comments and escapes are the tokenizer's; parentheses and brackets keep ";" and "{" inside them
  // from counting.
  css::Tokenizer tokenizer(block);
  std::size_t parens = 0;
  std::size_t brackets = 0;
  // Start of the statement being read; it becomes the prelude if a "{" follows.
  std::size_t statement = 0;
  // Start of the text not yet moved to the declarations; it never passes `statement`.
  std::size_t copied = 0;
  while (true) {
    const css::Token token = tokenizer.next();
    if (token.is(css::TokenKind::EndOfInput)) break;
    switch (token.kind) {
      case css::TokenKind::Function:
      case css::TokenKind::OpenParen: ++parens; continue;
      // Clamped at zero: a stray ")" would otherwise wrap the unsigned count and hide every later
      // ";" and "{".
      case css::TokenKind::CloseParen: parens -= parens > 0 ? 1 : 0; continue;
      case css::TokenKind::OpenSquare: ++brackets; continue;
      case css::TokenKind::CloseSquare: brackets -= brackets > 0 ? 1 : 0; continue;
      default: break;
    }
    if (parens > 0 || brackets > 0) continue;
    const std::size_t at = css::source_offset(block, token);
    if (token.is(css::TokenKind::Semicolon)) {
      statement = at + 1;
      continue;
    }
    if (!token.is(css::TokenKind::OpenCurly)) continue;
    const std::string_view prelude = trim_white_space(block.substr(statement, at - statement));
    if (prelude.empty()) continue;
    // Uses the same tokenizer, so this loop never sees the semicolons and braces inside the nested
    // block.
    const std::optional<std::size_t> close = matching_close(block, tokenizer);
    if (!close) break;
    // Stops at `statement` to leave the prelude out. In "color: red; &:hover { color: blue }
    // margin: 0" this appends "color: red;", and " margin: 0" follows after the loop.
    body.declarations.append(block.substr(copied, statement - copied)).push_back(' ');
    if (auto item = classify(prelude, block.substr(at + 1, *close - (at + 1)))) body.items.push_back(*item);
    statement = copied = *close + 1;
  }
  body.declarations.append(block.substr(copied));
  return body;
}

void parse_nested_style_rule(std::string_view selector, std::string_view block, std::vector<CssRule>& rules,
                             const MediaCondition& media) {
  // Must be built before flatten appends anything, since the current size is the base of the rule
  // count.
  ExpansionBudget budget(selector, rules.size());
  flatten(selector, block, rules, media, 0, budget);
}

std::vector<std::string> resolve_nested_selectors(std::string_view parent, std::string_view nested) {
  return resolve_selectors(parent, nested, nullptr);
}

}  // namespace morva::web
