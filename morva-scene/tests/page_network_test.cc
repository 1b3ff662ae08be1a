/*
 * Runs form submission, iframe loading and remote asset downloads against loopback servers, and
 * judges them by what the server saw and what the caller got back. Each server's handler picks its
 * reply from the request path, and the server keeps the requests it received, so a test can check
 * their number, order and headers afterwards. The calls under test finish before they return,
 * which is why requests, channels and captured logs are read straight after them without waiting.
 * Log checks go through StderrCapture, which has to be alive before the call whose output is
 * wanted. The local-frame test uses files in a temporary folder instead of a server.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-net/http_client.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/loader/form_submission.h"
#include "morva-scene/loader/iframe_loader.h"
#include "morva-scene/loader/remote_asset_download.h"
#include "morva-scene/paint/image_source.h"
#include "morva-web/dom/build.h"

namespace morva::scene {
namespace {

using net::testing::LoopbackServer;
using net::testing::Reply;
using net::testing::SeenRequest;

net::HttpClient plain_client() { return net::HttpClient(net::HttpClientOptions{}); }

// What the code under test writes to standard error while the capture lives.
class StderrCapture {
 public:
  // GoogleTest allows one stderr capture at a time for the whole process, so two of these must not
  // overlap.
  StderrCapture() { ::testing::internal::CaptureStderr(); }
  ~StderrCapture() {
    // Ends the capture when a test leaves early, for example through a failed ASSERT, before it
    // has asked for the text. Otherwise the capture would run on into the next test.
    if (!taken_) (void)::testing::internal::GetCapturedStderr();
  }
  // Fetching the text also ends the capture, so call this once per object, after the code under
  // test has run.
  std::string text() {
    taken_ = true;
    return ::testing::internal::GetCapturedStderr();
  }

 private:
  bool taken_ = false;
};

// ---- Top-level form submission.

FormSubmissionRequest post(const std::string& url, const std::string& referrer) {
  // Builds by hand the request that the form in the first test would encode to, so redirect tests
  // need no document. `field_count` matches the two pairs in the body, x and size.
  FormSubmissionRequest request;
  request.url = url;
  request.referrer = referrer;
  request.method = FormMethod::Post;
  request.body = "x=a+b%26&size=m";
  request.content_type = "application/x-www-form-urlencoded";
  request.field_count = 2;
  return request;
}

TEST(FormSubmitTopLevel, AFormsSelectReachesTheServer) {
  LoopbackServer server([](const SeenRequest&) { return Reply{200, {}, "<p>ok</p>"}; });
  // The input value "a b&" must arrive as "a+b%26": the space becomes a plus, and the ampersand is
  // escaped so that it does not split the pair. The selected option has no value attribute, so its
  // text "m" is sent.
  const web::BuiltDocument page = web::build_view_document(
      R"(<form method="post" action="/order"><input name="x" value="a b&">)"
      R"(<select name="size"><option>s</option><option selected>m</option></select></form>)",
      web::FetchedTexts{});
  // The page has one form, so the scan ends with its id whatever order the nodes are visited in.
  web::NodeId form = 0;
  for (const auto& [id, node] : page.document.nodes) {
    if (node.kind.is_element() && node.tag == web::TagKind::Form) form = id;
  }
  // The last argument is the address of the page holding the form. The relative action "/order" is
  // resolved against it, which gives the path the server is expected to see.
  const auto request = build_form_submission(page.document, &page.form_controls, form, server.url("/form"));
  ASSERT_TRUE(request.has_value()) << request.error().message();
  (void)run_form_submission(*request, plain_client(), plain_client());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/order");
  EXPECT_EQ(requests[0].body, "x=a+b%26&size=m");
}

TEST(FormSubmitTopLevel, SeeOtherBecomesAGetWithoutBody) {
  const morva::base::testing::ShownProgress shown{"web-form", "web-timing"};
  LoopbackServer server([](const SeenRequest& request) {
    // The recorded path includes the query, so the handler matches by prefix: "/submit?id=7" would
    // not equal "/submit".
    if (request.path.starts_with("/submit")) return Reply{303, {{"Location", "/done?token=secret"}}, ""};
    return Reply{200, {{"Content-Type", "text/html"}}, "<p>thanks</p>"};
  });
  const std::string referrer = "http://127.0.0.1:" + std::to_string(server.port()) + "/form";
  // Started just before the submission and read just after it, so `lines` holds nothing but that
  // submission's output.
  StderrCapture log;
  const PageLoadResult result =
      run_form_submission(post(server.url("/submit?id=7"), referrer), plain_client(), plain_client());
  const std::string lines = log.text();

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, "x=a+b%26&size=m");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // Origin carries scheme, host and port alone, while Referer carries the full address with its
  // "/form" path.
  EXPECT_EQ(requests[0].header("Origin"), "http://127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(requests[0].header("Referer"), referrer);
  // A 303 turns the POST into a GET. The body goes, and so must the headers describing it: a
  // leftover Content-Type or Content-Length would announce a body that is not sent.
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].path, "/done?token=secret");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[1].header("Content-Type"), "");
  EXPECT_EQ(requests[1].header("Content-Length"), "");

  // Both addresses are logged without their queries: "/submit?id=7" appears as "/submit" and
  // "/done?token=secret" as "/done".
  EXPECT_NE(lines.find("[web-form] top-level redirect: status=303 See Other from=" + server.url("/submit") +
                       " to=" + server.url("/done") + "\n"),
            std::string::npos)
      << lines;
  // Queries (which may carry tokens) never reach the redirect line.
  const std::size_t redirect = lines.find("[web-form] top-level redirect:");
  ASSERT_NE(redirect, std::string::npos);
  // Cuts out the single log line, from its tag to the newline, so that a '?' elsewhere in the log
  // does not fail the check.
  EXPECT_EQ(lines.substr(redirect, lines.find('\n', redirect) - redirect).find('?'), std::string::npos);
  ASSERT_TRUE(result.html);
  EXPECT_NE(result.html->find("thanks"), std::string::npos);
  // The query is left out of the log only. The result keeps the full address, which becomes the
  // page's URL.
  EXPECT_EQ(result.final_url, server.url("/done?token=secret"));
}

TEST(FormSubmitTopLevel, TemporaryRedirectRepeatsThePost) {
  LoopbackServer server([](const SeenRequest& request) {
    // Unlike a 303, a 307 forbids changing the method, so the second request must repeat the POST
    // with the same body and content type.
    if (request.path == "/old") return Reply{307, {{"Location", "/new"}}, ""};
    return Reply{200, {}, "<p>ok</p>"};
  });
  // The referrer is on the loopback server itself. That matters because a submission to a local
  // address is judged by where the page came from, as the about:blank case below shows.
  const std::string referrer = server.url("/form");
  const PageLoadResult result = run_form_submission(post(server.url("/old"), referrer), plain_client(), plain_client());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, "x=a+b%26&size=m");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].header("Origin"), "http://127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(requests[0].header("Referer"), referrer);
  EXPECT_TRUE(result.html);
  // A page at about:blank has no address of this machine: its submission to it is refused, and nothing is sent.
  StderrCapture log;
  EXPECT_TRUE(run_form_submission(post(server.url("/old"), "about:blank"), plain_client(), plain_client()).empty());
  EXPECT_NE(log.text().find("fetch from Public to more-private Local address space is forbidden"), std::string::npos);
  // The server's record spans both submissions, so a count still at two proves that the refused
  // one never reached it.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(FormSubmitTopLevel, NativeRedirectAndRedirectLoop) {
  LoopbackServer server([](const SeenRequest& request) {
    // A redirect to a scheme that HTTP cannot fetch ends the submission: the target is handed back
    // as `final_url` with no HTML, leaving the caller to act on it.
    if (request.path == "/app") return Reply{302, {{"Location", "myapp://signed-in"}}, ""};
    return Reply{302, {{"Location", "/loop"}}, ""};
  });
  const PageLoadResult native =
      run_form_submission(post(server.url("/app"), server.url("/form")), plain_client(), plain_client());
  EXPECT_EQ(native.final_url, "myapp://signed-in");
  EXPECT_FALSE(native.html);

  StderrCapture log;
  const PageLoadResult loop =
      run_form_submission(post(server.url("/loop"), server.url("/form")), plain_client(), plain_client());
  EXPECT_TRUE(loop.empty());
  // Eleven is the first request plus ten followed redirects. The eleventh answer is again a
  // redirect, and there the submission gives up with an empty result.
  EXPECT_EQ(server.count("/loop"), 11u);
  EXPECT_NE(log.text().find("too many redirects while submitting form to " + server.url("/loop")), std::string::npos);
}

// ---- Inline frames.

TEST(IframeLoad, CspFrameAncestorsOverridesDenyForSameOriginAncestors) {
  LoopbackServer server([](const SeenRequest& request) {
    if (request.path == "/style.css") return Reply{200, {{"Content-Type", "text/css"}}, "p{color:red}"};
    // X-Frame-Options alone would refuse every embedder. The frame loads only because a
    // frame-ancestors directive takes precedence over it, and 'self' matches an ancestor on the
    // same origin.
    return Reply{200,
                 {{"X-Frame-Options", "DENY"}, {"Content-Security-Policy", "frame-ancestors 'self'"}},
                 R"(<link rel="stylesheet" href="/style.css"><p>framed</p>)"};
  });
  const net::HttpClient client = plain_client();
  IframeLoadRequest request;
  request.frame_url = server.url("/frame");
  request.ancestor_urls = {server.url("/top")};
  const auto same = fetch_iframe_document(client, request);
  // The text after `<<` is evaluated only when the assertion fails, so reading the error
  // alternative here does not throw on success.
  ASSERT_TRUE(std::holds_alternative<LoadedIframe>(same)) << std::get<std::string>(same);
  const auto& loaded = std::get<LoadedIframe>(same);
  EXPECT_NE(loaded.html.find("framed"), std::string::npos);
  // Sheets are keyed by the href as the markup writes it, not by the resolved address, so lookups
  // must use the same spelling.
  EXPECT_EQ(loaded.stylesheets.at("/style.css"), "p{color:red}");

  // The element gets the document to build its frame from.
  web::BuiltDocument page = web::build_view_document(R"(<iframe src="/frame"></iframe>)", web::FetchedTexts{});
  web::NodeId iframe = 0;
  for (const auto& [id, node] : page.document.nodes) {
    if (node.kind.is_element() && node.tag == web::TagKind::Iframe) iframe = id;
  }
  // The outcome is applied to the element by node id, and the frame's markup must reach the
  // element unchanged.
  ASSERT_TRUE(apply_iframe_result(page.document, iframe, IframeResult{request.frame_url, {}, {}, same}));
  ASSERT_TRUE(page.document.node(iframe)->fetched_frame.has_value());
  EXPECT_EQ(page.document.node(iframe)->fetched_frame->html, loaded.html);

  // The same-origin ancestor stays in the list and a foreign one is added. One ancestor that does
  // not match is enough to refuse the frame, so the whole chain counts and not just the nearest
  // page.
  request.ancestor_urls = {server.url("/top"), "https://elsewhere.example/"};
  const auto cross = fetch_iframe_document(client, request);
  ASSERT_TRUE(std::holds_alternative<std::string>(cross));
  EXPECT_EQ(std::get<std::string>(cross),
            "embedding refused: CSP frame-ancestors 'self' does not allow the embedding page");
  // A refused frame shows nothing: whatever the element held before is gone.
  ASSERT_TRUE(apply_iframe_result(page.document, iframe, IframeResult{request.frame_url, {}, {}, cross}));
  EXPECT_FALSE(page.document.node(iframe)->fetched_frame.has_value());
}

// An app's page frames its own files as it loads its pages: the frame's markup, sheets and scripts come from the
// app's folder without the network, and a src leading out of the folder is refused.
TEST(IframeLoad, ALocalPagesFrameIsReadFromItsFolderAndNeverOutsideIt) {
  // The page and its frame live in "app/", while secret.html sits one level up in the same
  // temporary folder. It exists and is readable, so its refusal can come only from where it lies.
  base::testing::TempDir dir;
  const auto page = base::Url::from_file_path(dir.write("app/index.html", "<iframe src=frame.html>").string());
  const auto frame = base::Url::from_file_path(
      dir.write("app/frame.html", "<link rel=stylesheet href=f.css><p>framed</p><script src=f.js></script>").string());
  (void)dir.write("app/f.css", "p{color:red}");
  (void)dir.write("app/f.js", "var framed = 1;");
  const auto secret = base::Url::from_file_path(dir.write("secret.html", "<p>secret</p>").string());
  ASSERT_TRUE(page && frame && secret);
  const net::HttpClient client(net::HttpClientOptions{});
  IframeLoadRequest request;
  request.frame_url = frame->href();
  request.ancestor_urls = {page->href()};
  // The scripts of the frame are wanted as well as its markup and sheets. Their bodies are checked
  // below.
  request.load_scripts = true;
  const auto loaded = fetch_iframe_document(client, request);
  ASSERT_TRUE(std::holds_alternative<LoadedIframe>(loaded)) << std::get<std::string>(loaded);
  const auto& document = std::get<LoadedIframe>(loaded);
  EXPECT_EQ(document.final_url, frame->href());
  EXPECT_NE(document.html.find("framed"), std::string::npos);
  EXPECT_EQ(document.stylesheets.at("f.css"), "p{color:red}");
  ASSERT_EQ(document.scripts.size(), 1u);
  EXPECT_EQ(document.scripts[0].body, "var framed = 1;");

  // Nothing but the frame address changes, so client, ancestors and script loading are ruled out
  // as causes of the refusal.
  request.frame_url = secret->href();
  const auto refused = fetch_iframe_document(client, request);
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_NE(std::get<std::string>(refused).find("outside the app's folder"), std::string::npos)
      << std::get<std::string>(refused);
}

TEST(IframeLoad, ResultGoesThroughTheChannelAndErrorPagesRender) {
  // An error status with a body is still a document: the 404 page is loaded like any other and
  // only a log line mentions the status.
  LoopbackServer server([](const SeenRequest&) { return Reply{404, {}, "<p>missing</p>"}; });
  auto [sender, receiver] = base::channel<IframeResult>();
  IframeLoadRequest request;
  request.frame_url = server.url("/gone");
  request.ancestor_urls = {server.url("/top")};
  // The key comes back untouched in the result, which lets a receiver match an answer to its frame
  // without relying on order.
  request.frame_key = "frame-7";
  request.client = std::make_shared<const net::HttpClient>(net::HttpClientOptions{});
  StderrCapture log;
  load_iframe_document(std::move(request), sender);
  // A non-blocking receive is enough because the loader sends its result before it returns.
  const auto result = receiver.try_recv();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->frame_key, "frame-7");
  ASSERT_TRUE(std::holds_alternative<LoadedIframe>(result->outcome));
  EXPECT_NE(log.text().find("[web-iframe] " + server.url("/gone") + " answered 404 Not Found; rendering its document anyway"),
            std::string::npos);
}

// ---- Remote asset downloads.

struct Download {
  // An empty path means that nothing was stored, whatever the reason: a missing page, too large a
  // body or a bad address.
  std::optional<std::filesystem::path> path;
};

// Runs one download to its end and takes its answer from the channel. A failed download still
// answers, with an empty path, so a caller is never left waiting.
Download download(const std::string& url, const std::filesystem::path& folder) {
  auto [sender, receiver] = base::channel<RemoteAssetResult>();
  download_remote_asset(RemoteAssetJob{url, std::make_shared<const net::HttpClient>(net::HttpClientOptions{nullptr, 10}),
                                       folder, sender});
  auto result = receiver.try_recv();
  EXPECT_TRUE(result.has_value());
  // The answer names the address that was asked for, even after a redirect: "/moved" is reported
  // as "/moved" and not as "/pic".
  EXPECT_EQ(result->first, url);
  return Download{result ? result->second : std::nullopt};
}

TEST(RemoteAssetDownload, StoresBodiesUnderStableNamesWithinTheCap) {
  // These nine bytes are not a real image. Storing goes by the declared content type and does not
  // depend on the body being decodable.
  const std::string png_body = "\x89PNG fake";
  LoopbackServer server([&](const SeenRequest& request) {
    // The odd case and the charset parameter must not matter: the type still has to yield the
    // extension "png".
    if (request.path == "/pic") return Reply{200, {{"Content-Type", "IMAGE/PNG; charset=x"}}, png_body};
    if (request.path == "/moved") return Reply{302, {{"Location", "/pic"}}, ""};
    // 40u << 20 is 41,943,040 bytes, or 40 MiB, which is above the size cap, so this body must be
    // rejected although its status and type are fine.
    if (request.path == "/huge") return Reply{200, {{"Content-Type", "image/png"}}, std::string(40u << 20, 'x')};
    return Reply{404, {}, "not here"};
  });
  base::testing::TempDir dir;

  const Download stored = download(server.url("/pic"), dir.path());
  ASSERT_TRUE(stored.path.has_value());
  // Computing the name again from the same URL and extension gives the stored file's name. It can
  // therefore be found later without a record of the download.
  EXPECT_EQ(stored.path->filename().string(), remote_asset_file_name(server.url("/pic"), "png"));
  EXPECT_EQ(stored.path->extension(), ".png");
  EXPECT_EQ(std::filesystem::file_size(*stored.path), png_body.size());

  const Download moved = download(server.url("/moved"), dir.path());
  ASSERT_TRUE(moved.path.has_value());
  EXPECT_EQ(std::filesystem::file_size(*moved.path), png_body.size());

  EXPECT_FALSE(download(server.url("/missing"), dir.path()).path.has_value());
  EXPECT_FALSE(download(server.url("/huge"), dir.path()).path.has_value());
  EXPECT_FALSE(download("not a url", dir.path()).path.has_value());
  // Nothing but the two stored files: no partial or temporary file stays behind.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_TRUE(entry.path().filename().string().starts_with("morva-remote-asset-")) << entry.path();
  }
  // Two files and not one: "/moved" ended at the same body as "/pic" but was stored under a name
  // of its own.
  EXPECT_EQ(files, 2u);
}

TEST(RemoteAssetDownload, CacheFolderIsPrivate) {
  base::testing::TempDir dir;
  // The folder has to be set before `remote_asset_folder()` is asked, since the answer is built
  // from it.
  set_image_cache_folder(dir.path() / "image-cache");
  const auto folder = remote_asset_folder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->filename(), "morva-remote-assets");
  const auto permissions = std::filesystem::status(*folder).permissions();
  // Masking with `perms::all` drops the special mode bits and leaves the ordinary ones, which must
  // be exactly 0700: full access for the owner and none for group or others.
  EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace morva::scene
