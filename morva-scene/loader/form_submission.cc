/*
 * Turns a form in the page's document into a request and carries that request through to a loaded
 * page. build_form_submission reads the document and the control states and yields a
 * self-contained request, so the sending side needs neither. run_form_submission passes a GET to
 * the ordinary page loader and walks the redirect chain of a POST itself, ending in an answer, a
 * bare target URL or a failure. submit_form_top_level wraps that run with timing, the message to
 * the receiver and the wake-up.
 */
#include "morva-scene/loader/form_submission.h"

#include <charconv>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-net/cookie_store.h"
#include "morva-net/loader_text.h"
#include "morva-net/network_guard.h"
#include "morva-net/page_fetch.h"
#include "morva-net/wake.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kFormAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr std::string_view kUrlEncoded = "application/x-www-form-urlencoded";
// The first request plus at most ten followed redirects.
constexpr int kMaxRequests = 11;

// Keeps query values out of the redirect log line. With no '?' find gives npos, and substr then
// returns the whole text.
std::string_view before_query(std::string_view url) { return url.substr(0, url.find('?')); }

bool option_selected(const web::ViewNode& option) {
  return (option.element_data && option.element_data->checked) || option.attributes.contains("selected");
}

// A missing node counts as disabled, so callers simply pass over it. Only the direct parent is
// looked at, so a disabled optgroup reaches its immediate options.
bool option_disabled(const web::ViewDocument& document, web::NodeId option) {
  const web::ViewNode* node = document.node(option);
  if (node == nullptr || node->attributes.contains("disabled")) return true;
  const auto parent = document.parent(option);
  const web::ViewNode* group = parent ? document.node(*parent) : nullptr;
  return group != nullptr && group->tag == web::TagKind::Optgroup && group->attributes.contains("disabled");
}

// A select contributes its selected options; a single-choice select shows (and submits) its first enabled
// option when none is selected.
void add_select_entries(const web::ViewDocument& document, web::NodeId select, const std::string& name,
                        std::vector<FormEntry>& entries) {
  std::vector<web::NodeId> options;
  document.collect_options(select, options);
  // Precondition: select names a live node, since the result is dereferenced below without a test.
  // form_entry_list passes the id it is visiting.
  const web::ViewNode* node = document.node(select);
  bool any = false;
  for (web::NodeId option : options) {
    const web::ViewNode* live = document.node(option);
    if (live == nullptr || !option_selected(*live) || option_disabled(document, option)) continue;
    entries.emplace_back(name, document.option_value(option));
    any = true;
  }
  if (any || node->attributes.contains("multiple")) return;
  std::uint32_t size = 1;
  if (const auto text = node->attributes.get("size")) {
    const auto trimmed = base::trim_ascii(*text);
    // from_chars leaves size at 1 when the text does not start with a number or the number
    // overflows; "4 rows" reads as 4.
    std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), size);
  }
  // A select with more than one visible row is a list box, where having nothing chosen is a normal
  // state, so no option is filled in for it.
  if (size > 1) return;
  for (web::NodeId option : options) {
    if (option_disabled(document, option)) continue;
    entries.emplace_back(name, document.option_value(option));
    return;
  }
}

// Keeps scheme, host and, when port_number holds one, the port; path and query never get in. For
// nullopt the caller sends no Origin header at all.
std::optional<std::string> origin_header(std::string_view referrer) {
  const auto url = base::Url::parse(referrer);
  if (!url || (url->scheme() != "http" && url->scheme() != "https") || !url->has_host() || url->hostname().empty()) {
    return std::nullopt;
  }
  std::string origin = url->scheme() + "://" + url->hostname();
  if (url->port_number()) origin += ":" + std::to_string(*url->port_number());
  return origin;
}

}  // namespace

