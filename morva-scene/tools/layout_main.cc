// morva-layout PAGE.html [--width W] [--height H] [--boxes] [--time] [--repeat N]: builds the live document of a
// page, styles it and lays it out at the given viewport (CSS px, 800 × 600 by default) with its pictures (files
// beside the page, data: URLs) at their natural sizes, then prints its layout snapshot (every node with its box and a
// digest of its computed style, pretty-printed JSON). With --boxes it prints the border box of every element as one
// JSON line in document order, {"i", "tag", "path", "x", "y", "w", "h"}, the form a reference browser's
// getBoundingClientRect dump takes, so the two compare box by box (a path deeper than 16 tag names keeps its first
// and last 8, with "…N…" for the N left out; a transformed box gives its bounds after the transforms, as
// getBoundingClientRect does); elements that are not rendered give zeros. With --time it prints how
// long parse, style and layout took: the linked sheets are read first, outside the timing, as a browser's are
// fetched. With --repeat N the page is built N times in the process and --time prints the median, the figure a
// browser's repeated timing of one page gives.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-scene/text/layout_tool_measurer.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-web/dom/build.h"
#include "morva-web/dom/element_tag.h"
#include "morva-web/dom/parsed_tree_walk.h"
#include "morva-web/layout/layout_snapshot.h"
#include "morva-web/paint/hit_test.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/util/text.h"

// How the tool measures text. The real measurer is defined with the scene's text metrics (morva-scene/text/) and
// compiled into the tool from there, so the engine library does not depend on them; an error says why none could
// be made.

// Gives the page's pictures (files beside it and data: URLs) their natural sizes, read from their headers, and
// lays the document out again when any changed, as the render tool does. Defined beside image painting and
// compiled into the tool from there, for the same reason.
void size_page_images(morva::web::DocumentPipelineOutput& built, const std::filesystem::path& page,
                      morva::web::ViewportSize viewport, const morva::web::TextMeasurer& measurer);

namespace {

using morva::web::ViewDocument;

// The hrefs of the page's style sheet links, in document order, read off the parse tree alone: building the
// whole document to find them would leave the heap of a second document behind, fragmented, under the one that
// is measured.
class LinkedSheetHrefs final : public morva::web::ParsedTreeVisitor {
 public:
  void enter(morva::web::ParsedNode node, morva::web::NodeId) override {
    if (node.kind() != morva::web::ParsedNodeKind::Element ||
        morva::web::ElementTag::from_name(node.local_name()).kind() != morva::web::TagKind::Link) {
      return;
    }
    const std::optional<std::string_view> rel = node.find_attribute("rel");
    const std::optional<std::string_view> href = node.find_attribute("href");
    if (rel && href && morva::web::rel_has_stylesheet(*rel)) hrefs.emplace_back(*href);
  }
  void leave(morva::web::ParsedNode, morva::web::NodeId, std::span<const morva::web::NodeId>) override {}

  std::vector<std::string> hrefs;
};

// Sheets linked by a relative href, read from beside the page; a sheet that cannot be read is left out.
morva::web::FetchedTexts linked_sheets(std::string_view html, const std::filesystem::path& page) {
  LinkedSheetHrefs links;
  {
    const morva::web::ParsedHtml parsed = morva::web::ParsedHtml::parse(html);
    morva::web::NodeId next_id = 0;
    morva::web::walk_parsed_document(parsed.document(), next_id, links);
  }
  morva::web::FetchedTexts fetched;
  for (const std::string& href : links.hrefs) {
    if (href.find("://") != std::string::npos || href.starts_with("//") || href.starts_with("data:")) continue;
    const std::filesystem::path file = page.parent_path() / href.substr(0, href.find_first_of("?#"));
    if (morva::base::Result<std::string> text = morva::base::read_file_bytes(file.string())) {
      fetched.sheets.emplace(href, std::move(*text));
    }
  }
  return fetched;
}


}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lays out an HTML page and prints its element boxes."};
  std::string page;
  float width = 800.0f;
  float height = 600.0f;
  bool boxes = false;
  bool time = false;
  app.add_option("PAGE", page, "the HTML file")->required();
  app.add_option("--width", width, "viewport width in CSS px")->check(CLI::PositiveNumber);
  app.add_option("--height", height, "viewport height in CSS px")->check(CLI::PositiveNumber);
  app.add_flag("--boxes", boxes, "print every element's border box as a JSON line");
  int repeat = 1;
  app.add_flag("--time", time, "print how long parse, style and layout took");
  app.add_option("--repeat", repeat, "build the page this many times; --time prints the median")
      ->check(CLI::Range(1, 1000));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, std::cout, std::cerr);
    return code == 0 ? 0 : 2;
  }

  const morva::base::Result<std::string> html = morva::base::read_file_bytes(page);
  if (!html) {
    morva::base::write_stderr_line("morva-layout: cannot read " + page);
    return 1;
  }
  const morva::base::Result<std::unique_ptr<morva::web::TextMeasurer>> measurer = make_text_measurer();
  if (!measurer) {
    morva::base::write_stderr_line("morva-layout: " + measurer.error().one_line());
    return 1;
  }
  const std::filesystem::path page_path = std::filesystem::absolute(page);
  const morva::web::FetchedTexts sheets = linked_sheets(*html, page_path);
  std::vector<double> took;
  ViewDocument document;
  for (int run = 0; run < repeat; ++run) {
    const auto start = std::chrono::steady_clock::now();
    morva::web::DocumentPipelineOutput output =
        morva::web::process_top_level_document(*html, sheets, {width, height}, **measurer);
    size_page_images(output, page_path, {width, height}, **measurer);
    took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // The previous run's document is dropped outside the timing.
    document = std::move(output.document);
  }
  std::sort(took.begin(), took.end());
  if (boxes) {
    // Each element's box as the page's getBoundingClientRect gives it at scroll 0: its hit box moved by sticky
    // offsets and mapped through its own and its ancestors' transforms.
    const morva::web::ParentMap parents = morva::web::collect_parent_map(document.nodes);
    morva::web::HitGeometry hits(document, parents);
    morva::web::write_box_lines(document, std::cout, [&](morva::web::NodeId id) -> std::optional<morva::base::Rect> {
      const morva::web::ViewNode* node = document.node(id);
      if (node == nullptr || !node->kind.is_element()) return std::nullopt;
      return morva::web::transformed_hit_box(hits, *node, hits.placed(id), id);
    });
  } else {
    morva::web::ExportDocument snapshot = morva::web::build_export_document(document);
    snapshot.metadata = {.viewport_width = width, .viewport_height = height, .measurement_scale = 1.0f};
    std::cout << morva::web::export_document_json(snapshot) << '\n';
  }
  if (time) std::printf("%.2f ms\n", took[took.size() / 2]);
  return 0;
}
