// Form-control queries (labels, forms, options) and the default actions of activation and popups.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "morva-web/dom/build.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/runtime/form_controls/activation.h"

namespace morva::web {
namespace {

// Parses the markup and keeps the built document by value, so the document and its control states
// live as long as the test's page. Clicks and writes accumulate: a later check in the same test
// sees what earlier steps left behind.
struct Page {
  explicit Page(std::string_view html) : built(build_view_document(html, FetchedTexts{})) {}
  // Uses at(), so a misspelt id stops the test instead of quietly naming some other node.
  [[nodiscard]] NodeId id(const std::string& value) const { return built.document.id_index.at(value); }
  // Reads the markup default, not the live checkedness. The two part ways after a click, so tests
  // check them separately.
  [[nodiscard]] bool has_checked_attribute(const std::string& value) const {
    return built.document.node(id(value))->attributes.contains("checked");
  }
  // Runs the default action directly, with no event dispatch around it. The document and states
  // are changed in place, and the returned record says which nodes need events, repainting or
  // restyling and which form to submit or reset.
  ControlActivation click(const std::string& value) {
    return activate_control(built.document, built.form_controls, id(value));
  }
  ViewDocument& document() { return built.document; }
  FormControlStates& states() { return built.form_controls; }
  BuiltDocument built;
};

TEST(FormControlQueryTest, ClicksFindTheirControl) {
  const Page page(
      "<label id=l1 for=d><span id=text>x</span><div id=d><input id=inner></div></label>"
      "<label id=l2 for=t>y</label><input id=t>"
      "<label id=l3><span id=deep>z</span><input id=hidden type=HIDDEN><select id=s></select></label>"
      "<button id=b><span id=in-button>go</span></button><p id=plain>p</p>");
  const ViewDocument& document = page.built.document;
  struct Case {
    const char* clicked;
    std::optional<std::string> control;
  };
  const Case cases[] = {
      {"l1", "inner"},       // "for" names a div: the label's first labelable descendant instead
      {"text", "inner"},     // inside a label
      {"l2", "t"},           // "for" names a labelable element
      {"deep", "s"},         // a hidden input is not labelable, so the select is the first
      {"in-button", "b"},    // the nearest labelable ancestor
      {"plain", std::nullopt},
  };
  for (const Case& c : cases) {
    // Markup ids become node ids here. An absent control stays nullopt, so a click that should
    // find nothing is compared in the same way as the rest.
    const std::optional<NodeId> expected = c.control ? std::optional(page.id(*c.control)) : std::nullopt;
    EXPECT_EQ(document.labeled_control(page.id(c.clicked)), expected) << c.clicked;
  }
  // An id that belongs to no node gives nullopt, as plain text does.
  EXPECT_EQ(document.labeled_control(9999), std::nullopt);
  // Interactive and labelable are separate questions: a hidden input passes the first and fails
  // the second, which is why label l3 skips it and reaches the select.
  EXPECT_TRUE(is_control_interactive(document, page.built.form_controls, page.id("hidden")));
  EXPECT_FALSE(document.is_labelable(page.id("hidden")));
}

TEST(FormControlQueryTest, DisabledAndTextEditable) {
  Page page(
      "<input id=text readonly><input id=off disabled><input id=box type=checkbox><textarea id=area></textarea>"
      "<select id=sel></select><fieldset disabled><input id=in-set></fieldset><option id=opt>o</option>");
  const ViewDocument& document = page.document();
  // Both references alias the page's live data, so the writes through get_mut() further down are
  // visible here without fetching the states again.
  const FormControlStates& states = page.states();
  EXPECT_TRUE(is_text_editable(document, states, page.id("text")));  // read-only still counts
  EXPECT_FALSE(is_text_editable(document, states, page.id("off")));
  EXPECT_TRUE(is_control_disabled(document, states, page.id("off")));
  EXPECT_FALSE(is_text_editable(document, states, page.id("box")));
  EXPECT_TRUE(is_text_editable(document, states, page.id("area")));
  EXPECT_FALSE(is_text_editable(document, states, page.id("sel")));
  EXPECT_FALSE(is_control_disabled(document, states, page.id("in-set")));  // ancestors never disable
  // An option is not interactive by itself, even with no disabled attribute on it.
  EXPECT_FALSE(is_control_interactive(document, states, page.id("opt")));
  // The state's flags decide once there is one.
  page.states().get_mut(page.id("text")).text_control = false;
  EXPECT_FALSE(is_text_editable(document, states, page.id("text")));
  // The markup never disabled this checkbox. Setting the flag in its state is enough to make it
  // non-interactive.
  page.states().get_mut(page.id("box")).disabled = true;
  EXPECT_FALSE(is_control_interactive(document, states, page.id("box")));
}

// A live node under `parent` (none for a root), made by hand: the HTML parser drops elements other than
// options and optgroups inside a select.
NodeId add(ViewDocument& document, std::optional<NodeId> parent, NodeKind kind, std::string_view tag) {
  const NodeId id = document.allocate_node_id();
  ViewNode& node = document.emplace_node(id, std::move(kind), ElementTag::from_name(tag));
  // Both directions are linked by hand, the parent here and the child list below. The option
  // queries walk down through the children, so a node missing from its parent's list would not be
  // found.
  node.parent = parent;
  if (parent) document.node(*parent)->children.push_back(id);
  return id;
}

TEST(FormControlQueryTest, OptionsAndTheirValues) {
  ViewDocument document;
  const NodeId select = add(document, std::nullopt, NodeKind::element(), "select");
  // " A <b> B </b> ": each element level is trimmed, inner white space kept.
  const NodeId a = add(document, select, NodeKind::element(), "option");
  // The inner element gives "B". The option then joins " A ", "B" and " " into " A B " and trims
  // that to "A B". The comment node adds nothing.
  add(document, a, NodeKind::text_node(" A "), "#text");
  const NodeId b = add(document, a, NodeKind::element(), "b");
  add(document, b, NodeKind::text_node(" B "), "#text");
  add(document, a, NodeKind::comment("c"), "#comment");
  add(document, a, NodeKind::text_node(" "), "#text");
  const NodeId empty = add(document, select, NodeKind::element(), "option");
  // A value attribute that is present but empty still wins over the text, so the result is "" and
  // not "x".
  document.node(empty)->attributes.insert_or_assign("value", "");
  add(document, empty, NodeKind::text_node("x"), "#text");
  const NodeId wrapper = add(document, select, NodeKind::element(), "div");
  // The div shows that the search goes down through elements that are not options, while the
  // option nested in this one shows where it stops.
  const NodeId wrapped = add(document, wrapper, NodeKind::element(), "option");
  const NodeId nested = add(document, wrapped, NodeKind::element(), "option");
  // This option has neither a value attribute nor text, so "from data" can only come from its
  // element data.
  document.node(wrapped)->element_data.emplace().value = "from data";

  EXPECT_EQ(document.option_value(a), "A B");
  EXPECT_EQ(document.option_value(empty), "");
  EXPECT_EQ(document.option_value(wrapped), "from data");
  EXPECT_EQ(document.option_value(9999), "");
  std::vector<NodeId> options;
  document.collect_options(select, options);
  EXPECT_EQ(options, (std::vector<NodeId>{a, empty, wrapped}));  // an option's own subtree is not searched
  options.clear();
  // Starting from an option yields that option itself, even though the search from the select
  // never reached it.
  document.collect_options(nested, options);
  EXPECT_EQ(options, std::vector<NodeId>{nested});
}

TEST(FormControlActivationTest, ARadioChecksAloneWithinItsGroup) {
  Page page(
      "<form><input id=r1 type=radio name=g checked><input id=r2 type=radio name=g>"
      "<input id=r3 type=radio name=g></form><input id=outside type=radio name=g checked>"
      "<input id=lone type=radio name=''><input id=lone2 type=radio name='' checked>");
  const NodeId r1 = page.id("r1");
  const NodeId r2 = page.id("r2");
  const ControlActivation activation = page.click("r2");
  // Only the clicked radio gets input and change. r1 loses its checkedness silently and appears
  // just in the repaint and restyle lists, which are in document order and not in click order.
  EXPECT_EQ(activation.input_targets, std::vector<NodeId>{r2});
  EXPECT_EQ(activation.change_targets, std::vector<NodeId>{r2});
  EXPECT_EQ(activation.repaint_targets, (std::vector<NodeId>{r1, r2}));
  EXPECT_EQ(activation.restyle_targets, (std::vector<NodeId>{r1, r2}));
  // Checkedness moves; the "checked" attributes (the defaults) stay where markup put them.
  EXPECT_TRUE(page.has_checked_attribute("r1"));
  EXPECT_FALSE(page.has_checked_attribute("r2"));
  EXPECT_FALSE(page.document().node(r1)->element_data->checked);
  EXPECT_TRUE(page.document().node(r2)->element_data->checked);
  EXPECT_TRUE(page.states().get(r2)->checked_dirty);
  EXPECT_FALSE(page.states().get(r1)->checked_dirty);  // unchecked by its group, not by a user
  // The same name outside the form is another group.
  EXPECT_TRUE(page.states().is_checked(page.id("outside")));

  // Clicking a checked radio cannot uncheck it, so nothing changes and no event is due.
  EXPECT_TRUE(page.click("r2").empty());  // already checked
  // An empty name is no group: the radio is checked alone.
  EXPECT_EQ(page.click("lone").repaint_targets, std::vector<NodeId>{page.id("lone")});
  EXPECT_TRUE(page.states().is_checked(page.id("lone2")));
}

TEST(FormControlActivationTest, CheckboxesToggleUnlessDisabled) {
  Page page("<input id=c type=checkbox><input id=off type=checkbox disabled>");
  const NodeId c = page.id("c");
  const ControlActivation on = page.click("c");
  // The fields left out keep their defaults, so the comparison also proves that a checkbox click
  // submits and resets no form.
  EXPECT_EQ(on, (ControlActivation{.input_targets = {c},
                                   .change_targets = {c},
                                   .repaint_targets = {c},
                                   .restyle_targets = {c}}));
  EXPECT_FALSE(page.has_checked_attribute("c"));
  EXPECT_TRUE(page.document().node(c)->element_data->checked);
  // The second click flips it back. Both the control state and the element data must follow, since
  // each is read separately below.
  page.click("c");
  EXPECT_FALSE(page.states().is_checked(c));
  EXPECT_FALSE(page.document().node(c)->element_data->checked);

  // A copy, not a reference: comparing against the live state would pass whatever the click did to
  // it.
  const FormControlState before = *page.states().get(page.id("off"));
  EXPECT_TRUE(page.click("off").empty());
  EXPECT_EQ(*page.states().get(page.id("off")), before);
}

TEST(FormControlActivationTest, TheCheckedAttributeSetsCheckednessOnlyWhileItIsClean) {
  Page page(
      "<input id=c type=checkbox><form><input id=r1 type=radio name=g checked><input id=r2 type=radio name=g>"
      "</form><input id=late type=checkbox checked>");
  const NodeId c = page.id("c");
  // Editing the attribute map does not touch the control state by itself. follow_checked_attribute
  // has to run after each edit to carry the change over, and it reports what needs repainting.
  const auto set_attribute = [&](NodeId id, bool on) {
    if (on) page.document().node(id)->attributes.insert_or_assign("checked", "");
    else page.document().node(id)->attributes.erase("checked");
    return follow_checked_attribute(page.document(), page.states(), id);
  };
  EXPECT_EQ(set_attribute(c, true).repaint_targets, std::vector<NodeId>{c});
  EXPECT_TRUE(live_checkedness(page.document(), page.states(), c));
  set_attribute(c, false);
  EXPECT_FALSE(live_checkedness(page.document(), page.states(), c));

  // A script's write makes it dirty: the attribute no longer moves it, until a reset.
  write_control_checkedness(page.document(), page.states(), c, true);
  // The attribute was already erased above, so a clean control would become unchecked here. The
  // script's write made it dirty, so it stays checked and nothing is repainted.
  EXPECT_TRUE(set_attribute(c, false).repaint_targets.empty());
  EXPECT_TRUE(live_checkedness(page.document(), page.states(), c));
  EXPECT_TRUE(page.document().node(c)->element_data->checked);
  // With no checked attribute the default is unchecked, so the reset turns the box off and asks
  // for a repaint. It also clears the dirty mark, which the next step relies on.
  EXPECT_EQ(reset_control(page.document(), page.states(), c).repaint_targets, std::vector<NodeId>{c});
  EXPECT_FALSE(live_checkedness(page.document(), page.states(), c));
  set_attribute(c, true);
  EXPECT_TRUE(live_checkedness(page.document(), page.states(), c)) << "clean again after the reset";

  // Adding the attribute to a clean radio checks it and unchecks its group, leaving the others clean.
  const NodeId r1 = page.id("r1");
  const NodeId r2 = page.id("r2");
  const ControlActivation moved = set_attribute(r2, true);
  // r1 still carries its own checked attribute. The attribute added last wins, and both radios are
  // repainted because both changed.
  EXPECT_EQ(moved.repaint_targets, (std::vector<NodeId>{r1, r2}));
  EXPECT_FALSE(live_checkedness(page.document(), page.states(), r1));
  EXPECT_FALSE(page.states().get(r1)->checked_dirty);
  // A script unchecking a radio leaves the rest of its group alone.
  write_control_checkedness(page.document(), page.states(), r2, false);
  // The group now has no checked radio at all. r1 is not restored, although its checked attribute
  // is still there.
  EXPECT_FALSE(live_checkedness(page.document(), page.states(), r1));

  // A state made before the control's checkedness was known answers from the attribute.
  const NodeId late = page.id("late");
  // Erasing the entry and then touching only focus_visible makes a fresh state that says nothing
  // about checkedness. Reading its default as "unchecked" would be wrong for this box.
  page.states().states.erase(late);
  page.states().get_mut(late).focus_visible = true;
  EXPECT_TRUE(live_checkedness(page.document(), page.states(), late));
}

TEST(FormControlActivationTest, ButtonsSubmitAndReset) {
  Page page(
      "<form id=f><input id=t value=start><textarea id=ta disabled>orig</textarea>"
      "<select id=s disabled><option>a<option value=b>b</select>"
      "<select id=s2><option id=o1>one<option id=o2 selected>two</select>"
      "<input id=c type=checkbox checked><button id=reset type=reset>r</button><button id=go>s</button>"
      "<input id=img type=image><button id=plain type=button>b</button></form>"
      "<button id=stray type=reset>r</button>");
  const NodeId form = page.id("f");
  // A button without a type submits its form, and so does an image input. Each result carries only
  // the form, with nothing to repaint.
  EXPECT_EQ(page.click("go"), (ControlActivation{.submit_form = form}));
  EXPECT_EQ(page.click("img"), (ControlActivation{.submit_form = form}));
  EXPECT_TRUE(page.click("plain").empty());
  EXPECT_TRUE(page.click("stray").empty());  // no form: nothing reset, no reset event

  // Each control is moved off its default before the reset. The values are written into the states
  // directly, which also works for the disabled textarea and select.
  page.states().get_mut(page.id("t")).set_value("typed");
  page.states().get_mut(page.id("ta")).set_value("edited");
  page.states().get_mut(page.id("s")).set_value("b");
  // Index 0 picks "one" in place of the default "two", so the reset has an option to move back.
  ASSERT_TRUE(set_select_value(page.document(), page.states(), page.id("s2"), 0));
  page.click("c");  // unchecked by the user
  const ControlActivation reset = page.click("reset");
  // The reset button reports its form and has already restored the controls by the time click()
  // returns.
  EXPECT_EQ(reset.reset_form, form);
  // Visited from the last sibling to the first: the checkbox, the second select, the textarea, the input.
  EXPECT_EQ(reset.repaint_targets, (std::vector<NodeId>{page.id("c"), page.id("s2"), page.id("ta"), page.id("t")}));
  EXPECT_EQ(page.states().get(page.id("t"))->value, "start");
  EXPECT_EQ(page.states().get(page.id("ta"))->value, "orig");  // a disabled textarea is reset too
  EXPECT_EQ(page.states().get(page.id("s"))->value, "b");      // a disabled select keeps its value
  EXPECT_TRUE(page.states().is_checked(page.id("c")));
  EXPECT_TRUE(page.has_checked_attribute("c"));
  // Choosing an option puts the selected attribute on it, whereas a click on a checkbox leaves the
  // checked attribute alone. The reset therefore has to take the attribute off o1 and leave it on
  // o2.
  EXPECT_TRUE(page.document().node(page.id("o2"))->attributes.contains("selected"));
  EXPECT_FALSE(page.document().node(page.id("o1"))->attributes.contains("selected"));
  // Only the checkbox and the options whose selectedness moved are restyled. The text controls
  // changed their value and need just a repaint.
  EXPECT_EQ(reset.restyle_targets, (std::vector<NodeId>{page.id("c"), page.id("o1"), page.id("o2")}));
}

TEST(FormControlActivationTest, DatePickersOpenOnTheValuesMonth) {
  struct Case {
    const char* value;
    std::int32_t year;
    std::uint32_t month;
  };
  // A date needs exactly three parts; otherwise the picker falls back to January 1970. The day is
  // checked against 31 and not against the month, so February 30 passes and 32 fails. A leading
  // plus is accepted with digits after it but not alone. "-5-01-01" splits into four parts because
  // of its leading minus.
  const Case cases[] = {{"2024-02-30", 2024, 2}, {"+2024-+3-+1", 2024, 3}, {"2024-13-01", 1970, 1},
                        {"2024-02", 1970, 1},    {"2024-02-01-1", 1970, 1}, {"", 1970, 1},
                        {"-5-01-01", 1970, 1},   {"2024-02-32", 1970, 1},  {"+-02-01", 1970, 1}};
  for (const Case& c : cases) {
    Page page(std::string("<input id=d type=date value='") + c.value + "'>");
    const NodeId d = page.id("d");
    EXPECT_EQ(page.click("d").repaint_targets, std::vector<NodeId>{d}) << c.value;
    const FormControlState& state = *page.states().get(d);
    EXPECT_TRUE(state.popup_open);
    // The picker starts on its day grid whatever the value was, including when the month is the
    // fallback.
    EXPECT_EQ(state.picker_mode, DateTimePickerMode::Days);
    EXPECT_EQ(state.picker_year, c.year) << c.value;
    EXPECT_EQ(state.picker_month, c.month) << c.value;
    EXPECT_TRUE(page.click("d").empty()) << "a second click while open";
  }
}

TEST(FormControlActivationTest, TheTopmostOpenPopupClosesFirstAndClosedOnesAreSkipped) {
  Page page("<select id=s><option>a<option>b</select><select id=t><option>c</select><input id=d type=date>");
  const NodeId s = page.id("s");
  const NodeId t = page.id("t");
  const NodeId d = page.id("d");
  ASSERT_TRUE(open_select_popup(page.document(), page.states(), s));
  ASSERT_TRUE(open_select_popup(page.document(), page.states(), t));
  // Date pickers open through activation, selects through open_select_popup, yet both join the
  // same stacking order: s, t, d.
  ASSERT_FALSE(page.click("d").empty());  // the date picker opens last
  // Choosing an option closed t: Escape passes over it.
  ASSERT_TRUE(set_select_value(page.document(), page.states(), t, 0));
  // Leaves the picker on its year list, so the check after closing can tell a real reset of the
  // mode from a mode that never changed.
  page.states().get_mut(d).picker_mode = DateTimePickerMode::Years;
  EXPECT_EQ(close_top_popup(page.states()), FormPopupUpdate::repaint(d));
  EXPECT_FALSE(page.states().get(d)->popup_open);
  EXPECT_EQ(page.states().get(d)->picker_mode, DateTimePickerMode::Days) << "it opens on its days again";
  // t was opened after s but is already closed, so the second call goes straight to s. Returning t
  // would spend an Escape on a popup nobody sees.
  EXPECT_EQ(close_top_popup(page.states()), FormPopupUpdate::repaint(s));
  EXPECT_FALSE(page.states().get(s)->popup_open);
  EXPECT_EQ(close_top_popup(page.states()), std::nullopt);
  // A popup opened again is the topmost once.
  ASSERT_TRUE(open_select_popup(page.document(), page.states(), s));
  ASSERT_TRUE(open_select_popup(page.document(), page.states(), s));
  // Opening an open popup succeeds again without adding a second entry; a duplicate would outlive
  // the first close. The list also holds no leftover of t or d.
  EXPECT_EQ(page.states().popup_order, std::vector<NodeId>{s});
}

TEST(FormControlActivationTest, SelectPopupsHighlightAndChoose) {
  Page page(
      "<select id=s><option id=a value=x>a<option id=b selected>b<option id=c>c</select>"
      "<select id=empty></select><select id=off disabled><option>o</select><p id=p>p</p>");
  const NodeId s = page.id("s");
  EXPECT_EQ(open_select_popup(page.document(), page.states(), s), FormPopupUpdate::repaint(s));
  // The highlight starts on the selected option, b, which is index 1 counting from zero.
  EXPECT_EQ(page.states().get(s)->active_option, 1u);
  EXPECT_TRUE(page.states().get(s)->popup_open);
  ASSERT_TRUE(open_select_popup(page.document(), page.states(), page.id("empty")));
  // A select without options still opens, with index 0 highlighted, so the index alone does not
  // prove that an option exists.
  EXPECT_EQ(page.states().get(page.id("empty"))->active_option, 0u);
  // A disabled select and an element that is no select are both refused with nullopt.
  EXPECT_EQ(open_select_popup(page.document(), page.states(), page.id("off")), std::nullopt);
  EXPECT_EQ(open_select_popup(page.document(), page.states(), page.id("p")), std::nullopt);

  // Three options have indexes 0 to 2, so 3 is refused.
  EXPECT_EQ(set_select_value(page.document(), page.states(), s, 3), std::nullopt);
  const std::optional<FormPopupUpdate> chosen = set_select_value(page.document(), page.states(), s, 0);
  ASSERT_TRUE(chosen);
  // The expected update names the select for the change, plus the newly chosen and the previously
  // selected option, since both look different afterwards.
  FormPopupUpdate expected = FormPopupUpdate::changed(s);
  expected.restyle_targets = {page.id("a"), page.id("b")};
  EXPECT_EQ(*chosen, expected);
  const FormControlState& state = *page.states().get(s);
  // The value comes from the option's value attribute, "x", and not from its text "a". Choosing
  // also marks the value dirty, closes the popup and moves the highlight to the chosen index.
  EXPECT_EQ(state.value, "x");
  EXPECT_TRUE(state.value_dirty);
  EXPECT_FALSE(state.popup_open);
  EXPECT_EQ(state.active_option, 0u);
  EXPECT_TRUE(page.document().node(page.id("a"))->attributes.contains("selected"));
  EXPECT_FALSE(page.document().node(page.id("b"))->element_data->checked);
}

TEST(FormControlActivationTest, ButtonBehaviorByType) {
  EXPECT_EQ(button_behavior(AttributeMap{}, false).activation, ButtonActivation::Submit);
  // The type is matched after trimming and without regard to case, so " Reset " counts as reset. A
  // missing type means submit.
  EXPECT_EQ(button_behavior(AttributeMap{{"type", " Reset "}}, false).activation, ButtonActivation::Reset);
  EXPECT_EQ(button_behavior(AttributeMap{{"type", "button"}}, false).activation, ButtonActivation::None);
  // Disabling keeps the parsed type and labelability but turns the action off: button_type still
  // says Reset while activation is None. Code that acts on a click has to look at activation.
  const ButtonBehavior disabled = button_behavior(AttributeMap{{"type", "reset"}}, true);
  EXPECT_EQ(disabled, (ButtonBehavior{.enabled = false,
                                      .labelable = true,
                                      .activatable = false,
                                      .button_type = ButtonType::Reset,
                                      .activation = ButtonActivation::None}));
}

}  // namespace
}  // namespace morva::web
