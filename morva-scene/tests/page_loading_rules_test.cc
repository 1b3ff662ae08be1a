/*
 * Pins down the rules a page load applies when it embeds a frame, names a downloaded asset or
 * turns a form into a request. Embedding cases go through a helper that flattens an optional
 * refusal into plain text, while form cases build a document from HTML, find its form node and
 * serialise that form against a page URL. The tests share no mutable state, so they can run alone
 * or in any order.
 */
#include <gtest/gtest.h>

#include "morva-scene/loader/form_submission.h"
#include "morva-scene/loader/iframe_loader.h"
#include "morva-scene/loader/remote_asset_download.h"
#include "morva-web/dom/build.h"

namespace morva::scene {
namespace {

// ---- Embedding checks.

std::string embedding(const std::vector<std::string>& csp, const std::vector<std::string>& frame_options,
                      std::optional<std::string> ancestor, std::string_view frame = "https://frame.example/") {
  // An empty result means the frame may be embedded; mapping it to "allowed" lets one string
  // comparison check either outcome, including the exact refusal text.
  return embedding_refusal(csp, frame_options, ancestor, frame).value_or("allowed");
}

TEST(IframeEmbedding, FrameOptions) {
  const std::string same = "https://frame.example/page";
  EXPECT_EQ(embedding({}, {"DENY"}, same), "X-Frame-Options: DENY");
  // Values are split at commas and DENY wins: SAMEORIGIN alone would let this same-origin page
  // through.
  EXPECT_EQ(embedding({}, {"sameorigin, deny"}, same), "X-Frame-Options: DENY");
  EXPECT_EQ(embedding({}, {" SameOrigin "}, same), "allowed");
  EXPECT_EQ(embedding({}, {"SAMEORIGIN"}, "https://other.example/"),
            "X-Frame-Options: SAMEORIGIN and the embedding page is cross-origin");
  // With no known embedding page the same-origin check cannot succeed, so it is refused like a
  // cross-origin one.
  EXPECT_EQ(embedding({}, {"SAMEORIGIN"}, std::nullopt),
            "X-Frame-Options: SAMEORIGIN and the embedding page is cross-origin");
  // An unrecognised value imposes no restriction, even for a cross-origin page.
  EXPECT_EQ(embedding({}, {"ALLOW-FROM https://x"}, "https://other.example/"), "allowed");
  EXPECT_EQ(embedding({}, {}, std::nullopt), "allowed");
  // A frame-ancestors directive overrides X-Frame-Options entirely.
  EXPECT_EQ(embedding({"frame-ancestors 'self'"}, {"DENY"}, same), "allowed");
  EXPECT_EQ(embedding({"frame-ancestors 'self'"}, {"DENY"}, "https://other.example/"),
            "CSP frame-ancestors 'self' does not allow the embedding page");
}

TEST(IframeEmbedding, FrameAncestorsSources) {
  struct Case {
    std::vector<std::string> csp;
    std::optional<std::string> ancestor;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {{"frame-ancestors"}, "https://frame.example/", false},
      {{"frame-ancestors 'none' *"}, "https://a.example/", false},
      {{"frame-ancestors *"}, "https://a.example/", true},
      {{"frame-ancestors *"}, std::nullopt, false},
      {{"frame-ancestors *.example.com"}, "https://shop.example.com/", true},
      {{"frame-ancestors *.example.com"}, "https://badexample.com/", false},
      {{"frame-ancestors *.example.com"}, "https://example.com/", false},
      {{"frame-ancestors host.example"}, "https://host.example/", true},
      {{"frame-ancestors host.example"}, "https://host.example:8443/", false},
      {{"frame-ancestors http://host.example"}, "https://host.example/", true},
      {{"frame-ancestors https://host.example"}, "http://host.example/", false},
      {{"frame-ancestors host.example:*"}, "http://host.example:9000/", true},
      {{"frame-ancestors host.example:+9000/path"}, "http://HOST.example:9000/", true},
      {{"frame-ancestors [::1]:8080"}, "http://[::1]:8080/", true},
      {{"frame-ancestors https:"}, "https://host.example/", false},
      {{"default-src 'self'; FRAME-ANCESTORS\thost.example"}, "https://host.example/", true},
      {{"frame-ancestors *", "frame-ancestors 'self'"}, "https://a.example/", false},
      {{"frame-ancestors *", "frame-ancestors 'self'"}, "https://frame.example/", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(embedding(c.csp, {}, c.ancestor) == "allowed", c.allowed)
        << c.csp.front() << " / " << c.ancestor.value_or("(none)");
  }
  // Each policy yields its own source list. A bare directive gives an empty list rather than being
  // dropped, which matters because an empty list refuses every page, as in the first case above.
  EXPECT_EQ(frame_ancestors_allows({"script-src x; frame-ancestors a b", "frame-ancestors"}),
            (std::vector<std::vector<std::string>>{{"a", "b"}, {}}));
}

TEST(IframeEmbedding, StylesheetMapKeepsFirstHrefAndLastUrl) {
  // The inline sheet has no href and adds no key. The other two share both their href and their
  // URL, so three sheets leave two entries.
  const std::vector<PageStyleSheet> sheets = {{"inline css", "inline", std::nullopt},
                                              {"one", "https://x/a.css", "a.css"},
                                              {"two", "https://x/a.css", "a.css"}};
  const auto map = collect_stylesheet_urls(sheets);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("a.css"), "one");
  EXPECT_EQ(map.at("https://x/a.css"), "two");
}

// ---- Download names.

TEST(RemoteAssetNames, ExtensionsAndNames) {
  // The content type is matched without regard to case and without its parameters.
  EXPECT_EQ(remote_asset_extension("IMAGE/PNG; charset=x", "/a"), "png");
  EXPECT_EQ(remote_asset_extension(std::nullopt, "/photos/cat.JPEG"), "jpg");
  EXPECT_EQ(remote_asset_extension(std::nullopt, "/photos/cat"), "bin");
  // A type with no asset extension of its own falls back to the path, whereas video/webm below
  // overrides the path's .png.
  EXPECT_EQ(remote_asset_extension("text/html", "/logo.svg"), "svg");
  EXPECT_EQ(remote_asset_extension("video/webm", "/x.png"), "webm");
  EXPECT_EQ(remote_asset_extension("image/vnd.microsoft.icon", "/"), "ico");
  // Only the last path segment counts, so the dot in the directory a.b is not taken for an
  // extension.
  EXPECT_EQ(media_file_extension("/a.b/c"), std::nullopt);
  EXPECT_EQ(media_file_extension("/clip.Mp4"), "mp4");

  const std::string name = remote_asset_file_name("https://x/a.png", "png");
  EXPECT_EQ(name, remote_asset_file_name("https://x/a.png", "png"));
  EXPECT_NE(name, remote_asset_file_name("https://x/A.png", "png"));
  // The prefix is 19 characters, followed by 16 hex digits and the 4 characters of ".png".
  ASSERT_EQ(name.size(), std::string("morva-remote-asset-").size() + 16 + 4);
  EXPECT_TRUE(name.starts_with("morva-remote-asset-"));
  // Searching from index 19, the first non-hex character must be the dot at 19 + 16 = 35.
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 19), 35u);
}

