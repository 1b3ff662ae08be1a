/*
 * Cuts UTF-8 text into grapheme clusters, words and line-break pieces with ICU, reporting
 * positions as byte offsets. The public functions pass a visitor to one shared boundary walk,
 * which borrows the calling thread's cached iterator, attaches the text, visits the boundaries and
 * detaches again. Word segments are additionally classified by scanning their code points.
 */
#include "morva-base/segment.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

#include "morva-base/error.h"
#include "morva-base/utf8.h"

namespace morva::base {
namespace {

struct BreakIteratorCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
using BreakIteratorPtr = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// The thread's iterator of one kind, opened once; its text is replaced on each use.
UBreakIterator* thread_iterator(UBreakIteratorType type) {
  // Per-thread storage means no locking is needed, but a visitor must not start another walk of
  // the same kind, since that would re-point the iterator in use.
  thread_local BreakIteratorPtr iterators[4];
  const int slot = type == UBRK_CHARACTER ? 0 : type == UBRK_WORD ? 1 : type == UBRK_LINE ? 2 : 3;
  if (!iterators[slot]) {
    UErrorCode status = U_ZERO_ERROR;
    iterators[slot].reset(ubrk_open(type, "", nullptr, 0, &status));
    if (U_FAILURE(status)) invariant_failed("ICU break iterator could not be opened");
  }
  return iterators[slot].get();
}

// Runs `visit(boundary)` for every boundary after the start of the text, in order.
template <typename Visit>
void for_each_boundary(UBreakIteratorType type, std::string_view text, Visit&& visit) {
  // Empty text has no boundary after its start, so no visit happens and the callers return empty
  // lists.
  if (text.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) invariant_failed("ICU could not open UTF-8 text");
  UBreakIterator* it = thread_iterator(type);
  ubrk_setUText(it, utext, &status);
  if (U_FAILURE(status)) invariant_failed("ICU could not attach text to a break iterator");
  ubrk_first(it);
  // The position set by ubrk_first is offset 0 and is not reported. Offsets are native UTF-8
  // indices: for "éa", with é stored in two bytes, the character walk visits 2 and then 3.
  for (int32_t b = ubrk_next(it); b != UBRK_DONE; b = ubrk_next(it)) visit(static_cast<std::size_t>(b));
  // Detach the text before it is closed, so the thread's iterator never points at freed memory.
  UText* empty = utext_openUTF8(nullptr, "", 0, &status);
  ubrk_setUText(it, empty, &status);
  utext_close(empty);
  utext_close(utext);
}

bool has_letter_or_digit(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8_at(text, i);
    i += c.length;
    if (u_hasBinaryProperty(static_cast<UChar32>(c.code_point), UCHAR_ALPHABETIC)) return true;
    // Catches numeric characters that are not alphabetic, such as "7" or "½".
    if (u_getIntPropertyValue(static_cast<UChar32>(c.code_point), UCHAR_NUMERIC_TYPE) != U_NT_NONE) return true;
  }
  return false;
}

}  // namespace

std::vector<std::size_t> grapheme_cluster_ends(std::string_view text) {
  std::vector<std::size_t> ends;
  for_each_boundary(UBRK_CHARACTER, text, [&](std::size_t b) { ends.push_back(b); });
  return ends;
}

std::size_t next_grapheme_start(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  // The comparison is strict: for "ab", offset 0 gives 1 and offset 1 gives 2. Each call segments
  // the whole text again, so stepping through a long text this way costs quadratic time.
  for (const std::size_t end : grapheme_cluster_ends(text)) {
    if (end > offset) return end;
  }
  return text.size();
}

std::vector<std::size_t> line_break_opportunities(std::string_view text) {
  std::vector<std::size_t> breaks;
  for_each_boundary(UBRK_LINE, text, [&](std::size_t b) { breaks.push_back(b); });
  // Keeps the promise that a non-empty text's list closes with its length, without adding that
  // offset twice.
  if (!text.empty() && (breaks.empty() || breaks.back() != text.size())) breaks.push_back(text.size());
  return breaks;
}

std::vector<WordSegment> word_segments(std::string_view text) {
  std::vector<WordSegment> segments;
  std::size_t start = 0;
  for_each_boundary(UBRK_WORD, text, [&](std::size_t b) {
    if (b <= start) return;
    // Each boundary closes the segment opened by the previous one: "hi, you" has boundaries 2, 3,
    // 4 and 7, giving [0,2) and [4,7) as words and [2,3) and [3,4) with no_word set.
    segments.push_back({start, b, !has_letter_or_digit(text.substr(start, b - start))});
    start = b;
  });
  return segments;
}

}  // namespace morva::base
