// The page described for assistive technology: which elements are shown, their roles, names, values and states,
// the focus, the bounds, and agreement with the reference browser's tree of a page of every form control.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "morva-scene/accessibility/accessibility_nodes.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::scene {
namespace {

// Owns the document and the form controls that a description points into, so it must live until
// build_accessibility_nodes returns.
struct Page {
  web::DocumentPipelineOutput pipeline;

  // Throws for an id the page doesn't have, so a misspelt id fails the test instead of picking
  // some other node.
  [[nodiscard]] web::NodeId id(const std::string& element_id) const { return pipeline.document.id_index.at(element_id); }
};

Page load(std::string_view html) {
  // A fixed advance for text keeps the layout independent of the fonts on the machine.
  const web::testing::FixedAdvanceTextMeasurer measurer;
  return Page{web::process_top_level_document(html, web::FetchedTexts{}, {800, 600}, measurer)};
}

// Without a focus the input is of the plain document kind, and the 0 put in its focus field is
// only a filler. The update is used after its page is gone in the form page test, so it must not
// refer back into the page.
AccessibilityUpdate describe(const Page& page, std::optional<web::NodeId> focus = std::nullopt,
                             LayoutRectLookup rects = {}) {
  AccessibilityInput input;
  input.kind = focus ? AccessibilityInputKind::DocumentWithFocus : AccessibilityInputKind::Document;
  input.focus = focus.value_or(0);
  input.document = &page.pipeline.document;
  input.controls = &page.pipeline.form_controls;
  input.rects = std::move(rects);
  AccessibilityUpdate update;
  build_accessibility_nodes(update, 800, 600, input);
  return update;
}

// Elements appear in the update under their document id plus two, so element 5 is node 7. Null
// means the element is not shown. The pointer leads into the update and is valid only while that
// lives unchanged.
const AccessibilityNode* node_of(const AccessibilityUpdate& update, web::NodeId n) {
  for (const auto& [id, node] : update.nodes) {
    if (id == static_cast<std::uint64_t>(n) + 2) return &node;
  }
  return nullptr;
}

TEST(AccessibilityNodes, APasswordsTypedValueNeverReachesAssistiveTools) {
  // The mixed-case "PassWord" checks that the type is matched without regard to case; a miss would
  // make it a text input and expose its value.
  Page page = load(R"(<input id="p" type="password"><input id="q" type="PassWord"><input id="t" type="text">)");
  // The value is set on the control's state, as typing would do, and not through an attribute in
  // the markup.
  for (const char* id : {"p", "q", "t"}) page.pipeline.form_controls.get_mut(page.id(id)).set_value("hunter2");
  const AccessibilityUpdate update = describe(page);
  for (const char* id : {"p", "q"}) {
    const AccessibilityNode* password = node_of(update, page.id(id));
    ASSERT_NE(password, nullptr) << id;
    EXPECT_EQ(password->role, AccessibilityRole::PasswordInput) << id;
    EXPECT_FALSE(password->value) << id;
    // The name needs its own check because a text control without a label takes its name from its
    // value, as "t" shows below.
    EXPECT_FALSE(password->name) << id;
    EXPECT_TRUE(password->editable) << id;
  }
  // A plain text control does show what was typed.
  const AccessibilityNode* text = node_of(update, page.id("t"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->value, "hunter2");
  EXPECT_EQ(text->name, "hunter2");
  // In the JSON form the typed text appears only as the text control's name and value.
  const std::string json = accessibility_json(update);
  // Three controls hold the text, so a leak from either password would bring the count to at least
  // three.
  std::size_t seen = 0;
  for (std::size_t at = json.find("hunter2"); at != std::string::npos; at = json.find("hunter2", at + 1)) ++seen;
  EXPECT_EQ(seen, 2u);
}

TEST(AccessibilityNodes, RolesComeFromTagsAndInputTypes) {
  const Page page = load(R"(<a id="a" href="#">go</a><button id="b">ok</button><textarea id="ta"></textarea>
    <select id="s"><option>x</option></select><label id="l">L</label><h3 id="h">T</h3><p id="p">para</p>
    <input id="none"><input id="cb" type="checkbox"><input id="r" type="radio"><input id="sub" type="submit">
    <input id="btn" type="button"><input id="img" type="image"><input id="rst" type="reset">
    <input id="rng" type="range"><div id="d" role="note"></div><span id="sp">text</span>)");
  const AccessibilityUpdate update = describe(page);
  struct Case {
    const char* id;
    AccessibilityRole role;
    bool clickable;
  };
  using R = AccessibilityRole;
  // "none" has no type and "rng" has one without a role of its own, and both fall back to text
  // input. The empty div "d" is shown because it has a role attribute; a plain div is left out, as
  // the next test checks.
  for (const Case c : {Case{"a", R::Link, true}, Case{"b", R::Button, true}, Case{"ta", R::MultilineTextInput, false},
                       Case{"s", R::DropDownList, false}, Case{"l", R::Label, false}, Case{"h", R::Heading, false},
                       Case{"p", R::Paragraph, false}, Case{"none", R::TextInput, false}, Case{"cb", R::CheckBox, true},
                       Case{"r", R::RadioButton, true}, Case{"sub", R::Button, true}, Case{"btn", R::Button, true},
                       Case{"img", R::Button, true}, Case{"rst", R::Button, true}, Case{"rng", R::TextInput, false},
                       Case{"d", R::Label, false}, Case{"sp", R::Label, false}}) {
    const AccessibilityNode* node = node_of(update, page.id(c.id));
    ASSERT_NE(node, nullptr) << c.id;
    EXPECT_EQ(node->role, c.role) << c.id;
    // Clickable is separate from the role's being a form control: the drop-down list, the range
    // and the text fields are not clickable.
    EXPECT_EQ(node->clickable, c.clickable) << c.id;
  }
}

TEST(AccessibilityNodes, HiddenWrappersHandTheirChildrenToTheNearestShownAncestor) {
  const Page page = load(R"(<html><head><title>T</title><style>p{}</style></head><body>
    <form id="f"><div id="empty"><div><input id="i"></div></div><script id="js">var x;</script></form>
    <div id="outer"><button id="b">B</button></div></body></html>)");
  const AccessibilityUpdate update = describe(page);
  const AccessibilityNode* form = node_of(update, page.id("f"));
  ASSERT_NE(form, nullptr);
  // The input sits two plain divs below the form, and both are skipped, so it becomes the form's
  // direct child.
  EXPECT_EQ(form->children, (std::vector<std::uint64_t>{page.id("i") + 2u}));
  EXPECT_EQ(node_of(update, page.id("empty")), nullptr);
  EXPECT_EQ(node_of(update, page.id("js")), nullptr);
  // The window holds the form and the lifted button; head, title and style never appear.
  EXPECT_EQ(update.nodes.front().first, kWindowNodeId);
  // The button was lifted out of its div to the window, and the children keep document order: the
  // form, then the button.
  EXPECT_EQ(update.nodes.front().second.children,
            (std::vector<std::uint64_t>{page.id("f") + 2u, page.id("b") + 2u}));
  for (const auto& [id, node] : update.nodes) {
    // Takes the two off again to find the element behind a node. The window stands for no element,
    // so it is skipped, as is any id that leads to none.
    const web::ViewNode* element = page.pipeline.document.node(static_cast<web::NodeId>(id - 2));
    if (id == kWindowNodeId || element == nullptr) continue;
    for (const std::string_view never : {"head", "title", "style", "script"}) EXPECT_NE(element->tag.as_str(), never);
  }
}

TEST(AccessibilityNodes, NamesPreferTheAriaLabelThenOwnTextThenTheControlsText) {
  Page page = load(R"(<button id="a" aria-label="  Close  ">x</button><button id="blank" aria-label="   ">Open</button>
    <input id="typed"><input id="ph" placeholder="Find"><input id="c" type="checkbox" checked>)");
  page.pipeline.form_controls.get_mut(page.id("typed")).set_value("abc");
  const AccessibilityUpdate update = describe(page);
  // The label wins over the button's own text "x" and loses the spaces around it.
  EXPECT_EQ(node_of(update, page.id("a"))->name, "Close");
  // A label of nothing but spaces counts as absent, so the button's own text is used.
  EXPECT_EQ(node_of(update, page.id("blank"))->name, "Open");
  EXPECT_EQ(node_of(update, page.id("typed"))->name, "abc");
  // A placeholder is reported in its own field and never stands in for the name.
  EXPECT_FALSE(node_of(update, page.id("ph"))->name);
  EXPECT_EQ(node_of(update, page.id("ph"))->placeholder, "Find");
  EXPECT_EQ(node_of(update, page.id("c"))->toggle, AccessibleToggle::On);
}

TEST(AccessibilityNodes, FocusBoundsAndAPageWithoutADocument) {
  const Page page = load(R"(<div id="plain"><input id="i"></div>)");
  // The focus is given as a node id in the update, so it carries the same shift by two as the
  // element.
  EXPECT_EQ(describe(page, page.id("i")).focus, page.id("i") + 2u);
  EXPECT_EQ(describe(page, page.id("plain")).focus, kWindowNodeId);  // not shown: the window keeps the focus

  const web::NodeId input = page.id("i");
  AccessibilityInput placed;
  placed.kind = AccessibilityInputKind::Document;
  placed.document = &page.pipeline.document;
  // Answers for the input alone. An empty optional tells the builder that an element has no known
  // rectangle.
  placed.rects = [input](web::NodeId n) -> std::optional<base::Rect> {
    if (n == input) return base::Rect{10, 20, 100, 30};
    return std::nullopt;
  };
  placed.origin_x = 5;
  placed.origin_y = 40;
  AccessibilityUpdate update;
  build_accessibility_nodes(update, 800, 600, placed);
  ASSERT_NE(node_of(update, input), nullptr);
  // The lookup gives x, y, width and height, while the bounds are edges moved by the origin: left
  // 10+5=15, top 20+40=60, right 15+100=115, bottom 60+30=90.
  EXPECT_EQ(node_of(update, input)->bounds, (AccessibilityBounds{15, 60, 115, 90}));
  // The window's bounds come from the size passed in and are not moved by the origin.
  EXPECT_EQ(update.nodes.front().second.bounds, (AccessibilityBounds{0, 0, 800, 600}));

  AccessibilityUpdate empty;
  // An input left at its defaults has no document. The result is still a usable tree: one window
  // node without children, whose id is returned.
  EXPECT_EQ(build_accessibility_nodes(empty, 300, 200, AccessibilityInput{}), kWindowNodeId);
  ASSERT_EQ(empty.nodes.size(), 1u);
  EXPECT_EQ(empty.nodes[0].second.role, AccessibilityRole::Window);
  EXPECT_TRUE(empty.nodes[0].second.children.empty());
}

// The reference browser's roles that mean the same as ours.
const std::set<std::pair<std::string_view, std::string_view>> kSameRole = {
    {"window", "RootWebArea"}, {"label", "StaticText"},     {"text_input", "textbox"},
    {"check_box", "checkbox"}, {"radio_button", "radio"},   {"button", "button"},
    {"drop_down_list", "combobox"}, {"multiline_text_input", "textbox"}};

// Controls whose role differs from the browser's by a rule this engine states, by their name.
const std::set<std::string_view> kStatedRoleDifferences = {
    "Password",    // a password input has a role of its own; the browser calls it a text box
    // Every input type outside the named ones is a text input; the browser has a role for each.
    "Search", "Count", "Volume", "Accent", "Birthday", "Alarm", "Billing month", "Sprint", "Meeting",
    "Attachment",  // a file input too, by the same rule; the browser calls it a button
    "Apple", "Banana",  // elements outside the role table (options here) are labels
};

TEST(AccessibilityNodes, AFormPageAgreesWithTheReferenceBrowserOnRolesAndNames) {
  const std::string dir = MORVA_SOURCE_DIR;
  std::ifstream html_file(dir + "/morva-scene/tests/pages/paint-form-controls-all.html");
  std::ifstream browser_file(std::string(MORVA_TEST_DATA_DIR) + "/a11y/paint-form-controls-all.browser.json");
  ASSERT_TRUE(html_file && browser_file);
  std::stringstream html;
  html << html_file.rdbuf();
  const nlohmann::json browser = nlohmann::json::parse(browser_file);

  // The browser's own editing fields inside its date and time controls have no counterpart in a page's tree.
  std::vector<std::pair<std::string, std::string>> theirs;
  // While set, this is the depth of the date or time control whose inner fields are being dropped.
  std::optional<int> inside_date;
  for (const auto& entry : browser) {
    const int depth = entry.at("depth").get<int>();
    // The entries come parent first, each with its depth. After a Date at depth 4, entries at 5
    // and 6 are dropped, and the first one at 4 or less ends the skipping.
    if (inside_date && depth > *inside_date) continue;
    inside_date.reset();
    const std::string role = entry.at("role").get<std::string>();
    // Set after the reset above, so a date control directly following another starts a skip of its
    // own. The control itself is still added below; only what lies under it is left out.
    if (role == "Date" || role == "DateTime" || role == "InputTime") inside_date = depth;
    theirs.emplace_back(entry.at("role").get<std::string>(), entry.at("name").get<std::string>());
  }
  const AccessibilityUpdate ours = describe(load(html.str()));
  // The loop pairs the two lists by position, so their lengths must agree first; otherwise it
  // could read past the end of ours.
  ASSERT_EQ(ours.nodes.size(), theirs.size());
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    const AccessibilityNode& node = ours.nodes[i].second;
    const auto& [their_role, their_name] = theirs[i];
    // A node without a name matches the browser's empty string.
    EXPECT_EQ(node.name.value_or(""), their_name) << i;
    // The pair is ordered with our role first. Two of our roles map to "textbox", so the browser's
    // role alone would not tell which of them is meant.
    const bool same = kSameRole.contains({role_name(node.role), their_role});
    // Exceptions are looked up by name, which the check above has already compared with ours. A
    // new control on the page whose role differs needs its name in that list.
    EXPECT_TRUE(same || kStatedRoleDifferences.contains(their_name))
        << i << ": " << role_name(node.role) << " against " << their_role << " (" << their_name << ")";
  }
}

}  // namespace
}  // namespace morva::scene
