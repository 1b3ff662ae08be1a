/*
 * Checks the property registry's tables and the expansion of one declaration into longhand values.
 * The registry tests read one shared object and check that names, parsers, initial values and
 * inherited flags agree across its tables. The expansion tests run declarations through that same
 * registry while a capture holds the output of the properties logger, so a case can check the
 * returned map and the debug lines together. A refused declaration shows up as an empty map plus
 * one debug line, while an accepted one writes nothing.
 */
#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/log.h"
#include "morva-base/testing/log_capture.h"
#include "morva-web/style/values/color_declaration.h"
#include "morva-web/style/values/expansion.h"
#include "morva-web/style/values/registry.h"
#include "property_test_support.h"

namespace morva::web {
namespace {

using css::LengthUnit;

TEST(PropertyRegistryTest, HoldsTheCatalogueOnce) {
  const PropertyRegistry& registry = shared_property_registry();
  // The counts are exact, so a new longhand or shorthand has to be counted here and again in the
  // sum of the next test.
  EXPECT_EQ(registry.longhands.size(), 175u);
  EXPECT_EQ(registry.shorthands.size(), 36u);
  for (const auto& [name, entry] : registry.longhands) {
    EXPECT_EQ(entry.name, name);
    EXPECT_NE(entry.parse, nullptr) << name;
    // A name belongs to one table only; otherwise find_longhand() and find_shorthand() would both
    // answer to it.
    EXPECT_FALSE(registry.shorthands.contains(name)) << name;
    // Lookup does not fold case, so an entry spelled with a capital could not be reached by the
    // lower-case name. A leading hyphen is allowed, as in "-moz-tab-size".
    for (const char c : name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-') << name;
  }
  for (const auto& [name, entry] : registry.shorthands) {
    EXPECT_NE(entry.expand, nullptr) << name;
    // Each listed name must be a longhand key. As the two tables share no name, this also means
    // that a shorthand cannot list another shorthand.
    for (const std::string_view longhand : entry.longhands) {
      EXPECT_TRUE(registry.longhands.contains(longhand)) << name << " lists " << longhand;
    }
  }
}

// Every longhand and shorthand is a property of the one list, which also holds the properties applied from
// their text; the inherited flag of a shorthand follows its longhands.
TEST(PropertyRegistryTest, ListsEveryPropertyOnceWithItsInheritedFlag) {
  const PropertyRegistry& registry = shared_property_registry();
  // The list has 417 entries. The sum works out only if the 206 further properties share no name
  // with the two tables.
  EXPECT_EQ(registry.properties.size(), 175u + 36u + 206u);
  for (const auto& [name, entry] : registry.properties) EXPECT_EQ(entry.name, name);
  for (const auto& [name, entry] : registry.longhands) {
    // This is an ASSERT because the next line dereferences the result.
    ASSERT_NE(registry.find(name), nullptr) << name;
    EXPECT_EQ(registry.find(name)->inherited, entry.inherited) << name;
  }
  for (const auto& [name, entry] : registry.shorthands) EXPECT_NE(registry.find(name), nullptr) << name;
  // Samples with the flag written out, so that a wrong flag is caught even where both tables agree
  // on it. They include shorthands: `font` is inherited, `gap` and `text-decoration` are not.
  const struct {
    std::string_view name;
    bool inherited;
  } cases[] = {
      {"color", true},          {"font-size", true},         {"pointer-events", true},  {"display", false},
      {"gap", false},           {"inset-inline-end", false}, {"flex-wrap", false},      {"font", true},
      {"text-decoration", false}, {"text-decoration-line", false}, {"text-decoration-style", false},
      {"widows", true},         {"writing-mode", true},      {"grid-area", false},      {"content", false},
  };
  for (const auto& c : cases) {
    ASSERT_NE(registry.find(c.name), nullptr) << c.name;
    EXPECT_EQ(registry.find(c.name)->inherited, c.inherited) << c.name;
  }
  // The lookup does no clean-up of the name: a capital, a leading space or a vendor prefix without
  // an entry of its own gives null.
  for (const std::string_view absent : {"Color", " width", "--accent", "grid-gap", "-webkit-transform", ""}) {
    EXPECT_EQ(registry.find(absent), nullptr) << absent;
  }
}

TEST(PropertyRegistryTest, LookupIsExact) {
  const PropertyRegistry& registry = shared_property_registry();
  EXPECT_NE(registry.find_longhand("margin-top"), nullptr);
  // Besides misspelt forms, the list holds real CSS names such as "border-image" that have neither
  // a longhand nor a shorthand entry. Both lookups run on each name, so moving one into either
  // table fails here.
  for (const std::string_view absent :
       {"Margin-Top", "MARGIN-TOP", " margin-top", "margin-top ", "--accent", "-webkit-transform",
        "-webkit-box-shadow", "grid-template-columns", "font-variant", "border-image", "background-attachment",
        "scroll-padding", ""}) {
    EXPECT_EQ(registry.find_longhand(absent), nullptr) << absent;
    EXPECT_EQ(registry.find_shorthand(absent), nullptr) << absent;
  }
}

// Kept on purpose: vendor and alternative names are entries of their own that share the standard name's
// parser, initial value and inherited flag; nothing maps one name onto another.
TEST(PropertyRegistryTest, KeptOnPurposeVendorAndAliasNamesAreEntriesOfTheirOwn) {
  const PropertyRegistry& registry = shared_property_registry();
  for (const auto& [alias, standard] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"word-wrap", "overflow-wrap"}, {"-webkit-line-clamp", "line-clamp"}, {"-moz-tab-size", "tab-size"},
           {"-webkit-user-select", "user-select"}, {"-moz-appearance", "appearance"},
           {"-webkit-backdrop-filter", "backdrop-filter"}, {"-webkit-background-clip", "background-clip"}}) {
    const LonghandEntry& a = *registry.find_longhand(alias);
    const LonghandEntry& s = *registry.find_longhand(standard);
    EXPECT_EQ(a.name, alias);
    EXPECT_EQ(a.parse, s.parse) << alias;
    EXPECT_EQ(a.initial, s.initial) << alias;
    EXPECT_EQ(a.inherited, s.inherited) << alias;
  }
  // The result is keyed by "word-wrap", not "overflow-wrap": expansion keeps the name under which
  // the declaration was written.
  EXPECT_EQ(expand_css_wide_keyword(registry, "word-wrap", "anywhere"), values_of({{"word-wrap", Kw("anywhere")}}));
}

TEST(PropertyRegistryTest, EntriesCarryTheirRowsValues) {
  const PropertyRegistry& registry = shared_property_registry();
  const LonghandEntry& word_wrap = *registry.find_longhand("word-wrap");
  const LonghandEntry& overflow_wrap = *registry.find_longhand("overflow-wrap");
  EXPECT_EQ(word_wrap.parse, overflow_wrap.parse);
  // Comparing the alias with its standard name would still pass if both rows held the same wrong
  // value, so the value itself is checked once.
  EXPECT_EQ(word_wrap.initial, Kw("normal"));
  EXPECT_EQ(word_wrap.initial, overflow_wrap.initial);
  EXPECT_TRUE(word_wrap.inherited);
  EXPECT_TRUE(overflow_wrap.inherited);

  // Initial values are stored as typed values, ready for use. CSS names `medium` as the initial
  // font size and border width; the registry holds 16px and 3px for them.
  EXPECT_EQ(registry.find_longhand("font-size")->initial, Px(16));
  EXPECT_EQ(registry.find_longhand("border-top-width")->initial, Px(3));
  EXPECT_EQ(registry.find_longhand("stroke")->initial, Rgba(0, 0, 0, 0));
  EXPECT_EQ(registry.find_longhand("font-weight")->initial, Num(400));
  EXPECT_EQ(registry.find_longhand("-webkit-background-clip")->initial, Kw("border-box"));
  EXPECT_EQ(registry.find_longhand("background-size")->initial, AutoValue());
  EXPECT_EQ(registry.find_longhand("color")->initial, Rgba(0, 0, 0, 255));
  EXPECT_FALSE(registry.find_longhand("margin-top")->inherited);

  // The logical name lists the physical left and right margins. Vectors are compared, so the order
  // of the list counts too.
  EXPECT_EQ(registry.find_shorthand("margin-inline")->longhands,
            (std::vector<std::string_view>{"margin-left", "margin-right"}));
  // The order is four widths, four styles, then four colours, and within each group top, right,
  // bottom, left.
  EXPECT_EQ(registry.find_shorthand("border")->longhands,
            (std::vector<std::string_view>{"border-top-width", "border-right-width", "border-bottom-width",
                                           "border-left-width", "border-top-style", "border-right-style",
                                           "border-bottom-style", "border-left-style", "border-top-color",
                                           "border-right-color", "border-bottom-color", "border-left-color"}));
  EXPECT_EQ(registry.find_shorthand("-webkit-text-decoration")->longhands,
            registry.find_shorthand("text-decoration")->longhands);
}

TEST(PropertyRegistryTest, SharedRegistryIsOneObjectAndBuildsAreEqual) {
  // Comparing addresses shows that repeated calls return the same object and do not build a new
  // one.
  EXPECT_EQ(&shared_property_registry(), &shared_property_registry());
  const PropertyRegistry first = build_property_registry();
  const PropertyRegistry second = build_property_registry();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, shared_property_registry());
  // The addresses differ, so the equality just above compares contents and not an object with
  // itself.
  EXPECT_NE(&first.longhands, &shared_property_registry().longhands);
}

