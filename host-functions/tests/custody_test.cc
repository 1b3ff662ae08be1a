// Token custody on a credential store that records its calls: the chunk layout and its banks, reads of damaged
// custody, the read cache and its failures, and the token set's JSON form.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "host-functions/custody/custody.h"
#include "host-functions/custody/token_set.h"
#include "host-functions/tests/custody_fake_store.h"
#include "morva-base/utf8.h"

namespace morva::host {
namespace {

using testing::RecordingStore;
constexpr std::string_view kService = "dev.morva.zuno.auth.app.0123456789abcdef";

// A set whose JSON text is exactly `units` UTF-16 code units long.
TokenSet set_of_length(std::size_t units) {
  // The text is measured once with an empty token, then the token is padded. An 'x' needs no
  // escape in JSON, so each one adds exactly one unit. The bare text is 93 units long, so a
  // request for 1,024 adds 931 of them. `units` must not be below the bare length, or the unsigned
  // subtraction wraps round.
  TokenSet set;
  set.id_claims = base::json::Json::object();
  const std::size_t bare = base::utf16_length(token_set_text(set));
  set.access_token.assign(units - bare, 'x');
  return set;
}

// Spelled as the recorder writes an entry after its verb, service and key joined by a slash, so
// that whole lists of calls can be compared.
std::string chunk(std::uint8_t bank, std::size_t i) { return std::string(kService) + "/" + custody_chunk_entry(bank, i); }
std::string main_entry() { return std::string(kService) + "/__host.auth.tokens"; }

// Two token stores share one recording store: `cached_` keeps its reads in `cache_`, while
// `uncached_` has no cache, so its loads show what the entries themselves hold. Members are
// initialised in the order they are declared, so the store, the clock value and the cache have to
// stand before the token stores built from them.
class CustodyTest : public ::testing::Test {
 protected:
  // Goes to the inner store, so the look is neither recorded nor failed by `fails`, and a test can
  // use it between two checks of the calls.
  std::optional<std::string> held(const std::string& entry) {
    return store_->held.load(kService, entry).value();
  }
  HostExpected<std::optional<TokenSet>> load() { return cached_.load(kService); }

