/*
 * Turns sheet text into a tree of StyleSheetRule records, finds and edits records by visible index
 * or path, and writes an edited list back into a node's sheet. Text is split into top-level items,
 * item_record picks a builder for each, and blocks of grouping rules go through the same steps
 * again. A record carries both its fields and a css_text derived from them, and a parent's text is
 * put together from its children's, so children are finished first. The insert and remove
 * functions change the lists alone; rule_list_sheet_text recomputes the texts before
 * replace_style_sheet_rules stores them.
 */
#include "morva-web/dom/stylesheet_rules.h"

#include <algorithm>
#include <variant>

#include "morva-base/overloaded.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/util/declaration_split.h"
#include "morva-web/util/text.h"
#include "morva-web/util/top_level_split.h"

namespace morva::web {
namespace {

// Declared ahead because the calls form a loop: grouping calls records_of, which calls
// item_record, which calls grouping for a nested block.
std::vector<StyleSheetRule> records_of(std::string_view text, bool prepared);
void write_own_css_text(StyleSheetRule& rule);

// condition_text stays unset here, and that is what tells a hidden leaf from a hidden wrapper in
// is_hidden_wrapper. Setting it would make write_own_css_text replace the kept text.
StyleSheetRule hidden_leaf(std::string_view type_name, std::string text) {
  StyleSheetRule rule;
  rule.type_name = std::string(type_name);
  rule.css_text = std::move(text);
  rule.hidden = true;
  return rule;
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// "@import" and "@namespace" statements are rules scripts see, under those names; they keep their text.
StyleSheetRule other_at_rule(const std::string& text) {
  const std::string_view trimmed = trim_white_space(text);
  for (const std::string_view name : {std::string_view("import"), std::string_view("namespace")}) {
    const std::string keyword = "@" + std::string(name);
    // The size test must be strict, since the next test reads the character right after the
    // keyword. That character keeps longer names out: "@import url(a.css);" is an import, while
    // "@imports x" goes on to become a hidden leaf.
    if (trimmed.size() > keyword.size() && equals_ignoring_ascii_case(trimmed.substr(0, keyword.size()), keyword) &&
        !is_name_char(trimmed[keyword.size()])) {
      StyleSheetRule rule;
      rule.type_name = std::string(name);
      rule.css_text = std::string(trimmed);
      return rule;
    }
  }
  return hidden_leaf("other", text);
}

// One media query as CSSOM serializes it: white space collapsed, the media type and feature names in lower case,
// ": " after a feature name, and a leading "all and " left out.
std::string serialized_media_query(std::string_view query) {
  // Traced example: "ALL AND ( Min-Width : 600PX )" first becomes "all and (min-width: 600PX)" and
  // ends as "(min-width: 600PX)". Letters are lowered outside parentheses and in the name part,
  // while a value after the colon keeps its case.
  std::string out;
  int depth = 0;
  bool in_name = false;
  for (const char c : query) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    if (space) {
      // A blank is written only after something other than a blank or "(", which collapses runs
      // and drops the space after an opening parenthesis. It also swallows blanks that follow the
      // ": " written below.
      if (!out.empty() && out.back() != ' ' && out.back() != '(') out.push_back(' ');
      continue;
    }
    if (c == '(') {
      ++depth;
      in_name = true;
    } else if (c == ')') {
      if (!out.empty() && out.back() == ' ') out.pop_back();
      // Depth stops at zero, so a stray ")" cannot make it negative and the text after it still
      // counts as outside parentheses.
      depth = depth > 0 ? depth - 1 : 0;
      in_name = false;
    } else if (c == ':' && depth > 0 && in_name) {
      if (!out.empty() && out.back() == ' ') out.pop_back();
      out += ": ";
      in_name = false;
      continue;
    }
    const bool lower = depth == 0 || in_name;
    out.push_back(lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  std::string_view trimmed = trim_white_space(out);
  constexpr std::string_view kAllAnd = "all and ";
  // Runs after lowering and collapsing, so one lower-case spelling with single blanks is enough to
  // match. A bare "all" has no "and" after it and stays.
  if (trimmed.starts_with(kAllAnd)) trimmed.remove_prefix(kAllAnd.size());
  return std::string(trimmed);
}

std::string serialized_media_list(std::string_view text) {
  std::string out;
  int depth = 0;
  std::size_t start = 0;
  // The loop runs one step past the last character so that the end of the text closes the last
  // query just as a comma does. Commas inside parentheses do not split.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '(') ++depth;
    if (i < text.size() && text[i] == ')' && depth > 0) --depth;
    if (i < text.size() && (text[i] != ',' || depth > 0)) continue;
    const std::string query = serialized_media_query(text.substr(start, i - start));
    if (!out.empty()) out += ", ";
    out += query;
    start = i + 1;
  }
  return out;
}

StyleSheetRule grouping(std::string type_name, std::string condition, std::string_view block, bool hidden) {
  StyleSheetRule rule;
  rule.type_name = std::move(type_name);
  rule.condition_text = std::move(condition);
  // Nested blocks are split with `prepared` true, while parse_stylesheet_rules passes false for
  // the whole sheet. The children come back with their css_text written, which write_own_css_text
  // needs two lines below.
  rule.rules = records_of(block, true);
  rule.hidden = hidden;
  write_own_css_text(rule);
  return rule;
}

// The text after an at-rule's name in its prelude ("@supports (x)" gives "(x)"), trimmed.
std::string after_at_keyword(std::string_view prelude) {
  // Skips an optional "@" and then the name characters, whatever the name is. A prelude of just
  // "@layer" gives an empty string, which is how an anonymous layer is recorded.
  std::size_t at = 0;
  if (at < prelude.size() && prelude[at] == '@') ++at;
  while (at < prelude.size() && is_name_char(prelude[at])) ++at;
  return std::string(trim_white_space(prelude.substr(at)));
}

StyleSheetRule keyframes_record(const top_level::Keyframes& keyframes) {
  StyleSheetRule rule;
  rule.type_name = "keyframes";
  rule.condition_text = keyframes.name;
  for (const TopLevelItem& item : split_top_level_rules(keyframes.block, true)) {
    const auto* frame = std::get_if<top_level::StyleRule>(&item);
    // Only style-shaped items can be keyframes. Other items in the block, and frames whose key
    // list is not valid, leave no record, so they are also absent from the rebuilt text.
    if (frame == nullptr) continue;
    if (std::optional<StyleSheetRule> record = build_keyframe_record(frame->prelude, frame->block)) {
      rule.rules.push_back(std::move(*record));
    }
  }
  write_own_css_text(rule);
  return rule;
}

StyleSheetRule font_face_record(std::string_view block) {
  StyleSheetRule rule;
  rule.type_name = "font-face";
  rule.style_text = style_text(declaration_pairs(block));
  write_own_css_text(rule);
  return rule;
}

StyleSheetRule layer_statement_record(const top_level::LayerStatement& statement) {
  StyleSheetRule rule;
  rule.type_name = "layer-statement";
  std::string names;
  for (const std::string& name : statement.names) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  rule.condition_text = std::move(names);
  // The text is set directly because write_own_css_text leaves layer statements alone. Changing
  // condition_text later therefore does not change what is written back.
  rule.css_text = std::string(trim_white_space(statement.text));
  return rule;
}

// A custom property registration: its name, and its descriptors as a style rule's declarations, in the order
// CSSOM writes them (syntax, inherits, initial-value; the last of each wins, others are no descriptors).
StyleSheetRule property_record(const top_level::Property& property) {
  StyleSheetRule rule;
  rule.type_name = "property";
  rule.condition_text = property.name;
  // For "inherits: false; syntax: '*'; inherits: true" the reverse search finds "true" for
  // inherits, and the fixed name order puts syntax first, so style_text becomes: syntax: "*";
  // inherits: true;
  const std::vector<DeclarationTextPair> written = declaration_pairs(property.block);
  std::vector<DeclarationTextPair> known;
  for (const std::string_view name : {"syntax", "inherits", "initial-value"}) {
    const auto last = std::find_if(written.rbegin(), written.rend(), [&](const DeclarationTextPair& pair) {
      return equals_ignoring_ascii_case(pair.first, name);
    });
    if (last != written.rend()) known.emplace_back(std::string(name), last->second);
  }
  // The syntax is a string, which CSSOM writes in double quotes.
  for (auto& [name, value] : known) {
    // The size test keeps a lone quote character, which is both front and back, from being taken
    // for a quoted string. Values not in single quotes pass through unchanged.
    if (name != "syntax" || value.size() < 2 || value.front() != '\'' || value.back() != '\'') continue;
    std::string quoted = "\"";
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
      // The bound makes sure the escaped character lies before the closing quote. Both characters
      // are copied and the index moves past the second, so an already escaped double quote does
      // not get another backslash.
      if (value[i] == '\\' && i + 2 < value.size()) {
        // An escape keeps its character; a quote that needed none inside single quotes needs one now.
        quoted.push_back('\\');
        quoted.push_back(value[++i]);
        continue;
      }
      // The value 'a"b' comes out as "a\"b".
      if (value[i] == '"') quoted.push_back('\\');
      quoted.push_back(value[i]);
    }
    value = quoted + "\"";
  }
  rule.style_text = style_text(known);
  write_own_css_text(rule);
  return rule;
}

// The records one top-level item gives: a style or media record, a hidden wrapper or a hidden leaf.
StyleSheetRule item_record(const TopLevelItem& item) {
  // The visitor has to accept each alternative of TopLevelItem or it does not compile, so a new
  // kind of item needs a branch here. A theme block becomes an ordinary style rule on ":root", and
  // that is also how it is written back.
  return std::visit(
      base::Overloaded{
          [](const top_level::StyleRule& rule) { return build_style_rule_record(rule.prelude, rule.block); },
          [](const top_level::Theme& theme) { return build_style_rule_record(":root", theme.block); },
          [](const top_level::Media& media) {
            return grouping("media", serialized_media_list(media.condition), media.block, false);
          },
          [](const top_level::LayerBlock& layer) {
            return grouping("layer", after_at_keyword(layer.prelude), layer.block, false);
          },
          [](const top_level::Supports& supports) {
            return grouping("supports", after_at_keyword(supports.prelude), supports.block, false);
          },
          [](const top_level::Container& container) {
            return grouping("container", after_at_keyword(container.prelude), container.block, false);
          },
          [](const top_level::LayerStatement& statement) { return layer_statement_record(statement); },
          [](const top_level::FontFace& face) { return font_face_record(face.block); },
          [](const top_level::Keyframes& keyframes) { return keyframes_record(keyframes); },
          [](const top_level::Property& property) { return property_record(property); },
          [](const top_level::OtherAtRule& other) { return other_at_rule(other.text); },
      },
      item);
}

std::vector<StyleSheetRule> records_of(std::string_view text, bool prepared) {
  std::vector<StyleSheetRule> records;
  for (const TopLevelItem& item : split_top_level_rules(text, prepared)) records.push_back(item_record(item));
  return records;
}

// The texts of `rules` (already rebuilt), trimmed, the non-empty ones each on a line of its own; `indent` puts
// two spaces before each of their lines, as CSSOM serializes the rules of a grouping rule's block.
std::string joined_texts(const std::vector<StyleSheetRule>& rules, bool indent = false) {
  // Indentation builds up one level at a time: a nested rule's css_text already holds the
  // indentation of its own children, and each enclosing grouping rule adds two more blanks to all
  // of its lines.
  std::string joined;
  for (const StyleSheetRule& rule : rules) {
    const std::string_view text = trim_white_space(rule.css_text);
    // Skipped before the separator is written, so a rule with blank text leaves no empty line
    // behind.
    if (text.empty()) continue;
    if (!joined.empty()) joined.push_back('\n');
    if (!indent) {
      joined.append(text);
      continue;
    }
    // Every line of a nested grouping rule moves in with it.
    joined.append("  ");
    for (const char c : text) {
      joined.push_back(c);
      if (c == '\n') joined.append("  ");
    }
  }
  return joined;
}

// `css_text` of one rule from its fields and its nested rules' texts, which are already up to date.
// "@media cond", "@layer name" ...: what a grouping rule's text opens with.
std::string grouping_prelude(const StyleSheetRule& rule) {
  const std::string condition = rule.condition_text.value_or("");
  // Avoids a trailing blank after "@layer" for an anonymous layer, since the empty condition would
  // still be preceded by one.
  if (rule.type_name == "layer" && condition.empty()) return "@layer";
  return "@" + rule.type_name + " " + condition;
}

void write_own_css_text(StyleSheetRule& rule) {
  if (rule.is_grouping() || rule.is_hidden_wrapper()) {
    // Reads the nested css_text values as they are and does not refresh them, so callers must have
    // brought the children up to date. Rules inside a hidden wrapper are not indented.
    const std::string joined = joined_texts(rule.rules, rule.is_grouping());
    // The dereference relies on is_hidden_wrapper, which is true only when condition_text has a
    // value. A wrapper's condition is already its whole prelude, so nothing is put in front of it.
    rule.css_text = rule.is_grouping() ? grouping_prelude(rule) : *rule.condition_text;
    rule.css_text += joined.empty() ? " {\n}" : " {\n" + joined + "\n}";
    return;
  }
  // A hidden leaf, a statement or a layer statement keeps its text.
  if (rule.hidden || rule.is_statement() || rule.type_name == "layer-statement") return;
  const std::string_view style = trim_white_space(rule.style_text);
  if (rule.type_name == "font-face") {
    rule.css_text = "@font-face";
  } else if (rule.type_name == "property") {
    rule.css_text = "@property " + rule.condition_text.value_or("");
  } else {
    // Style rules and keyframes share this branch, because a keyframe keeps its key list in
    // selector_text.
    rule.css_text = std::string(trim_white_space(rule.selector_text));
  }
  rule.css_text += style.empty() ? " { }" : " { " + std::string(style) + " }";
}

// Where a visible rule is, or where a new one goes: the list that holds it and the position in that list.
struct Slot {
  std::vector<StyleSheetRule>* list = nullptr;
  std::size_t position = 0;
};

// The slot of visible rule `index`. With `for_insertion`, `index` may equal the count (the end of `rules`),
// and an index at a wrapper's edge stays outside the wrapper.
std::optional<Slot> find_slot(std::vector<StyleSheetRule>& rules, std::size_t index, bool for_insertion) {
  // Take the list A, wrapper{B, C}, D, with visible indices 0 to 3. An insertion at 1 lands before
  // the wrapper, at 2 inside it before C, and at 3 after it, before D. A plain lookup of 1 gives B
  // inside the wrapper.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    StyleSheetRule& rule = rules[i];
    if (!rule.hidden) {
      if (seen == index) return Slot{&rules, i};
      ++seen;
      continue;
    }
    const std::size_t inside = visible_rule_count(rule.rules);
    // A hidden leaf or a wrapper with nothing visible takes up no index. A rule inserted at the
    // index reached here therefore goes after it, not before.
    if (inside == 0) continue;
    // Must come before the descent below, which would otherwise accept the same index and put the
    // new rule inside the wrapper as its first child.
    if (for_insertion && seen == index) return Slot{&rules, i};
    // The index is made relative to the wrapper's own list, and the strict bound guarantees that
    // the nested search finds a slot.
    if (index < seen + inside) return find_slot(rule.rules, index - seen, for_insertion);
    seen += inside;
  }
  if (for_insertion && seen == index) return Slot{&rules, rules.size()};
  return std::nullopt;
}

std::string node_debug(NodeId id) { return "NodeId(" + std::to_string(id) + ")"; }

}  // namespace