// Expansion, with the debug lines of the properties logger captured.
class ExpansionTest : public ::testing::Test {
 protected:
  // The expansion messages are written at debug level, so without this the expected lines would
  // not appear. It runs before each test, which also undoes the level that
  // NothingIsLoggedAboveDebugLevel sets.
  void SetUp() override { base::logger(kPropertiesLogger).set_level(spdlog::level::debug); }

  // The called function takes any declaration, not only wide keywords: `inherit`, `initial` and
  // `unset` go to each longhand of the name, and other values go to the parser of the longhand or
  // shorthand. Failure is an empty map.
  LonghandValues expand(std::string_view name, std::string_view value) {
    return expand_css_wide_keyword(shared_property_registry(), name, value);
  }

  // The messages written so far, without the level and logger name in front.
  std::vector<std::string> lines() const {
    // Each call reads the whole capture again, so the result includes the lines that earlier calls
    // in the same test have already returned.
    std::vector<std::string> messages;
    // Only this exact prefix is cut off. A line of another level or logger keeps its own and so
    // fails a comparison with the bare message.
    const std::string prefix = "debug [" + std::string(kPropertiesLogger) + "] ";
    // The assignment runs first and the view then refers to the member, which stays alive for the
    // whole loop.
    std::string_view text_left = text_buffer_ = capture_.text();
    while (!text_left.empty()) {
      const std::size_t end = text_left.find('\n');
      std::string_view line = text_left.substr(0, end);
      // At the last line without a newline, `end` is npos and `end + 1` would wrap to 0, giving
      // the same text again without end. With the test, "a\nb" gives "a" and "b", and a closing
      // newline adds no empty message.
      text_left = end == std::string_view::npos ? std::string_view() : text_left.substr(end + 1);
      if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
      // The line is copied into a string, so the messages stay valid when the next call overwrites
      // the buffer.
      messages.emplace_back(line);
    }
    return messages;
  }

