// Bundle unpacking: what a package archive may hold, the limits on entries and sizes, and the decompressed-size
// budget, which holds without ever holding the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morva-base/archive/brotli_reader.h"
#include "morva-base/testing/tar_builder.h"
#include "morva-base/testing/temp_dir.h"
#include "zuno-shell/package/remote_morva/bundle.h"

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using morva::base::testing::brotli_compress;
using morva::base::testing::brotli_compress_stream;
using morva::base::testing::TarBuilder;
using morva::base::testing::TempDir;

// The unpack of `archive` (compressed here) into a fresh staging folder under `dir`.
morva::base::Result<void> unpack(const TempDir& dir, const TarBuilder& archive) {
  // Staging sits one level inside `dir`, so a path that climbs out of it lands where a test can
  // see it.
  fs::create_directories(dir.path() / "staging");
  return unpack_package_bundle(brotli_compress(archive.bytes()), dir.path() / "staging");
}

// Unlike message(), this includes the causes, which tell why an unpack failed.
std::string chain(const morva::base::Error& error) { return error.one_line(); }

TEST(BundleTest, FilesAndFoldersAreExtractedWithTheirParents) {
  TempDir dir;
  // No entry names a/b, so the unpack has to create those parents itself. The pax path replaces
  // the name "x" of the file that follows it.
  auto result = unpack(dir, TarBuilder().folder("views/").file("views/main.plov", "view").file("a/b/c.json", "{}")
                                .pax({{"path", "pax/long/name.txt"}}).file("x", "pax").end());
  ASSERT_TRUE(result) << chain(result.error());
  const fs::path staging = dir.path() / "staging";
  EXPECT_TRUE(fs::is_regular_file(staging / "views/main.plov"));
  EXPECT_EQ(fs::file_size(staging / "a/b/c.json"), 2u);
  EXPECT_TRUE(fs::is_regular_file(staging / "pax/long/name.txt"));
}

TEST(BundleTest, LinksDevicesAndGlobalHeadersAreRefused) {
  // The expected text holds the type byte in hexadecimal: '2' is 0x32. The first case puts a good
  // file before the link, so an acceptable start does not save an archive. The last one shows that
  // 'x' is taken as a pax header only when the header carries the right magic.
  const std::vector<std::pair<TarBuilder, std::string>> cases = {
      {TarBuilder().file("ok.txt", "x").entry("link", '2').end(), "0x32"},
      {TarBuilder().entry("hard", '1').end(), "0x31"},
      {TarBuilder().pax({{"comment", "global"}}, 'g').file("a", "x").end(), "0x67"},
      {TarBuilder().entry("dev", '3').end(), "0x33"},
      {TarBuilder().entry("fifo", '6').end(), "0x36"},
      {TarBuilder().entry("sparse", 'S').end(), "0x53"},
      {TarBuilder().entry("old-pax", 'x', "", TarBuilder::Magic::None).end(), "0x78"},
  };
  for (const auto& [archive, type] : cases) {
    TempDir dir;
    auto result = unpack(dir, archive);
    ASSERT_FALSE(result) << type;
    EXPECT_EQ(result.error().message(), "remote Morva archive contains unsupported entry type " + type);
  }
}

