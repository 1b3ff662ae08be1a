#include "morva-css/computed_style.h"

#include <algorithm>
#include <cstdint>

namespace morva::css {
namespace {

struct KeyIndex {
  std::string_view key;
  std::uint16_t index = 0;
};

// The keys sorted by byte value for a binary search; built once at compile time.
constexpr std::array<KeyIndex, ComputedStyle::kFieldCount> kSortedKeys = [] {
  std::array<KeyIndex, ComputedStyle::kFieldCount> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i] = KeyIndex{kComputedStyleFieldNames[i], static_cast<std::uint16_t>(i)};
  }
  std::sort(keys.begin(), keys.end(), [](const KeyIndex& a, const KeyIndex& b) { return a.key < b.key; });
  return keys;
}();

constexpr bool keys_are_distinct() {
  for (std::size_t i = 1; i < kSortedKeys.size(); ++i) {
    if (kSortedKeys[i - 1].key == kSortedKeys[i].key) return false;
  }
  return true;
}
static_assert(keys_are_distinct(), "two fields share one JSON key");

}  // namespace

std::size_t ComputedStyle::field_from_name(std::string_view key) {
  const auto* it = std::lower_bound(kSortedKeys.begin(), kSortedKeys.end(), key,
                                    [](const KeyIndex& entry, std::string_view k) { return entry.key < k; });
  if (it == kSortedKeys.end() || it->key != key) return kFieldCount;
  return it->index;
}

bool operator==(const ComputedStyle& a, const ComputedStyle& b) {
  // Stops at the first field that differs.
  return true
#define MORVA_CSS_FIELD_EQUAL(member, Type, init) &&a.member == b.member
      MORVA_COMPUTED_STYLE_FIELDS(MORVA_CSS_FIELD_EQUAL);
#undef MORVA_CSS_FIELD_EQUAL
}

bool ComputedStyle::is_default() const {
  // Built once: the view-node writer asks this of every node, and building a record of 306 fields
  // costs more than comparing with one.
  static const ComputedStyle kDefault = default_value();
  return *this == kDefault;
}

}  // namespace morva::css
