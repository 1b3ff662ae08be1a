/*
 * Builds whole pages from HTML strings and checks the document, the node geometry and the layout
 * output that come back. Most tests go through build(), which runs the pipeline once with a
 * fixed-advance measurer; later passes take the same document and paint table again and change
 * them in place. Relayout reuses the computed styles, while restyle runs the cascade first. The
 * iframe tests put fetched content on a node after the first build, so it shows only once another
 * layout has run. Helpers return references and pointers into the document they are given, which
 * has to outlive them.
 */
#include "morva-web/runtime/commit/document_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "first_element.h"
#include "morva-web/dom/embedded.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/runtime/commit/iframe_documents.h"
#include "morva-web/runtime/commit/responsive_images.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using web::testing::first;

// Shared by the first build and the later passes, so that geometry from two runs can be compared
// for exact equality.
const web::testing::FixedAdvanceTextMeasurer kMeasurer;

// Passes empty fetched texts, so a page gets only what its own markup holds. The default viewport
// of 800 by 600 is what the widths expected below are worked out from.
DocumentPipelineOutput build(std::string_view html, ViewportSize viewport = {800.0f, 600.0f}) {
  return process_top_level_document(html, FetchedTexts{}, viewport, kMeasurer);
}

// The geometry layout left for the element with the id attribute `id`.
const NodeGeometry& element(const ViewDocument& document, const std::string& id) {
  // The id must be in the index; callers ask only for ids they wrote into their own HTML.
  return geometry(document, document.id_index.at(id));
}

// ---- The pipeline and the layout sequence ----

TEST(DocumentPipeline, ABuiltDocumentStartsUnscrolledAtItsViewport) {
  const DocumentPipelineOutput built = build("<div id=d>text</div>");
  EXPECT_EQ(built.document.viewport_window, (ViewportWindow{0.0f, 0.0f, 800.0f, 600.0f}));
  // The 16 is the default body margin, 8 px on each side, so an auto-width block is 784 px wide
  // here.
  EXPECT_EQ(element(built.document, "d").width, 800.0f - 16.0f);
  EXPECT_GT(element(built.document, "d").height, 0.0f);
  EXPECT_TRUE(built.layout.boxes.boxes.empty()) << "the passes' working tables are not handed back";
  EXPECT_TRUE(built.layout.fragments.empty()) << "fragments live on their nodes only";
  EXPECT_TRUE(element(built.document, "d").layout_fragment.has_value());
  EXPECT_FALSE(built.layout.box_rects.empty());
}

// Layout's records sit beside the document, keyed by node id: a node that leaves the live tree and comes back
// starts unplaced, as a new node does, and a copy of the document has a table of its own.
TEST(DocumentPipeline, GeometryFollowsTheNodeInAndOutOfTheLiveTree) {
  DocumentPipelineOutput built = build("<div id=d><p id=p>some words</p></div>");
  ViewDocument& document = built.document;
  const NodeId p = document.id_index.at("p");
  const NodeId text = document.node(p)->children.at(0);
  // Copied by value, because the detach below resets the entry in the table, and both the copied
  // document and the later layout are compared with what stood here.
  const NodeGeometry laid_out = geometry(document, p);
  ASSERT_TRUE(laid_out.layout_fragment.has_value());
  ASSERT_GT(laid_out.height, 0.0f);
  ASSERT_FALSE(geometry(document, text).text_fragments.empty());

  // The copy has to be taken before the detach, so that its table still holds the laid-out
  // records.
  ViewDocument copy = document;
  document.detach_child(p);
  EXPECT_EQ(geometry(document, p), NodeGeometry{});
  // The text node is a child of p: detaching an element resets the records of its subtree too, not
  // just its own.
  EXPECT_EQ(geometry(document, text), NodeGeometry{});
  document.attach_child(document.id_index.at("d"), p);
  EXPECT_EQ(geometry(document, p), NodeGeometry{});
  EXPECT_EQ(geometry(copy, p), laid_out);
  // This comes after the copy was compared with laid_out, since it changes the copy's x.
  mutable_geometry(copy, p).x += 1.0f;
  EXPECT_EQ(geometry(document, p), NodeGeometry{}) << "the copy's table is its own";

  (void)restyle_and_layout(document, built.paint, {800.0f, 600.0f}, kMeasurer);
  // As p was the only child of d, attaching it again puts it in its old place, and a layout at the
  // same viewport must give the same fragment.
  EXPECT_EQ(geometry(document, p).layout_fragment, laid_out.layout_fragment);
  EXPECT_FALSE(geometry(document, text).text_fragments.empty());
}

