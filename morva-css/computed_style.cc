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

namespace {

// The text record passes on everything but its decorations and text-overflow.
void inherit_text(TextProperties& own, const TextProperties& parent) {
  const TextProperties kept = own;
  own = parent;
  own.decoration = kept.decoration;
  own.decoration_color = kept.decoration_color;
  own.decoration_style = kept.decoration_style;
  own.text_overflow = kept.text_overflow;
}

}  // namespace

void ComputedStyle::inherit_from(const ComputedStyle& parent) {
#define MORVA_CSS_INHERIT_Reset(member)
#define MORVA_CSS_INHERIT_Inherited(member) member = parent.member;
#define MORVA_CSS_INHERIT_Text(member) inherit_text(member, parent.member);
#define MORVA_CSS_INHERIT_FIELD(member, Type, init, inheritance) MORVA_CSS_INHERIT_##inheritance(member)
  MORVA_COMPUTED_STYLE_FIELDS_WITH_INHERITANCE(MORVA_CSS_INHERIT_FIELD)
#undef MORVA_CSS_INHERIT_FIELD
#undef MORVA_CSS_INHERIT_Text
#undef MORVA_CSS_INHERIT_Inherited
#undef MORVA_CSS_INHERIT_Reset
}

bool ComputedStyle::is_default() const {
  // Built once: the view-node writer asks this of every node, and building a record of 309 fields
  // costs more than comparing with one.
  static const ComputedStyle kDefault = default_value();
  return *this == kDefault;
}

}  // namespace morva::css