  // Built with the fixture, before SetUp() runs, so each test has a capture of its own.
  base::testing::LogCapture capture_{kPropertiesLogger};
  // Mutable because lines() is const but has to store the text that its views refer to.
  mutable std::string text_buffer_;
};

TEST_F(ExpansionTest, WideKeywordsReachEveryLonghandOfTheName) {
  // The spaces around the keyword do not stop it from being recognised.
  const LonghandValues border = expand("border", " unset ");
  // Three longhands for each of the four sides.
  EXPECT_EQ(border.size(), 12u);
  for (const auto& [name, value] : border) EXPECT_EQ(value, PropertyValue{PropertyValue::Unset{}}) << name;
  // The keyword is stored as a marker on each longhand. Expansion does not look up the inherited
  // or initial value that it stands for.
  EXPECT_EQ(expand("margin", "inherit"),
            values_of({{"margin-top", PropertyValue{PropertyValue::Inherit{}}},
                       {"margin-right", PropertyValue{PropertyValue::Inherit{}}},
                       {"margin-bottom", PropertyValue{PropertyValue::Inherit{}}},
                       {"margin-left", PropertyValue{PropertyValue::Inherit{}}}}));
  EXPECT_EQ(expand("margin-inline", "initial"),
            values_of({{"margin-left", PropertyValue{PropertyValue::Initial{}}},
                       {"margin-right", PropertyValue{PropertyValue::Initial{}}}}));
  EXPECT_EQ(expand("color", "inherit"), values_of({{"color", PropertyValue{PropertyValue::Inherit{}}}}));
  EXPECT_EQ(expand("background-color", "initial"),
            values_of({{"background-color", PropertyValue{PropertyValue::Initial{}}}}));
  // With "!important" left on, the value is no wide keyword and reaches the parser as written.
  EXPECT_EQ(expand("font-family", "inherit !important"), values_of({{"font-family", Kw("inherit !important")}}));
  // Successful expansions are silent, including the value with "!important" left on.
  EXPECT_TRUE(lines().empty());
}

