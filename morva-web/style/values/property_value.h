// The value types every CSS property parser shares: the parsed value of one longhand, the calc() tree it may
// hold, the longhand values one declaration yields, and the signatures of longhand parsers and shorthand
// expanders.
//
// Infinity: calc() may produce ±infinity ('calc(infinity * 1px)' is a length of +infinity px), and a tree that
// is evaluated later may yield ±infinity (or NaN, from 'calc(1em * (infinity - infinity))'). Nothing here
// clamps: every consumer that turns a value into a used length or number clamps infinities into its own
// finite range and takes NaN as 0, as CSS Values 4 asks. A simplified calc() that would be NaN is already
// stored as 0.
#pragma once

#include <cstddef>
#include <new>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "morva-css/values/color.h"
#include "morva-css/values/length.h"
#include "morva-web/util/boxed.h"

namespace morva::web {

// One node of a calc() expression tree. Leaves carry an amount in one unit; Add and Sub carry two children,
// Mul and Div one child and a number. Children are owned by their parent alone; copies are deep.
//
// Trees built by the calc() reader are at most kMaxCalcDepth nodes deep, so code that walks a tree may
// recurse. Evaluations may give ±infinity or NaN: see the note at the top of this file.
class CalcNode {
 public:
  // The leaf kinds are not in LengthUnit order: among the leaves Vh comes before Vw.
  enum class Kind : std::uint8_t { Number, Px, Em, Rem, Vh, Vw, Vmin, Vmax, Percent, Add, Sub, Mul, Div };

  static constexpr int kMaxCalcDepth = 128;

  // A leaf of one of the kinds Number to Percent; any other kind is a broken invariant.
  [[nodiscard]] static CalcNode leaf(Kind kind, float amount);
  [[nodiscard]] static CalcNode number(float value) { return leaf(Kind::Number, value); }
  [[nodiscard]] static CalcNode px(float value) { return leaf(Kind::Px, value); }
  [[nodiscard]] static CalcNode percent(float value) { return leaf(Kind::Percent, value); }
  [[nodiscard]] static CalcNode add(CalcNode left, CalcNode right);
  [[nodiscard]] static CalcNode sub(CalcNode left, CalcNode right);
  [[nodiscard]] static CalcNode mul(CalcNode child, float factor);
  // A divisor of 0 is kept as written; evaluation decides what it means.
  [[nodiscard]] static CalcNode div(CalcNode child, float divisor);

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] bool is_leaf() const { return kind_ <= Kind::Percent; }
  // Leaves: the amount. Mul: the factor. Div: the divisor. Add and Sub: 0.
  [[nodiscard]] float amount() const { return amount_; }
  // Add and Sub: the left operand; Mul and Div: the child. Leaves have none (a broken invariant).
  [[nodiscard]] const CalcNode& left() const;
  // Add and Sub: the right operand; other kinds have none (a broken invariant).
  [[nodiscard]] const CalcNode& right() const;
  // How many nodes deep the tree is (a leaf is 1).
  [[nodiscard]] int depth() const;

  friend bool operator==(const CalcNode&, const CalcNode&) = default;

 private:
  CalcNode(Kind kind, float amount) : kind_(kind), amount_(amount) {}

  Kind kind_ = Kind::Number;
  float amount_ = 0.0f;
  Boxed<CalcNode> left_;
  Boxed<CalcNode> right_;
};

// The text form used in diagnostics and test failures: "Px 64" for a leaf, "Sub(Vh 100, Px 64)" and
// "Mul(Rem 1, 1.5)" for operations; numbers in their shortest exact form.
[[nodiscard]] std::string calc_debug_text(const CalcNode& node);

namespace property_value {

struct Percentage {
  float value = 0.0f;  // as written: 50% is 50
  friend bool operator==(const Percentage&, const Percentage&) = default;
};
struct Auto {
  friend bool operator==(const Auto&, const Auto&) = default;
};
// A keyword, or a whole value that a later step reads, held as text.
struct Keyword {
  std::string text;
  friend bool operator==(const Keyword&, const Keyword&) = default;
};
struct Number {
  float value = 0.0f;
  friend bool operator==(const Number&, const Number&) = default;
};
struct Calc {
  CalcNode tree;
  friend bool operator==(const Calc&, const Calc&) = default;
};
// clamp(minimum, preferred, maximum). The trees live behind one pointer to keep PropertyValue small.
class Clamp {
 public:
  Clamp(CalcNode minimum, CalcNode preferred, CalcNode maximum)
      : trees_(Trees{std::move(minimum), std::move(preferred), std::move(maximum)}) {}
  [[nodiscard]] const CalcNode& minimum() const { return trees_->minimum; }
  [[nodiscard]] const CalcNode& preferred() const { return trees_->preferred; }
  [[nodiscard]] const CalcNode& maximum() const { return trees_->maximum; }
  friend bool operator==(const Clamp&, const Clamp&) = default;

