// Script writes and reads of one element's inline style as document operations: the `style` attribute rewritten
// as an ordered declaration list (the split is quote- and parenthesis-aware, `parse_inline_style`), a valid value
// applied to the live element's computed style at once, the drag overlay's fast path, and the record each change
// leaves for the next commit. The DOM bridge's style natives record what these return.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morva-web/dom/mutation_record.h"
#include "morva-web/runtime/dom_api/write_style.h"

namespace morva::web {

class ViewDocument;

// Whether a write of a property of this class can change layout: every class but the paint-only ones (colours,
// opacity, visibility, pointer-events, z-index, transform, shadows, outlines, text decoration) and `Other`.
[[nodiscard]] bool changes_layout(InlineStyleProperty property);

// style.setProperty(name, value). A blank value removes the declaration. Otherwise the name is trimmed and, unless
// it is a custom property, ASCII-lower-cased; the write is dropped unless the property registry accepts the value
// for the name (a value with var() or env() is accepted for any registered, custom, content or grid name). The
// first declaration of the name takes the trimmed value and later ones of the same name go (the last declaration
// is the one that applies); a new name is appended. On a live element the parsed longhands are applied to its
// computed style at once, and on an element carrying `data-dnd-dragging` a "--dnd-" write also moves it (top,
// left, width, height, translate, scale) as position: fixed, pointer-events: none, z-index 2147483647. Nothing
// (and no change) when the write is dropped, the node is unknown or the text stays the same.
[[nodiscard]] std::optional<MutationRecord> write_inline_style_property(ViewDocument& document, NodeId id,
                                                                        std::string_view name,
                                                                        std::string_view value);
// style.removeProperty(name): every declaration of the trimmed name goes; the record, or nothing unchanged.
[[nodiscard]] std::optional<MutationRecord> remove_inline_style_property(ViewDocument& document, NodeId id,
                                                                         std::string_view name);
// style.cssText = text: the declarations of `text` written back normalised ("color: red; width: 1px;"), the
// attribute removed when none is left; the whole-style record, or nothing unchanged.
[[nodiscard]] std::optional<MutationRecord> write_inline_style_text(ViewDocument& document, NodeId id,
                                                                    std::string_view text);

// The value of the last declaration named exactly `name` in the node's style attribute (the one that applies);
// nothing when there is none.
[[nodiscard]] std::optional<std::string> inline_style_value(const ViewDocument& document, NodeId id,
                                                            std::string_view name);

}  // namespace morva::web