// ---- Form entries.

struct BuiltForm {
  // Owns the document and control state that the form id refers to, so they must be kept together.
  web::BuiltDocument built;
  web::NodeId form = 0;
};

BuiltForm build_form(const std::string& html) {
  BuiltForm out{web::build_view_document(html, web::FetchedTexts{}), 0};
  // The last form visited wins and the id stays 0 if there is none, so test HTML should contain
  // exactly one form.
  for (const auto& [id, node] : out.built.document.nodes) {
    if (node.kind.is_element() && node.tag == web::TagKind::Form) out.form = id;
  }
  return out;
}

// The default page URL carries a query so that tests can see whether it survives submission.
base::Result<FormSubmissionRequest> submission(const std::string& html, const std::string& page = "http://h/p?old=1") {
  const BuiltForm form = build_form(html);
  return build_form_submission(form.built.document, &form.built.form_controls, form.form, page);
}

TEST(FormSubmission, GetQueryIsSerialisedFromTheEntries) {
  // The entries replace the action's own query, so q=1 disappears; the space becomes + and the
  // ampersand %26.
  const auto request = submission(R"(<form action="/s?q=1"><input name="x" value="a b&"></form>)");
  ASSERT_TRUE(request.has_value()) << request.error().message();
  EXPECT_EQ(request->url, "http://h/s?x=a+b%26");
  EXPECT_EQ(request->method, FormMethod::Get);
  EXPECT_EQ(request->field_count, 1u);
  EXPECT_FALSE(request->body.has_value());

  // An input without a name produces no entry, and with no entries the action URL keeps its query
  // and fragment.
  const auto unnamed = submission(R"(<form action="/s?q=1#top"><input value="v"></form>)");
  ASSERT_TRUE(unnamed.has_value());
  EXPECT_EQ(unnamed->url, "http://h/s?q=1#top");
}

TEST(FormSubmission, SelectsSubmitTheirSelectedOptions) {
  // In "first" nothing is marked selected, so the first enabled option is used, and its text
  // serves as the value. "none" and the disabled "off" contribute nothing.
  const auto request = submission(R"(<form method="POST" action="http://h/post">
      <select name="size"><option value="s">S</option><option selected value="m">M</option></select>
      <select name="first"><option disabled>x</option><option>Plain text</option></select>
      <select name="many" multiple><option selected>a</option><option>b</option><option selected value="c">C</option></select>
      <select name="none" multiple><option>a</option></select>
      <select name="off" disabled><option selected>z</option></select>
    </form>)");
  ASSERT_TRUE(request.has_value()) << request.error().message();
  EXPECT_EQ(request->body, "size=m&first=Plain+text&many=a&many=c");
  EXPECT_EQ(request->content_type, "application/x-www-form-urlencoded");
  // Counts entries, not controls: size, first and many twice.
  EXPECT_EQ(request->field_count, 4u);
}

TEST(FormSubmission, ControlsAndErrors) {
  // Unchecked, disabled and submit controls are left out, a checked box without a value sends
  // "on", and an empty text input is still sent.
  const auto request = submission(R"(<form method="post">
      <input type="checkbox" name="off"><input type="checkbox" name="on" checked>
      <input name="empty"><input type="submit" name="go" value="Go"><input name="dis" disabled value="d">
      <textarea name="t">line é</textarea></form>)");
  ASSERT_TRUE(request.has_value()) << request.error().message();
  // Without an action the form posts to the page URL, whose query stays because the entries travel
  // in the body.
  EXPECT_EQ(request->url, "http://h/p?old=1");
  EXPECT_EQ(request->body, "on=on&empty=&t=line+%C3%A9");

  // The method is trimmed and lower-cased before it is compared, as "DIALOG " shows.
  EXPECT_EQ(submission(R"(<form method="DIALOG "></form>)").error().message(),
            "method=dialog is not supported outside dialog elements");
  EXPECT_EQ(submission(R"(<form method="put"></form>)").error().message(), "unsupported form method put");
  EXPECT_EQ(submission(R"(<form method="post" enctype="multipart/form-data"></form>)").error().message(),
            "unsupported form enctype multipart/form-data");
  // Names and values share one encoding, which leaves * - . _ alone but escapes the tilde.
  EXPECT_EQ(form_urlencoded({{"a*-._~", "1 2"}}), "a*-._%7E=1+2");
}

}  // namespace
}  // namespace morva::scene
