// The computed style and the style values read straight from JSON text: both forms of the record,
// what text sees that a parsed value hides, every keyword table, the values with checks of their
// own, and agreement with the value readers over the style fuzz corpus.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "morva-base/json/text.h"
#include "morva-css/computed_style.h"
#include "morva-css/computed_style_json.h"
#include "morva-css/computed_style_text.h"
#include "morva-css/tests/computed_style_samples.h"
#include "morva-css/values/json_text.h"
#include "morva-css/values/values.h"

namespace morva::css {
namespace {

using base::json::read_document_text;

// Reads style values straight from JSON text and checks them against values built in code,
// expected messages and the readers that work on a parsed tree. Small helpers turn a read into a
// message or a record, or rewrite a keyed record as an array. The keyword types and the value
// types come from macro lists, so a type added there is checked without a new test. The last tests
// compare in bulk, with generated records and then with the fuzz corpus, where both kinds of
// reader must accept or refuse alike.
template <class T>
std::string message_of(std::string_view text) {
  auto read = read_document_text<T>(text);
  return read ? std::string("<accepted>") : read.error().message;
}

// A failed read is reported with its position and then yields the default record, so the test goes
// on.
ComputedStyle read_style(std::string_view text) {
  auto read = read_document_text<ComputedStyle>(text);
  EXPECT_TRUE(read) << text << ": " << read.error().display();
  return read ? *read : ComputedStyle{};
}

// The positional form of a record written keyed, with `extra` elements after its last field.
std::string positional(const Json& keyed, std::size_t extra = 0) {
  Json out = Json::array();
  for (const auto& member : keyed.items()) out.push_back(member.value());
  // The extra element repeats the last one, so it is a valid value and only the number of elements
  // can cause a refusal. Asking for extras needs at least one member to copy.
  for (std::size_t i = 0; i < extra; ++i) out.push_back(out.back());
  return out.dump();
}

TEST(ComputedStyleReadText, BothFormsAgainstTheDefault) {
  const ComputedStyle defaults;
  EXPECT_EQ(read_style("{}"), defaults);
  // Blanks around and inside the brackets do not count as elements.
  EXPECT_EQ(read_style(" [ ] "), defaults);
  // A key that names no field, in any case, is passed over.
  EXPECT_EQ(read_style(R"({"Display": "grid"})"), defaults);
  ComputedStyle grid;
  grid.display = Display::Grid;
  EXPECT_EQ(read_style(R"({"display": "grid"})"), grid);
  EXPECT_EQ(read_style(R"({"displ\u0061y": "grid"})"), grid);
  ComputedStyle half;
  half.opacity = 0.5f;
  // An unknown key may appear twice; the duplicate check applies to keys that name a field.
  EXPECT_EQ(read_style(R"({"nope": {"a": [1]}, "opacity": 0.5, "nope": 3})"), half);

  ComputedStyle three;
  three.display = Display::Grid;
  three.box_orient = BoxOrient::Horizontal;
  three.line_clamp = 3u;
  EXPECT_EQ(read_style(R"(["grid", "horizontal", 3])"), three);
  EXPECT_EQ(read_style(R"({"line_clamp": null})"), defaults);

  // The positional form holds at most one element per field.
  const ComputedStyle all = read_style(base::json::to_text(write_json(three)));
  EXPECT_EQ(all, three);
  const std::string full = positional(write_json(three));
  // Makes sure that the array holds one element per field, so that the next refusal is caused by
  // the single element added.
  ASSERT_EQ(Json::parse(full).size(), ComputedStyle::kFieldCount);
  EXPECT_EQ(read_style(full), three);
  // The text reader stops after the last field and finds more text. The reader of parsed values
  // knows the array's length and words the same refusal as an invalid length.
  EXPECT_EQ(message_of<ComputedStyle>(positional(write_json(three), 1)), "trailing characters");
  std::string comma = full;
  // The last character is the closing bracket, so inserting at size() - 1 puts the comma just
  // before it.
  comma.insert(comma.size() - 1, ",");
  EXPECT_EQ(message_of<ComputedStyle>(comma), "trailing comma");
}

TEST(ComputedStyleReadText, Refusals) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The first row shows when a duplicate is found: the second display value is an unfinished
  // array, yet the duplicate is reported, so the key is checked before its value is read. An
  // unknown key's value is skipped but must still be well formed, as the row with "nope" shows.
  const Case cases[] = {
      {R"({"display": "grid", "display": [})", "duplicate field `display`"},
      {R"({"line_clamp": null, "line_clamp": 2})", "duplicate field `line_clamp`"},
      {R"({"opacity": null})", "invalid type: unit value, expected f32"},
      {R"({"nope": [}})", "expected value"},
      {R"(null)", "invalid type: unit value, expected struct ComputedStyle"},
      {R"("grid")", "invalid type: string \"grid\", expected struct ComputedStyle"},
      {R"({"display": "grid")", "EOF while parsing an object"},
      {R"({"display" "grid"})", "expected `:`"},
      {R"({"mix_blend_mode": "color"})",
       "unknown variant `color`, expected one of `normal`, `multiply`, `screen`, `overlay`, `darken`, `lighten`, "
       "`color_dodge`, `color_burn`, `hard_light`, `soft_light`, `difference`, `exclusion`, `hue`, `saturation`, "
       "`color_blend`, `luminosity`"},
      {R"({"align_items_specified": "normal"})", "unknown variant `normal`, expected `Normal` or `Explicit`"},
  };
  for (const Case& c : cases) EXPECT_EQ(message_of<ComputedStyle>(c.text), c.message) << c.text;
  EXPECT_EQ(read_style(R"({"mix_blend_mode": "color_blend"})").mix_blend_mode, BlendMode::ColorBlend);
  EXPECT_EQ(read_style(R"({"align_items_specified": "Explicit"})").align_items_specified,
            AlignItemsSpecified::Explicit);
  auto placed = read_document_text<ComputedStyle>("{\n  \"display\": \"grid\",\n  \"display\": 1}");
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error().display(), "duplicate field `display` at line 3 column 12");
}

