#include "morva-base/archive/tar_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace morva::base {

namespace {

constexpr std::size_t kNameOffset = 0, kNameSize = 100;
constexpr std::size_t kSizeOffset = 124, kSizeSize = 12;
constexpr std::size_t kChecksumOffset = 148, kChecksumSize = 8;
constexpr std::size_t kTypeOffset = 156;
constexpr std::size_t kMagicOffset = 257;
constexpr std::size_t kPrefixOffset = 345, kPrefixSize = 155;

// A NUL-terminated field (or the whole field when it has no NUL).
std::string_view field_text(std::span<const char> block, std::size_t offset, std::size_t size) {
  std::string_view field(block.data() + offset, size);
  return field.substr(0, field.find('\0'));
}

// An octal number field: leading blanks, octal digits, then a blank or NUL; GNU writes large values in base 256
// with the high bit of the first byte set.
Result<std::uint64_t> number_field(std::span<const char> block, std::size_t offset, std::size_t size,
                                   std::string_view what) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(block.data() + offset);
  if (bytes[0] & 0x80) {
    if (bytes[0] != 0x80) return fail("tar " + std::string(what) + " field is negative or too large");
    std::uint64_t value = 0;
    for (std::size_t i = 1; i < size; ++i) {
      if (value >> 56) return fail("tar " + std::string(what) + " field is too large");
      value = (value << 8) | bytes[i];
    }
    return value;
  }
  std::size_t i = 0;
  while (i < size && (bytes[i] == ' ' || bytes[i] == '\0')) ++i;
  std::uint64_t value = 0;
  bool digits = false;
  for (; i < size && bytes[i] >= '0' && bytes[i] <= '7'; ++i) {
    if (value >> 61) return fail("tar " + std::string(what) + " field is too large");
    value = value * 8 + (bytes[i] - '0');
    digits = true;
  }
  for (; i < size; ++i) {
    if (bytes[i] != ' ' && bytes[i] != '\0') return fail("tar " + std::string(what) + " field is not octal");
  }
  if (!digits) {
    // An empty field reads as 0 except where the value must be given.
    if (what == "checksum") return fail("tar checksum field is empty");
  }
  return value;
}

Result<void> check_checksum(std::span<const char> block) {
  MORVA_TRY_ASSIGN(const std::uint64_t stored, number_field(block, kChecksumOffset, kChecksumSize, "checksum"));
  // The sum of the header's bytes with the checksum field counted as blanks; old writers summed signed bytes.
  std::uint64_t unsigned_sum = 0;
  std::int64_t signed_sum = 0;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const bool in_field = i >= kChecksumOffset && i < kChecksumOffset + kChecksumSize;
    const char c = in_field ? ' ' : block[i];
    unsigned_sum += static_cast<unsigned char>(c);
    signed_sum += static_cast<signed char>(c);
  }
  if (stored != unsigned_sum && static_cast<std::int64_t>(stored) != signed_sum) {
    return fail("tar header checksum mismatch");
  }
  return {};
}

struct PaxRecords {
  std::optional<std::string> path;
  std::optional<std::uint64_t> size;
};

// Records of the form "<length> <key>=<value>\n", the length counting the whole record.
Result<PaxRecords> parse_pax(std::string_view text) {
  PaxRecords records;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos || space == 0 || space > 20) return fail("malformed pax extended header");
    std::uint64_t length = 0;
    for (char c : text.substr(0, space)) {
      if (c < '0' || c > '9') return fail("malformed pax extended header");
      length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (length <= space + 1 || length > text.size() || text[length - 1] != '\n') {
      return fail("malformed pax extended header");
    }
    const std::string_view record = text.substr(space + 1, length - space - 2);
    const std::size_t equals = record.find('=');
    if (equals == std::string_view::npos) return fail("malformed pax extended header");
    const std::string_view key = record.substr(0, equals);
    const std::string_view value = record.substr(equals + 1);
    if (key == "path") {
      records.path = std::string(value);
    } else if (key == "size") {
      std::uint64_t size = 0;
      if (value.empty() || value.size() > 19) return fail("malformed pax size record");
      for (char c : value) {
        if (c < '0' || c > '9') return fail("malformed pax size record");
        size = size * 10 + static_cast<std::uint64_t>(c - '0');
      }
      records.size = size;
    }
    text.remove_prefix(length);
  }
  return records;
}

}  // namespace

