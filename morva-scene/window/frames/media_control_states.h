// The playback state of the page's media elements with native controls, asked of the page once per frame: a
// script run in the page reads each element's time, duration and paused and muted flags, and moves the time of a
// playing element on by the time since it last asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/paint/replay.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

// The query for one element, found by its node id (given to the page as a JSON string).
[[nodiscard]] std::string media_state_query(std::uint32_t node_id);

// The state of a reply: paused unless the reply says false, unmuted unless it says true, the current time, and
// the duration when it is a positive finite number (0 otherwise). None for a reply that is not a JSON object.
[[nodiscard]] std::optional<MediaPlaybackState> parse_media_state_reply(std::string_view reply);

// The states of every audio and video element of `document` with a "controls" attribute, asked of `runtime`;
// an element whose query fails or whose reply does not parse is left out.
[[nodiscard]] std::unordered_map<std::uint32_t, MediaPlaybackState> collect_media_control_states(
    const web::ViewDocument& document, PageRuntimeDriver& runtime);

}  // namespace morva::scene
