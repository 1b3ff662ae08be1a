// A page's web-font requests: the @font-face rules of its load and of the style sheets its scripts add later,
// filtered down to the faces its styled nodes use, each face handed to a font worker once for the page's life.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "morva-scene/loader/font_faces.h"

namespace morva::css {
struct ComputedStyle;
}
namespace morva::web {
class ViewDocument;
struct RestyleRuleSet;
}

namespace morva::scene {

// What identifies one request: the family in ASCII lower case, the source URL, the weight range ("min-max")
// and the style name, joined by NUL characters.
[[nodiscard]] std::string font_request_key(const FontFaceRule& rule);

// The @font-face rules of the document's style and link sheets not scanned before. Every sheet text is
// remembered in `seen_sheet_hashes` by its hash, so a text (even one without @font-face) is read once; a linked
// sheet resolves its sources against its href joined to the page URL, every other one against the page.
[[nodiscard]] std::vector<FontFaceRule> collect_font_face_rules(std::unordered_set<std::uint64_t>& seen_sheet_hashes,
                                                                const web::ViewDocument& document,
                                                                std::string_view page_url);

// The styled nodes whose fonts decide which rules are fetched: the live document's, else a shown view
// package's.
struct FontUsageSource {
  const web::ViewDocument* document = nullptr;
  std::span<const css::ComputedStyle* const> scene_styles;
};

// Starts the worker that loads `requests` for the page.
using WebFontWorkerSpawn = std::function<void(const std::string& page_url, std::vector<FontFaceRule> requests)>;

// The web-font requests of the shown page, for its whole life.
struct WebFontRequests {
  std::vector<FontFaceRule> page_font_faces;  // every rule met so far, appended to
  std::unordered_set<std::string> requested_font_keys;
  std::unordered_set<std::uint64_t> seen_sheet_hashes;

  // A new page: its load's rules, nothing requested yet; the sheets of `document` (when given) count as
  // scanned, since the load's rules came from them.
  void reset(std::vector<FontFaceRule> rules, const web::ViewDocument* document = nullptr);
  // The rules the page uses that were never requested go to one new worker ("[web-fonts] N of M fonts
  // scheduled for async fetch: URL"). With none to start, the first dispatch of a page reports why nothing was
  // scheduled; later ones stay silent.
  void dispatch(const std::string& page_url, const FontUsageSource& usage, const WebFontWorkerSpawn& spawn);
  // Whether the document's sheets may have changed since the last call (true at the first): the cascade
  // compiles its rules anew from the sheets whenever one of them changes, so unchanged rules mean unchanged
  // sheets, and a commit that changed none is not scanned.
  [[nodiscard]] bool sheets_may_have_changed(const web::ViewDocument& document);

 private:
  std::weak_ptr<const web::RestyleRuleSet> scanned_rules_;  // the rules of the last scan's document
  bool scanned_ = false;
};

}  // namespace morva::scene
