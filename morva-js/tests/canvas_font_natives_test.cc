// The canvas font natives: font bytes checked (WOFF2 decoded first, within the 16 MiB bounds), faces registered
// and removed, and the @font-face definitions of sheet texts; and the page's FontFace over them.
#include <gtest/gtest.h>

#include <woff2/encode.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "morva-js/dom_shim/canvas/canvas_font_natives.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/tests/live_page_fixture.h"

namespace morva::js {
namespace {

// A file that cannot be opened gives an empty vector and no error, so callers check for emptiness
// where it matters.
std::vector<std::uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The buffer starts at the library's upper bound. length goes in as the capacity and comes back as
// the size written, and the resize drops the unused tail.
std::vector<std::uint8_t> woff2_of(const std::vector<std::uint8_t>& font) {
  std::vector<std::uint8_t> out(woff2::MaxWOFF2CompressedSize(font.data(), font.size()));
  std::size_t length = out.size();
  EXPECT_TRUE(woff2::ConvertTTFToWOFF2(font.data(), font.size(), out.data(), &length));
  out.resize(length);
  return out;
}

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(CanvasFontNative, FontBytesAreCheckedWithinTheirBounds) {
  const std::vector<std::uint8_t> ttf = file_bytes(kDejaVu);
  ASSERT_FALSE(ttf.empty());
  const std::vector<std::uint8_t> woff2 = woff2_of(ttf);
  ASSERT_EQ(std::string(woff2.begin(), woff2.begin() + 4), "wOF2");
  // Apart from the four size bytes this stays the file that passes as WOFF2, so the refusal rests
  // on the announced size.
  std::vector<std::uint8_t> announcing_more = woff2;
  // The header's total size field (big-endian, at byte 16) says 16,777,217.
  announcing_more[16] = 0x01;
  announcing_more[17] = 0x00;
  announcing_more[18] = 0x00;
  announcing_more[19] = 0x01;
  const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};