TEST_F(ExpansionTest, FailuresLogOneDebugLineAndGiveNothing) {
  // Wide keywords are matched by exact case, so "Inherit" goes to the colour parser as an ordinary
  // value and is refused there.
  EXPECT_TRUE(expand("color", "Inherit").empty());
  // `revert` is a wide keyword in CSS but is not treated as one here; the message is that of a
  // failed longhand.
  EXPECT_TRUE(expand("color", "revert").empty());
  EXPECT_TRUE(expand("Float", "left").empty());
  // An unknown name gives one of two messages, depending on the value: with a wide keyword it is
  // this one, with any other value the one shown for "Float".
  EXPECT_TRUE(expand("nope", "inherit").empty());
  EXPECT_TRUE(expand("list-style", "url(a.png)").empty());
  EXPECT_TRUE(expand("display", "block !important").empty());
  // Comparing the whole vector fixes the number of lines as well as their order: six calls, six
  // lines.
  EXPECT_EQ(lines(), (std::vector<std::string>{"Failed to parse longhand 'color': 'Inherit'",
                                               "Failed to parse longhand 'color': 'revert'",
                                               "Unknown CSS property: 'Float'",
                                               "Unknown property for wide keyword: 'nope'",
                                               "Failed to parse shorthand 'list-style': 'url(a.png)'",
                                               "Failed to parse longhand 'display': 'block !important'"}));
  // The value in the message is the one given, before trimming.
  EXPECT_TRUE(expand("z-index", " x ").empty());
  // Only the last line is new, since lines() still returns the six from above.
  EXPECT_EQ(lines().back(), "Failed to parse longhand 'z-index': ' x '");
}

TEST_F(ExpansionTest, NothingIsLoggedAboveDebugLevel) {
  // Set inside the test because SetUp() has just lowered the level to debug. The calls still
  // return empty maps, so the level changes the output and not the result.
  base::logger(kPropertiesLogger).set_level(spdlog::level::info);
  EXPECT_TRUE(expand("color", "Inherit").empty());
  EXPECT_TRUE(expand("Float", "left").empty());
  EXPECT_TRUE(expand("nope", "inherit").empty());
  EXPECT_TRUE(lines().empty());
}

