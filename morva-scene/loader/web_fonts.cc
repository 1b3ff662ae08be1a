/*
 * Loads web fonts for a page and turns them into plain sfnt bytes the text system can register.
 * load_web_fonts runs the whole job and sends one batch back; load_web_font_files takes each rule
 * through the source check, the disk cache, then fetching and decoding, and writes a freshly
 * decoded font to the cache. The cache holds decoded fonts, so a hit skips the decoder. A rule
 * that fails is reported and left out while the others go on. The size cap kMaxFontBytes applies
 * to cached files, downloads and decoded output alike.
 */
#include "morva-scene/loader/web_fonts.h"

#include <spdlog/logger.h>
#include <woff2/decode.h>
#include <woff2/output.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <system_error>

#include "engine-config/config.h"
#include "morva-base/log.h"
#include "morva-base/private_files.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-ir/sha256.h"
#include "morva-net/network_guard.h"
#include "morva-net/wake.h"
#include "morva-scene/loader/subresources.h"

namespace morva::scene {

namespace fs = std::filesystem;

namespace {

// A WOFF 1 file opens with a 44-byte header, followed by directory entries of 20 bytes: entry 2
// starts at 44 + 2 * 20 = 84.
constexpr std::size_t kWoffHeaderBytes = 44;
constexpr std::size_t kWoffEntryBytes = 20;

void diag_fonts(const std::string& line) { base::write_stderr_line("[web-fonts] " + line); }
void progress_fonts(const std::string& line) { base::progress("web-fonts", line); }

// Reads big-endian, as WOFF stores its numbers: 00 01 00 00 gives 65536. The casts to unsigned
// char keep bytes from 0x80 up from being sign-extended into the higher ones. There is no bounds
// check, so the caller must know that `at + 3` lies inside the input.
std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

std::uint16_t read_u16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]));
}

// Writes big-endian over bytes that must exist already; the vector is not grown here.
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v >> 24);
  out[at + 1] = static_cast<std::uint8_t>(v >> 16);
  out[at + 2] = static_cast<std::uint8_t>(v >> 8);
  out[at + 3] = static_cast<std::uint8_t>(v);
}

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v >> 8);
  out[at + 1] = static_cast<std::uint8_t>(v);
}

std::string error_text(const base::Error& error) { return error.one_line(); }

base::Result<std::string> read_capped_file(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return base::fail(ec.message());
  // Checked on the file's size first, so that an oversized file is turned away before it is read
  // into memory.
  if (size > kMaxFontBytes) return base::fail("font file larger than 32 MiB");
  auto bytes = base::read_file_bytes(path.string());
  if (!bytes) return std::unexpected(std::move(bytes).error());
  return std::move(*bytes);
}

// Whether the page may load the font at all: a page from the network never reads a local file or an app path,
// not even from the font cache (which local pages fill).
base::Result<void> check_font_source(const FontFaceRule& rule, const std::optional<base::Url>& page) {
  const auto url = base::Url::parse(rule.url);
  // A URL that does not parse passes here as well, since just the two local schemes are judged; it
  // is left to the fetch to fail on it.
  if (!url || (url->scheme() != "file" && url->scheme() != "zuno-asset")) return {};
  if (!page) return base::fail("local font refused for a page without a URL: " + rule.url);
  if (is_local_page(*page)) return {};
  return base::fail("local font refused for a page from " + page->origin().serialize() + ": " + rule.url);
}

