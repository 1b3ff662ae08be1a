// What a page's markup goes through before the tree builder sees it. Two rules hold for every page, whatever
// its bytes:
// - Text is UTF-8: each ill-formed sequence becomes U+FFFD, as the HTML standard decodes a UTF-8 page, so every
//   name, value and text in the live document is valid UTF-8.
// - Elements nest at most `kMaxOpenElements` deep. The tree builder checks its scopes by walking its stack of
//   open elements, so each start tag costs as much as the nesting is deep; a page of n nested elements would
//   take n² time. As browsers bound their trees, a start tag that would open an element deeper than the limit
//   first closes the innermost open element, so the new element becomes its sibling, and the end tag that would
//   have closed the element closed early is dropped. Pages that nest less deeply are passed through unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva::web {

// The deepest nesting of elements the tree builder is given, html and body included.
inline constexpr std::size_t kMaxOpenElements = 512;

// A noscript element's content is raw text when scripting is on, which the tree builder does not know: it
// would build elements from it (and, in the head, move them out into the body). The door hands the content to
// it as one comment, the text behind `kRawTextMarker` with '%', '-' and '>' percent-encoded so that nothing in
// it can end the comment, and the parsed tree turns that comment back into the text (`decode_raw_text`).
inline constexpr std::string_view kRawTextMarker = "morva-raw-text:";

// The raw text a comment's data stands for, or none when the data does not start with `kRawTextMarker`.
[[nodiscard]] std::optional<std::string> decode_raw_text(std::string_view comment_data);

// The tree builder takes text one character at a time, about 60 ns each: one unbroken word of 50 MB (a base64
// text, a minified data file) would cost seconds in it alone. When asked, the door hands each stretch of at least
// `kLongTextBytes` of page text that is plain in every state the tree builder's tokenizer may be in (no white
// space, no '&', '<', NUL or CR, no "--" or "]]"), outside SVG and MathML, over as a short marker instead: the
// marker is plain text as well, so the tree builder does with it what it would have done with the stretch, and the
// parsed tree puts the stretch back where the marker landed. A marker is U+E000, the stretch's index in decimal,
// then U+E001; a page that holds U+E000 anywhere is passed whole.
inline constexpr std::size_t kLongTextBytes = 4096;
inline constexpr std::string_view kLongTextOpen = "\xEE\x80\x80";
inline constexpr std::string_view kLongTextClose = "\xEE\x80\x81";

// The markup the tree builder should parse instead of `html`, or none when `html` meets both rules as it is.
// `max_open_elements` is the limit (tests use small ones). With `long_texts`, long stretches of text are handed
// over as markers and appended there, in the order of their indices, as views into the text they were found in:
// `html` itself, or, when `html` is not UTF-8, its decoded text, which is then moved into `decoded_markup` (which
// must be given with `long_texts`) and must live as long as the views.
[[nodiscard]] std::optional<std::string> markup_for_tree_builder(std::string_view html,
                                                                 std::size_t max_open_elements = kMaxOpenElements,
                                                                 std::vector<std::string_view>* long_texts = nullptr,
                                                                 std::optional<std::string>* decoded_markup = nullptr);

}  // namespace morva::web
