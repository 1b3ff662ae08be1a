/*
 * Keeps one JSON value on the heap and copies it deeply. Each constructor and assignment leaves
 * the pointer non-null, which copying, comparison and get() rely on when they dereference it
 * unchecked.
 */
#include "morva-ir/json_value.h"

#include <nlohmann/json.hpp>

#include "morva-ir/json_text.h"

namespace morva::ir {

JsonValue::JsonValue() : value_(std::make_unique<Json>()) {}
JsonValue::JsonValue(Json value) : value_(std::make_unique<Json>(std::move(value))) {}
JsonValue::JsonValue(const JsonValue& other) : value_(std::make_unique<Json>(*other.value_)) {}
// A moved-from box holds null rather than nothing, so get() is always safe.
JsonValue::JsonValue(JsonValue&& other) noexcept
    : value_(std::exchange(other.value_, std::make_unique<Json>())) {}
JsonValue& JsonValue::operator=(const JsonValue& other) {
  // Assigns into the existing allocation, so a reference taken earlier from get() stays valid and
  // sees the new value.
  if (this != &other) *value_ = *other.value_;
  return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  // After the swap the source holds this box's former value, not null.
  if (this != &other) value_.swap(other.value_);
  return *this;
}
JsonValue::~JsonValue() = default;

bool operator==(const JsonValue& a, const JsonValue& b) { return *a.value_ == *b.value_; }

base::Result<void> read_json(const Json& value, JsonValue& out) {
  out = JsonValue(fold_repeated_keys(value));
  return {};
}

Json write_json(const JsonValue& value) { return value.get(); }

}  // namespace morva::ir
