#include "morva-css/values/math_length.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "morva-css/values/length.h"
#include "morva-css/values/math_length_text.h"

namespace morva::css {
namespace {

constexpr std::size_t kChunkSize = 256;
constexpr std::size_t kChunks = 256;  // 65536 slots; slot 0 stays empty so that id 0 names nothing

using Chunk = std::array<std::vector<MathLengthNode>, kChunkSize>;

struct NodesLess {
  bool operator()(const std::vector<MathLengthNode>& a, const std::vector<MathLengthNode>& b) const {
    const auto key = [](const MathLengthNode& n) { return std::tuple(n.op, n.operands, n.percentage, n.px); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](const auto& x, const auto& y) { return key(x) < key(y); });
  }
};

// Written under `mutex`; an entry never changes once its id is handed out, so readers take no lock: the id
// reaches them inside a style, which is published to them after the entry was written.
struct Table {
  std::mutex mutex;
  std::map<std::vector<MathLengthNode>, std::uint16_t, NodesLess> ids;
  std::array<std::atomic<Chunk*>, kChunks> chunks{};
  std::size_t next = 1;
};

Table& table() {
  static Table* instance = new Table();  // lives as long as the styles that name its entries
  return *instance;
}

// The index just past the subtree starting at `at`, or nodes.size() + 1 when the subtree is cut short.
std::size_t subtree_end(std::span<const MathLengthNode> nodes, std::size_t at, int depth) {
  if (at >= nodes.size() || depth > 64) return nodes.size() + 1;
  const MathLengthNode& node = nodes[at];
  if (node.op == MathLengthNode::Op::Linear) return at + 1;
  if (node.operands == 0) return nodes.size() + 1;
  std::size_t next = at + 1;
  for (std::uint16_t i = 0; i < node.operands && next <= nodes.size(); ++i) next = subtree_end(nodes, next, depth + 1);
  return next;
}

// Evaluates the subtree at `at` and moves `at` past it.
float evaluate(std::span<const MathLengthNode> nodes, std::size_t& at, float basis) {
  const MathLengthNode& node = nodes[at++];
  if (node.op == MathLengthNode::Op::Linear) {
    // A px operand stands whatever the basis is, an unknown (NaN) one included.
    return node.percentage == 0.0f ? node.px : basis * node.percentage / 100.0f + node.px;
  }
  float result = NAN;
  for (std::uint16_t i = 0; i < node.operands; ++i) {
    const float operand = evaluate(nodes, at, basis);
    result = node.op == MathLengthNode::Op::Min ? std::fmin(result, operand) : std::fmax(result, operand);
  }
  return result;
}

void write(std::span<const MathLengthNode> nodes, std::size_t& at,
           const std::function<std::string(float, float)>& linear, std::string& out) {
  const MathLengthNode& node = nodes[at++];
  if (node.op == MathLengthNode::Op::Linear) {
    out += linear(node.percentage, node.px);
    return;
  }
  out += node.op == MathLengthNode::Op::Min ? "min(" : "max(";
  for (std::uint16_t i = 0; i < node.operands; ++i) {
    if (i > 0) out += ", ";
    write(nodes, at, linear, out);
  }
  out += ')';
}

}  // namespace

std::string math_length_text(std::uint16_t id, const std::function<std::string(float, float)>& linear) {
  const std::span<const MathLengthNode> nodes = math_length_nodes(id);
  std::string out;
  if (nodes.empty()) return out;
  std::size_t at = 0;
  write(nodes, at, linear, out);
  return out;
}

std::uint16_t intern_math_length(std::span<const MathLengthNode> nodes) {
  if (nodes.empty() || subtree_end(nodes, 0, 0) != nodes.size()) return 0;
  Table& t = table();
  std::vector<MathLengthNode> key(nodes.begin(), nodes.end());
  const std::lock_guard lock(t.mutex);
  if (const auto found = t.ids.find(key); found != t.ids.end()) return found->second;
  if (t.next >= kChunkSize * kChunks) return 0;
  const std::size_t slot = t.next++;
  Chunk* chunk = t.chunks[slot / kChunkSize].load(std::memory_order_relaxed);
  if (chunk == nullptr) {
    chunk = new Chunk();
    t.chunks[slot / kChunkSize].store(chunk, std::memory_order_release);
  }
  (*chunk)[slot % kChunkSize] = key;
  const auto id = static_cast<std::uint16_t>(slot);
  t.ids.emplace(std::move(key), id);
  return id;
}

std::span<const MathLengthNode> math_length_nodes(std::uint16_t id) {
  if (id == 0) return {};
  const Chunk* chunk = table().chunks[id / kChunkSize].load(std::memory_order_acquire);
  if (chunk == nullptr) return {};
  return (*chunk)[id % kChunkSize];
}

std::optional<float> evaluate_math_nodes(std::span<const MathLengthNode> nodes, float basis) {
  if (nodes.empty() || subtree_end(nodes, 0, 0) != nodes.size()) return std::nullopt;
  std::size_t at = 0;
  return saturate_length(evaluate(nodes, at, basis), kMaxLayoutLength);
}

float evaluate_math_length(std::uint16_t id, float basis) {
  const std::span<const MathLengthNode> nodes = math_length_nodes(id);
  if (nodes.empty()) return 0.0f;
  std::size_t at = 0;
  return saturate_length(evaluate(nodes, at, basis), kMaxLayoutLength);
}

}  // namespace morva::css
