/*
 * Fetches the document of an iframe, decides whether the embedding pages may show it, and stores
 * the outcome on the frame's node. load_iframe_document runs the fetch and sends one result, which
 * apply_iframe_result writes into the document. In between, fetch_iframe_document tries a local
 * file first and then the network, where it holds the response's frame-ancestors and
 * X-Frame-Options headers against the ancestors before any style sheet or script is loaded.
 */
#include "morva-scene/loader/iframe_loader.h"

#include <charconv>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-net/loader_text.h"
#include "morva-net/network_guard.h"
#include "morva-net/wake.h"
#include "morva-scene/loader/subresources.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/commit/iframe_documents.h"

namespace morva::scene {

namespace {

// Two origins are equal only when all three parts are, so http and https on the same host differ.
struct Origin {
  std::string scheme;
  std::string host;  // without brackets
  std::uint16_t port = 0;
  friend bool operator==(const Origin&, const Origin&) = default;
};

// Turns "[::1]" into "::1", the form host_source_matches cuts out of a bracketed source, so both
// sides compare alike.
std::string_view unbracketed(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

std::optional<Origin> origin_of(std::string_view url_text) {
  const auto url = base::Url::parse(url_text);
  if (!url || !url->has_host() || url->hostname().empty()) return std::nullopt;
  // Filling in the scheme's default makes an https URL with :443 written out equal to one without
  // it. A scheme that has no default port gives no origin unless the URL names a port.
  const auto port = url->port_number() ? url->port_number() : base::default_port(url->scheme());
  if (!port) return std::nullopt;
  return Origin{base::ascii_lowercase(url->scheme()), base::ascii_lowercase(unbracketed(url->hostname())), *port};
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::vector<std::string> split_on_white_space(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_ascii_space(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::uint16_t scheme_default_port(std::string_view scheme) { return scheme == "https" || scheme == "wss" ? 443 : 80; }

// Compares scheme, port and host of one source in turn; a path after the host is cut off and plays
// no part. A source without "://" puts no condition on the scheme.
bool host_source_matches(std::string_view source, const Origin& ancestor) {
  std::string_view rest = source;
  if (const std::size_t marker = source.find("://"); marker != std::string_view::npos) {
    const std::string scheme = base::ascii_lowercase(source.substr(0, marker));
    // An http source also admits the https form of the same host (the upgrade is never a downgrade).
    if (scheme != ancestor.scheme && !(scheme == "http" && ancestor.scheme == "https")) return false;
    rest = source.substr(marker + 3);
  }
  rest = rest.substr(0, rest.find('/'));
  std::string_view host = rest;
  std::optional<std::string_view> port;
  // Brackets are handled first because an IPv6 address contains colons itself, and rfind would
  // take its last group for a port.
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = rest.substr(1, close - 1);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) port = after.starts_with(':') ? after.substr(1) : after;
  } else if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (port) {
    if (*port != "*") {
      std::string_view digits = *port;
      if (digits.starts_with('+')) digits.remove_prefix(1);
      std::uint32_t value = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      // The text must be a number to its last character and equal the ancestor's port: "80x" stops
      // short of the end, and an empty port has no digits, so both refuse.
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value != ancestor.port) {
        return false;
      }
    }
  } else if (ancestor.port != scheme_default_port(ancestor.scheme)) {
    // A source that names no port admits only the default port of the ancestor's own scheme: an
    // https ancestor on 8443 is refused here even when its host matches.
    return false;
  }
  const std::string lower_host = base::ascii_lowercase(host);
  // Only the star is dropped and the dot stays, so "*.b.c" admits a.b.c but neither b.c itself nor
  // xb.c.
  if (lower_host.starts_with("*.")) return ancestor.host.ends_with(lower_host.substr(1));
  return lower_host == ancestor.host;
}

// An empty source list admits nobody. An ancestor without an origin is refused before the sources
// are matched, so even "*" does not let it in.
bool directive_allows(const std::vector<std::string>& sources, const std::optional<Origin>& ancestor,
                      const std::optional<Origin>& frame) {
  if (sources.empty()) return false;
  for (const std::string& source : sources) {
    if (base::equals_ignoring_ascii_case(source, "'none'")) return false;
  }
  if (!ancestor) return false;
  for (const std::string& source : sources) {
    if (source == "*") return true;
    if (base::equals_ignoring_ascii_case(source, "'self'")) {
      // 'self' is the origin of the framed document, not of the page around it. Without a frame
      // origin it matches nothing, and the later sources still get their turn.
      if (frame && *ancestor == *frame) return true;
      continue;
    }
    if (source.starts_with('\'') || source.ends_with(':')) continue;
    if (host_source_matches(source, *ancestor)) return true;
  }
  return false;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

std::vector<std::string> visible_values(const net::HttpResponse& response, std::string_view name) {
  std::vector<std::string> values;
  for (std::string_view value : response.header_values(name)) {
    if (net::is_visible_ascii(value)) values.emplace_back(value);
  }
  return values;
}

}  // namespace

// Gives one inner list per frame-ancestors directive, without its name: "img-src x;
// frame-ancestors a b" yields a single list of a and b. A directive with no sources stays as an
// empty list, which refuses every page, while no directive at all leaves the decision to
// X-Frame-Options.
std::vector<std::vector<std::string>> frame_ancestors_allows(const std::vector<std::string>& csp_values) {
  std::vector<std::vector<std::string>> directives;
  for (const std::string& value : csp_values) {
    for (std::string_view directive : base::split_at(value, ';')) {
      std::vector<std::string> words = split_on_white_space(directive);
      if (words.empty() || !base::equals_ignoring_ascii_case(words.front(), "frame-ancestors")) continue;
      words.erase(words.begin());
      directives.push_back(std::move(words));
    }
  }
  return directives;
}

// Returns the reason for a refusal, or nullopt when the embedding is allowed. As soon as one
// frame-ancestors directive exists, X-Frame-Options is not consulted. All directives have to allow
// the ancestor, so a second one can only narrow the first.
std::optional<std::string> embedding_refusal(const std::vector<std::string>& csp_values,
                                             const std::vector<std::string>& frame_options_values,
                                             const std::optional<std::string>& ancestor_url,
                                             std::string_view frame_url) {
  const std::optional<Origin> ancestor = ancestor_url ? origin_of(*ancestor_url) : std::nullopt;
  const std::optional<Origin> frame = origin_of(frame_url);
  const auto directives = frame_ancestors_allows(csp_values);
  if (!directives.empty()) {
    for (const auto& sources : directives) {
      if (!directive_allows(sources, ancestor, frame)) {
        return "CSP frame-ancestors " + joined(sources) + " does not allow the embedding page";
      }
    }
    return std::nullopt;
  }
  // SAMEORIGIN is only noted until all values are read, because a DENY further on still has to
  // win. Other words have no effect.
  bool same_origin_only = false;
  for (const std::string& value : frame_options_values) {
    for (std::string_view part : base::split_at(value, ',')) {
      const std::string_view word = base::trim_ascii(part);
      if (base::equals_ignoring_ascii_case(word, "DENY")) return "X-Frame-Options: DENY";
      if (base::equals_ignoring_ascii_case(word, "SAMEORIGIN")) same_origin_only = true;
    }
  }
  // An origin missing on either side counts as cross-origin, so a page whose URL yields none is
  // refused.
  if (same_origin_only && !(ancestor && frame && *ancestor == *frame)) {
    return "X-Frame-Options: SAMEORIGIN and the embedding page is cross-origin";
  }
  return std::nullopt;
}

std::map<std::string, std::string> collect_stylesheet_urls(const std::vector<PageStyleSheet>& sheets) {
  std::map<std::string, std::string> by_url;
  for (const PageStyleSheet& sheet : sheets) {
    if (sheet.source == "inline") continue;
    // Each linked sheet is filed under its href and its source, so a lookup by either finds it.
    // For a repeated href the first text stays, whereas the source entry takes the latest text.
    if (sheet.href) by_url.emplace(*sheet.href, sheet.css);
    by_url.insert_or_assign(sheet.source, sheet.css);
  }
  return by_url;
}

namespace {

// The frame's document from its bytes, with the style sheets and (when wanted) the scripts it links.
LoadedIframe loaded_frame(const net::HttpClient& client, std::string final_url, std::string_view body,
                          bool load_scripts) {
  LoadedIframe loaded;
  loaded.final_url = std::move(final_url);
  loaded.html = base::utf8_with_replacement(body);
  // Parses the decoded text that is kept in loaded.html, so the sheets and scripts found are those
  // of the text that gets rendered. Their links are resolved with final_url as the page address.
  const web::ParsedHtml parsed = web::ParsedHtml::parse(loaded.html);
  loaded.stylesheets = collect_stylesheet_urls(load_page_stylesheets(client, loaded.final_url, parsed.document()));
  if (load_scripts) loaded.scripts = load_page_scripts(client, loaded.final_url, parsed.document());
  return loaded;
}

}  // namespace

// The string alternative is the reason the frame is not rendered. Callers have to test which
// alternative they hold.
std::variant<LoadedIframe, std::string> fetch_iframe_document(const net::HttpClient& client,
                                                              const IframeLoadRequest& request) {
  // A local page's own file is read as its pages are, from the app's folder and never outside it.
  if (const auto url = base::Url::parse(request.frame_url); url && !request.ancestor_urls.empty()) {
    if (const auto page = base::Url::parse(request.ancestor_urls.front())) {
      auto local = read_local_resource(*page, *url, net::kMaxPageBodyBytes);
      if (!local) return local.error().message();
      // There are three ways on: an error has already ended the load, bytes are rendered without a
      // request, and any other outcome falls through to the network path below.
      if (const auto* bytes = std::get_if<std::string>(&*local)) {
        return loaded_frame(client, url->href(), *bytes, request.load_scripts);
      }
    }
  }
  // The frame's document is a request of the page that embeds it; an unknown embedder counts as public.
  const std::string embedder = request.ancestor_urls.empty() ? std::string() : request.ancestor_urls.front();
  auto response = net::guarded_page_client(client, embedder)
                      .send(net::HttpRequest{request.frame_url, {}, {}, net::kMaxPageBodyBytes});
  if (!response) return response.error().message;
  const std::vector<std::string> frame_options = visible_values(*response, "x-frame-options");
  const std::vector<std::string> csp = visible_values(*response, "content-security-policy");
  std::vector<std::optional<std::string>> ancestors(request.ancestor_urls.begin(), request.ancestor_urls.end());
  // With no ancestor known, one empty entry stands in so that the loop still runs: a frame that
  // restricts its embedding is then refused instead of passing unchecked.
  if (ancestors.empty()) ancestors.emplace_back(std::nullopt);
  for (const auto& ancestor : ancestors) {
    // Every ancestor has to pass, not just the nearest. The address compared is the one on the
    // response, so after a redirect 'self' means the place that answered.
    if (auto refusal = embedding_refusal(csp, frame_options, ancestor, response->url)) {
      return "embedding refused: " + *refusal;
    }
  }
  if (response->status < 200 || response->status > 299) {
    base::write_stderr_line("[web-iframe] " + request.frame_url + " answered " + net::status_with_reason(response->status) +
                            "; rendering its document anyway");
  }
  // Tested after the refusals, so a frame that is both refused and cut short reports the refusal.
  if (response->body_error) return response->body_error->message;
  return loaded_frame(client, response->url, response->body, request.load_scripts);
}

// False means that the node is gone or is no element, and nothing was changed. A failed load still
// returns true, because it clears the earlier document, which would otherwise stay on the node.
bool apply_iframe_result(web::ViewDocument& document, web::NodeId iframe, const IframeResult& result) {
  web::ViewNode* node = document.node(iframe);
  if (node == nullptr || !node->kind.is_element()) return false;
  const auto* loaded = std::get_if<LoadedIframe>(&result.outcome);
  if (loaded == nullptr) {
    node->fetched_frame.reset();
    return true;
  }
  // An existing source is reused, so its fields other than html and stylesheets keep their values.
  web::FetchedFrameSource& source = node->fetched_frame ? *node->fetched_frame : node->fetched_frame.emplace();
  source.html = loaded->html;
  const std::unordered_map<std::string, std::string> sheets(loaded->stylesheets.begin(), loaded->stylesheets.end());
  source.stylesheets = web::write_stylesheet_texts(sheets);
  return true;
}

void load_iframe_document(IframeLoadRequest request, const base::Sender<IframeResult>& sender) {
  // A null client becomes a failure outcome, so the receiver gets a message in that case too. The
  // URL, key and record are copied back so that it can tell which frame is answered; request stays
  // intact for the log line below.
  IframeResult result{request.frame_url, request.frame_key, request.frame_record,
                      request.client ? fetch_iframe_document(*request.client, request)
                                     : std::variant<LoadedIframe, std::string>(std::string("no HTTP client"))};
  if (const auto* failure = std::get_if<std::string>(&result.outcome)) {
    base::write_stderr_line("[web-iframe] not rendering " + request.frame_url + ": " + *failure);
  }
  (void)sender.send(std::move(result));
  net::wake_event_loop();
}

}  // namespace morva::scene
