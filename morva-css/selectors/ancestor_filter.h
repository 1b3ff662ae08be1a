// A counting Bloom filter of the ids, classes and tag names of the ancestors of the element being styled,
// kept by a document walk (insert on the way down, remove on the way back up). A selector whose ancestor
// compounds name an id, class or tag that no ancestor has cannot match, so the full match is skipped; a
// filter hit only means "may match", the matcher still decides.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-css/selectors/selector.h"

namespace morva::css {

enum class AncestorKey : std::uint8_t { Tag = 1, Id = 2, Class = 3 };

// One key's hash: FNV-1a over the kind and the name; tag names are folded to ASCII lower case (type
// selectors ignore case), ids and classes hash exactly as they compare.
[[nodiscard]] constexpr std::uint32_t ancestor_key_hash(AncestorKey kind, std::string_view name) {
  std::uint32_t h = 2166136261U;
  h = (h ^ static_cast<std::uint8_t>(kind)) * 16777619U;
  for (const char raw : name) {
    char c = raw;
    if (kind == AncestorKey::Tag && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    h = (h ^ static_cast<std::uint8_t>(c)) * 16777619U;
  }
  return h;
}

class AncestorFilter {
 public:
  void insert(std::uint32_t hash) {
    bump(first(hash), +1);
    bump(second(hash), +1);
  }
  void remove(std::uint32_t hash) {
    bump(first(hash), -1);
    bump(second(hash), -1);
  }
  [[nodiscard]] bool may_contain(std::uint32_t hash) const {
    return counters_[first(hash)] != 0 && counters_[second(hash)] != 0;
  }
  // Whether every hash may be present: false proves some ancestor key is missing.
  [[nodiscard]] bool may_contain_all(const std::vector<std::uint32_t>& hashes) const {
    for (const std::uint32_t h : hashes) {
      if (!may_contain(h)) return false;
    }
    return true;
  }

 private:
  static constexpr std::uint32_t kBits = 12;
  static constexpr std::uint32_t kMask = (1U << kBits) - 1;
  static std::uint32_t first(std::uint32_t hash) { return hash & kMask; }
  static std::uint32_t second(std::uint32_t hash) { return (hash >> kBits) & kMask; }
  // A counter that reached its ceiling stays there: it can no longer tell how many keys share it, and a
  // false "present" only costs a full match, whereas a false "absent" would drop a matching rule.
  void bump(std::uint32_t slot, int delta) {
    std::uint8_t& c = counters_[slot];
    if (c == 0xFF) return;
    if (delta > 0) {
      ++c;
    } else if (c != 0) {
      --c;
    }
  }

  std::array<std::uint8_t, 1U << kBits> counters_{};
};

// The keys a complex selector requires of the subject's ancestors: the type, id and class selectors written
// directly in each compound to the left of a descendant or child combinator (each such compound matches an
// ancestor of the subject, whatever sibling combinators lie between). Keys inside :is(), :not(), :has() and
// the like are left out, as are those of a relative selector's compounds.
[[nodiscard]] inline std::vector<std::uint32_t> selector_ancestor_hashes(const ComplexSelector& selector) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < selector.combinators.size() && i + 1 < selector.compounds.size(); ++i) {
    const Combinator c = selector.combinators[i];
    if (c != Combinator::Descendant && c != Combinator::Child) continue;
    for (const SimpleSelector& part : selector.compounds[i].parts) {
      if (const auto* type = std::get_if<TypeSelector>(&part)) {
        out.push_back(ancestor_key_hash(AncestorKey::Tag, type->name));
      } else if (const auto* id = std::get_if<IdSelector>(&part)) {
        out.push_back(ancestor_key_hash(AncestorKey::Id, id->name));
      } else if (const auto* cls = std::get_if<ClassSelector>(&part)) {
        out.push_back(ancestor_key_hash(AncestorKey::Class, cls->name));
      }
    }
  }
  return out;
}

}  // namespace morva::css
