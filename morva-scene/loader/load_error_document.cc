// The page shown when a package URL cannot be shown: a grey page with a centred title and one line naming the URL
// and the reason, built as an ordinary view package so that it is shown and reloaded like any other.
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/json/json.h"
#include "morva-base/shell_slots.h"
#include "morva-base/utf8.h"
#include "morva-ir/data_document.h"
#include "morva-ir/view_document.h"
#include "morva-scene/loader/url_sources.h"

namespace morva::scene {

namespace {

using base::json::Json;

constexpr std::string_view kDataName = "views/data/error.json";
constexpr std::string_view kViewName = "views/layout/error.plov";
constexpr std::size_t kMaxReasonScalars = 700;

Json text_style(int size, int line_height, int weight) {
  return Json{{"font_size", size}, {"line_height", line_height}, {"font_weight", weight}, {"color", "#999999"},
              {"text_align", "center"}};
}

// The same look in the computed style the view walk paints from.
Json text_computed_style(int size, int weight) {
  return Json{{"color", "#999999"}, {"font", {{"size", size}, {"weight", weight}}}, {"text", {{"align", "center"}}}};
}

// The view format keeps a text node's words in its attributes and its look in its computed style: a node with only
// "text" and "style" would be read as an empty text. Those keys stay beside them for readers that know them.
Json text_node(std::string_view id, const std::string& text, Json style, Json computed) {
  Json node{{"id", id}, {"type", "text"}, {"text", text}, {"style", std::move(style)}};
  node["attrs"] = Json{{"text", text}};
  node["computed_style"] = std::move(computed);
  return node;
}

Json error_view_value(const std::string& detail) {
  Json root{{"id", "error_root"},
            {"type", "flex_container"},
            {"layout", {{"direction", "column"}, {"align", "center"}, {"justify", "center"}, {"gap", 10}}},
            {"background", {{"type", "solid"}, {"color", "#f5f5f5"}}},
            {"children", Json::array({"error_title", "error_detail"})}};
  root["computed_style"] = Json{{"display", "flex"},     {"flex_direction", "column"}, {"align_items", "center"},
                                {"justify_content", "center"}, {"row_gap", 10}, {"column_gap", 10},
                                {"background_color", "#f5f5f5"}};
  Json title = text_node("error_title", "Morva Can\u2019t Open the Page", text_style(24, 30, 600),
                         text_computed_style(24, 600));
  Json detail_node =
      text_node("error_detail", detail, text_style(12, 18, 400), text_computed_style(12, 400));
  detail_node["width"] = 520;
  detail_node["computed_style"]["width"] = Json{{"length", {{"px", 520}}}};
  return Json{{"view_id", "morva_load_error_view"},
              {"root", "error_root"},
              {"nodes", Json::array({std::move(root), std::move(title), std::move(detail_node)})}};
}

}  // namespace

std::string clean_load_error_reason(std::string_view reason) {
  std::string joined;
  std::size_t offset = 0;
  bool pending_space = false;
  std::size_t scalars = 0;
  bool cut = false;
  while (offset < reason.size()) {
    const base::Utf8Char next = base::decode_utf8_at(reason, offset);
    const std::string_view bytes = reason.substr(offset, next.length);
    offset += next.length;
    if (next.code_point == '\r' || next.code_point == '\n' || base::is_unicode_white_space(next.code_point)) {
      pending_space = !joined.empty();
      continue;
    }
    if (pending_space) {
      if (scalars == kMaxReasonScalars) {
        cut = true;
        break;
      }
      joined.push_back(' ');
      ++scalars;
      pending_space = false;
    }
    if (scalars == kMaxReasonScalars) {
      cut = true;
      break;
    }
    joined.append(bytes);
    ++scalars;
  }
  if (cut) joined += "...";
  return joined;
}

LoadedIrDocument load_error_document(std::string_view url, std::string_view reason) {
  const std::string detail =
      "Morva can\u2019t open the page \u201c" + std::string(url) + "\u201d because " + clean_load_error_reason(reason) + ".";

  ir::DataDocument data;
  if (auto read = ir::DataDocument::deserialize(Json{{"document_id", "morva_load_error"}, {"nodes", Json::array()}})) {
    data = std::move(*read);
  } else {
    data.document_id = "morva_load_error";
  }
  ir::IrViewDocument view;
  if (auto read = ir::IrViewDocument::deserialize(error_view_value(detail))) {
    view = std::move(*read);
  } else {
    view.view_id = "morva_load_error_view";
    view.root = "error_root";
  }

  ir::IrPackage package = ir::empty_package();
  package.manifest.entrypoint.id = "morva_load_error";
  package.manifest.entrypoint.page_title = "Load Error";
  package.manifest.entrypoint.data = std::string(kDataName);
  package.manifest.entrypoint.view = std::string(kViewName);
  package.data_documents.emplace(std::string(kDataName), data);
  package.view_documents.emplace(std::string(kViewName), view);

  // No package root while the error page is shown.
  base::set_active_package_root(std::nullopt);
  base::lock_shell_state()->title = "Load Error";
  return LoadedIrDocument{std::move(package), std::move(data), std::move(view), BuiltInSource{}};
}

}  // namespace morva::scene