// Encodes byte by byte, so a non-ASCII character turns into one %XX per byte: "a b&c" gives
// a+b%26c and a UTF-8 "é" gives %C3%A9. An empty list gives an empty string, and an entry with an
// empty value still writes "name=".
std::string form_urlencoded(const std::vector<FormEntry>& entries) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  const auto serialize = [&](std::string_view text) {
    // The byte must be unsigned: isalnum is undefined for negative values other than EOF, and the
    // shift below has to give an index from 0 to 15.
    for (const unsigned char byte : text) {
      if (std::isalnum(byte) != 0 || byte == '*' || byte == '-' || byte == '.' || byte == '_') {
        out.push_back(static_cast<char>(byte));
      } else if (byte == ' ') {
        out.push_back('+');
      } else {
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 15]);
      }
    }
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i != 0) out.push_back('&');
    serialize(entries[i].first);
    out.push_back('=');
    serialize(entries[i].second);
  }
  return out;
}

std::vector<FormEntry> form_entry_list(const web::ViewDocument& document, const web::FormControlStates* states,
                                       web::NodeId form) {
  std::vector<FormEntry> entries;
  document.visit_live_subtree(form, true, [&](web::NodeId id, const web::ViewNode& live) {
    if (id == form) return;
    const web::ViewNode* node = &live;
    if (!node->kind.is_element() || node->attributes.contains("disabled")) return;
    const auto name_attribute = node->attributes.get("name");
    // An unnamed control has no key to submit under, so a missing and an empty name are treated
    // alike.
    if (!name_attribute || name_attribute->empty()) return;
    const std::string name(*name_attribute);
    std::optional<std::string> state_value;
    // A value held in the control states outranks the markup: for an input, the value attribute is
    // read further down only when no state value was found.
    if (states != nullptr) {
      if (const auto value = states->value(id)) state_value = std::string(*value);
    }
    if (node->tag == web::TagKind::Textarea) {
      entries.emplace_back(name, state_value.value_or(""));
      return;
    }
    if (node->tag == web::TagKind::Select) {
      add_select_entries(document, id, name, entries);
      return;
    }
    if (node->tag != web::TagKind::Input) return;
    const std::string type = base::ascii_lowercase(node->attributes.get("type").value_or("text"));
    if (type == "button" || type == "reset" || type == "submit" || type == "image" || type == "file") return;
    const bool checkable = type == "checkbox" || type == "radio";
    // The checked state comes from states alone, so with a null states no checkbox or radio is
    // submitted.
    if (checkable && (states == nullptr || !states->is_checked(id))) return;
    if (state_value) {
      entries.emplace_back(name, *state_value);
    } else if (const auto value = node->attributes.get("value")) {
      entries.emplace_back(name, std::string(*value));
    } else {
      // A checked box without a value submits "on". A text field without one submits an empty
      // value, so its name still reaches the server.
      entries.emplace_back(name, checkable ? "on" : "");
    }
  });
  return entries;
}