// Lengths too large for a float (1e39px reads as infinity) are taken as the largest length the engine keeps,
// and every sum layout makes of them stays finite.
TEST(DocumentPipeline, OutOfRangeLengthsSaturateAndBoxesStayFinite) {
  struct Case {
    const char* html;
    float width;  // of #d; NaN: only finite
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Two limits are expected. A length known from the style alone stops at kMaxLength: 1e38px * 100
  // is 1e40, past the float maximum of about 3.4e38. One that needs the container's width stops at
  // kMaxLayoutLength. The four nested widths of 1e9% each multiply by 1e7, so 784 px would become
  // 7.84e30, still a finite float; that case therefore shows the layout limit itself and not just
  // protection from infinity.
  const Case cases[] = {
      {"<div id=d style='width:1e39px'></div>", css::kMaxLength},
      {"<div id=d style='width:-1e39px'></div>", 0.0f},  // as any negative width
      {"<div id=d style='width:1e39in'></div>", css::kMaxLength},
      {"<div id=d style='width:1e39em'></div>", css::kMaxLength},
      {"<div id=d style='width:calc(1e38px * 100)'></div>", css::kMaxLength},
      {"<div id=d style='width:calc(100% + 1e39px)'></div>", css::kMaxLayoutLength},
      {"<div id=d style='width:1e39%'></div>", css::kMaxLayoutLength},
      {"<div style='width:1e9%'><div style='width:1e9%'><div style='width:1e9%'><div id=d style='width:1e9%'>"
       "</div></div></div></div>",
       css::kMaxLayoutLength},
      {"<div id=d style='font-size:1e39px; width:1e30em; padding:1e39px; margin:1e39px; border:1e39px solid'>"
       "</div>",
       nan},
      {"<div id=d style='position:absolute; left:1e39px; top:1e39%; width:1e39vw; height:1e39vh'></div>", nan},
      {"<div style='display:flex'><div id=d style='flex:1e39 1e39 1e39px'></div><div style='flex:1e39'></div>"
       "</div>",
       nan},
      {"<p style='line-height:1e39'>a</p><p style='line-height:1e39%'>b</p><p style='line-height:1e39px'>c</p>"
       "<div id=d></div>",
       800.0f - 16.0f},
      {"<div id=d style='width:10px; aspect-ratio:1e38/1e-38'></div><div style='height:10px; aspect-ratio:1e-38/1e38'>"
       "</div>",
       10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    const DocumentPipelineOutput built = build(c.html);
    // Text nodes and siblings are checked along with #d. Positions matter as much as sizes: in the
    // line-height case the y of #d adds up the heights of three huge paragraphs.
    for (const auto& [id, live] : built.document.nodes) {
      const NodeGeometry& node = geometry(built.document, id);
      EXPECT_TRUE(std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.width) &&
                  std::isfinite(node.height))
          << "node " << id;
    }
    // NaN compares unequal even to itself, so the cases without an expected width have to be told
    // apart with isnan and not with ==.
    if (!std::isnan(c.width)) {
      EXPECT_EQ(element(built.document, "d").width, c.width);
    }
  }
}

TEST(DocumentPipeline, RestyleKeepsScrollAndRecascadesWhileRelayoutOnlyLaysOut) {
  // At 800 px the media rule does not match and the div is 10 px high; at 1024 px it matches and
  // asks for 40 px. The height therefore tells whether the cascade has run since the viewport
  // changed.
  const std::string html =
      "<style>div { height: 10px } @media (min-width: 1000px) { div { height: 40px } }</style><div id=d></div>";
  DocumentPipelineOutput built = build(html);
  // Written straight into the window, far beyond the end of a page whose only box is 10 px high.
  // Both passes below must keep the 500 as it is, without clamping it to the content.
  built.document.viewport_window->scroll_y = 500.0f;

  const LayoutOutput relaid = relayout_document(built.document, built.paint, {1024.0f, 768.0f}, kMeasurer);
  EXPECT_EQ(built.document.viewport_window, (ViewportWindow{0.0f, 500.0f, 1024.0f, 768.0f}));
  EXPECT_EQ(element(built.document, "d").width, 1024.0f - 16.0f);
  EXPECT_EQ(element(built.document, "d").height, 10.0f) << "relayout does not run the cascade";
  EXPECT_EQ(relaid.viewport_width, 1024.0f);

  // The viewport is the same as in the relayout above, so the change from 10 to 40 px comes from
  // the cascade alone.
  const LayoutOutput restyled = restyle_and_layout(built.document, built.paint, {1024.0f, 768.0f}, kMeasurer);
  EXPECT_EQ(built.document.viewport_window, (ViewportWindow{0.0f, 500.0f, 1024.0f, 768.0f}));
  EXPECT_EQ(element(built.document, "d").height, 40.0f);
  EXPECT_EQ(restyled.viewport_width, 1024.0f);
}

TEST(DocumentPipeline, KeepsItsListsOfPicturesSelectsIframesAndMediaAsNodesComeAndGo) {
  DocumentPipelineOutput built = build(
      "<div id=box><iframe id=f></iframe><select id=s></select><video id=v controls></video></div>"
      "<picture id=p></picture><audio id=a></audio><audio id=b></audio>");
  ViewDocument& document = built.document;
  const NodeId frame = document.id_index.at("f");
  const NodeId select = document.id_index.at("s");
  EXPECT_EQ(std::vector<NodeId>(document.live_elements(TagKind::Iframe).begin(),
                                document.live_elements(TagKind::Iframe).end()),
            std::vector<NodeId>{frame});
  EXPECT_EQ(document.live_elements(TagKind::Picture).size(), 1u);
  // The page does have a div, #box. Only certain kinds are tracked, and asking for another gives
  // an empty list, which does not mean that no such element exists.
  EXPECT_TRUE(document.live_elements(TagKind::Div).empty());
  // Copies the span into a vector because std::span has no operator==. The list is fetched anew on
  // each call, so a result is not read through a span taken before the tree changed.
  const auto ids = [&](TagKind kind) {
    const std::span<const NodeId> live = document.live_elements(kind);
    return std::vector<NodeId>(live.begin(), live.end());
  };
  const NodeId video = document.id_index.at("v");
  const NodeId audio_a = document.id_index.at("a");
  const NodeId audio_b = document.id_index.at("b");
  EXPECT_EQ(ids(TagKind::Video), std::vector<NodeId>{video});
  // The list follows the order of the elements in the page.
  EXPECT_EQ(ids(TagKind::Audio), (std::vector<NodeId>{audio_a, audio_b}));

  const NodeId box = document.id_index.at("box");
  // Detaching the container must take its descendants off the lists, though none of them is
  // detached by name.
  document.detach_child(box);
  EXPECT_TRUE(document.live_elements(TagKind::Iframe).empty());
  EXPECT_TRUE(document.live_elements(TagKind::Select).empty());
  EXPECT_TRUE(document.live_elements(TagKind::Video).empty());
  // Attached to the root and not to its former parent, the body: being in the live tree is enough
  // to be listed again, under the same node ids.
  document.attach_child(document.root, box);
  ASSERT_EQ(document.live_elements(TagKind::Select).size(), 1u);
  EXPECT_EQ(document.live_elements(TagKind::Select)[0], select);
  EXPECT_EQ(ids(TagKind::Video), std::vector<NodeId>{video});
  // Erasing one node must drop just that node from its list; for the audio elements below, {a, b}
  // becomes {b}.
  EXPECT_TRUE(document.erase_live_node(frame));
  EXPECT_TRUE(document.live_elements(TagKind::Iframe).empty());
  EXPECT_TRUE(document.erase_live_node(audio_a));
  EXPECT_EQ(ids(TagKind::Audio), std::vector<NodeId>{audio_b});
}

// Answers as the fixed-advance measurer does, but only from the thread that runs layout.
class OneThreadMeasurer final : public TextMeasurer {
 public:
  // Every override forwards to kMeasurer, so both measurers give the same numbers and the test
  // below can demand identical geometry. An override added here has to forward as well, or
  // differences between measurers would look like differences between threads.
  float measure_text_for_layout(std::string_view text, const css::ComputedStyle& style) const override {
    return kMeasurer.measure_text_for_layout(text, style);
  }
  float space_width(const css::ComputedStyle& style) const override { return kMeasurer.space_width(style); }
  LineMetrics line_metrics(const css::ComputedStyle& style) const override { return kMeasurer.line_metrics(style); }
  LineMetrics text_line_metrics(std::string_view text, const css::ComputedStyle& style) const override {
    return kMeasurer.text_line_metrics(text, style);
  }
  TextPrefixFit fit_text_prefix(std::string_view text, const css::ComputedStyle& style, float max) const override {
    return kMeasurer.fit_text_prefix(text, style, max);
  }
  float x_height(const css::ComputedStyle& style) const override { return kMeasurer.x_height(style); }
};

// A page of many table cells has its cells' content widths worked out on several threads at once when the
// measurer allows it: every node's geometry must be the one a layout on one thread gives. The cells hold what
// makes their widths differ: unbreakable and nowrap text, preserved lines, inline blocks, images, nested tables,
// spans across columns, percentages of the width they are measured at, collapsed borders (whose cells lay out with adjusted styles), and a table
// made of CSS cells. The page sits in a box that scrolls when needed, so a second pass runs once it overflows.
TEST(DocumentPipeline, CellWidthsWorkedOutOnSeveralThreadsLayOutAsOnOne) {
  std::string html =
      "<style>.n{white-space:nowrap} .ib{display:inline-block;width:40px;margin:0 3px} .c{border-collapse:collapse}"
      ".c td{border:3px solid} .t{display:table} .r{display:table-row} .t .r>div{display:table-cell;padding:1px}"
      ".s{overflow:auto;height:400px;width:300px}</style><div class=s>";
  // Makes 24 tables of 4 rows. The six row kinds come up 16 times each and hold 4, 3, 4, 10, 4 and
  // 4 td elements, nested ones included, so there are 16 * 29 = 464 cells. Changing the counts or
  // the rows can bring this below the 400 asserted further down.
  for (int t = 0; t < 24; ++t) {
    // Multiples of 3 are tested first, so of t = 4, 9, 14 and 19 only 4, 14 and 19 become
    // fixed-layout tables; 9 gets collapsed borders.
    html += t % 3 == 0 ? "<table class=c>" : t % 5 == 4 ? "<table style='table-layout:fixed;width:500px'>" : "<table>";
    for (int r = 0; r < 4; ++r) {
      html += "<tr>";
      // Runs from 0 to 95, a different number for each row.
      const std::string n = std::to_string(t * 4 + r);
      // Adding t shifts the kinds from table to table: table 0 has kinds 0 to 3, table 3 has 3, 4,
      // 5 and 0. The columns of a table thus combine cells of different kinds.
      switch ((t + r) % 6) {
        case 0: html += "<td>short <b>bold</b><td class=n>no wrap at all " + n + "<td>unbreakable" + n + "word<td>x"; break;
        case 1: html += "<td colspan=2>two columns of words " + n + "<td><pre>a\nlonger line</pre><td>y"; break;
        case 2: html += "<td><span class=ib>box</span> and <span class=ib>box</span><td><img width=37 height=5>"
                        "<td width=30%>a third<td>z"; break;
        case 3: html += "<td><table><tr><td>inner " + n + "<td>cell</table><td>after<td><ul><li>item</ul><td>w"
                        "<td><table><tr><td><table><tr><td>deep " + n + "</table><td>x y</table>"; break;
        case 4: html += "<td style='padding:4px 9px'>padded " + n + "<td><div style='width:50%'>half</div><td>"
                        "<div style='min-width:61px'>min</div><td><div style='margin-left:10%'>v</div>"; break;
        default: html += "<td><p>para one</p><p>para two " + n + "</p><td>&nbsp;<td><input size=3><td>u"; break;
      }
    }
    html += "</table>";
  }
  html += "<div class=t>";
  // These cells are divs, so they take part in the geometry comparison but not in the td count.
  for (int r = 0; r < 70; ++r) html += "<div class=r><div>css</div><div>cell " + std::to_string(r) + "</div></div>";
  html += "</div></div>";

  DocumentPipelineOutput threads = build(html);
  const DocumentPipelineOutput one =
      process_top_level_document(html, FetchedTexts{}, {800.0f, 600.0f}, OneThreadMeasurer{});
  // The loop below walks the ids of one document only; with equal sizes, a node that only the
  // other has cannot slip through.
  ASSERT_EQ(threads.document.nodes.size(), one.document.nodes.size());
  // Shows that the reference layout really ran without workers; otherwise the comparison could set
  // two threaded layouts side by side.
  EXPECT_EQ(one.layout.cells_measured_ahead, 0u);
  std::size_t cells = 0;
  for (const auto& [id, node] : one.document.nodes) {
    cells += node.kind.is_element() && node.tag.kind() == TagKind::Td ? 1 : 0;
    ASSERT_TRUE(geometry(threads.document, id) == geometry(one.document, id)) << "node " << id;
  }
  ASSERT_GE(cells, 400u) << "too few cells to be worked out on other threads";
  // The first div of the page is the scrolling box of class s that wraps everything else.
  const NodeGeometry& scroller = geometry(one.document, first(one.document, TagKind::Div));
  EXPECT_GT(scroller.layout_fragment->scrollable_overflow.height, scroller.height) << "the page must overflow its box";
  // hardware_concurrency() may also return 0 when the number is unknown, and that ends the test
  // here too. The geometry has been compared by then.
  if (std::thread::hardware_concurrency() < 2) return;  // no worker on a single core
  // The workers run when the scheduler lets them: on a crowded machine the pass may have measured every cell
  // itself. Lay out again until some cells' widths came from a worker, the boxes the same each time.
  std::size_t ahead = threads.layout.cells_measured_ahead;
  // Not entered when the first build already used widths from a worker. Otherwise it repeats the
  // layout until some are used or 60 seconds have passed, and in the latter case the last check
  // fails.
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       ahead == 0 && std::chrono::steady_clock::now() < deadline;) {
    ahead = relayout_document(threads.document, threads.paint, {800.0f, 600.0f}, kMeasurer).cells_measured_ahead;
    for (const auto& [id, node] : one.document.nodes) {
      ASSERT_TRUE(geometry(threads.document, id) == geometry(one.document, id)) << "node " << id;
    }
  }
  EXPECT_GT(ahead, 0u) << "no cell's widths came from a worker";
}

