// The page's media host: made from the installed platform factory (none without one, and the page script's
// fallbacks serve the page), gated by the page's media origin policy, with the natives installed into the page's
// engine and a source rule that keeps the decoder to local files the page may read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-js/dom_shim/media/media_natives.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/media/media_host_factory.h"

namespace morva::scene {

// What a media element's URL becomes for the decoder. A page of an app (a file: or zuno-asset: page) plays its
// own files: file: URLs, zuno-asset: URLs and paths become paths inside the app. A network page names no local
// file: those sources are refused, and only the file a prepared load is handing over passes. Network URLs are
// left to the host, which refuses them (network media reach the decoder as prepared media only).
[[nodiscard]] js::MediaSourceResolver page_media_source_resolver(std::string page_url,
                                                                 js::PreparedMediaPath prepared_path);

// The page's gated media host with its natives installed, or nothing: without a factory, or when the natives
// could not be installed (logged; the page goes on without media). `policy` is the page's from its host
// installation; without one the gate reads the app's manifest and consents itself.
[[nodiscard]] std::optional<js::SharedMediaHost> install_page_media(
    js::ScriptEngine& engine, std::string_view page_url, std::optional<js::MediaOriginPolicy> policy = std::nullopt);

}  // namespace morva::scene
