/*
 * Unpacks a compressed archive entry by entry into the staging folder. Tar data is pulled through
 * LimitedDecompressRead, which meters the Brotli output, and the unpacking loop checks each
 * entry's header before creating anything on disk for it. The first failure ends the work, and
 * entries already written stay in staging.
 */
#include "zuno-shell/package/remote_morva/bundle.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <system_error>

#include "morva-base/archive/brotli_reader.h"
#include "morva-base/archive/tar_reader.h"
#include "morva-base/utf8.h"
#include "zuno-shell/package/remote_morva/package_cache.h"

namespace zuno::shell {

namespace fs = std::filesystem;
using morva::base::Error;
using morva::base::fail;
using morva::base::Result;

morva::base::Result<std::size_t> LimitedDecompressRead::read(std::span<char> out) {
  if (out.empty()) return std::size_t{0};
  if (budget_ > 0) {
    // With 5 bytes of budget left and a 512-byte buffer, only 5 are asked for, so the budget
    // cannot drop below zero.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(budget_, out.size()));
    MORVA_TRY_ASSIGN(const std::size_t n, inner_.read(out.first(want)));
    budget_ -= n;
    return n;
  }
  // The budget is spent: one more byte means the stream is longer than allowed.
  char scratch = 0;
  // The probe needs its own byte because a stream of exactly the budget must end normally: it
  // yields 0 here, which the caller sees as end of data.
  MORVA_TRY_ASSIGN(const std::size_t extra, inner_.read(std::span(&scratch, 1)));
  if (extra > 0) return fail("decompressed package limit exceeded");
  return std::size_t{0};
}

namespace {

std::string type_hex(char type) {
  char text[3];
  // The cast keeps a byte such as 0xff from being sign-extended, which would print as ffffffff and
  // be cut short by the buffer.
  std::snprintf(text, sizeof text, "%02x", static_cast<unsigned char>(type));
  return text;
}

Result<void> extract_file(morva::base::TarReader& tar, const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return fail(Error(ec.message()));
  MORVA_TRY_ASSIGN(const int fd, create_new_file(path));
  std::array<char, 8192> buffer{};
  // Errors in the loop are stored here instead of returned, so that the descriptor is closed on
  // every path.
  Result<void> copied;
  for (;;) {
    auto n = tar.read_content(buffer);
    if (!n) {
      copied = fail(std::move(n.error()));
      break;
    }
    if (*n == 0) break;
    if (auto written = write_all(fd, std::string_view(buffer.data(), *n)); !written) {
      copied = fail(std::move(written.error()));
      break;
    }
  }
  const bool closed = ::close(fd) == 0;
  // A failed close can mean that data was not stored, so it counts as a failure, but it does not
  // replace an earlier error.
  if (copied && !closed) copied = fail(Error(std::error_code(errno, std::generic_category()).message()));
  if (!copied) return fail(std::move(copied.error()).context("failed to write " + path.string()));
  return {};
}

}  // namespace

Result<void> unpack_package_bundle(std::string_view bundle, const fs::path& staging) {
  morva::base::BrotliReader brotli(bundle);
  LimitedDecompressRead limited(brotli, kBundleDecompressedLimit);
  morva::base::TarReader tar(limited);
  std::set<PackagePath> accepted;
  std::uint64_t total = 0;

  for (;;) {
    auto next = tar.next();
    if (!next) return fail(std::move(next.error()).context("failed to read tar entry"));
    if (!*next) return {};
    const morva::base::TarEntry& entry = **next;

    // Folders count as well as files, since both go into the set: entry 2,049 is refused whatever
    // its type.
    if (accepted.size() >= kBundleMaxEntries) return fail("remote Morva archive exceeds its file-count limit");
    if (!morva::base::is_valid_utf8(entry.path)) return fail("remote Morva archive path is not valid UTF-8");
    MORVA_TRY_ASSIGN(PackagePath path, check_remote_package_path(entry.path));
    // The text is taken now because the next statement moves the path into the set.
    const std::string text = package_path_text(path);
    if (!accepted.insert(std::move(path)).second) {
      return fail("remote Morva archive writes duplicate path " + entry.path);
    }

    if (entry.type == '5') {
      MORVA_TRY_ASSIGN(const fs::path folder, staged_entry_path(staging, text));
      std::error_code ec;
      fs::create_directories(folder, ec);
      if (ec) return fail(Error(ec.message()).context("failed to create " + folder.string()));
      continue;
    }
    // Besides '0', old tar archives mark regular files with a NUL type byte. Links and devices
    // have other types and end the unpacking.
    if (entry.type != '0' && entry.type != '\0') {
      return fail("remote Morva archive contains unsupported entry type 0x" + type_hex(entry.type));
    }
    if (entry.size > kBundleFileByteLimit) return fail("remote Morva archive entry exceeds its per-file byte limit");
    // Checked before the addition, so the sum cannot wrap round and pass the limit below. The
    // sizes come from the headers, so an oversized entry is refused before its content is
    // extracted.
    if (total > UINT64_MAX - entry.size) return fail("Morva archive byte count overflowed");
    total += entry.size;
    if (total > kBundleTotalByteLimit) return fail("remote Morva archive exceeds its total byte limit");
    MORVA_TRY_ASSIGN(const fs::path file, staged_entry_path(staging, text));
    MORVA_TRY(extract_file(tar, file));
  }
}

}  // namespace zuno::shell
