/*
 * Builds benchmark markup by splicing one article from a small page over the middle article of
 * another page, then adding a grid style to its head. A step whose markers aren't found is
 * skipped, so the page still comes back without that change.
 */
#include "morva-web/testing/commit_card_pages.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/text.h"

namespace morva::web::testing {
namespace {

constexpr std::string_view kCardStyle =
    "<style>main{display:grid;grid-template-columns:repeat(4,190px);gap:8px}"
    "article{width:190px;height:480px;overflow:hidden}.hot{color:#c00;padding-left:4px}</style>";

// Where the middle article of a page's markup lies: its start and its length; none without articles.
std::optional<std::pair<std::size_t, std::size_t>> middle_article(const std::string& html) {
  std::vector<std::size_t> starts;
  for (std::size_t at = html.find("<article"); at != std::string::npos; at = html.find("<article", at + 1)) {
    starts.push_back(at);
  }
  if (starts.empty()) return std::nullopt;
  // Integer division picks the later of two middle ones: index 2 of four articles, and also index
  // 2 of five.
  const std::size_t start = starts[starts.size() / 2];
  const std::size_t end = html.find("</article>", start);
  if (end == std::string::npos) return std::nullopt;
  return std::pair{start, end + std::string_view("</article>").size() - start};
}

}  // namespace

std::string commit_card_page_markup(const char* page_path, const char* small_page_path) {
  std::string html = base::read_file_bytes(page_path).value_or(std::string());
  const std::string small = base::read_file_bytes(small_page_path).value_or(std::string());
  const auto card = middle_article(small);
  const auto replaced = middle_article(html);
  // The replacement comes before the style is inserted, because its offsets were measured in the
  // unchanged page and text added in the head would shift them.
  if (card && replaced) html.replace(replaced->first, replaced->second, small.substr(card->first, card->second));
  if (const std::size_t head = html.find("</head>"); head != std::string::npos) html.insert(head, kCardStyle);
  return html;
}

}  // namespace morva::web::testing
