// The Brotli stream reader and the tar reader: entry paths by every rule the format has, what the reader refuses,
// and that nothing past the end marker is ever read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "morva-base/archive/brotli_reader.h"
#include "morva-base/archive/tar_reader.h"
#include "morva-base/testing/tar_builder.h"

namespace morva::base {
namespace {

using testing::TarBuilder;

// Reads the whole stream through small, uneven buffers.
Result<std::string> drain(ByteReader& reader, std::size_t step = 777) {
  std::string out;
  std::vector<char> buffer(step);
  for (;;) {
    // An error drops what was gathered before it; zero bytes is the end of the stream.
    auto n = reader.read(buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    out.append(buffer.data(), *n);
  }
}

struct Listed {
  std::string path;
  char type;
  std::string content;
};

Result<std::vector<Listed>> list(std::string_view archive) {
  MemoryReader memory(archive);
  TarReader tar(memory);
  std::vector<Listed> entries;
  for (;;) {
    // An empty optional ends the archive. A failure here or in read_content() drops the entries
    // listed so far.
    MORVA_TRY_ASSIGN(auto entry, tar.next());
    if (!entry) return entries;
    Listed listed{entry->path, entry->type, {}};
    // The second entry's content is left unread on purpose: next() must skip it.
    if (entries.size() != 1) {
      std::array<char, 100> buffer{};
      for (;;) {
        MORVA_TRY_ASSIGN(const std::size_t n, tar.read_content(buffer));
        if (n == 0) break;
        listed.content.append(buffer.data(), n);
      }
    }
    entries.push_back(std::move(listed));
  }
}

TEST(BrotliReaderTest, DecodesInChunksAndRefusesDamage) {
  std::string text;
  // This makes 208,890 bytes of text, far more than the 10,000-byte buffer below, so the first
  // read is bounded by kChunk and not by the end of the text.
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string compressed = testing::brotli_compress(text);
  BrotliReader reader(compressed);
  std::array<char, 10000> big{};
  auto first = reader.read(big);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(*first, BrotliReader::kChunk);
  BrotliReader again(compressed);
  EXPECT_EQ(drain(again), text);

  BrotliReader truncated(std::string_view(compressed).substr(0, compressed.size() / 2));
  auto cut = drain(truncated);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), "Brotli stream is truncated");

  BrotliReader garbage("this is not brotli at all, not even close");
  auto damaged = drain(garbage);
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(damaged.error().message().starts_with("Brotli stream is damaged")) << damaged.error().message();
}

TEST(TarReaderTest, EntryPathsFollowEveryRuleOfTheFormat) {
  TarBuilder tar;
  // Eight entries come out: pax() and gnu_long_name() add no entry of their own here but name the
  // one that follows. The prefix field is joined to the name with a slash for the Posix magic and
  // ignored for the Gnu one.
  tar.file("plain.txt", "hello")
      .file("skipped.txt", std::string(1500, 's'))
      .entry("name.txt", '0', "prefixed", TarBuilder::Magic::Posix, "deep/folder")
      .pax({{"path", "from/pax/path.txt"}, {"comment", "ignored"}})
      .file("short-name", "pax")
      .gnu_long_name(std::string(150, 'g') + "/long.txt")
      .entry("short", '0', "gnu", TarBuilder::Magic::Gnu)
      .entry("gnu-prefix-ignored", '0', "g2", TarBuilder::Magic::Gnu, "not/a/prefix")
      .folder("dir/")
      .entry("link", '2')
      .end();
  // skipped.txt fills 1500 bytes, padded to three blocks or 1536, and list() leaves it unread, so
  // the third entry is found only when next() steps over content and padding together.
  auto entries = list(tar.bytes());
  ASSERT_TRUE(entries) << entries.error().one_line();
  const std::vector<std::pair<std::string, char>> expected = {
      {"plain.txt", '0'},         {"skipped.txt", '0'},
      {"deep/folder/name.txt", '0'}, {"from/pax/path.txt", '0'},
      {std::string(150, 'g') + "/long.txt", '0'}, {"gnu-prefix-ignored", '0'},
      {"dir/", '5'},              {"link", '2'},
  };
  ASSERT_EQ(entries->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*entries)[i].path, expected[i].first) << i;
    EXPECT_EQ((*entries)[i].type, expected[i].second) << i;
  }
  EXPECT_EQ((*entries)[0].content, "hello");
  EXPECT_EQ((*entries)[2].content, "prefixed");
  EXPECT_EQ((*entries)[3].content, "pax");
  EXPECT_EQ((*entries)[4].content, "gnu");
}

