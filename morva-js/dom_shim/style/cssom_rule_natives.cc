/*
 * Answers script's questions about the rules of a style sheet and carries out its edits. Reads
 * copy the sheet's rules out of the document, walk a rule path through the copy, and answer 0 or
 * null when something is missing. Writes all pass through edit_rules, which loads the rules, lets
 * a callback change them, stores them back and records the change; a failure on the way comes back
 * as an error. Paths and indexes count visible rules alone, in both halves.
 */
#include "morva-js/dom_shim/style/cssom_rule_natives.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-css/selectors/parser.h"
#include "morva-css/selectors/printer.h"
#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/style/cssom_sheet_natives.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {

namespace {

using H = CssomHandles;
using base::json::Json;
using Rules = std::vector<web::StyleSheetRule>;
using Path = std::vector<std::size_t>;

// ---- Reads ----

// The rule a path names among the visible rules, walking nested lists whatever their kind; null when an
// index is out of range or the path is empty.
const web::StyleSheetRule* rule_at(const Rules& rules, const Path& path) {
  // Path {1, 0} takes the second visible rule of the sheet, then the first visible rule inside it.
  const Rules* list = &rules;
  const web::StyleSheetRule* rule = nullptr;
  for (const std::size_t index : path) {
    // Checked against the visible count, not the list's size, so a hidden rule can never be
    // reached by an index.
    if (index >= web::visible_rule_count(*list)) return nullptr;
    rule = web::visible_rule(*list, index);
    list = &rule->rules;
  }
  return rule;
}

web::StyleSheetRule* rule_at(Rules& rules, const Path& path) {
  // The cast only gives back the write access the caller's `rules` already has; the walk itself is
  // written once, in the const overload.
  return const_cast<web::StyleSheetRule*>(rule_at(static_cast<const Rules&>(rules), path));
}

// The namespaces a sheet's @namespace statements declare: the default one and the prefixed ones, by URL.
struct SheetNamespaces {
  // Unset while no statement without a prefix has been read; drop_implied_prefix relies on telling
  // that apart from a declared default.
  std::optional<std::string> default_url;
  // Keyed by prefix with its backslashes removed. A later statement for the same prefix replaces
  // the earlier URL.
  std::map<std::string, std::string, std::less<>> prefixes;
};

// "@namespace [prefix] url(u)|"u";" read into `out`; a statement of another form is passed over.
void read_namespace_statement(std::string_view text, SheetNamespaces& out) {
  // "@namespace svg url(u);" is cut down step by step: "svg url(u)", then prefix "svg" with
  // "url(u)" left, then "u".
  std::string_view rest = base::trim_white_space(text);
  constexpr std::string_view kAt = "@namespace";
  if (!base::starts_with_ignoring_ascii_case(rest, kAt)) return;
  rest = base::trim_white_space(rest.substr(kAt.size()));
  if (rest.ends_with(';')) rest = base::trim_white_space(rest.substr(0, rest.size() - 1));
  std::optional<std::string> prefix;
  // Text that opens with neither a quote nor "url(" must begin with a prefix; otherwise the
  // statement sets the default namespace.
  if (!rest.empty() && rest.front() != '"' && rest.front() != '\'' &&
      !base::starts_with_ignoring_ascii_case(rest, "url(")) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\n') end += rest[end] == '\\' ? 2 : 1;
    // A backslash steps over two characters, so one at the very end carries `end` past the text:
    // for three characters ending in a backslash it goes from 2 to 4 and is cut back to 3.
    end = std::min(end, rest.size());
    std::string name;
    for (std::size_t i = 0; i < end; ++i) {
      // The backslash is dropped and the character after it kept; a final backslash with nothing
      // after it stays.
      if (rest[i] == '\\' && i + 1 < end) ++i;
      name.push_back(rest[i]);
    }
    prefix = std::move(name);
    rest = base::trim_white_space(rest.substr(end));
  }
  if (base::starts_with_ignoring_ascii_case(rest, "url(") && rest.ends_with(')')) {
    // The five characters taken off are "url(" and ")". The two tests above guarantee at least
    // that many, so the subtraction cannot wrap.
    rest = base::trim_white_space(rest.substr(4, rest.size() - 5));
  }
  // Runs after the url() step, so url("u") and "u" both end as u. The length test keeps a lone
  // quote from counting as its own closing quote.
  if (rest.size() >= 2 && (rest.front() == '"' || rest.front() == '\'') && rest.back() == rest.front()) {
    rest = rest.substr(1, rest.size() - 2);
  }
  if (prefix) {
    out.prefixes[*prefix] = std::string(rest);
  } else {
    out.default_url = std::string(rest);
  }
}

