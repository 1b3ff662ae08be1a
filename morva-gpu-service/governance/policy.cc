/*
 * Builds the page and shared limits that budget checks are made against, by expanding the counter
 * table once per column, and turns the memory variable's text into a budget. gpu_policy_from_env
 * parses the text first and hands the result, in bytes, to standard, where it replaces one
 * per-page entry.
 */
#include "morva-gpu-service/governance/policy.h"

#include <charconv>
#include <string>

#include "morva-base/env.h"
#include "morva-base/log.h"

namespace morva::gpu {

std::string_view budget_counter_name(BudgetCounter counter) {
  switch (counter) {
#define MORVA_GPU_COUNTER_NAME(name, text, page, shared) \
  case BudgetCounter::name:                              \
    return text;
    MORVA_GPU_BUDGET_COUNTERS(MORVA_GPU_COUNTER_NAME)
#undef MORVA_GPU_COUNTER_NAME
  }
  return {};
}

// Both arrays are filled from the same table in enumerator order, which is what lets operator[]
// index them by the enum's value.
GpuPolicy GpuPolicy::standard(uint64_t per_page_gpu_memory) {
  GpuPolicy policy;
  policy.page_limits.values = {
#define MORVA_GPU_COUNTER_PAGE(name, text, page, shared) page,
      MORVA_GPU_BUDGET_COUNTERS(MORVA_GPU_COUNTER_PAGE)
#undef MORVA_GPU_COUNTER_PAGE
  };
  policy.shared_limits.values = {
#define MORVA_GPU_COUNTER_SHARED(name, text, page, shared) shared,
      MORVA_GPU_BUDGET_COUNTERS(MORVA_GPU_COUNTER_SHARED)
#undef MORVA_GPU_COUNTER_SHARED
  };
  policy.page_limits[BudgetCounter::GpuMemory] = per_page_gpu_memory;
  return policy;
}

uint64_t document_memory_budget_mib(std::optional<std::string_view> text) {
  constexpr uint64_t kDefaultMib = kDefaultDocumentMemoryBudget / (1024 * 1024);
  if (!text) return kDefaultMib;
  std::string_view value = base::trim_ascii(*text);
  if (value.starts_with('+')) value.remove_prefix(1);
  uint64_t parsed = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  // A bare + leaves nothing to parse, 600MB stops before the end and a number beyond 64 bits sets
  // ec, so each gives the default.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size()) return kDefaultMib;
  return parsed >= 512 && parsed <= 1024 ? parsed : kDefaultMib;
}

GpuPolicy gpu_policy_from_env() {
  const auto raw = base::env_raw("MORVA_GPU_DOCUMENT_MEMORY_BUDGET_MIB");
  const uint64_t mib = document_memory_budget_mib(raw ? std::optional<std::string_view>(*raw) : std::nullopt);
  if (raw) base::diag("gpu-policy", "document memory budget: " + std::to_string(mib) + " MiB");
  return GpuPolicy::standard(mib * 1024 * 1024);
}

}  // namespace morva::gpu
