// min(), max() and clamp() over lengths and percentages, whose value is not a straight line in the percentage
// basis and so cannot be held as a calc()'s percentage and px parts. Such an expression is kept once, in a
// table shared by every style, and a length names it by a 16-bit id: the length types stay as small as they
// are, and two lengths are equal when their ids are.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace morva::css {

// One node of an expression in prefix order: a Min or Max node is followed by its `operands` operand
// subtrees; a Linear node is `percentage` of the basis (50 is half) plus `px`.
struct MathLengthNode {
  enum class Op : std::uint8_t { Linear, Min, Max };

  Op op = Op::Linear;
  std::uint16_t operands = 0;  // Min and Max only
  float percentage = 0.0f;
  float px = 0.0f;

  friend constexpr bool operator==(const MathLengthNode&, const MathLengthNode&) = default;
};

// Keeps `nodes` (a well-formed prefix expression) in the shared table and gives its id, the same id for the
// same nodes. 0, which names no expression, when `nodes` is empty or malformed, or when the table is full
// (65535 distinct expressions); the caller then treats the value as one it cannot hold.
// Safe to call from any thread.
[[nodiscard]] std::uint16_t intern_math_length(std::span<const MathLengthNode> nodes);

// The expression `id` against `basis`, held within the lengths' range. A NaN operand of min() or max() gives way
// to the others. An unknown id (0 included) is 0.
[[nodiscard]] float evaluate_math_length(std::uint16_t id, float basis);

// `nodes` against `basis` without keeping them, as evaluate_math_length gives a kept expression; none when `nodes`
// is empty or malformed. For an expression that holds no percentage, which needs no id.
[[nodiscard]] std::optional<float> evaluate_math_nodes(std::span<const MathLengthNode> nodes, float basis);

// The nodes kept under `id`; empty for an unknown id.
[[nodiscard]] std::span<const MathLengthNode> math_length_nodes(std::uint16_t id);

}  // namespace morva::css