TEST(BundleTest, UnsafeAndDuplicatePathsAreRefusedBeforeAnythingIsWritten) {
  // Drive letters and backslashes are refused on Linux as well. The pax case shows that the check
  // applies to the final path and not to the harmless name in the file's own header. A folder "a/"
  // and a file "a" count as the same path.
  const std::vector<std::pair<TarBuilder, std::string>> cases = {
      {TarBuilder().file("../x", "escape").end(), "unsafe remote Morva package path ../x"},
      {TarBuilder().file("/etc/x", "escape").end(), "unsafe remote Morva package path /etc/x"},
      {TarBuilder().file("a/../../x", "escape").end(), "unsafe remote Morva package path a/../../x"},
      {TarBuilder().file("c:x", "escape").end(), "unsafe remote Morva package path c:x"},
      {TarBuilder().file("a\\x", "escape").end(), "unsafe remote Morva package path a\\x"},
      {TarBuilder().pax({{"path", "../x"}}).file("innocent", "escape").end(), "unsafe remote Morva package path ../x"},
      {TarBuilder().folder("a/").file("a", "x").end(), "remote Morva archive writes duplicate path a"},
      {TarBuilder().file("a", "x").file("a", "y").end(), "remote Morva archive writes duplicate path a"},
      {TarBuilder().file(std::string("\xff\xfe"), "x").end(), "remote Morva archive path is not valid UTF-8"},
  };
  for (const auto& [archive, message] : cases) {
    TempDir dir;
    // The temporary folder is shared: an x another program left above ours is not ours to judge.
    const bool above_existed = fs::exists(dir.path().parent_path() / "x");
    auto result = unpack(dir, archive);
    ASSERT_FALSE(result) << message;
    EXPECT_EQ(result.error().message(), message);
    // Nothing beside or above the staging folder.
    std::vector<std::string> names;
    // From staging, both ../x and a/../../x lead to dir/x, which would show up here as a second
    // name. Staging's own contents are not checked, since in the duplicate cases the first entry
    // may already be there.
    for (const auto& item : fs::directory_iterator(dir.path())) names.push_back(item.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"staging"}) << message;
    EXPECT_EQ(fs::exists(dir.path().parent_path() / "x"), above_existed) << message;
  }
}

TEST(BundleTest, EntryCountLimitCountsFolders) {
  // The folder is the first entry and the files are numbered from 1, so archive(2048) holds one
  // folder and 2047 files.
  auto archive = [](std::size_t entries) {
    TarBuilder tar;
    tar.folder("d/");
    for (std::size_t i = 1; i < entries; ++i) tar.file("d/f" + std::to_string(i), "");
    return tar.end();
  };
  TempDir fits;
  auto ok = unpack(fits, archive(2048));
  ASSERT_TRUE(ok) << chain(ok.error());
  TempDir over;
  auto refused = unpack(over, archive(2049));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "remote Morva archive exceeds its file-count limit");
  // f2048 is entry number 2049, the first one past the limit.
  EXPECT_FALSE(fs::exists(over.path() / "staging/d/f2048"));
}

