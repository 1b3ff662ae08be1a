// The text provider over the system font database: default faces, CSS font-family resolution through a family
// cache, registered fonts, and per-character fallback to script-specific system fonts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "zog-draw/text/text_provider.h"
#include "zog-text/fontdb/font_database.h"
#include "zog-text/shaping/font_face.h"

namespace zog::draw {

enum class GenericFamily : std::uint8_t { Serif, SansSerif, Monospace, SystemUi, Cursive, Fantasy };

// One entry of a font-family value: a family name (case kept) or a generic family.
struct FontFamilySpec {
  std::variant<std::string, GenericFamily> value;

  friend bool operator==(const FontFamilySpec&, const FontFamilySpec&) = default;
};
// "Name(\"Segoe UI\")", "Generic(SansSerif)".
[[nodiscard]] std::string debug_form(const FontFamilySpec& spec);

[[nodiscard]] std::vector<FontFamilySpec> parse_font_family_list(std::string_view value);
[[nodiscard]] std::string family_cache_key(const FontFamilySpec& spec);

// Faces of one family by weight, each list sorted by weight with at most one face per weight.
using WeightedFaces = std::vector<std::pair<std::uint16_t, zog::text::FontFace>>;
struct FamilyFaces {
  WeightedFaces upright;
  WeightedFaces italic;
};

// Replaces the face of an equal weight, or adds it, keeping the list sorted by weight.
void add_face_variant(WeightedFaces& list, std::uint16_t weight, zog::text::FontFace face);

// The weight used to choose a face: clamped to [100, 900] and rounded (halves away from zero).
[[nodiscard]] std::uint16_t face_choice_weight(float weight);

// One piece of a run drawn with one face: bytes [start, end) of the run's text.
struct FontRun {
  zog::text::FontFace face;
  std::size_t start = 0;
  std::size_t end = 0;
};

[[nodiscard]] bool face_covers_char(const zog::text::FontFace& face, char32_t c);
[[nodiscard]] bool face_covers_text(const zog::text::FontFace& face, std::string_view text);
[[nodiscard]] std::optional<char32_t> first_uncovered_char(const zog::text::FontFace& face, std::string_view text);
[[nodiscard]] std::vector<zog::text::VariationSetting> font_variation_settings(float weight,
                                                                              const TextRunRequest& request,
                                                                              bool italic);
// The vertical ink of a shaped run in device pixels from the baseline, y downward: the highest glyph top and
// the lowest glyph bottom over the glyphs' grid-fitted boxes.
struct RunInkBounds {
  float top = 0;
  float bottom = 0;

  friend bool operator==(const RunInkBounds&, const RunInkBounds&) = default;
};

// A lone arrow or symbol measures at least one em: (true, max(size, 1)) for such a text.
[[nodiscard]] std::pair<bool, float> single_symbol_char(std::string_view text, float size);

class SystemTextProvider final : public TextProvider {
 public:
  // Picks the default faces from the database; "no suitable system font found for zog-text" when it has
  // no user-interface family.
  [[nodiscard]] static morva::base::Result<std::shared_ptr<SystemTextProvider>> create(
      std::shared_ptr<const zog::text::FontDatabase> database);
  // A font scope over `parent`: a provider of its own (its own serial, so measurement caches keep its answers
  // apart) whose registrations only it sees. Its lookups try its own faces first, then what the parent knows
  // (the parent's registrations included), then the system fonts. Dropping the scope drops its faces.
  [[nodiscard]] static std::shared_ptr<SystemTextProvider> create_scope(std::shared_ptr<const SystemTextProvider> parent);

  [[nodiscard]] std::vector<std::pair<std::uint32_t, float>> glyph_advances(std::string_view text,
                                                                            float size) const override;
  [[nodiscard]] std::uint64_t font_generation() const override;
  [[nodiscard]] std::optional<LineMetrics> line_metrics(float size) const override;
  [[nodiscard]] std::optional<LineMetrics> family_line_metrics(float size, const std::optional<std::string>& family,
                                                               std::uint16_t weight, bool italic) const override;
  [[nodiscard]] float measure_run(const TextRunRequest& request) const override;
  [[nodiscard]] morva::base::Result<bool> register_font_bytes(const std::string& name, std::vector<std::uint8_t> data,
                                                              std::uint16_t weight, bool italic) override;

  // The run shaped as `measure_run` shapes it, at its device size; none when no glyph has ink.
  [[nodiscard]] std::optional<RunInkBounds> run_ink_bounds(const TextRunRequest& request) const;

  // The metrics, at the run's device size, of each face other than the primary one that the run takes for
  // characters the primary face lacks, once per face, in the order the run first takes them.
  [[nodiscard]] std::vector<LineMetrics> fallback_line_metrics(const TextRunRequest& request) const;

