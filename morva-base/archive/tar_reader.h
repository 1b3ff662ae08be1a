// A reader of tar archives (POSIX ustar with pax extended headers, GNU long names) that hands out each entry's
// header and streams its content. It interprets nothing that could touch a disk: the caller decides what an
// entry may become. Pax global headers ("g") and GNU sparse files ("S") are handed out as entries of their own
// type, never applied or expanded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "morva-base/archive/byte_reader.h"

namespace morva::base {

struct TarEntry {
  // The path the format defines: a pax "path" record, else a GNU long name (its trailing NUL removed), else the
  // header's name with the ustar prefix in front. Raw bytes, not necessarily UTF-8.
  std::string path;
  char type = '0';          // the header's type byte; '0' and '\0' are regular files, '5' folders
  std::uint64_t size = 0;   // the declared content size (a pax "size" record wins over the header)
};

class TarReader {
 public:
  // Pax and GNU long-name extensions are read into memory and bounded by this size each.
  static constexpr std::uint64_t kMaxExtensionSize = 1 << 20;

  explicit TarReader(ByteReader& in) : in_(in) {}

  // The next entry, skipping what is left of the previous one; nothing at the end marker (the first all-zero
  // block, after which nothing more is read) or at the end of the stream on a block boundary.
  [[nodiscard]] Result<std::optional<TarEntry>> next();

  // The current entry's content: fills `out` from what is left of it; 0 once it is all read.
  [[nodiscard]] Result<std::size_t> read_content(std::span<char> out);

 private:
  static constexpr std::size_t kBlock = 512;
  // Reads exactly one block; false at the end of the stream before its first byte.
  [[nodiscard]] Result<bool> read_block(std::span<char, kBlock> block);
  [[nodiscard]] Result<void> skip(std::uint64_t count);
  [[nodiscard]] Result<std::string> read_extension(std::uint64_t size);

  ByteReader& in_;
  std::uint64_t remaining_ = 0;  // content bytes of the current entry not yet read
  std::uint64_t padding_ = 0;    // zero bytes after it up to the block boundary
  bool ended_ = false;
};

}  // namespace morva::base