SheetNamespaces sheet_namespaces(const Rules& rules) {
  SheetNamespaces out;
  // Only the top level is searched, which is why callers pass the whole sheet's rules even when
  // they serialize a nested rule.
  for (const web::StyleSheetRule& rule : rules) {
    if (!rule.hidden && rule.type_name == "namespace") read_namespace_statement(rule.css_text, out);
  }
  return out;
}

// A type or universal selector's prefix as CSSOM writes it: none where it names what an unprefixed selector
// already means (any namespace without a default one, or the default namespace itself).
void drop_implied_prefix(css::NamespacePrefix& prefix, const SheetNamespaces& namespaces) {
  // Without a prefix there is nothing to drop, and an empty prefix is left as written.
  if (!prefix || prefix->empty()) return;
  if (*prefix == "*") {
    // "*|div" becomes "div" when no default is declared. With a default, plain "div" would match
    // that namespace alone, so the "*" has to stay.
    if (!namespaces.default_url) prefix.reset();
    return;
  }
  const auto url = namespaces.prefixes.find(*prefix);
  // If the default and the prefix svg both stand for the same URL, "svg|rect" prints as "rect". An
  // undeclared prefix is not found in the map and is kept.
  if (url != namespaces.prefixes.end() && namespaces.default_url && url->second == *namespaces.default_url) {
    prefix.reset();
  }
}

// A style rule's selector text as CSSOM serializes it; the text as written when the engine cannot parse it.
std::string serialized_selector_text(const std::string& text, const SheetNamespaces& namespaces) {
  base::Result<css::SelectorList> parsed = css::parse_selector_list(text);
  if (!parsed) return text;
  for (css::ComplexSelector& selector : parsed->selectors) {
    for (css::CompoundSelector& compound : selector.compounds) {
      for (css::SimpleSelector& simple : compound.parts) {
        if (auto* type = std::get_if<css::TypeSelector>(&simple)) drop_implied_prefix(type->prefix, namespaces);
        if (auto* any = std::get_if<css::UniversalSelector>(&simple)) drop_implied_prefix(any->prefix, namespaces);
      }
      // "*" before other simple selectors says nothing they do not.
      const auto* universal =
          compound.parts.empty() ? nullptr : std::get_if<css::UniversalSelector>(&compound.parts.front());
      // Must follow the prefix step: without a default namespace "*|*.a" first becomes "*.a" and
      // then ".a". A universal selector that kept its prefix still restricts or widens the match,
      // and a lone "*" is the whole selector, so both remain.
      if (universal && !universal->prefix && compound.parts.size() > 1) compound.parts.erase(compound.parts.begin());
    }
  }
  std::string serialized = css::serialize_selector_list(*parsed);
  // The parser reads the pseudo-elements it never generates (::placeholder, ::-webkit-...) as one stand-in,
  // which does not print back as written: such a selector keeps its own text.
  if (serialized.find("::backdrop") != std::string::npos &&
      base::ascii_lowercase(text).find("backdrop") == std::string::npos) {
    return std::string(base::trim_white_space(text));
  }
  return serialized;
}

Json rule_json(const web::StyleSheetRule& rule, const SheetNamespaces& namespaces) {
  Json json = Json::object();
  json["css_text"] = rule.css_text;
  // Only style rules hold a real selector list here; for other kinds the field is passed on
  // unparsed, such as the "50%" of a keyframe.
  json["selector_text"] =
      rule.type_name == "style" ? serialized_selector_text(rule.selector_text, namespaces) : rule.selector_text;
  json["style_text"] = rule.style_text;
  json["type_name"] = rule.type_name;
  json["condition_text"] = rule.condition_text ? Json(*rule.condition_text) : Json(nullptr);
  Json nested = Json::array();
  // Nested rules are listed by visible index, so a position in this array is also the next step of
  // a rule path.
  for (std::size_t i = 0; i < web::visible_rule_count(rule.rules); ++i) {
    nested.push_back(rule_json(*web::visible_rule(rule.rules, i), namespaces));
  }
  json["rules"] = std::move(nested);
  return json;
}

