// The process-wide slot through which the shell supplies the platform's media host, and the construction of a
// page's gated host from it. A process whose shell installed no factory (the page renderer, most tests) builds no
// host: its pages get no media natives and the page script's fallbacks serve them.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/shared_cell.h"
#include "morva-js/media/capability_gate.h"

namespace morva::js {

// What a page makes of a media element's URL before the decoder sees it: the local path (or the URL) to decode,
// an error text (reported as NotSupported), or nothing when the resolver declines and the URL goes on unchanged.
using MediaSourceResolution = std::optional<std::expected<std::string, std::string>>;
using MediaSourceResolver = std::function<MediaSourceResolution(std::string_view url)>;

struct MediaHostConfig {
  MediaSourceResolver source_resolver;  // may be empty
};

class MediaHostFactory {
 public:
  virtual ~MediaHostFactory() = default;
  // A new host with no device open and empty tables.
  [[nodiscard]] virtual std::unique_ptr<MediaHost> create_media_host(MediaHostConfig config) const = 0;
};

// Replaces the process's factory (nothing removes it).
void install_media_host_factory(std::shared_ptr<const MediaHostFactory> factory);
[[nodiscard]] std::shared_ptr<const MediaHostFactory> installed_media_host_factory();

// The page's media host as its natives, painters and shutdown share it on the UI thread.
using SharedMediaHost = base::SharedCell<std::unique_ptr<MediaHost>>;

// A new platform host from the installed factory, wrapped in the capability gate with the page's policy; nothing
// when no factory is installed.
[[nodiscard]] std::optional<SharedMediaHost> create_page_media_host(MediaOriginPolicy policy, MediaHostConfig config);

}  // namespace morva::js