  std::shared_ptr<RecordingStore> store_ = std::make_shared<RecordingStore>();
  std::chrono::steady_clock::time_point now_{};
  // The cache's clock reads `now_` at each call, so a test moves time by adding to it and never
  // has to sleep.
  std::shared_ptr<TokenReadCache> cache_ = std::make_shared<TokenReadCache>([this] { return now_; });
  KeyringTokenStore cached_{store_, cache_};
  KeyringTokenStore uncached_{store_, nullptr};
};

TEST_F(CustodyTest, ASetBeyondOneEntryIsChunkedAndEachStoreSwitchesBank) {
  // 1,024 units is the longest text that still goes into the main entry as it is. One more unit
  // makes a manifest there and two chunks.
  const TokenSet whole = set_of_length(1024);
  ASSERT_TRUE(uncached_.store(kService, whole));
  EXPECT_EQ(held("__host.auth.tokens"), token_set_text(whole));
  EXPECT_EQ(held(custody_chunk_entry(0, 0)), std::nullopt);

  const TokenSet two = set_of_length(1025);
  ASSERT_TRUE(uncached_.store(kService, two));
  // The entry replaced here held a plain set and named no bank, so the chunks start in bank 0. The
  // 1,025 units are cut into 1,024 and 1.
  EXPECT_EQ(held("__host.auth.tokens"), R"({"__host.auth.chunks":2,"bank":0})");
  EXPECT_EQ(held(custody_chunk_entry(0, 0))->size(), 1024u);
  EXPECT_EQ(held(custody_chunk_entry(0, 1))->size(), 1u);
  EXPECT_EQ(uncached_.load(kService).value(), two);

  // The next chunked set: bank 1 first, then the manifest, then the sweep of bank 0 and of bank 1 past its count.
  store_->calls.clear();
  // 2,000 units are cut into 1,024 and 976. The manifest now in place names bank 0, so these two
  // chunks go to bank 1.
  const TokenSet next = set_of_length(2000);
  ASSERT_TRUE(uncached_.store(kService, next));
  // The load finds out which bank is in use. The new chunks then go to the other one, and the
  // manifest is switched only once they are all there: a write that stops before the switch leaves
  // the old manifest with its own chunks untouched. The sweep has to come last, as it deletes what
  // the old manifest pointed to.
  std::vector<std::string> expected = {"load " + main_entry(), "store " + chunk(1, 0), "store " + chunk(1, 1),
                                       "store " + main_entry()};
  // The sweep goes by name and does not ask which chunks exist: 64 removes for the bank left
  // behind, and 62 for the new bank, whose chunks 0 and 1 are in use.
  for (std::size_t i = 0; i < 64; ++i) expected.push_back("remove " + chunk(0, i));
  for (std::size_t i = 2; i < 64; ++i) expected.push_back("remove " + chunk(1, i));
  EXPECT_EQ(store_->calls, expected);
  EXPECT_EQ(held("__host.auth.tokens"), R"({"__host.auth.chunks":2,"bank":1})");
  EXPECT_EQ(held(custody_chunk_entry(0, 0)), std::nullopt);
  EXPECT_EQ(uncached_.load(kService).value(), next);
}

TEST_F(CustodyTest, ChunksNeverSplitACharacterAndTheLimitWritesNothing) {
  // 1,023 units of filler, then two-unit characters: the first one would straddle the chunk boundary.
  TokenSet set = set_of_length(1023);
  for (int i = 0; i < 600; ++i) set.access_token += "\U0001F600";
  ASSERT_TRUE(uncached_.store(kService, set));
  const auto manifest = held("__host.auth.tokens");
  ASSERT_TRUE(manifest);
  std::string joined;
  // Walks the names until one is absent instead of trusting the manifest's count, so a chunk too
  // many would show up in the joined text as well.
  for (std::size_t i = 0; auto piece = held(custody_chunk_entry(0, i)); ++i) {
    // At most, not exactly, 1,024: a chunk ends one unit early when the next character would not
    // fit whole.
    EXPECT_LE(base::utf16_length(*piece), 1024u);
    EXPECT_TRUE(base::decode_utf8_at(*piece, 0).valid) << "chunk " << i << " starts inside a character";
    joined += *piece;
  }
  EXPECT_EQ(joined, token_set_text(set));
  EXPECT_EQ(uncached_.load(kService).value(), set);

  store_->calls.clear();
  // 65,537 units need 65 chunks, one more than the 64 that a manifest may name.
  const auto refused = uncached_.store(kService, set_of_length(64 * 1024 + 1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "host.auth.custody failed: token set exceeds custody chunk limit");
  // Only writes are ruled out here. The refusal comes before the first of them, which is why the
  // earlier set still loads whole afterwards.
  EXPECT_TRUE(store_->calls_starting("store ").empty());
  EXPECT_EQ(uncached_.load(kService).value(), set);
}

TEST_F(CustodyTest, DamagedCustodyIsNamedOnLoad) {
  // A count must lie between 1 and 64 and a bank must be 0 or 1. Text without the chunk marker is
  // taken for a token set, so its errors speak of the set and not of a manifest. Some messages end
  // in a detail that is left out here, so only their start is compared.
  const struct {
    std::string main;
    std::string error_start;
  } cases[] = {
      {R"({"__host.auth.chunks":0})", "host.auth.custody failed: invalid custody chunk manifest bounds"},
      {R"({"__host.auth.chunks":65})", "host.auth.custody failed: invalid custody chunk manifest bounds"},
      {R"({"__host.auth.chunks":2,"bank":2})", "host.auth.custody failed: invalid custody chunk manifest bounds"},
      {R"({"__host.auth.chunks":"x"})", "host.auth.custody failed: custody chunk manifest is unreadable: "},
      {"nope", "host.auth.custody failed: custodied token set is malformed: "},
      {R"({"access_token":"a"})", "host.auth.custody failed: custodied token set is malformed: missing field `id_claims`"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(store_->held.store(kService, "__host.auth.tokens", c.main));
    const auto loaded = uncached_.load(kService);
    ASSERT_FALSE(loaded) << c.main;
    EXPECT_EQ(loaded.error().to_string().rfind(c.error_start, 0), 0u) << c.main << " gave " << loaded.error().to_string();
  }
  // Bounds out of range also stop a chunked write before anything is written; one that fits replaces them.
  store_->calls.clear();
  ASSERT_TRUE(store_->held.store(kService, "__host.auth.tokens", R"({"__host.auth.chunks":2,"bank":2})"));
  // 3,000 units need chunks, and the bank to write is chosen from the manifest in place; one that
  // names bank 2 gives no valid choice. The 300 units below go straight into the main entry and
  // need no bank, so that store succeeds and ends the damage.
  EXPECT_FALSE(uncached_.store(kService, set_of_length(3000)));
  EXPECT_TRUE(store_->calls_starting("store ").empty());
  ASSERT_TRUE(uncached_.store(kService, set_of_length(300)));
  EXPECT_EQ(uncached_.load(kService).value(), set_of_length(300));

  // A manifest without "bank" reads bank 0.
  ASSERT_TRUE(store_->held.store(kService, "__host.auth.tokens", R"({"__host.auth.chunks":1})"));
  ASSERT_TRUE(store_->held.store(kService, custody_chunk_entry(0, 0), token_set_text(set_of_length(400))));
  EXPECT_EQ(uncached_.load(kService).value(), set_of_length(400));
}

// A failed read is served from memory for 30 s, then the store is asked again: a locked keyring must not break
// custody until the next restart.
TEST_F(CustodyTest, AFailedReadIsCachedForThirtySecondsOnly) {
  // 5,000 units make four full chunks and a fifth of 904.
  const TokenSet set = set_of_length(5000);
  ASSERT_TRUE(cached_.store(kService, set));
  ASSERT_EQ(held("__host.auth.tokens"), R"({"__host.auth.chunks":5,"bank":0})");
  const std::string chunk_2 = held(custody_chunk_entry(0, 2)).value();
  // Taken out of the inner store directly, so that the manifest still promises five chunks. The
  // text was saved above to be put back later.
  ASSERT_TRUE(store_->held.remove(kService, custody_chunk_entry(0, 2)));
  // A fresh process: nothing cached yet.
  KeyringTokenStore fresh(store_, cache_ = std::make_shared<TokenReadCache>([this] { return now_; }));

  const auto first = fresh.load(kService);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().to_string(), "host.auth.custody failed: custodied token set is missing chunk 2 of 5");

  // Ten seconds are within the thirty. The answer comes from memory, with no call to the store,
  // and its message says that it is a cached failure.
  now_ += std::chrono::seconds(10);
  store_->calls.clear();
  const auto cached = fresh.load(kService);
  ASSERT_FALSE(cached);
  EXPECT_EQ(cached.error().to_string(),
            "host.auth.custody failed: cached keychain read failure: custodied token set is missing chunk 2 of 5");
  EXPECT_TRUE(store_->calls.empty());

  // 10 + 21 = 31 seconds after the failure, just past its life. The chunk is put back before the
  // load, so the new attempt can succeed.
  now_ += std::chrono::seconds(21);
  ASSERT_TRUE(store_->held.store(kService, custody_chunk_entry(0, 2), chunk_2));
  EXPECT_EQ(fresh.load(kService).value(), set);
  EXPECT_FALSE(store_->calls.empty());

  // A successful read is cached for good: the store is not asked again.
  ASSERT_TRUE(fresh.store(kService, set_of_length(800)));
  store_->calls.clear();
  EXPECT_EQ(fresh.load(kService).value(), set_of_length(800));
  // An hour is far beyond the thirty seconds given to failures, and still no call reaches the
  // store.
  now_ += std::chrono::hours(1);
  EXPECT_EQ(fresh.load(kService).value(), set_of_length(800));
  EXPECT_TRUE(store_->calls.empty());
}

TEST_F(CustodyTest, ClearTriesEveryChunkNameAndASweepFailureDoesNotFailAStore) {
  // Nothing was stored yet, so the clear succeeds with false. It still tries the main entry and 64
  // names in each of the two banks, 129 removes, because chunks may be left over that no manifest
  // names.
  const auto cleared = cached_.clear(kService);
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(*cleared);
  EXPECT_EQ(store_->calls_starting("remove ").size(), 1u + 128u);
  EXPECT_EQ(cached_.load(kService).value(), std::nullopt);

  // The new set is written and cached; a chunk that cannot be deleted is logged, not reported as a failed sign-in.
  store_->fails = [](const std::string& call) { return call.starts_with("remove "); };
  ::testing::internal::CaptureStderr();
  // 1,500 units need two chunks, so this store runs a sweep, and only the sweep's removes fail. By
  // then the chunks and the manifest are written, so the new set is already the one in force.
  EXPECT_TRUE(cached_.store(kService, set_of_length(1500)));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("[host.auth] custody: stale token chunks not removed: host.auth.custody failed: store unavailable", 0),
            0u)
      << err;
  EXPECT_EQ(cached_.load(kService).value(), set_of_length(1500));
  EXPECT_EQ(uncached_.load(kService).value(), set_of_length(1500));
  // A failing clear changes nothing, the cache included.
  const auto failed = cached_.clear(kService);
  // The entries are still there after the failed clear. Had the cache been emptied or set to "no
  // tokens", it would disagree with them.
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "host.auth.custody failed: store unavailable");
  EXPECT_EQ(cached_.load(kService).value(), set_of_length(1500));
}

TEST(TokenSetTest, AbsentTokensAreWrittenAsNullAndTheReaderIsStrict) {
  TokenSet set;
  set.access_token = "a";
  set.id_claims = base::json::Json::object();
  EXPECT_EQ(token_set_text(set),
            R"({"access_token":"a","refresh_token":null,"id_claims":{},"audiences":[],"expires_at_unix":null})");
  // The refresh token and the expiry may be left out and read as absent, and an unknown member is
  // ignored.
  EXPECT_EQ(read_token_set(R"({"access_token":"a","id_claims":{},"audiences":[],"extra":1})").value(), set);

  TokenSet full = set;
  full.refresh_token = "r";
  full.audiences = {"api"};
  // The largest unsigned 64-bit value. It has to come back exactly, which it would not after a
  // detour through a double.
  full.expires_at_unix = 18446744073709551615ull;
  EXPECT_EQ(read_token_set(token_set_text(full)).value(), full);

  // In turn: no audiences, the same member twice, a negative expiry and a fractional one. None of
  // them is repaired or given a default.
  for (const char* bad : {R"({"access_token":"a","id_claims":{}})",
                          R"({"access_token":"a","access_token":"b","id_claims":{},"audiences":[]})",
                          R"({"access_token":"a","id_claims":{},"audiences":[],"expires_at_unix":-1})",
                          R"({"access_token":"a","id_claims":{},"audiences":[],"expires_at_unix":1.5})"}) {
    EXPECT_FALSE(read_token_set(bad)) << bad;
  }
}

}  // namespace
}  // namespace morva::host