TEST_F(ExpansionTest, ValuesReachTheParserTrimmed) {
  EXPECT_EQ(expand("float", "  left\n"), values_of({{"float", Kw("left")}}));
  // A blank value is not refused before it reaches the parser. The `float` parser turns it down,
  // while the one for `grid-auto-rows` in the next line takes it as a keyword.
  EXPECT_TRUE(expand("float", "  ").empty());
  EXPECT_EQ(expand("grid-auto-rows", " "), values_of({{"grid-auto-rows", Kw("")}}));
  // Only the longhand that was given is set; the others of `list-style` are left out of the map,
  // not reset.
  EXPECT_EQ(expand("list-style", "square"), values_of({{"list-style-type", Kw("square")}}));
  // The keys are the registry's own names, not the caller's text.
  const std::string name = "float";
  const LonghandValues values = expand(name, "left");
  ASSERT_EQ(values.size(), 1u);
  // Equal data pointers mean that the key is a view into the registry entry. A key that viewed the
  // caller's string would dangle once that string is gone.
  EXPECT_EQ(values.begin()->first.data(), shared_property_registry().find_longhand("float")->name.data());
}

// The inline svg style pass reads attribute values as `color` declarations through the shared registry.
TEST_F(ExpansionTest, ColorDeclarationsGiveOnlyColours) {
  EXPECT_EQ(parse_color_declaration(" red "), css::Color::rgba(255, 0, 0));
  // Half of 255 is 127.5, which becomes 128.
  EXPECT_EQ(parse_color_declaration("rgb(0 0 255 / 50%)"), css::Color::rgba(0, 0, 255, 128));
  // `inherit` and `currentcolor` are valid values without being a colour, so they give nothing and
  // log nothing. Only the url fails in the parser, hence the single line expected at the end.
  EXPECT_EQ(parse_color_declaration("inherit"), std::nullopt);
  EXPECT_EQ(parse_color_declaration("currentcolor"), std::nullopt);
  EXPECT_EQ(parse_color_declaration("url(#g)"), std::nullopt);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Failed to parse longhand 'color': 'url(#g)'"}));
}

