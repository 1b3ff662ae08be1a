/*
 * Checks how parse_element turns a tag name and raw attribute list into an ElementData, and how
 * the two text readers parse_f32 and svg_markup_dimension treat numbers. Most tests go through the
 * ingest helper and compare single fields, so each expectation stands for one rule about which tag
 * reads which attribute. The recurring pattern is that a value that cannot be read leaves an empty
 * optional or a default. The raw text of a width is kept beside the parsed number. The tests share
 * no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "morva-web/dom/attribute_ingestion.h"
#include "morva-web/dom/embedded.h"
#include "morva-web/util/numbers.h"

namespace morva::web {
namespace {

// The tag goes through ElementTag::from_name, so a test may write it in capitals, as the TH case
// does. The attributes keep their written order, which matters where a name occurs twice.
ElementData ingest(std::string_view tag, std::vector<AttributeRef> attributes) {
  return parse_element(ElementTag::from_name(tag), attributes);
}

// The whole text has to be a number: white space, a unit or a percent sign at either end gives no
// value. Range is not a syntax error, so 1e39 becomes infinity and 1e-50 becomes zero.
TEST(FloatSyntaxTest, AcceptsOnlyThePlainDecimalForms) {
  struct Case {
    std::string_view text;
    std::optional<float> value;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"100", 100.0f}, {"-2.5", -2.5f}, {"+3", 3.0f},   {".5", 0.5f},    {"5.", 5.0f},
      {"1e3", 1000.0f}, {"1E-2", 0.01f}, {"1e10", 1e10f}, {"1e39", inf},   {"-1e39", -inf},
      {"1e-50", 0.0f}, {"INF", inf},     {"-Infinity", -inf},
      {"", std::nullopt},     {"100px", std::nullopt}, {" 100", std::nullopt}, {"100 ", std::nullopt},
      {"50%", std::nullopt},  {".", std::nullopt},     {"e5", std::nullopt},   {"1e", std::nullopt},
      {"+-1", std::nullopt},  {"0x10", std::nullopt},  {"nan(1)", std::nullopt}, {"1_000", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_f32(c.text), c.value) << '"' << c.text << '"';
  }
  // NaN has its own check because it compares unequal to itself, so a table row expecting it would
  // fail even on a correct result. The ASSERT keeps the dereference below from reading an empty
  // optional.
  ASSERT_TRUE(parse_f32("NaN").has_value());
  EXPECT_TRUE(std::isnan(*parse_f32("NaN")));
}

TEST(AttributeIngestionTest, TableCellSpansAreCountsOfAtLeastOne) {
  struct Case {
    std::string_view colspan;
    std::uint32_t expected;
  };
  // The text is read as a float, cut to a whole number and held between 1 and the largest 32-bit
  // value: 2.9 gives 2, and 1e10 gives 4294967295. Text that is no number, such as 5px, gives 1.
  // 4294967040 is 2^32 - 256, the largest float below 2^32, so it passes through exactly without
  // reaching the cap.
  const Case cases[] = {{"0", 1},    {"-3", 1}, {"abc", 1}, {"2.9", 2}, {"1e10", 4294967295u},
                        {"3", 3},    {"nan", 1}, {"4294967040", 4294967040u}, {"5px", 1}};
  for (const Case& c : cases) {
    // The same text is given to both attributes, which ties rowspan to the rules of colspan.
    const ElementData td = ingest("td", {{"colspan", c.colspan}, {"rowspan", c.colspan}});
    EXPECT_EQ(td.colspan, c.expected) << c.colspan;
    EXPECT_EQ(td.rowspan, c.expected) << c.colspan;
  }
  const ElementData th = ingest("TH", {{"COLSPAN", "2"}, {"scope", "col"}, {"valign", "top"}, {"width", "40%"}});
  EXPECT_EQ(th.colspan, 2u);
  EXPECT_EQ(th.scope, "col");
  EXPECT_EQ(th.valign, "top");
  EXPECT_EQ(th.attr_width_str, "40%");
  // A percentage is no plain number, so only the text field holds it. Code that needs the 40% has
  // to read attr_width_str.
  EXPECT_EQ(th.attr_width, std::nullopt);
  // Spans belong to cells only.
  EXPECT_EQ(ingest("div", {{"colspan", "4"}}).colspan, 1u);
}

TEST(AttributeIngestionTest, DefaultsAndGlobalAttributes) {
  const ElementData p = ingest("p", {});
  // With no attributes the element equals a default-constructed one, so the three values of 1
  // below are the defaults of ElementData itself.
  EXPECT_EQ(p, ElementData{});
  EXPECT_EQ(p.colspan, 1u);
  EXPECT_EQ(p.rowspan, 1u);
  EXPECT_EQ(p.list_start, 1u);

  // Names match without regard to ASCII case, values keep theirs, and the first match wins.
  const ElementData div = ingest("div", {{"ID", "Main"},
                                         {"id", "second"},
                                         {"Class", "a B"},
                                         {"style", "color: red"},
                                         {"data-morva-node-id", "n1"},
                                         {"onclick", "go()"},
                                         {"fill", "red"},
                                         {"stroke-width", "2"}});
  EXPECT_EQ(div.id, "Main");
  EXPECT_EQ(div.class_, "a B");
  EXPECT_EQ(div.inline_style, "color: red");
  EXPECT_EQ(div.morva_node_id, "n1");
  EXPECT_EQ(div.interaction.onclick, "go()");
  EXPECT_EQ(div.svg_fill, "red");
  // SVG presentation values stay text here, even when they look like numbers.
  EXPECT_EQ(div.svg_stroke_width, "2");
  EXPECT_EQ(div.url, std::nullopt);

  // One href fills two fields, the general url and the link target among the interaction data, and
  // both have to stay in step.
  const ElementData a = ingest("a", {{"href", "/next"}});
  EXPECT_EQ(a.url, "/next");
  EXPECT_EQ(a.interaction.href, "/next");
}

TEST(AttributeIngestionTest, ListsTablesAndFormControls) {
  // A start of 0 falls back to 1 like a missing one. On ul the attribute is not read at all, so
  // its 5 below leaves the default.
  EXPECT_EQ(ingest("ol", {{"start", "0"}}).list_start, 1u);
  EXPECT_EQ(ingest("ol", {{"start", "7"}}).list_start, 7u);
  EXPECT_EQ(ingest("ol", {}).list_type, ListKind::Ordered);
  const ElementData ul = ingest("ul", {{"start", "5"}});
  EXPECT_EQ(ul.list_type, ListKind::Unordered);
  EXPECT_EQ(ul.list_start, 1u);

  const ElementData table = ingest("table", {{"cellpadding", "4"}, {"border", "1"}, {"width", "100%"}});
  EXPECT_EQ(table.cellpadding, 4.0f);
  EXPECT_EQ(table.attr_border, 1.0f);
  EXPECT_EQ(table.attr_width_str, "100%");
  EXPECT_EQ(table.attr_width, std::nullopt);

  // An option's selected attribute is stored in the same checked flag that checkboxes use, and its
  // presence counts, not its value.
  EXPECT_TRUE(ingest("option", {{"selected", ""}}).checked);
  // The type is trimmed and lowercased before it is stored, and a button without one becomes a
  // submit button. Its value attribute is not kept.
  EXPECT_EQ(ingest("button", {{"type", " RESET "}}).input_type, "reset");
  EXPECT_EQ(ingest("button", {{"type", "Button"}}).input_type, "button");
  EXPECT_EQ(ingest("button", {}).input_type, "submit");
  EXPECT_EQ(ingest("button", {{"value", "v"}}).value, std::nullopt);

  // Zero rows count as no rows, so the field stays empty, while an empty placeholder is kept as an
  // empty string and differs from a missing one.
  const ElementData textarea = ingest("textarea", {{"rows", "0"}, {"cols", "40"}, {"placeholder", ""}});
  EXPECT_EQ(textarea.rows, std::nullopt);
  EXPECT_EQ(textarea.cols, 40u);
  EXPECT_EQ(textarea.placeholder, "");
  EXPECT_EQ(textarea.value, std::nullopt);

  // The value of a meter stays text while its limits are parsed to floats, so an unreadable low is
  // empty and does not become 0.
  const ElementData meter = ingest("meter", {{"value", "0.5"}, {"min", "0"}, {"max", "1"}, {"low", "x"}});
  EXPECT_EQ(meter.value, "0.5");
  EXPECT_EQ(meter.min, 0.0f);
  EXPECT_EQ(meter.max, 1.0f);
  EXPECT_EQ(meter.low, std::nullopt);
}

TEST(AttributeIngestionTest, InputTypesChooseTheirFields) {
  // The type is normalised first and then decides which other attributes are read: a checkbox
  // takes checked but ignores placeholder and size.
  const ElementData checkbox =
      ingest("input", {{"type", " CheckBox "}, {"checked", ""}, {"placeholder", "p"}, {"size", "3"}});
  EXPECT_EQ(checkbox.input_type, "checkbox");
  EXPECT_TRUE(checkbox.checked);
  EXPECT_EQ(checkbox.placeholder, std::nullopt);
  EXPECT_EQ(checkbox.size, std::nullopt);

  const ElementData file = ingest("input", {{"type", "file"}, {"checked", ""}, {"name", "upload"}});
  EXPECT_EQ(file.input_type, "file");
  EXPECT_FALSE(file.checked);
  EXPECT_EQ(file.name, "upload");

  // An empty type is stored as no type, and the element still reads the text field attributes. A
  // size of 0 is kept here, unlike the zero rows of a textarea.
  const ElementData empty_type = ingest("input", {{"type", ""}, {"size", "0"}, {"placeholder", "Name"}});
  EXPECT_EQ(empty_type.input_type, std::nullopt);
  EXPECT_EQ(empty_type.size, 0u);
  EXPECT_EQ(empty_type.placeholder, "Name");

  const ElementData email = ingest("input", {{"type", "EMAIL"}, {"value", "a@b"}, {"readonly", ""}});
  EXPECT_EQ(email.input_type, "email");
  EXPECT_EQ(email.value, "a@b");
  EXPECT_TRUE(email.readonly);
}

TEST(AttributeIngestionTest, EmbeddedContentSourcesAndNaturalSizes) {
  // An empty src counts as missing and lets srcset decide. The 1x candidate is preferred wherever
  // it stands, and a candidate without a descriptor counts as 1x. A list holding only separators
  // yields no url.
  EXPECT_EQ(ingest("img", {{"src", ""}, {"srcset", "a.png 2x, b.png 1x"}}).url, "b.png");
  EXPECT_EQ(ingest("img", {{"srcset", "a.png 2x"}}).url, "a.png");
  EXPECT_EQ(ingest("img", {{"srcset", "a.png 2x, b.png"}}).url, "b.png");
  EXPECT_EQ(ingest("img", {{"src", ""}, {"srcset", " , "}}).url, std::nullopt);
  EXPECT_EQ(ingest("img", {{"src", "x.png"}, {"srcset", "b.png 1x"}}).url, "x.png");
  // Only img falls back to srcset.
  EXPECT_EQ(ingest("source", {{"srcset", "b.png"}}).url, std::nullopt);

  const ElementData sized = ingest("img", {{"width", "100"}, {"height", "50"}, {"alt", "A"}});
  EXPECT_EQ(sized.alt, "A");
  // The third member is width divided by height, here 100 / 50 = 2.
  EXPECT_EQ(sized.intrinsic, (IntrinsicSize{100.0f, 50.0f, 2.0f}));
  EXPECT_EQ(ingest("img", {{"width", "100px"}}).attr_width, std::nullopt);
  EXPECT_EQ(ingest("img", {{"width", "100px"}}).intrinsic, std::nullopt);
  EXPECT_EQ(ingest("img", {{"width", "80"}}).intrinsic, (IntrinsicSize{80.0f, std::nullopt, std::nullopt}));
  // A height of 0 is a valid size, but it leaves the ratio empty because the width cannot be
  // divided by it.
  EXPECT_EQ(ingest("img", {{"width", "80"}, {"height", "0"}}).intrinsic, (IntrinsicSize{80.0f, 0.0f, std::nullopt}));

  const ElementData data_url = ingest("img", {{"src", "data:image/svg+xml,<svg width='30' height='10'></svg>"}});
  // The size inside an inline SVG gives only the ratio, 30 / 10 = 3, and leaves width and height
  // empty.
  EXPECT_EQ(data_url.intrinsic, (IntrinsicSize{std::nullopt, std::nullopt, 3.0f}));

  EXPECT_EQ(ingest("svg", {{"viewBox", "0,0 200 100"}}).intrinsic,
            (IntrinsicSize{std::nullopt, std::nullopt, 2.0f}));
  // The width comes from the attribute and the ratio from the viewBox. No height is derived from
  // the two, though 50 / 2 would give 25.
  EXPECT_EQ(ingest("svg", {{"viewbox", "0 0 200 100"}, {"width", "50"}}).intrinsic,
            (IntrinsicSize{50.0f, std::nullopt, 2.0f}));
  // A viewBox counts only as a whole: three numbers, a zero height or one unreadable number drop
  // it, and then no intrinsic size is left.
  EXPECT_EQ(ingest("svg", {{"viewBox", "0 0 200"}}).intrinsic, std::nullopt);
  EXPECT_EQ(ingest("svg", {{"viewBox", "0 0 200 0"}}).intrinsic, std::nullopt);
  EXPECT_EQ(ingest("svg", {{"viewBox", "0 x 200 100"}}).intrinsic, std::nullopt);
  // A viewBox is read only on svg elements.
  EXPECT_EQ(ingest("img", {{"viewBox", "0 0 200 100"}}).intrinsic, std::nullopt);

  // These flags are true when the attribute is present, even with an empty value, and muted stays
  // false because it is absent.
  const ElementData video = ingest("video", {{"autoplay", ""}, {"loop", ""}, {"poster", "p.jpg"}, {"src", "v.mp4"}});
  EXPECT_TRUE(video.autoplay);
  EXPECT_TRUE(video.loop_);
  EXPECT_FALSE(video.muted);
  EXPECT_EQ(video.poster, "p.jpg");
  EXPECT_EQ(video.url, "v.mp4");
}

TEST(AttributeIngestionTest, CanvasAlwaysHasASize) {
  // An unreadable width falls back to 300 while its text is still kept. The missing height becomes
  // 150 and has no text, so the string field tells the two situations apart.
  const ElementData abc = ingest("canvas", {{"width", "abc"}});
  EXPECT_EQ(abc.attr_width, 300.0f);
  EXPECT_EQ(abc.attr_width_str, "abc");
  EXPECT_EQ(abc.attr_height, 150.0f);
  EXPECT_EQ(abc.attr_height_str, std::nullopt);
  EXPECT_EQ(abc.intrinsic, (IntrinsicSize{300.0f, 150.0f, 2.0f}));

  EXPECT_EQ(ingest("canvas", {{"height", "0"}}).intrinsic, (IntrinsicSize{300.0f, 0.0f, std::nullopt}));
  // HTML integer rules: white space skipped, digits read up to the first non-digit.
  EXPECT_EQ(ingest("canvas", {{"width", "  640px"}}).attr_width, 640.0f);
  EXPECT_EQ(ingest("canvas", {{"width", "-0"}}).attr_width, 0.0f);
  EXPECT_EQ(ingest("canvas", {{"width", "-5"}}).attr_width, 300.0f);
  // 2147483648 is one more than a signed 32-bit integer can hold, so it is treated like an
  // unreadable width and the default applies.
  EXPECT_EQ(ingest("canvas", {{"width", "2147483648"}}).attr_width, 300.0f);
}

TEST(SvgMarkupDimensionTest, ReadsTheFirstQuotedOccurrence) {
  struct Case {
    std::string_view markup;
    std::optional<float> width;
  };
  // The name has to follow white space, which is why stroke-width does not match, and a quoted
  // value has to follow it. Unlike parse_f32 this reader lets a unit trail the number, so 100px
  // gives 100, but a negative size gives nothing.
  const Case cases[] = {
      {"<svg width=\"100px\">", 100.0f},
      {"<svg width='12.5'>", 12.5f},
      {"<svg width=\"-5\">", std::nullopt},
      {"<svg width=\"100", std::nullopt},         // no closing quote
      {"<svg width=100 height='3'>", std::nullopt},  // not quoted, and no other separator has it
      {"<svg\twidth='7'>", 7.0f},
      {"<svg stroke-width='9'>", std::nullopt},
      // A space occurrence that is not quoted gives way to the tab one.
      {"<svg width=1\twidth='8'>", 8.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(svg_markup_dimension(c.markup, "width"), c.width) << c.markup;
  }
}

}  // namespace
}  // namespace morva::web
