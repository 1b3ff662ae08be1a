// Fonts for canvas text that the page supplies: font bytes checked and registered (WOFF2 decoded on the way) in
// the realm's canvas fonts, and the @font-face definitions of style sheets, which the page's font script turns
// into FontFace objects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/dom_shim/canvas/canvas_realm.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::web {
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

// Font files above this size (and WOFF2 files announcing more) are refused before any decoding.
inline constexpr std::size_t kMaxCanvasFontBytes = 16777216;
// Sheet texts above this size give no definitions.
inline constexpr std::size_t kMaxParsedFontSheet = 4194304;

// A request {action: "validate" | "register" | "remove", family, weight, italic} over the bytes: the empty text,
// or a DOM error name.
[[nodiscard]] std::string canvas_font_answer(CanvasRealm& realm, std::string_view json,
                                             const std::optional<std::vector<std::uint8_t>>& bytes);

// Registers a font file (WOFF2 decoded) for canvas text under (family, weight, italic): the empty text, or a DOM
// error name ("QuotaExceededError" above kMaxCanvasFontBytes, "SyntaxError" for bytes that are not a font).
[[nodiscard]] std::string register_canvas_web_font(CanvasRealm& realm, const std::string& family,
                                                   std::vector<std::uint8_t> bytes, std::uint16_t weight, bool italic);

// The plain font file the bytes hold: WOFF2 decoded (nothing when it is cut short, announces more than 16 MiB or
// does not decode), anything else unchanged.
[[nodiscard]] std::vector<std::uint8_t> plain_font_bytes(std::vector<std::uint8_t> bytes);

// The JSON array of {family, url, weight, style} of a sheet text's @font-face rules: each rule's first url()
// source; a rule with local() sources only gives none.
[[nodiscard]] std::string canvas_parse_fonts_answer(std::string_view css);

// The same for every style sheet of the document (each definition with its sheet's href as `base`).
[[nodiscard]] std::string canvas_css_fonts_answer(const web::ViewDocument& document);

// Registers `__morva_canvasCSSFonts`, `__morva_canvasParseFonts` and `__morva_canvasFont`.
[[nodiscard]] base::Result<void> install_canvas_font_natives(EngineRealm& realm, const CanvasRealmHandle& canvas);

}  // namespace morva::js