base::Result<std::string> fetch_font_bytes(const FontFaceRule& rule, const std::optional<base::Url>& page,
                                           const net::HttpClient& client) {
  const auto url = base::Url::parse(rule.url);
  if (url && page) {
    // The app's own fonts come through the reader every local sub-resource uses: inside the app's folder only.
    MORVA_TRY_ASSIGN(auto local, read_local_resource(*page, *url, kMaxFontBytes));
    // Another alternative in the result means the URL was not served locally, and the request goes
    // on to the network client below.
    if (auto* bytes = std::get_if<std::string>(&local)) return std::move(*bytes);
  }
  const net::HttpClient guarded = net::guarded_page_client(client, page ? page->href() : std::string());
  auto response = guarded.send(net::HttpRequest{rule.url, {}, {}, kMaxFontBytes});
  if (!response) return base::fail("failed to fetch font " + rule.url + ": " + response.error().message);
  // An HTTP error still arrives as a response, and its body would otherwise be handed to the
  // decoder as a font.
  if (response->status < 200 || response->status > 299) {
    return base::fail("HTTP " + std::to_string(response->status) + " fetching font " + rule.url);
  }
  // A response can carry a good status and still break off while its body is read, so this is
  // tested apart from the send error.
  if (response->body_error) {
    return base::fail("failed to read font body " + rule.url + ": " + response->body_error->message);
  }
  return std::move(response->body);
}

}  // namespace

// Prefers the user's profile folder and falls back to the working directory. An empty result means
// no caching, not a failed load. The error_code overload keeps an unreadable working directory
// from throwing.
std::optional<fs::path> font_cache_folder() {
  fs::path folder;
  if (auto profile = config::user_profile_folder()) {
    folder = *profile / ".morva" / "font-cache";
  } else {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) return std::nullopt;
    folder = cwd / "font-cache";
  }
  // Only a real folder of this user's, which no one else can write into, holds fonts the engine will parse.
  if (!base::open_private_folder(folder)) return std::nullopt;
  return folder;
}

// The hash turns a URL of any length and any characters into a fixed-length file name. Family and
// weight are not part of it, so rules that name the same URL share one cached file.
fs::path font_cache_key(const fs::path& folder, std::string_view url, std::string_view extension) {
  return folder / (ir::sha256_hex(url) + "." + std::string(extension));
}

// Rebuilds the sfnt in two passes: the first checks the directory and adds up the final size, the
// second writes the tables. The output is a 12-byte header, one 16-byte record per table, then the
// table data, each table padded to four bytes.
base::Result<std::vector<std::uint8_t>> woff1_to_sfnt(std::string_view bytes) {
  if (bytes.size() < kWoffHeaderBytes) return base::fail("WOFF1 data too short");
  const std::uint32_t flavor = read_u32(bytes, 4);
  const std::uint16_t num_tables = read_u16(bytes, 12);
  struct Entry {
    std::uint32_t tag, offset, comp_length, orig_length;
  };
  std::vector<Entry> entries;
  // Kept in 64 bits so that adding up 32-bit table lengths cannot wrap below the cap.
  std::uint64_t total = 12 + 16ull * num_tables;
  for (std::size_t i = 0; i < num_tables; ++i) {
    const std::size_t at = kWoffHeaderBytes + i * kWoffEntryBytes;
    if (at + kWoffEntryBytes > bytes.size()) return base::fail("WOFF1 table directory truncated");
    Entry e{read_u32(bytes, at), read_u32(bytes, at + 4), read_u32(bytes, at + 8), read_u32(bytes, at + 12)};
    // The header's lengths are checked before any table is inflated: the data must lie inside the input, and
    // the rebuilt font must stay under the size cap.
    const std::uint64_t stored = e.comp_length < e.orig_length ? e.comp_length : e.orig_length;
    // Widened before adding: offset 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits and pass
    // the test.
    if (static_cast<std::uint64_t>(e.offset) + stored > bytes.size()) {
      return base::fail("WOFF1 table data lies outside the file");
    }
    // Rounds up to a multiple of four to count the padding: 10 becomes 13 & ~3 = 12, and 12 stays
    // 12.
    total += (static_cast<std::uint64_t>(e.orig_length) + 3) & ~std::uint64_t{3};
    if (total > kMaxFontBytes) return base::fail("WOFF1 font larger than 32 MiB");
    entries.push_back(e);
  }

  // Header and records are reserved as zeros up front, because a table's offset is known only once
  // the tables before it are written.
  std::vector<std::uint8_t> out(12 + 16 * static_cast<std::size_t>(num_tables), 0);
  // The sfnt header carries binary-search hints built on the largest power of two not above the
  // table count. For 10 tables `power` is 8 and `selector` 3, the search range is 16 * 8 = 128 and
  // the last field 160 - 128 = 32.
  std::uint16_t power = 0;
  std::uint16_t selector = 0;
  if (num_tables > 0) {
    power = 1;
    while (power * 2 <= num_tables) {
      power = static_cast<std::uint16_t>(power * 2);
      ++selector;
    }
  }
  const std::uint16_t search_range = static_cast<std::uint16_t>(16 * power);
  put_u32(out, 0, flavor);
  put_u16(out, 4, num_tables);
  put_u16(out, 6, search_range);
  put_u16(out, 8, selector);
  put_u16(out, 10, static_cast<std::uint16_t>(num_tables == 0 ? 0 : 16 * num_tables - search_range));

  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // An index rather than a pointer, since growing `out` may move its buffer.
    const std::size_t start = out.size();
    if (e.comp_length < e.orig_length) {
      out.resize(start + e.orig_length);
      // Goes in as the room available and comes back as the bytes written. zlib reports an error
      // when the table needs more room; when it needs less, the resize below drops the unused
      // tail.
      uLongf produced = e.orig_length;
      const int rc = ::uncompress(out.data() + start, &produced,
                                  reinterpret_cast<const Bytef*>(bytes.data() + e.offset), e.comp_length);
      if (rc != Z_OK) return base::fail(std::string("WOFF1 table inflate failed: ") + zError(rc));
      out.resize(start + produced);
    } else {
      out.insert(out.end(), bytes.begin() + e.offset, bytes.begin() + e.offset + e.orig_length);
    }
    // Taken before the padding, because the record holds the table's real length.
    const std::size_t length = out.size() - start;
    while (out.size() % 4 != 0) out.push_back(0);
    // A record holds the tag, a checksum field written as zero, the offset from the start of the
    // font and the length.
    const std::size_t record = 12 + 16 * i;
    put_u32(out, record, e.tag);
    put_u32(out, record + 4, 0);
    put_u32(out, record + 8, static_cast<std::uint32_t>(start));
    put_u32(out, record + 12, static_cast<std::uint32_t>(length));
  }
  return out;
}