// Every keyword table by its own names: each reads bare and as a one-member object, its capitalised
// form is unknown with every name listed in order, and two members or a number are refused.
template <Keyword E>
void check_keyword_table(std::string_view type) {
  const auto names = keyword_names<E>();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name(names[i]);
    auto bare = read_document_text<E>("\"" + name + "\"");
    ASSERT_TRUE(bare) << type << " " << name << ": " << bare.error().display();
    // Each enumerator's number must equal its name's place in the table. Reordering either one
    // alone would make a keyword read as a different value.
    EXPECT_EQ(static_cast<std::size_t>(*bare), i) << type << " " << name;
    auto object = read_document_text<E>("{\"" + name + "\": null}");
    ASSERT_TRUE(object) << type << " " << name;
    EXPECT_EQ(static_cast<std::size_t>(*object), i) << type << " " << name;
    std::string capital = name;
    // Upper and lower case ASCII letters lie 32 apart: 'n' is 110 and 'N' is 78. Names that start
    // with a capital go the other way, so "Normal" is tried as "normal".
    capital[0] = static_cast<char>(capital[0] >= 'a' && capital[0] <= 'z' ? capital[0] - 32 : capital[0] + 32);
    EXPECT_EQ(message_of<E>("\"" + capital + "\""), base::unknown_variant_message(capital, names)) << type;
  }
  const std::string first(names.front());
  // The object form holds exactly one member, so a comma after the null is refused even when the
  // same name follows.
  EXPECT_EQ(message_of<E>("{\"" + first + "\": null, \"" + first + "\": null}"), "expected value") << type;
  EXPECT_EQ(message_of<E>("3"), "expected value") << type;
  EXPECT_EQ(message_of<E>("{\"" + first + "\": 1}"), "invalid type: integer `1`, expected unit") << type;
}

