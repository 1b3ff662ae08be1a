/*
 * Turns a requested font family, weight and slant into a concrete face. A font-family value is
 * split into specs, and each spec is looked up by its cache key in the provider's own family
 * cache, then in its parent's, then in the system database, whose answer is cached for later
 * requests. Registered fonts enter the same cache under the same keys, which is how they are found
 * ahead of system fonts. The family cache and the set of registered faces are guarded by
 * `family_mutex_`, which is not recursive and must not be held across a call that takes it again.
 * The default faces are set while a provider is being created and serve when no family matches.
 */
#include "zog-draw/text/system_text_provider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "zog-draw/text/text_run_cache.h"
#include "zog-text/layout/text_layout.h"

namespace zog::draw {

using zog::text::FaceInfo;
using zog::text::FontFace;
using zog::text::FontStyle;
using zog::text::GenericFontFamily;
using zog::text::QueryFamily;

bool text_debug_enabled() {
  const std::optional<std::string> value = morva::base::env_raw("ZOG_TEXT_DEBUG_FAMILY");
  return value && morva::base::is_valid_utf8(*value);
}

namespace {

// The candidates for one spec, handed to the database as a single query. A named family stands
// alone with no generic behind it, so when the query finds nothing `resolve_family` moves on to
// the next spec of the list.
std::vector<QueryFamily> families_of(const FontFamilySpec& spec) {
  auto names = [](std::initializer_list<QueryFamily> list) { return std::vector<QueryFamily>(list); };
  using S = std::string;
  if (const auto* name = std::get_if<std::string>(&spec.value)) return {*name};
  switch (std::get<GenericFamily>(spec.value)) {
    case GenericFamily::Serif:
      return names({GenericFontFamily::Serif, S("Georgia"), S("Times New Roman"), S("Times")});
    case GenericFamily::SansSerif:
      return names({S("System Font"), S("SF Pro Text"), S("Segoe UI"), GenericFontFamily::SansSerif, S("Arial"),
                    S("Helvetica Neue"), S("Noto Sans"), S("DejaVu Sans"), S("Liberation Sans")});
    case GenericFamily::Monospace:
      return names({S("SF Mono"), S(".SF NS Mono"), S("Menlo"), S("Monaco"), S("Cascadia Code"), S("Consolas"),
                    S("DejaVu Sans Mono"), GenericFontFamily::Monospace});
    case GenericFamily::SystemUi:
      return names({S(".AppleSystemUIFont"), S("SF Pro Text"), S(".SF NS Text"), S("SF Pro Display"),
                    S(".SF NS Display"), S("System Font"), S("Segoe UI"), S("system-ui"), S("-apple-system"),
                    S("BlinkMacSystemFont"), GenericFontFamily::SansSerif, S("Arial"), S("Helvetica Neue"),
                    S("Noto Sans"), S("DejaVu Sans"), S("Liberation Sans")});
    case GenericFamily::Cursive:
      return names({GenericFontFamily::Cursive, S("Snell Roundhand"), S("Comic Sans MS")});
    case GenericFamily::Fantasy:
      return names({GenericFontFamily::Fantasy, S("Papyrus"), S("Impact")});
  }
  return {};
}

// The face of the list nearest to `weight`; ties go to the heavier face.
const FontFace* nearest_weight_face(const WeightedFaces& list, std::uint16_t weight) {
  const FontFace* best = nullptr;
  int best_distance = 0;
  int best_weight = 0;
  for (const auto& [w, face] : list) {
    const int distance = std::abs(static_cast<int>(w) - static_cast<int>(weight));
    if (best == nullptr || distance < best_distance || (distance == best_distance && w > best_weight)) {
      best = &face;
      best_distance = distance;
      best_weight = w;
    }
  }
  return best;
}

// Slant counts before weight: with upright faces at 400 and 700 and an italic at 400, an italic
// request for 700 gets the italic 400 face. An italic request falls back to the upright faces only
// when the family has no italic at all. The face is returned by value, so it outlives the entry.
std::optional<FontFace> pick_variant(const FamilyFaces& entry, std::uint16_t weight, bool italic) {
  if (text_debug_enabled()) {
    std::fprintf(stderr, "[TEXT] pick_variant weight=%u italic=%s upright=%zu italic_faces=%zu\n", weight,
                 italic ? "true" : "false", entry.upright.size(), entry.italic.size());
  }
  if (italic) {
    if (const FontFace* face = nearest_weight_face(entry.italic, weight)) return *face;
  }
  // An upright request never takes an italic face.
  if (const FontFace* face = nearest_weight_face(entry.upright, weight)) return *face;
  return std::nullopt;
}

}  // namespace

std::string debug_form(const FontFamilySpec& spec) {
  // Indexed by the enumerator's value, so the names must stay in the order of `GenericFamily`.
  static constexpr const char* kNames[] = {"Serif", "SansSerif", "Monospace", "SystemUi", "Cursive", "Fantasy"};
  if (const auto* name = std::get_if<std::string>(&spec.value)) return "Name(" + morva::base::debug_quoted(*name) + ")";
  return std::string("Generic(") + kNames[static_cast<int>(std::get<GenericFamily>(spec.value))] + ")";
}

// Splits at commas, drops blank pieces and keeps the order, which is the order of preference.
// `'Segoe UI', Arial, sans-serif` gives the names Segoe UI and Arial, then the generic SansSerif.
// Generic keywords match in any ASCII case, while other names keep their spelling.
std::vector<FontFamilySpec> parse_font_family_list(std::string_view value) {
  std::vector<FontFamilySpec> specs;
  std::size_t start = 0;
  // The last piece sets `start` to size + 1, which ends the loop. A trailing comma leaves `start`
  // equal to the size, where `substr` is still valid and gives an empty piece that is skipped.
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) comma = value.size();
    std::string_view piece = morva::base::trim_white_space(value.substr(start, comma - start));
    start = comma + 1;
    if (piece.empty()) continue;
    // A lone quote character is left as it is.
    if (piece.size() >= 2 && ((piece.front() == '"' && piece.back() == '"') ||
                              (piece.front() == '\'' && piece.back() == '\''))) {
      piece = piece.substr(1, piece.size() - 2);
    }
    const std::string lower = morva::base::ascii_lowercase(piece);
    if (lower == "serif" || lower == "ui-serif") {
      specs.push_back({GenericFamily::Serif});
    } else if (lower == "sans-serif" || lower == "ui-sans-serif") {
      specs.push_back({GenericFamily::SansSerif});
    } else if (lower == "monospace" || lower == "ui-monospace") {
      specs.push_back({GenericFamily::Monospace});
    } else if (lower == "system-ui" || lower == "-apple-system" || lower == "blinkmacswissfont" ||
               lower == "blinkmacsystemfont") {
      specs.push_back({GenericFamily::SystemUi});
    } else if (lower == "cursive") {
      specs.push_back({GenericFamily::Cursive});
    } else if (lower == "fantasy") {
      specs.push_back({GenericFamily::Fantasy});
    } else {
      specs.push_back({std::string(piece)});
    }
  }
  return specs;
}