// Checks the node, the method, the action and, for POST, the encoding in that order. The first
// failure returns its reason, so a caller never sees a half-filled request.
base::Result<FormSubmissionRequest> build_form_submission(const web::ViewDocument& document,
                                                          const web::FormControlStates* states, web::NodeId form,
                                                          std::string_view page_url) {
  const web::ViewNode* node = document.node(form);
  if (node == nullptr) return base::fail("form node not found");
  if (!node->kind.is_element() || node->tag != web::TagKind::Form) return base::fail("target node is not a form");

  FormSubmissionRequest request;
  request.referrer = std::string(page_url);
  const std::string method = base::ascii_lowercase(base::trim_ascii(node->attributes.get("method").value_or("")));
  if (method.empty() || method == "get") {
    request.method = FormMethod::Get;
  } else if (method == "post") {
    request.method = FormMethod::Post;
  } else if (method == "dialog") {
    return base::fail("method=dialog is not supported outside dialog elements");
  } else {
    return base::fail("unsupported form method " + method);
  }

  const auto raw_action = node->attributes.get("action");
  const std::string action(base::trim_ascii(raw_action.value_or("")));
  // An empty action means the page itself. Otherwise the action is first parsed alone as an
  // absolute URL, and only when that fails is it resolved against the page, as a relative
  // "send?x=1" needs.
  auto target = action.empty() ? base::Url::parse(page_url) : base::Url::parse(action);
  if (!target && !action.empty()) target = base::Url::parse(action, page_url);
  if (!target) {
    return base::fail("could not resolve action " + std::string(raw_action.value_or(page_url)) + " against " +
                      std::string(page_url));
  }

  const std::vector<FormEntry> entries = form_entry_list(document, states, form);
  // Counts entries, not controls: a multiple select with three chosen options adds three.
  request.field_count = entries.size();
  if (request.method == FormMethod::Post) {
    auto enctype = node->attributes.get("enctype");
    // "encoding" is read only when enctype is absent; with neither, the URL-encoded default
    // applies. Other types are refused because form_urlencoded is the one body writer here.
    if (!enctype) enctype = node->attributes.get("encoding");
    const std::string type = enctype ? base::ascii_lowercase(base::trim_ascii(*enctype)) : std::string(kUrlEncoded);
    if (type != kUrlEncoded) return base::fail("unsupported form enctype " + type);
    request.body = form_urlencoded(entries);
    request.content_type = std::string(kUrlEncoded);
  } else if (!entries.empty()) {
    // A GET carries its entries in the URL, so body and content_type stay unset and the sending
    // side needs only request.url.
    target->set_search(form_urlencoded(entries));
  }
  request.url = target->href();
  return request;
}