TEST(BundleTest, FileSizeLimitUsesTheDeclaredSize) {
  TempDir fits;
  // A file of exactly the limit still passes.
  auto ok = unpack(fits, TarBuilder().file("big", std::string(kBundleFileByteLimit, '\0')).end());
  ASSERT_TRUE(ok) << chain(ok.error());
  EXPECT_EQ(fs::file_size(fits.path() / "staging/big"), kBundleFileByteLimit);

  // Refused from the header alone: no content follows, and no file is created.
  TempDir over;
  auto refused = unpack(over, TarBuilder().entry("big", '0', "", TarBuilder::Magic::Posix, "",
                                                 static_cast<std::int64_t>(kBundleFileByteLimit + 1)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "remote Morva archive entry exceeds its per-file byte limit");
  EXPECT_FALSE(fs::exists(over.path() / "staging/big"));
}

// Zeros, as many as asked for.
class Zeros final : public morva::base::ByteReader {
 public:
  // `count` is the length of the whole stream. Once it is used up, read returns 0, which readers
  // take as the end.
  explicit Zeros(std::uint64_t count) : left_(count) {}
  morva::base::Result<std::size_t> read(std::span<char> out) override {
    // The smaller value is chosen in 64 bits before the cast, so a large remainder cannot be cut
    // short by it.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, out.size()));
    std::memset(out.data(), 0, n);
    left_ -= n;
    return n;
  }

 private:
  std::uint64_t left_;
};

TEST(BundleTest, DecompressBudgetPassesExactlyTheBudget) {
  for (const auto& [length, passes] : std::vector<std::pair<std::uint64_t, bool>>{{1000, true}, {1001, false}, {0, true}}) {
    Zeros zeros(length);
    LimitedDecompressRead limited(zeros, 1000);
    // 333 does not divide 1000: three reads give 999 bytes and the fourth has room for just one
    // more, so the budget ends in the middle of a buffer.
    std::vector<char> buffer(333);
    std::uint64_t total = 0;
    // Declared outside the loop because the loop condition and the checks after it need the last
    // result.
    morva::base::Result<std::size_t> n = std::size_t{0};
    do {
      n = limited.read(buffer);
      if (n) total += *n;
    } while (n && *n > 0);
    EXPECT_EQ(n.has_value(), passes) << length;
    if (!n) {
      EXPECT_EQ(n.error().message(), "decompressed package limit exceeded");
    }
    // With 1001 bytes the first 1000 are still delivered, and only then does the read fail.
    EXPECT_EQ(total, std::min<std::uint64_t>(length, 1000)) << length;
  }
}

TEST(BundleTest, StreamLongerThanTheBudgetStopsAtIt) {
  // 135 pax headers of about a megabyte each: 135 MB of decompressed stream that writes nothing to disk.
  const std::string one = TarBuilder().pax({{"comment", std::string(1'000'000, 'c')}}).bytes();
  // The callback returns `one` 135 times and then an empty view, which ends the stream. `one` has
  // no end marker, so the pieces join into one continuing archive.
  int left = 135;
  const std::string bundle = brotli_compress_stream([&]() -> std::string_view {
    return left-- > 0 ? std::string_view(one) : std::string_view();
  });
  TempDir dir;
  fs::create_directories(dir.path() / "staging");
  auto result = unpack_package_bundle(bundle, dir.path() / "staging");
  ASSERT_FALSE(result);
  // The budget error is the cause beneath the tar error, so one_line() is needed to see both.
  EXPECT_EQ(result.error().one_line(), "failed to read tar entry: decompressed package limit exceeded");
  EXPECT_TRUE(fs::is_empty(dir.path() / "staging"));
}

TEST(BundleTest, DataAfterTheEndMarkerIsNeverDecoded) {
  // The archive ends, then 200 MiB follow: decoding them would break the budget.
  const std::string archive = TarBuilder().file("a.txt", "content").end().bytes();
  const std::string zeros(1 << 20, '\0');
  int piece = 0;
  const std::string bundle = brotli_compress_stream([&]() -> std::string_view {
    // The comma expression counts the piece and then returns the archive. Pieces 1 to 200 are a
    // megabyte of zeros each, and the empty view after them ends the stream.
    if (piece == 0) return ++piece, std::string_view(archive);
    return piece++ <= 200 ? std::string_view(zeros) : std::string_view();
  });
  // The stream really is that long.
  morva::base::BrotliReader whole(bundle);
  std::vector<char> buffer(1 << 16);
  std::uint64_t decoded = 0;
  // Decodes without the budget, piece by piece in one small buffer. If the stream did not exceed
  // the limit, the success below would prove nothing.
  for (auto n = whole.read(buffer); n && *n > 0; n = whole.read(buffer)) decoded += *n;
  ASSERT_GT(decoded, kBundleDecompressedLimit);

  TempDir dir;
  fs::create_directories(dir.path() / "staging");
  auto result = unpack_package_bundle(bundle, dir.path() / "staging");
  // Success is possible only if the unpack stops reading at the archive's end marker.
  ASSERT_TRUE(result) << chain(result.error());
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "staging/a.txt"));
}

TEST(BundleTest, DamagedStreamsFailAsTarReads) {
  TempDir dir;
  fs::create_directories(dir.path() / "staging");
  auto garbage = unpack_package_bundle("definitely not brotli", dir.path() / "staging");
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().message(), "failed to read tar entry");
  const std::string compressed = brotli_compress(TarBuilder().file("a", std::string(5000, 'a')).end().bytes());
  // Drops the last four compressed bytes. Only a failure is required here, not a particular
  // message.
  auto cut = unpack_package_bundle(std::string_view(compressed).substr(0, compressed.size() - 4), dir.path() / "staging");
  ASSERT_FALSE(cut);
}

}  // namespace
}  // namespace zuno::shell
