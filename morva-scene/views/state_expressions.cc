/*
 * Turns an assignment intent into a stored value and carries that value into the view's nodes. An
 * intent is split at its first equals sign, its right side is worked out against the store, and
 * the result is stored and then applied. Applying a value runs in a fixed order: conditions set
 * visibility, a list expands its repeat, and bindings write texts and backgrounds over the node
 * list the expansion left. Hydration seeds the store and then applies its names in the same way.
 * Unrecognised forms give none and leave the nodes as they are.
 */
#include "morva-scene/views/state_expressions.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-ir/data_document.h"
#include "morva-scene/views/state_store.h"
#include "morva-scene/views/view_repeats.h"

namespace morva::scene {

// The lists are appended in call order and not compared, so a copy added by one change and removed
// by a later one stands in both.
void StateChange::merge(StateChange other) {
  relayout = relayout || other.relayout;
  nodes_changed = nodes_changed || other.nodes_changed;
  removed.insert(removed.end(), other.removed.begin(), other.removed.end());
  added.insert(added.end(), other.added.begin(), other.added.end());
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The words are views into the text, which must outlive them. Splitting is by white space alone:
// "state.items.length>0" is one word, so a comparison needs spaces around its operator.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Trailing white space leaves start at the end of the text; the check keeps that empty word
    // out.
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::size_t digits_from(std::string_view text, std::size_t i) {
  while (i < text.size() && base::is_ascii_digit(text[i])) ++i;
  return i;
}

// An optional sign, digits with an optional fraction ("5." and ".5" count), an optional exponent.
std::optional<double> decimal_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t whole = digits_from(text, i);
  std::size_t end = whole;
  std::size_t fraction_digits = 0;
  if (end < text.size() && text[end] == '.') {
    const std::size_t fraction = digits_from(text, end + 1);
    // For "5.25" the point is at 1 and the digits end at 4, so there are 4 - 1 - 1 = 2 fraction
    // digits.
    fraction_digits = fraction - end - 1;
    end = fraction;
  }
  // One side of the point must have a digit, which refuses "", "+" and ".".
  if (whole == i && fraction_digits == 0) return std::nullopt;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t e = end + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    const std::size_t exponent = digits_from(text, e);
    if (exponent == e) return std::nullopt;
    end = exponent;
  }
  if (end != text.size()) return std::nullopt;
  // strtod reads up to a terminating null, which a string_view does not promise, so it gets a
  // copy.
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

bool is_non_finite_word(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return base::equals_ignoring_ascii_case(text, "inf") || base::equals_ignoring_ascii_case(text, "infinity") ||
         base::equals_ignoring_ascii_case(text, "nan");
}

std::optional<std::int64_t> decimal_integer(std::string_view text) {
  std::size_t sign = (!text.empty() && (text.front() == '+' || text.front() == '-')) ? 1 : 0;
  // Empty text returns here too, which the front() call below relies on.
  if (text.size() == sign || digits_from(text, sign) != text.size()) return std::nullopt;
  std::int64_t value = 0;
  // from_chars takes a leading minus but no plus, so "+12" is read as "12". A value beyond 64 bits
  // comes back as an error and gives none.
  std::string_view digits = text.substr(text.front() == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// A quoted text is tried before a number, so '5' stays a text while 5 becomes a double. None means
// the right side has no known form.
std::optional<ir::Json> right_side_value(std::string_view right, const StateStore& store) {
  if (right == "true") return ir::Json(true);
  if (right == "false") return ir::Json(false);
  if (right.starts_with("!state.")) {
    const ir::Json* stored = store.find(right.substr(7));
    // A missing or non-boolean value negates to true: with nothing stored,
    // "state.open=!state.open" stores true the first time and false the next.
    return ir::Json(stored && stored->is_boolean() ? !stored->get<bool>() : true);
  }
  if (right.starts_with(kStatePrefix)) {
    const ir::Json* stored = store.find(right.substr(kStatePrefix.size()));
    return stored ? *stored : ir::Json(nullptr);
  }
  if (std::optional<std::string> literal = unquote_literal(right)) return ir::Json(std::move(*literal));
  if (const std::optional<double> number = decimal_number(right)) return ir::Json(*number);
  // A JSON number cannot be written as infinite or NaN, so these words become null instead of
  // being refused.
  if (is_non_finite_word(right)) return ir::Json(nullptr);
  return std::nullopt;
}

// The result counts only when known comes back true; an operator outside the list sets both to
// false.
bool compare(std::string_view op, std::int64_t a, std::int64_t b, bool& known) {
  known = true;
  if (op == "===" || op == "==") return a == b;
  if (op == "!==" || op == "!=") return a != b;
  if (op == ">") return a > b;
  if (op == ">=") return a >= b;
  if (op == "<") return a < b;
  if (op == "<=") return a <= b;
  known = false;
  return false;
}

// The visibility a node's condition gives for the new value of `reference`; none when the condition is not of a
// form about it.
std::optional<bool> condition_visible(std::string_view condition, std::string_view reference, const ir::Json& value) {
  const std::string_view t = base::trim_white_space(condition);
  const std::vector<std::string_view> w = words(t);
  // With two items, "state.items.length > 0" splits into three words and compares 2 > 0, so the
  // node is visible. An unknown operator or a bound that is not a whole number fits none of the
  // forms below either and ends as none.
  if (value.is_array() && w.size() == 3 && w[0] == std::string(reference) + ".length") {
    if (const std::optional<std::int64_t> n = decimal_integer(w[2])) {
      bool known = false;
      const bool visible = compare(w[1], static_cast<std::int64_t>(value.size()), *n, known);
      if (known) return visible;
    }
  }
  if (t == reference) return is_truthy(value);
  if (t.size() == reference.size() + 1 && t.front() == '!' && t.substr(1) == reference) return !is_truthy(value);
  // A value that is not a boolean gives none here rather than false, so the node keeps its
  // visibility. For "state.open !== true" and the value false, equal is false and the node is
  // shown.
  if (w.size() == 3 && w[0] == reference && (w[2] == "true" || w[2] == "false") && value.is_boolean()) {
    const bool equal = value.get<bool>() == (w[2] == "true");
    if (w[1] == "===" || w[1] == "==") return equal;
    if (w[1] == "!==" || w[1] == "!=") return !equal;
  }
  return std::nullopt;
}

// The text a "C ? 'X' : 'Y'" binding gives for the new value of `reference`; none when it is not of that form
// about it.
std::optional<std::string> conditional_text(std::string_view bind, std::string_view reference, const ir::Json& value) {
  const std::size_t question = bind.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  const std::size_t colon = bind.find(':', question + 1);
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view c = base::trim_white_space(bind.substr(0, question));
  const std::optional<std::string> x = unquote_literal(base::trim_white_space(bind.substr(question + 1, colon - question - 1)));
  const std::optional<std::string> y = unquote_literal(base::trim_white_space(bind.substr(colon + 1)));
  if (!x || !y) return std::nullopt;
  if (c == reference) return is_truthy(value) ? *x : *y;
  // A negated condition swaps the texts: "!state.open ? 'Show' : 'Hide'" gives Hide while open is
  // true.
  if (c.starts_with('!') && base::trim_white_space(c.substr(1)) == reference) return is_truthy(value) ? *y : *x;
  return std::nullopt;
}

bool condition_pass(ir::IrViewDocument& view, std::string_view reference, const ir::Json& value) {
  bool changed = false;
  for (ir::IrViewNode& node : view.nodes) {
    if (!node.data_if) continue;
    const std::optional<bool> visible = condition_visible(*node.data_if, reference, value);
    if (!visible) continue;
    const NodeVisibility before = node_visibility(node);
    node.attrs.insert_or_assign("visibility", std::string(*visible ? "visible" : "collapsed"));
    // The parsed visibilities are compared, so writing the same state again asks for no layout,
    // while a first move from Unset to Visible does.
    changed = node_visibility(node) != before || changed;
  }
  return changed;
}

bool binding_pass(ir::IrViewDocument& view, std::string_view reference, const ir::Json& value) {
  bool changed = false;
  for (ir::IrViewNode& node : view.nodes) {
    if (node.data_bind && *node.data_bind == reference) {
      // The call stands before the or, since a short circuit would leave later nodes without their
      // text once one had changed. Null, lists and objects have no text, and the node keeps its
      // earlier one.
      if (const std::optional<std::string> text = binding_text(value)) changed = apply_bound_text(node, *text) || changed;
    } else if (node.data_bind) {
      if (const std::optional<std::string> text = conditional_text(*node.data_bind, reference, value)) {
        changed = apply_bound_text(node, *text) || changed;
      }
    }
    // Looked up apart from data_bind, so one node can have both bindings. A background does not
    // count towards the returned need for a layout.
    if (const auto bound = node.server_props.find("data-bind-style-background-color");
        bound != node.server_props.end() && bound->second == reference) {
      if (const std::optional<std::string> text = binding_text(value)) apply_bound_background(node, *text);
    }
  }
  return changed;
}

}  // namespace

std::optional<StateAssignment> parse_state_assignment(std::string_view intent, const StateStore& store) {
  const std::size_t equals = intent.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view left = base::trim_white_space(intent.substr(0, equals));
  // Only the first equals sign splits, so "state.open == true" has the right side "= true", which
  // is no known form, and is not taken for an assignment.
  const std::string_view right = base::trim_white_space(intent.substr(equals + 1));
  if (!left.starts_with(kStatePrefix) || left.size() == kStatePrefix.size()) return std::nullopt;
  std::optional<ir::Json> value = right_side_value(right, store);
  if (!value) return std::nullopt;
  return StateAssignment{std::string(left.substr(kStatePrefix.size())), ir::JsonValue(std::move(*value))};
}

StateChange apply_state_value(ir::IrViewDocument& view, std::string_view name, const ir::Json& value) {
  const std::string reference = std::string(kStatePrefix) + std::string(name);
  StateChange change;
  change.relayout = condition_pass(view, reference, value);
  // Only a list reaches the repeat; a value of another kind leaves the copies of an earlier list
  // in place.
  if (value.is_array()) {
    const std::vector<ir::Json> items(value.begin(), value.end());
    if (std::optional<RepeatExpansion> expansion = expand_repeat(view, reference, items)) {
      change.nodes_changed = true;
      change.removed = std::move(expansion->removed);
      change.added = std::move(expansion->added);
    }
  }
  // This pass follows the expansion so that it walks the resulting nodes, and stands before the or
  // so that an earlier true cannot skip it.
  change.relayout = binding_pass(view, reference, value) || change.relayout;
  return change;
}

std::optional<StateChange> assign_state(ir::IrViewDocument& view, StateStore& store, std::string_view intent) {
  std::optional<StateAssignment> assignment = parse_state_assignment(intent, store);
  if (!assignment) return std::nullopt;
  // The value is kept even when no node refers to the name, so a later hydration from this store
  // can apply it.
  store.set(assignment->name, assignment->value.get());
  return apply_state_value(view, assignment->name, assignment->value.get());
}

StateChange hydrate_view(ir::IrViewDocument& view, const ir::DataDocument& data, StateStore& store) {
  seed_state_store(store, data);
  StateChange change;
  // Names the store already held are applied too, not just those seeded above. Walking the store
  // directly works because applying a value is given the view and not the store.
  for (const auto& [name, value] : store.values()) change.merge(apply_state_value(view, name, value.get()));
  return change;
}

}  // namespace morva::scene
