// An element's attributes: name to value, each name at most once. Entries keep the order in which their names
// first arrived (markup order for parsed elements), so markup written back and diagnostics are stable.
// Elements hold few attributes, so lookups walk the entries.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morva::web {

// One (name, value) pair of an attribute list, borrowed from its owner.
struct AttributeRef {
  std::string_view name;
  std::string_view value;
};

using AttributeList = std::span<const AttributeRef>;

// The first attribute of `attributes` whose name equals `name` when ASCII letters are compared without regard
// to case; its value as written.
[[nodiscard]] std::optional<std::string_view> find_attribute(AttributeList attributes, std::string_view name);

[[nodiscard]] inline bool has_attribute(AttributeList attributes, std::string_view name) {
  return find_attribute(attributes, name).has_value();
}

// A copy of a borrowed attribute value, for records that keep it; none stays none.
[[nodiscard]] inline std::optional<std::string> owned(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  return std::string(*value);
}

class AttributeMap {
 public:
  using Entry = std::pair<std::string, std::string>;
  using const_iterator = std::vector<Entry>::const_iterator;

  AttributeMap() = default;
  AttributeMap(std::initializer_list<Entry> entries);

  // The value stored under exactly `name`.
  [[nodiscard]] const std::string* find(std::string_view name) const;
  [[nodiscard]] std::optional<std::string_view> get(std::string_view name) const;
  [[nodiscard]] bool contains(std::string_view name) const { return find(name) != nullptr; }

  // Replaces the value of an existing name in place, or adds the name at the end.
  void insert_or_assign(std::string name, std::string value);
  // Removes the name; false when it was absent.
  bool erase(std::string_view name);

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] const_iterator begin() const { return entries_.begin(); }
  [[nodiscard]] const_iterator end() const { return entries_.end(); }

  // The entries as a borrowed attribute list, in order.
  [[nodiscard]] std::vector<AttributeRef> to_list() const;

  // Equal when both hold the same names with the same values, in whatever order.
  friend bool operator==(const AttributeMap& a, const AttributeMap& b);

 private:
  std::vector<Entry> entries_;
};

}  // namespace morva::web
