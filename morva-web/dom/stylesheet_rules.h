// The script-visible rule list of a style sheet (CSSOM): the sheet text parsed into a tree of rule records,
// the text rebuilt from the records, paths to nested rule lists, and the write-back of an edited list into
// the sheet's body.
//
// Scripts see style rules, the grouping rules "@media", "@supports", "@container" and "@layer" blocks,
// "@keyframes" with their keyframes, "@font-face", "@property" and "@layer" statements, and the "@import" and
// "@namespace" statements. The other at-rules of the text are kept as hidden leaves that keep their text, so
// that a write-back returns them unchanged, in place. Indices and paths count visible rules only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"

namespace morva::web {

struct StyleSheetRule {
  std::string css_text;
  std::string selector_text;  // a style rule's selector or a keyframe's key list ("0%, 50%"), trimmed
  // The declarations of a style rule, a keyframe, a font face or a property rule as "name: value;" joined by blanks
  std::string style_text;
  // "style", "media", "supports", "container", "layer", "keyframes", "keyframe", "font-face", "property",
  // "layer-statement", "import" or "namespace"; "other" for hidden records
  std::string type_name;
  // A media, supports or container rule's condition, a layer's name ("" for an anonymous one), a keyframes or
  // property rule's name, a layer statement's names ("a, b"); a hidden wrapper's whole prelude
  std::optional<std::string> condition_text;
  std::vector<StyleSheetRule> rules;  // a grouping rule's, a keyframes rule's or a hidden wrapper's rules
  bool hidden = false;                        // kept for write-back only; scripts never see it

  // Recomputes `css_text`, first of every nested rule. A style rule or keyframe: "sel { style }" ("sel { }"
  // when the style text is blank); a font face "@font-face { style }", a property rule "@property --x { style }".
  // A grouping or keyframes rule or hidden wrapper: "@media cond" ("@supports cond", "@container cond", "@layer
  // name", "@keyframes name", the wrapper's prelude) followed
  // by " {\n" the nested texts, trimmed, non-empty ones joined by line feeds, "\n}", or " {\n}" when there are
  // none. A hidden leaf and a layer statement keep their text.
  void rebuild_css_text();

  // The rules with a list of rules scripts edit by path: media, supports, container, layer blocks and keyframes
  // (whose rules are keyframes); a hidden wrapper's rules are seen at its own level.
  [[nodiscard]] bool is_grouping() const {
    return !hidden && (type_name == "media" || type_name == "supports" || type_name == "layer" ||
                       type_name == "container" || type_name == "keyframes");
  }
  [[nodiscard]] bool is_hidden_wrapper() const { return hidden && condition_text.has_value(); }
  // An "@import" or "@namespace" statement: seen by scripts, its text kept as written.
  [[nodiscard]] bool is_statement() const { return !hidden && (type_name == "import" || type_name == "namespace"); }

  friend bool operator==(const StyleSheetRule&, const StyleSheetRule&) = default;
};

// The records of a sheet text, in order. Never fails: what is not recognised gives no record.
[[nodiscard]] std::vector<StyleSheetRule> parse_stylesheet_rules(std::string_view text);

// A style record from a selector and a declaration block.
[[nodiscard]] StyleSheetRule build_style_rule_record(std::string_view selector, std::string_view declarations);

// A keyframe's key list as CSSOM writes it: "from" as "0%", "to" as "100%", the keys joined by ", "; nothing
// when a key is no percentage from 0% to 100%.
[[nodiscard]] std::optional<std::string> keyframe_key_text(std::string_view selector);
// A keyframe record ("keyframe") from its keys and declarations; nothing when the keys are not valid.
[[nodiscard]] std::optional<StyleSheetRule> build_keyframe_record(std::string_view selector,
                                                                   std::string_view declarations);

// What a script sees of a style or link element's sheet (the DOM bridge sends these keys as they stand).
struct StyleSheetMetadata {
  std::optional<std::string> href;
  std::string media;  // empty when none
  std::optional<std::string> title;
  std::string type_attr = "text/css";
  bool disabled = false;
  bool constructed = false;

  friend bool operator==(const StyleSheetMetadata&, const StyleSheetMetadata&) = default;
};

using DeclarationTextPair = std::pair<std::string, std::string>;

// A declaration block as (name, value) pairs: cut at top-level semicolons (strings, url() tokens, functions
// and blocks are opaque, so a data URL's ";base64," stays whole), each piece at its first ":", both sides
// trimmed; pieces without a name are dropped. Values keep "!important".
[[nodiscard]] std::vector<DeclarationTextPair> declaration_pairs(std::string_view block);

// The pairs as "name: value;" joined by single blanks.
[[nodiscard]] std::string style_text(const std::vector<DeclarationTextPair>& pairs);

// The sheet text of a rule list: each rule's text rebuilt, trimmed, the non-empty ones joined by line feeds.
[[nodiscard]] std::string rule_list_sheet_text(const std::vector<StyleSheetRule>& rules);

// Visible rules of a list, counting the rules of hidden wrappers at the list's own level.
[[nodiscard]] std::size_t visible_rule_count(const std::vector<StyleSheetRule>& rules);
[[nodiscard]] const StyleSheetRule* visible_rule(const std::vector<StyleSheetRule>& rules, std::size_t index);
[[nodiscard]] StyleSheetRule* visible_rule(std::vector<StyleSheetRule>& rules, std::size_t index);
// Inserts `rule` so that it becomes visible rule `index` (0 to the count). It goes right before the rule now
// at that index, inside a hidden wrapper only when it falls strictly between two of the wrapper's rules.
// False, with nothing changed, when `index` is beyond the count.
bool insert_visible_rule(std::vector<StyleSheetRule>& rules, std::size_t index, StyleSheetRule rule);
// Removes visible rule `index`; false, with nothing changed, when there is none.
bool remove_visible_rule(std::vector<StyleSheetRule>& rules, std::size_t index);

using RulePath = std::span<const std::uint64_t>;

// The path in text: the indices in decimal joined by "/" ("0/2").
[[nodiscard]] std::string format_rule_path(RulePath path);

// The nested rule list a path designates (the empty path: `rules` itself). Fails with "No stylesheet rule at
// path {path}" or "Stylesheet rule at path {path} is not a grouping rule".
[[nodiscard]] base::Result<std::vector<StyleSheetRule>*> rule_at_path(std::vector<StyleSheetRule>& rules,
                                                                     RulePath path);
[[nodiscard]] base::Result<const std::vector<StyleSheetRule>*> rule_at_path(const std::vector<StyleSheetRule>& rules,
                                                                           RulePath path);

}  // namespace morva::web
