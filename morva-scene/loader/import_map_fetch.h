// A page's external import maps (`script` elements of type "importmap" with a `src`), fetched on the page-load
// worker with the page's other sub-resources, so that the page's start on the UI thread waits for no network.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "morva-net/http_client.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

inline constexpr std::string_view kImportMapAccept = "application/importmap+json, application/json, text/plain, */*";

// Whether a `script` element's type names an import map (trimmed, ASCII case ignored).
[[nodiscard]] bool is_import_map_type(std::string_view type);

// The body text of each external import map of the parsed page `document` that the page's script policy allows
// and that loaded, by its resolved URL. One GET each, in document order; a map that cannot be used is one
// warning and left out.
[[nodiscard]] std::map<std::string, std::string> fetch_external_import_maps(const net::HttpClient& client,
                                                                            std::string_view page_url,
                                                                            const web::ParsedNode& document);

}  // namespace morva::scene
