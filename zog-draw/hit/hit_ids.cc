#include "zog-draw/hit/hit_ids.h"

#include "morva-base/siphash.h"
#include "zog-draw/hit/hit_index.h"

namespace zog::draw {

std::uint32_t HitIdRegistry::intern(const std::string& key) {
  if (const auto found = ids_by_key.find(key); found != ids_by_key.end()) return found->second;
  std::string bytes = key;
  bytes.push_back(static_cast<char>(0xFF));
  const auto upper = static_cast<std::uint32_t>(morva::base::siphash13(bytes) >> 32);
  std::uint32_t id = upper >= 10001 ? upper : 10000;
  if (keys_by_id.contains(id)) {
    // A fallback id must not be one another key holds (nor the background region's id), or two keys would share
    // one id and a click would reach the wrong target.
    while (keys_by_id.contains(next_fallback_id) || next_fallback_id == kBackgroundRegionId) ++next_fallback_id;
    id = next_fallback_id++;
  }
  ids_by_key[key] = id;
  keys_by_id[id] = key;
  flags_by_id[id] = false;
  return id;
}

}  // namespace zog::draw
