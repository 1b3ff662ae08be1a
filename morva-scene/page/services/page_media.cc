/*
 * Builds a page's media host around one shared cell, the prepared path, which both the source
 * resolver and the prepared-media natives hold. The resolver answers in three ways: a path to
 * play, an empty answer that leaves the source to the host, or an error text that refuses it.
 * Installation makes the host, then the plain natives, then the prepared ones; a failure in either
 * native step undoes the work and returns nothing.
 */
#include "morva-scene/page/services/page_media.h"

#include <spdlog/logger.h>

#include <memory>
#include <utility>
#include <variant>

#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/media/media_policy.h"
#include "morva-scene/loader/asset_urls.h"

namespace morva::scene {

namespace {

spdlog::logger& media_log() { return base::logger("morva_scene::web_page_runtime::media"); }

constexpr std::string_view kLocalSourceRefused = "a network page cannot play local media files";

// A page URL that does not parse counts as a network page, the stricter of the two cases.
bool is_app_page(std::string_view page_url) {
  base::Result<base::Url> url = base::Url::parse(page_url);
  return url && (url->scheme() == "file" || url->scheme() == "zuno-asset");
}

// A URL of a scheme that names no local file: the host decides about it.
bool is_remote_url(std::string_view source) {
  base::Result<base::Url> url = base::Url::parse(source);
  if (!url) return false;
  // URL syntax allows a dot in a scheme, so a file name such as "clip.v1:a.mp4" parses with the
  // scheme "clip.v1"; the dot test keeps it among the local sources.
  return url->scheme() != "file" && url->scheme() != "zuno-asset" && url->scheme().find('.') == std::string::npos;
}

// Drops the page's natives again after a failed installation, so that its script falls back.
void remove_natives(js::ScriptEngine& engine) {
  (void)js::eval_script(engine.realm(), "delete globalThis.__morva_media_native;", "morva:media-natives");
}

}  // namespace

js::MediaSourceResolver page_media_source_resolver(std::string page_url, js::PreparedMediaPath prepared_path) {
  const bool app_page = is_app_page(page_url);
  return [app_page, prepared_path = std::move(prepared_path)](std::string_view source) -> js::MediaSourceResolution {
    // Tested first, and read from the cell at each call, so a path stored after installation
    // passes even on a network page. The text must match exactly.
    if (prepared_path && *prepared_path && **prepared_path == source) return std::string(source);
    if (is_remote_url(source)) return std::nullopt;
    // On an https page a bare "clip.mp4" does not parse as a URL, so it is not remote and is
    // refused here.
    if (!app_page) return std::unexpected(std::string(kLocalSourceRefused));
    base::Result<std::variant<NotPackaged, std::filesystem::path>> resolved = resolve_zuno_asset_url(source);
    if (!resolved) return std::unexpected(resolved.error().one_line());
    // NotPackaged is not an error: such a source goes on to the file: test below.
    if (const auto* path = std::get_if<std::filesystem::path>(&*resolved)) return path->string();
    base::Result<base::Url> url = base::Url::parse(source);
    if (url && url->scheme() == "file") {
      base::Result<std::string> path = url->to_file_path();
      if (!path) return std::unexpected(path.error().one_line());
      return *path;
    }
    return std::nullopt;
  };
}

std::optional<js::SharedMediaHost> install_page_media(js::ScriptEngine& engine, std::string_view page_url,
                                                     std::optional<js::MediaOriginPolicy> policy) {
  auto prepared_path = std::make_shared<std::optional<std::string>>();
  std::optional<js::SharedMediaHost> host =
      js::create_page_media_host(policy ? std::move(*policy) : js::media_origin_policy(page_url),
                                 js::MediaHostConfig{page_media_source_resolver(std::string(page_url), prepared_path)});
  if (!host) return std::nullopt;
  // The natives are removed before the shutdown, so the page's script no longer finds them once
  // the host stops. A failed shutdown is only logged.
  const auto give_up = [&](std::string_view what, const base::Error& error) -> std::optional<js::SharedMediaHost> {
    media_log().error("{}: {}", what, error.one_line());
    remove_natives(engine);
    if (auto stopped = (*host->borrow_mut())->shutdown(); !stopped) {
      media_log().warn("failed to shut down browser media host: {}", stopped.error().display());
    }
    return std::nullopt;
  };
  if (base::Result<void> installed = js::install_media_natives(engine.realm(), *host); !installed) {
    return give_up("failed to install browser media host", installed.error());
  }
  if (base::Result<void> bound =
          js::install_prepared_media_natives(engine.realm(), *host, engine.assets, std::move(prepared_path));
      !bound) {
    return give_up("failed to bind browser media origin policy", bound.error());
  }
  return host;
}

}  // namespace morva::scene