// Picks the decoder by the first four bytes, not by URL or extension. Input shorter than four
// bytes matches no signature and ends as an unknown format.
base::Result<std::vector<std::uint8_t>> decode_web_font(std::string_view bytes) {
  const std::string_view signature = bytes.substr(0, std::min<std::size_t>(4, bytes.size()));
  if (signature == "wOF2") {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t final_size = woff2::ComputeWOFF2FinalSize(data, bytes.size());
    // The size comes from the file's own header and is zero when that cannot be read, so it is
    // tested before memory is reserved for it. The output cap below holds even if the header
    // understates the size.
    if (final_size == 0 || final_size > kMaxFontBytes) return base::fail("WOFF2 decompression failed");
    std::string decoded;
    decoded.reserve(final_size);
    woff2::WOFF2StringOut out(&decoded);
    out.SetMaxSize(kMaxFontBytes);
    if (!woff2::ConvertWOFF2ToTTF(data, bytes.size(), &out)) return base::fail("WOFF2 decompression failed");
    decoded.resize(out.Size());
    return std::vector<std::uint8_t>(decoded.begin(), decoded.end());
  }
  if (signature == "wOFF") return woff1_to_sfnt(bytes);
  // The explicit length matters: the literal begins with a NUL, so a view built without it would
  // be empty. Both kinds are sfnt already and are copied unchanged.
  if (signature == std::string_view("\0\1\0\0", 4) || signature == "OTTO") {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  return base::fail("unknown font format");
}

// The result keeps the order of the rules, without those that failed. A page URL that does not
// parse leaves `page` empty, which refuses local fonts but still lets network ones load.
std::vector<LoadedWebFont> load_web_font_files(const std::vector<FontFaceRule>& rules, std::string_view page_url,
                                               const net::HttpClient& client, std::vector<DroppedResource>* dropped) {
  std::vector<LoadedWebFont> fonts;
  std::optional<base::Url> page;
  if (auto parsed = base::Url::parse(page_url)) page = std::move(*parsed);
  const auto drop = [&](const FontFaceRule& rule, const base::Error& error) {
    diag_fonts("Failed to load " + rule.family + ": " + error_text(error));
    if (dropped) dropped->push_back({"font", rule.url, error_text(error)});
  };
  for (const FontFaceRule& rule : rules) {
    // Has to come before the cache lookup: the cache key knows the font's URL but not the page
    // asking for it.
    if (auto allowed = check_font_source(rule, page); !allowed) {
      drop(rule, allowed.error());
      continue;
    }
    const auto folder = font_cache_folder();
    if (!folder) diag_fonts("cache directory unavailable; fetching without caching");
    std::optional<std::vector<std::uint8_t>> data;
    if (folder) {
      bool read_error = false;
      for (const char* extension : {"ttf", "otf"}) {
        const fs::path path = font_cache_key(*folder, rule.url, extension);
        std::error_code ec;
        // An error while testing counts as not found, so the other extension is tried next.
        if (!fs::exists(path, ec)) continue;
        auto bytes = read_capped_file(path);
        if (!bytes) {
          const base::Error error("failed to read cached font at " + path.string(), std::move(bytes).error());
          diag_fonts("cache read error for " + rule.url + " (falling back to network): " + error_text(error));
          // Ends the search and silences the miss message below, as the fallback to the network
          // was just reported.
          read_error = true;
          break;
        }
        progress_fonts("cache hit: " + rule.family + " (weight " + std::to_string(rule.weight) + ", " +
                       std::to_string(bytes->size()) + " bytes from disk) " + rule.url);
        data = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
        break;
      }
      if (!data && !read_error) {
        progress_fonts("cache miss: " + rule.family + " (weight " + std::to_string(rule.weight) + ") \u2014 fetching " +
                       rule.url);
      }
    }
    if (!data) {
      base::logger("morva_scene::web_fonts").debug("fetching web font family={} url={}", rule.family, rule.url);
      auto bytes = fetch_font_bytes(rule, page, client);
      // A fetch error is passed on as the decode result, so both failures leave through the one
      // drop below.
      auto decoded = bytes ? decode_web_font(*bytes) : std::unexpected(std::move(bytes).error());
      if (!decoded) {
        drop(rule, decoded.error());
        continue;
      }
      data = std::move(*decoded);
      if (folder) {
        // The lookup above tries exactly these two extensions; one added here must be added there
        // too, or its files would not be found again.
        const bool cff = data->size() >= 4 && std::memcmp(data->data(), "OTTO", 4) == 0;
        const fs::path target = font_cache_key(*folder, rule.url, cff ? "otf" : "ttf");
        const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
        // A failed write costs just the cached copy; the font in memory is still returned. The
        // view borrows from `data`, so the write must stay ahead of the move below.
        if (auto written = base::write_file_atomically(target, bytes); !written) {
          diag_fonts("cache write error for " + rule.url + ": " + error_text(written.error()));
        } else {
          progress_fonts("cached: " + rule.family + " (weight " + std::to_string(rule.weight) + ", " +
                         std::to_string(data->size()) + " bytes written to disk)");
        }
      }
    }
    fonts.push_back(LoadedWebFont{rule.family, std::move(*data), rule.weight, rule.weight_min, rule.weight_max,
                                  rule.style, rule.display});
  }
  return fonts;
}

// `page_key` serves both as the page URL for loading and as the mark that ties the batch to its
// page. A batch goes out even when no font loaded, and a failed send is ignored.
void load_web_fonts(const base::Sender<WebFontBatch>& sender, const std::vector<FontFaceRule>& rules,
                    const std::string& page_key, const net::HttpClient& client) {
  (void)sender.send(WebFontBatch{page_key, load_web_font_files(rules, page_key, client)});
  // Comes after the send, so that the batch is already queued when the event loop wakes to look
  // for it.
  net::wake_event_loop();
}

}  // namespace morva::scene