// Names are folded to lower case, so "Arial" and "ARIAL" share one cache entry. The generic keys
// have a form of their own, which keeps the generic serif apart from a family registered under the
// name "serif".
std::string family_cache_key(const FontFamilySpec& spec) {
  if (const auto* name = std::get_if<std::string>(&spec.value)) return morva::base::ascii_lowercase(*name);
  switch (std::get<GenericFamily>(spec.value)) {
    case GenericFamily::Serif: return "__generic_serif__";
    case GenericFamily::SansSerif: return "__generic_sans-serif__";
    case GenericFamily::Monospace: return "__generic_monospace__";
    case GenericFamily::SystemUi: return "__generic_system-ui__";
    case GenericFamily::Cursive: return "__generic_cursive__";
    case GenericFamily::Fantasy: return "__generic_fantasy__";
  }
  return {};
}

// A replaced face keeps its position, so only an added one needs the sort. Adding 300 to a list of
// 400 and 700 gives 300, 400, 700.
void add_face_variant(WeightedFaces& list, std::uint16_t weight, FontFace face) {
  for (auto& entry : list) {
    if (entry.first == weight) {
      entry.second = std::move(face);
      return;
    }
  }
  list.emplace_back(weight, std::move(face));
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::uint16_t face_choice_weight(float weight) {
  // `std::clamp` lets NaN through, and converting NaN to an integer is undefined, so it is
  // replaced first. Infinities are handled by the clamp: positive infinity gives 900.
  if (std::isnan(weight)) weight = 400;
  return static_cast<std::uint16_t>(std::round(std::clamp(weight, 100.0f, 900.0f)));
}

// Finds a face record and loads it. `first_family` is written only when the face has loaded, and
// is then empty if the record names no family; on failure the caller's value stays as it was.
std::optional<FontFace> SystemTextProvider::query_face(std::span<const QueryFamily> families, std::uint16_t weight,
                                                       FontStyle style,
                                                       std::optional<std::string>* first_family) const {
  const std::optional<FaceInfo> info = database_->query({families, weight, 100, style});
  if (!info) return std::nullopt;
  std::optional<FontFace> face = load_face(*info);
  if (face && first_family != nullptr) {
    *first_family = info->families.empty() ? std::nullopt : std::optional<std::string>(info->families.front());
  }
  return face;
}

// A file that cannot be read and data that cannot be parsed both come back as none, so callers
// treat such a face as absent. `create` loads the regular face itself because there the error has
// to reach its caller.
std::optional<FontFace> SystemTextProvider::load_face(const FaceInfo& info) const {
  auto data = database_->face_data(info);
  if (!data) return std::nullopt;
  auto face = FontFace::create(std::move(*data), info.index);
  if (!face) return std::nullopt;
  return std::move(*face);
}

// Only the regular face is required; the bold, italic, monospace and emoji faces stay empty when
// their lookup fails. `database` must not be null, as it is queried at once.
morva::base::Result<std::shared_ptr<SystemTextProvider>> SystemTextProvider::create(
    std::shared_ptr<const zog::text::FontDatabase> database) {
  using S = std::string;
  const std::vector<QueryFamily> ui = {S(".AppleSystemUIFont"), S("SF Pro Text"), S(".SF NS Text"), S("System Font"),
                                       S("Segoe UI"), GenericFontFamily::SansSerif, S("Arial"), S("Helvetica Neue"),
                                       S("Noto Sans"), S("DejaVu Sans"), S("Liberation Sans")};
  const std::optional<FaceInfo> info = database->query({ui, 400, 100, FontStyle::Normal});
  if (!info) return morva::base::fail("no suitable system font found for zog-text");
  auto data = database->face_data(*info);
  if (!data) return morva::base::fail(std::move(data.error()));
  auto regular = FontFace::create(std::move(*data), info->index);
  if (!regular) return morva::base::fail(std::move(regular.error()));

  // The constructor is private, which rules out `std::make_shared`.
  std::shared_ptr<SystemTextProvider> provider(new SystemTextProvider(std::move(database), std::move(*regular)));
  // Bold and italic are looked up under the regular face's own family rather than the whole list,
  // so the default faces do not come from different families of that list.
  if (!info->families.empty()) {
    const std::vector<QueryFamily> family = {info->families.front()};
    provider->bold_ = provider->query_face(family, 700, FontStyle::Normal, nullptr);
    provider->italic_ = provider->query_face(family, 400, FontStyle::Italic, nullptr);
  }
  const std::vector<QueryFamily> mono = {S("SF Mono"), S(".SF NS Mono"), S("Menlo"), S("Monaco"), S("Cascadia Code"),
                                         S("Consolas"), S("DejaVu Sans Mono"), S("Liberation Mono"),
                                         GenericFontFamily::Monospace};
  provider->monospace_ = provider->query_face(mono, 400, FontStyle::Normal, nullptr);
  const std::vector<QueryFamily> emoji = {S("Apple Color Emoji"), S("Segoe UI Emoji"), S("Noto Color Emoji")};
  provider->emoji_ = provider->query_face(emoji, 400, FontStyle::Normal, nullptr);
  return provider;
}

// The scope starts with an empty family cache, no registrations and a generation of its own, but
// shares the database and copies the default faces. It holds the parent alive. `parent` must not
// be null and is moved from last, because the lines before still read it.
std::shared_ptr<SystemTextProvider> SystemTextProvider::create_scope(std::shared_ptr<const SystemTextProvider> parent) {
  std::shared_ptr<SystemTextProvider> scope(new SystemTextProvider(parent->database_, parent->regular_));
  scope->bold_ = parent->bold_;
  scope->italic_ = parent->italic_;
  scope->monospace_ = parent->monospace_;
  scope->emoji_ = parent->emoji_;
  scope->parent_ = std::move(parent);
  return scope;
}

// Copies the entry out, since a reference into the map could be changed by another thread once the
// lock is released. It looks only in this provider's cache; asking the parent is left to the
// caller.
std::optional<FamilyFaces> SystemTextProvider::cached_family(const std::string& key) const {
  std::lock_guard lock(family_mutex_);
  const auto it = family_cache_.find(key);
  if (it == family_cache_.end()) return std::nullopt;
  return it->second;
}

// A null provider fails the cast and is returned as null.
std::shared_ptr<TextProvider> new_font_scope(const std::shared_ptr<TextProvider>& provider) {
  if (auto system = std::dynamic_pointer_cast<SystemTextProvider>(provider)) {
    return SystemTextProvider::create_scope(std::move(system));
  }
  return provider;
}

// Walks the specs in order and returns the first face found; a provider without a match for any of
// them ends at its default faces. Safe to call on a const provider because the cache it fills is
// mutable and locked.
FontFace SystemTextProvider::resolve_family(const TextRunRequest& request) const {
  const std::uint16_t w = face_choice_weight(request.weight);
  const bool i = request.italic;
  if (request.family) {
    for (const FontFamilySpec& spec : parse_font_family_list(*request.family)) {
      const std::string key = family_cache_key(spec);
      {
        // The lock covers only the lookup and the copy of the face. It has to be released before
        // the database is queried, which may load font files, and before the same mutex is taken
        // again to store the entry.
        std::lock_guard lock(family_mutex_);
        if (auto it = family_cache_.find(key); it != family_cache_.end()) {
          if (std::optional<FontFace> face = pick_variant(it->second, w, i)) return std::move(*face);
        }
      }
      // A scope's own faces come first; then whatever the provider it was made over knows of the family.
      if (parent_) {
        if (std::optional<FamilyFaces> known = parent_->cached_family(key)) {
          if (std::optional<FontFace> face = pick_variant(*known, w, i)) return std::move(*face);
        }
      }
      const std::vector<QueryFamily> families = families_of(spec);
      std::optional<std::string> first_family;
      // The family is first sought at 400 upright whatever weight was asked for, because the entry
      // built from it serves later requests of every weight and slant. A request for Arial at 700
      // thus loads the 400, 700 and italic faces once, and `pick_variant` then returns the 700
      // one.
      std::optional<FontFace> face = query_face(families, 400, FontStyle::Normal, &first_family);
      // Nothing is cached for a family that was not found, so the next request queries the
      // database for it again.
      if (!face) continue;
      if (text_debug_enabled()) {
        std::fprintf(stderr, "[TEXT] resolve_family %s -> %s\n", debug_form(spec).c_str(),
                     first_family ? first_family->c_str() : "<unknown>");
      }
      FamilyFaces entry;
      entry.upright.emplace_back(400, std::move(*face));
      // The variants are sought under the family the query settled on, not the whole candidate
      // list, so one entry does not mix families. Each is stored under the weight that was asked
      // for.
      if (first_family) {
        const std::vector<QueryFamily> named = {*first_family};
        if (auto bold = query_face(named, 700, FontStyle::Normal, nullptr)) {
          add_face_variant(entry.upright, 700, std::move(*bold));
        }
        if (auto italic = query_face(named, 400, FontStyle::Italic, nullptr)) {
          add_face_variant(entry.italic, 400, std::move(*italic));
        }
      }
      // Chosen before `entry` is moved into the cache. The entry has an upright face by now, so
      // `pick_variant` finds one and `regular_` is not used.
      FontFace result = pick_variant(entry, w, i).value_or(regular_);
      std::lock_guard lock(family_mutex_);
      family_cache_[key] = std::move(entry);
      return result;
    }
    // Reached only when no spec of the list gave a face.
    if (*request.family == "monospace" && monospace_) return *monospace_;
  }
  // Italic is tested before bold, so an italic request at 700 gets `italic_` when there is one. A
  // weight of 599.5 has been rounded to 600 by now and takes the bold face; 599 stays regular.
  if (i && italic_) return *italic_;
  if (w >= 600 && bold_) return *bold_;
  return regular_;
}

// Lays the text out in the regular face and returns one pair of cluster and advance per glyph,
// line by line. Sizes below 1 are measured as 1. A glyph without a cluster entry gets cluster 0.
std::vector<std::pair<std::uint32_t, float>> SystemTextProvider::glyph_advances(std::string_view text,
                                                                                float size) const {
  const zog::text::TextLayout layout =
      zog::text::TextLayout::create(std::string(text), regular_, std::max(size, 1.0f), {});
  std::vector<std::pair<std::uint32_t, float>> advances;
  for (const zog::text::LayoutLine& line : layout.lines()) {
    for (const zog::text::LayoutRun& run : line.runs) {
      for (std::size_t g = 0; g < run.advances.size(); ++g) {
        advances.emplace_back(g < run.clusters.size() ? run.clusters[g] : 0, run.advances[g]);
      }
    }
  }
  return advances;
}

// Both counters only grow, so a registration in the scope or in any provider above it changes the
// sum: a parent at 2 and a scope at 1 give 3, and one more registration in either gives 4.
std::uint64_t SystemTextProvider::font_generation() const {
  return generation_.load() + (parent_ ? parent_->font_generation() : 0);
}

std::optional<LineMetrics> SystemTextProvider::line_metrics(float size) const {
  const zog::text::ScaledMetrics m = regular_.scaled_metrics(std::max(size, 1.0f));
  return LineMetrics{m.ascent, m.descent, m.line_gap};
}

// Asks only the family caches and never the database, so a system family counts once
// `resolve_family` has cached it; until then the next spec is tried, and at the end the regular
// face answers. `weight` is used as given, without `face_choice_weight`.
std::optional<LineMetrics> SystemTextProvider::family_line_metrics(float size,
                                                                   const std::optional<std::string>& family,
                                                                   std::uint16_t weight, bool italic) const {
  if (family) {
    const std::vector<FontFamilySpec> specs = parse_font_family_list(*family);
    for (const FontFamilySpec& spec : specs) {
      const std::string key = family_cache_key(spec);
      std::optional<FamilyFaces> known = cached_family(key);
      if (!known && parent_) known = parent_->cached_family(key);
      if (!known) continue;
      if (std::optional<FontFace> face = pick_variant(*known, weight, italic)) {
        const zog::text::ScaledMetrics m = face->scaled_metrics(std::max(size, 1.0f));
        return LineMetrics{m.ascent, m.descent, m.line_gap};
      }
    }
  }
  return line_metrics(size);
}

// Returns true when the face was added, false when the same name, weight and slant was registered
// before, even with other bytes, and an error when the bytes cannot be parsed. A failed call
// records nothing, so the same registration can be tried again with good data.
morva::base::Result<bool> SystemTextProvider::register_font_bytes(const std::string& name,
                                                                  std::vector<std::uint8_t> data,
                                                                  std::uint16_t weight, bool italic) {
  // Registration folds the name the way lookups do (ASCII lower case), so a registered family is found by
  // every spelling a lookup accepts.
  const std::string key = morva::base::ascii_lowercase(name);
  // A face registered before under the name and weight is known; one the system lookup cached is replaced.
  const RegisteredFace registered{key, weight, italic};
  {
    // An early exit that spares parsing a face already registered. The lock is released before
    // parsing so that lookups on other threads are not held up.
    std::lock_guard lock(family_mutex_);
    if (registered_.contains(registered)) return false;
  }
  auto face = FontFace::from_bytes(std::move(data), 0);
  if (!face) return morva::base::fail("invalid font data for '" + name + "': " + face.error().message());
  std::lock_guard lock(family_mutex_);
  // Another thread may have registered the same face while this one was parsing, so the insertion
  // decides: the first wins and the later face is dropped.
  if (!registered_.insert(registered).second) return false;
  FamilyFaces& entry = family_cache_[key];
  add_face_variant(italic ? entry.italic : entry.upright, weight, std::move(*face));
  // Runs measured earlier may have used a different face for this family, so their results are
  // dropped and the generation is raised. The family lock is still held here, so
  // `clear_text_run_cache` must not call back into this provider's family lookups.
  clear_text_run_cache();
  generation_.fetch_add(1);
  return true;
}

// Each call builds a new provider with its own caches and registrations, so a caller that wants to
// share them must keep the result.
morva::base::Result<std::shared_ptr<SystemTextProvider>> resolve_canvas_font_family() {
  return SystemTextProvider::create(zog::text::system_font_database());
}

}  // namespace zog::draw