// The rules a read sees (a disabled sheet has none), and the path; nothing when either cannot be read.
struct ReadTarget {
  // A copy of its own, not a view of the document. Pointers from rule_at lead into it, so they are
  // good only while the ReadTarget lives.
  Rules rules;
  Path path;
};

std::optional<ReadTarget> read_target(const H& h, const NativeArgs& args) {
  // Argument 0 is the sheet's node id and argument 1 the rule path. Every failure becomes an empty
  // answer, which the readers below turn into 0 or null instead of an error.
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  base::Result<Path> path = parse_rule_path(native_arg_string(args, 1));
  if (!h.document || !node || !path) return std::nullopt;
  std::optional<Rules> rules = h.document->borrow()->style_sheet_rules(*node);
  if (!rules) return std::nullopt;
  return ReadTarget{std::move(*rules), std::move(*path)};
}

base::Result<ScriptValue> rule_count(const H& h, const NativeArgs& args) {
  const std::optional<ReadTarget> target = read_target(h, args);
  if (!target) return ScriptValue::number(0);
  // An empty path stands for the sheet itself, so its top-level rules are counted; otherwise the
  // count is of the rules nested in the named one.
  if (target->path.empty()) return ScriptValue::number(static_cast<double>(web::visible_rule_count(target->rules)));
  const web::StyleSheetRule* rule = rule_at(target->rules, target->path);
  return ScriptValue::number(rule ? static_cast<double>(web::visible_rule_count(rule->rules)) : 0.0);
}

base::Result<ScriptValue> rule_text(const H& h, const NativeArgs& args) {
  const std::optional<ReadTarget> target = read_target(h, args);
  // An empty path names no rule, so it answers null here, unlike in rule_count.
  const web::StyleSheetRule* rule = target ? rule_at(target->rules, target->path) : nullptr;
  return rule ? ScriptValue::string(rule->css_text) : ScriptValue::null();
}

base::Result<ScriptValue> rule_record_json(const H& h, const NativeArgs& args) {
  const std::optional<ReadTarget> target = read_target(h, args);
  const web::StyleSheetRule* rule = target ? rule_at(target->rules, target->path) : nullptr;
  // The namespaces come from the whole sheet, not from the rule, because its @namespace statements
  // are top-level rules.
  return rule ? ScriptValue::string(base::json::to_text(rule_json(*rule, sheet_namespaces(target->rules))))
              : ScriptValue::null();
}

// ---- Writes ----

// An index argument: truncated toward zero; NaN and negatives are 0, numbers past the range the largest.
std::size_t index_argument(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  // The bound is 2 to the power 64, the first double a 64-bit unsigned integer cannot hold;
  // converting it or anything larger, infinity included, would be undefined. The largest value
  // then fails the callers' range checks.
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(std::trunc(value));
}

std::string index_out_of_bounds(std::size_t index, std::size_t length) {
  return "Index " + std::to_string(index) + " out of bounds for " + std::to_string(length) + " rules";
}

// How many visible rules open the list with a type in `types`.
std::size_t leading_rules(const Rules& list, std::initializer_list<std::string_view> types) {
  std::size_t count = 0;
  // Stops at the first rule of another type, so later rules of a listed type are not counted.
  while (count < web::visible_rule_count(list)) {
    const std::string& type = web::visible_rule(list, count)->type_name;
    if (std::find(types.begin(), types.end(), type) == types.end()) break;
    ++count;
  }
  return count;
}

// CSS's order of a sheet's statements: "@import" rules first, then "@namespace" rules, then the others.
base::Result<void> check_statement_order(const Rules& list, const web::StyleSheetRule& rule, std::size_t index) {
  // For a list of import, import, namespace, style, `imports` is 2 and `statements` is 3: an
  // import may go in at 0 to 2, and an ordinary rule from 3 on.
  const std::size_t imports = leading_rules(list, {"import"});
  const std::size_t statements = leading_rules(list, {"import", "namespace"});
  if (rule.type_name == "import" && index > imports) {
    return base::fail("An @import rule must come before every other rule");
  }
  if (rule.type_name == "namespace" && (index < imports || index > statements)) {
    return base::fail("An @namespace rule must come after the @import rules and before every other rule");
  }
  if (!rule.is_statement() && index < statements) {
    return base::fail("A rule cannot come before the @import and @namespace rules");
  }
  // In its place, a namespace still changes how the rules after it read: none may be there yet.
  if (rule.type_name == "namespace" && statements < web::visible_rule_count(list)) {
    // Reached only by a namespace whose index already passed the test above; the sheet may then
    // hold nothing but imports and namespaces.
    return base::fail("An @namespace rule cannot be added to a sheet that holds other rules");
  }
  return {};
}

