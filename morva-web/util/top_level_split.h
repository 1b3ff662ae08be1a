// Top-level splitting: a sheet, or the body of a block, cut into its style rules and the at-rules the engine
// understands, each with its prelude and its block as text. The cut reads through the CSS tokenizer, so
// strings, url() tokens, comments and parenthesised, bracketed and braced blocks are opaque: a "/*", ";",
// "{" or "}" inside a string cuts nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morva::web {

// The items of a split text. A block is the text between the item's "{" and its matching "}", untrimmed; a
// block that is never closed runs to the end of the text. `text` fields hold the whole item as written (from
// its prelude to its "}" or ";"), which the script-visible rule list writes back unchanged.
namespace top_level {

struct StyleRule {
  std::string prelude;  // the selector text, trimmed
  std::string block;
};
struct Theme {  // "@theme { --c: red }": declarations for :root
  std::string block;
};
struct Media {
  std::string condition;  // the text after "@media", trimmed
  std::string block;
};
struct LayerBlock {
  std::optional<std::string> name;  // the first name of the prelude; none for an anonymous layer
  std::string prelude;              // "@layer base", trimmed
  std::string block;
};
struct LayerStatement {  // "@layer a, b;"
  std::vector<std::string> names;
  std::string text;
};
struct Supports {  // the condition is not evaluated: the rules inside always apply
  std::string prelude;
  std::string block;
};
struct Container {  // likewise
  std::string prelude;
  std::string block;
};
struct FontFace {
  std::string block;
  std::string text;
};
struct Keyframes {  // "@keyframes" and "@-webkit-keyframes"
  std::string name;  // trimmed, never empty
  std::string block;
  std::string text;
};
struct Property {
  std::string name;  // trimmed, never empty
  std::string block;
  std::string text;
};
// Any other at-rule, block or statement ("@import ...;", "@page { }", a nameless "@keyframes"): no rules
// come from it; it is kept only so that a script's edit can write the sheet back without losing it.
struct OtherAtRule {
  std::string text;
};

}  // namespace top_level

using TopLevelItem =
    std::variant<top_level::StyleRule, top_level::Theme, top_level::Media, top_level::LayerBlock,
                 top_level::LayerStatement, top_level::Supports, top_level::Container, top_level::FontFace,
                 top_level::Keyframes, top_level::Property, top_level::OtherAtRule>;

// The items of `text` in order. Unless `prepared` is set, the text first goes through
// prepare_sheet_text. A ";" at the top level ends a statement: one beginning with "@" is an item of its own
// ("@layer" names) or an OtherAtRule; any other text stays and becomes part of the next prelude. A "{" opens
// a block whose prelude decides the item (prefixes compared byte for byte: "@media", "@layer", "@container",
// "@supports", "@theme", "@property", "@font-face", "@keyframes", "@-webkit-keyframes"); an empty prelude
// gives nothing. Text after the last block or statement is ignored.
[[nodiscard]] std::vector<TopLevelItem> split_top_level_rules(std::string_view text, bool prepared);

// A sheet's text made ready for splitting, in one pass of the CSS tokenizer: every comment becomes one blank
// (a "/*" inside a string or url() token is text; an unterminated comment runs to the end), and the contents
// of blocks nested deeper than the tokenizer's block limit (128 functions, (), [] and {} blocks) are dropped,
// keeping their brackets, so no later pass can recurse deeper than that and none rescans the dropped text.
[[nodiscard]] std::string prepare_sheet_text(std::string_view text);

// The names of an "@layer" prelude or statement: the text after "@layer" split at ",", each trimmed, empty
// ones dropped ("@layer a, b.c ,, d" gives a, b.c, d). Nothing when the text does not begin with "@layer".
[[nodiscard]] std::vector<std::string> parse_layer_names(std::string_view text);

}  // namespace morva::web
