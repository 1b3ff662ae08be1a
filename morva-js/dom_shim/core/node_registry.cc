/*
 * Keeps nodes in hash maps keyed by id text: their records, the HTML ids that name them, and the
 * parent links in both directions, with a list for insertion order. `insert` and `link` work
 * apart, so a link may name ids that have no record. The lookups copy nothing but `ancestors`:
 * they give pointers and views into the maps, good only until that entry is replaced or removed.
 */
#include "morva-js/dom_shim/core/node_registry.h"

#include <unordered_set>

#include "morva-base/siphash.h"
#include "morva-js/dom_shim/core/os_random.h"

namespace morva::js {

// Each map makes its own hash object, so the same id hashes differently from map to map.
SeededStringHash::SeededStringHash() { fill_os_random(key_); }

std::size_t SeededStringHash::operator()(std::string_view text) const {
  return static_cast<std::size_t>(base::siphash(key_, 1, 3, text));
}

void NodeRegistry::insert(RegisteredNode node) {
  if (node.html_id) html_ids_.insert_or_assign(*node.html_id, node.node_id);
  // The id is read here and `node` is moved from last; `inserted` keeps a replaced record from
  // entering `order_` twice.
  auto [at, inserted] = records_.try_emplace(node.node_id);
  if (inserted) order_.push_back(node.node_id);
  at->second = std::move(node);
}

void NodeRegistry::link(std::string_view parent, std::string_view child) {
  parents_.insert_or_assign(std::string(child), std::string(parent));
  auto at = children_.find(parent);
  if (at == children_.end()) at = children_.emplace(std::string(parent), std::vector<std::string>{}).first;
  at->second.emplace_back(child);
}

// `node_id` is still read after the record is erased, so it must not be a view of text the
// registry owns.
void NodeRegistry::remove(std::string_view node_id) {
  const auto record = records_.find(node_id);
  if (record == records_.end()) return;
  if (record->second.html_id) {
    // A later node may have taken the same HTML id: if "1" and then "2" register "a", removing "1"
    // leaves "a" naming "2".
    if (const auto named = html_ids_.find(*record->second.html_id); named != html_ids_.end() && named->second == node_id) {
      html_ids_.erase(named);
    }
  }
  records_.erase(record);
  std::erase(order_, node_id);
  if (const auto parent = parents_.find(node_id); parent != parents_.end()) {
    if (const auto siblings = children_.find(parent->second); siblings != children_.end()) {
      std::erase(siblings->second, node_id);
    }
    parents_.erase(parent);
  }
}

const RegisteredNode* NodeRegistry::get(std::string_view node_id) const {
  const auto at = records_.find(node_id);
  return at == records_.end() ? nullptr : &at->second;
}

std::optional<std::string_view> NodeRegistry::parent(std::string_view node_id) const {
  const auto at = parents_.find(node_id);
  if (at == parents_.end()) return std::nullopt;
  return std::string_view(at->second);
}

std::vector<std::string> NodeRegistry::ancestors(std::string_view node_id) const {
  std::vector<std::string> chain;
  // Links are written by construction, not checked for cycles: a node met twice ends the walk.
  std::unordered_set<std::string_view> seen{node_id};
  // With the links a to b and b to a, the walk from a gives only b: the next step meets a, which
  // `seen` held from the start.
  for (auto up = parent(node_id); up && seen.insert(*up).second; up = parent(*up)) chain.emplace_back(*up);
  return chain;
}

std::optional<std::string_view> NodeRegistry::by_html_id(std::string_view html_id) const {
  const auto at = html_ids_.find(html_id);
  if (at == html_ids_.end()) return std::nullopt;
  return std::string_view(at->second);
}

const std::vector<std::string>* NodeRegistry::children(std::string_view node_id) const {
  const auto at = children_.find(node_id);
  return at == children_.end() ? nullptr : &at->second;
}

}  // namespace morva::js