void StyleSheetRule::rebuild_css_text() {
  // Children go first because a grouping rule's text is joined from their css_text; in the other
  // order the parent would pick up old text.
  for (StyleSheetRule& rule : rules) rule.rebuild_css_text();
  write_own_css_text(*this);
}

std::vector<StyleSheetRule> parse_stylesheet_rules(std::string_view text) { return records_of(text, false); }

StyleSheetRule build_style_rule_record(std::string_view selector, std::string_view declarations) {
  StyleSheetRule rule;
  rule.type_name = "style";
  rule.selector_text = std::string(trim_white_space(selector));
  rule.style_text = style_text(declaration_pairs(declarations));
  write_own_css_text(rule);
  return rule;
}

std::optional<std::string> keyframe_key_text(std::string_view selector) {
  // The selector "from, 50%, TO" gives "0%, 50%, 100%". One bad key rejects the whole list, so no
  // partial result is returned.
  std::string keys;
  std::size_t start = 0;
  // Equality is allowed so that an empty last piece is still examined: "50%," reaches it and
  // fails, as does an empty selector. With no comma left, the next start is one past the size and
  // the loop ends.
  while (start <= selector.size()) {
    std::size_t comma = selector.find(',', start);
    if (comma == std::string_view::npos) comma = selector.size();
    const std::string key = ascii_lowercase(trim_white_space(selector.substr(start, comma - start)));
    std::string written;
    if (key == "from") {
      written = "0%";
    } else if (key == "to") {
      written = "100%";
    } else {
      // A percentage from 0% to 100%: digits with at most one decimal point, then "%".
      if (key.size() < 2 || key.back() != '%') return std::nullopt;
      const std::string_view number = std::string_view(key).substr(0, key.size() - 1);
      std::size_t points = 0;
      for (const char c : number) {
        if (c == '.') {
          ++points;
        } else if (c < '0' || c > '9') {
          return std::nullopt;
        }
      }
      // The order matters: more than one point and a lone "." are turned away before std::stod is
      // called, which throws when it finds no number. A key such as ".5%" passes and keeps its
      // spelling.
      if (points > 1 || number == "." || std::stod(std::string(number)) > 100.0) return std::nullopt;
      written = key;
    }
    if (!keys.empty()) keys += ", ";
    keys += written;
    start = comma + 1;
  }
  return keys;
}

