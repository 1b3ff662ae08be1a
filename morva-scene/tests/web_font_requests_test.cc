// Which declared web fonts a page asks for: the usage filter's choice of faces, the sheets scanned for
// @font-face once each, and the dispatch that hands each face to a worker once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-css/computed_style.h"
#include "morva-scene/loader/font_usage.h"
#include "morva-scene/loader/web_font_requests.h"
#include "morva-web/dom/build.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {
namespace {

// A declared face covering the weights min to max; a face of one weight passes the same number
// twice. The source is built from the family and lower weight only, so rules that differ just in
// style or upper weight share it.
FontFaceRule rule(std::string family, std::uint16_t min, std::uint16_t max, FontStyle style = FontStyle::Normal) {
  FontFaceRule r;
  r.family = std::move(family);
  r.url = "https://fonts.test/" + r.family + "-" + std::to_string(min) + ".woff2";
  r.weight = min;
  r.weight_min = min;
  r.weight_max = max;
  r.style = style;
  return r;
}

// A style that differs from the default only in its font. The family is the raw CSS list, so it
// may hold quotes, several names and generics.
css::ComputedStyle style_asking(std::string family, float weight, css::FontStyle style = css::FontStyle::Normal) {
  css::ComputedStyle s;
  s.font.family = std::move(family);
  s.font.weight.value = weight;
  s.font.style = style;
  return s;
}

// The families of the chosen rules with their lower weight, as "Family/weight".
std::vector<std::string> chosen_by(const std::vector<FontFaceRule>& rules, const std::vector<css::ComputedStyle>& asks) {
  // The filter takes pointers, which here point into asks and so hold for the whole call.
  std::vector<const css::ComputedStyle*> styles;
  for (const auto& s : asks) styles.push_back(&s);
  std::vector<std::string> out;
  for (const FontFaceRule& r : font_usage_from_scene(styles, rules)) {
    // A range shows only its lower end: 100 to 900 becomes "Inter/100". The "s" marks any style
    // other than normal, so italic and oblique look alike here.
    out.push_back(r.family + "/" + std::to_string(r.weight_min) + (r.style == FontStyle::Normal ? "" : "s"));
  }
  return out;
}

TEST(FontUsageTest, FamilyNamesAreUnquotedLowerCasedAndWithoutGenerics) {
  // Both kinds of quotes and the outer blanks go, the blank inside Foo Bar stays, and the empty
  // entry between two commas is dropped. SYSTEM-UI shows that generics are matched in any case,
  // and inherit is left out as well. The order of the list is kept, since it decides which family
  // is tried first.
  EXPECT_EQ(font_family_names(" 'Open Sans' , \"Inter\", sans-serif,, SYSTEM-UI, inherit, Foo Bar "),
            (std::vector<std::string>{"open sans", "inter", "foo bar"}));
  EXPECT_TRUE(font_family_names("serif, monospace, emoji").empty());
}

TEST(FontUsageTest, TheBestFaceIsChosenByFamilyOrderThenStyleThenWeight) {
  struct Case {
    const char* what;
    std::vector<FontFaceRule> rules;
    std::vector<css::ComputedStyle> asks;
    std::vector<std::string> chosen;
  };
  // Each row sets rules against asks. In the first, 600 is 100 away from 700 but 200 from 400, so
  // 700 wins. In the range row, 520 lies within 100 to 900 while the 500 face is 20 off, so the
  // range wins. In the last, B is asked for first and twice, yet the result is A then B, as the
  // rules stand.
  const std::vector<Case> cases = {
      {"the nearer weight wins",
       {rule("Inter", 400, 400), rule("Inter", 700, 700)},
       {style_asking("Inter, sans-serif", 600)},
       {"Inter/700"}},
      {"a weight of 950 counts as 900",
       {rule("Inter", 400, 400), rule("Inter", 800, 800)},
       {style_asking("Inter", 950)},
       {"Inter/800"}},
      {"a weight of 50 counts as 100",
       {rule("Inter", 100, 100), rule("Inter", 300, 300)},
       {style_asking("Inter", 50)},
       {"Inter/100"}},
      {"a weight inside a range is exact",
       {rule("Inter", 100, 900), rule("Inter", 500, 500)},
       {style_asking("Inter", 520)},
       {"Inter/100"}},
      {"italic takes oblique before normal",
       {rule("Inter", 400, 400), rule("Inter", 400, 400, FontStyle::Oblique)},
       {style_asking("Inter", 400, css::FontStyle::Italic)},
       {"Inter/400s"}},
      {"a later family serves when the first has no face",
       {rule("Bar", 400, 400)},
       {style_asking("Foo, Bar", 400)},
       {"Bar/400"}},
      {"the first family wins over a better weight in a later one",
       {rule("Bar", 400, 400), rule("Foo", 900, 900)},
       {style_asking("Foo, Bar", 400)},
       {"Foo/900"}},
      {"quoted names match in any ASCII case",
       {rule("\"open SANS\"", 400, 400)},
       {style_asking("'Open Sans'", 400)},
       {"\"open SANS\"/400"}},
      {"generic families choose nothing", {rule("serif", 400, 400)}, {style_asking("serif, monospace", 400)}, {}},
      {"one face chosen by many nodes is kept once, in the rules' order",
       {rule("A", 400, 400), rule("B", 400, 400)},
       {style_asking("B", 400), style_asking("A", 400), style_asking("B", 410)},
       {"A/400", "B/400"}},
  };
  // The row's description is printed on failure, and the remaining rows still run.
  for (const Case& c : cases) EXPECT_EQ(chosen_by(c.rules, c.asks), c.chosen) << c.what;
}

TEST(FontUsageTest, TheDocumentsNodesDecide) {
  web::BuiltDocument built = web::build_view_document("<p>a</p><p>b</p>", web::FetchedTexts{});
  web::ViewDocument& document = built.document;
  const std::vector<FontFaceRule> rules = {rule("Inter", 400, 400), rule("Inter", 700, 700), rule("Mono", 400, 400)};
  EXPECT_TRUE(font_usage_from_document(document, rules).empty()) << "every node asks for the default serif";
  const std::vector<web::NodeId> paragraphs = document.elements_by_tag_name("p");
  // Stops the test here if the count is wrong, as the next line indexes the second paragraph.
  ASSERT_EQ(paragraphs.size(), 2u);
  // Set straight on the node, without a style sheet. Only this paragraph asks for Inter at 700, so
  // the 400 face and Mono must stay out.
  document.nodes.get(paragraphs[1])->computed_style = style_asking("Inter", 700);
  const std::vector<FontFaceRule> chosen = font_usage_from_document(document, rules);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].weight_min, 700);
}

