/*
 * Checks the ui tools from the agent's side and from the page's side. Most tests build a
 * ServedPage from HTML, look up a node's id by its HTML id, send a tool call and compare the
 * answer, then run page script to see what the page itself noticed. The first two tests need no
 * page and check number formatting and the key table directly. Focus, values and the event log
 * carry over between calls within a test, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "morva-scene/page/agent/ui_operations.h"
#include "served_page.h"

namespace morva::mcp {
namespace {

using testing::failure_line;
using testing::output_line;
using testing::ServedPage;

// The message is compared in its escaped form: a message containing quotes is passed with
// backslashes already in place, as the invalid node id case does.
std::string ui_failure(std::string_view message) { return failure_line(message, "ui_action_failed"); }

// Widening 0.1f to double and printing that would give 0.10000000149011612, so the text has to be
// derived from the float itself. JSON has no infinity or NaN, hence null.
TEST(UiValues, FloatsAreWrittenAsTheirShortestDecimal) {
  const std::vector<std::pair<float, std::string>> cases = {
      {0.1f, "0.1"}, {460.0f, "460"}, {25.5f, "25.5"}, {-3.75f, "-3.75"}, {1.0e-7f, "1e-07"},
      {std::numeric_limits<float>::infinity(), "null"}, {std::numeric_limits<float>::quiet_NaN(), "null"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(base::json::to_text(scene::float_json(value)), text) << value;
}

// Each entry holds the key, its code, its keyCode, the text it types and its edit command.
TEST(UiValues, KeysFollowTheAgentKeyTable) {
  // Named keys type no text. Tab has no edit command at all (nullopt), which differs from the None
  // that typed characters carry.
  const std::vector<std::pair<std::string, scene::AgentKey>> named = {
      {"Enter", {"Enter", "Enter", 13, "", scene::EditCommand::Enter}},
      {"Tab", {"Tab", "Tab", 9, "", std::nullopt}},
      {"Home", {"Home", "Home", 36, "", scene::EditCommand::DocumentStart}},
      {"End", {"End", "End", 35, "", scene::EditCommand::DocumentEnd}},
      {"Delete", {"Delete", "Delete", 46, "", scene::EditCommand::DeleteForward}},
  };
  for (const auto& [name, key] : named) EXPECT_EQ(scene::named_agent_key(name), key) << name;
  // Names are matched with their case: "enter" is no key.
  EXPECT_FALSE(scene::named_agent_key("enter"));
  // Letters use the keyCode of their capital, so 'a' gives 65 while its key stays "a", and '7'
  // gives its character code 55. A character without a known key, such as é, gets "Unidentified"
  // and 0 but keeps its text.
  const std::vector<std::pair<char32_t, scene::AgentKey>> typed = {
      {U'a', {"a", "KeyA", 65, "a", scene::EditCommand::None}},
      {U'Z', {"Z", "KeyZ", 90, "Z", scene::EditCommand::None}},
      {U'7', {"7", "Digit7", 55, "7", scene::EditCommand::None}},
      {U' ', {" ", "Space", 32, " ", scene::EditCommand::None}},
      {U'\u00e9', {"\u00e9", "Unidentified", 0, "\u00e9", scene::EditCommand::None}},
  };
  for (const auto& [c, key] : typed) EXPECT_EQ(scene::key_for_char(c), key) << key.key;
}

TEST(UiSnapshot, ListsOnlyWhatAnAgentCanSeeOrActOn) {
  // The title, style and script texts are not listed, nor are an empty div and one holding only a
  // space. Nothing focusable remains, so the list is empty.
  ServedPage empty(R"(<!doctype html><html><head><title>T</title><style>p{}</style><script>var x = 1;</script>
    </head><body><div></div><div> </div></body></html>)");
  EXPECT_EQ(empty.call("ui:snapshot"), output_line(R"({"focused":null,"nodes":[]})"));

  // Three cases: an empty div that is listed because of its tabindex, a wrapper whose only text
  // belongs to its child, and a paragraph whose own text is split by an element.
  ServedPage page(R"(<!doctype html><body>
    <div id="plain" tabindex="-1"></div><div id="outer"><span id="inner">deep</span></div>
    <p id="mixed"> a <b></b> b </p></body>)");
  const std::string answer = page.call("ui:snapshot");
  // The backslashes are literal: the snapshot travels as a JSON string inside the answer, so its
  // quotes are escaped. Ids are numbers here, although tool arguments take them as strings.
  EXPECT_NE(answer.find(R"({\"id\":)" + page.node("plain") + R"(,\"tag\":\"div\")"), std::string::npos) << answer;
  // The trailing comma ends the number, so id 5 cannot match the start of 51. The wrapper is left
  // out because "deep" is counted for the inner span alone.
  EXPECT_EQ(answer.find(R"({\"id\":)" + page.node("outer") + ","), std::string::npos) << answer;
  EXPECT_NE(answer.find(R"(\"htmlId\":\"inner\",\"text\":\"deep\"})"), std::string::npos) << answer;
  // The text runs on both sides of the b element are joined and their spaces collapsed: " a " and
  // " b " become "a b".
  EXPECT_NE(answer.find(R"(\"htmlId\":\"mixed\",\"text\":\"a b\"})"), std::string::npos) << answer;
  // Ascending ids: the nodes appear in the order they were built.
  EXPECT_LT(answer.find(R"(\"htmlId\":\"plain\")"), answer.find(R"(\"htmlId\":\"mixed\")"));
}

TEST(UiSnapshot, RecordsCarryBoundsTextAndControlState) {
  // Longer than the 200 characters a snapshot keeps of a node's text, so it shows the cut.
  const std::string long_text(250, 'w');
  // Zero margin and absolute positioning fix the box's place whatever the text above it measures.
  // Its fractions, .5 and .25, are exact in binary, so they print without rounding.
  ServedPage page(R"(<!doctype html><body style="margin:0">
    <p id="long">)" + long_text + R"(</p>
    <div id="box" style="position:absolute;left:10.5px;top:20px;width:100px;height:30.25px" role="note">box</div>
    <input id="pw" type="PassWord" value="secret"><input id="box2" type="checkbox" checked>
    <input id="name" name="n" placeholder="Name" value="Ann" aria-label="Your name"></body>)");
  const std::string snapshot = page.call("ui:snapshot");
  // The first 200 characters are followed at once by the truncation flag, with none of the other
  // 50 between.
  EXPECT_NE(snapshot.find(R"(\"text\":\")" + std::string(200, 'w') + R"(\",\"textTruncated\":true})"),
            std::string::npos);
  const std::string box = page.node("box");
  EXPECT_NE(snapshot.find(R"({\"id\":)" + box + R"(,\"tag\":\"div\",\"parent\":)"), std::string::npos);
  // The page's script measures the same rectangle, so the bounds an agent reads agree with what
  // the page sees.
  EXPECT_EQ(page.js("var r = document.getElementById('box').getBoundingClientRect(); "
                    "JSON.stringify([r.x, r.y, r.width, r.height])"),
            "[10.5,20,100,30.25]");
  // One unbroken string fixes the order of the fields as well as their values. The closing brace
  // right after the text shows that a short text gets no truncation flag.
  EXPECT_NE(snapshot.find(R"(\"bounds\":{\"x\":10.5,\"y\":20,\"width\":100,\"height\":30.25},)"
                          R"(\"focusable\":false,\"disabled\":false,\"htmlId\":\"box\",\"role\":\"note\",)"
                          R"(\"text\":\"box\"})"),
            std::string::npos)
      << snapshot;
  // A password's value never goes out; only checkboxes and radio buttons tell their checkedness.
  EXPECT_NE(snapshot.find(R"(\"type\":\"PassWord\",\"htmlId\":\"pw\"})"), std::string::npos) << snapshot;
  // The brace right after `checked` shows that no value is written for the checkbox.
  EXPECT_NE(snapshot.find(R"(\"type\":\"checkbox\",\"htmlId\":\"box2\",\"checked\":true})"),
            std::string::npos)
      << snapshot;
  // A plain text input does give its value, and the record ends there without a checked field.
  EXPECT_NE(snapshot.find(R"(\"htmlId\":\"name\",\"name\":\"n\",\"placeholder\":\"Name\",)"
                          R"(\"ariaLabel\":\"Your name\",\"value\":\"Ann\"})"),
            std::string::npos)
      << snapshot;

  // Reading a single node returns all 250 characters and the node's attributes, so an agent can
  // get the text a snapshot cut.
  const std::string whole = page.call("ui:read_node", R"({"nodeId":")" + page.node("long") + R"("})");
  EXPECT_NE(whole.find(R"(\"text\":\")" + long_text + R"(\",\"attributes\":{\"id\":\"long\"}})"), std::string::npos)
      << whole;
  // A number does not count as a string argument, so 7 is reported as missing rather than looked
  // up.
  EXPECT_EQ(page.call("ui:read_node", R"({"nodeId":7})"), ui_failure("missing required string argument nodeId"));
  // Well formed but matching no node; the next call fails earlier, because "x" cannot be read as a
  // number.
  EXPECT_EQ(page.call("ui:read_node", R"({"nodeId":"99999"})"), ui_failure("node 99999 is not a live node"));
  EXPECT_EQ(page.call("ui:read_node", R"({"nodeId":"x"})"),
            ui_failure(R"(invalid node id \"x\": expected a numeric ViewDocument id)"));
  // The message names the tool without its "ui:" prefix.
  EXPECT_EQ(page.call("ui:zoom"), ui_failure("unknown ui tool zoom"));
  EXPECT_EQ(page.call("ui:screenshot"),
            ui_failure("no rendered frame in this serving mode; ui:screenshot requires attaching to the running "
                       "windowed app"));
}

// Every event of the page's controls logged as "type key code keyCode" or "type value".
constexpr std::string_view kLogScript = R"(<script>
var log = [];
['keydown', 'keyup'].forEach(function (type) {
  document.addEventListener(type, function (e) { log.push(type + ' ' + e.key + ' ' + e.code + ' ' + e.keyCode); });
});
['input', 'change', 'scroll'].forEach(function (type) {
  document.addEventListener(type, function (e) { log.push(type + ' ' + (e.target.value || '')); }, true);
});
function take() { var l = log.join(','); log = []; return l; }
</script>)";

// The coordinates come from the node's box, and the click event reports the same ones to the page.
TEST(UiOperations, ClickGoesThroughThePagesClickPathAtTheCentre) {
  // The button's centre is 10 + 31/2 = 25.5 and 20 + 11/2 = 25.5; the odd sizes make a rounded
  // centre show up. The dot has no area and sits on the button's top left corner.
  ServedPage page(R"(<!doctype html><body style="margin:0">
    <button id="b" style="position:absolute;left:10px;top:20px;width:31px;height:11px">go</button>
    <div id="dot" style="position:absolute;left:10px;top:20px;width:0;height:0"></div>
    <script>var seen = []; document.addEventListener('click', function (e) {
      seen.push(e.target.id + '@' + e.clientX + ',' + e.clientY); });</script></body>)");
  const std::string b = page.node("b");
  EXPECT_EQ(page.call("ui:click", R"({"nodeId":")" + b + R"("})"),
            output_line(R"({"clicked":")" + b + R"(","x":25.5,"y":25.5})"));
  const std::string dot = page.node("dot");
  // With no width or height the centre is the corner itself. The dot is still the event's target,
  // though a box without area cannot be hit by position: the click goes to the named node.
  EXPECT_EQ(page.call("ui:click", R"({"nodeId":")" + dot + R"("})"),
            output_line(R"({"clicked":")" + dot + R"(","x":10,"y":20})"));
  // Nothing follows the bar because no element with an id holds the focus after the clicks.
  EXPECT_EQ(page.js("seen.join(' ') + '|' + document.activeElement.id"), "b@25.5,25.5 dot@10,20|");
  EXPECT_EQ(page.call("ui:click", R"({"nodeId":"424242"})"), ui_failure("node 424242 is not a live node"));
}

// Each character is a full key press, so page handlers can see it and can refuse it.
TEST(UiOperations, TypedTextGoesKeyByKeyThroughTheEditingDefault) {
  // `blocked` cancels its keydown, `ro` and `c` cannot take text, and `pw` must not reveal its
  // value. The log script listens on the document, so it hears every control.
  ServedPage page(R"(<!doctype html><body><input id="t"><input id="blocked"><input id="ro" readonly>
    <input id="c" type="checkbox"><input id="pw" type="password">)" + std::string(kLogScript) + R"(<script>
    document.getElementById('blocked').addEventListener('keydown', function (e) { e.preventDefault(); });
    </script></body>)");
  const std::string t = page.node("t");
  EXPECT_EQ(page.call("ui:type_text", R"({"nodeId":")" + t + R"(","text":"hé"})"),
            output_line(R"({"typed":"hé","value":"hé"})"));
  // Each character gives keydown, input and keyup, and input already sees the new value: "h", then
  // "hé". Typing also moved the focus to the field, although no focus call was made.
  EXPECT_EQ(page.js("take() + '|' + document.activeElement.id"),
            "keydown h KeyH 72,input h,keyup h KeyH 72,keydown é Unidentified 0,input hé,keyup é Unidentified 0|t");
  // Cancelling keydown stops the edit, so the value stays empty. `typed` repeats the text that was
  // asked for, so only `value` tells whether it arrived.
  EXPECT_EQ(page.call("ui:type_text", R"({"nodeId":")" + page.node("blocked") + R"(","text":"x"})"),
            output_line(R"({"typed":"x","value":""})"));
  // The answer leaves a password's value blank even though the typing worked, as the page's own
  // script confirms next.
  EXPECT_EQ(page.call("ui:type_text", R"({"nodeId":")" + page.node("pw") + R"(","text":"s3"})"),
            output_line(R"({"typed":"s3","value":""})"));
  EXPECT_EQ(page.js("document.getElementById('pw').value"), "s3");
  // A checkbox and a read-only field are refused with the same message, before the tool types
  // anything.
  for (const std::string& id : {page.node("c"), page.node("ro")}) {
    EXPECT_EQ(page.call("ui:type_text", R"({"nodeId":")" + id + R"(","text":"x"})"),
              ui_failure("node " + id + " is not a text-entry control"));
  }
  EXPECT_EQ(page.call("ui:type_text", R"({"nodeId":")" + t + R"("})"),
            ui_failure("missing required string argument text"));
}

TEST(UiOperations, KeyPressesFollowTheKeyTable) {
  ServedPage page(R"(<!doctype html><body><input id="t" value="ab">)" + std::string(kLogScript) + "</body>");
  // Has to come before the focus call below: without a nodeId the key goes to the focused node,
  // and there is none yet.
  EXPECT_EQ(page.call("ui:press_key", R"({"key":"Tab"})"), ui_failure("no nodeId given and no node is focused"));
  const std::string t = page.node("t");
  EXPECT_EQ(page.call("ui:focus", R"({"nodeId":")" + t + R"("})"), output_line(R"({"focused":")" + t + R"("})"));
  EXPECT_EQ(page.js("document.activeElement.id"), "t");
  // A failed focus call leaves the focus where it was: the Tab below still reports the input as
  // its target.
  EXPECT_EQ(page.call("ui:focus", R"({"nodeId":"5000"})"), ui_failure("node 5000 is not a live node"));
  (void)page.js("take()");
  EXPECT_EQ(page.call("ui:press_key", R"({"key":"Tab"})"), output_line(R"({"pressed":"Tab","target":")" + t + R"("})"));
  // With no edit command, Tab gives keydown and keyup with no input event between them, and the
  // value stays "ab".
  EXPECT_EQ(page.js("take() + '|' + document.getElementById('t').value"), "keydown Tab Tab 9,keyup Tab Tab 9|ab");
  EXPECT_EQ(page.call("ui:press_key", R"({"key":"Backspace","nodeId":")" + t + R"("})"),
            output_line(R"({"pressed":"Backspace","target":")" + t + R"("})"));
  // No nodeId again, so the key follows the focus to the input.
  EXPECT_EQ(page.call("ui:press_key", R"({"key":"A"})"), output_line(R"({"pressed":"A","target":")" + t + R"("})"));
  // "ab" loses its last character to Backspace and becomes "a", then the typed A makes "aA": both
  // edits happen at the end of the text. Backspace carries code 8, and the capital A keeps keyCode
  // 65.
  EXPECT_EQ(page.js("take() + '|' + document.getElementById('t').value"),
            "keydown Backspace Backspace 8,input a,keyup Backspace Backspace 8,keydown A KeyA 65,input aA,"
            "keyup A KeyA 65|aA");
  // "ab" is neither a named key nor a single character.
  EXPECT_EQ(page.call("ui:press_key", R"({"key":"ab"})"), ui_failure("unsupported key ab"));
}

TEST(UiOperations, SetValueWritesOnlyWhatAUserCould) {
  // The second option has no value attribute, so its text "Bee" is its value. Option c is disabled
  // itself, and d through its group.
  ServedPage page(R"(<!doctype html><body><input id="t"><textarea id="dis" disabled></textarea>
    <input id="ro" readonly value="kept"><input id="pw" type="password"><div id="d">x</div>
    <select id="s"><option value="a">A</option><option>Bee</option><option value="c" disabled>C</option>
      <optgroup label="g" disabled><option value="d">D</option></optgroup></select>
    <select id="off" disabled><option>A</option></select>)" + std::string(kLogScript) + "</body>");
  const std::string t = page.node("t");
  const std::string s = page.node("s");
  EXPECT_EQ(page.call("ui:set_value", R"({"nodeId":")" + t + R"(","value":"new"})"),
            output_line(R"({"value":"new"})"));
  EXPECT_EQ(page.call("ui:set_value", R"({"nodeId":")" + s + R"(","value":"Bee"})"),
            output_line(R"({"value":"Bee"})"));
  // Each successful write fires input and then change, both after the value is in place, for the
  // text field and the select alike.
  EXPECT_EQ(page.js("take() + '|' + document.getElementById('s').value"),
            "input new,change new,input Bee,change Bee|Bee");
  EXPECT_EQ(page.call("ui:set_value", R"({"nodeId":")" + page.node("pw") + R"(","value":"hunter2"})"),
            output_line(R"({"value":""})"));

  // Each refusal has its own reason. The select `off` is refused as a whole, although its option A
  // exists and is enabled.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {page.node("dis"), "node " + page.node("dis") + " is disabled"},
      {page.node("ro"), "node " + page.node("ro") + " is read-only"},
      {page.node("d"), "node " + page.node("d") + " is not a form control"},
      {page.node("off"), "node " + page.node("off") + " is disabled"},
  };
  (void)page.js("take()");
  for (const auto& [id, message] : refusals) {
    EXPECT_EQ(page.call("ui:set_value", R"({"nodeId":")" + id + R"(","value":"A"})"), ui_failure(message));
  }
  // The options exist but cannot be chosen, which is reported differently from a value that no
  // option has, as the X below shows.
  for (const std::string value : {"c", "d"}) {
    EXPECT_EQ(page.call("ui:set_value", R"({"nodeId":")" + s + R"(","value":")" + value + R"("})"),
              ui_failure("select node " + s + " could not choose option " + value));
  }
  EXPECT_EQ(page.call("ui:set_value", R"({"nodeId":")" + s + R"(","value":"X"})"),
            ui_failure("select node " + s + " has no option value X"));
  // Nothing stands before the first bar: none of the refused writes fired an event. The read-only
  // field and the select keep their earlier values.
  EXPECT_EQ(page.js("take() + '|' + document.getElementById('ro').value + '|' + document.getElementById('s').value"),
            "|kept|Bee");
}

TEST(UiOperations, ScrollIntoViewMovesTheNearestScroller) {
  // The target's middle lies at 500 + 20/2 = 510 inside the content, and the box shows 100 px of
  // 1000. The paragraph has no scrolling box around it.
  ServedPage page(R"(<!doctype html><body style="margin:0">
    <div id="box" style="height:100px;overflow:auto"><div style="height:1000px;position:relative">
      <div id="target" style="position:absolute;top:500px;height:20px;width:10px"></div></div></div>
    <p id="free">free</p>)" + std::string(kLogScript) + "</body>");
  const std::string target = page.node("target");
  // An unknown alignment is refused before anything moves; the log below holds a single scroll
  // event, from the valid call.
  EXPECT_EQ(page.call("ui:scroll_into_view", R"({"nodeId":")" + target + R"(","block":"middle"})"),
            ui_failure("invalid block alignment middle"));
  // Centring puts the target's middle at half the box's height: 510 - 100/2 = 460, below the
  // largest possible offset of 1000 - 100 = 900.
  EXPECT_EQ(page.call("ui:scroll_into_view", R"({"nodeId":")" + target + R"(","block":"center"})"),
            output_line(R"({"scrolled":true,"container":")" + page.node("box") + R"(","x":0,"y":460})"));
  // A div has no value, so the log entry ends in a space. Scroll events on elements do not bubble;
  // the log hears this one because it listens in the capture phase.
  EXPECT_EQ(page.js("take() + '|' + document.getElementById('box').scrollTop"), "scroll |460");
  // Without a scroller to move, the call still succeeds and answers false, naming no container.
  // Leaving out `block` is allowed.
  EXPECT_EQ(page.call("ui:scroll_into_view", R"({"nodeId":")" + page.node("free") + R"("})"),
            output_line(R"({"scrolled":false})"));
}

}  // namespace
}  // namespace morva::mcp