// The style rule (or keyframe, or font face: the rules with declarations) a path names, for the declaration
// edits.
base::Result<web::StyleSheetRule*> style_rule_at(Rules& rules, const Path& path) {
  // An empty path means the sheet, which has no declarations, so it fails like a path that leads
  // nowhere. The pointer returned leads into `rules` and is meant for use within the same edit.
  web::StyleSheetRule* rule = path.empty() ? nullptr : rule_at(rules, path);
  if (rule == nullptr) return base::fail("No stylesheet rule at path " + web::format_rule_path(path));
  const bool declares = rule->type_name == "style" || rule->type_name == "keyframe" || rule->type_name == "font-face";
  if (!declares || rule->hidden) {
    return base::fail("Stylesheet rule at path " + web::format_rule_path(path) + " is not a CSSStyleRule");
  }
  return rule;
}

using Edit = std::function<base::Result<ScriptValue>(Rules&)>;

// One write: the path read first, then the layer and the sheet id; the sheet's rules (stored, else read from
// its text) edited, written back and recorded. A failure stores and records nothing.
base::Result<ScriptValue> edit_rules(const H& h, std::string_view missing_layer, const std::string& sheet,
                                     const std::string& path_text, Path& path, const Edit& edit) {
  // Stored in the caller's variable, which the edit callbacks capture by reference; they read it
  // only once edit_rules calls them, after this line has filled it.
  MORVA_TRY_ASSIGN(path, parse_rule_path(path_text));
  if (!h.mutation_layer) return base::fail(std::string(missing_layer));
  MORVA_TRY_ASSIGN(const NodeId node, sheet_node_id(sheet));
  // Declared outside the block so that it outlives the borrows, which end with the block and
  // before record_sheet_change is called.
  base::Result<ScriptValue> answer = ScriptValue::undefined();
  {
    const auto layer = h.mutation_layer->borrow();
    auto doc = layer->document.borrow_mut();
    Rules rules;
    if (const web::StyleSheetBody* body = doc->style_sheet_body(node)) {
      // The edit works on a copy. The sheet's text is parsed only when no rules are stored, and a
      // missing body counts as empty text.
      rules = !body->rules.empty() ? body->rules : web::parse_stylesheet_rules(body->body.value_or(std::string()));
    }
    answer = edit(rules);
    // Leaving here discards the copy, so a refused edit never reaches the document, even if the
    // callback had already changed some rules.
    if (!answer) return answer;
    const std::optional<web::ViewDocument::NodeParts> parts = doc->node_parts(node);
    if (!parts) return base::fail("No stylesheet node " + std::to_string(node));
    // A node that has no sheet body yet is accepted when it is a style element: its edit began
    // from an empty list, and the write below gives it rules.
    if (doc->style_sheet_body(node) == nullptr && parts->tag != web::TagKind::Style) {
      return base::fail("Node " + std::to_string(node) + " is not a stylesheet carrier");
    }
    // A failed write returns from here, so a change is recorded only after it was stored.
    MORVA_TRY(doc->replace_style_sheet_rules(node, rules));
  }
  record_sheet_change(h, node);
  return answer;
}

