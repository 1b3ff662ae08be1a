// Every request a page causes passes the network guard, whatever loads it: from a page at a public address no
// kind of request reaches a loopback server (the server sees nothing), while the same page served from a
// loopback address reaches it; cloud metadata is refused for what it is from any page.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "morva-base/channel.h"
#include "morva-net/fetch/fetch_bridge.h"
#include "morva-net/http_client.h"
#include "morva-net/network_guard.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-net/web_socket_host.h"
#include "morva-scene/loader/font_faces.h"
#include "morva-scene/loader/form_submission.h"
#include "morva-scene/loader/iframe_loader.h"
#include "morva-scene/loader/import_map_fetch.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/loader/page_stylesheets.h"
#include "morva-scene/loader/subresources.h"
#include "morva-scene/loader/web_fonts.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {
namespace {

using net::testing::LoopbackServer;
using net::testing::Reply;
using net::testing::SeenRequest;

// Drives each loader that can send a request for a page through one table of callables, where each
// entry takes a page address and a target and boils the result down to a string. The first two
// tests run the whole table against a loopback server and differ in the page address they pass. A
// refusal is judged from two sides: the string must carry the guard's wording, and the server's
// own request log must agree. Both passes clear the resource text cache first, because text kept
// from an earlier load could take the place of a request. The last test leaves the table aside and
// checks script fetches to a metadata address.
constexpr std::string_view kPublicPage = "http://93.184.216.34/page";
// Matched as a substring, so a loader may wrap the guard's text in its own words, but rewording
// the refusal in the guard breaks the match here.
constexpr std::string_view kToLocal = "fetch from Public to more-private Local address space is forbidden";
constexpr std::string_view kMetadata = "cloud metadata destinations are forbidden";

// Hands out a reference, so the tests rely on the shared client living on after this call returns.
const net::HttpClient& loader() { return *net::page_loader_client(); }

// Gives one "kind: reason" line per dropped resource, so a substring search finds the guard's text
// in whichever item carries it. An empty list gives an empty string, which is why callers test for
// that first and answer "ok" themselves.
std::string joined(const std::vector<DroppedResource>& dropped) {
  std::string text;
  for (const DroppedResource& item : dropped) text += item.kind + ": " + item.reason + "\n";
  return text;
}

// What standard error heard while `body` ran.
std::string stderr_of(const std::function<void()>& body) {
  ::testing::internal::CaptureStderr();
  // The capture is already running here, and gtest allows one stderr capture at a time, so a body
  // must not start its own.
  body();
  return ::testing::internal::GetCapturedStderr();
}

// One kind of request: the page at `page` asks for `target`; the answer is whatever the loader reports (an
// error text, a log line), which must carry the guard's refusal when it refuses.
struct RequestKind {
  std::string name;
  // Differs for each kind, because the server's log is counted by path and a shared path would let
  // one kind's request vouch for another's. A query is part of it, as in "/get?a=1".
  std::string path;
  // The page comes first and the target second. Both are strings, so swapping them still compiles.
  std::function<std::string(const std::string& page, const std::string& target)> request;
  // False for a loader that only logs a refusal: its answer is "ok" or not, and the server's log tells the rest.
  bool reports_text = true;
};

// A kind added here is covered by both table tests at once. Its answer has to contain the guard's
// refusal when refused, or the entry must set reports_text to false, and it must not contain
// "forbidden" when the request goes through.
std::vector<RequestKind> request_kinds() {
  std::vector<RequestKind> kinds;
  kinds.push_back({"parser-blocking script", "/blocking.js", [](const std::string& page, const std::string& target) {
                     const auto html = "<script src=\"" + target + "\"></script>";
                     const auto scripts = load_page_scripts(loader(), page, web::ParsedHtml::parse(html).document());
                     // The markup holds one script, so index 0 is its result, and a missing error
                     // means success. "no script" keeps an empty list from being indexed and fails
                     // the public-page test, as it lacks the refusal text.
                     return scripts.empty() ? std::string("no script") : scripts[0].error.value_or("ok");
                   }});
  kinds.push_back({"deferred script", "/deferred.js", [](const std::string& page, const std::string& target) {
                     PageScript script;
                     script.src = target;
                     script.defer_attr = true;
                     const auto fetched = fetch_script_with_retry(loader(), page, script);
                     return fetched ? std::string("ok") : fetched.error().one_line();
                   }});
  kinds.push_back({"anonymous script", "/anonymous.js", [](const std::string& page, const std::string& target) {
                     PageScript script;
                     script.src = target;
                     script.crossorigin = CrossOriginMode::Anonymous;
                     const auto fetched = fetch_script_with_retry(loader(), page, script);
                     return fetched ? std::string("ok") : fetched.error().one_line();
                   }});
  kinds.push_back({"module import", "/module.mjs", [](const std::string& page, const std::string& target) {
                     // The sending end travels inside the request and the worker answers through
                     // it, while this thread waits on the receiving end.
                     auto [reply, answer] = base::channel<base::Result<std::string>>();
                     (void)net::spawn_module_fetch_worker().send(net::ModuleFetchRequest{reply, target, page});
                     const auto source = answer.recv();
                     if (!source) return std::string("no answer");
                     // Two layers are unwrapped: the outer one says whether an answer came at all,
                     // the inner one whether the fetch succeeded.
                     return *source ? std::string("ok") : source->error().one_line();
                   }});
  kinds.push_back({"style sheet", "/sheet.css", [](const std::string& page, const std::string& target) {
                     std::vector<DroppedResource> dropped;
                     const auto html = "<link rel=stylesheet href=\"" + target + "\">";
                     (void)load_page_stylesheets(loader(), page, web::ParsedHtml::parse(html).document(), &dropped);
                     return dropped.empty() ? std::string("ok") : joined(dropped);
                   }});
  kinds.push_back({"@import", "/imported.css", [](const std::string& page, const std::string& target) {
                     std::vector<DroppedResource> dropped;
                     // Starts empty on each call, so an import seen in one pass cannot influence
                     // the next.
                     std::set<std::string> visited;
                     const base::Url page_url = *base::Url::parse(page);
                     (void)resolve_css_imports(loader(), page_url, "@import url(\"" + target + "\");", page_url, 0,
                                               visited, &dropped);
                     return dropped.empty() ? std::string("ok") : joined(dropped);
                   }});
  kinds.push_back({"font", "/font.woff2", [](const std::string& page, const std::string& target) {
                     std::vector<DroppedResource> dropped;
                     (void)load_web_font_files({FontFaceRule{.family = "F", .url = target}}, page, loader(), &dropped);
                     return dropped.empty() ? std::string("ok") : joined(dropped);
                   }});
  kinds.push_back({"import map", "/map.json", [](const std::string& page, const std::string& target) {
                     const auto html = "<script type=importmap src=\"" + target + "\"></script>";
                     const auto maps = fetch_external_import_maps(loader(), page, web::ParsedHtml::parse(html).document());
                     // A refusal, a failed fetch and an unusable map all end as an empty list
                     // here, so the text cannot tell them apart and the entry sets reports_text to
                     // false.
                     return maps.empty() ? std::string("not loaded") : std::string("ok");
                   },
                   false});
  kinds.push_back({"iframe", "/frame.html", [](const std::string& page, const std::string& target) {
                     IframeLoadRequest request;
                     request.frame_url = target;
                     // The iframe request has no separate field set for the page, so its address
                     // reaches the loader as the sole ancestor.
                     request.ancestor_urls = {page};
                     const auto loaded = fetch_iframe_document(loader(), request);
                     const auto* error = std::get_if<std::string>(&loaded);
                     return error ? *error : std::string("ok");
                   }});
  kinds.push_back({"form POST", "/post", [](const std::string& page, const std::string& target) {
                     FormSubmissionRequest request{.url = target, .referrer = page, .body = "a=1",
                                                   .method = FormMethod::Post};
                     // The submission's result is discarded and the refusal is read from the log.
                     // A successful submission therefore answers with whatever was logged,
                     // possibly nothing, and not with "ok".
                     return stderr_of([&] { (void)run_form_submission(request, loader(), loader()); });
                   }});
  kinds.push_back({"form GET", "/get?a=1", [](const std::string& page, const std::string& target) {
                     FormSubmissionRequest request{.url = target, .referrer = page, .method = FormMethod::Get};
                     return stderr_of([&] { (void)run_form_submission(request, loader(), loader()); });
                   }});
  kinds.push_back({"navigation", "/next.html", [](const std::string& page, const std::string& target) {
                     // load_page is given no referring page, so the page's address has to be bound
                     // into the client beforehand.
                     const net::HttpClient guarded = net::guarded_page_client(loader(), page);
                     return stderr_of([&] { (void)load_page(guarded, target); });
                   }});
  kinds.push_back({"WebSocket", "/socket", [](const std::string& page, const std::string& target) {
                     auto [commands, command_receiver] = base::channel<net::WebSocketCommand>();
                     auto [events, event_receiver] = base::channel<net::WebSocketEvent>();
                     std::string url = target;
                     url.replace(0, 4, "ws");
                     net::web_socket_host_worker(net::WebSocketJob{
                         .commands = std::move(command_receiver),
                         .events = {events, std::make_shared<std::atomic<std::int64_t>>(0)},
                         .url = url,
                         .socket_id = 1,
                         .page_url = page});
                     // The worker ran on this thread and has returned, so its events are already
                     // queued and a non-blocking read drains them.
                     while (auto event = event_receiver.try_recv()) {
                       if (const auto* error = std::get_if<net::WebSocketError>(&event->payload)) return error->message;
                     }
                     return std::string("ok");
                   }});
  return kinds;
}

TEST(PageRequestGuard, APublicPageReachesNoLoopbackServerByAnyKindOfRequest) {
  LoopbackServer server([](const SeenRequest&) { return Reply{200, {}, "body"}; });
  clear_resource_text_cache();
  for (const RequestKind& kind : request_kinds()) {
    SCOPED_TRACE(kind.name);
    const std::string outcome = kind.request(std::string(kPublicPage), server.url(kind.path));
    if (kind.reports_text) {
      EXPECT_NE(outcome.find(kToLocal), std::string::npos) << outcome;
    } else {
      // A loader without text can only show that it did not succeed; the empty server log below
      // proves that nothing was sent.
      EXPECT_NE(outcome, "ok");
    }
  }
  std::vector<std::string> seen;
  // Methods and paths are collected instead of a bare count, so a failure names the requests that
  // got through.
  for (const SeenRequest& request : server.requests()) seen.push_back(request.method + " " + request.path);
  EXPECT_EQ(seen, std::vector<std::string>{});
}

TEST(PageRequestGuard, TheSamePageAtALoopbackAddressReachesLoopback) {
  LoopbackServer server([](const SeenRequest&) { return Reply{200, {}, "body"}; });
  clear_resource_text_cache();
  const std::string page = server.url("/page");
  for (const RequestKind& kind : request_kinds()) {
    SCOPED_TRACE(kind.name);
    const std::string outcome = kind.request(page, server.url(kind.path));
    // "ok" is not demanded, because the plain "body" reply is no WebSocket handshake and the form
    // and navigation kinds answer with log text. What matters is that no refusal appears.
    EXPECT_EQ(outcome.find("forbidden"), std::string::npos) << outcome;
    // A lower bound, since a loader may ask for the same path more than once.
    EXPECT_GE(server.count(kind.path), 1u);
  }
}

TEST(PageRequestGuard, MetadataIsRefusedAsMetadataFromLocalPages) {
  // Covers a file page, a loopback address and a loopback host name. The refusal must name
  // metadata in all three cases, not the address space rule.
  for (const std::string page : {"file:///tmp/app/index.html", "http://127.0.0.1:8000/", "https://localhost/"}) {
    SCOPED_TRACE(page);
    PageScript script;
    script.src = "http://169.254.169.254/latest/meta-data/";
    const auto fetched = fetch_script_with_retry(loader(), page, script);
    // Must be fatal, because error() below has no meaning on a successful result. It ends the
    // whole test, so later pages are then not tried.
    ASSERT_FALSE(fetched.has_value());
    EXPECT_NE(fetched.error().one_line().find(kMetadata), std::string::npos) << fetched.error().one_line();
  }
}

}  // namespace
}  // namespace morva::scene
