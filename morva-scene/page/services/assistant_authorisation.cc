/*
 * Builds the rule that lets the fetch bridge attach the broker's token to assistant API requests,
 * and installs it or clears the earlier one.
 */
#include "morva-scene/page/services/assistant_authorisation.h"

#include "morva-base/url.h"

namespace morva::scene {

std::optional<net::AuthenticatedFetchOrigins> assistant_fetch_rules(std::string_view app_origin,
                                                                    std::string_view api_base, BrokerBearer bearer) {
  if (!bearer) return std::nullopt;
  const base::Result<base::Url> base = base::Url::parse(api_base);
  if (!base) return std::nullopt;
  const base::Origin target = base->origin();
  // Opaque origins serialize as "null", a text that does not tell one from another, so no rule is
  // made for it.
  if (target.opaque || app_origin.empty() || app_origin == "null") return std::nullopt;
  net::AuthenticatedFetchOrigins rules;
  rules.app_origin = std::string(app_origin);
  // The path of api_base is dropped: the origin alone is matched.
  rules.origins.emplace_back(target.serialize(), std::string(kAssistantAudience));
  rules.bearer_for_audience = std::move(bearer);
  return rules;
}

void install_assistant_fetch_rules(std::string_view app_origin, std::string_view api_base, BrokerBearer bearer) {
  net::set_authenticated_fetch_origins(assistant_fetch_rules(app_origin, api_base, std::move(bearer)));
}

}  // namespace morva::scene