// ---- Responsive images ----

TEST(ResponsiveImages, SrcsetDefaultCandidate) {
  // A candidate of density 1 is preferred, and one without a descriptor counts as 1x: in "a.png
  // 2x,, b.png" the second wins. With no such candidate the first one stands, as in "a.png 2x,
  // c.png 3x". Stray commas are skipped, and a list with no candidate gives nullopt, not an empty
  // string.
  const struct {
    std::string_view srcset;
    std::optional<std::string> url;
  } cases[] = {
      {"a.png 2x, b.png 1x", "b.png"},
      {"a.png 2x, c.png 3x", "a.png"},
      {"a.png 1.0x", "a.png"},
      {"a.png 480w", "a.png"},
      {"a.png 480w, b.png 800w", "a.png"},
      {" a.png ", "a.png"},
      {"a.png 2x,", "a.png"},
      {"a.png 2x,, b.png", "b.png"},
      {"", std::nullopt},
      {" , ,", std::nullopt},
      {" ,, ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(srcset_default_url(c.srcset), c.url) << c.srcset;
}

TEST(ResponsiveImages, TheFirstFittingSourceGivesThePictureItsImage) {
  // In the third case the sources before ok.png are passed over in turn: one marked data-empty,
  // one with a data: URL in capitals, one without srcset and one for print. The last two cases
  // keep the img's own src, because the source comes after the img or the img is not a direct
  // child of the picture.
  const struct {
    std::string_view body;
    float width;
    std::string url;
  } cases[] = {
      {R"h(<source media="(min-width: 800px)" srcset="big.png"><img src="small.png">)h", 1000.0f, "big.png"},
      {R"h(<source media="(min-width: 800px)" srcset="big.png"><img src="small.png">)h", 600.0f, "small.png"},
      {R"(<source data-empty srcset="x.png"><source srcset="DATA:image/gif;base64,R0lGODlhAQABAIAAAP"><source>)"
       R"(<source media="print"><source srcset="ok.png"><source srcset="late.png"><img src="small.png">)",
       600.0f, "ok.png"},
      {R"(<img src="small.png"><source srcset="big.png">)", 600.0f, "small.png"},
      {R"(<source srcset="big.png"><span><img src="small.png"></span>)", 600.0f, "small.png"},
  };
  for (const auto& c : cases) {
    const std::string html = "<picture>" + std::string(c.body) + "</picture>";
    const DocumentPipelineOutput built = build(html, {c.width, 600.0f});
    const ViewNode& image = *built.document.node(first(built.document, TagKind::Img));
    ASSERT_TRUE(image.element_data);
    EXPECT_EQ(image.element_data->url, c.url) << c.body << " at " << c.width;
  }
}

// Built at 600 px, the same markup shows small.png, as the test above checks. Built at 1000 px and
// then laid out at 600 px it keeps big.png, so the image depends on the widths the document has
// been through and not only on the current one.
TEST(ResponsiveImages, APickOutlivesALaterViewportThatNoSourceFits) {
  DocumentPipelineOutput built =
      build(R"h(<picture><source media="(min-width: 800px)" srcset="big.png"><img src="small.png"></picture>)h",
            {1000.0f, 600.0f});
  (void)relayout_document(built.document, built.paint, {600.0f, 600.0f}, kMeasurer);
  EXPECT_EQ(built.document.node(first(built.document, TagKind::Img))->element_data->url, "big.png");
}

// ---- Iframe documents ----

// Markup text as an attribute value between double quotes.
std::string attribute_text(std::string_view text) {
  std::string out;
  // One pass over the input, so the ampersand of an entity just written is not escaped again.
  // Nested calls do escape it: a quote becomes &quot; at the first level and &amp;quot; at the
  // second, and each parse undoes one level.
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

// Gives the frame a content box that is not empty, without which it gets no document. The same 200
// by 100 is expected as the viewport of the inner document.
constexpr std::string_view kFrameStyle = R"(style="width: 200px; height: 100px")";

std::string iframe_with_srcdoc(std::string_view html) {
  return "<iframe " + std::string(kFrameStyle) + " srcdoc=\"" + attribute_text(html) + "\"></iframe>";
}

// The static document of the first iframe of `document`; null when it has none.
const ViewDocument* frame_document(const ViewDocument& document) {
  const std::span<const NodeId> frames = document.live_elements(TagKind::Iframe);
  if (frames.empty()) return nullptr;
  const ViewNode& frame = *document.node(frames[0]);
  if (!frame.iframe_document) return nullptr;
  const auto* content = std::get_if<IframeDocument::Static>(&frame.iframe_document->value);
  // The document belongs to the shared pointer on the frame's node, and a layout replaces it. The
  // raw pointer must be fetched again after each pass.
  return content != nullptr ? content->document.get() : nullptr;
}

TEST(IframeDocuments, StaticDocumentsNestThreeLevelsDeep) {
  std::string html = "<p id=leaf>leaf</p>";
  // Wraps the leaf in four iframes, one more than are given documents, so the leaf itself would
  // sit in a fourth nested document.
  for (int level = 0; level < 4; ++level) html = iframe_with_srcdoc(html);
  const DocumentPipelineOutput built = build(html);

  const ViewDocument* level = &built.document;
  for (int depth = 1; depth <= 3; ++depth) {
    level = frame_document(*level);
    ASSERT_NE(level, nullptr) << "level " << depth;
    EXPECT_EQ(level->viewport_window, (ViewportWindow{0.0f, 0.0f, 200.0f, 100.0f}));
  }
  // The third document must still contain an iframe; otherwise the null below would only mean that
  // there was no frame to fill.
  EXPECT_FALSE(level->live_elements(TagKind::Iframe).empty());
  EXPECT_EQ(frame_document(*level), nullptr) << "the fourth level gets no document";
}

// A page whose one iframe shows fetched content: `srcdoc` when given, the fetched texts, the frame's style.
struct FetchedFrame {
  ViewDocument document;
  PaintTable paint;
  NodeId frame = 0;
};

// The page is built before the source is set on the node, so the returned document does not show
// the fetched content yet. Callers must run relayout_document first.
FetchedFrame page_with_fetched_frame(std::string_view attributes, FetchedFrameSource source) {
  DocumentPipelineOutput built = build("<iframe " + std::string(attributes) + "></iframe>");
  FetchedFrame page{std::move(built.document), std::move(built.paint)};
  page.frame = first(page.document, TagKind::Iframe);
  page.document.node(page.frame)->fetched_frame = std::move(source);
  return page;
}

TEST(IframeDocuments, ABlankSrcdocFallsBackToTheFetchedDocument) {
  // The srcdoc holds only spaces, which counts as blank; any other text there would be meant to
  // win over the fetched html.
  FetchedFrame page =
      page_with_fetched_frame(std::string(kFrameStyle) + R"( srcdoc="  " src="a.html")",
                              {.html = "<p id=fetched></p>", .stylesheets = R"({"s.css": "p { height: 7px }"})"});
  (void)relayout_document(page.document, page.paint, {800.0f, 600.0f}, kMeasurer);
  const ViewDocument* content = frame_document(page.document);
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(content->id_index.contains("fetched"));
}

TEST(IframeDocuments, FetchedSheetsApplyInsideTheFrame) {
  FetchedFrame page = page_with_fetched_frame(
      kFrameStyle, {.html = R"(<link rel=stylesheet href="s.css"><p id=p></p>)",
                    .stylesheets = R"( {"s.css": "p { height: 7px }"} )"});
  (void)relayout_document(page.document, page.paint, {800.0f, 600.0f}, kMeasurer);
  const ViewDocument* content = frame_document(page.document);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(element(*content, "p").height, 7.0f);
}

TEST(IframeDocuments, AnEmptyContentBoxGetsNoDocument) {
  // One side of zero is enough to make the content box empty, whichever side it is.
  for (const std::string_view style : {R"(style="width: 0; height: 100px")", R"(style="width: 100px; height: 0")"}) {
    const DocumentPipelineOutput built =
        build("<iframe " + std::string(style) + " srcdoc=\"<p>x</p>\"></iframe>");
    EXPECT_EQ(frame_document(built.document), nullptr) << style;
  }
}

TEST(IframeDocuments, EveryLayoutRebuildsTheDocumentAndReportsMalformedSheetsAgain) {
  // "[1]" is valid JSON but not an object of sheet texts, so it counts as malformed. The frame's
  // html is used all the same.
  FetchedFrame page = page_with_fetched_frame(kFrameStyle, {.html = "<p id=p></p>", .stylesheets = "[1]"});
  // Holds on to both documents. If the first were freed, the second could be allocated at the same
  // address and the comparison of pointers at the end would prove nothing.
  std::vector<std::shared_ptr<ViewDocument>> documents;
  for (int run = 0; run < 2; ++run) {
    ::testing::internal::CaptureStderr();
    (void)relayout_document(page.document, page.paint, {800.0f, 600.0f}, kMeasurer);
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::string prefix =
        "[morva-web] ignoring malformed __morva_resolved_src_stylesheets on an iframe: ";
    EXPECT_TRUE(log.starts_with(prefix)) << log;
    // One line for each layout: the report is neither repeated within a pass nor held back on the
    // second one.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    ASSERT_NE(frame_document(page.document), nullptr) << "the frame is built without the sheets";
    const ViewNode& frame = *page.document.node(page.frame);
    documents.push_back(std::get<IframeDocument::Static>(frame.iframe_document->value).document);
  }
  EXPECT_NE(documents[0], documents[1]);
}

TEST(IframeDocuments, NestedFramesAreFilledFromTheFrameMapOnly) {
  const std::string inner = R"(<iframe src="inner.html" style="width: 50px; height: 20px"></iframe>)";
  // A record may be an object or an array of html and sheets. A record without html, a repeated
  // key and text after the closing brace each make the map malformed and are logged. A key that
  // differs only in case is well formed but matches no src, so the frame stays unfilled without a
  // message.
  const struct {
    std::string_view frames;
    bool filled;
    bool logged;
  } cases[] = {
      {R"({"inner.html": {"html": "<p id=deep></p>", "stylesheets": {"d.css": "p {}"}}})", true, false},
      {R"({"inner.html": ["<p id=deep></p>", {}]})", true, false},
      {R"({"inner.html": {"stylesheets": {}}})", false, true},
      {R"({"inner.html": {"html": "<p id=deep></p>", "html": "<p id=deep></p>"}})", false, true},
      {R"({"inner.html": {"html": "<p id=deep></p>"}} x)", false, true},
      {R"({"INNER.html": {"html": "<p id=deep></p>"}})", false, false},
  };
  for (const auto& c : cases) {
    FetchedFrame page = page_with_fetched_frame(kFrameStyle, {.html = inner, .frames = std::string(c.frames)});
    ::testing::internal::CaptureStderr();
    (void)relayout_document(page.document, page.paint, {800.0f, 600.0f}, kMeasurer);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.starts_with("[morva-web] ignoring malformed __morva_resolved_src_frames on an iframe: "),
              c.logged)
        << c.frames << log;
    const ViewDocument* content = frame_document(page.document);
    // A malformed map costs only the nested frame its content; the outer one is still built from
    // its own html.
    ASSERT_NE(content, nullptr) << c.frames;
    const ViewDocument* nested = frame_document(*content);
    EXPECT_EQ(nested != nullptr && nested->id_index.contains("deep"), c.filled) << c.frames;
    if (!c.filled) continue;
    const ViewNode& nested_frame = *content->node(content->live_elements(TagKind::Iframe)[0]);
    // Fetched content travels in fetched_frame and must not turn up among the attributes, neither
    // by name nor by value.
    for (const auto& [name, value] : nested_frame.attributes) {
      EXPECT_FALSE(name.starts_with("__morva")) << name;
      EXPECT_EQ(value.find("deep"), std::string::npos) << name;
    }
    ASSERT_TRUE(nested_frame.fetched_frame);
    // The nested frame is handed the whole map, so frames further down can be looked up in it too.
    // Comparing the parsed maps leaves the spacing of the text free.
    EXPECT_EQ(read_frame_map(*nested_frame.fetched_frame->frames), read_frame_map(c.frames));
  }
}

TEST(IframeDocuments, FrameJsonIsWrittenCompactAndReadsBack) {
  const FrameMap frames = {{"a\"b.html", FrameRecord{.html = "<p>\n</p>", .stylesheets = {{"s.css", "p{}"}}}}};
  const std::string json = write_frame_map(frames);
  // In the raw string \n is a backslash and an n, while the map holds a real line break: the
  // writer has to escape it, as it does the quote in the key.
  EXPECT_EQ(json, R"({"a\"b.html":{"html":"<p>\n</p>","stylesheets":{"s.css":"p{}"}}})");
  EXPECT_EQ(read_frame_map(json), frames);
  // Sheet texts must be an object whose values are strings; a number as value or an array at the
  // top gives no result.
  EXPECT_FALSE(read_stylesheet_texts(R"({"a": 1})"));
  EXPECT_FALSE(read_stylesheet_texts(R"(["a"])"));
}

TEST(IframeDocuments, PageAttributesCannotStandInForFetchedContent) {
  // The iframe has a size but neither srcdoc nor fetched_frame, so a document here could come only
  // from the attribute in the markup.
  const DocumentPipelineOutput built =
      build(std::string("<iframe ") + std::string(kFrameStyle) + R"( __morva_resolved_src_html="<p id=x></p>"></iframe>)");
  EXPECT_EQ(frame_document(built.document), nullptr);
}

}  // namespace
}  // namespace morva::web
