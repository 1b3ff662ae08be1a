/*
 * Builds each iframe's static document by running the whole-document pipeline on its HTML, then
 * puts the document on the iframe's node and its paint records in the enclosing document's table.
 * The two call each other: the pipeline's layout sequence calls resolve_iframe_documents, which
 * starts the pipeline one level deeper, so the depth handed along is what ends the recursion.
 * Fetched sheets and frames travel as JSON text on the node and are parsed when a frame is built.
 * The iframe's geometry must be in place first, since it gives the frame's viewport.
 */
#include "morva-web/runtime/commit/iframe_documents.h"

#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "morva-base/json/codec.h"
#include "morva-base/log.h"
#include "morva-base/record.h"
#include "morva-ir/json_text.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/util/text.h"

namespace morva::web {

constexpr auto describe(std::type_identity<FrameRecord>) {
  using base::Presence;
  // A record without stylesheets reads as one with an empty map, while html has to be present.
  return base::record<FrameRecord>("FrameRecord", base::field("html", &FrameRecord::html),
                                   base::field("stylesheets", &FrameRecord::stylesheets, Presence::Default));
}

namespace {

using StylesheetTexts = std::unordered_map<std::string, std::string>;

// The names under which the fetched texts travelled as attributes; the log lines keep them.
constexpr std::string_view kStylesheetsName = "__morva_resolved_src_stylesheets";
constexpr std::string_view kFramesName = "__morva_resolved_src_frames";

// Parses one JSON object of the fetched texts; a key given twice inside a record is refused.
template <class T>
base::Result<T> read_fetched_json(std::string_view json) {
  return ir::read_json_text(json, [](const ir::Json& value) { return base::json::deserialize<T>(value); });
}

void log_malformed(std::string_view name, const base::Error& error) {
  std::string line = "[morva-web] ignoring malformed ";
  line.append(name).append(" on an iframe: ").append(error.one_line());
  base::write_stderr_line(line);
}

std::string compact(const base::json::Json& value) {
  return base::json::to_text(value);
}

// A text that holds something besides white space.
const std::string* non_blank(const std::optional<std::string>& text) {
  // The pointer goes into the caller's text, so it holds only while that text is neither changed
  // nor dropped.
  return text && !is_blank(*text) ? &*text : nullptr;
}

const std::string* fetched_html(const ViewNode& node) {
  return node.fetched_frame ? non_blank(node.fetched_frame->html) : nullptr;
}

// The HTML an iframe shows: a srcdoc that is not blank, else fetched HTML that is not blank, untrimmed.
const std::string* frame_html(const ViewNode& node) {
  if (const std::string* srcdoc = node.attributes.find("srcdoc"); srcdoc != nullptr && !is_blank(*srcdoc)) {
    return srcdoc;
  }
  return fetched_html(node);
}

StylesheetTexts fetched_stylesheets(const ViewNode& node) {
  // Missing or malformed sheets give an empty map, so the frame is still built, just without them.
  if (!node.fetched_frame || !node.fetched_frame->stylesheets) return {};
  base::Result<StylesheetTexts> sheets = read_stylesheet_texts(*node.fetched_frame->stylesheets);
  if (!sheets) {
    log_malformed(kStylesheetsName, sheets.error());
    return {};
  }
  return std::move(*sheets);
}

// The content box the frame's document is laid out in.
ViewportSize frame_viewport(const NodeGeometry& node) {
  // Without a layout fragment the node's own width and height stand in for the content rectangle.
  if (node.layout_fragment) return {node.layout_fragment->content_rect.width, node.layout_fragment->content_rect.height};
  return {node.width, node.height};
}

// Hands each nested iframe that `frames` knows its fetched document, then builds their documents.
void fill_nested_frames(ViewDocument& nested, PaintTable& paint, const FrameMap& frames,
                        const TextMeasurer& measurer, std::uint32_t depth) {
  // The pipeline has already resolved the nested iframes once, but these had no HTML then and got
  // no document, so they are filled here and resolved again.
  const std::vector<NodeId> ids = nested_iframes_needing_frames(nested, frames);
  if (ids.empty()) return;
  // Each filled iframe gets the whole map, not just its own record, so that iframes deeper down
  // can find their src in it. A page that names itself is thus filled again level after level
  // until the depth limit.
  const std::string frames_json = write_frame_map(frames);
  for (const NodeId id : ids) {
    ViewNode& node = *nested.node(id);
    // Neither lookup can miss: the ids were chosen for having a src that is a key of this same
    // map.
    const FrameRecord& record = frames.at(*node.attributes.find("src"));
    FetchedFrameSource& source = node.fetched_frame ? *node.fetched_frame : node.fetched_frame.emplace();
    source.html = record.html;
    if (!record.stylesheets.empty()) source.stylesheets = write_stylesheet_texts(record.stylesheets);
    source.frames = frames_json;
  }
  resolve_iframe_documents(nested, paint, measurer, depth);
}

// A static frame's document and its paint records.
struct BuiltFrame {
  std::shared_ptr<ViewDocument> document;
  std::shared_ptr<const PaintTable> paint;
};

// The static document of one iframe, or nothing when it gets none.
BuiltFrame build_frame_document(const ViewDocument& document, NodeId id, const TextMeasurer& measurer,
                                std::uint32_t depth) {
  // The limit tests the enclosing document's depth. A page at 0 gets frames at 1, those get frames
  // at 2 and then 3, and an iframe inside a document at depth 3 gets none.
  if (depth >= kMaxStaticFrameDepth) return {};
  const ViewNode* node = document.node(id);
  if (node == nullptr || node->attributes.empty()) return {};
  const std::string* html = frame_html(*node);
  if (html == nullptr) return {};
  FetchedTexts fetched;
  fetched.sheets = fetched_stylesheets(*node);
  const FrameMap frames = read_resolved_frames(*node);
  const ViewportSize viewport = frame_viewport(geometry(document, id));
  // Written as a negated comparison so that a NaN size is refused along with zero and negative
  // ones.
  if (!(viewport.width > 0.0f) || !(viewport.height > 0.0f)) return {};

  DocumentPipelineOutput built = run_document_pipeline(*html, fetched, viewport, measurer, depth + 1);
  if (!frames.empty()) fill_nested_frames(built.document, built.paint, frames, measurer, depth + 1);
  return {std::make_shared<ViewDocument>(std::move(built.document)),
          std::make_shared<const PaintTable>(std::move(built.paint))};
}

}  // namespace

base::Result<StylesheetTexts> read_stylesheet_texts(std::string_view json) {
  return read_fetched_json<StylesheetTexts>(json);
}

base::Result<FrameMap> read_frame_map(std::string_view json) { return read_fetched_json<FrameMap>(json); }

std::string write_stylesheet_texts(const StylesheetTexts& sheets) { return compact(base::json::serialize(sheets)); }

std::string write_frame_map(const FrameMap& frames) { return compact(base::json::serialize(frames)); }

FrameMap read_resolved_frames(const ViewNode& node) {
  if (node.attributes.empty() || !node.fetched_frame || !node.fetched_frame->frames) return {};
  base::Result<FrameMap> frames = read_frame_map(*node.fetched_frame->frames);
  if (!frames) {
    log_malformed(kFramesName, frames.error());
    return {};
  }
  return std::move(*frames);
}

std::vector<NodeId> nested_iframes_needing_frames(const ViewDocument& document, const FrameMap& frames) {
  std::vector<NodeId> ids;
  for (const NodeId id : document.live_elements(TagKind::Iframe)) {
    const ViewNode* node = document.node(id);
    // An iframe with HTML of its own keeps it, even when its src is also a key of the map.
    if (node == nullptr || node->attributes.empty() || frame_html(*node) != nullptr) continue;
    const std::string* src = node->attributes.find("src");
    if (src != nullptr && frames.contains(*src)) ids.push_back(id);
  }
  return ids;
}

void resolve_iframe_documents(ViewDocument& document, PaintTable& paint, const TextMeasurer& measurer,
                              std::uint32_t depth) {
  const std::span<const NodeId> iframes = document.live_elements(TagKind::Iframe);
  resolve_iframe_documents_of(document, paint, std::vector<NodeId>(iframes.begin(), iframes.end()), measurer, depth);
}

void resolve_iframe_documents_of(ViewDocument& document, PaintTable& paint, std::span<const NodeId> iframes,
                                 const TextMeasurer& measurer, std::uint32_t depth) {
  // The ids are picked before anything is built. Live-served iframes are left out here, so the
  // loop below neither replaces nor clears their documents.
  std::vector<NodeId> ids;
  for (const NodeId id : iframes) {
    const ViewNode* node = document.node(id);
    if (node == nullptr || !node->kind.is_element() || node->tag != TagKind::Iframe) continue;
    const bool live_served =
        node->iframe_document && std::holds_alternative<IframeDocument::Live>(node->iframe_document->value);
    if (!live_served) ids.push_back(id);
  }
  for (const NodeId id : ids) {
    BuiltFrame built = build_frame_document(document, id, measurer, depth);
    // Looked up anew, so that no node pointer is held across the build.
    ViewNode* node = document.node(id);
    if (node == nullptr) continue;
    if (built.document) {
      node->iframe_document = IframeDocument{IframeDocument::Static{std::move(built.document)}};
      paint.records(id).frame = std::move(built.paint);
    } else {
      // An iframe that gets no document now, say because its box shrank to nothing, loses the one
      // from an earlier layout, and its paint records go with it. The table is asked first so that
      // a row is touched only if it exists.
      node->iframe_document.reset();
      if (paint.find(id) != nullptr) paint.records(id).frame.reset();
    }
  }
}

}  // namespace morva::web
