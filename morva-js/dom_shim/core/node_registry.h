// The nodes a page knows by id outside its live document: what page-runtime construction registers for pages
// without a document, or for nodes the document does not hold. The DOM natives and the page runtime's tick read
// it; it lives in the page's DOM-bridge state, on the UI thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morva::js {

// A string hash under a key of its own, drawn from the system's random generator when the map is made, so a
// page cannot pick ids that collide.
class SeededStringHash {
 public:
  using is_transparent = void;
  SeededStringHash();
  [[nodiscard]] std::size_t operator()(std::string_view text) const;

 private:
  std::array<std::uint8_t, 16> key_{};
};

struct SeededStringEqual {
  using is_transparent = void;
  [[nodiscard]] bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

template <class Value>
using SeededStringMap = std::unordered_map<std::string, Value, SeededStringHash, SeededStringEqual>;

struct RegisteredNode {
  std::string node_id;
  std::string tag;
  std::optional<std::string> html_id;
  std::optional<std::string> text;
  std::map<std::string, std::string, std::less<>> attributes;
};

class NodeRegistry {
 public:
  NodeRegistry() = default;

  // Stores the record under its node id (a later record replaces an earlier one; the id keeps its first place
  // in `order`); its HTML id, when it has one, now names it.
  void insert(RegisteredNode node);
  // Makes `parent` the child's parent (replacing an earlier link) and appends the child to the parent's list.
  void link(std::string_view parent, std::string_view child);
  // Forgets the node: its record, its HTML id, its link to its parent and its place in the parent's list.
  void remove(std::string_view node_id);

  [[nodiscard]] const RegisteredNode* get(std::string_view node_id) const;
  [[nodiscard]] std::optional<std::string_view> parent(std::string_view node_id) const;
  // The ids reached through parent links, nearest first; empty for a node without a parent.
  [[nodiscard]] std::vector<std::string> ancestors(std::string_view node_id) const;
  // The node an HTML id names, when one does.
  [[nodiscard]] std::optional<std::string_view> by_html_id(std::string_view html_id) const;
  [[nodiscard]] const std::vector<std::string>* children(std::string_view node_id) const;

  // The node ids in the order they were first inserted.
  [[nodiscard]] const std::vector<std::string>& order() const { return order_; }

 private:
  std::vector<std::string> order_;
  SeededStringMap<RegisteredNode> records_;
  SeededStringMap<std::string> html_ids_;
  SeededStringMap<std::string> parents_;
  SeededStringMap<std::vector<std::string>> children_;
};

}  // namespace morva::js
