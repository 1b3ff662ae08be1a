/*
 * Picks the HTML, URL, scripts and stylesheets an inline frame starts with. A srcdoc attribute
 * wins, then a fetched document that still belongs to the current src, then an empty blank page
 * when there is no src. For a fetched document the HTML and sheets come from the node's record,
 * while the final URL and scripts come from the loader's map, so both must be present. No result
 * means the frame has to wait.
 */
#include "morva-scene/page/sources/frame_sources.h"

#include <fmt/format.h>

#include "morva-base/log.h"
#include "morva-net/http_client.h"
#include "morva-scene/page/sources/iframe_sources.h"
#include "morva-web/dom/view_node.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/runtime/commit/iframe_documents.h"

namespace morva::scene {
namespace {

// Empty text counts as blank too, since the search finds nothing.
bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\n\f\r") == std::string_view::npos; }

// The script elements of a parse tree, in document order.
void collect_script_elements(web::ParsedNode node, std::vector<web::ParsedNode>& out) {
  // Adding a node before visiting its children is what gives document order.
  if (node.kind() == web::ParsedNodeKind::Element && node.local_name() == "script") out.push_back(node);
  for (std::size_t i = 0; i < node.child_count(); ++i) collect_script_elements(node.child(i), out);
}

FrameSource srcdoc_source(const std::string& srcdoc, web::NodeId id, const std::optional<std::string>& shell_url) {
  FrameSource source;
  source.html = srcdoc;
  source.url = shell_url.value_or("about:srcdoc");
  source.inherits_page = true;
  const web::ParsedHtml parsed = web::ParsedHtml::parse(srcdoc);
  std::vector<web::ParsedNode> scripts;
  collect_script_elements(parsed.document(), scripts);
  for (const web::ParsedNode& script : scripts) {
    const std::optional<std::string_view> src = script.find_attribute("src");
    // One external script is enough to return before any script is loaded, so the inline ones are
    // left out as well. A blank src does not count as external.
    if (src && !is_blank(*src)) {
      base::write_stderr_line(fmt::format(
          "[web-frame] srcdoc frame NodeId({}) has external <script src> \u2014 starting its browsing context without "
          "that script (external-script fetch is a filed follow-up)",
          id));
      return source;
    }
  }
  // Only inline scripts: nothing is fetched.
  if (!scripts.empty()) source.scripts = load_page_scripts(*net::page_loader_client(), source.url, parsed.document());
  return source;
}

}  // namespace

std::optional<std::string> src_for(const web::ViewNode& iframe) {
  if (!iframe.fetched_frame || !iframe.fetched_frame->html || !resolved_src_is_current(iframe)) return std::nullopt;
  // The recorded src is preferred because it names what was actually fetched; the attribute serves
  // only when the record has none.
  if (iframe.fetched_frame->fetched_for) return iframe.fetched_frame->fetched_for;
  const std::optional<std::string_view> src = nonblank_attribute(iframe, "src");
  return src ? std::optional<std::string>(*src) : std::nullopt;
}

std::optional<FrameSource> choose_frame_source(const web::ViewNode& iframe, web::NodeId id,
                                               const LoadedFrameDocuments& loaded,
                                               const std::optional<std::string>& shell_url) {
  const std::string* srcdoc = iframe.attributes.find("srcdoc");
  const web::FetchedFrameSource* fetched = iframe.fetched_frame ? &*iframe.fetched_frame : nullptr;
  const bool has_fetched = fetched != nullptr && fetched->html.has_value();
  if (has_fetched && srcdoc != nullptr) return srcdoc_source(*srcdoc, id, shell_url);
  // Blank fetched HTML is treated like none: the code falls through, and the frame waits if it has
  // a src or becomes about:blank if not.
  if (has_fetched && !is_blank(*fetched->html)) {
    const std::optional<std::string> key = src_for(iframe);
    if (!key) return std::nullopt;
    // The map is keyed by src as fetched, not by final URL. A frame fetched for "a.html" is looked
    // up as "a.html" even if the load ended at another address.
    const auto found = loaded.find(*key);
    if (found == loaded.end()) return std::nullopt;
    FrameSource source;
    source.html = *fetched->html;
    source.url = found->second.final_url;
    source.scripts = found->second.scripts;
    if (fetched->stylesheets) {
      auto sheets = web::read_stylesheet_texts(*fetched->stylesheets);
      // Unreadable sheets do not hold the frame back: it starts with its HTML and scripts and an
      // empty sheet map.
      if (sheets) {
        source.stylesheets.insert(sheets->begin(), sheets->end());
      } else {
        base::write_stderr_line("[web-frame] malformed resolved-stylesheets JSON on an iframe: " +
                                sheets.error().one_line());
      }
    }
    return source;
  }
  if (srcdoc != nullptr) return srcdoc_source(*srcdoc, id, shell_url);
  // A src with no usable document yet gives no source, so the frame is not started as about:blank
  // in the meantime.
  if (nonblank_attribute(iframe, "src")) return std::nullopt;
  FrameSource blank;
  blank.url = "about:blank";
  blank.inherits_page = true;
  return blank;
}

}  // namespace morva::scene
