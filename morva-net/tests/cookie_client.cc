/*
 * Runs one blocking GET through libcurl and gathers its body and headers into a FetchResult. The
 * jar is attached before the other options are set; if that fails, the transfer is skipped but the
 * clean-up still runs. During the transfer libcurl passes data to two callbacks, which append to
 * the result through their user-data pointers.
 */
#include "morva-net/tests/cookie_client.h"

#include <curl/curl.h>

#include "morva-base/url.h"

namespace morva::net::testing {
namespace {

// libcurl takes a returned count that differs from the length it passed as a write error and ends
// the transfer.
size_t append_body(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Collects "Name: value" header lines; the status line and the closing blank line have no colon.
size_t append_header(char* data, size_t size, size_t count, void* out) {
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    static_cast<std::vector<HttpHeader>*>(out)->emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

}  // namespace

FetchResult fetch_with_jar(CookieJar& jar, const std::string& url, const std::vector<std::string>& set_cookies) {
  FetchResult result;
  const auto parsed = base::Url::parse(url);
  if (!parsed) return {"not a URL: " + url, {}, {}};
  const std::string port =
      parsed->port().empty() ? std::to_string(base::default_port(parsed->scheme()).value_or(80)) : parsed->port();
  curl_slist* resolve = curl_slist_append(nullptr, (parsed->hostname() + ":" + port + ":127.0.0.1").c_str());
  curl_slist* request_headers = nullptr;
  for (const std::string& value : set_cookies) {
    request_headers = curl_slist_append(request_headers, ("X-Set-Cookie: " + value).c_str());
  }
  CURL* easy = curl_easy_init();
  if (auto attached = jar.attach(easy); !attached) {
    result.error = attached.error().message();
  } else {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request_headers);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &append_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &result.headers);
    if (const CURLcode rc = curl_easy_perform(easy); rc != CURLE_OK) {
      result.error = url + ": " + curl_easy_strerror(rc);
    }
  }
  curl_easy_cleanup(easy);
  // libcurl keeps pointers to both lists instead of copying them, so they are freed after the
  // handle.
  curl_slist_free_all(request_headers);
  curl_slist_free_all(resolve);
  return result;
}

}  // namespace morva::net::testing
