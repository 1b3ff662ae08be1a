/*
 * Sends one JSON POST to a path under the issuer and turns the answer into either its JSON body or
 * a labelled error. The address is resolved first, then the client from provider.cc sends the
 * request, and the status decides how the parsed body is read. Nothing is kept between calls.
 */
#include "host-functions/auth/oidc/native_login.h"

#include <nlohmann/json.hpp>

#include "host-functions/auth/oidc/provider.h"
#include "morva-base/json/text.h"
#include "morva-base/url.h"

namespace morva::host {

std::expected<base::json::Json, HostError> post_native_login_request(std::string_view issuer, std::string_view label,
                                                                     std::string_view path,
                                                                     const base::json::Json& body) {
  base::Result<base::Url> base_url = base::Url::parse(issuer);
  if (!base_url) return std::unexpected(HostError::operation_failed(label, base_url.error().message()));
  base::Result<base::Url> target = base::Url::parse(path, &*base_url);
  if (!target) return std::unexpected(HostError::operation_failed(label, target.error().message()));
  net::HttpRequest request;
  request.url = target->href();
  request.method = "POST";
  request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  request.body = base::json::to_text(body);
  // This bound of 20 seconds is set on the request itself; the shared client is built with 30.
  request.timeout = std::chrono::seconds(kNativeLoginTimeoutSeconds);
  std::expected<net::HttpResponse, net::HttpError> response = oidc_http_client().send(request);
  if (!response) return std::unexpected(HostError::operation_failed(label, response.error().message));
  // Parsed before the status is looked at, because both outcomes use it: a 200 whose body is not
  // JSON still succeeds with null, while a 400 with such a body keeps the fallback text below.
  base::Result<base::json::Json> answer = base::json::parse_json_text(response->body);
  if (response->status >= 200 && response->status <= 299) {
    return answer ? std::move(*answer) : base::json::Json(nullptr);
  }
  std::string message = "KYX refused the request";
  if (answer && answer->is_object()) {
    // The member that is there speaks, "message" first; one that is no text says nothing readable.
    const char* member = answer->contains("message") ? "message" : "detail";
    // With {"message": 5, "detail": "x"} the member chosen is "message", which is no text, so the
    // fallback stays and "x" is not reported.
    if (answer->contains(member) && (*answer)[member].is_string()) message = (*answer)[member].get<std::string>();
  }
  return std::unexpected(HostError::operation_failed(label, std::move(message)));
}

}  // namespace morva::host