TEST(StyleValuesReadText, EveryKeywordTable) {
  // Counts the expansions, so that a list which shrank or expanded to nothing cannot let the test
  // pass unnoticed.
  std::size_t tables = 0;
// The list macro calls this once for each type. Its second argument is not used here, and #Type
// turns the type's name into the label for messages.
#define MORVA_CHECK_KEYWORD_TABLE(Type, LIST) \
  ++tables;                                   \
  check_keyword_table<Type>(#Type);
  MORVA_CSS_KEYWORD_TYPES(MORVA_CHECK_KEYWORD_TABLE)
#undef MORVA_CHECK_KEYWORD_TABLE
  EXPECT_GT(tables, 100u);
}

TEST(StyleValuesReadText, ValuesWithRulesOfTheirOwn) {
  auto translucent = read_document_text<Color>(R"("#00000080")");
  ASSERT_TRUE(translucent);
  EXPECT_EQ(*translucent, (Color{0, 0, 0, 128}));
  // The pairs are ff = 255, a0 = 160 and c3 = 195, with case mixed freely.
  EXPECT_EQ(read_document_text<Color>(R"("#FfA0c3")").value(), (Color{255, 160, 195, 255}));
  struct Case {
    std::string text;
    std::string message;
  };
  // C3 A9 is one character of two bytes in UTF-8. Three of them make six bytes and get as far as
  // the digit check, while two make four bytes and fail on length.
  const Case colors[] = {
      {R"("#fff")", R"(color hex must be 6 or 8 digits (e.g. "#rrggbb" or "#rrggbbaa"))"},
      {R"(" #ffffff")", R"(color must start with '#' (e.g. "#rrggbb" or "#rrggbbaa"))"},
      {"\"#\xC3\xA9\xC3\xA9\xC3\xA9\"", "invalid digit found in string"},
      {"\"#\xC3\xA9\xC3\xA9\"", R"(color hex must be 6 or 8 digits (e.g. "#rrggbb" or "#rrggbbaa"))"},
      {"null", "invalid type: unit value, expected a string"},
  };
  for (const Case& c : colors) EXPECT_EQ(message_of<Color>(c.text), c.message) << c.text;

  // The position inside steps is itself a keyword and may take the object form with null.
  auto steps = read_document_text<TimingFunction>(R"({"steps": [3, {"end": null}]})");
  ASSERT_TRUE(steps) << steps.error().display();
  EXPECT_EQ(steps->kind, TimingFunction::Kind::Steps);
  EXPECT_EQ(steps->step_count, 3u);
  // Too few elements are named with the length found, while a surplus one is met as leftover text,
  // as with the positional record.
  const Case timings[] = {
      {R"({"steps": [1.5, "end"]})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"steps": [-1, "end"]})", "invalid value: integer `-1`, expected u32"},
      {R"({"steps": [3]})", "invalid length 1, expected tuple variant TimingFunction::Steps with 2 elements"},
      {R"({"steps": [3, "end", 1]})", "trailing characters"},
      {R"("steps")", "invalid type: unit variant, expected tuple variant"},
      {R"({"cubic_bezier": 1})", "invalid type: integer `1`, expected tuple variant TimingFunction::CubicBezier"},
  };
  for (const Case& c : timings) EXPECT_EQ(message_of<TimingFunction>(c.text), c.message) << c.text;

  // Everything but play_state is given. An animation has no defaults to fall back on here, unlike
  // the text and font groups below, which read from an empty object.
  EXPECT_EQ(message_of<AnimationSpec>(
                R"({"name": "a", "duration": 1, "timing": "ease", "delay": 0, "iteration_count": 1,
                    "direction": "normal", "fill_mode": "none"})"),
            "missing field `play_state`");

  auto text = read_document_text<TextProperties>("{}");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->tab_size, 32.0f);
  EXPECT_EQ(read_document_text<TextProperties>("[]").value(), *text);
  EXPECT_EQ(read_document_text<TextProperties>(positional(write_json(*text))).value(), *text);
  EXPECT_EQ(message_of<TextProperties>(positional(write_json(*text), 1)), "trailing characters");
  EXPECT_EQ(message_of<TextProperties>(R"({"decoration_color": null})"), "invalid type: unit value, expected a string");

  auto font = read_document_text<FontProperties>(R"({"family": null})");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->family, std::nullopt);
  EXPECT_EQ(font->size, 16.0f);
  // The first two positions are family and size; weight is not reached and keeps its default.
  auto mono = read_document_text<FontProperties>(R"(["monospace", 14])");
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->family, "monospace");
  EXPECT_EQ(mono->weight, FontProperties::default_value().weight);

  EXPECT_EQ(message_of<BackgroundSize>(R"("explicit")"), "invalid type: unit variant, expected struct variant");
  EXPECT_EQ(message_of<TextEmphasisStyle>(R"({"filled": "ab"})"), "invalid value: string \"ab\", expected a character");
  // The two escapes are a surrogate pair that forms one character: 0x10000 + 0x3D * 0x400 + 0x200
  // = 0x1F600. It is accepted as a single mark, whereas "ab" is two characters and is refused.
  auto mark = read_document_text<TextEmphasisStyle>(R"({"open": "\ud83d\ude00"})");
  ASSERT_TRUE(mark) << mark.error().display();
  EXPECT_EQ(mark->mark, U'\U0001F600');
}

// Generated records with every field away from its default, written as text and read back by both
// forms: the text reader gives the record the writer was given.
TEST(StyleValuesReadText, GeneratedRecordsReadBackFromTheirText) {
  testing::StyleSampler sampler(20261228);
  for (int i = 0; i < 200; ++i) {
    const ComputedStyle original = sampler.record();
    std::string text;
    // The writer appends to the string it was given, so the text must be read after the record has
    // been written.
    base::json::PrettyJsonWriter writer(text);
    write_json_text(writer, original);
    auto keyed = read_document_text<ComputedStyle>(text);
    ASSERT_TRUE(keyed) << i << ": " << keyed.error().display();
    ASSERT_EQ(*keyed, original) << "record " << i;
    // The array form goes through a parsed tree and is printed without the pretty writer's layout,
    // so the two reads also cover different spacing.
    auto by_position = read_document_text<ComputedStyle>(positional(Json::parse(text)));
    ASSERT_TRUE(by_position) << i << ": " << by_position.error().display();
    ASSERT_EQ(*by_position, original) << "record " << i;
  }
}

// Runs one text through both readers, by way of a parsed tree and directly, and requires the same
// outcome. T must be default constructible and comparable.
template <class T>
void agree(const std::string& text, const std::string& label) {
  auto tree = base::json::parse_json_text(text);
  auto from_text = read_document_text<T>(text);
  // Text that is not JSON has no tree to compare with; all that is left to require is that the
  // direct reader refuses it too.
  if (!tree) {
    EXPECT_FALSE(from_text) << label << ": malformed text read";
    return;
  }
  T from_value{};
  const auto read = read_json(*tree, from_value);
  // Only acceptance is compared, not the messages, because the readers word some refusals
  // differently. The message shown comes from whichever side failed.
  ASSERT_EQ(from_text.has_value(), read.has_value())
      << label << ": " << (from_text ? read.error().message() : from_text.error().display());
  if (from_text) {
    EXPECT_TRUE(*from_text == from_value) << label;
  }
}

using Agreement = void (*)(const std::string&, const std::string&);
// Each expansion ends with a comma, which an initialiser list allows after its last element.
#define MORVA_AGREEMENT(Type) &agree<Type>,
// The computed style has index 0 and the value types follow. Corpus files select by index, so
// inserting, removing or moving a type changes which type an existing file tests.
constexpr Agreement kAgreements[] = {&agree<ComputedStyle>, MORVA_CSS_JSON_VALUE_TYPES(MORVA_AGREEMENT)};
#undef MORVA_AGREEMENT

// The style fuzz corpus: one byte picks the type (the computed style, then the value types in
// their declared order), the rest is the text.
TEST(StyleValuesReadText, AgreesWithTheValueReadersOverTheFuzzCorpus) {
  const std::filesystem::path corpus = std::filesystem::path(MORVA_SOURCE_DIR) / "morva-css/fuzz/corpus/style_json";
  std::size_t compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file has no first byte to choose a type with.
    if (bytes.empty()) continue;
    const std::string text = bytes.substr(1);
    // Repeated keys have to be kept to be seen at all. Such files are left out because the direct
    // reader refuses a repeated field, while an ordinary parsed tree no longer shows it. Text that
    // fails to parse is not skipped and goes on to the comparison.
    auto kept = base::json::parse_json_text(text, base::json::RepeatedKeys::Keep);
    if (kept && base::json::has_repeated_key(*kept)) continue;
    // A plain char may be signed, so a byte of 0x80 or above would be negative and wrap to a huge
    // number before the remainder, choosing another type. The cast keeps it between 0 and 255.
    kAgreements[static_cast<unsigned char>(bytes[0]) % std::size(kAgreements)](text, entry.path().filename());
    ++compared;
  }
  // Guards against a corpus that is nearly empty or mostly skipped, with which the loop would pass
  // after comparing little.
  EXPECT_GT(compared, 100u);
}

}  // namespace
}  // namespace morva::css
