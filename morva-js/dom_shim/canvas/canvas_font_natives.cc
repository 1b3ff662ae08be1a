/*
 * Connects a page's fonts to canvas text: it lists the font faces its style sheets define, and
 * validates, registers and removes font data in the realm's canvas font system. The listing
 * natives answer JSON arrays built by `append_definitions`, while `__morva_canvasFont` answers an
 * empty text or an error name. Font data goes through `plain_font_bytes`, which unpacks WOFF2,
 * before it is validated or registered. Registered fonts live in the font system of
 * `CanvasRealmState`, created when first needed.
 */
#include "morva-js/dom_shim/canvas/canvas_font_natives.h"

#include <nlohmann/json.hpp>

#include <woff2/decode.h>
#include <woff2/output.h>

#include <algorithm>
#include <set>

#include "morva-base/json/text.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/engine/v8/native.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/dom_api/read.h"
#include "zog-text/shaping/font_face.h"

namespace morva::js {

namespace {

using base::json::Json;
constexpr std::size_t kWoff2HeaderBytes = 20;
// The total size takes four bytes from here, 16 to 19, so the 20 bytes above are the least a file
// needs for it to be read.
constexpr std::size_t kWoff2TotalSizeOffset = 16;

struct FontRequest {
  std::string action;
  std::string family;
  std::uint16_t weight = 400;
  bool italic = false;
};

// Parsing does not throw: text that is not a JSON object gives the defaults, and a member that is
// missing or of the wrong type keeps its own.
FontRequest read_font_request(std::string_view json) {
  const Json request = Json::parse(json, nullptr, false);
  FontRequest out;
  if (!request.is_object()) return out;
  if (const auto at = request.find("action"); at != request.end() && at->is_string()) out.action = *at;
  if (const auto at = request.find("family"); at != request.end() && at->is_string()) out.family = *at;
  if (const auto at = request.find("weight"); at != request.end() && at->is_number_integer()) {
    if (at->is_number_unsigned()) {
      // Keeps the low sixteen bits, while a negative weight leaves the default of 400.
      out.weight = static_cast<std::uint16_t>(at->get<std::uint64_t>() & 0xffff);
    } else if (at->get<std::int64_t>() >= 0) {
      out.weight = static_cast<std::uint16_t>(at->get<std::int64_t>() & 0xffff);
    }
  }
  if (const auto at = request.find("italic"); at != request.end() && at->is_boolean()) out.italic = *at;
  return out;
}

void append_definitions(Json& out, std::string_view css, const Json& base, bool with_base) {
  for (const web::FontFaceSpec& rule : web::font_faces_from_css(css)) {
    // The first URL source stands for the rule, and a rule without one is left out, as there would
    // be nothing to fetch.
    const auto source = std::ranges::find_if(
        rule.sources, [](const web::FontFaceSource& s) { return s.kind == web::FontFaceSource::Kind::Url; });
    if (source == rule.sources.end()) continue;
    Json definition = Json::object();
    definition["family"] = rule.family;
    definition["url"] = source->text;
    if (with_base) definition["base"] = base;
    // Of a weight range only the lower end is written, as text: 100 to 900 becomes "100".
    definition["weight"] = std::to_string(rule.weight_min);
    definition["style"] = rule.style;
    out.push_back(std::move(definition));
  }
}

}  // namespace

std::vector<std::uint8_t> plain_font_bytes(std::vector<std::uint8_t> bytes) {
  // Data without the WOFF2 signature comes back unchanged, empty data included. This lets
  // `canvas_font_answer` unpack a font and still pass it to `register_canvas_web_font`, which
  // calls this again.
  if (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, "wOF2")) return bytes;
  if (bytes.size() < kWoff2HeaderBytes) return {};
  std::uint64_t announced = 0;
  // The size is stored with its highest byte first: 00 01 00 00 reads as 65536. Checking it here
  // refuses an oversized font before the decoder is called.
  for (std::size_t i = 0; i < 4; ++i) announced = announced << 8 | bytes[kWoff2TotalSizeOffset + i];
  if (announced > kMaxCanvasFontBytes) return {};
  const std::size_t final_size = woff2::ComputeWOFF2FinalSize(bytes.data(), bytes.size());
  // Zero is the library's answer for a header it cannot read. The upper bound also limits the
  // `reserve` below.
  if (final_size == 0 || final_size > kMaxCanvasFontBytes) return {};
  std::string decoded;
  decoded.reserve(final_size);
  woff2::WOFF2StringOut out(&decoded);
  // The sizes checked so far are the file's own claims; this caps what the decoder may really
  // write.
  out.SetMaxSize(kMaxCanvasFontBytes);
  if (!woff2::ConvertWOFF2ToTTF(bytes.data(), bytes.size(), &out)) return {};
  return {decoded.begin(), decoded.end()};
}