// Declarations as real style sheets write them.
TEST_F(ExpansionTest, RealWorldDeclarations) {
  // The first word sets top and bottom, the second right and left. A bare 0 is a length with the
  // unit Zero, not 0px.
  EXPECT_EQ(expand("margin", "0 auto"), values_of({{"margin-top", Zero()},
                                                   {"margin-right", AutoValue()},
                                                   {"margin-bottom", Zero()},
                                                   {"margin-left", AutoValue()}}));
  EXPECT_EQ(expand("padding", "8px 16px"), values_of({{"padding-top", Px(8)},
                                                      {"padding-right", Px(16)},
                                                      {"padding-bottom", Px(8)},
                                                      {"padding-left", Px(16)}}));
  LonghandValues border;
  // The expected map is put together from the lists of the four side shorthands, which must be in
  // the order width, style, colour for the indexes to fit.
  for (const std::string_view side : {"top", "right", "bottom", "left"}) {
    const auto& names = shared_property_registry().find_shorthand("border-" + std::string(side))->longhands;
    border.insert(names[0], Px(1));
    border.insert(names[1], Kw("solid"));
    // Each digit of the short form is doubled: #ccc is #cccccc, and 0xcc is 204.
    border.insert(names[2], Rgba(204, 204, 204, 255));
  }
  EXPECT_EQ(expand("border", "1px solid #ccc"), border);
  EXPECT_EQ(expand("border-radius", "50%"), values_of({{"border-top-left-radius", Pct(50)},
                                                       {"border-top-right-radius", Pct(50)},
                                                       {"border-bottom-right-radius", Pct(50)},
                                                       {"border-bottom-left-radius", Pct(50)}}));
  // No entry for font-style or font-weight appears, because the value names neither.
  EXPECT_EQ(expand("font", "14px/1.4 -apple-system, sans-serif"),
            values_of({{"font-size", Px(14)},
                       {"line-height", Num(1.4f)},
                       {"font-family", Kw("-apple-system, sans-serif")}}));
  EXPECT_EQ(expand("font-weight", "600"), values_of({{"font-weight", Num(600)}}));
  EXPECT_EQ(expand("flex", "1"), values_of({{"flex-grow", Num(1)}, {"flex-shrink", Num(1)}, {"flex-basis", Pct(0)}}));
  // Unlike `list-style`, `background` fills in the parts that are not given, so a plain colour
  // sets seven longhands.
  EXPECT_EQ(expand("background", "#fff"), values_of({{"background-color", Rgba(255, 255, 255, 255)},
                                                     {"background-image", Kw("none")},
                                                     {"background-size", AutoValue()},
                                                     {"background-repeat", Kw("repeat")},
                                                     {"background-position", Kw("0% 0%")},
                                                     {"background-origin", Kw("padding-box")},
                                                     {"background-clip", Kw("border-box")}}));
  const LonghandValues width = expand("width", "calc(100% - 2rem)");
  ASSERT_EQ(width.size(), 1u);
  // A percentage and a rem cannot be reduced to one number here, so the value stays a tree and is
  // compared by its text form.
  EXPECT_EQ(calc_text(*width.find("width")), "Sub(Percent 100, Rem 2)");
  EXPECT_EQ(expand("aspect-ratio", "16 / 9"), values_of({{"aspect-ratio", Num(1.7777778f)}}));
  EXPECT_EQ(expand("opacity", ".5"), values_of({{"opacity", Num(0.5)}}));
  EXPECT_EQ(expand("inset", "0"),
            values_of({{"top", Zero()}, {"right", Zero()}, {"bottom", Zero()}, {"left", Zero()}}));
  EXPECT_EQ(expand("place-items", "center"),
            values_of({{"align-items", Kw("center")}, {"justify-items", Kw("center")}}));
  EXPECT_EQ(expand("text-decoration", "none"), values_of({{"text-decoration-line", Kw("none")}}));
  EXPECT_EQ(expand("outline", "none"), values_of({{"outline-style", Kw("none")}}));
  EXPECT_EQ(expand("list-style", "none"), values_of({{"list-style-type", Kw("none")}}));
  EXPECT_EQ(expand("overflow", "hidden auto"),
            values_of({{"overflow-x", Kw("hidden")}, {"overflow-y", Kw("auto")}}));
  // Shadows and transforms are not broken into parts: the text is kept as a keyword, down to the
  // ".2".
  EXPECT_EQ(expand("box-shadow", "0 1px 2px rgba(0,0,0,.2)"),
            values_of({{"box-shadow", Kw("0 1px 2px rgba(0,0,0,.2)")}}));
  EXPECT_EQ(expand("transform", "translate(-50%, -50%)"), values_of({{"transform", Kw("translate(-50%, -50%)")}}));
  EXPECT_EQ(expand("color", "inherit"), values_of({{"color", PropertyValue{PropertyValue::Inherit{}}}}));
  // The constant is accepted in capitals, and the result is a plain number and not a Calc tree.
  EXPECT_EQ(expand("z-index", "calc(-INFINITY)"),
            values_of({{"z-index", Num(-std::numeric_limits<float>::infinity())}}));
  // The words come out in a fixed order and not as written, so both spellings of the same value
  // compare equal.
  EXPECT_EQ(expand("touch-action", "pinch-zoom pan-x"), values_of({{"touch-action", Kw("pan-x pinch-zoom")}}));
  EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace morva::web
