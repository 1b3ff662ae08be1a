// GPU budget governance: every piece of GPU work a page starts is admitted against its page's budget and the
// shared device's, and paid for by a lease whose amounts return when its last holder lets it go. GPU memory freed
// while the page's submissions are in flight returns once those submissions have completed.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "morva-base/locked.h"
#include "morva-gpu-service/governance/policy.h"

namespace morva::gpu {

struct BudgetExhausted {
  std::string reason;
  friend bool operator==(const BudgetExhausted&, const BudgetExhausted&) = default;
};
struct BudgetCountLimit {
  uint32_t limit = 0;
  friend bool operator==(const BudgetCountLimit&, const BudgetCountLimit&) = default;
};
struct BudgetByteLimit {
  uint64_t limit = 0;
  uint64_t in_use = 0;
  uint64_t requested = 0;
  friend bool operator==(const BudgetByteLimit&, const BudgetByteLimit&) = default;
};

// A refusal. Its text is what pages see.
struct GpuBudgetError {
  std::variant<BudgetExhausted, BudgetCountLimit, BudgetByteLimit> kind;

  [[nodiscard]] static GpuBudgetError exhausted(std::string reason) { return {BudgetExhausted{std::move(reason)}}; }
  [[nodiscard]] std::string text() const;
  friend bool operator==(const GpuBudgetError&, const GpuBudgetError&) = default;
};

// The last refusal of one account, kept until a capture reads it or a retry clears it.
using AdmissionDenial = std::shared_ptr<base::Locked<std::optional<GpuBudgetError>>>;
[[nodiscard]] AdmissionDenial make_admission_denial();

class GpuGovernance;

// The admitted amounts of one admission; they return to both budgets when the last holder drops the lease.
class BudgetLeaseRecord {
 public:
  BudgetLeaseRecord(std::shared_ptr<GpuGovernance> governance, AdmissionDenial denial, uint64_t owner,
                    GpuBudgetCounters amounts);
  BudgetLeaseRecord(const BudgetLeaseRecord&) = delete;
  BudgetLeaseRecord& operator=(const BudgetLeaseRecord&) = delete;
  ~BudgetLeaseRecord();

  [[nodiscard]] uint64_t owner() const { return owner_; }
  [[nodiscard]] const GpuBudgetCounters& amounts() const { return amounts_; }

 private:
  std::shared_ptr<GpuGovernance> governance_;
  AdmissionDenial denial_;
  uint64_t owner_;
  GpuBudgetCounters amounts_;
};
// Copying adds a holder; holder counts are atomic, so a lease may be let go on any thread.
using GpuBudgetLease = std::shared_ptr<const BudgetLeaseRecord>;

// The budget identity of one logical device or other GPU client.
struct BudgetAccount {
  std::shared_ptr<GpuGovernance> governance;
  uint64_t owner = 0;
  AdmissionDenial denial = make_admission_denial();
};

// Shared by the device service, every logical device and every lease. One lock guards the owners and the shared
// counters; it is never held together with a denial's lock.
class GpuGovernance : public std::enable_shared_from_this<GpuGovernance> {
 public:
  [[nodiscard]] static std::shared_ptr<GpuGovernance> create(GpuPolicy policy);

  [[nodiscard]] const GpuPolicy& policy() const { return policy_; }

  // A new owner with zero counters; none when max_live_pages owners are live (the id is used up either way).
  [[nodiscard]] std::optional<uint64_t> register_owner();
  [[nodiscard]] bool owner_is_live(uint64_t owner) const;
  [[nodiscard]] bool owner_has_pending_submissions(uint64_t owner) const;
  // Admits nothing more; the owner leaves once its counters are all zero.
  void close_owner(uint64_t owner);
  [[nodiscard]] bool has_owners() const;

  // Both checks pass or nothing changes; a refusal is also stored as the account's denial.
  [[nodiscard]] std::expected<GpuBudgetLease, GpuBudgetError> admit_page(const BudgetAccount& account,
                                                                          const GpuBudgetCounters& request);

  // What an owner holds now, for reports and tests; none for an unknown owner.
  [[nodiscard]] std::optional<GpuBudgetCounters> owner_in_use(uint64_t owner) const;
  [[nodiscard]] GpuBudgetCounters shared_in_use() const;

 private:
  friend class BudgetLeaseRecord;
  explicit GpuGovernance(GpuPolicy policy) : policy_(std::move(policy)) {}

  // Amounts freed while submissions were in flight, waiting for that many submission releases.
  struct DeferredRelease {
    GpuBudgetCounters amounts;
    uint64_t submissions_to_wait = 0;
  };
  struct OwnerBudget {
    GpuBudgetCounters in_use;
    std::vector<DeferredRelease> deferred;
    bool closed = false;
  };
  void release(uint64_t owner, const GpuBudgetCounters& amounts);

  const GpuPolicy policy_;
  mutable std::mutex mutex_;
  std::unordered_map<uint64_t, OwnerBudget> owners_;
  GpuBudgetCounters shared_in_use_;
};

void record_denial(const BudgetAccount& account, std::string reason);
[[nodiscard]] std::optional<GpuBudgetError> take_denial(const BudgetAccount& account);
void clear_denial(const BudgetAccount& account);

}  // namespace morva::gpu