TEST(WebFontRequestsTest, TheRequestKeyNamesFamilySourceRangeAndStyle) {
  FontFaceRule r = rule("Inter", 100, 900, FontStyle::Italic);
  using namespace std::string_literals;
  // The parts are separated by NUL characters, which the s suffix keeps; a plain C string would
  // end at the first. The literal is split before "100" because \0 followed by those digits would
  // be read as the octal escape \010 and a 0.
  EXPECT_EQ(font_request_key(r), "inter\0https://fonts.test/Inter-100.woff2\0"s + "100-900\0italic"s);
  FontFaceRule upper = r;
  // Only the family changes; the source was built earlier and keeps its spelling, so the equal
  // keys show that the family's case does not count.
  upper.family = "INTER";
  EXPECT_EQ(font_request_key(upper), font_request_key(r));
  upper.style = FontStyle::Oblique;
  EXPECT_NE(font_request_key(upper), font_request_key(r));
}

// The source is relative, so the rule's final address depends on the base it is resolved against.
constexpr const char* kFace = "@font-face { font-family: Inter; src: url(inter.woff2) format('woff2'); }";

TEST(WebFontRequestsTest, EachSheetTextIsScannedOnce) {
  web::FetchedTexts fetched;
  // Filed under the same text as the link's href. The source climbs out of css/, so it resolves to
  // f/site.woff2 beside that folder, under the page's own path.
  fetched.sheets["css/site.css"] = "@font-face { font-family: Site; src: url(../f/site.woff2); }";
  const std::string html = std::string("<style>") + kFace + "</style><style>" + kFace +
                           "</style><style>p { color: red }</style><link rel=stylesheet href='css/site.css'>";
  web::BuiltDocument built = web::build_view_document(html, fetched);
  // The set belongs to the caller and is carried from call to call; it is what makes a later scan
  // skip known texts.
  std::unordered_set<std::uint64_t> seen;
  const std::vector<FontFaceRule> rules = collect_font_face_rules(seen, built.document, "https://app.test/page/");
  // Four sheets give two rules: the twin adds nothing and the paragraph sheet declares no face.
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].url, "https://app.test/page/inter.woff2");
  EXPECT_EQ(rules[1].url, "https://app.test/page/f/site.woff2") << "a linked sheet's sources follow its href";
  EXPECT_EQ(seen.size(), 3u) << "the twin style element is one text; the sheet without @font-face is kept too";

  // Nothing scanned before is read again, even when a face is added to another element later.
  EXPECT_TRUE(collect_font_face_rules(seen, built.document, "https://app.test/page/").empty());
  // The paragraph sheet is known from the first document. The trailing comment makes the other
  // text differ from the earlier one, so it alone is scanned and the set grows from 3 to 4,
  // although the face it declares is the same.
  web::BuiltDocument later = web::build_view_document(
      std::string("<style>p { color: red }</style><style>") + kFace + " /* new */</style>", web::FetchedTexts{});
  const std::vector<FontFaceRule> added = collect_font_face_rules(seen, later.document, "https://app.test/page/");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(seen.size(), 4u);

  // A page's own sheets gave its load's rules already: they count as scanned from the start.
  WebFontRequests requests;
  // No rules are handed over here, only the document, so the empty result below must come from the
  // sheets noted by reset.
  requests.reset({}, &built.document);
  EXPECT_TRUE(collect_font_face_rules(requests.seen_sheet_hashes, built.document, "https://app.test/page/").empty());
}

