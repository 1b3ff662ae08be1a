// Drags from other programs through the runner's drop target, over a scripted page in a fake runner: steps from
// one element to another, the page's protected view while the drag moves, its copy decision, the drop with the
// files read by a worker, a drop outside the page; and the window library's own drops of three files.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/page/transfer/outgoing_drag.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-scene/window/input/native_input.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;
using testing::eval;
using testing::runner_showing;

// Two boxes, a above b; every drag event on them is logged with what its DataTransfer shows; b accepts a copy.
constexpr const char* kZones =
    "<!doctype html><body style='margin:0'><div id=a style='width:200px;height:100px'></div>"
    "<div id=b style='width:200px;height:100px'></div><script>"
    "window.__log = [];"
    "function rec(e) { var d = e.dataTransfer; __log.push([e.type, e.target.id, d.getData('text/plain'),"
    "  d.files.length, d.types.join('+')].join(':')); }"
    "['dragenter', 'dragleave', 'dragover', 'drop'].forEach(function (t) {"
    "  document.getElementById('a').addEventListener(t, rec); document.getElementById('b').addEventListener(t, rec); });"
    "document.getElementById('b').addEventListener('dragover', function (e) { e.preventDefault();"
    "  e.dataTransfer.dropEffect = 'copy'; });"
    "document.getElementById('b').addEventListener('drop', function (e) { e.preventDefault();"
    "  var f = e.dataTransfer.files, n = []; for (var i = 0; i < f.length; i++) n.push(f[i].name + '=' + f[i].size);"
    "  window.__names = n.join(','); });"
    "</script></body>";

// The pointer over the page after its first frame, as over a page the window shows.
void pointer_at(FakeRunner& runner, int x, int y) {
  runner.state->handle_about_to_wait();
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = x;
  move.motion.y = y;
  runner.state->page_input_event(move);
}

platform::DragPayload files_and_text(const base::testing::TempDir& dir) {
  platform::DragPayload payload;
  for (const char* name : {"x.txt", "y.txt", "z.txt"}) payload.file_paths.push_back((dir.path() / name).string());
  payload.items = {{"text/plain", "words"}};
  return payload;
}

// Runs the runner's polling until `done` holds or thirty seconds pass.
bool poll_until(FakeRunner& runner, const std::function<bool()>& done) {
  // A deadline, not a count of turns: a loaded machine may take seconds to read the large file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    runner.state->handle_about_to_wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(RunnerExternalDragTest, StepsFromOneElementToAnotherThenADropWithTheFilesReadByAWorker) {
  base::testing::TempDir dir;
  (void)dir.write("x.txt", "1");
  (void)dir.write("y.txt", "22");
  (void)dir.write("z.txt", "333");
  auto runner = runner_showing(kZones);
  ASSERT_NE(runner->state->page_runtime, nullptr);
  pointer_at(*runner, 300, 400);
  RunnerDropTarget target(*runner->state);
  const platform::DragPayload payload = files_and_text(dir);

  EXPECT_EQ(target.drag_over(50, 50, payload, true), platform::DropDecision::Refuse);  // a does not accept
  EXPECT_EQ(target.drag_over(50, 150, payload, true), platform::DropDecision::Copy);
  // While it moves the page sees the types only, "Files" among them.
  EXPECT_EQ(eval(*runner, "__log.join(' ')"),
            "dragenter:a::0:text/plain+Files dragover:a::0:text/plain+Files dragleave:a::0:text/plain+Files "
            "dragenter:b::0:text/plain+Files dragover:b::0:text/plain+Files");

  std::optional<bool> accepted;
  target.dropped(50, 150, payload, [&](bool taken) { accepted = taken; });
  // This target is the test's own, not the runner's: its drops are taken here.
  ASSERT_TRUE(poll_until(*runner, [&] {
    target.deliver_ready_drops();
    return accepted.has_value();
  }));
  EXPECT_TRUE(*accepted);
  EXPECT_EQ(eval(*runner, "__names"), "x.txt=1,y.txt=2,z.txt=3");
  EXPECT_EQ(eval(*runner, "__log[__log.length - 1]"), "drop:b:words:3:text/plain+Files");

  // Outside the page: no target, no drop, and the source is told so.
  eval(*runner, "__log = []");
  EXPECT_EQ(target.drag_over(1000, 50, payload, true), platform::DropDecision::Refuse);
  accepted.reset();
  target.dropped(1000, 50, payload, [&](bool taken) { accepted = taken; });
  ASSERT_TRUE(poll_until(*runner, [&] {
    target.deliver_ready_drops();
    return accepted.has_value();
  }));
  EXPECT_FALSE(*accepted);
  EXPECT_EQ(eval(*runner, "__log.join(' ')"), "");
}

