// The GPU budget policy: fifteen counters with a per-page and a shared-device limit each, the number of pages
// that may hold GPU access at once and the largest WGSL source of one module. Chosen once at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morva::gpu {

// X(enumerator, name used in messages, per-page limit, shared-device limit), in report order: a refusal names the
// first counter that fails in this order.
#define MORVA_GPU_BUDGET_COUNTERS(X)                                                        \
  X(Objects, "objects", 32768ull, 131072ull)                                                \
  X(Buffers, "buffers", 16384ull, 65536ull)                                                 \
  X(Textures, "textures", 4096ull, 16384ull)                                                \
  X(Pipelines, "pipelines", 2048ull, 8192ull)                                               \
  X(Shaders, "shaders", 2048ull, 8192ull)                                                   \
  X(CommandObjects, "command objects", 2048ull, 8192ull)                                    \
  X(Commands, "commands", 131072ull, 524288ull)                                             \
  X(MappedMemory, "mapped memory", 67108864ull, 268435456ull)                               \
  X(ShaderSource, "shader source", 16777216ull, 67108864ull)                                \
  X(Submissions, "submissions", 128ull, 512ull)                                             \
  X(ShaderWork, "shader work", 17179869184ull, 68719476736ull)                              \
  X(GpuMemory, "GPU memory", kDefaultDocumentMemoryBudget, 2147483648ull)                   \
  X(TransferMemory, "transfer memory", 134217728ull, 536870912ull)                          \
  X(ShaderCompilation, "shader compilation", 4ull, 8ull)                                    \
  X(PendingCompletionCallbacks, "pending completion callbacks", 1024ull, 4096ull)

inline constexpr uint64_t kDefaultDocumentMemoryBudget = 536870912;  // 512 MiB

enum class BudgetCounter : uint8_t {
#define MORVA_GPU_COUNTER_ENUM(name, text, page, shared) name,
  MORVA_GPU_BUDGET_COUNTERS(MORVA_GPU_COUNTER_ENUM)
#undef MORVA_GPU_COUNTER_ENUM
};
inline constexpr std::size_t kBudgetCounterCount = 15;

[[nodiscard]] std::string_view budget_counter_name(BudgetCounter counter);

struct GpuBudgetCounters {
  std::array<uint64_t, kBudgetCounterCount> values{};

  [[nodiscard]] uint64_t operator[](BudgetCounter counter) const { return values[static_cast<std::size_t>(counter)]; }
  [[nodiscard]] uint64_t& operator[](BudgetCounter counter) { return values[static_cast<std::size_t>(counter)]; }
  [[nodiscard]] bool all_zero() const {
    for (const uint64_t value : values) {
      if (value != 0) return false;
    }
    return true;
  }
  // The counters with one amount set.
  [[nodiscard]] static GpuBudgetCounters of(BudgetCounter counter, uint64_t amount) {
    GpuBudgetCounters counters;
    counters[counter] = amount;
    return counters;
  }
  GpuBudgetCounters& with(BudgetCounter counter, uint64_t amount) {
    (*this)[counter] = amount;
    return *this;
  }
  friend bool operator==(const GpuBudgetCounters&, const GpuBudgetCounters&) = default;
};

struct GpuPolicy {
  GpuBudgetCounters page_limits;
  GpuBudgetCounters shared_limits;
  uint64_t max_live_pages = 128;
  uint64_t max_shader_source_bytes = 1048576;

  // The system's one policy, with the per-page GPU memory given.
  [[nodiscard]] static GpuPolicy standard(uint64_t per_page_gpu_memory = kDefaultDocumentMemoryBudget);
};

// MORVA_GPU_DOCUMENT_MEMORY_BUDGET_MIB's text (none: unset), trimmed, an optional "+" and digits only: a value
// from 512 to 1024 is that many MiB; anything else gives 512.
[[nodiscard]] uint64_t document_memory_budget_mib(std::optional<std::string_view> text);

// Reads the variable and, when it is set, writes "[gpu-policy] document memory budget: {n} MiB" to standard
// error. The policy in force: the standard one with the per-page GPU memory set to the budget.
[[nodiscard]] GpuPolicy gpu_policy_from_env();

}  // namespace morva::gpu
