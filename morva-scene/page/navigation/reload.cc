/*
 * Loads the shown document again from the source it came from, and keeps what surrounds that: a
 * process-wide refresh flag, the palettes and a new scene's starting values.
 * `reload_document_source` chooses by the kind of source: a blank document, a load by URL, or a
 * package folder. A folder that fails to load is tried again from the URL recorded in its
 * meta.json. On the folder path the active package root is set after both the load and the entry
 * lookup succeeded.
 */
#include "morva-scene/page/navigation/reload.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include <spdlog/logger.h>

#include <nlohmann/json.hpp>

#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/shell_slots.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-base/private_files.h"
#include "morva-base/progress.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/paint/image_source.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

namespace fs = std::filesystem;

namespace {

// One flag for the whole process, made on first use. It is atomic so that the request and the take
// may happen on different threads.
std::atomic<bool>& hmr_refresh_requested() {
  static std::atomic<bool> flag{false};
  return flag;
}

using base::write_stderr_line;

// The "url" of a cached remote package's "meta.json"; its other fields are not read here.
base::Result<std::string> cache_meta_url(std::string_view text) {
  auto value = base::json::parse_json_text(text);
  if (!value) return base::fail(std::move(value.error()));
  // The shape is checked before `at` and `get`, which throw on a missing field or a wrong type;
  // here both become ordinary errors.
  if (!value->is_object() || !value->contains("url")) return base::fail("missing field `url`");
  const auto& url = value->at("url");
  if (!url.is_string()) return base::fail("invalid type for field `url`: expected a string");
  return url.get<std::string>();
}

base::Result<LoadedIrDocument> reload_folder(const net::HttpClient& client, const std::string& folder) {
  base::progress_line("reload", "Reloading IR package from: " + folder);
  auto package = ir::load_package(folder);
  if (package) {
    // A failed lookup returns from here, so the previous root stays active and the remote
    // fallback, meant for packages that don't load, is not tried.
    MORVA_TRY_ASSIGN(auto entries, lookup_entry_documents(*package));
    base::set_active_package_root(package->root);
    base::progress_line("reload", "✓ Successfully reloaded package from: " + folder);
    return LoadedIrDocument{std::move(*package), std::move(entries.first), std::move(entries.second),
                            PathSource{folder}};
  }
  // Kept because it is what the caller gets when the fallback has no metadata, fails or finds no
  // package. Metadata that exists but can't be read or parsed is reported as its own error
  // instead.
  base::Error load_error = std::move(package.error());
  write_stderr_line("[HMR] Reload from path '" + folder + "' failed (" + load_error.one_line() +
                    "); attempting remote cache fallback");
  const fs::path meta = fs::path(folder) / "meta.json";
  std::error_code exists_error;
  // A failed existence check counts as no metadata, since `exists` then returns false and the
  // error code is not read.
  if (!fs::exists(meta, exists_error)) {
    write_stderr_line("[HMR] No cache metadata found at " + meta.string() + "; cannot attempt remote fallback");
    return base::fail(std::move(load_error));
  }
  auto text = base::read_file_bytes(meta.string());
  if (!text) {
    return base::fail(std::move(text.error()).context("failed to read cache metadata at " + meta.string()));
  }
  auto url = cache_meta_url(*text);
  if (!url) {
    return base::fail(std::move(url.error()).context("failed to parse cache metadata JSON at " + meta.string()));
  }
  base::progress("HMR", "Detected remote Morva cache; reloading from URL: " + *url);
  const RemotePackageLoader loader = remote_package_loader();
  // Starts as a success holding no package, so without a loader the code falls through to the
  // "found no Morva package" branch and returns the folder's error.
  base::Result<std::optional<ir::IrPackage>> remote = std::optional<ir::IrPackage>();
  if (loader) remote = loader(client, *url);
  if (!remote) {
    write_stderr_line("[HMR] Remote cache fallback failed for URL " + *url + ": " + remote.error().one_line());
    return base::fail(std::move(load_error));
  }
  if (!*remote) {
    write_stderr_line("[HMR] Remote cache fallback found no Morva package for URL: " + *url);
    return base::fail(std::move(load_error));
  }
  MORVA_TRY_ASSIGN(auto entries, lookup_entry_documents(**remote));
  base::set_active_package_root((*remote)->root);
  base::progress("HMR", "✓ Successfully reloaded remote package from URL: " + *url);
  // The source stays the folder, not the URL, so the next reload tries the folder first again.
  return LoadedIrDocument{std::move(**remote), std::move(entries.first), std::move(entries.second),
                          PathSource{folder}};
}

// An opaque sRGB colour "#rrggbb" packed as the converter takes it (red in the low byte).
constexpr std::uint32_t opaque(std::uint32_t rgb) {
  // Red and blue change places: 0x0f172a becomes 0xFF2A170F, with full alpha in the top byte.
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// No cache folder, or one that can't be opened as private, gives nothing; the scene is then
// created without that cache.
std::optional<fs::path> private_cache_subfolder(std::string_view name) {
  const auto cache = image_cache_folder();
  if (!cache) return std::nullopt;
  auto opened = base::open_private_folder(*cache / name);
  if (!opened) return std::nullopt;
  return std::move(*opened);
}

}  // namespace

ScenePalette scene_palette(bool dark) {
  using zog::draw::srgba8_to_linear_premul;
  if (dark) {
    return {srgba8_to_linear_premul(opaque(0x0f172a)), srgba8_to_linear_premul(opaque(0xf8fafc)),
            srgba8_to_linear_premul(opaque(0xcbd5e1))};
  }
  return {srgba8_to_linear_premul(opaque(0xe6eaf5)), srgba8_to_linear_premul(opaque(0x2a2f41)),
          srgba8_to_linear_premul(opaque(0x565e78))};
}

RunnerScene RunnerScene::create(bool theme_dark) {
  RunnerScene scene;
  scene.remote_asset_cache = private_cache_subfolder("morva-remote-assets");
  scene.data_uri_cache = private_cache_subfolder("morva-data-uri");
  scene.started = std::chrono::steady_clock::now();
  scene.palette = scene_palette(false);
  scene.theme_dark = theme_dark;
  return scene;
}

bool request_hmr_refresh() {
  base::logger("morva_scene::shell::state").info("HMR: refresh requested");
  // Returns whether a request was already waiting. Requests made before the next take merge into
  // one refresh.
  return hmr_refresh_requested().exchange(true);
}

// Reading and clearing are one step, so a request arriving meanwhile is either taken now or left
// for the next call; a separate load and store could lose it.
bool take_hmr_refresh() { return hmr_refresh_requested().exchange(false); }

bool matches_dev_url_origin(std::string_view url) {
  const auto dev = base::env_raw("MORVA_ZUNO_DEV_URL");
  if (!dev) return false;
  const std::string_view trimmed = base::trim_white_space(*dev);
  if (trimmed.empty()) return false;
  auto dev_url = base::Url::parse(trimmed);
  auto page = base::Url::parse(url);
  if (!dev_url || !page) return false;
  const base::Origin a = dev_url->origin();
  const base::Origin b = page->origin();
  // Opaque origins are ruled out first, so a page without a network origin never matches.
  return !a.opaque && !b.opaque && a.same_origin(b);
}

base::Result<LoadedIrDocument> reload_document_source(const net::HttpClient& client, const DocumentSource& source) {
  if (std::holds_alternative<BuiltInSource>(source)) return blank_document();
  if (const auto* url = std::get_if<UrlSource>(&source)) {
    base::progress_line("reload", "Reloading URL-backed package from: " + url->url);
    auto document = load_document_for_url(client, url->url);
    if (!document) {
      return base::fail(std::move(document.error()).context("failed to reload URL-backed package '" + url->url + "'"));
    }
    return document;
  }
  // Relies on a folder being the one kind left: a kind of source added without a branch above
  // would make `std::get` throw.
  return reload_folder(client, std::get<PathSource>(source).folder);
}

}  // namespace morva::scene
