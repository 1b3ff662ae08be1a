// The inline-style natives on a real page engine over a live document: which writes the property registry
// accepts, the attribute text they leave, the one record each change makes, the computed style written at once
// (the drag overlay's fast path among it), the layout marks, and the reads.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/tests/live_page_fixture.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;

// The doubled width on d tests which declaration counts, e starts without a style attribute, and
// drag carries the marker that turns on the overlay properties.
constexpr std::string_view kPage = R"(<html><body><div id=d style="width: 1px; width: 2px"></div>
<div id=e></div><div id=drag data-dnd-dragging></div></body></html>)";

struct StylePage : LiveDomPage {
  StylePage() : LiveDomPage(kPage) {}
  // Name and value are pasted into a single-quoted script string, so the script engine reads their
  // escapes: the C++ text \\\"x\\\" reaches the native as "x" in plain quotes. A bare single quote
  // in a value would end the string early.
  std::string set(const char* html_id, const std::string& name, const std::string& value) {
    return call("__morva_style_set(" + arg(html_id) + ", '" + name + "', '" + value + "')");
  }
  std::string get(const char* html_id, const std::string& name) {
    return call("__morva_style_get(" + arg(html_id) + ", '" + name + "')");
  }
  std::string css_text(const char* html_id) { return call("__morva_style_getCssText(" + arg(html_id) + ")"); }
  // A running total, so tests compare it before and after a write.
  std::size_t recorded() { return dirty.borrow()->notes_recorded(); }
  // The computed style is dereferenced without a check, so the element must already have one.
  const css::ComputedStyle& style(const char* html_id) { return *document.borrow()->node(id(html_id))->computed_style; }
};

TEST(InlineStyleNatives, TheRegistryDecidesWhichWritesAreKept) {
  StylePage page;
  // The cases run in order on one element and build up its attribute, so the text expected after
  // the loop depends on their order.
  const struct {
    std::string name, value;
    bool kept;
  } cases[] = {
      {"width", "red", false},
      {"width", "var(--w)", true},
      {"no-such-thing", "var(--w)", false},
      {"no-such-thing", "1px", false},
      {"grid-area", "1 / 2", true},
      {"content", "\\\"x\\\"", true},
      {"--Wide", "3px", true},
      {"Color", " red ", true},
      {"margin", "inherit", true},
  };
  for (const auto& c : cases) {
    const std::size_t before = page.recorded();
    const std::string text_before = page.css_text("e");
    // Kept and refused writes both return undefined; only the record count and the attribute text
    // tell them apart.
    EXPECT_EQ(page.set("e", c.name, c.value), "undefined");
    EXPECT_EQ(page.recorded() - before, c.kept ? 1u : 0u) << c.name << ": " << c.value;
    EXPECT_EQ(page.css_text("e") != text_before, c.kept) << c.name << ": " << c.value;
  }
  // Refused writes left no trace. "Color" was stored in lower case and " red " trimmed, while the
  // custom property --Wide keeps its capitals, since custom names are case-sensitive.
  EXPECT_EQ(page.css_text("e"),
            "width: var(--w); grid-area: 1 / 2; content: \"x\"; --Wide: 3px; color: red; margin: inherit;");
  // The same value again changes nothing and records nothing.
  const std::size_t before = page.recorded();
  (void)page.set("e", "color", "red");
  EXPECT_EQ(page.recorded(), before);
  // A blank value removes the declaration.
  (void)page.set("e", "color", "  ");
  EXPECT_EQ(page.get("e", "color"), "");
  // The count was taken before the repeated write, so one more record covers both steps: none for
  // the repeat, one for the removal.
  EXPECT_EQ(page.recorded(), before + 1);
}

