/*
 * Looks attributes up by walking them in order, ignoring ASCII case in a borrowed list but
 * matching the exact name in the map. The map's writes go through `insert_or_assign`, which keeps
 * each name unique, and the lookups and comparison rely on that.
 */
#include "morva-web/dom/attribute_map.h"

#include "morva-web/util/text.h"

namespace morva::web {

std::optional<std::string_view> find_attribute(AttributeList attributes, std::string_view name) {
  for (const AttributeRef& attribute : attributes) {
    if (equals_ignoring_ascii_case(attribute.name, name)) return attribute.value;
  }
  return std::nullopt;
}

// A repeated name keeps its first position and takes its last value: a=1, b=2, a=3 becomes a=3,
// b=2.
AttributeMap::AttributeMap(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) insert_or_assign(entry.first, entry.second);
}

const std::string* AttributeMap::find(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

std::optional<std::string_view> AttributeMap::get(std::string_view name) const {
  if (const std::string* value = find(name)) return *value;
  return std::nullopt;
}

void AttributeMap::insert_or_assign(std::string name, std::string value) {
  for (Entry& entry : entries_) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(name), std::move(value));
}

bool AttributeMap::erase(std::string_view name) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == name) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

// The views point into the entries' strings, so a list must not be used after the map changes.
std::vector<AttributeRef> AttributeMap::to_list() const {
  std::vector<AttributeRef> list;
  list.reserve(entries_.size());
  for (const Entry& entry : entries_) list.push_back({entry.first, entry.second});
  return list;
}

bool operator==(const AttributeMap& a, const AttributeMap& b) {
  // With equal sizes and unique names, finding every entry of `a` in `b` is enough; `b` cannot
  // hold an extra one.
  if (a.size() != b.size()) return false;
  for (const auto& [name, value] : a) {
    const std::string* other = b.find(name);
    if (other == nullptr || *other != value) return false;
  }
  return true;
}

}  // namespace morva::web
