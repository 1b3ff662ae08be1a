// The page's media natives: one global object, `__morva_media_native`, whose functions the page's media script
// calls for device lists, captures and playback. Each takes texts or numbers and answers one JSON text:
// {"ok":true,"value":...}, or {"ok":false,"name":...,"message":...,"pendingPermission":...} for a media host
// error, which the script turns into the matching exception (and retries while a permission is pending).
//
// The prepared-media natives add the page's retained media (fetched once by the asset pipeline) to the same
// object: `loadPreparedMedia` plays a retained file by its media token, and the element keeps the file alive.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/assets/asset_state.h"
#include "morva-js/media/media_host_factory.h"

namespace morva::js {

class EngineRealm;

// The retained file a prepared load is handing to the decoder, for the page's source resolver, which lets that
// one path through while it refuses local paths a network page names itself. Empty outside a prepared load.
using PreparedMediaPath = std::shared_ptr<std::optional<std::string>>;

// Sets the eleven media-host natives on `__morva_media_native` (made when absent).
[[nodiscard]] base::Result<void> install_media_natives(EngineRealm& realm, const SharedMediaHost& host);

// Sets `discardPreparedMedia`, `invalidateMedia`, `loadMedia` (replacing the plain one) and `loadPreparedMedia`.
[[nodiscard]] base::Result<void> install_prepared_media_natives(EngineRealm& realm, const SharedMediaHost& host,
                                                                const base::SharedCell<AssetState>& assets,
                                                                PreparedMediaPath prepared_path);

// What `getUserMedia` asks for, from the page's constraints text (text that is not JSON asks for nothing).
[[nodiscard]] MediaRequest media_request_from_constraints(std::string_view constraints_json);

// A media token as a script number gives it: negative or not a number 0, beyond 64 bits the largest value.
[[nodiscard]] std::uint64_t media_token_from_number(double value);

}  // namespace morva::js
