/*
 * Keeps two sets of counters, one per owner and one shared, and admits a request only when both
 * stay within their limits. An admission adds the amounts to both and returns a lease; the lease's
 * destructor calls release, which takes them off again, at once or after submissions in flight
 * have completed. Since both sides change by the same amounts under one mutex, the shared counters
 * equal the sum over all owners. A closed owner stays in the map until its counters reach zero, so
 * that outstanding leases can still be settled.
 */
#include "morva-gpu-service/governance/governance.h"

#include <atomic>
#include <limits>

#include "morva-base/error.h"
#include "morva-base/overloaded.h"

namespace morva::gpu {

namespace {

// Owner ids are never reused within the process.
std::atomic<uint64_t> next_owner_id{0};

// sum = a + b, false when it overflows.
bool add_checked(uint64_t a, uint64_t b, uint64_t& sum) { return !__builtin_add_overflow(a, b, &sum); }

// The first counter whose in-use amount plus the request overflows or exceeds its limit.
std::optional<BudgetCounter> first_over(const GpuBudgetCounters& in_use, const GpuBudgetCounters& request,
                                        const GpuBudgetCounters& limits, GpuBudgetCounters& sums) {
  // `sums` is complete only when none is returned; after a refusal it is partly filled and must
  // not be used. Reaching a limit exactly is allowed: with 6 in use and a limit of 10, a request
  // for 4 passes and one for 5 is refused.
  for (std::size_t i = 0; i < kBudgetCounterCount; ++i) {
    if (!add_checked(in_use.values[i], request.values[i], sums.values[i]) || sums.values[i] > limits.values[i]) {
      return static_cast<BudgetCounter>(i);
    }
  }
  return std::nullopt;
}

void subtract_balanced(GpuBudgetCounters& from, const GpuBudgetCounters& amounts) {
  for (std::size_t i = 0; i < kBudgetCounterCount; ++i) {
    // The counters are unsigned, so subtracting more than is held would wrap round to a huge
    // amount in use.
    if (from.values[i] < amounts.values[i]) base::invariant_failed("balanced GPU budget lease");
    from.values[i] -= amounts.values[i];
  }
}

void add_into(GpuBudgetCounters& into, const GpuBudgetCounters& amounts) {
  // Needs no overflow check: release only adds up amounts that were held in the same counters
  // together.
  for (std::size_t i = 0; i < kBudgetCounterCount; ++i) into.values[i] += amounts.values[i];
}

}  // namespace

std::string GpuBudgetError::text() const {
  // std::visit needs one return type from all three lambdas, and each builds a std::string.
  return std::visit(base::Overloaded{
                        [](const BudgetExhausted& e) { return "GPU resource budget exhausted (" + e.reason + ")"; },
                        [](const BudgetCountLimit& e) {
                          return "resource count limit reached: " + std::to_string(e.limit);
                        },
                        [](const BudgetByteLimit& e) {
                          return "byte budget exceeded: limit " + std::to_string(e.limit) + ", in use " +
                                 std::to_string(e.in_use) + ", requested " + std::to_string(e.requested);
                        },
                    },
                    kind);
}

AdmissionDenial make_admission_denial() { return std::make_shared<base::Locked<std::optional<GpuBudgetError>>>(); }

BudgetLeaseRecord::BudgetLeaseRecord(std::shared_ptr<GpuGovernance> governance, AdmissionDenial denial,
                                     uint64_t owner, GpuBudgetCounters amounts)
    : governance_(std::move(governance)), denial_(std::move(denial)), owner_(owner), amounts_(amounts) {}

// Takes the governance mutex, so the last holder must not drop a lease while that mutex is held.
// The record's own shared pointer keeps the governance alive until then.
BudgetLeaseRecord::~BudgetLeaseRecord() { governance_->release(owner_, amounts_); }

std::shared_ptr<GpuGovernance> GpuGovernance::create(GpuPolicy policy) {
  // The constructor is private, which rules out std::make_shared. Shared ownership is required
  // because admit_page calls shared_from_this.
  return std::shared_ptr<GpuGovernance>(new GpuGovernance(std::move(policy)));
}

std::optional<uint64_t> GpuGovernance::register_owner() {
  const uint64_t id = next_owner_id.fetch_add(1);
  const std::lock_guard lock(mutex_);
  uint64_t live = 0;
  // Closed owners still waiting for leases take no place: with a maximum of 2, one live and one
  // closed owner leave room for another.
  for (const auto& [owner, budget] : owners_) live += budget.closed ? 0 : 1;
  if (live >= policy_.max_live_pages) return std::nullopt;
  owners_.emplace(id, OwnerBudget{});
  return id;
}

bool GpuGovernance::owner_is_live(uint64_t owner) const {
  const std::lock_guard lock(mutex_);
  const auto found = owners_.find(owner);
  return found != owners_.end() && !found->second.closed;
}

bool GpuGovernance::owner_has_pending_submissions(uint64_t owner) const {
  const std::lock_guard lock(mutex_);
  const auto found = owners_.find(owner);
  // A closed owner reports false even while its submissions are still in flight.
  return found != owners_.end() && !found->second.closed &&
         found->second.in_use[BudgetCounter::Submissions] != 0;
}

// Unknown owners are ignored, so closing twice does no harm. If something is still held, the entry
// stays and the release that brings the counters to zero erases it.
void GpuGovernance::close_owner(uint64_t owner) {
  const std::lock_guard lock(mutex_);
  const auto found = owners_.find(owner);
  if (found == owners_.end()) return;
  found->second.closed = true;
  if (found->second.in_use.all_zero()) owners_.erase(found);
}

bool GpuGovernance::has_owners() const {
  const std::lock_guard lock(mutex_);
  return !owners_.empty();
}

std::optional<GpuBudgetCounters> GpuGovernance::owner_in_use(uint64_t owner) const {
  const std::lock_guard lock(mutex_);
  const auto found = owners_.find(owner);
  if (found == owners_.end()) return std::nullopt;
  // Includes memory whose release is deferred, as that stays counted until it is returned.
  return found->second.in_use;
}

GpuBudgetCounters GpuGovernance::shared_in_use() const {
  const std::lock_guard lock(mutex_);
  return shared_in_use_;
}

std::expected<GpuBudgetLease, GpuBudgetError> GpuGovernance::admit_page(const BudgetAccount& account,
                                                                         const GpuBudgetCounters& request) {
  std::optional<GpuBudgetError> refusal;
  {
    // The checks and both updates share one lock, so two threads can't each pass against the same
    // remaining budget.
    const std::lock_guard lock(mutex_);
    const auto found = owners_.find(account.owner);
    if (found == owners_.end() || found->second.closed) {
      refusal = GpuBudgetError::exhausted("page admission");
    } else {
      // Both sums are worked out aside and written back only after both checks pass, so a refusal
      // by the shared budget leaves the page's counters untouched.
      GpuBudgetCounters page_sums;
      GpuBudgetCounters shared_sums;
      if (const auto over = first_over(found->second.in_use, request, policy_.page_limits, page_sums)) {
        // A page over its own limit is told which counter ran out; a refusal by the shared budget
        // below names none.
        refusal = GpuBudgetError::exhausted(std::string(budget_counter_name(*over)));
      } else if (first_over(shared_in_use_, request, policy_.shared_limits, shared_sums)) {
        refusal = GpuBudgetError::exhausted("shared device capacity");
      } else {
        found->second.in_use = page_sums;
        shared_in_use_ = shared_sums;
      }
    }
  }
  if (refusal) {
    // The governance lock is released before the denial's is taken: the two are never held together.
    account.denial->replace(refusal);
    return std::unexpected(*std::move(refusal));
  }
  return std::make_shared<const BudgetLeaseRecord>(shared_from_this(), account.denial, account.owner, request);
}

void GpuGovernance::release(uint64_t owner, const GpuBudgetCounters& amounts) {
  const std::lock_guard lock(mutex_);
  const auto found = owners_.find(owner);
  if (found == owners_.end()) base::invariant_failed("live budget owner");
  OwnerBudget& budget = found->second;
  // Read before anything is subtracted, so it is the number of submissions in flight at the moment
  // of this release.
  const uint64_t in_flight = budget.in_use[BudgetCounter::Submissions];
  const uint64_t submissions_released = amounts[BudgetCounter::Submissions];
  // Memory freed while work is in flight may still be read by that work: it returns once as many submissions have
  // completed as were in flight now (later submissions do not hold it back).
  if (submissions_released == 0 && amounts[BudgetCounter::GpuMemory] != 0 && in_flight != 0) {
    // The whole lease waits, not just its memory, and both budgets go on counting it. Say 64 bytes
    // are freed with 2 submissions in flight, and a third starts afterwards: the first completion
    // lowers the wait from 2 to 1, the second to 0, and the 64 bytes return while the third is
    // still running.
    budget.deferred.push_back(DeferredRelease{amounts, in_flight});
    return;
  }
  subtract_balanced(budget.in_use, amounts);
  GpuBudgetCounters to_release = amounts;
  if (submissions_released != 0) {
    const bool drained = budget.in_use[BudgetCounter::Submissions] == 0;
    std::vector<DeferredRelease> waiting;
    for (DeferredRelease& deferred : budget.deferred) {
      // The minimum stops the wait at 0 when one lease returns more submissions than are left to
      // wait for.
      deferred.submissions_to_wait -= std::min(deferred.submissions_to_wait, submissions_released);
      if (drained || deferred.submissions_to_wait == 0) {
        subtract_balanced(budget.in_use, deferred.amounts);
        add_into(to_release, deferred.amounts);
      } else {
        waiting.push_back(deferred);
      }
    }
    budget.deferred = std::move(waiting);
  }
  // Takes off this lease together with the deferred ones freed by it, matching what has just left
  // the owner's counters.
  subtract_balanced(shared_in_use_, to_release);
  // Must come last, because `budget` refers into the entry being erased.
  if (budget.closed && budget.in_use.all_zero()) owners_.erase(found);
}

void record_denial(const BudgetAccount& account, std::string reason) {
  account.denial->replace(GpuBudgetError::exhausted(std::move(reason)));
}

std::optional<GpuBudgetError> take_denial(const BudgetAccount& account) {
  // Reads and empties the denial in one step, so a refusal is handed out once.
  return account.denial->replace(std::nullopt);
}

void clear_denial(const BudgetAccount& account) { (void)account.denial->replace(std::nullopt); }

}  // namespace morva::gpu
