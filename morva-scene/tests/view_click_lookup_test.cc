// Which view node answers a click and the intent it gives: bubbling to the nearest ancestor with an action within
// the walk's limit, the parent that wins for a child listed twice, the click's arguments and payload, links and
// built-in controls, and the lookup index kept between clicks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-ir/data_document.h"
#include "morva-scene/views/action_lookup.h"
#include "morva-scene/views/view_state.h"

namespace morva::scene {
namespace {

using ir::IrViewNode;
using ir::ViewNodeKind;

// An action left out stays `std::nullopt`, and the lookup climbs past such a node. An empty string
// is an action of its own that ends the click, so the two must not be merged.
IrViewNode node(std::string id, ViewNodeKind kind, std::vector<std::string> children = {},
                std::optional<std::string> action = std::nullopt) {
  IrViewNode n;
  n.id = std::move(id);
  n.kind = kind;
  n.children = std::move(children);
  n.on_click_intent = std::move(action);
  return n;
}

// The outcome of one lookup together with the lines it printed, so a test can check the path taken
// as well as the result.
struct Resolved {
  std::optional<ClickIntent> click;
  std::string printed;
};

// Builds a new index from `nodes` on each call, so nothing carries over between clicks; the kept
// index has its own test at the end.
Resolved click(const std::vector<IrViewNode>& nodes, const std::string& id,
               const std::optional<std::string>& link = std::nullopt,
               const std::unordered_map<std::string, std::string>& controls = {}) {
  const ViewNodeIndex index(nodes);
  const morva::base::testing::ShownProgress shown{"node_lookup", "click"};  // the lookup's lines are progress
  ::testing::internal::CaptureStderr();
  // Resolved into a local first, so that all its lines are captured before the capture is read in
  // the return.
  std::optional<ClickIntent> resolved = resolve_click(nodes, index, id, link, controls);
  return {std::move(resolved), ::testing::internal::GetCapturedStderr()};
}

TEST(ViewClickLookup, AClickOnAButtonsTextBubblesToTheButtonAndNavigates) {
  IrViewNode button = node("btn", ViewNodeKind::Button, {"t1"}, "navigate");
  button.on_click_data["href"] = ir::Json("https://a.test/");
  const Resolved r = click({button, node("t1", ViewNodeKind::Text)}, "t1");
  // The whole text is compared, which fixes both the lines and their order: the climb, the node
  // settled on, then the intent. The href travels in the payload, while args stay None.
  EXPECT_EQ(r.printed,
            "[node_lookup] bubbling up from 't1' to ancestor 'btn' with data_onclick=Some(\"navigate\")\n"
            "[node_lookup] effective_node_id='btn' found=true data_onclick=Some(\"navigate\")\n"
            "[click] intent='navigate' args=None payload={\"href\":\"https://a.test/\"}\n");
  ASSERT_TRUE(r.click);
  EXPECT_EQ(r.click->effective_node_id, "btn");
  EXPECT_EQ(r.click->payload->get().at("href"), "https://a.test/");
}

// n0 … n50, each node the parent of the one before it.
std::vector<IrViewNode> chain(int action_at) {
  std::vector<IrViewNode> nodes;
  for (int i = 0; i <= 50; ++i) {
    std::vector<std::string> children;
    if (i > 0) children.push_back("n" + std::to_string(i - 1));
    nodes.push_back(node("n" + std::to_string(i), ViewNodeKind::Box, children,
                         i == action_at ? std::optional<std::string>("show_modal:m") : std::nullopt));
  }
  return nodes;
}

TEST(ViewClickLookup, TheWalkExaminesFiftyNodesAtMost) {
  // The clicked node counts as the first examined, so `n49` is the fiftieth and still answers,
  // while `n50` would be the fifty-first.
  const Resolved reached = click(chain(49), "n0");
  ASSERT_TRUE(reached.click);
  EXPECT_EQ(reached.click->effective_node_id, "n49");

  const Resolved beyond = click(chain(50), "n0");
  EXPECT_FALSE(beyond.click);
  // When the walk finds no action, the lookup falls back to the clicked node itself and prints no
  // bubbling line.
  EXPECT_EQ(beyond.printed, "[node_lookup] effective_node_id='n0' found=true data_onclick=None\n");
}

TEST(ViewClickLookup, AnIdOnlyListedAsAChildClimbsAndTheLaterParentWins) {
  // `ghost` has no node of its own and is known only from a's children, yet the climb can start
  // from it. `shared` is listed by both parents, and b, later in the list, replaces a as its
  // parent.
  const std::vector<IrViewNode> nodes = {node("a", ViewNodeKind::Box, {"ghost", "shared"}, "first"),
                                         node("b", ViewNodeKind::Box, {"shared"}, "second")};
  const Resolved ghost = click(nodes, "ghost");
  EXPECT_NE(ghost.printed.find("bubbling up from 'ghost' to ancestor 'a'"), std::string::npos) << ghost.printed;
  EXPECT_NE(ghost.printed.find("effective_node_id='a' found=true"), std::string::npos);
  ASSERT_TRUE(click(nodes, "shared").click);
  EXPECT_EQ(click(nodes, "shared").click->intent, "second");

  // An id that is neither a node nor a child has nowhere to climb, hence `found=false` and no
  // intent.
  const Resolved lone = click({node("a", ViewNodeKind::Box)}, "nowhere");
  EXPECT_EQ(lone.printed, "[node_lookup] effective_node_id='nowhere' found=false data_onclick=None\n");
}

TEST(ViewClickLookup, ArgumentsAndPayloadComeFromTheClickDataAndProps) {
  struct Case {
    const char* name;
    std::optional<ir::Json> args;
    std::optional<std::string> args_prop;
    std::string expected_line;
  };
  // Only text in the click data's `args` becomes the arguments. The number 7 stays in the payload
  // and leaves args None, unless the property supplies the text, here "8". With no click data the
  // payload is null.
  const std::vector<Case> cases = {
      {"text args", ir::Json("7"), std::nullopt, "[click] intent='go' args=Some(\"7\") payload={\"args\":\"7\"}\n"},
      {"number args, prop", ir::Json(7), "8", "[click] intent='go' args=Some(\"8\") payload={\"args\":7}\n"},
      {"number args alone", ir::Json(7), std::nullopt, "[click] intent='go' args=None payload={\"args\":7}\n"},
      {"no data", std::nullopt, std::nullopt, "[click] intent='go' args=None payload=null\n"},
  };
  for (const Case& c : cases) {
    IrViewNode target = node("x", ViewNodeKind::Box, {}, "go");
    if (c.args) target.on_click_data["args"] = *c.args;
    if (c.args_prop) target.server_props["data-onclick-args"] = *c.args_prop;
    const Resolved r = click({target}, "x");
    EXPECT_NE(r.printed.find(c.expected_line), std::string::npos) << c.name << ": " << r.printed;
  }
}

TEST(ViewClickLookup, AnEmptyActionEndsTheClickALinkNavigatesAndControlsGiveTheirIntent) {
  // The link is passed in as well, to show that an empty action stops the click before the link is
  // considered.
  const Resolved empty = click({node("x", ViewNodeKind::Button, {}, "")}, "x", std::string("https://a.test/"));
  EXPECT_FALSE(empty.click);
  EXPECT_EQ(empty.printed.find("[click]"), std::string::npos);

  // A link node without an action gets the `navigate` intent, with the link's address as the
  // payload's href.
  const Resolved link = click({node("l", ViewNodeKind::Link)}, "l", std::string("https://b.test/x"));
  ASSERT_TRUE(link.click);
  EXPECT_EQ(link.click->intent, "navigate");
  EXPECT_EQ(base::json::to_text(link.click->payload->get()), R"({"href":"https://b.test/x"})");

  // There are no nodes here at all: the id is found in the controls map, which gives its intent
  // directly and no payload.
  const Resolved control = click({}, "v_builtin_play", std::nullopt, {{"v_builtin_play", "video_play:v"}});
  ASSERT_TRUE(control.click);
  EXPECT_EQ(control.click->intent, "video_play:v");
  EXPECT_FALSE(control.click->payload);
}

TEST(ViewClickLookup, ALinkFollowsTheHrefOfTheActionItIsBoundTo) {
  ir::DataDocument data;
  data.nodes.push_back({.node_id = "act", .kind = ir::data_kind::Action{.label = "Go", .href = "https://c.test/"}});
  data.nodes.push_back({.node_id = "txt", .kind = ir::data_kind::Text{.text = "t"}});
  IrViewNode link = node("l", ViewNodeKind::Link);
  link.node_id = "act";
  // Both ends matter: the same link bound to a text node gives nothing, and neither does a button
  // bound to this same action.
  EXPECT_EQ(ir_node_link(data, link), "https://c.test/");
  link.node_id = "txt";
  EXPECT_FALSE(ir_node_link(data, link));
  IrViewNode button = node("b", ViewNodeKind::Button);
  button.node_id = "act";
  EXPECT_FALSE(ir_node_link(data, button));
}

TEST(ViewClickLookup, TheIndexIsKeptUntilTheViewsNodesChange) {
  ViewSceneState scene;
  std::vector<IrViewNode> nodes = {node("a", ViewNodeKind::Box, {"b"}, "go"), node("b", ViewNodeKind::Text)};
  // The address is kept to show that a second call with unchanged nodes answers with the same
  // index object. It is not used after the nodes change.
  const ViewNodeIndex* first = &view_node_index(scene, nodes);
  EXPECT_EQ(&view_node_index(scene, nodes), first);
  nodes.push_back(node("c", ViewNodeKind::Text));
  nodes[0].children.push_back("c");
  // The revision is raised along with the edit to the nodes, before the index is asked for again.
  // The new index then knows `c`, whose click climbs to `a` and its action.
  ++scene.view_revision;
  const ViewNodeIndex& rebuilt = view_node_index(scene, nodes);
  EXPECT_EQ(rebuilt.parent("c"), "a");
  EXPECT_EQ(find_action_node(nodes, rebuilt, "c")->first, "a");
}

}  // namespace
}  // namespace morva::scene
