// The desktop's positioning service, GeoClue 2 on the system bus: one fix per call, waited for on a private GLib
// context for at most 10 seconds. The service's agent decides whether this program may know the position.
#pragma once

#include <memory>

#include "platform/geolocation/position_source.h"

namespace platform::geolocation {

// A source over the service when it answers on the system bus; none otherwise.
[[nodiscard]] std::unique_ptr<PositionSource> open_geoclue_source();

}  // namespace platform::geolocation
