// Clicks on a precompiled view shown by the runner: the scene handler sees the intent first and may take it, the
// dialogs and media commands each ask for one frame, client state toggles a panel and changes the view's revision
// only when nodes are added, a navigation to another package installs it, and a partial view mounts into its slot.
#include <gtest/gtest.h>

#include <string>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/loader/url_sources.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/tests/runner_fakes.h"
#include "morva-scene/views/state_store.h"

namespace morva::scene {
namespace {

using base::testing::TempDir;
using testing::FakeRunner;

class RunnerViewClicks : public ::testing::Test {
 protected:
  // Shell state, such as the current URL, outlives a fixture, so it is reset on both sides of a
  // test.
  void SetUp() override { reset_shell_state_for_testing(); }
  void TearDown() override {
    // The runner's state goes first, so the reset below also clears whatever its destruction
    // leaves in the shell state.
    runner_.state.reset();
    reset_shell_state_for_testing();
  }

  // A package whose view holds `nodes` (JSON node objects after the root, which lists `children`).
  std::string write_package(const std::string& name, const std::string& children, const std::string& nodes) {
    // A test that needs a script writes this file again with a "logic" entry, after this call and
    // before show().
    dir_.write(name + "/MORVA.MANIFEST.json",
               R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", "data": "d.json", "view": "v.json"}})");
    dir_.write(name + "/d.json", R"({"document_id": "d", "nodes": []})");
    // Both fragments are pasted in as raw JSON: `children` goes inside the brackets, and `nodes`
    // follows the root's closing brace, so it must begin with a comma unless it is empty. The
    // package name becomes the view_id, which tells packages apart although their view files share
    // one name.
    dir_.write(name + "/v.json", R"({"view_id": ")" + name + R"(", "root": "root", "nodes": [
        {"id": "root", "type": "flex_container", "children": [)" + children + "]}" + nodes + "]}");
    return "ir://" + (dir_.path() / name).string();
  }

  // The ASSERT inside leaves only this helper when loading fails, not the calling test, which is
  // why several tests assert shown_view again.
  void show(const std::string& url) {
    std::optional<LoadedIrDocument> document = try_load_ir_from_url(url);
    ASSERT_TRUE(document) << url;
    ::testing::internal::CaptureStderr();
    runner_.state->install_ir_document(std::move(*document), url);
    (void)::testing::internal::GetCapturedStderr();
  }

  // Clicks `id` once the last frame was drawn; what it printed and how many redraws the window was asked for.
  std::pair<std::string, int> click(const std::string& id) {
    // No frame is drawn in these tests, so the flag is cleared by hand; otherwise a request left
    // from an earlier step would still be pending.
    runner_.state->frame_needed = false;
    // The window's count runs on through the whole test, so one click's share is the difference.
    const int before = runner_.window->redraw_requests;
    ::testing::internal::CaptureStderr();
    // No payload is passed here; the arguments a test sees come from the node's own
    // data-onclick-data.
    runner_.state->handle_ir_click(id, std::nullopt);
    // GoogleTest allows one stderr capture at a time, so click() must not be called while a test
    // holds its own.
    std::string printed = ::testing::internal::GetCapturedStderr();
    return {printed, runner_.window->redraw_requests - before};
  }

  // The reference points into the shown view and must not be kept across a navigation, which shows
  // another one.
  ViewSceneState& scene() { return runner_.state->shown_view->scene; }
  // Gives null for an unknown id. The pointer leads into the view's node list, so look the node up
  // again after a click that may change the list.
  const ir::IrViewNode* view_node(const std::string& id) {
    const ShownView& view = *runner_.state->shown_view;
    return ir::find_view_node(view.loaded.package.view_documents.at(view.loaded.view_key).nodes, id);
  }

  // Declared before runner_, so the directory is destroyed after it and the package files outlast
  // the runner.
  TempDir dir_;
  FakeRunner runner_;
  const base::testing::ShownProgress shown_{"click", "navigate"};  // a click's lines are progress
};