std::optional<StyleSheetRule> build_keyframe_record(std::string_view selector, std::string_view declarations) {
  std::optional<std::string> keys = keyframe_key_text(selector);
  if (!keys) return std::nullopt;
  // Built as a style record and then renamed, which works because both kinds have the same text
  // shape. The keys "from" with "opacity: 0" give "0% { opacity: 0; }".
  StyleSheetRule rule = build_style_rule_record(*keys, declarations);
  rule.type_name = "keyframe";
  return rule;
}

std::vector<DeclarationTextPair> declaration_pairs(std::string_view block) {
  std::vector<DeclarationTextPair> pairs;
  // The pieces are views, so the text behind `block` must live through the loop. The returned
  // pairs hold strings of their own and do not depend on it afterwards.
  const std::vector<std::string_view> pieces = parse_declaration_block(block);
  std::size_t cursor = 0;
  while (const auto pair = next_declaration(pieces, &cursor)) pairs.emplace_back(pair->name, pair->value);
  return pairs;
}

std::string style_text(const std::vector<DeclarationTextPair>& pairs) {
  std::string text;
  for (const auto& [name, value] : pairs) {
    if (!text.empty()) text.push_back(' ');
    text += name;
    text += ": ";
    text += value;
    text.push_back(';');
  }
  return text;
}

