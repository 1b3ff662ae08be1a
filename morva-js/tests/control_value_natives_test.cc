// The control value and selection natives over a live document's form-control states: the caret that follows
// the end of a value, clamped selections, UTF-16 offsets against the store's UTF-8 bytes, the paint rebuilt
// after each write, and the warnings of a missing store or a non-id.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-js/tests/engine_test_support.h"
#include "morva-web/dom/build.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {
namespace {

using testing::make_engine;
using testing::run;

// Shared setup for the tests that need a page: a text input holding "hi", a checkbox and an empty
// textarea, with the natives installed over them. The document and form cells are kept as members
// so that a test can write through script and then check the stored state directly.
struct ControlPage {
  ControlPage() : engine(make_engine()) {
    web::BuiltDocument built = web::build_view_document(
        "<body><input id=t value=hi><input id=c type=checkbox><textarea id=x></textarea></body>", web::FetchedTexts{});
    document = base::SharedCell<web::ViewDocument>::make(std::move(built.document));
    forms = base::SharedCell<web::FormControlStates>::make(std::move(built.form_controls));
    forms.borrow_mut()->paint_builder = [this](web::ViewDocument&, web::PaintTable&, web::FormControlStates&,
                                               NodeId id) {
      repainted.push_back(id);
      return true;
    };
    // The bridge and the mutation layer must be given the same document and forms cells. With
    // separate cells, a write through the layer would not show in later reads.
    DomBridgeOptions options;
    options.document = document;
    options.form_controls = forms;
    options.mutation_layer = base::SharedCell<web::RuntimeMutationLayer>::make(
        document, forms, base::SharedCell<web::PaintTable>::make(), base::SharedCell<web::DirtySet>::make(),
        std::make_shared<std::uint64_t>(0));
    records = make_dom_bridge_records(std::move(options));
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed install is recorded
    // here and the test still goes on.
    const auto installed = install_dom_bridge(engine.realm(), records);
    EXPECT_TRUE(installed) << installed.error().one_line();
  }

  // The natives take node ids as decimal strings, so the numeric id is turned into text before it
  // is pasted into a script.
  std::string id(const std::string& html_id) { return std::to_string(document.borrow()->id_index.at(html_id)); }
  std::string js(const std::string& source) { return run(engine, source); }
  // "start-end direction" of a control, as scripts read it and as stored.
  std::string selection(const std::string& html_id) {
    // Goes through the natives, so these offsets are UTF-16 units, while the ones in state() are
    // UTF-8 bytes.
    return js("__morva_el_getSelectionStart('" + id(html_id) + "') + '-' + __morva_el_getSelectionEnd('" +
              id(html_id) + "')");
  }
  // The control must already have a state, because get() gives null for one without and the result
  // is dereferenced. Read the field at once instead of keeping the reference across a write.
  const web::FormControlState& state(const std::string& html_id) {
    return *forms.borrow()->get(static_cast<NodeId>(std::stoul(id(html_id))));
  }
  // The arguments are pasted in as script source, which lets a test pass NaN, a negative number or
  // no direction.
  void set_range(const std::string& html_id, const std::string& args) {
    js("__morva_el_setSelectionRange('" + id(html_id) + "', " + args + ")");
  }