PageLoadResult run_form_submission(const FormSubmissionRequest& request, const net::HttpClient& chain_client_in,
                                   const net::HttpClient& client) {
  // The submission is a request of the submitting page; the answer page's own requests are checked as its own.
  const net::HttpClient chain_client = net::guarded_page_client(chain_client_in, request.referrer);
  if (request.method == FormMethod::Get) {
    // The query is already in the URL, so a GET is an ordinary page load through client;
    // chain_client serves only the POST path below.
    return load_page_with_retry(net::guarded_page_client(client, request.referrer), request.url);
  }

  const auto start = Clock::now();
  const std::optional<std::string>& body = request.body;
  base::progress("web-form", "top-level POST start: url=" + request.url +
                 " fields=" + std::to_string(request.field_count) +
                 " body_bytes=" + std::to_string(body ? body->size() : 0));

  const std::size_t timeout = net::web_page_timeout();
  const std::optional<std::string> origin = origin_header(request.referrer);
  std::string current = request.url;
  bool send_body = true;
  std::optional<net::HttpResponse> final_response;
  std::optional<std::string> native_target;
  std::optional<std::string> failure;

  // Each pass sends one request and either moves current on or sets one of the three outcomes,
  // which ends the loop. All three still empty afterwards means the request budget went on
  // redirects, which is reported as a failure below.
  for (int attempt = 0; attempt < kMaxRequests && !final_response && !native_target && !failure; ++attempt) {
    net::HttpRequest http{current};
    http.timeout = std::chrono::seconds(timeout);
    http.max_body_bytes = net::kMaxPageBodyBytes;
    http.headers.emplace_back("Accept", std::string(kFormAccept));
    // Once send_body is cleared, method, body and Content-Type all stay at the defaults of
    // HttpRequest; the three must change together, or a bodiless request would still announce a
    // content type.
    if (send_body) {
      http.method = "POST";
      http.body = body.value_or("");
      if (request.content_type) http.headers.emplace_back("Content-Type", *request.content_type);
    }
    if (origin) http.headers.emplace_back("Origin", *origin);
    if (!request.referrer.empty() && request.referrer != "about:blank") {
      http.headers.emplace_back("Referer", request.referrer);
    }
    auto response = chain_client.send(http);
    if (!response) {
      // A transport failure ends the run at once. Sending the POST again could submit the form
      // twice, as the server may have acted on it before the connection broke.
      failure = response.error().message;
      break;
    }
    const auto location = response->header("location");
    // Only a 3xx with a usable Location moves on. A 304, or a 302 whose Location is missing or
    // blank, is taken as the final answer and loaded like any other page.
    if (response->status < 300 || response->status > 399 || !location || !net::is_visible_ascii(*location) ||
        base::trim_ascii(*location).empty()) {
      final_response = std::move(*response);
      break;
    }
    // Resolved against the current hop, not request.url: a relative Location belongs to the
    // address that sent it.
    auto target = net::resolve_redirect_location(current, base::trim_ascii(*location));
    if (!target) {
      failure = target.error().message();
      break;
    }
    base::progress("web-form", "top-level redirect: status=" + net::status_with_reason(response->status) +
                   " from=" + std::string(before_query(current)) + " to=" + std::string(before_query(*target)));
    if (!base::is_http_url(*target) || net::is_login_redirect_uri(*target)) {
      // These targets are not requested here. The caller gets a default result in which only
      // final_url is set, and decides what to do with it.
      native_target = std::move(*target);
      break;
    }
    // After 301, 302 and 303 a browser repeats the request as a GET without a body; 307 and 308 keep both.
    if (send_body && (response->status == 301 || response->status == 302 || response->status == 303)) {
      // Never set again, so a 307 that follows a 303 is still requested without the body.
      send_body = false;
    }
    current = std::move(*target);
  }

  PageLoadResult result;
  if (native_target) {
    base::progress("web-form", "top-level submit native redirect from " + request.url + " to " +
                   *native_target);
    result.final_url = std::move(native_target);
    return result;
  }
  if (!failure && !final_response) failure = "too many redirects while submitting form to " + request.url;
  if (failure) {
    base::write_stderr_line("[web-form] top-level submit failed for '" + request.url + "': " + *failure);
    return result;
  }
  const net::HttpResponse& response = *final_response;
  // Stored before the body check, so cookies are kept even when reading the body failed, and
  // before the answer's sub-resources are requested.
  net::persist_cookie(response.headers, response.url);
  base::progress("web-form", "top-level submit response: url=" + request.url +
                 " status=" + net::status_with_reason(response.status) +
                 " elapsed=" + net::fixed_seconds(Clock::now() - start, 2) + "s");
  if (response.body_error) {
    base::write_stderr_line("[web-form] top-level submit body read failed for '" + request.url +
                            "': " + response.body_error->message);
    return result;
  }
  // The answer's own URL is passed on, as it can differ from request.url after redirects. Bytes
  // that are not valid UTF-8 are replaced instead of failing the page, and the time already spent
  // on the chain is handed over with the start point.
  result = fetch_page_subresources(client, response.url, base::utf8_with_replacement(response.body),
                                   Clock::now() - start, start);
  // Overwritten only when the answer came from another address; otherwise final_url stays as
  // fetch_page_subresources returned it.
  if (response.url != request.url) result.final_url = response.url;
  return result;
}

// Blocks until the page and its sub-resources are done. client must not be null, as it is
// dereferenced untested. A failed submission sends its default result too, so the receiver is not
// left waiting.
void submit_form_top_level(const FormSubmissionRequest& request, const std::string& navigation_url,
                           const base::Sender<PageLoadMessage>& sender, std::shared_ptr<const net::HttpClient> client) {
  const auto start = Clock::now();
  PageLoadResult result = run_form_submission(request, *net::shared_page_client(), *client);
  base::progress("web-timing", "form navigation done in " + net::fixed_seconds(Clock::now() - start, 2) +
                 "s: " + navigation_url);
  (void)sender.send(PageLoadMessage{navigation_url, std::move(result)});
  // The wake-up comes after the send: the other way round, the loop could run, find no message and
  // go back to sleep.
  net::wake_event_loop();
}

}  // namespace morva::scene