TEST(InlineStyleNatives, TheLastDeclarationIsReadAndAWriteDropsLaterOnes) {
  StylePage page;
  EXPECT_EQ(page.get("d", "width"), "2px");
  (void)page.set("d", "width", "3px");
  // Both old declarations are gone: had only the first been replaced, the later 2px would still
  // win.
  EXPECT_EQ(page.css_text("d"), "width: 3px;");
  // Values are split as the parser splits them: a ";" inside quotes or parentheses stays in the value.
  (void)page.call("__morva_style_setCssText(" + page.arg("e") +
                  ", 'content: \"a;b\"; background: url(data:image/png;base64,AA==)')");
  // A split at every semicolon would have cut this value to "a and the data URL before base64.
  EXPECT_EQ(page.get("e", "content"), "\"a;b\"");
  EXPECT_EQ(page.get("e", "background"), "url(data:image/png;base64,AA==)");
}

TEST(InlineStyleNatives, CssTextIsNormalisedAndRecordedAsAWholeStyle) {
  StylePage page;
  const std::uint64_t epoch = page.layout_epoch();
  (void)page.call("__morva_style_setCssText(" + page.arg("e") + ", 'color:red;;width : 1px')");
  EXPECT_EQ(page.css_text("e"), "color: red; width: 1px;");
  EXPECT_EQ(page.get("e", "width"), "1px");
  // Reading matches the name exactly as given, although a write with set() lowers the case of an
  // ordinary property name.
  EXPECT_EQ(page.get("e", "Width"), "");
  const std::vector<web::MutationNote> notes = page.notes();
  const web::MutationNote& note = notes.back();
  EXPECT_EQ(note.kind, (web::MutationKind{web::MutationKind::StyleText{.layout = 1}}));
  EXPECT_EQ(note.flags, 8u);  // color reaches the descendants
  // The text holds two declarations, yet the epoch moves by one for the whole write.
  EXPECT_EQ(page.layout_epoch(), epoch + 1);
  // A blank text leaves the attribute, empty.
  (void)page.call("__morva_style_setCssText(" + page.arg("e") + ", '  ')");
  EXPECT_EQ(page.css_text("e"), "");
  EXPECT_EQ(page.document.borrow()->attribute(page.id("e"), "style"), "");
}

TEST(InlineStyleNatives, AcceptedValuesApplyAtOnceAndMarkLayoutByProperty) {
  StylePage page;
  // Moving the layout epoch and forcing a flush are separate marks: width does both, transform and
  // --gap only force the flush, color and opacity do neither. In this table the inherited
  // properties, color and --gap, carry flags 8 and the others 4.
  const struct {
    std::string name, value;
    std::uint64_t epochs;
    bool forced;
    std::uint32_t code, flags;
  } cases[] = {
      {"width", "40px", 1, true, 4, 4},
      {"color", "red", 0, false, 13, 8},
      {"transform", "rotate(1deg)", 0, true, 19, 4},
      {"--gap", "2px", 0, true, 42, 8},
      {"opacity", "0.5", 0, false, 15, 4},
  };
  for (const auto& c : cases) {
    {
      // The flag is cleared for each case, or the true left by width would hide the false expected
      // of color. The inner block ends the mutable borrow before the script call, which works on
      // the same record.
      auto layout = page.records.layout_read.borrow_mut();
      layout->force_flush = false;
    }
    const std::uint64_t before = page.layout_epoch();
    (void)page.set("e", c.name, c.value);
    EXPECT_EQ(page.layout_epoch() - before, c.epochs) << c.name;
    EXPECT_EQ(page.records.layout_read.borrow()->force_flush, c.forced) << c.name;
    const std::vector<web::MutationNote> notes = page.notes();
  const web::MutationNote& note = notes.back();
    const auto* property = std::get_if<web::MutationKind::StyleProperty>(&note.kind.value);
    // get_if gives null for a note of another kind, so the test must stop here before the pointer
    // is read.
    ASSERT_NE(property, nullptr) << c.name;
    EXPECT_EQ(property->property, c.code) << c.name;
    EXPECT_EQ(note.flags, c.flags) << c.name;
  }
  // No commit runs in this test, so these values were written by the set calls themselves.
  EXPECT_EQ(page.style("e").width, css::LengthPercentageAuto::px(40));
  EXPECT_FLOAT_EQ(page.style("e").opacity, 0.5f);
}