  // The run's primary face.
  [[nodiscard]] zog::text::FontFace resolve_family(const TextRunRequest& request) const;
  [[nodiscard]] std::vector<FontRun> split_font_runs(const TextRunRequest& request,
                                                     const zog::text::FontFace& primary) const;
  [[nodiscard]] std::optional<zog::text::FontFace> fallback_face_for_char(char32_t c, std::uint16_t weight,
                                                                          bool italic) const;

  [[nodiscard]] const zog::text::FontFace& regular() const { return regular_; }
  [[nodiscard]] const std::optional<zog::text::FontFace>& bold() const { return bold_; }
  [[nodiscard]] const std::optional<zog::text::FontFace>& italic() const { return italic_; }
  [[nodiscard]] const std::optional<zog::text::FontFace>& monospace() const { return monospace_; }
  [[nodiscard]] const std::optional<zog::text::FontFace>& emoji() const { return emoji_; }

 private:
  SystemTextProvider(std::shared_ptr<const zog::text::FontDatabase> database, zog::text::FontFace regular)
      : database_(std::move(database)), regular_(std::move(regular)) {}
  // Shapes each font piece of the run at its device size, in order, with the settings `measure_run` uses.
  template <typename Visit>
  void shape_pieces(const TextRunRequest& request, Visit&& visit) const;
  [[nodiscard]] std::optional<zog::text::FontFace> query_face(std::span<const zog::text::QueryFamily> families,
                                                              std::uint16_t weight, zog::text::FontStyle style,
                                                              std::optional<std::string>* first_family) const;
  [[nodiscard]] std::optional<zog::text::FontFace> load_face(const zog::text::FaceInfo& info) const;
  // A copy of the faces this provider keeps for a family key, if any.
  [[nodiscard]] std::optional<FamilyFaces> cached_family(const std::string& key) const;

  // The provider a scope was made over; none for the shell's own provider.
  std::shared_ptr<const SystemTextProvider> parent_;

  std::shared_ptr<const zog::text::FontDatabase> database_;
  zog::text::FontFace regular_;
  std::optional<zog::text::FontFace> bold_;
  std::optional<zog::text::FontFace> italic_;
  std::optional<zog::text::FontFace> monospace_;
  std::optional<zog::text::FontFace> emoji_;
  mutable std::mutex family_mutex_;
  mutable std::unordered_map<std::string, FamilyFaces> family_cache_;
  // The faces registered at run time, by family key, weight and italic flag (under the family lock).
  using RegisteredFace = std::tuple<std::string, std::uint16_t, bool>;
  std::set<RegisteredFace> registered_;
  mutable std::mutex fallback_mutex_;
  // Keyed by character, weight and italic flag: a bold or italic run must not take the face found for another.
  struct FallbackKey {
    char32_t c = 0;
    std::uint16_t weight = 0;
    bool italic = false;
    friend bool operator==(const FallbackKey&, const FallbackKey&) = default;
  };
  struct FallbackKeyHash {
    std::size_t operator()(const FallbackKey& k) const {
      return std::hash<std::uint64_t>{}((std::uint64_t{k.c} << 17) | (std::uint64_t{k.weight} << 1) | k.italic);
    }
  };
  mutable std::unordered_map<FallbackKey, std::optional<zog::text::FontFace>, FallbackKeyHash> fallback_cache_;
  std::atomic<std::uint64_t> generation_{0};
};

// A font scope over the provider when it is the system provider (SystemTextProvider::create_scope); any other
// provider cannot keep scopes and is answered itself.
[[nodiscard]] std::shared_ptr<TextProvider> new_font_scope(const std::shared_ptr<TextProvider>& provider);

// The ink of a run when the provider can shape to glyph boxes (the system provider); none otherwise.
[[nodiscard]] std::optional<RunInkBounds> run_ink_bounds(const TextProvider& provider, const TextRunRequest& request);

// The fallback faces' metrics of a run when the provider can tell its faces apart (the system provider); none
// otherwise.
[[nodiscard]] std::vector<LineMetrics> run_fallback_line_metrics(const TextProvider& provider,
                                                                 const TextRunRequest& request);

// The process's provider over the system font database.
[[nodiscard]] morva::base::Result<std::shared_ptr<SystemTextProvider>> resolve_canvas_font_family();

// Whether "[TEXT]" diagnostics go to standard error: ZOG_TEXT_DEBUG_FAMILY is set to valid Unicode (any value,
// the empty one included), read on every call.
[[nodiscard]] bool text_debug_enabled();

}  // namespace zog::draw
