// The services a runtime installs (page/services): storage, sockets, media, layout reads, geometry, viewport.
//
// How the app's own pages reach the assistant API signed in: the identity broker's token for the audience
// "lumo-api" is attached by the fetch bridge itself, as a rule pairing the API's origin with that audience, for
// requests of documents of the app's own origin only and never under credentials "omit". Page traffic teaches
// the process nothing: a bearer a page sends is its own and is not kept.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-net/fetch/fetch_sequence.h"

namespace morva::scene {

inline constexpr std::string_view kAssistantAudience = "lumo-api";

// The broker's access token for an audience: none while nobody is signed in, or the failure to read it.
using BrokerBearer = std::function<base::Result<std::optional<std::string>>(std::string_view audience)>;

// The rules for an app origin and the API's base URL; none when either is not a tuple origin (an opaque or
// unparsable one) or there is no broker.
[[nodiscard]] std::optional<net::AuthenticatedFetchOrigins> assistant_fetch_rules(std::string_view app_origin,
                                                                                  std::string_view api_base,
                                                                                  BrokerBearer bearer);

// Installs the rules for the fetch bridge (removing any earlier ones when there are none).
void install_assistant_fetch_rules(std::string_view app_origin, std::string_view api_base, BrokerBearer bearer);

}  // namespace morva::scene