std::string rule_list_sheet_text(const std::vector<StyleSheetRule>& rules) {
  // Rebuilding writes into the records, so it is done on a copy and the caller's list keeps the
  // css_text it had.
  std::vector<StyleSheetRule> rebuilt = rules;
  for (StyleSheetRule& rule : rebuilt) rule.rebuild_css_text();
  return joined_texts(rebuilt);
}

std::size_t visible_rule_count(const std::vector<StyleSheetRule>& rules) {
  std::size_t count = 0;
  // A hidden wrapper counts for the visible rules inside it and a hidden leaf for none. A visible
  // grouping rule counts as one, however many rules it holds.
  for (const StyleSheetRule& rule : rules) count += rule.hidden ? visible_rule_count(rule.rules) : 1;
  return count;
}

StyleSheetRule* visible_rule(std::vector<StyleSheetRule>& rules, std::size_t index) {
  // The pointer returned refers to an element of a vector, so an insertion into or removal from
  // the lists that hold it can leave it dangling.
  const auto slot = find_slot(rules, index, false);
  return slot ? &(*slot->list)[slot->position] : nullptr;
}

const StyleSheetRule* visible_rule(const std::vector<StyleSheetRule>& rules, std::size_t index) {
  // find_slot only reads through the pointer it is given here.
  return visible_rule(const_cast<std::vector<StyleSheetRule>&>(rules), index);
}