Result<bool> TarReader::read_block(std::span<char, kBlock> block) {
  std::size_t filled = 0;
  while (filled < kBlock) {
    MORVA_TRY_ASSIGN(const std::size_t n, in_.read(block.subspan(filled)));
    if (n == 0) {
      if (filled == 0) return false;
      return fail("tar archive is truncated");
    }
    filled += n;
  }
  return true;
}

Result<void> TarReader::skip(std::uint64_t count) {
  std::array<char, 8192> scratch{};
  while (count > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
    MORVA_TRY_ASSIGN(const std::size_t n, in_.read(std::span(scratch.data(), want)));
    if (n == 0) return fail("tar archive is truncated");
    count -= n;
  }
  return {};
}

Result<std::string> TarReader::read_extension(std::uint64_t size) {
  if (size > kMaxExtensionSize) return fail("tar extension header is too large");
  std::string text(static_cast<std::size_t>(size), '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    MORVA_TRY_ASSIGN(const std::size_t n, in_.read(std::span(text.data() + filled, text.size() - filled)));
    if (n == 0) return fail("tar archive is truncated");
    filled += n;
  }
  MORVA_TRY(skip((kBlock - size % kBlock) % kBlock));
  return text;
}

Result<std::optional<TarEntry>> TarReader::next() {
  if (ended_) return std::nullopt;
  MORVA_TRY(skip(remaining_ + padding_));
  remaining_ = padding_ = 0;

  PaxRecords pax;
  std::optional<std::string> long_name;
  for (;;) {
    std::array<char, kBlock> block{};
    MORVA_TRY_ASSIGN(const bool got, read_block(block));
    if (!got || std::all_of(block.begin(), block.end(), [](char c) { return c == '\0'; })) {
      if (pax.path || pax.size || long_name) return fail("tar archive ends inside an extended header");
      ended_ = true;
      return std::nullopt;
    }
    MORVA_TRY(check_checksum(block));
    const std::string_view magic(block.data() + kMagicOffset, 6);
    const bool posix = magic == std::string_view("ustar\0", 6);
    const bool gnu = magic == "ustar ";
    const char type = block[kTypeOffset];
    MORVA_TRY_ASSIGN(const std::uint64_t header_size, number_field(block, kSizeOffset, kSizeSize, "size"));

    // Extensions apply to the entry that follows; only headers with a known magic carry them.
    if ((posix || gnu) && (type == 'x' || type == 'L' || type == 'K')) {
      MORVA_TRY_ASSIGN(std::string text, read_extension(header_size));
      if (type == 'x') {
        MORVA_TRY_ASSIGN(PaxRecords records, parse_pax(text));
        if (records.path) pax.path = std::move(records.path);
        if (records.size) pax.size = records.size;
      } else if (type == 'L') {
        if (!text.empty() && text.back() == '\0') text.pop_back();
        long_name = std::move(text);
      }
      continue;
    }

    TarEntry entry;
    entry.type = type;
    entry.size = pax.size.value_or(header_size);
    if (pax.path) {
      entry.path = std::move(*pax.path);
    } else if (long_name) {
      entry.path = std::move(*long_name);
    } else {
      entry.path = std::string(field_text(block, kNameOffset, kNameSize));
      const std::string_view prefix = posix ? field_text(block, kPrefixOffset, kPrefixSize) : std::string_view{};
      if (!prefix.empty()) entry.path = std::string(prefix) + "/" + entry.path;
    }
    remaining_ = entry.size;
    padding_ = (kBlock - entry.size % kBlock) % kBlock;
    return entry;
  }
}

Result<std::size_t> TarReader::read_content(std::span<char> out) {
  if (remaining_ == 0 || out.empty()) return std::size_t{0};
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, out.size()));
  MORVA_TRY_ASSIGN(const std::size_t n, in_.read(out.first(want)));
  if (n == 0) return fail("tar archive is truncated");
  remaining_ -= n;
  return n;
}

}  // namespace morva::base
