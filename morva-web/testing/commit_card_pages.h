// The card pages the commit benchmarks change: a generated page whose middle card is replaced by the 1,000-element
// page's middle card (so every size changes the same card), laid out as a fixed grid of clipped cards.
#pragma once

#include <string>

namespace morva::web::testing {

// The markup of the card page at `page_path` with the middle card of the page at `small_page_path` and the grid
// style; an unreadable file gives what could be read (empty when nothing).
[[nodiscard]] std::string commit_card_page_markup(const char* page_path, const char* small_page_path);

}  // namespace morva::web::testing
