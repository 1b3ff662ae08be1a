// Helpers for reading style values from JSON text in tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "morva-css/values/json_codec.h"

namespace morva::css::testing {

inline Json parse(std::string_view text) { return Json::parse(text); }

// The failure message of reading `text` as a T, or "<accepted>".
template <class T>
std::string read_error(std::string_view text) {
  auto result = deserialize<T>(parse(text));
  return result ? std::string("<accepted>") : result.error().message();
}

template <class T>
T read_ok(std::string_view text) {
  auto result = deserialize<T>(parse(text));
  EXPECT_TRUE(result.has_value()) << text << " refused: " << (result ? "" : result.error().message());
  return result ? *result : T{};
}

struct Refusal {
  const char* json;
  const char* message;
};

template <class T>
void expect_refusals(std::initializer_list<Refusal> cases) {
  for (const Refusal& c : cases) EXPECT_EQ(read_error<T>(c.json), c.message) << "reading " << c.json;
}

template <class T>
void expect_accepted(std::initializer_list<const char*> texts) {
  for (const char* text : texts) EXPECT_EQ(read_error<T>(text), "<accepted>") << "reading " << text;
}

// The value written for `value`, as compact JSON text.
template <class T>
std::string written(const T& value) {
  return serialize(value).dump();
}

}  // namespace morva::css::testing
