// Inline frames' security context (sandbox tokens, opaque origins, the WebGPU allowlist), the choice of what a
// frame shows (never from attributes), and the clamp of a frame page's window scroll.
#include <gtest/gtest.h>

#include "morva-scene/page/frames/frame_security.h"
#include "morva-scene/page/sources/frame_sources.h"
#include "morva-scene/window/runtimes/frame_runtimes.h"
#include "morva-web/dom/view_node.h"

namespace morva::scene {
namespace {

// One row of attributes and the rights expected from them. For sandbox and allow, nullopt means
// the attribute is absent, while "" means it is present but empty: an empty sandbox takes
// everything away, an absent one nothing.
struct SecurityCase {
  const char* name;
  std::optional<std::string> sandbox;
  std::optional<std::string> allow;
  bool opaque;
  bool scripts;
  bool webgpu;
};

TEST(FrameSecurityTest, SandboxTokensAndWebGpuAllowlist) {
  const js::PageSecurityOrigin page = js::page_security_origin(std::string_view("https://app.example/"), false);
  // A precondition for the table: if the page itself had no WebGPU, a false in the last column
  // would prove nothing about the frame.
  ASSERT_TRUE(page.webgpu_allowed);
  // Sandbox tokens match in any case and may be separated by spaces or tabs, but the webgpu
  // feature name and the 'self' keyword are matched exactly. So "WebGPU 'none'" is no webgpu rule,
  // and the same-origin default still admits the frame. Without allow-same-origin the origin is
  // opaque, and these rows then expect no WebGPU even where scripts may run.
  const SecurityCase cases[] = {
      {"no attributes", std::nullopt, std::nullopt, false, true, true},
      {"empty sandbox", "", std::nullopt, true, false, false},
      {"scripts in capitals", "ALLOW-SCRIPTS", std::nullopt, true, true, false},
      {"same origin and scripts", " allow-same-origin\tallow-scripts ", std::nullopt, false, true, true},
      {"same origin only", "allow-same-origin", std::nullopt, false, false, true},
      {"'SELF' is no keyword", std::nullopt, "webgpu 'SELF'", false, true, false},
      {"'self'", std::nullopt, "camera; WebGPU 'self'", false, true, true},
      {"'none' wins", std::nullopt, "webgpu * 'none'", false, true, false},
      {"the feature name is exact", std::nullopt, "WebGPU 'none'", false, true, true},
      {"star", std::nullopt, "webgpu *", false, true, true},
      {"other origin listed", std::nullopt, "webgpu https://other.example", false, true, false},
  };
  for (const SecurityCase& c : cases) {
    FrameSecurityInputs inputs;
    inputs.page = &page;
    // Same origin as the page, so a row that loses WebGPU does so through its attributes and not
    // its address.
    inputs.frame_url = "https://app.example/frame.html";
    inputs.sandbox = c.sandbox;
    inputs.allow = c.allow;
    inputs.src = "frame.html";
    const js::PageSecurityOrigin frame = frame_security_origin(inputs);
    EXPECT_EQ(frame.origin.opaque, c.opaque) << c.name;
    EXPECT_EQ(frame.sandboxed_origin, c.opaque) << c.name;
    EXPECT_EQ(frame.scripts_allowed, c.scripts) << c.name;
    EXPECT_EQ(frame.webgpu_allowed, c.webgpu) << c.name;
    if (c.opaque) {
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      EXPECT_EQ(frame.origin_text.rfind("opaque:", 0), 0u) << c.name;
    }
  }
}

TEST(FrameSecurityTest, CrossOriginFrameNeedsItsOriginListedAndEmptyListMeansSrc) {
  const js::PageSecurityOrigin page = js::page_security_origin(std::string_view("https://app.example/"), false);
  FrameSecurityInputs inputs;
  inputs.page = &page;
  inputs.frame_url = "https://other.example/f";
  inputs.src = "https://other.example/f";
  EXPECT_FALSE(frame_security_origin(inputs).webgpu_allowed) << "a foreign frame is not admitted by default";
  inputs.allow = "webgpu";
  EXPECT_TRUE(frame_security_origin(inputs).webgpu_allowed) << "an empty list is 'src', and src is the frame's";
  inputs.allow = "webgpu https://other.example";
  EXPECT_TRUE(frame_security_origin(inputs).webgpu_allowed);
  // Two sandboxed frames never share an origin.
  inputs.sandbox = "allow-scripts";
  // The inputs are the same both times, so the opaque origin is made anew on each call and not
  // derived from the frame's URL.
  EXPECT_NE(frame_security_origin(inputs).origin_text, frame_security_origin(inputs).origin_text);
}

TEST(FrameSourceTest, ContentComesFromTheFetchedRecordNotFromAttributes) {
  web::ViewNode iframe(7, web::NodeKind::element(), web::ElementTag(web::TagKind::Iframe));
  iframe.attributes.insert_or_assign("src", "a.html");
  // Markup or a script writing the loader's old attribute names shows nothing.
  iframe.attributes.insert_or_assign("__morva_resolved_src_html", "<p>forged</p>");
  LoadedFrameDocuments loaded{{"a.html", {"https://app.example/a.html", {}}}};
  // An entry for "a.html" in loaded is not enough by itself: the node has no fetched_frame yet, so
  // there is nothing to show.
  EXPECT_FALSE(choose_frame_source(iframe, 7, loaded, std::nullopt).has_value());

  // The last field is the src this document was fetched for, which is compared with the current
  // attribute below. The stylesheets text is broken JSON on purpose; it must cost the frame its
  // stylesheets and a message on stderr, not its HTML.
  iframe.fetched_frame = web::FetchedFrameSource{"<p>real</p>", std::string("{not json"), std::nullopt, "a.html"};
  ::testing::internal::CaptureStderr();
  const std::optional<FrameSource> fetched = choose_frame_source(iframe, 7, loaded, std::nullopt);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(fetched.has_value());
  EXPECT_EQ(fetched->html, "<p>real</p>");
  EXPECT_EQ(fetched->url, "https://app.example/a.html");
  EXPECT_TRUE(fetched->stylesheets.empty());
  EXPECT_NE(err.find("[web-frame] malformed resolved-stylesheets JSON on an iframe: "), std::string::npos);

  // The src changed since: the record is stale until the new document arrives.
  iframe.attributes.insert_or_assign("src", "b.html");
  // The record still says "a.html" while the attribute says "b.html", so the old document is
  // withheld.
  EXPECT_FALSE(choose_frame_source(iframe, 7, loaded, std::nullopt).has_value());
}

TEST(FrameSourceTest, SrcdocAndBlankFramesInheritThePage) {
  web::ViewNode blank(3, web::NodeKind::element(), web::ElementTag(web::TagKind::Iframe));
  // With neither src nor srcdoc the frame still gets a source, a blank one, unlike a frame whose
  // src has not arrived.
  const std::optional<FrameSource> empty = choose_frame_source(blank, 3, {}, std::nullopt);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->url, "about:blank");
  EXPECT_TRUE(empty->inherits_page);