base::Result<ScriptValue> insert_rule(const H& h, const NativeArgs& args) {
  const std::string sheet = native_arg_string(args, 0);
  const std::string text = native_arg_string(args, 1);
  // A missing index reads as 0, which puts the rule at the front.
  const std::size_t index = index_argument(native_arg_f64(args, 2, 0));
  const std::string parent = native_arg_string(args, 3);
  Path path;
  return edit_rules(h, "CSSOM insertRule requires host DOM runtime", sheet, parent, path,
                    [&](Rules& rules) -> base::Result<ScriptValue> {
                      // The place is checked before the text, as the CSS object model orders the refusals.
                      MORVA_TRY_ASSIGN(Rules* target, web::rule_at_path(rules, path));
                      // An index equal to the length is allowed and appends: with three visible
                      // rules, 0 to 3 are valid.
                      const std::size_t length = web::visible_rule_count(*target);
                      if (index > length) return base::fail(index_out_of_bounds(index, length));
                      const std::string_view trimmed = base::trim_white_space(text);
                      if (trimmed.empty()) return base::fail("Cannot insert an empty stylesheet rule");
                      // `target` is the list to insert into, while this is the rule that owns it,
                      // whose type decides what may go in. Inside the callback the name hides the
                      // path text declared above.
                      const web::StyleSheetRule* parent = path.empty() ? nullptr : rule_at(rules, path);
                      Rules parsed = web::parse_stylesheet_rules(trimmed);
                      if (parent != nullptr && parent->type_name == "keyframes") {
                        // A keyframes rule holds keyframes only: "50% { ... }".
                        const web::StyleSheetRule* frame = parsed.size() == 1 ? &parsed.front() : nullptr;
                        // Stays empty unless the text was exactly one style rule. "50% { ... }"
                        // parses as a style rule whose selector text is "50%", and is then rebuilt
                        // as a keyframe record.
                        std::optional<web::StyleSheetRule> keyframe;
                        if (frame != nullptr && frame->type_name == "style") {
                          keyframe = web::build_keyframe_record(frame->selector_text, frame->style_text);
                        }
                        if (!keyframe) return base::fail("Only basic style rules can be keyframes: not a keyframe");
                        parsed.front() = std::move(*keyframe);
                      } else if (parsed.size() != 1 || parsed.front().hidden) {
                        // Text holding two rules, or none the parser recognizes, is refused whole;
                        // no part of it is inserted.
                        return base::fail("Only basic style rules and the engine's at-rules are supported");
                      } else if (parent != nullptr && parsed.front().is_statement()) {
                        return base::fail("Only basic style rules are supported inside a grouping rule, not @" +
                                          parsed.front().type_name);
                      }
                      // Order matters at the top level alone, since the branches above have
                      // already refused statements inside another rule.
                      if (path.empty()) MORVA_TRY(check_statement_order(*target, parsed.front(), index));
                      web::insert_visible_rule(*target, index, std::move(parsed.front()));
                      // The answer is the index after conversion, so an argument of 2.9 answers 2.
                      return ScriptValue::number(static_cast<double>(index));
                    });
}

base::Result<ScriptValue> delete_rule(const H& h, const NativeArgs& args) {
  const std::string sheet = native_arg_string(args, 0);
  const std::size_t index = index_argument(native_arg_f64(args, 1, 0));
  const std::string parent = native_arg_string(args, 2);
  Path path;
  return edit_rules(h, "CSSOM deleteRule requires host DOM runtime", sheet, parent, path,
                    [&](Rules& rules) -> base::Result<ScriptValue> {
                      MORVA_TRY_ASSIGN(Rules* target, web::rule_at_path(rules, path));
                      const std::size_t length = web::visible_rule_count(*target);
                      // Unlike insertion, the length itself is out of range: with three visible
                      // rules, 0 to 2 can be deleted.
                      if (index >= length) return base::fail(index_out_of_bounds(index, length));
                      web::remove_visible_rule(*target, index);
                      return ScriptValue::undefined();
                    });
}

// Rebuilds a rule with declarations from its selector (or keys) and new declarations, keeping its kind.
void write_declarations(web::StyleSheetRule& rule, std::string_view declarations) {
  // Saved first because the assignment below replaces the whole record, type included. It must be
  // back before rebuild_css_text, or the text would be rebuilt for a plain style rule instead of,
  // say, a keyframe.
  std::string type = rule.type_name;
  rule = web::build_style_rule_record(rule.selector_text, declarations);
  rule.type_name = std::move(type);
  rule.rebuild_css_text();
}

void write_declarations(web::StyleSheetRule& rule, const std::vector<web::DeclarationTextPair>& pairs) {
  // The joined text is a temporary that lives until this call returns, long enough for the other
  // overload to build the record from its view.
  write_declarations(rule, web::style_text(pairs));
}

