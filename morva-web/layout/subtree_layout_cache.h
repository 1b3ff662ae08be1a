// The results of one size pass's subtree layouts, keyed by everything such a layout reads besides the document:
// the node, its content origin, its content width, its definite content height and the viewport. Flex and grid
// layout lay an item out once to measure it and again at its final size, and a container may itself be laid out
// twice by its parent, so nesting multiplies the work; an identical call can take the stored result instead.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "morva-web/dom/node_id.h"
#include "morva-web/layout/fragment.h"

namespace morva::web {

struct SubtreeLayoutKey {
  NodeId node_id = 0;
  float x = 0.0f;  // the content origin in layout coordinates
  float y = 0.0f;
  float width = 0.0f;
  std::optional<float> definite_height;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;

  // Lengths compare by their bits, so a NaN input matches itself and -0 does not match 0.
  friend bool operator==(const SubtreeLayoutKey& a, const SubtreeLayoutKey& b) {
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    return a.node_id == b.node_id && bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) &&
           bits(a.width) == bits(b.width) && a.definite_height.has_value() == b.definite_height.has_value() &&
           (!a.definite_height || bits(*a.definite_height) == bits(*b.definite_height)) &&
           bits(a.viewport_width) == bits(b.viewport_width) && bits(a.viewport_height) == bits(b.viewport_height);
  }
};

struct SubtreeLayoutKeyHash {
  [[nodiscard]] std::size_t operator()(const SubtreeLayoutKey& key) const {
    std::uint64_t h = key.node_id;
    const auto mix = [&h](float v) {
      h = (h ^ std::bit_cast<std::uint32_t>(v)) * 0x100000001b3ULL;
      h ^= h >> 29;
    };
    mix(key.x);
    mix(key.y);
    mix(key.width);
    mix(key.definite_height.value_or(-1.0f));
    mix(key.viewport_width);
    mix(key.viewport_height);
    return std::hash<std::uint64_t>{}(h);
  }
};

// What a subtree layout returned: the width it used and its content height.
struct SubtreeLayoutSize {
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const SubtreeLayoutSize&, const SubtreeLayoutSize&) = default;
};

// A subtree layout writes the records of the node's descendants; a later layout of the same node with other
// inputs overwrites them. So a stored size stands for the records in the maps only while its key is the node's
// latest layout; any stored size still answers a measurement whose caller lays the node out again afterwards.
class SubtreeLayoutCache {
 public:
  // The size of the node's latest layout when `key` is that layout: its records are in the maps as it left them.
  [[nodiscard]] std::optional<SubtreeLayoutSize> current(const SubtreeLayoutKey& key) const {
    const auto latest = latest_.find(key.node_id);
    if (latest == latest_.end() || !(latest->second == key)) return std::nullopt;
    return find(key);
  }

  // The size a layout with `key` gave, whatever was laid out since.
  [[nodiscard]] std::optional<SubtreeLayoutSize> find(const SubtreeLayoutKey& key) const {
    const auto found = sizes_.find(key);
    if (found == sizes_.end()) return std::nullopt;
    return found->second;
  }

  // Records a layout that has just run with `key`.
  void store(const SubtreeLayoutKey& key, SubtreeLayoutSize size) {
    sizes_.insert_or_assign(key, size);
    latest_.insert_or_assign(key.node_id, key);
  }

  // Forgets which layout the node's records come from: something other than its layout has moved them.
  void forget_latest(NodeId id) { latest_.erase(id); }

  [[nodiscard]] std::size_t size() const { return sizes_.size(); }
  void clear() {
    sizes_.clear();
    latest_.clear();
  }

 private:
  std::unordered_map<SubtreeLayoutKey, SubtreeLayoutSize, SubtreeLayoutKeyHash> sizes_;
  std::unordered_map<NodeId, SubtreeLayoutKey> latest_;
};

}  // namespace morva::web