  web::ViewNode srcdoc(4, web::NodeKind::element(), web::ElementTag(web::TagKind::Iframe));
  // The inline script comes first and could run alone, yet it is dropped along with the external
  // one.
  srcdoc.attributes.insert_or_assign("srcdoc", "<script>var a=1</script><script src=x.js></script>");
  ::testing::internal::CaptureStderr();
  const std::optional<FrameSource> doc = choose_frame_source(srcdoc, 4, {}, std::nullopt);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->url, "about:srcdoc");
  EXPECT_TRUE(doc->scripts.empty()) << "an external script stops every script of the srcdoc";
  EXPECT_NE(err.find("[web-frame] srcdoc frame NodeId(4) has external <script src>"), std::string::npos);
}

TEST(FrameScrollTest, WindowScrollClampsIntoTheDocument) {
  // The arguments are the document's size, the frame's size, then the wanted x and y. The furthest
  // y is 2000 - 150 = 1850, and a negative x becomes 0.
  EXPECT_EQ(clamp_frame_scroll(300, 2000, 300, 150, -10, 1e9f), (std::pair{0.0f, 1850.0f}));
  // 100 - 300 is negative, so the limit itself has to be held at 0 or the result would fall below
  // it.
  EXPECT_EQ(clamp_frame_scroll(100, 100, 300, 150, 5, 5), (std::pair{0.0f, 0.0f})) << "a short document";
  // NaN fails every comparison and could slip through a plain clamp, so it has to come out as 0.
  // The y of 20 is within 900 - 150 = 750 and stays.
  EXPECT_EQ(clamp_frame_scroll(900, 900, 300, 150, NAN, 20), (std::pair{0.0f, 20.0f}));
}

}  // namespace
}  // namespace morva::scene
