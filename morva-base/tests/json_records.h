// A small record of every presence rule, read by the tests of the JSON codec and of the text reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/record.h"

namespace morva::base::json::testing {

struct Item {
  std::string name;
  std::optional<std::uint32_t> count;
  float weight = 2.5f;
  std::vector<std::string> tags;
  friend bool operator==(const Item&, const Item&) = default;
};

constexpr auto describe(std::type_identity<Item>) {
  return record<Item>("Item", field("name", &Item::name), field("count", &Item::count, Presence::Optional),
                      field("weight", &Item::weight, Presence::Default),
                      field("tags", &Item::tags, Presence::DefaultOmitted).also_read_as("labels"));
}

}  // namespace morva::base::json::testing