  // Declared first, so it is built before the other members and destroyed after them.
  ScriptEngine engine;
  base::SharedCell<web::ViewDocument> document = base::SharedCell<web::ViewDocument>::make();
  base::SharedCell<web::FormControlStates> forms = base::SharedCell<web::FormControlStates>::make();
  std::vector<NodeId> repainted;
  DomBridgeRecords records = make_dom_bridge_records({});
};

TEST(ControlValueNatives, AValueWriteKeepsACaretAtTheEndAndClampsOtherSelections) {
  ControlPage page;
  const std::string t = page.id("t");
  EXPECT_EQ(page.js("__morva_el_getValue('" + t + "')"), "hi");
  // Offset 2 is the end of "hi", so this caret counts as being at the end and moves to 5 with
  // "hello".
  page.set_range("t", "2, 2");
  page.js("__morva_el_setValue('" + t + "', 'hello')");
  EXPECT_EQ(page.selection("t"), "5-5");
  EXPECT_EQ(page.js("__morva_el_getValue('" + t + "')"), "hello");

  page.set_range("t", "0, 2, 'forward'");
  page.js("__morva_el_setValue('" + t + "', 'hey you')");
  EXPECT_EQ(page.selection("t"), "0-2");
  // The new value has one unit, so the end drops from 2 to 1 while the start and the direction
  // stay.
  page.js("__morva_el_setValue('" + t + "', 'h')");
  EXPECT_EQ(page.selection("t"), "0-1");
  EXPECT_EQ(page.state("t").selection_direction, web::SelectionDirection::Forward);

  // A checkbox is no text entry: its selection never follows the value.
  const std::string c = page.id("c");
  page.js("__morva_el_setValue('" + c + "', 'yes')");
  EXPECT_EQ(page.selection("c"), "0-0");
  // A control that had no state gets one from a value write; a textarea never written answers "".
  EXPECT_EQ(page.js("__morva_el_getValue('" + page.id("x") + "') + '|'"), "|");
  // Four value writes and two selection writes make six, so a selection change repaints too and
  // reads add nothing.
  EXPECT_EQ(page.repainted.size(), 6u);
}

TEST(ControlValueNatives, SelectionRangesSaturateAndReadTheirDirection) {
  ControlPage page;
  const std::string t = page.id("t");
  page.js("__morva_el_setValue('" + t + "', 'abc')");
  page.set_range("t", "1, 100, 'backward'");
  EXPECT_EQ(page.selection("t"), "1-3");
  EXPECT_EQ(page.state("t").selection_direction, web::SelectionDirection::Backward);
  // A negative number and NaN both become 0. Direction names are case-sensitive, so 'Forward'
  // gives None.
  page.set_range("t", "-5, NaN, 'Forward'");
  EXPECT_EQ(page.selection("t"), "0-0");
  EXPECT_EQ(page.state("t").selection_direction, web::SelectionDirection::None);
  // Fractions are cut off, so 2.9 becomes 2. 1e30 fits no integer type and must be limited before
  // conversion, since such a cast is undefined in C++.
  page.set_range("t", "2.9, 1e30, 'forward'");
  EXPECT_EQ(page.selection("t"), "2-3");
  // Start after end is stored as given.
  page.set_range("t", "3, 1");
  EXPECT_EQ(page.selection("t"), "3-1");
}

TEST(ControlValueNatives, OffsetsCrossAsUtf16UnitsOverUtf8Bytes) {
  ControlPage page;
  const std::string t = page.id("t");
  // The doubled backslashes leave the escapes for the script engine. The value is 2+4+1 = 7 bytes
  // but 1+2+1 = 4 units.
  page.js("__morva_el_setValue('" + t + "', '\\u00e9\\ud83d\\ude00x')");
  page.set_range("t", "1, 3");
  EXPECT_EQ(page.state("t").selection_start, 2u);
  EXPECT_EQ(page.state("t").selection_end, 6u);
  EXPECT_EQ(page.selection("t"), "1-3");
  // Between the two halves of the emoji: back to its start.
  page.set_range("t", "2, 4");
  EXPECT_EQ(page.selection("t"), "1-4");
  EXPECT_EQ(page.state("t").selection_end, 7u);
  // The caret at the end follows the value in units too.
  page.set_range("t", "4, 4");
  // Both values are 4 units long, but the byte length grows from 7 to 8. A caret left at byte 7
  // would fall inside the second emoji.
  page.js("__morva_el_setValue('" + t + "', '\\ud83d\\ude00\\ud83d\\ude00')");
  EXPECT_EQ(page.selection("t"), "4-4");
}

TEST(ControlValueNatives, Utf16OffsetHelpers) {
  // Characters start at bytes 0, 1, 3 and 7. A hex escape swallows any hex digits after it, so the
  // letter following \x80 must not be one of a to f.
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z: 1+2+4+1 bytes, 1+1+2+1 units
  EXPECT_EQ(base::utf16_length(text), 5u);
  // Bytes 2 and 5 lie inside a character and round down to its start; 99 is past the end and gives
  // the full length.
  const std::vector<std::pair<std::size_t, std::size_t>> to_units = {{0, 0}, {1, 1}, {2, 1}, {3, 2},
                                                                     {5, 2}, {7, 4}, {8, 5}, {99, 5}};
  for (const auto& [byte, units] : to_units) EXPECT_EQ(base::utf16_offset_of_byte(text, byte), units) << byte;
  // Unit 3 is the emoji's second half, so it maps back to byte 3, where the emoji begins.
  const std::vector<std::pair<std::size_t, std::size_t>> to_bytes = {{0, 0}, {1, 1}, {2, 3}, {3, 3},
                                                                     {4, 7}, {5, 8}, {50, 8}};
  for (const auto& [units, byte] : to_bytes) EXPECT_EQ(base::byte_offset_of_utf16(text, units), byte) << units;
  // An ill-formed byte is one unit (U+FFFD to scripts).
  EXPECT_EQ(base::utf16_length("\xFFx"), 2u);
  EXPECT_EQ(base::byte_offset_of_utf16("\xFFx", 1), 1u);
}

TEST(ControlValueNatives, CheckednessCrossesApartFromTheCheckedAttribute) {
  ControlPage page;
  const std::string c = page.id("c");
  const auto checked = [&] { return page.js("__morva_el_getChecked('" + c + "')"); };
  EXPECT_EQ(checked(), "false");
  page.js("__morva_el_setChecked('" + c + "', true)");
  EXPECT_EQ(checked(), "true");
  EXPECT_TRUE(page.state("c").checked_dirty);
  EXPECT_EQ(page.js("__morva_el_hasAttribute('" + c + "', 'checked')"), "false");
  // Comparing the whole list shows that the write repainted this node once and that the reads
  // repainted nothing.
  EXPECT_EQ(page.repainted, std::vector<NodeId>{static_cast<NodeId>(std::stoul(c))});
  // The reset takes the default (no attribute) and clears the dirty flag.
  page.js("__morva_el_resetControl('" + c + "')");
  EXPECT_EQ(checked(), "false");
  EXPECT_FALSE(page.state("c").checked_dirty);
  EXPECT_EQ(page.repainted.size(), 2u);
  {
    base::testing::LogCapture log("morva_js::dom_shim::controls");
    // Both calls share one script, so the second warning also proves that the first call did not
    // throw.
    page.js("__morva_el_setChecked('x1', true); __morva_el_resetControl('x1')");
    EXPECT_NE(log.text().find("__morva_el_setChecked: no mutation layer or a non-numeric node id; write dropped"),
              std::string::npos);
    EXPECT_NE(log.text().find("__morva_el_resetControl: no mutation layer or a non-numeric node id; reset dropped"),
              std::string::npos);
  }
  EXPECT_EQ(page.js("__morva_el_getChecked('x1')"), "false");
}

TEST(ControlValueNatives, MissingStoresAndNonIdsTakeTheirOutcomes) {
  ControlPage page;
  // The trailing '|' makes the empty value visible in the joined result.
  EXPECT_EQ(page.js("__morva_el_getSelectionStart('abc') + ',' + __morva_el_getValue('abc') + '|'"), "0,|");
  {
    base::testing::LogCapture log("morva_js::dom_shim::controls");
    page.js("__morva_el_setValue('x1', 'v'); __morva_el_setSelectionRange('x1', 0, 1)");
    EXPECT_NE(log.text().find("__morva_el_setValue: non-numeric node id; write dropped"), std::string::npos);
    EXPECT_NE(log.text().find("__morva_el_setSelectionRange: non-numeric node id; write dropped"),
              std::string::npos);
  }
  // A selection write never creates a state.
  page.js("__morva_el_setSelectionRange('4000', 1, 1)");
  EXPECT_EQ(page.forms.borrow()->get(4000), nullptr);

  // A second engine with default options has no document, and the id '1' is numeric, so the
  // warnings come from the missing document and not from the id.
  ScriptEngine bare = make_engine();
  const DomBridgeRecords records = make_dom_bridge_records({});
  ASSERT_TRUE(install_dom_bridge(bare.realm(), records));
  base::testing::LogCapture log("morva_js::dom_shim::controls");
  EXPECT_EQ(run(bare, "__morva_el_getValue('1') + '|' + __morva_el_getSelectionEnd('1')"), "|0");
  run(bare, "__morva_el_setValue('1', 'v'); __morva_el_setSelectionRange('1', 0, 1)");
  for (const char* warning : {"__morva_el_getValue: no DataDocument wired; returning empty string",
                              "__morva_el_setValue: no DataDocument wired; write dropped",
                              "__morva_el_setSelectionRange: no DataDocument wired; write dropped"}) {
    EXPECT_NE(log.text().find(warning), std::string::npos) << warning;
  }
}

}  // namespace
}  // namespace morva::js
