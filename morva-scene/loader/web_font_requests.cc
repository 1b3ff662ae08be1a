/*
 * Turns the @font-face rules of a page into load requests and keeps a face from being requested
 * twice. collect_font_face_rules reads rules out of sheets whose text was not seen before;
 * dispatch narrows the stored rules to those in use, drops the ones whose key is already stored
 * and hands the rest to the spawn callback. The seen hashes and the requested keys last until
 * reset, which starts a new page. sheets_may_have_changed lets a caller skip a scan and compares
 * against its own previous call.
 */
#include "morva-scene/loader/web_font_requests.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/siphash.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-css/computed_style.h"
#include "morva-scene/loader/font_usage.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

namespace {

std::string_view style_name(FontStyle style) {
  switch (style) {
    case FontStyle::Italic: return "italic";
    case FontStyle::Oblique: return "oblique";
    case FontStyle::Normal: break;
  }
  return "normal";
}

// "Normal", "Italic" or "Oblique", as the diagnostics write a style.
std::string style_title(FontStyle style) {
  // The arithmetic below needs a first letter from a to z, which holds for the three names
  // style_name returns.
  std::string title(style_name(style));
  title.front() = static_cast<char>(title.front() - 'a' + 'A');
  return title;
}

// ["a", "b"]: each text quoted as messages show outside values.
template <class Texts>
std::string debug_list(const Texts& texts) {
  std::string out = "[";
  bool first = true;
  for (const std::string& text : texts) {
    if (!first) out += ", ";
    first = false;
    out += base::debug_quoted(text);
  }
  return out + "]";
}

// Why a page schedules no font, for its developer: what the view asks for, and what the page declares.
std::string nothing_scheduled_line(const WebFontRequests& requests, const std::string& page_url,
                                   const FontUsageSource& usage) {
  // Sets, so that many nodes sharing a font print it once and in sorted order; the pending list
  // keeps the rules' own order and repeats.
  std::set<std::string> families;
  std::set<std::string> styles;
  for (const css::ComputedStyle* style : usage.scene_styles) {
    if (style == nullptr) continue;
    if (style->font.family) {
      for (std::string& name : font_family_names(*style->font.family)) families.insert(std::move(name));
    }
    styles.insert(fmt::format("w={},s={}", style->font.weight.value, style_title(font_style_of(style->font.style))));
  }
  std::vector<std::string> pending;
  for (const FontFaceRule& rule : requests.page_font_faces) {
    pending.push_back(
        fmt::format("{}(w={}-{},s={})", rule.family, rule.weight_min, rule.weight_max, style_title(rule.style)));
  }
  return fmt::format("0 of {} fonts scheduled: {} view_families={} view_styles={} pending={}",
                     requests.page_font_faces.size(), page_url, debug_list(families), debug_list(styles),
                     debug_list(pending));
}

// Each style and link sheet of the document with a text, in node-map order.
template <class Visit>
void for_each_sheet_text(const web::ViewDocument& document, Visit&& visit) {
  for (const auto& [id, node] : document.nodes) {
    const std::optional<std::string_view> tag = document.tag_name(id);
    if (tag != "style" && tag != "link") continue;
    const web::StyleSheetBody* sheet = document.style_sheet_body(id);
    if (sheet == nullptr || !sheet->body || sheet->body->empty()) continue;
    visit(*sheet->body, sheet->href);
  }
}

}  // namespace

// The NUL characters keep neighbouring parts from running together: family "ab" with URL "c"
// differs from "a" with "bc". The URL keeps its case, as paths may depend on it. Rules that differ
// in another field, such as `display`, share a key, so the first one met is the one requested.
std::string font_request_key(const FontFaceRule& rule) {
  std::string key = base::ascii_lowercase(rule.family);
  key += '\0';
  key += rule.url;
  key += '\0';
  key += fmt::format("{}-{}", rule.weight_min, rule.weight_max);
  key += '\0';
  key += style_name(rule.style);
  return key;
}

std::vector<FontFaceRule> collect_font_face_rules(std::unordered_set<std::uint64_t>& seen_sheet_hashes,
                                                  const web::ViewDocument& document, std::string_view page_url) {
  // Without a page URL every sheet counts as the page's own.
  const auto page = base::Url::parse(page_url);
  std::vector<PageStyleSheet> kept;
  for_each_sheet_text(document, [&](const std::string& text, const std::optional<std::string>& href) {
    // The hash goes in before the text is searched, so a sheet without font rules is not searched
    // again either. It covers the text alone: the same text under a second href counts as seen.
    if (!seen_sheet_hashes.insert(base::siphash13(text)).second) return;
    if (text.find("@font-face") == std::string::npos) return;
    // Stays "inline" for a style element, and also for a link whose href cannot be joined to the
    // page URL.
    std::string source = "inline";
    if (href && page) {
      if (auto joined = base::Url::parse(*href, &*page)) source = joined->href();
    }
    kept.push_back(PageStyleSheet{text, std::move(source), href});
  });
  if (kept.empty()) return {};
  return parse_font_faces(kept, page_url);
}

bool WebFontRequests::sheets_may_have_changed(const web::ViewDocument& document) {
  const std::shared_ptr<const web::RestyleRuleSet>& rules = document.restyle_rules;
  // The same rules (the very object, which the weak pointer keeps from being mistaken for a new one at its
  // address): no sheet changed since they were compiled. Without compiled rules nothing can be told.
  const bool same = scanned_ && rules && !scanned_rules_.owner_before(rules) && !rules.owner_before(scanned_rules_);
  // The new rules are remembered on this very call, so a caller told true must scan now: the next
  // call with the same rules answers false. While the document has no compiled rules, the answer
  // stays true.
  scanned_ = true;
  scanned_rules_ = rules;
  return !same;
}

void WebFontRequests::reset(std::vector<FontFaceRule> rules, const web::ViewDocument* document) {
  page_font_faces = std::move(rules);
  requested_font_keys.clear();
  seen_sheet_hashes.clear();
  scanned_ = false;
  scanned_rules_.reset();
  if (document == nullptr) return;
  // Must hash the way collect_font_face_rules does, or the load's sheets would be read a second
  // time. Without a document the set stays empty, and a later scan reads every sheet.
  for_each_sheet_text(*document, [&](const std::string& text, const std::optional<std::string>&) {
    seen_sheet_hashes.insert(base::siphash13(text));
  });
}

void WebFontRequests::dispatch(const std::string& page_url, const FontUsageSource& usage,
                               const WebFontWorkerSpawn& spawn) {
  if (page_font_faces.empty()) return;
  const std::vector<FontFaceRule> candidates = usage.document != nullptr
                                                   ? font_usage_from_document(*usage.document, page_font_faces)
                                                   : font_usage_from_scene(usage.scene_styles, page_font_faces);
  // Has to be read before the loop, which fills the set.
  const bool first_request = requested_font_keys.empty();
  std::vector<FontFaceRule> kept;
  for (const FontFaceRule& candidate : candidates) {
    // Storing the key at once also merges equal candidates within this call. Nothing here takes a
    // key out again before reset, so a face whose load fails is not requested anew.
    if (requested_font_keys.insert(font_request_key(candidate)).second) kept.push_back(candidate);
  }
  if (kept.empty()) {
    if (first_request) base::progress("web-fonts", nothing_scheduled_line(*this, page_url, usage));
    return;
  }
  base::progress("web-fonts", fmt::format("{} of {} fonts scheduled for async fetch: {}", kept.size(),
                 page_font_faces.size(), page_url));
  spawn(page_url, std::move(kept));
}

}  // namespace morva::scene