TEST(InlineStyleNatives, ADraggedElementFollowsTheOverlayPropertiesBeforeAnyCommit) {
  StylePage page;
  (void)page.set("drag", "--dnd-top", "120px");
  const css::ComputedStyle& style = page.style("drag");
  // A single custom property write sets four computed values: the top it names, and the fixed
  // position, the ignored pointer and the highest z-index that keep the overlay above the page.
  EXPECT_EQ(style.top, css::LengthPercentageAuto::px(120));
  EXPECT_EQ(style.position, css::PositionKind::Fixed);
  EXPECT_EQ(style.pointer_events, css::PointerEvents::None);
  EXPECT_EQ(style.z_index, std::numeric_limits<std::int32_t>::max());
  const std::vector<web::MutationNote> notes = page.notes();
  const web::MutationNote& note = notes.back();
  EXPECT_EQ(note.kind, (web::MutationKind{web::MutationKind::StyleProperty{.property = 2, .layout = 1}}));
  EXPECT_EQ(note.flags, 8u);

  (void)page.set("drag", "--dnd-scale", "1.5");
  // One number serves both axes.
  EXPECT_EQ(page.style("drag").scale, (css::TwoFloats{1.5f, 1.5f}));
  (void)page.set("drag", "--dnd-translate", "4px nope");
  // The parts are read one by one: 4px is kept for x, and the unreadable second part becomes zero
  // without spoiling the first.
  EXPECT_EQ(page.style("drag").translate,
            (css::TwoLengthPercentages{css::LengthPercentage::px(4), css::LengthPercentage::zero()}));
  (void)page.set("drag", "--dnd-left", "auto");
  EXPECT_FALSE(page.style("drag").left.has_value());
  // Without the marker the same name is an ordinary custom property.
  (void)page.set("e", "--dnd-top", "120px");
  EXPECT_NE(page.style("e").position, css::PositionKind::Fixed);
}

TEST(InlineStyleNatives, DetachedElementsGetTheAttributeOnly) {
  StylePage page;
  // The element is created but not inserted anywhere; the call returns its id as text, which the
  // later calls paste in.
  const std::string made = page.call("__morva_doc_createElement('div')");
  const std::size_t before = page.recorded();
  (void)page.call("__morva_style_set('" + made + "', 'width', '5px')");
  EXPECT_EQ(page.call("__morva_style_getCssText('" + made + "')"), "width: 5px;");
  EXPECT_EQ(page.recorded(), before + 1);
  (void)page.call("__morva_style_remove('" + made + "', 'width')");
  EXPECT_EQ(page.call("__morva_style_getCssText('" + made + "')"), "");
  // A text that is no node id is ignored without an exception.
  EXPECT_EQ(page.call("__morva_style_set('x', 'width', '5px')"), "undefined");
}

TEST(InlineStyleNatives, WithoutALiveDocumentTheShimsStylesAnswer) {
  DomBridgeRecords records = make_dom_bridge_records({});
  // The entries go in with color first, but the text below lists background-color first: the order
  // is by name, not by insertion.
  records.page_state.borrow_mut()->inline_styles[5] = {{"color", "red"}, {"background-color", "blue"}};
  ScriptEngine engine = testing::make_engine();
  ASSERT_TRUE(install_dom_bridge(engine.realm(), records));
  EXPECT_EQ(testing::run(engine, "__morva_style_getCssText('5')"), "background-color: blue; color: red;");
  // Node 6 has no entry and reads as an empty text, so nothing follows the bar.
  EXPECT_EQ(testing::run(engine, "__morva_style_get('5', 'color') + '|' + __morva_style_get('6', 'color')"), "red|");
  EXPECT_EQ(testing::run(engine, "String(__morva_style_set('5', 'color', 'blue'))"), "undefined");
}

}  // namespace
}  // namespace morva::js
