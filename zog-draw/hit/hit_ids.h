// Stable hit ids for hit-region keys: the same key keeps its id for the life of the registry, so hit regions keep
// their ids across frames. Ids come from the key's hash; a key whose hash id is taken by another key gets the next
// free fallback id.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zog::draw {

class HitIdRegistry {
 public:
  explicit HitIdRegistry(std::uint32_t first_fallback_id = 1) : next_fallback_id(first_fallback_id) {}

  // The key's id: the upper 32 bits of SipHash-1-3 over the key's bytes and one 0xFF byte, at least 10000.
  [[nodiscard]] std::uint32_t intern(const std::string& key);

  std::unordered_map<std::string, std::uint32_t> ids_by_key;
  std::unordered_map<std::uint32_t, std::string> keys_by_id;
  std::unordered_map<std::uint32_t, bool> flags_by_id;
  std::uint32_t next_fallback_id;
};

}  // namespace zog::draw