bool insert_visible_rule(std::vector<StyleSheetRule>& rules, std::size_t index, StyleSheetRule rule) {
  const auto slot = find_slot(rules, index, true);
  if (!slot) return false;
  // Only the list changes here. The css_text of an enclosing grouping rule stays as it was until
  // rebuild_css_text runs on it.
  slot->list->insert(slot->list->begin() + static_cast<std::ptrdiff_t>(slot->position), std::move(rule));
  return true;
}

bool remove_visible_rule(std::vector<StyleSheetRule>& rules, std::size_t index) {
  const auto slot = find_slot(rules, index, false);
  if (!slot) return false;
  // A hidden wrapper that loses its last rule stays in the list with no visible index of its own.
  slot->list->erase(slot->list->begin() + static_cast<std::ptrdiff_t>(slot->position));
  return true;
}

std::string format_rule_path(RulePath path) {
  std::string text;
  for (const std::uint64_t index : path) {
    if (!text.empty()) text.push_back('/');
    text += std::to_string(index);
  }
  return text;
}

base::Result<std::vector<StyleSheetRule>*> rule_at_path(std::vector<StyleSheetRule>& rules, RulePath path) {
  std::vector<StyleSheetRule>* current = &rules;
  for (const std::uint64_t index : path) {
    // The range check is made on the 64-bit index, before it is passed on as std::size_t, so where
    // that type is narrower a huge index cannot wrap round to a valid one.
    StyleSheetRule* rule = index < visible_rule_count(*current) ? visible_rule(*current, index) : nullptr;
    if (rule == nullptr) return base::fail("No stylesheet rule at path " + format_rule_path(path));
    // Each index on the path, the last one included, must name a grouping rule, because the result
    // is that rule's own list. Path 0/2 gives the children of visible rule 2 inside visible rule
    // 0. The messages quote the full path even when an earlier step failed.
    if (!rule->is_grouping()) {
      return base::fail("Stylesheet rule at path " + format_rule_path(path) + " is not a grouping rule");
    }
    current = &rule->rules;
  }
  return current;
}

