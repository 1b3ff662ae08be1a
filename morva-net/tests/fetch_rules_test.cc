// The fetch bridge's checks that need no network: request validation, the CORS safelists, the response checks
// and exposure, the preflight lifetime, and the asset road's data URLs and reason phrases.
#include <gtest/gtest.h>

#include <atomic>

#include "morva-net/asset_policy.h"
#include "morva-net/fetch/cors.h"
#include "morva-net/fetch/fetch_bridge.h"
#include "morva-net/fetch/fetch_sequence.h"

namespace morva::net {
namespace {

constexpr std::string_view kDocument = "https://app.test/page";

// Takes the list by value, so the caller's copy stays as it was, and adds the header through which
// validation learns the active document. A case that leaves this helper out has no document, or
// names its own.
std::vector<HttpHeader> with_document(std::vector<HttpHeader> headers) {
  headers.emplace_back("x-morva-internal-document-url", std::string(kDocument));
  return headers;
}

// Turns both outcomes into one string, so a table row can expect either "ok" or the exact error
// text. The request has no body.
std::string validation_error(std::string_view url, std::string_view method, const std::vector<HttpHeader>& headers) {
  const auto validated = validate_fetch_request(url, method, headers, std::nullopt);
  return validated ? std::string("ok") : validated.error().one_line();
}

TEST(FetchValidation, RefusesWithTheFirstBrokenRule) {
  struct Case {
    std::string url;
    std::string method;
    std::vector<HttpHeader> headers;
    std::string expected;
  };
  // Header names match in any letter case, but mode values do not: "NO-CORS" and "Include" are
  // refused. Giving an internal header twice is refused even when both values agree, because the
  // two spellings are one name. An unknown method such as PURGE passes, while "connect" is
  // forbidden in lower case too. The override header is read as a list, so "GET, trace" fails on
  // its second entry although "GET" alone is fine. The no-cors rows show that this mode cannot
  // fall back on a preflight: an unsafe method or header is refused outright.
  const std::vector<Case> cases = {
      {"/x", "GET", {}, "fetch bridge omitted the active document URL"},
      {"/x", "GET", with_document({{"x-morva-internal-fetch-mode", "NO-CORS"}}), "fetch mode is unsupported"},
      {"/x", "GET", with_document({{"X-Morva-Internal-Fetch-Mode", "no-cors"}}), "ok"},
      {"/x", "GET", with_document({{"x-morva-internal-credentials-mode", "Include"}}),
       "fetch credentials mode is unsupported"},
      {"/x", "GET",
       with_document({{"x-morva-internal-fetch-mode", "cors"}, {"X-MORVA-INTERNAL-FETCH-MODE", "cors"}}),
       "fetch header x-morva-internal-fetch-mode is forbidden"},
      {"/x", "GET", {{"x-morva-internal-document-url", "not a url"}}, "active document URL is invalid"},
      {"ftp://app.test/f", "GET", with_document({}), "native browser fetch permits only HTTP(S) targets"},
      {"http://:p@h/", "GET", with_document({}), "fetch URLs containing credentials are forbidden"},
      {"http://user@h/", "GET", with_document({}), "fetch URLs containing credentials are forbidden"},
      {"/x", "connect", with_document({}), "fetch method is forbidden"},
      {"/x", "GE T", with_document({}), "fetch method is invalid"},
      {"/x", "PURGE", with_document({}), "ok"},
      {"/x", "GET", with_document({{"x-http-method-override", "GET, trace"}}),
       "fetch header x-http-method-override is forbidden"},
      {"/x", "GET", with_document({{"x-http-method-override", "GET"}}), "ok"},
      {"/x", "GET", with_document({{"Sec-Fetch-Site", "none"}}), "fetch header sec-fetch-site is forbidden"},
      {"/x", "GET", with_document({{"Cookie", "a=1"}}), "fetch header cookie is forbidden"},
      {"/x", "GET", with_document({{"bad name", "v"}}), "fetch header name is invalid"},
      {"/x", "GET", with_document({{"x-a", "line\r\nbreak"}}), "fetch header value is invalid"},
      {"https://other.test/", "GET", with_document({{"x-morva-internal-fetch-mode", "same-origin"}}),
       "same-origin fetch targeted another origin"},
      {"/x", "PUT", with_document({{"x-morva-internal-fetch-mode", "no-cors"}}),
       "no-cors fetch requires a CORS-safelisted method"},
      {"/x", "GET", with_document({{"x-morva-internal-fetch-mode", "no-cors"}, {"x-custom", "1"}}),
       "no-cors fetch contains a non-safelisted header"},
  };
  for (const Case& c : cases) {
    // Many rows share the URL "/x", so the method is printed as well to help find the failing one.
    EXPECT_EQ(validation_error(c.url, c.method, c.headers), c.expected) << c.url << " " << c.method;
  }
}

TEST(FetchValidation, NormalisesWhatPasses) {
  // Four headers go in: two spellings of x-a, the credentials mode and the document URL that the
  // helper adds.
  const std::vector<HttpHeader> headers =
      with_document({{"X-A", "1"}, {"x-a", "2"}, {"x-morva-internal-credentials-mode", "include"}});
  // The relative target replaces the last path segment of the document URL, so "sub/x?q" against
  // /page gives /sub/x?q. The method is not one that gets upper-cased, so "Purge" keeps its
  // spelling.
  const auto validated = validate_fetch_request("sub/x?q", "Purge", headers, std::string("body"));
  ASSERT_TRUE(validated) << validated.error().one_line();
  EXPECT_EQ(validated->target_url.href(), "https://app.test/sub/x?q");
  EXPECT_EQ(validated->method, "Purge");
  // Of the four headers only x-a is left: its two entries are merged, and the internal ones are
  // turned into fields of the result instead of being passed on.
  EXPECT_EQ(validated->headers.size(), 1u);
  // Both spellings are one header, joined in the list's order.
  EXPECT_EQ(validated->headers.at("x-a"), "1, 2");
  // No mode header was given, so this is the default.
  EXPECT_EQ(validated->mode, FetchMode::Cors);
  EXPECT_EQ(validated->credentials, CredentialsMode::Include);
  EXPECT_EQ(validated->document_origin.serialization, "https://app.test");
  EXPECT_EQ(headers.size(), 4u);  // the caller's list is left as it is

  // An app page has an opaque origin: its same-origin fetches reach no HTTP origin.
  const auto opaque = validate_fetch_request(
      "https://app.test/x", "GET",
      {{"x-morva-internal-document-url", "zuno-asset://app/index.html"}, {"x-morva-internal-fetch-mode", "same-origin"}},
      std::nullopt);
  ASSERT_FALSE(opaque);
  EXPECT_EQ(opaque.error().one_line(), "same-origin fetch targeted another origin");
}

TEST(FetchOrigins, SerialiseWithoutDefaultPorts) {
  // Scheme and host come out in lower case, and the path is dropped. Port 80 disappears because it
  // is the default for http, whereas 8443 has to stay, since it makes a different origin. A page
  // outside HTTP serialises as the word "null".
  EXPECT_EQ(http_fetch_origin(*base::Url::parse("HTTP://Example.COM:80/a"))->serialization, "http://example.com");
  EXPECT_EQ(http_fetch_origin(*base::Url::parse("https://a.test:8443/"))->serialization, "https://a.test:8443");
  EXPECT_EQ(document_fetch_origin(*base::Url::parse("zuno-asset://app/x"))->serialization, "null");
}

TEST(CorsSafelist, RequestHeaders) {
  struct Case {
    std::string name;
    std::string value;
    bool safelisted;
  };
  // A safelisted name is not enough, as the value is checked too. For content-type the parameters
  // are ignored and case does not matter, so "Text/Plain; charset=utf-8" passes. A range must be a
  // single one with a start: "10-" and "10-10" pass, whereas a reversed range, a suffix such as
  // "-10" and a list of two are refused. The 129-character value is one over the 128-byte limit
  // for a safelisted header.
  const std::vector<Case> cases = {
      {"accept", "text/html", true},
      {"accept", "a\"b", false},
      {"accept-language", "en-US,en;q=0.9", true},
      {"accept-language", "en (US)", false},
      {"content-language", "de", true},
      {"content-type", "Text/Plain; charset=utf-8", true},
      {"content-type", "application/json", false},
      {"content-type", "text/plain:x", false},
      {"range", "bytes=10-", true},
      {"range", "bytes=10-20", true},
      {"range", "bytes=10-10", true},
      {"range", "bytes=20-10", false},
      {"range", "bytes=-10", false},
      {"range", "bytes=0-1,3-4", false},
      {"accept", std::string(129, 'a'), false},
      {"x-custom", "1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_cors_safelisted_header(c.name, c.value), c.safelisted) << c.name << c.value;
  // Only the names that need the server's consent come back, in sorted order: accept is dropped,
  // and authorization comes before x-b although it is listed last.
  EXPECT_EQ(cors_unsafe_header_names(std::map<std::string, std::string>{
                {"x-b", "1"}, {"accept", "x"}, {"authorization", "t"}}),
            (std::vector<std::string>{"authorization", "x-b"}));
  EXPECT_TRUE(is_cors_safelisted_method("post"));
  EXPECT_FALSE(is_cors_safelisted_method("PUT"));
}

TEST(CorsResponse, AllowOriginAndCredentials) {
  const std::string origin = "https://app.test";
  // Takes the headers by value so that the calls below can pass brace lists, and reports success
  // as "ok" in the same way as the validation helper.
  const auto check = [&](std::vector<HttpHeader> headers, CredentialsMode mode) {
    const auto checked = check_cors_response(headers, origin, mode);
    return checked ? std::string("ok") : checked.error().one_line();
  };
  EXPECT_EQ(check({}, CredentialsMode::Omit), "CORS response omitted Access-Control-Allow-Origin");
  EXPECT_EQ(check({{"Access-Control-Allow-Origin", "*"}}, CredentialsMode::SameOrigin), "ok");
  // The wildcard that was enough for same-origin credentials one step earlier fails here, because
  // a request with credentials needs its origin spelled out.
  EXPECT_EQ(check({{"Access-Control-Allow-Origin", "*"}}, CredentialsMode::Include),
            "CORS response did not allow the document origin");
  EXPECT_EQ(check({{"Access-Control-Allow-Origin", origin}}, CredentialsMode::Include),
            "credentialed CORS response omitted allow-credentials");
  // The exact origin alone was refused above; with the second header it passes, and "TRUE" counts
  // in upper case.
  EXPECT_EQ(check({{"Access-Control-Allow-Origin", origin}, {"Access-Control-Allow-Credentials", "TRUE"}},
                  CredentialsMode::Include),
            "ok");
  EXPECT_EQ(check({{"Access-Control-Allow-Origin", "https://other.test"}}, CredentialsMode::Omit),
            "CORS response did not allow the document origin");
}

TEST(CorsResponse, ExposureAndPreflightLifetime) {
  const std::vector<HttpHeader> listed = {{"Access-Control-Expose-Headers", "X-One, *"}};
  // With credentials included, the "*" in the list is no wildcard. Only x-one, which is named, and
  // content-type, which is visible without being listed, can be read, so x-two stays hidden.
  const CorsExposure named(listed, CredentialsMode::Include);
  EXPECT_TRUE(named.shows("x-one"));
  EXPECT_TRUE(named.shows("content-type"));
  EXPECT_FALSE(named.shows("x-two"));
  // The same list without credentials: now "*" opens x-two, but set-cookie remains hidden even
  // from a wildcard.
  const CorsExposure all(listed, CredentialsMode::Omit);
  EXPECT_TRUE(all.shows("x-two"));
  EXPECT_FALSE(all.shows("set-cookie"));

  // A day is cut down to the 600-second ceiling. An unreadable value and a missing header both
  // give 5 seconds, while an explicit 0, with the spaces around it trimmed, is kept as 0 and so is
  // not mistaken for "absent".
  EXPECT_EQ(preflight_lifetime({{"Access-Control-Max-Age", "86400"}}), std::chrono::seconds(600));
  EXPECT_EQ(preflight_lifetime({{"Access-Control-Max-Age", "x"}}), std::chrono::seconds(5));
  EXPECT_EQ(preflight_lifetime({}), std::chrono::seconds(5));
  EXPECT_EQ(preflight_lifetime({{"Access-Control-Max-Age", " 0 "}}), std::chrono::seconds(0));
}

TEST(FetchSequence, HttpsDocumentMayReachOnlyLocalHttp) {
  // No request leaves: the private target is refused before any connection.
  const auto validated =
      validate_fetch_request("http://10.0.0.9/", "GET", {{"x-morva-internal-document-url", "https://10.0.0.2/"}},
                             std::nullopt);
  // Validation lets this request through; the refusal comes from the fetch step. Both hosts have
  // private 10.x addresses, so the error is about plain HTTP under an HTTPS page and not about a
  // more private address space. The text speaks of a redirect although this is the first hop.
  ASSERT_TRUE(validated);
  const auto answer = perform_browser_fetch(*validated, true, 5);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().one_line(), "secure document fetch was redirected to insecure HTTP");
}

AssetTransport page_transport(std::string_view page_url) {
  AssetTransport transport{.page_url = *base::Url::parse(page_url)};
  transport.origin = AssetOrigin{.opaque = false, .text = "https://app.test"};
  transport.secure = true;
  return transport;
}

// A refusal gives its error text. A local answer gives the first header's value, a "|" and the
// body, so "text/x|Ab" checks type and content together. A successful answer must carry at least
// one header, since front() needs one.
std::string policy_outcome(const AssetTransport& transport, AssetRequest request) {
  const std::atomic<bool> cancelled{false};
  const auto response = check_asset_request_policy(transport, request, cancelled);
  if (!response) return response.error();
  return response->headers.front().second + "|" + response->body;
}

TEST(AssetPolicy, LocalAnswersAndRefusals) {
  const AssetTransport transport = page_transport("https://app.test/");
  struct Case {
    AssetRequest request;
    std::string expected;
  };
  // An empty type falls back to text/plain;charset=US-ASCII, even with an empty payload. Percent
  // escapes are decoded, so "%41b" becomes "Ab", and a fragment is not part of the data. Fields
  // that a row does not set keep their defaults, which means that each refusal comes from the
  // values shown in it.
  const std::vector<Case> cases = {
      {{.url = "data:;base64,"}, "text/plain;charset=US-ASCII|"},
      {{.url = "data:text/x,%41b"}, "text/x|Ab"},
      {{.url = "data:,a#frag"}, "text/plain;charset=US-ASCII|a"},
      {{.url = "data:nocomma"}, "TypeError: invalid data URL"},
      {{.url = "data:;base64,@@"}, "TypeError: invalid data base64"},
      {{.url = "file:///etc/passwd"}, "TypeError: network pages cannot read local resources"},
      {{.url = "blob:https://app.test/x"}, "TypeError: revoked or unknown blob URL"},
      {{.url = "ftp://app.test/"}, "TypeError: unsupported asset URL scheme"},
      {{.url = "data:,a", .method = "POST"}, "TypeError: resource method must be GET/HEAD"},
      {{.url = "https://u:p@app.test/"}, "TypeError: URL credentials are forbidden"},
      {{.url = "/x", .method = "track"}, "TypeError: forbidden request method"},
      {{.url = "/x", .body_base64 = "%%"}, "TypeError: invalid binary request body"},
      {{.url = "/x", .mode = "navigate"}, "TypeError: invalid request policy"},
      {{.url = "/x", .method = "PUT", .mode = "no-cors"}, "TypeError: no-cors method"},
      // A metadata service is refused for what it is, before the mixed-content rule.
      {{.url = "http://169.254.169.254/"}, "TypeError: cloud metadata destinations are forbidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(policy_outcome(transport, c.request), c.expected) << c.request.url;

  // A cancelled job sends nothing.
  const std::atomic<bool> cancelled{true};
  // The URL is one that the page may fetch, so the flag alone causes this error.
  EXPECT_EQ(check_asset_request_policy(transport, AssetRequest{.url = "https://app.test/"}, cancelled).error(),
            "AbortError: cancelled");
}

TEST(AssetPolicy, SandboxTokens) {
  // Tokens are separated by spaces or tabs and compared in any letter case. The whole token has to
  // match, so "allow-scriptsx" does not grant allow-scripts, and a missing attribute holds no
  // tokens at all.
  EXPECT_TRUE(has_sandbox_token(" allow-scripts\tALLOW-SAME-ORIGIN ", "allow-same-origin"));
  EXPECT_FALSE(has_sandbox_token("allow-scriptsx", "allow-scripts"));
  EXPECT_FALSE(has_sandbox_token(std::nullopt, "allow-scripts"));
}

}  // namespace
}  // namespace morva::net
