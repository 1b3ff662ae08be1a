// Reloading the shown document: the process-wide hot-reload flag that anything may raise and the loop takes once per
// pass, the test for pages of the development server, and the blocking reload of a document from its source (a
// package folder falling back to the remote package it was cached from).
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "morva-base/error.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/url_sources.h"
#include "zog-draw/paint_color.h"

namespace morva::scene {

// Raises the hot-reload flag; gives its previous value. Several raises before the next pass make one reload.
bool request_hmr_refresh();
// Takes the flag (read and cleared in one exchange); true when a reload was asked for since the last take.
[[nodiscard]] bool take_hmr_refresh();

// Whether MORVA_ZUNO_DEV_URL (read on every call, trimmed) names a URL of the same origin as `url`; never for URLs
// without a network origin.
[[nodiscard]] bool matches_dev_url_origin(std::string_view url);

// The document `source` names, loaded again on this thread: the blank document for a built-in one, the page loader
// for a URL, the folder for a path, and for a folder that no longer loads the remote package its "meta.json" names.
[[nodiscard]] base::Result<LoadedIrDocument> reload_document_source(const net::HttpClient& client,
                                                                    const DocumentSource& source);

// The scene's three base colours (background, text, secondary text) for a theme, premultiplied linear.
using ScenePalette = std::array<zog::draw::PaintColor, 3>;
[[nodiscard]] ScenePalette scene_palette(bool dark);

// The window's scene part as a reload starts it afresh: its caches' places, its start time, its palette and theme.
struct RunnerScene {
  // Where the scene keeps downloaded assets and decoded data-URI images: folders of this user's private image
  // cache (mode 0700, another user's or a link refused), never fixed names in the shared temporary folder. Nothing
  // when the cache cannot be had; the scene then works without it.
  std::optional<std::filesystem::path> remote_asset_cache;
  std::optional<std::filesystem::path> data_uri_cache;
  std::chrono::steady_clock::time_point started;
  ScenePalette palette{};
  bool theme_dark = false;

  // The light palette whatever the theme (the theme flag is kept as given).
  [[nodiscard]] static RunnerScene create(bool theme_dark);
};

}  // namespace morva::scene