base::Result<const std::vector<StyleSheetRule>*> rule_at_path(const std::vector<StyleSheetRule>& rules,
                                                             RulePath path) {
  // The mutable walk changes nothing; it only hands out a pointer, returned here as const.
  return rule_at_path(const_cast<std::vector<StyleSheetRule>&>(rules), path);
}

base::Result<void> ViewDocument::replace_style_sheet_rules(NodeId id, const std::vector<StyleSheetRule>& rules) {
  // The only place where `rules` is read. The text is complete before the node's body is replaced,
  // so the list may be the one held by that very body.
  std::string text = rule_list_sheet_text(rules);
  Boxed<StyleSheetBody>* slot = nullptr;
  const AttributeMap* attributes = nullptr;
  bool style_element = false;
  // The live node is tried first and the detached one only if there is none. Both branches fill
  // the same three locals, so the rest need not know which kind it has.
  if (ViewNode* live = node(id)) {
    slot = &live->style;
    attributes = &live->attributes;
    style_element = live->tag == TagKind::Style;
  } else if (DetachedViewNode* held = detached_node(id)) {
    slot = &held->style;
    attributes = &held->attributes;
    style_element = held->tag == TagKind::Style;
  } else {
    return base::fail("No stylesheet node " + node_debug(id));
  }
  // A style element may receive its first sheet here, but another kind of node must already carry
  // one.
  if (!*slot && !style_element) return base::fail("Node " + node_debug(id) + " is not a stylesheet carrier");

  // `old` points at the body inside the slot, so everything kept from it has to be read before the
  // slot is assigned at the end.
  const StyleSheetBody* old = slot->get();
  auto kept = [&](const std::optional<std::string> StyleSheetBody::*field, std::string_view attribute) {
    // A value already in the old body wins over the attribute, so a later change to the attribute
    // alone does not show here. The attribute is consulted when there is no old body or its field
    // is unset.
    if (old != nullptr && old->*field) return old->*field;
    const auto written = attributes->get(attribute);
    return written ? std::optional<std::string>(std::string(*written)) : std::nullopt;
  };
  StyleSheetBody body;
  if (old != nullptr) body.href = old->href;
  body.media = kept(&StyleSheetBody::media, "media");
  body.title = kept(&StyleSheetBody::title, "title");
  body.type_attr = kept(&StyleSheetBody::type_attr, "type");
  body.disabled = (old != nullptr && old->disabled) || attributes->contains("disabled");
  body.constructed = old != nullptr && old->constructed;
  if (!text.empty()) {
    // Parsed from the new text instead of copying `rules`, so the stored records match the stored
    // body. It must come before the next line, which moves the text away.
    body.rules = parse_stylesheet_rules(text);
    body.body = std::move(text);
  }
  *slot = std::move(body);
  return {};
}

}  // namespace morva::web