TEST_F(RunnerViewClicks, DialogsAndMediaCommandsEachAskForOneFrame) {
  show(write_package("dialogs", R"("open", "close", "play")", R"(,
      {"id": "open", "type": "button", "data-onclick": "show_confirm:dlg"},
      {"id": "close", "type": "button", "data-onclick": "confirm"},
      {"id": "play", "type": "button", "data-onclick": "video_play:x"})"));
  ASSERT_TRUE(runner_.state->shown_view);
  auto [opened, open_frames] = click("open");
  EXPECT_NE(opened.find("[click] intent='show_confirm:dlg' args=None payload=null"), std::string::npos) << opened;
  EXPECT_EQ(open_frames, 1);
  EXPECT_EQ(scene().overlay_stack, std::vector<std::string>{"dlg"});
  // The generation counts changes, not depth: opening makes it 1 and closing makes it 2, although
  // the stack is then empty again.
  EXPECT_EQ(scene().overlay_generation, 1u);
  EXPECT_EQ(click("close").second, 1);
  EXPECT_TRUE(scene().overlay_stack.empty());
  EXPECT_EQ(scene().overlay_generation, 2u);
  // The view has no node named x, yet the command still asks for its frame.
  EXPECT_EQ(click("play").second, 1);

  const SceneEvent& seen = runner_.handler->events.back();
  EXPECT_EQ(seen.kind, SceneEvent::Kind::Intent);
  EXPECT_EQ(seen.text, "video_play:x");
}

TEST_F(RunnerViewClicks, AHandlerThatTakesTheIntentStopsTheBuiltInCommand) {
  show(write_package("taken", R"("open")", R"(,
      {"id": "open", "type": "button", "data-onclick": "show_modal:m", "data-onclick-data": {"args": "7"}})"));
  ASSERT_TRUE(runner_.state->shown_view);
  // The output must be set before the click, because the handler is asked during it.
  runner_.handler->next_output = SceneOutput{.pass_on = false};
  (void)click("open");
  // An empty stack shows that show_modal did not run, while the event below shows that the handler
  // did see the intent.
  EXPECT_TRUE(scene().overlay_stack.empty());
  ASSERT_FALSE(runner_.handler->events.empty());
  EXPECT_EQ(runner_.handler->events.back().text, "show_modal:m");
  EXPECT_EQ(runner_.handler->events.back().argument, "7");
}

TEST_F(RunnerViewClicks, AStateToggleShowsAndHidesItsPanel) {
  // The document sets no state.shown, so the first toggle takes it from missing to true and the
  // second to false.
  show(write_package("toggle", R"("t", "panel")", R"(,
      {"id": "t", "type": "button", "data-onclick": "state.shown=!state.shown"},
      {"id": "panel", "type": "box", "data_if": "state.shown"})"));
  const std::uint64_t epoch = runner_.state->view_epoch;
  (void)click("t");
  EXPECT_EQ(view_node("panel")->attrs.at("visibility"), ir::AttrValue(std::string("visible")));
  // The epoch moves on with a change of visibility alone, unlike view_revision, which is still 0
  // at the end.
  EXPECT_GT(runner_.state->view_epoch, epoch);
  (void)click("t");
  EXPECT_EQ(view_node("panel")->attrs.at("visibility"), ir::AttrValue(std::string("collapsed")));
  EXPECT_EQ(scene().view_revision, 0u);  // no node was added or removed
}

TEST_F(RunnerViewClicks, NavigatingToAPackageInstallsIt) {
  // Written first because its URL is pasted into the start view's href.
  const std::string other = write_package("other", "", "");
  show(write_package("start", R"("go", "part")", R"(,
      {"id": "go", "type": "button", "data-onclick": "navigate", "data-onclick-data": {"href": ")" + other + R"("}},
      {"id": "part", "type": "button", "data-onclick": "partial:mount"})"));
  const std::string printed = click("go").first;
  EXPECT_NE(printed.find("[click] navigate intent: href='" + other + "'"), std::string::npos) << printed;
  EXPECT_NE(printed.find("[navigate] Loaded IR package for '" + other + "'"), std::string::npos) << printed;
  // Both packages keep their view under "v.json", so only the view_id, taken from the package
  // name, proves which one is shown.
  EXPECT_EQ(runner_.state->shown_view->loaded.package.view_documents.at("v.json").view_id, "other");
  EXPECT_EQ(shell_current_url(), other);
}

TEST_F(RunnerViewClicks, APartialMountFillsItsSlotOnceAndABrokenOneChangesNothing) {
  dir_.write("parts/views/partials/card.plov", R"({"view_id": "card", "root": "card", "nodes": [
      {"id": "card", "type": "box", "children": ["card_label"]}, {"id": "card_label", "type": "text"}]})");
  // A complete JSON object followed by a stray x, so reading fails only after the object has
  // closed.
  dir_.write("parts/views/partials/broken.plov", R"({"view_id": "card", "root": "card", "nodes": []} x)");
  // One partial_url has a leading slash and the other has none; both are found under the package
  // directory.
  show(write_package("parts", R"("slot", "mount", "broken", "bare")", R"(,
      {"id": "slot", "type": "flex_container", "children": []},
      {"id": "mount", "type": "button", "data-onclick": "partial:mount",
       "data-onclick-data": {"slot_id": "slot", "partial_url": "/views/partials/card.plov"}},
      {"id": "broken", "type": "button", "data-onclick": "partial:mount",
       "data-onclick-data": {"slot_id": "slot", "partial_url": "views/partials/broken.plov"}},
      {"id": "bare", "type": "button", "data-onclick": "partial:mount"})"));
  ASSERT_TRUE(runner_.state->shown_view);
  const std::uint64_t revision = scene().view_revision;
  // The second round mounts into a slot that is already filled, so it must replace the card and
  // not append another.
  for (int round = 0; round < 2; ++round) {
    auto [printed, frames] = click("mount");
    EXPECT_EQ(printed.find("[partial:mount] failed"), std::string::npos) << printed;
    EXPECT_EQ(frames, 1);
    ASSERT_NE(view_node("slot"), nullptr);
    EXPECT_EQ(view_node("slot")->children, std::vector<std::string>{"card"});
    ASSERT_NE(view_node("card_label"), nullptr);
  }
  // Each mount counts as one revision, even when it puts the same card back.
  EXPECT_EQ(scene().view_revision, revision + 2);
  const ShownView& view = *runner_.state->shown_view;
  // Five nodes of the view (root, slot, mount, broken, bare) and two of the card make 7; a card
  // left behind by the first round would make 9.
  EXPECT_EQ(view.loaded.package.view_documents.at(view.loaded.view_key).nodes.size(), 7u) << "one card";

  base::testing::LogCapture log("morva_scene");
  const std::string broken = click("broken").first;
  EXPECT_NE(broken.find("[partial:mount] failed to load cached partial: failed to parse cached partial view '"),
            std::string::npos)
      << broken;
  // The line keeps to the outer message; the log has the reader's cause and where the text went wrong.
  const std::string where = "trailing characters at line 1 column " +
                            std::to_string(std::string_view(R"({"view_id": "card", "root": "card", "nodes": []} )").size() + 1);
  EXPECT_EQ(broken.find("trailing characters"), std::string::npos) << broken;
  EXPECT_NE(log.text().find(where), std::string::npos) << log.text();
  // The card mounted earlier stays in the slot and the revision does not move, so a failed partial
  // leaves the view as it was.
  EXPECT_EQ(view_node("slot")->children, std::vector<std::string>{"card"});
  EXPECT_EQ(scene().view_revision, revision + 2);
  // This button has no data-onclick-data, so the command has neither a slot nor a URL to work
  // with.
  EXPECT_NE(click("bare").first.find("[partial:mount] missing payload\n"), std::string::npos);
}

TEST_F(RunnerViewClicks, APressOnAScriptActionOrAnInlineHandlerRunsItOnceAtTheNextTick) {
  // The raw string needs its own delimiter because the inline handler contains a parenthesis
  // followed by a quote, which would end a plain one.
  const std::string url = write_package("script", R"("hello", "inline")", R"nodes(,
      {"id": "hello", "type": "button", "data-onclick": "js:app.hello", "attrs": {"html_id": "hello"}},
      {"id": "inline", "type": "button", "attrs": {"html_onclick": "console.info('inline ran')"}})nodes");
  dir_.write("script/MORVA.MANIFEST.json", R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", )"
                                           R"("data": "d.json", "view": "v.json", "logic": "logic/app.js"}})");
  // The action "js:app.hello" is looked up by this name, so the script has to put app on
  // globalThis.
  dir_.write("script/logic/app.js", "globalThis.app = { hello() { console.info('hello from view'); } };");
  show(url);
  ASSERT_TRUE(runner_.state->page_runtime);
  ::testing::internal::CaptureStderr();
  (void)runner_.state->page_runtime->tick();  // the staged module defines app.hello
  // The first tick after the press runs the action; the second is there to show that it does not
  // run again.
  runner_.state->view_pressed(ViewPress{.key = "hello"});
  (void)runner_.state->page_runtime->tick();
  (void)runner_.state->page_runtime->tick();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  const std::size_t first = printed.find("[js:info] hello from view");
  ASSERT_NE(first, std::string::npos) << printed;
  EXPECT_EQ(printed.find("[js:info] hello from view", first + 1), std::string::npos) << printed;
  // A press also goes through the click path, which writes its intent line.
  EXPECT_NE(printed.find("[click] intent='js:app.hello'"), std::string::npos);

  ::testing::internal::CaptureStderr();
  runner_.state->view_pressed(ViewPress{.key = "inline"});
  (void)runner_.state->page_runtime->tick();
  const std::string inline_printed = ::testing::internal::GetCapturedStderr();
  const std::size_t ran = inline_printed.find("[js:info] inline ran");
  ASSERT_NE(ran, std::string::npos) << inline_printed;
  EXPECT_EQ(inline_printed.find("[js:info] inline ran", ran + 1), std::string::npos);
}

TEST_F(RunnerViewClicks, CopiesARepeatMakesJoinTheScriptsRegistryWithTheirHandlersAndRemovedOnesLeave) {
  // "list" repeats its child for each row of state.rows, and the copies are named row__0, row__1
  // and so on. "fewer" is not among the root's children, but click() reaches it by id.
  const std::string url = write_package("rows", R"("more", "list")", R"(,
      {"id": "more", "type": "button", "data-onclick": "state.rows=state.two"},
      {"id": "fewer", "type": "button", "data-onclick": "state.rows=state.one"},
      {"id": "list", "type": "box", "data_for": {"var": "item", "collection": "state.rows"}, "children": ["row"]},
      {"id": "row", "type": "button", "data-onclick": "js:app.pick", "data_bind": "item.name"})");
  dir_.write("rows/MORVA.MANIFEST.json", R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", )"
                                         R"("data": "d.json", "view": "v.json", "logic": "logic/app.js"}})");
  // state.rows and state.one both start at the one-row table and state.two at the two-row table,
  // so the view begins with one copy, "more" makes it two and "fewer" one again.
  dir_.write("rows/d.json", R"({"document_id": "d", "nodes": [
      {"node_id": "ONE1", "kind": "table", "columns": ["name"], "rows": [["a"]]},
      {"node_id": "TWO2", "kind": "table", "columns": ["name"], "rows": [["a"], ["b"]]}],
      "bindings": [{"target": "ONE1", "path": "state.rows"}, {"target": "ONE1", "path": "state.one"},
                   {"target": "TWO2", "path": "state.two"}]})");
  dir_.write("rows/logic/app.js", "globalThis.app = { pick() { console.info('picked'); } };");
  show(url);
  // The cast gives null for a missing runtime or one of another type, and the assertion below
  // stops the test in both cases.
  auto* runtime = dynamic_cast<WebPageRuntime*>(runner_.state->page_runtime.get());
  ASSERT_TRUE(runtime && runtime->dom_bridge);
  // The borrow lasts for one look-up only, so none is held while a click changes the registry.
  const auto registered = [&](const char* id) { return runtime->dom_bridge->page_state.borrow()->registry.get(id) != nullptr; };
  EXPECT_TRUE(registered("row__0"));
  EXPECT_FALSE(registered("row__1"));

  (void)click("more");
  // Checked before any tick: the click itself registers the new copy.
  EXPECT_TRUE(registered("row__1"));
  ::testing::internal::CaptureStderr();
  (void)runtime->tick();
  // The tick before this press runs the module that defines app.pick; the press then shows that
  // the new copy has its handler as well as its entry.
  runner_.state->view_pressed(ViewPress{.key = "row__1"});
  (void)runtime->tick();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[js:info] picked"), std::string::npos);

  (void)click("fewer");
  EXPECT_FALSE(registered("row__1"));
  // Only the surplus copy leaves; the one whose row remains stays registered.
  EXPECT_TRUE(registered("row__0"));
}

}  // namespace
}  // namespace morva::scene
