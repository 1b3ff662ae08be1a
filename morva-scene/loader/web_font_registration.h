// A page's web fonts as the text system learns them: each font of a batch is offered to the page's canvas text
// (a hook, when the page keeps one) and registered with the page's font scope under its family name and, when the
// family ends in a weight word ("Inter Semi Bold", "Roboto-Bold", "InterBold"), under the family without it; a
// variable font registers every standard weight its range covers. Registration goes to the page's own scope, so
// a page never changes the fonts of the shell or of later pages.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-scene/loader/web_fonts.h"

namespace zog::draw {
class TextProvider;
}

namespace morva::scene {

// The family without its weight suffix, for a family (trimmed) declared at `weight`: the suffix's weight must lie
// within 250 of the declared one, the family must be longer than the suffix, and what is left (spaces, "-" and
// "_" trimmed from its end) must not be empty. Multi-word suffixes (" semi bold" ...) are tried before single
// words, each after a space, "-" or "_", then bare.
[[nodiscard]] std::optional<std::string> weight_alias(std::string_view family, std::uint16_t weight);

// The names a font registers under: the family as declared, then its alias when it differs from the trimmed
// family other than in ASCII case; names equal ignoring ASCII case appear once.
[[nodiscard]] std::vector<std::string> web_font_names(const std::string& family, std::uint16_t weight);

// The weights a font registers at: its declared weight for a static font; the standard weights (100 ... 900)
// inside the range of a variable font, none when the range holds no standard weight.
[[nodiscard]] std::vector<std::uint16_t> web_font_weights(const LoadedWebFont& font);

// Offers one font to the page's canvas text; a refusal is the hook's to report.
using CanvasFontAdmission = std::function<void(const LoadedWebFont& font)>;

// Registers the batch's fonts with `provider` (the page's font scope), printing a line for each face newly added
// under a name and for each failure on standard error; faces known already print nothing. True when any face was
// newly added, so the caller lays the page out again.
bool register_web_fonts(zog::draw::TextProvider& provider, const WebFontBatch& batch,
                        const CanvasFontAdmission& admit_canvas = {});

}  // namespace morva::scene
