// Budget governance over fakes: limits, report order, the shared device, owners, leases deferred by submissions
// in flight, the table's own count and byte limits, and the policy's environment variable.
#include "morva-gpu-service/governance/governance.h"

#include <gtest/gtest.h>

#include <vector>

#include "morva-gpu-service/device_service.h"
#include "morva-gpu-service/tests/fakes.h"

namespace morva::gpu {
namespace {

using testing::FakePage;

// Gives both outcomes as text, so an unexpected admission shows up as a readable mismatch. error()
// must not be called when a lease is present.
std::string refusal_text(const std::expected<GpuBudgetLease, GpuBudgetError>& admitted) {
  return admitted ? std::string("admitted") : admitted.error().text();
}

TEST(GovernanceTest, ALimitIsAdmittedExactlyAndOneMoreIsRefusedByName) {
  struct Case {
    BudgetCounter counter;
    const char* text;
  };
  for (const Case& c : {Case{BudgetCounter::Buffers, "GPU resource budget exhausted (buffers)"},
                        Case{BudgetCounter::Submissions, "GPU resource budget exhausted (submissions)"},
                        Case{BudgetCounter::GpuMemory, "GPU resource budget exhausted (GPU memory)"}}) {
    // A new page for each case, so its counters start at zero and the whole limit can be admitted
    // in one lease.
    FakePage page;
    const uint64_t limit = page.governance->policy().page_limits[c.counter];
    auto full = page.governance->admit_page(page.device->account(), GpuBudgetCounters::of(c.counter, limit));
    ASSERT_TRUE(full) << c.text;
    // The page is exactly at its limit here, so asking for 1 more is the smallest request that
    // must fail.
    EXPECT_EQ(refusal_text(page.governance->admit_page(page.device->account(), GpuBudgetCounters::of(c.counter, 1))),
              c.text);
    EXPECT_EQ(page.in_use()[c.counter], limit) << "a refusal charges nothing";
    // This is the sole holder of the lease. No submission is in flight in the memory case, so
    // those bytes come back at once too.
    full->reset();
    EXPECT_TRUE(page.in_use().all_zero()) << "the last holder gave it back";
  }
}

TEST(GovernanceTest, TheFirstFailingCounterInTableOrderIsNamed) {
  FakePage page;
  const GpuPolicy& policy = page.governance->policy();
  // Both counters go one over their limits, and GPU memory is added first. Getting the buffers
  // text shows that the order of the counters decides, not the order of the calls.
  const GpuBudgetCounters both = GpuBudgetCounters{}
                                     .with(BudgetCounter::GpuMemory, policy.page_limits[BudgetCounter::GpuMemory] + 1)
                                     .with(BudgetCounter::Buffers, policy.page_limits[BudgetCounter::Buffers] + 1);
  EXPECT_EQ(refusal_text(page.governance->admit_page(page.device->account(), both)),
            "GPU resource budget exhausted (buffers)");
  // The refusal is also kept on the account, and reading it empties it, so the second call finds
  // nothing.
  EXPECT_EQ(take_denial(page.device->account())->text(), "GPU resource budget exhausted (buffers)")
      << "a refusal is also the account's denial";
  EXPECT_FALSE(take_denial(page.device->account())) << "taken once";
}

TEST(GovernanceTest, ASharedDeviceThatIsFullRefusesAndChargesNothing) {
  GpuPolicy policy = GpuPolicy::standard();
  // The shared limit is set far below what one page may hold. The first page uses all 3 textures,
  // so the second is refused while its own counters are still at zero.
  policy.shared_limits[BudgetCounter::Textures] = 3;
  auto governance = GpuGovernance::create(policy);
  auto first = LogicalDevice::create_without_device(governance);
  auto second = LogicalDevice::create_without_device(governance);
  auto held = governance->admit_page(first->account(), GpuBudgetCounters::of(BudgetCounter::Textures, 3));
  ASSERT_TRUE(held);
  EXPECT_EQ(refusal_text(governance->admit_page(second->account(), GpuBudgetCounters::of(BudgetCounter::Textures, 1))),
            "GPU resource budget exhausted (shared device capacity)");
  // Both ledgers are checked: the refused page holds nothing, and the shared total is still the
  // first page's 3, with no part of the refused charge left in it.
  EXPECT_TRUE(governance->owner_in_use(second->account().owner)->all_zero());
  EXPECT_EQ(governance->shared_in_use()[BudgetCounter::Textures], 3u);
}

TEST(GovernanceTest, OwnersAreLimitedAndAClosedOneAdmitsNothing) {
  auto governance = GpuGovernance::create(GpuPolicy::standard());
  std::vector<uint64_t> owners;
  for (int i = 0; i < 128; ++i) owners.push_back(*governance->register_owner());
  EXPECT_FALSE(governance->register_owner()) << "the 129th live page gets no logical device";
  // This owner holds no lease, so closing it removes it at once and makes room for another.
  governance->close_owner(owners.front());
  EXPECT_FALSE(governance->owner_is_live(owners.front()));
  EXPECT_TRUE(governance->register_owner()) << "a closed owner frees its place";

  const BudgetAccount closed{governance, owners.front()};
  // The request is tiny and within every counter's limit. It is refused because the owner is
  // closed, and the text names page admission rather than a counter.
  EXPECT_EQ(refusal_text(governance->admit_page(closed, GpuBudgetCounters::of(BudgetCounter::Objects, 1))),
            "GPU resource budget exhausted (page admission)");
}

TEST(GovernanceTest, AClosedOwnerStaysUntilItsLastLeaseGoes) {
  auto governance = GpuGovernance::create(GpuPolicy::standard());
  const BudgetAccount account{governance, *governance->register_owner()};
  auto lease = governance->admit_page(account, GpuBudgetCounters::of(BudgetCounter::Objects, 1));
  ASSERT_TRUE(lease);
  governance->close_owner(account.owner);
  EXPECT_TRUE(governance->owner_in_use(account.owner)) << "kept while it holds a lease";
  lease->reset();
  // Releasing the last lease removes the closed owner's record entirely, so the lookup is empty
  // instead of returning zero counters.
  EXPECT_FALSE(governance->owner_in_use(account.owner));
  EXPECT_FALSE(governance->has_owners());
}

// GPU memory freed while a submission is in flight returns once that submission completes, even when the page
// has submitted again meanwhile (a page that draws every frame always has one in flight).
TEST(GovernanceTest, MemoryFreedDuringASubmissionReturnsWhenThatSubmissionCompletes) {
  FakePage page;
  auto texture = page.governance->admit_page(page.device->account(),
                                             GpuBudgetCounters::of(BudgetCounter::GpuMemory, 4096));
  auto submission_a = charge_submission(*page.device);
  ASSERT_TRUE(texture && submission_a);
  // The last holder lets go while submission A is in flight, so the 4096 bytes are set aside for A
  // rather than returned.
  texture->reset();
  EXPECT_EQ(page.in_use()[BudgetCounter::GpuMemory], 4096u) << "work in flight may still read it";

  auto submission_b = charge_submission(*page.device);
  ASSERT_TRUE(submission_b);
  // A ends while B is still running. The bytes must come back now; waiting until nothing at all is
  // in flight would hold them for as long as the page keeps drawing.
  submission_a->reset();
  EXPECT_EQ(page.in_use()[BudgetCounter::GpuMemory], 0u);
  EXPECT_EQ(page.governance->shared_in_use()[BudgetCounter::GpuMemory], 0u);
  // The one submission still counted is B.
  EXPECT_EQ(page.in_use()[BudgetCounter::Submissions], 1u);

  // Freed while B is in flight: it waits for B, not for a submission made later.
  auto texture_2 = page.governance->admit_page(page.device->account(),
                                               GpuBudgetCounters::of(BudgetCounter::GpuMemory, 100));
  // B is the newest submission at this moment, so these 100 bytes wait for B. Submission C is made
  // afterwards and cannot be using them.
  texture_2->reset();
  auto submission_c = charge_submission(*page.device);
  EXPECT_EQ(page.in_use()[BudgetCounter::GpuMemory], 100u);
  // C is still in flight when the bytes return, which shows that they were tied to B.
  submission_b->reset();
  EXPECT_EQ(page.in_use()[BudgetCounter::GpuMemory], 0u);
}

TEST(GovernanceTest, TheTableRefusesPastItsCountAndByteLimits) {
  FakePage page;
  // Charges of zero bytes keep the byte limit out of this, so the table's count limit is what
  // stops the next one. Each charge is followed by an insertion, which takes its pending lease.
  for (uint32_t i = 0; i < 32768; ++i) {
    ASSERT_TRUE(charge_object(*page.device, std::nullopt, 0)) << i;
    (void)page.table().insert(Sampler{}, 0);
  }
  auto refused = charge_object(*page.device, std::nullopt, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "resource count limit reached: 32768");
  EXPECT_EQ(page.table().live_count(), 32768u);

  FakePage bytes;
  // One byte over the budget on an empty table: 536870912 + 1 = 536870913, the amount named in the
  // refusal.
  auto too_large = charge_object(*bytes.device, BudgetCounter::Textures, kDefaultDocumentMemoryBudget + 1);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().text(), "byte budget exceeded: limit 536870912, in use 0, requested 536870913");
  EXPECT_EQ(bytes.table().live_count(), 0u) << "a refusal restores the counts";
  EXPECT_TRUE(bytes.in_use().all_zero());
}

TEST(GovernanceTest, ChargesThatOverflowAreRefusedWithoutAdmitting) {
  FakePage page;
  // Mapped memory is charged three times over, and three times this size no longer fits in 64
  // bits. It has to be refused as exhausted, not wrapped round to a smaller charge.
  auto mapped = charge_mapped_memory(*page.device, UINT64_MAX / 2);
  ASSERT_FALSE(mapped);
  EXPECT_EQ(mapped.error().text(), "GPU resource budget exhausted (mapped memory)");
  auto source = charge_shader_compilation(*page.device, 1048577);
  ASSERT_FALSE(source);
  EXPECT_EQ(source.error().text(), "GPU resource budget exhausted (shader source)");
  EXPECT_TRUE(page.in_use().all_zero());
}

TEST(GovernanceTest, SelectingThePolicyAfterAPageExistsStopsTheProgram) {
  GpuDeviceService service(GpuDeviceParts{}, GpuPolicy::standard());
  // No page exists yet, so the policy may still be replaced. 805306368 is 768 MiB.
  service.select_policy(GpuPolicy::standard(805306368));
  EXPECT_EQ(service.governance()->policy().page_limits[BudgetCounter::GpuMemory], 805306368u);
  // The statement runs in a child process, so its abort does not end the test program. The service
  // there lives on the stack, which is why the shared pointer gets a deleter that does nothing.
  EXPECT_DEATH(
      {
        GpuDeviceService later(GpuDeviceParts{}, GpuPolicy::standard());
        const auto page = LogicalDevice::create(std::shared_ptr<GpuDeviceService>(&later, [](GpuDeviceService*) {}));
        later.select_policy(GpuPolicy::standard());
      },
      "GPU policy must be selected before page creation");
}

TEST(GpuPolicyTest, TheDocumentMemoryBudgetVariable) {
  // Whole numbers from 512 to 1024 are taken, with spaces around them or a leading plus allowed.
  // Anything else gives the default of 512: 2048 is not cut down to 1024.
  const std::pair<std::optional<std::string_view>, uint64_t> cases[] = {
      {std::nullopt, 512}, {"768", 768}, {"2048", 512}, {"abc", 512}, {"-1", 512},
      {"", 512},           {"+600", 600}, {" +600 ", 600}, {"1024", 1024}, {"511", 512}};
  for (const auto& [text, mib] : cases) {
    EXPECT_EQ(document_memory_budget_mib(text), mib) << text.value_or("(unset)");
  }
  // The policy takes bytes, so 768 MiB is shifted by 20 bits: 768 * 1048576 = 805306368.
  EXPECT_EQ(GpuPolicy::standard(768ull << 20).page_limits[BudgetCounter::GpuMemory], 805306368u);
}

}  // namespace
}  // namespace morva::gpu