std::string register_canvas_web_font(CanvasRealm& realm, const std::string& family,
                                    std::vector<std::uint8_t> bytes, std::uint16_t weight, bool italic) {
  // This limits the bytes as given, which may still be packed; the unpacked size is limited in
  // `plain_font_bytes`.
  if (bytes.size() > kMaxCanvasFontBytes) return "QuotaExceededError";
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return "InvalidStateError";
  if (!state->fonts) state->fonts = zog::draw::canvas2d::create_canvas_font_system();
  // A refusal comes back as a name and is copied into the answer; no refusal means the empty text,
  // which is success.
  if (const auto refused = zog::draw::canvas2d::register_canvas_font(*state->fonts, family,
                                                                     plain_font_bytes(std::move(bytes)), weight,
                                                                     italic)) {
    return std::string(*refused);
  }
  return {};
}

std::string canvas_font_answer(CanvasRealm& realm, std::string_view json,
                               const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (bytes && bytes->size() > kMaxCanvasFontBytes) return "QuotaExceededError";
  // A call without bytes, as a removal may be, goes on with an empty font.
  std::vector<std::uint8_t> font = plain_font_bytes(bytes.value_or(std::vector<std::uint8_t>{}));
  const FontRequest request = read_font_request(json);
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return "InvalidStateError";
  // Only tries to open the font's first face, and registers nothing.
  if (request.action == "validate") {
    if (!zog::text::FontFace::from_bytes(std::move(font), 0)) return "SyntaxError";
    return {};
  }
  if (request.action == "remove") {
    // With no font system yet there is nothing to remove, so none is created and the removal still
    // succeeds.
    if (state->fonts) {
      zog::draw::canvas2d::unregister_canvas_font(*state->fonts, request.family, request.weight, request.italic);
    }
    return {};
  }
  // Any action other than the two above registers the font, an empty one included.
  return register_canvas_web_font(realm, request.family, std::move(font), request.weight, request.italic);
}

std::string canvas_parse_fonts_answer(std::string_view css) {
  Json out = Json::array();
  // A sheet over the limit is not parsed and answers an empty array, just like one without font
  // rules.
  if (css.size() <= kMaxParsedFontSheet) append_definitions(out, css, Json(), false);
  return base::json::to_text(out);
}

std::string canvas_css_fonts_answer(const web::ViewDocument& document) {
  std::vector<web::NodeId> nodes = document.enabled_style_sheet_nodes();
  nodes.insert(nodes.end(), document.adopted_stylesheets.begin(), document.adopted_stylesheets.end());
  // The set keeps a style element that is already among the enabled or adopted sheets from being
  // listed twice. The remaining ones are appended after those, unless they carry a `disabled`
  // attribute.
  std::set<web::NodeId> listed(nodes.begin(), nodes.end());
  for (const web::NodeId style : document.elements_by_tag_name("style")) {
    if (!document.attribute(style, "disabled") && listed.insert(style).second) nodes.push_back(style);
  }
  Json out = Json::array();
  for (const web::NodeId node : nodes) {
    std::optional<std::string> text = document.style_sheet_text(node);
    // When a node has no sheet text, or an empty one, its text content is used in its place.
    if (!text || text->empty()) text = document.text_content(node);
    if (!text) continue;
    const std::optional<web::StyleSheetMetadata> metadata = document.style_sheet_metadata(node);
    // The base is the sheet's own address where it has one. Otherwise it is written as null, so
    // the member is present in every definition of this listing.
    const Json base = metadata && metadata->href ? Json(*metadata->href) : Json();
    append_definitions(out, *text, base, true);
  }
  return base::json::to_text(out);
}

base::Result<void> install_canvas_font_natives(EngineRealm& realm, const CanvasRealmHandle& canvas) {
  MORVA_TRY(register_global_fn(realm, "__morva_canvasCSSFonts",
                               [canvas](const NativeArgs&) -> base::Result<ScriptValue> {
                                 // The document's cell is copied out of the state first and
                                 // borrowed only for the listing. A realm without state answers an
                                 // empty array.
                                 std::optional<base::SharedCell<web::ViewDocument>> document;
                                 if (const CanvasRealmState* state = canvas_state(*canvas.borrow())) {
                                   document = state->document;
                                 }
                                 if (!document) return ScriptValue::string("[]");
                                 return ScriptValue::string(canvas_css_fonts_answer(*document->borrow()));
                               }));
  MORVA_TRY(register_global_fn(realm, "__morva_canvasParseFonts",
                               [](const NativeArgs& args) -> base::Result<ScriptValue> {
                                 return ScriptValue::string(canvas_parse_fonts_answer(native_arg_string(args, 0)));
                               }));
  // The realm is borrowed mutably because registering and removing change its font system.
  return register_global_fn(realm, "__morva_canvasFont", [canvas](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string json = native_arg_string(args, 0);
    return ScriptValue::string(canvas_font_answer(*canvas.borrow_mut(), json, native_arg_bytes(args, 1)));
  });
}

}  // namespace morva::js