 private:
  struct Trees {
    CalcNode minimum;
    CalcNode preferred;
    CalcNode maximum;
    friend bool operator==(const Trees&, const Trees&) = default;
  };
  Boxed<Trees> trees_;
};
struct Inherit {
  friend bool operator==(const Inherit&, const Inherit&) = default;
};
struct Initial {
  friend bool operator==(const Initial&, const Initial&) = default;
};
struct Unset {
  friend bool operator==(const Unset&, const Unset&) = default;
};

using Variant = std::variant<css::Length, Percentage, Auto, Keyword, css::Color, Number, Calc, Clamp, Inherit,
                             Initial, Unset>;

}  // namespace property_value

// The parsed value of one longhand: a variant over the alternatives below, in this order. A Length of unit
// Zero carries no amount. Copies are deep (text and trees); see the note at the top of this file for
// infinities.
class PropertyValue : public property_value::Variant {
 public:
  using Length = css::Length;
  using Percentage = property_value::Percentage;
  using Auto = property_value::Auto;
  using Keyword = property_value::Keyword;
  using Color = css::Color;
  using Number = property_value::Number;
  using Calc = property_value::Calc;
  using Clamp = property_value::Clamp;
  using Inherit = property_value::Inherit;
  using Initial = property_value::Initial;
  using Unset = property_value::Unset;

  // Numbered as the alternatives: kind() == Kind::Calc exactly when the value holds a Calc.
  enum class Kind : std::uint8_t {
    Length, Percentage, Auto, Keyword, Color, Number, Calc, Clamp, Inherit, Initial, Unset
  };

  using property_value::Variant::Variant;
  using property_value::Variant::operator=;

  [[nodiscard]] Kind kind() const { return static_cast<Kind>(index()); }

  // The alternative T, or null when the value holds another.
  template <typename T>
  [[nodiscard]] const T* get_if() const {
    return std::get_if<T>(static_cast<const property_value::Variant*>(this));
  }

  friend bool operator==(const PropertyValue& a, const PropertyValue& b) {
    return static_cast<const property_value::Variant&>(a) == static_cast<const property_value::Variant&>(b);
  }
};

static_assert(sizeof(PropertyValue) <= 40, "PropertyValue is stored per declaration; keep it within 40 bytes");

// The longhand values of one declaration, at most one per name. Inserting a name that is present replaces
// its value. The order of the entries carries no meaning. Empty means the declaration contributes nothing.
//
// The names are views, not copies: they must outlive the map, and every producer passes the property
// registry's own names (or literals), which live as long as the program. A declaration sets at most twelve
// longhands (`border`), so the entries sit inline and building a result allocates nothing for the map.
class LonghandValues {
 public:
  static constexpr std::size_t kCapacity = 12;
  using Entry = std::pair<std::string_view, PropertyValue>;

  LonghandValues() = default;
  LonghandValues(const LonghandValues& other) { append_all(other); }
  LonghandValues(LonghandValues&& other) noexcept { append_all(std::move(other)); }
  LonghandValues& operator=(const LonghandValues& other);
  LonghandValues& operator=(LonghandValues&& other) noexcept;
  ~LonghandValues() { clear(); }

  // A thirteenth distinct name is a broken invariant: no shorthand sets that many.
  void insert(std::string_view name, PropertyValue value);
  // The value stored under `name`, or null.
  [[nodiscard]] const PropertyValue* find(std::string_view name) const;
  [[nodiscard]] bool contains(std::string_view name) const { return find(name) != nullptr; }
  // Removes `name`; whether it was there.
  bool erase(std::string_view name);
  void clear() noexcept;

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const Entry* begin() const { return entries(); }
  [[nodiscard]] const Entry* end() const { return entries() + size_; }

  friend bool operator==(const LonghandValues&, const LonghandValues&);

 private:
  // Only the first size_ slots hold entries, so an empty map costs nothing to make, move or drop.
  [[nodiscard]] Entry* entries() { return std::launder(reinterpret_cast<Entry*>(storage_)); }
  [[nodiscard]] const Entry* entries() const { return std::launder(reinterpret_cast<const Entry*>(storage_)); }
  void append_all(const LonghandValues& other);
  void append_all(LonghandValues&& other) noexcept;

  // A handful of entries: a linear search beats hashing.
  alignas(Entry) std::byte storage_[kCapacity * sizeof(Entry)];
  std::size_t size_ = 0;
};

// A longhand's value parser: value text in (it trims the text itself), the value out, or nothing when the
// value is invalid. Holds no state.
using LonghandParser = std::optional<PropertyValue> (*)(std::string_view text);

// A shorthand's expander: value text in, the longhands it sets out, or nothing when the value is invalid.
// Holds no state.
using ShorthandExpander = std::optional<LonghandValues> (*)(std::string_view text);

}  // namespace morva::web
