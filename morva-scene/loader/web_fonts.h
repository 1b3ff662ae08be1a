// The web-font worker of a page: each declared font from the per-user disk cache, a local file of the app, or
// the network; WOFF 2.0 and WOFF 1.0 turned into plain font files, which the cache keeps; the page's fonts
// sent in one batch. `register_web_fonts` (web_font_registration.h) hands a batch to the page's font scope on the UI
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/channel.h"
#include "morva-base/error.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/font_faces.h"
#include "morva-scene/loader/subresources.h"

namespace zog::draw {
class TextProvider;
}

namespace morva::scene {

// Largest font accepted, whether downloaded, read, or decoded: 32 MiB.
inline constexpr std::size_t kMaxFontBytes = 33554432;

struct LoadedWebFont {
  std::string family;
  std::vector<std::uint8_t> data;  // a plain font file: 00 01 00 00 or "OTTO"
  std::uint16_t weight = 400;
  std::uint16_t weight_min = 400;
  std::uint16_t weight_max = 400;
  FontStyle style = FontStyle::Normal;
  FontDisplay display = FontDisplay::Auto;
};

struct WebFontBatch {
  std::string page_key;
  std::vector<LoadedWebFont> fonts;
};

// The body of a page's web-font thread: loads every rule in order, sends one batch, then wakes the event loop.
// `page_key` is the page's URL.
void load_web_fonts(const base::Sender<WebFontBatch>& sender, const std::vector<FontFaceRule>& rules,
                    const std::string& page_key, const net::HttpClient& client);
// The same without the channel and the wake (the loop of `load_web_fonts`), for the page at `page_url`: its
// local fonts are read as its other sub-resources are (a page from the network reads none, and a local page
// only inside its app's folder), the others fetched. `dropped`, when given, hears of each font left out.
[[nodiscard]] std::vector<LoadedWebFont> load_web_font_files(const std::vector<FontFaceRule>& rules,
                                                             std::string_view page_url,
                                                             const net::HttpClient& client,
                                                             std::vector<DroppedResource>* dropped = nullptr);

// The cache folder: ~/.morva/font-cache (else font-cache in the working folder), private to the user (0700).
// Nothing when it cannot be created or is not the user's own.
[[nodiscard]] std::optional<std::filesystem::path> font_cache_folder();
// folder / (lowercase hex SHA-256 of the URL) + "." + extension.
[[nodiscard]] std::filesystem::path font_cache_key(const std::filesystem::path& folder, std::string_view url,
                                                   std::string_view extension);

// A plain font from font bytes by their signature: WOFF2, WOFF 1.0, TrueType or CFF; "unknown font format"
// otherwise.
[[nodiscard]] base::Result<std::vector<std::uint8_t>> decode_web_font(std::string_view bytes);
// WOFF 1.0 rebuilt as a plain font; the declared lengths are checked against the input and the size cap
// before anything is inflated.
[[nodiscard]] base::Result<std::vector<std::uint8_t>> woff1_to_sfnt(std::string_view bytes);

}  // namespace morva::scene