base::Result<ScriptValue> set_rule_property(const H& h, const NativeArgs& args) {
  const std::string sheet = native_arg_string(args, 0);
  const std::string rule_path = native_arg_string(args, 1);
  const std::string name = native_arg_string(args, 2);
  const std::string value = native_arg_string(args, 3);
  const std::string priority = native_arg_string(args, 4);
  Path path;
  return edit_rules(h, "CSSStyleRule.style.setProperty requires host DOM runtime", sheet, rule_path, path,
                    [&](Rules& rules) -> base::Result<ScriptValue> {
                      MORVA_TRY_ASSIGN(web::StyleSheetRule * rule, style_rule_at(rules, path));
                      const std::string_view property = base::trim_white_space(name);
                      // This counts as a successful edit, so edit_rules still stores the rules and
                      // records a change.
                      if (property.empty()) return ScriptValue::undefined();
                      std::string written(base::trim_white_space(value));
                      // The priority is kept as part of the value text: "red" with "important" is
                      // stored as "red !important", and a value that already ends that way gets no
                      // second mark.
                      if (base::equals_ignoring_ascii_case(base::trim_white_space(priority), "important") &&
                          !written.ends_with("!important")) {
                        written += " !important";
                      }
                      std::vector<web::DeclarationTextPair> pairs = web::declaration_pairs(rule->style_text);
                      bool found = false;
                      // Every declaration of the name is rewritten in its place: setting color to
                      // green in "color: red; color: blue" makes both green. A name not yet
                      // declared goes to the end.
                      for (auto& [declared, declared_value] : pairs) {
                        if (declared != property) continue;
                        declared_value = written;
                        found = true;
                      }
                      if (!found) pairs.emplace_back(std::string(property), written);
                      write_declarations(*rule, pairs);
                      return ScriptValue::undefined();
                    });
}

base::Result<ScriptValue> remove_rule_property(const H& h, const NativeArgs& args) {
  const std::string sheet = native_arg_string(args, 0);
  const std::string rule_path = native_arg_string(args, 1);
  const std::string name = native_arg_string(args, 2);
  Path path;
  return edit_rules(h, "CSSStyleRule.style.removeProperty requires host DOM runtime", sheet, rule_path, path,
                    [&](Rules& rules) -> base::Result<ScriptValue> {
                      MORVA_TRY_ASSIGN(web::StyleSheetRule * rule, style_rule_at(rules, path));
                      const std::string_view property = base::trim_white_space(name);
                      std::vector<web::DeclarationTextPair> pairs = web::declaration_pairs(rule->style_text);
                      std::string removed;
                      if (!property.empty()) {
                        // Removes every declaration of the name, not just one, since an earlier
                        // duplicate left behind would take effect again. The value answered is
                        // that of the last match, or empty text if none matched.
                        std::erase_if(pairs, [&](const web::DeclarationTextPair& pair) {
                          if (pair.first != property) return false;
                          removed = pair.second;
                          return true;
                        });
                      }
                      write_declarations(*rule, pairs);
                      return ScriptValue::string(std::move(removed));
                    });
}

base::Result<ScriptValue> set_rule_style_text(const H& h, const NativeArgs& args) {
  const std::string sheet = native_arg_string(args, 0);
  const std::string rule_path = native_arg_string(args, 1);
  const std::string text = native_arg_string(args, 2);
  Path path;
  return edit_rules(h, "CSSStyleRule.style.cssText requires host DOM runtime", sheet, rule_path, path,
                    [&](Rules& rules) -> base::Result<ScriptValue> {
                      MORVA_TRY_ASSIGN(web::StyleSheetRule * rule, style_rule_at(rules, path));
                      // Replaces the whole declaration block: a property absent from the new text
                      // is gone from the rule.
                      write_declarations(*rule, text);
                      return ScriptValue::undefined();
                    });
}

}  // namespace

void install_cssom_rule_bodies(BridgeTable<CssomHandles>& table) {
  // The entries must already be in the table, under these exact names. The first three bodies need
  // the document handle and the other five the mutation layer, which must agree with the masks in
  // the table.
  table_entry(table, "__morva_cssom_ruleCount").body = rule_count;
  table_entry(table, "__morva_cssom_ruleText").body = rule_text;
  table_entry(table, "__morva_cssom_ruleJson").body = rule_record_json;
  table_entry(table, "__morva_cssom_insertRule").body = insert_rule;
  table_entry(table, "__morva_cssom_deleteRule").body = delete_rule;
  table_entry(table, "__morva_cssom_setRuleProperty").body = set_rule_property;
  table_entry(table, "__morva_cssom_removeRuleProperty").body = remove_rule_property;
  table_entry(table, "__morva_cssom_setRuleStyleText").body = set_rule_style_text;
}

}  // namespace morva::js