TEST(TarReaderTest, ExtensionTypesAreEntriesInOldHeadersAndGlobalHeadersAreNeverApplied) {
  TarBuilder tar;
  // All four items are listed, the g header included. Without a magic value, x and L are plain
  // entry types, so their entries are not taken as a path for the next one.
  tar.pax({{"path", "global"}}, 'g')
      .entry("old-x", 'x', "", TarBuilder::Magic::None)
      .entry("old-l", 'L', "", TarBuilder::Magic::None)
      .file("after", "")
      .end();
  auto entries = list(tar.bytes());
  ASSERT_TRUE(entries) << entries.error().one_line();
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_EQ((*entries)[0].type, 'g');
  EXPECT_EQ((*entries)[1].type, 'x');
  EXPECT_EQ((*entries)[2].type, 'L');
  EXPECT_EQ((*entries)[3].path, "after");  // the global header named no path for it
}

TEST(TarReaderTest, DamagedArchivesFail) {
  std::string bad_checksum = TarBuilder().file("a", "x").end().bytes();
  // Changing the name after the builder has summed the header leaves the sum one short: 'b' is 98
  // where 'a' was 97.
  bad_checksum[0] = 'b';
  std::string bad_size = TarBuilder().file("a", "x").end().bytes();
  // 512 bytes of header leave 688 of the 2000 content bytes, so the header reads well and the
  // failure comes from the content.
  const std::string truncated = TarBuilder().file("a", std::string(2000, 'x')).bytes().substr(0, 1200);
  const std::string half_header = TarBuilder().file("a", "x").bytes().substr(0, 300);
  // A pax record's length counts the whole record, digits and newline included. This one claims 12
  // bytes but has 10.
  const std::string bad_pax = TarBuilder().entry("p", 'x', "12 path=a\n").file("b", "").end().bytes();
  // The end marker follows the extended header directly, so its path has no entry to apply to.
  const std::string dangling_pax = TarBuilder().pax({{"path", "a"}}).end().bytes();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {bad_checksum, "tar header checksum mismatch"},
      {truncated, "tar archive is truncated"},
      {half_header, "tar archive is truncated"},
      {bad_pax, "malformed pax extended header"},
      {dangling_pax, "tar archive ends inside an extended header"},
  };
  for (const auto& [bytes, message] : cases) {
    auto entries = list(bytes);
    ASSERT_FALSE(entries) << message;
    EXPECT_EQ(entries.error().message(), message);
  }
}

// A stream that fails the test when read past a given offset.
class Tripwire final : public ByteReader {
 public:
  Tripwire(std::string_view bytes, std::size_t allowed) : bytes_(bytes), allowed_(allowed) {}
  Result<std::size_t> read(std::span<char> out) override {
    // ADD_FAILURE marks the test as failed even if the reader swallows the returned error.
    if (offset_ >= allowed_) {
      ADD_FAILURE() << "read past the end marker";
      return fail("read past the end marker");
    }
    // A read that straddles the limit is shortened, not refused; only the next one trips. At
    // offset 1024 with 1536 allowed, a request for 4096 bytes gets 512.
    const std::size_t n = std::min({out.size(), bytes_.size() - offset_, allowed_ - offset_});
    std::memcpy(out.data(), bytes_.data() + offset_, n);
    offset_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t allowed_;
  std::size_t offset_ = 0;
};

TEST(TarReaderTest, NothingAfterTheEndMarkerIsRead) {
  const std::string archive = TarBuilder().file("a", "content").end().raw(std::string(4096, 'z')).bytes();
  // Header, one content block and the first zero block: nothing more may be asked for.
  Tripwire stream(archive, 3 * 512);
  TarReader tar(stream);
  auto first = tar.next();
  ASSERT_TRUE(first && *first);
  // The seven content bytes were not read, so this call also has to pass them and their padding
  // before it meets the zero block.
  auto end = tar.next();
  ASSERT_TRUE(end) << end.error().message();
  EXPECT_FALSE(*end);
  // Asking again must give the end again without another read, as the allowed 1536 bytes are used
  // up by then.
  auto still_end = tar.next();
  ASSERT_TRUE(still_end);
  EXPECT_FALSE(*still_end);
}

}  // namespace
}  // namespace morva::base
