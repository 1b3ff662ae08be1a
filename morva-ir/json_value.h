// A JSON value held whole inside a record (click payloads, keyframe values, responsive overrides),
// kept behind a pointer so that the JSON library stays out of the record headers.
#pragma once

#include <memory>

#include "morva-base/error.h"
#include "morva-base/json/json.h"

namespace morva::ir {

// Objects keep their keys in the order they were read or written.
using Json = base::json::Json;

class JsonValue {
 public:
  JsonValue();  // JSON null
  JsonValue(Json value);  // NOLINT(google-explicit-constructor): a box around a value
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  [[nodiscard]] const Json& get() const { return *value_; }
  [[nodiscard]] Json& get() { return *value_; }

  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  std::unique_ptr<Json> value_;
};

// The JSON codec's reader and writer of a value held whole: read as a parsed value holds it, one
// entry per key (a key repeated in the text keeps its later value), and written as it stands.
[[nodiscard]] base::Result<void> read_json(const Json& value, JsonValue& out);
[[nodiscard]] Json write_json(const JsonValue& value);

}  // namespace morva::ir