  // The cut at 19 bytes ends one byte before the size field does (bytes 16 to 19). The last case
  // is 16 × 1024 × 1024 + 1 zeros: no font either, yet it answers QuotaExceededError, so the
  // length is judged before the content.
  const struct {
    const char* name;
    std::optional<std::vector<std::uint8_t>> bytes;
    const char* answer;
  } cases[] = {
      {"TrueType", ttf, ""},
      {"WOFF2", woff2, ""},
      {"WOFF2 cut to 19 bytes", std::vector<std::uint8_t>(woff2.begin(), woff2.begin() + 19), "SyntaxError"},
      {"WOFF2 announcing more than 16 MiB", announcing_more, "SyntaxError"},
      {"PNG", png, "SyntaxError"},
      {"no bytes", std::nullopt, "SyntaxError"},
      {"16,777,217 bytes", std::vector<std::uint8_t>(16777217, 0), "QuotaExceededError"},
  };
  // One realm serves the whole table, which lets the check after the loop show that neither
  // accepted nor refused bytes left font state behind.
  CanvasRealm realm;
  for (const auto& c : cases) {
    EXPECT_EQ(canvas_font_answer(realm, R"({"action":"validate"})", c.bytes), c.answer) << c.name;
  }
  EXPECT_FALSE(realm.state->fonts) << "validation keeps nothing";
  shut_down_canvas_realm(realm);
  // The same bytes passed above, so the changed answer comes from the shut-down realm alone.
  EXPECT_EQ(canvas_font_answer(realm, R"({"action":"validate"})", ttf), "InvalidStateError");
}

TEST(CanvasFontNative, WeightsThatAreNotWholeNumbersRegisterAsNormal) {
  const std::vector<std::uint8_t> ttf = file_bytes(kDejaVu);
  CanvasRealm realm;
  // The realm has no registrations yet; removing a face that is not there counts as success.
  EXPECT_EQ(canvas_font_answer(realm, R"({"action":"remove","family":"A"})", std::nullopt), "")
      << "removing before any registration";
  // The texts are spliced into the JSON as they stand, so 700.5 arrives as a fraction and "700"
  // with its quotes as a string. 65936 is 65536 + 400, which is also 400 when cut to 16 bits.
  for (const char* weight : {"700.5", "\"700\"", "65936"}) {
    const std::string request = std::string(R"({"action":"register","family":"A","weight":)") + weight + "}";
    ASSERT_EQ(canvas_font_answer(realm, request, ttf), "") << weight;
    // Without this check the removal below would prove nothing, since an empty list would pass it
    // as well. The realm is shared by the rounds, so each must leave the list empty for the next.
    ASSERT_FALSE(realm.state->fonts->registered.empty());
    // Removing the face of weight 400 removes what was registered.
    EXPECT_EQ(canvas_font_answer(realm, R"({"action":"remove","family":"A","weight":400})", std::nullopt), "");
    EXPECT_TRUE(realm.state->fonts->registered.empty()) << weight;
  }
}

TEST(CanvasFontNative, DefinitionsTakeEachRulesFirstUrl) {
  // For A the local() source is skipped and url(b.ttf) comes too late, leaving a.woff2; bold is
  // answered as 700. B has no url() and yields no entry, and the paragraph rule is ignored.
  EXPECT_EQ(canvas_parse_fonts_answer(
                "@font-face { font-family: A; src: local(A), url(a.woff2) format('woff2'), url(b.ttf); "
                "font-weight: bold; font-style: italic } @font-face { font-family: B; src: local(B) } p { color: red }"),
            R"([{"family":"A","url":"a.woff2","weight":"700","style":"italic"}])");
  // One character over the bound answers an empty list, not an error.
  EXPECT_EQ(canvas_parse_fonts_answer(std::string(kMaxParsedFontSheet + 1, ' ')), "[]");
}

TEST(CanvasFontNative, StyleSheetsOfTheDocumentListTheirFaces) {
  testing::LiveDomPage page(
      "<head><style>@font-face { font-family: Inline; src: url(i.woff2) }</style>"
      "<style disabled>@font-face { font-family: Off; src: url(o.woff2) }</style></head><body></body>",
      testing::WithShim::Yes);
  // Gives the realm the document whose sheets the calls below read.
  attach_canvas_document(*page.shim_handles.canvas_realm.borrow_mut(), page.document);
  // The disabled sheet is left out. A rule without weight or style answers 400 and normal, and an
  // inline sheet has a null base.
  EXPECT_EQ(page.call("__morva_canvasCSSFonts()"),
            R"([{"family":"Inline","url":"i.woff2","base":null,"weight":"400","style":"normal"}])");
  // A FontFace over bytes that are no font fails at once.
  EXPECT_EQ(page.call("new FontFace('X', new Uint8Array([1, 2, 3])).status"), "error");
  // The exception is caught inside the script so that its message comes back as an ordinary value.
  EXPECT_EQ(page.call("(function () { try { new FontFace('X'); } catch (e) { return e.message; } })()"),
            "Missing FontFace arguments");
}

// Canvas text in generic kinds alone reads no sheet (no rule can name them), so its cost does not grow with the
// document; any font with a name, a quoted generic word among them, still finds the page's faces.
TEST(CanvasFontNative, OnlyFontsWithANamedFamilyLookForThePagesFaces) {
  testing::LiveDomPage page("<head><style>@font-face { font-family: Inline; src: url(i.woff2) }</style></head><body>"
                            "</body>",
                            testing::WithShim::Yes);
  attach_canvas_document(*page.shim_handles.canvas_realm.borrow_mut(), page.document);
  // Covers upper case, a weight before the size, and lists made up of generic words.
  // document.fonts stays empty as long as no sheet has been read.
  for (const char* font : {"16px sans-serif", "bold 12px SERIF, monospace", "10px system-ui, cursive, fantasy"}) {
    page.call(std::string("__morva_canvasUseFont('") + font + "', 'x')");
    EXPECT_EQ(page.call("String(document.fonts.size)"), "0") << font;
  }
  // The quoted word does not name the sheet's face, but it is enough to have the sheet read, which
  // puts Inline into document.fonts.
  page.call("__morva_canvasUseFont('16px \"serif\"', 'x')");
  EXPECT_EQ(page.call("String(document.fonts.size)"), "1") << "a quoted generic word is a name";

  // A fresh page is needed because the first one has its face listed by now.
  testing::LiveDomPage named("<head><style>@font-face { font-family: Inline; src: url(i.woff2) }</style></head>"
                             "<body></body>",
                             testing::WithShim::Yes);
  attach_canvas_document(*named.shim_handles.canvas_realm.borrow_mut(), named.document);
  // The generic font comes first to show that skipping the look-up once does not prevent it for
  // the named font that follows.
  named.call("__morva_canvasUseFont('16px sans-serif', 'x')");
  named.call("__morva_canvasUseFont('16px Inline, sans-serif', 'x')");
  EXPECT_EQ(named.call("String(document.fonts.size)"), "1");
  // The exact state is left open, since the load may already have moved on by the time the status
  // is read.
  EXPECT_NE(named.call("Array.from(document.fonts)[0].status"), "unloaded") << "the named face starts loading";
}

}  // namespace
}  // namespace morva::js