TEST(RunnerExternalDragTest, TwoDropsReadAtOnceEachAnswerTheirOwnSource) {
  // The first drop's large file is read after the second drop's small one: the page still gets them in the order
  // they were made, and each source hears its own drop's outcome (the first taken, the second, outside, refused).
  base::testing::TempDir dir;
  (void)dir.write("large.bin", std::string(std::size_t{48} << 20, 'x'));
  (void)dir.write("small.txt", "1");
  auto runner = runner_showing(kZones);
  ASSERT_NE(runner->state->page_runtime, nullptr);
  pointer_at(*runner, 300, 400);
  RunnerDropTarget target(*runner->state);
  platform::DragPayload large;
  large.file_paths = {(dir.path() / "large.bin").string()};
  platform::DragPayload small;
  small.file_paths = {(dir.path() / "small.txt").string()};
  ASSERT_EQ(target.drag_over(50, 150, large, true), platform::DropDecision::Copy);

  std::optional<bool> first;
  std::optional<bool> second;
  target.dropped(50, 150, large, [&](bool taken) { first = taken; });
  target.dropped(1000, 50, small, [&](bool taken) { second = taken; });
  ASSERT_TRUE(poll_until(*runner, [&] {
    target.deliver_ready_drops();
    return first.has_value() && second.has_value();
  }));
  EXPECT_TRUE(*first);
  EXPECT_FALSE(*second);
  EXPECT_EQ(eval(*runner, "__names"), "large.bin=50331648");
}

SDL_Event drop_event(Uint32 type, const char* text) {
  SDL_Event event{};
  event.type = type;
  event.drop.file = text != nullptr ? SDL_strdup(text) : nullptr;
  return event;
}

TEST(RunnerExternalDragTest, TheWindowLibrarysDropOfThreeFilesIsOneDropOfThreeInHoverOrder) {
  base::testing::TempDir dir;
  for (const char* name : {"c.txt", "a.txt", "b.txt"}) (void)dir.write(name, name);
  auto runner = runner_showing(kZones);
  ASSERT_NE(runner->state->page_runtime, nullptr);
  pointer_at(*runner, 60, 150);
  for (const char* name : {"c.txt", "a.txt", "b.txt"}) {
    runner->state->library_drop_event(drop_event(SDL_DROPFILE, (dir.path() / name).c_str()));
  }
  runner->state->library_drop_event(drop_event(SDL_DROPCOMPLETE, nullptr));
  ASSERT_TRUE(poll_until(*runner, [&] { return eval(*runner, "String(window.__names || '')") != ""; }));
  EXPECT_EQ(eval(*runner, "__names"), "c.txt=5,a.txt=5,b.txt=5");
  EXPECT_EQ(eval(*runner, "String(__log.filter(function (l) { return l.indexOf('drop:') === 0; }).length)"), "1");
}

TEST(OutgoingDragTest, APageDragLeavingTheWindowIsDescribedWithItsFilesDataAndLabel) {
  auto runner = runner_showing(
      "<!doctype html><body style='margin:0'><div id=box draggable=true style='width:100px;height:40px'>Box</div>"
      "<script>document.getElementById('box').addEventListener('dragstart', function (e) {"
      "  ['a', 'b', 'c'].forEach(function (n) { e.dataTransfer.items.add(new File([n + n], n)); });"
      "  e.dataTransfer.setData('x-app/id', '42'); e.dataTransfer.effectAllowed = 'copyMove'; });</script></body>");
  ASSERT_NE(runner->state->page_runtime, nullptr);
  pointer_at(*runner, 10, 10);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.state = SDL_PRESSED;
  press.button.x = 10;
  press.button.y = 10;
  runner->state->page_input_event(press);
  for (int x = 14; x <= 40; x += 4) pointer_at(*runner, x, 12);
  ASSERT_TRUE(runner->state->page->input().drag.session.has_value());
  const morva::base::testing::ShownProgress shown{"web-dnd"};  // the prepared drag's line is progress
  ::testing::internal::CaptureStderr();
  const std::optional<std::string> line =
      prepare_outgoing_native_drag(runner->state->page->input(), "window-exit", {}, {});
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(line.has_value());
  EXPECT_NE(log.find(*line), std::string::npos);
  EXPECT_TRUE(line->starts_with("[web-dnd] Outgoing native drag prepared from window-exit; platform OS session not "
                                "yet started (store=morva-drag-"))
      << *line;
  for (const char* part : {", op=Copy, allowed=Copy|Move, pasteboard=[x-app/id:2], files=3, promiseable_files=3,"
                           " incomplete_files=0, image=none, snapshot=node=", ", label=a + 2 more)"}) {
    EXPECT_NE(line->find(part), std::string::npos) << part << " in " << *line;
  }
}

TEST(OutgoingDragTest, PasteboardEntriesAndLabels) {
  JsNativeDragData data;
  data.items = {{"Text/URI-List", "#c\r\nhttps://a.test/p?q=1\r\n"}, {"text/plain", "  two   words "},
                {"text/html", "<b>x</b>"}, {"", "dropped"}, {"text/uri-list", "not a url"}};
  const std::vector<PasteboardEntry> entries = pasteboard_entries(data);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].type, "public.url");
  EXPECT_EQ(entries[0].data, "https://a.test/p?q=1");
  EXPECT_EQ(entries[1].type, "public.utf8-plain-text");
  EXPECT_EQ(entries[2].type, "public.html");
  EXPECT_EQ(outgoing_drag_label(entries, {}, "source"), "a.test/p?q=1");
  EXPECT_EQ(outgoing_drag_label({entries[1]}, {}, "source"), "two words");
  EXPECT_EQ(outgoing_drag_label({}, {{"dir/one.txt"}}, "source"), "one.txt");
  EXPECT_EQ(outgoing_drag_label({}, {}, std::string(70, 'y')), std::string(61, 'y') + "...");
  EXPECT_EQ(outgoing_drag_label({{"public.url", "https://a.test/"}}, {}, ""), "a.test");
}

}  // namespace
}  // namespace morva::scene
