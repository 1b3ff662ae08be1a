// What an inline frame shows when it gets a runtime of its own: its srcdoc, the document the runner fetched for
// its src (kept on the node's fetched-frame record, which scripts cannot write), or an empty about:blank
// document. The frame's content never comes from attributes, which the page's markup and scripts can set.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "morva-scene/loader/page_scripts.h"
#include "morva-web/dom/node_id.h"

namespace morva::web {
struct ViewNode;
}  // namespace morva::web

namespace morva::scene {

// A fetched iframe document as the loader finished it: its final URL and its scripts, by the src it was
// fetched for.
struct LoadedFrameDocument {
  std::string final_url;
  std::vector<PageScript> scripts;
};
using LoadedFrameDocuments = std::map<std::string, LoadedFrameDocument>;

struct FrameSource {
  std::string html;
  // The document's URL and the base of its scripts.
  std::string url;
  // Linked sheets: href as written to CSS text.
  std::map<std::string, std::string> stylesheets;
  std::vector<PageScript> scripts;
  // srcdoc and about:blank frames take the embedding page's security context.
  bool inherits_page = false;
};

// The src the node's fetched document belongs to, when the record holds one for the iframe's current src.
[[nodiscard]] std::optional<std::string> src_for(const web::ViewNode& iframe);

// The frame's source, or none while its src document has not arrived (or was fetched for an earlier src).
// `shell_url` is the srcdoc frame's URL ("about:srcdoc" without one). Problems are written to standard error:
// malformed fetched sheets (the frame gets none) and a srcdoc with an external script (the frame starts
// without any script).
[[nodiscard]] std::optional<FrameSource> choose_frame_source(const web::ViewNode& iframe, web::NodeId id,
                                                             const LoadedFrameDocuments& loaded,
                                                             const std::optional<std::string>& shell_url);

}  // namespace morva::scene