TEST(WebFontRequestsTest, AFaceGoesToAWorkerOnceAndUnusedFacesNever) {
  const morva::base::testing::ShownProgress shown{"web-fonts"};
  WebFontRequests requests;
  // The ask for 600 picks the 700 face over the 400 one, and no style names Unused, so one of the
  // three is due.
  requests.reset({rule("Inter", 400, 400), rule("Inter", 700, 700), rule("Unused", 400, 400)});
  const css::ComputedStyle ask = style_asking("Inter", 600);
  // Dispatch reads the styles through pointers, so ask has to stay alive for all the calls below.
  const css::ComputedStyle* styles[] = {&ask};
  std::vector<std::vector<FontFaceRule>> spawned;
  // Takes the place of a real worker: it keeps each batch, so the test can look at it as soon as
  // dispatch returns.
  const WebFontWorkerSpawn spawn = [&](const std::string& url, std::vector<FontFaceRule> batch) {
    EXPECT_EQ(url, "https://app.test/");
    spawned.push_back(std::move(batch));
  };
  ::testing::internal::CaptureStderr();
  requests.dispatch("https://app.test/", FontUsageSource{nullptr, styles}, spawn);
  std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(spawned.size(), 1u);
  // Both size checks must stop the test, since the next line indexes into the batch.
  ASSERT_EQ(spawned[0].size(), 1u);
  EXPECT_EQ(spawned[0][0].weight_min, 700);
  EXPECT_NE(printed.find("[web-fonts] 1 of 3 fonts scheduled for async fetch: https://app.test/"), std::string::npos)
      << printed;

  ::testing::internal::CaptureStderr();
  // The same styles choose the 700 face again, but it has been handed out already, so there is
  // neither a batch nor a line of output.
  requests.dispatch("https://app.test/", FontUsageSource{nullptr, styles}, spawn);
  printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(spawned.size(), 1u) << "the second dispatch starts no worker";
  EXPECT_EQ(printed, "");

  // A new page starts afresh.
  requests.reset({rule("Inter", 700, 700)});
  // The 700 face has the same family, source, range and style as before. That it goes out again
  // shows that reset forgets earlier requests as well as replacing the rules.
  requests.dispatch("https://app.test/", FontUsageSource{nullptr, styles}, spawn);
  EXPECT_EQ(spawned.size(), 2u);
}

TEST(WebFontRequestsTest, APageUsingOnlyGenericFamiliesSchedulesNothingAndSaysWhy) {
  const morva::base::testing::ShownProgress shown{"web-fonts"};
  WebFontRequests requests;
  // Italic with a weight range, so that the pending list below has to show both ends and the
  // style.
  requests.reset({rule("Inter", 400, 700, FontStyle::Italic)});
  const css::ComputedStyle ask = style_asking("serif", 400);
  const css::ComputedStyle* styles[] = {&ask};
  int spawned = 0;
  const WebFontWorkerSpawn spawn = [&](const std::string&, std::vector<FontFaceRule>) { ++spawned; };
  ::testing::internal::CaptureStderr();
  requests.dispatch("https://app.test/", FontUsageSource{nullptr, styles}, spawn);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(spawned, 0);
  // The whole line is compared, so any change to its wording fails here. The family list is empty
  // because serif is generic and was filtered out, while the style asked for is still listed.
  EXPECT_EQ(printed,
            "[web-fonts] 0 of 1 fonts scheduled: https://app.test/ view_families=[] view_styles=[\"w=400,s=Normal\"] "
            "pending=[\"Inter(w=400-700,s=Italic)\"]\n");
  // Nothing requested yet, so each dispatch says it again; no rules at all says nothing.
  requests.reset({});
  ::testing::internal::CaptureStderr();
  requests.dispatch("https://app.test/", FontUsageSource{nullptr, styles}, spawn);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace morva::scene
