// The runner's buttons and keys into a page, against a fake runner with a clock of its own: click series, which
// element a release reaches, the context menu, media controls, the flush after a press, and SDL's keys and text.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "morva-scene/input/sdl_web_input.h"
#include "morva-scene/input/web_input.h"
#include "page_input_fixture.h"

namespace morva::scene {
namespace {

using namespace std::chrono_literals;
using testing::node_text;
using testing::RecordingListenerSide;

// Stands in for the runner behind WebInput: ticks really run on the page's input, while media
// actions, trace lines and geometry refreshes are merely recorded for the tests to read.
class FakeRunner final : public WebInputHost {
 public:
  explicit FakeRunner(Page& page) : page_(page) {}
  // Time stands still until a test adds to `clock`, so interval tests don't depend on how fast the
  // machine runs.
  InputClock::time_point now() override { return clock; }
  TickStats run_tick() override {
    // The tick delivers the page's queued input to `side`, which is how a press made by a test
    // ends up in `side.events`.
    TickStats stats = page_.input().tick(side);
    // The mutations the tick left behind are taken and dropped, and the dirty state is cleared, so
    // the next tick starts without leftovers from this one.
    [[maybe_unused]] const web::MutationBatch committed = page_.dirty().borrow_mut()->take_batch();
    page_.dirty().borrow_mut()->clear();
    return stats;
  }
  bool run_media_control(const std::string& target, const MediaControlAction& action) override {
    media.push_back(target + " " + media_control_name(action));
    return true;
  }
  // Counts the request without rebuilding anything. A test whose layout changes, as when a
  // select's list opens, has to call `rebuild()` itself before it aims at the new boxes.
  void refresh_hit_geometry() override { ++refreshes; }
  void request_frame() override {}
  void reset_caret_blink() override {}
  // Must stay true: `traced()` counts flushes and media actions from the trace lines.
  bool trace_enabled() override { return true; }
  void trace(std::string_view line) override { traces.emplace_back(line); }
  std::string flush_probes(std::string_view) override { return "listeners=none"; }

  // How many trace lines begin with `prefix`.
  [[nodiscard]] std::size_t traced(std::string_view prefix) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(traces, [&](const std::string& line) { return line.starts_with(prefix); }));
  }

  InputClock::time_point clock{};
  RecordingListenerSide side;
  std::vector<std::string> media;
  std::vector<std::string> traces;
  int refreshes = 0;

 private:
  Page& page_;
};

// A window showing `html` with the page viewport at the window's corner, scale 1.
class WebInputTest : public ::testing::Test {
 protected:
  // Replaces page, runner and input together, so a loop that loads per case starts with a zero
  // clock, no recorded events and no click series carried over.
  void load(const std::string& html) {
    page_ = testing::page_from_html(html);
    runner_ = std::make_unique<FakeRunner>(*page_);
    input_ = std::make_unique<WebInput>(*runner_);
    rebuild();
  }
  // Hit testing reads `geometry_`, a snapshot of the document and its paint. It goes stale when
  // either changes and is not renewed by a tick.
  void rebuild() { geometry_.rebuild(*page_->document().borrow(), *page_->paint().borrow(), {}); }
  WebInputFrame frame() {
    // With the viewport at (0,0), scale 1 and no scroll, window coordinates equal page
    // coordinates, so tests can use CSS pixel positions directly.
    return {.page = page_.get(), .viewport = {0, 0, 800, 600}, .scale_factor = 1, .scroll = {}, .geometry = &geometry_};
  }
  void press(float x, float y, WindowButton button = WindowButton::Left) {
    // The cursor is moved first because `mouse_input` takes no position of its own.
    input_->set_cursor_position(frame(), x, y);
    input_->mouse_input(frame(), true, button);
  }
  void release(float x, float y, WindowButton button = WindowButton::Left) {
    input_->set_cursor_position(frame(), x, y);
    input_->mouse_input(frame(), false, button);
  }
  void click_at(float x, float y) {
    press(x, y);
    release(x, y);
  }
  std::vector<std::string> delivered() { return runner_->side.type_targets(); }
  std::string id(const char* name) { return node_text(*page_, name); }

  // The order matters on destruction: members go in reverse, so the input goes before the runner
  // it was given, and the runner before the page it refers to.
  std::unique_ptr<Page> page_;
  std::unique_ptr<FakeRunner> runner_;
  std::unique_ptr<WebInput> input_;
  PageGeometry geometry_;
};

// A covers x 0-200, y 0-100 and B covers x 150-350, y 50-150. They overlap in x 150-200, y 50-100,
// where the positioned B lies on top.
constexpr const char* kTwoBoxes =
    "<body style='margin:0'><div id=a style='width:200px;height:100px'></div>"
    "<div id=b style='position:absolute;left:150px;top:50px;width:200px;height:100px'></div></body>";

TEST_F(WebInputTest, TwoPressesStrictlyWithinTheIntervalMakeADoubleClick) {
  // The two gaps sit on either side of the limit: 499 ms still joins the series, while exactly 500
  // ms starts a new one.
  for (const auto gap : {499ms, 500ms}) {
    load(kTwoBoxes);
    click_at(10, 10);
    runner_->clock += gap;
    // Drops the first click's records, so the list compared below holds the second click alone.
    runner_->side.events.clear();
    click_at(10, 10);
    const std::string a = id("a");
    std::vector<std::string> expected = {"pointerdown@" + a, "mousedown@" + a, "pointerup@" + a, "mouseup@" + a,
                                         "click@" + a};
    // The dblclick comes after the second click's own events; it replaces none of them.
    if (gap == 499ms) expected.push_back("dblclick@" + a);
    EXPECT_EQ(delivered(), expected) << gap.count() << " ms";
    EXPECT_EQ(input_->click_count, gap == 499ms ? 2u : 1u);
  }
}

TEST_F(WebInputTest, QuickPressesApartAreSingleClicksAndNearOnesADoubleClick) {
  // Two to-do items clicked one after the other are two single clicks: no dblclick, and no word selection.
  const std::pair<float, bool> cases[] = {{5, true}, {6, false}, {40, false}};
  // Distance is tested with the time held at 100 ms, well inside the interval. Moving 5 px keeps
  // the series; 6 px breaks it, although both points are still on A.
  for (const auto& [apart, doubled] : cases) {
    load(kTwoBoxes);
    click_at(10, 10);
    runner_->clock += 100ms;
    runner_->side.events.clear();
    click_at(10 + apart, 10);
    EXPECT_EQ(input_->click_count, doubled ? 2u : 1u) << apart;
    EXPECT_EQ(delivered().back(), (doubled ? "dblclick@" : "click@") + id("a")) << apart;
  }
}

TEST_F(WebInputTest, AReleaseInsideThePressedBoxStaysWithItAndOneOutsideReachesWhatIsThereWithoutAClick) {
  load(kTwoBoxes);
  press(10, 10);
  release(160, 60);  // B is on top here, but the point is still inside A
  EXPECT_EQ(runner_->side.events.back().event_type, "click");
  EXPECT_EQ(runner_->side.events.back().target, id("a"));

  runner_->side.events.clear();
  // The button goes down on A again, but this time the release point is beyond A's right edge at
  // 200 and its bottom edge at 100.
  press(10, 10);
  release(300, 120);  // on B, outside A
  // Pointerup and mouseup go to B, the element under the pointer. The press and release have
  // different targets, so neither a click nor a dblclick follows.
  EXPECT_EQ(delivered(), (std::vector<std::string>{"pointerdown@" + id("a"), "mousedown@" + id("a"),
                                                   "pointerup@" + id("b"), "mouseup@" + id("b")}));
}

TEST_F(WebInputTest, AReleaseOnNothingGoesToThePressedElementAtItsOrigin) {
  // Both html and body are held to 100 px, so y=500 is inside the 600 px viewport but below every
  // box. Without the html height there could be something to hit there.
  load("<body style='margin:0;height:100px'><div id=a style='height:50px'></div></body>"
       "<style>html{height:100px}</style>");
  press(10, 10);
  release(10, 500);
  EXPECT_EQ(runner_->traced("pointerup source=capture-release"), 1u);
  const js::DomEventRecord& up = runner_->side.events.back();
  EXPECT_EQ(up.event_type, "mouseup");
  EXPECT_EQ(up.target, id("a"));
  // The pointer has no position within an element it missed, so the offsets are expected to be
  // zero and not 10 and 500.
  EXPECT_EQ(up.offset_x, 0.0f);
  EXPECT_EQ(up.offset_y, 0.0f);
}

TEST_F(WebInputTest, ARightPressQueuesPointerdownMousedownAndTheContextMenu) {
  load(kTwoBoxes);
  press(10, 10, WindowButton::Right);
  const std::string a = id("a");
  // The context menu is expected from the press itself, before any release.
  EXPECT_EQ(delivered(), (std::vector<std::string>{"pointerdown@" + a, "mousedown@" + a, "contextmenu@" + a}));
  EXPECT_EQ(runner_->side.events.back().button, 2);
  release(10, 10, WindowButton::Right);
  EXPECT_EQ(runner_->side.events.back().event_type, "mouseup");  // the right button makes no click
}

TEST_F(WebInputTest, EachPressFlushesThePageOnce) {
  load(kTwoBoxes);
  click_at(10, 10);
  click_at(20, 20);
  // Two clicks give two presses and two releases, hence two flush lines for each reason. A second
  // flush per press would make the first count 4.
  EXPECT_EQ(runner_->traced("flush reason=pointerdown-hit-list"), 2u);
  EXPECT_EQ(runner_->traced("flush reason=pointerup"), 2u);
}

TEST_F(WebInputTest, APressOnAVideosPlayButtonPlaysIt) {
  load("<body style='margin:0'><video id=v controls style='display:block;width:300px;height:200px'></video></body>");
  // The control bar takes the bottom 46 px of the 200 px video, y 154 to 200, so y=177 is its
  // middle line.
  press(28, 177);
  ASSERT_EQ(runner_->media, (std::vector<std::string>{id("v") + " Play"}));
  EXPECT_EQ(runner_->traced("media-control action=Play"), 1u);
  EXPECT_TRUE(runner_->side.events.empty());  // the controls took the press
}

TEST_F(WebInputTest, APressOpensASelectsListWhichStaysOpenUntilAClickOnARowChoosesIt) {
  load("<body style='margin:0'><select id=s style='display:block;width:120px;height:20px'>"
       "<option value=a>A<option value=b>B<option value=c>C</select></body>");
  const web::NodeId select = testing::node_id(*page_, "s");
  // Looks the state up afresh on every call and returns a copy, so no borrow of the form controls
  // outlives the call while clicks change them.
  const auto state = [&] { return *page_->form_controls().borrow()->get(select); };
  click_at(10, 10);
  EXPECT_EQ(runner_->refreshes, 1);  // the press opened the list
  EXPECT_TRUE(state().popup_open);
  // The open list's rows must be in the geometry before the next click can be tested against them.
  rebuild();
  click_at(10, 10);  // on the control again: still open
  EXPECT_TRUE(state().popup_open);
  rebuild();
  // Measured from the top: 20 px of control, 24 px of first row, then 12 px to the middle of the
  // second, giving y=56.
  click_at(10, 20 + 24 + 12);  // the second row
  EXPECT_FALSE(state().popup_open);
  EXPECT_EQ(state().value, "b");
  const std::vector<std::string> types = runner_->side.types();
  // Just the tail is compared, since the earlier clicks left their pointer and mouse events in the
  // same record.
  EXPECT_EQ(std::vector<std::string>(types.end() - 2, types.end()), (std::vector<std::string>{"input", "change"}));
}

TEST(MediaControlsTest, TheBarsButtonsAndSeekBarSitWhereTheControlsDrawThem) {
  using Kind = MediaControlAction::Kind;
  // For a 300 px wide bar, Play answers 28 px from the left edge and mute, at 272, the same
  // distance from the right.
  EXPECT_EQ(media_control_at(true, 300, 200, {28, 177})->kind, Kind::Play);
  EXPECT_EQ(media_control_at(true, 300, 200, {28, 150}), std::nullopt);  // above the 46-px bar
  EXPECT_EQ(media_control_at(true, 300, 200, {66, 177})->kind, Kind::Pause);
  EXPECT_EQ(media_control_at(true, 300, 200, {272, 177})->kind, Kind::ToggleMute);
  EXPECT_EQ(media_control_at(false, 150, 40, {134, 20}), std::nullopt);  // no mute button below 180 px
  const std::optional<MediaControlAction> seek = media_control_at(true, 400, 200, {207, 177});
  ASSERT_TRUE(seek);
  EXPECT_EQ(seek->kind, Kind::Seek);
  // The fraction runs along the seek track, not the whole element: its half lies at x=207, while
  // the 400 px element's middle is 200.
  EXPECT_FLOAT_EQ(seek->fraction, 0.5f);
  EXPECT_EQ(media_control_at(true, 100, 46, {80, 23}), std::nullopt);  // between buttons, no room for a seek track
}

// ---- Keys and text from SDL ----

class SdlKeysTest : public WebInputTest {
 protected:
  // SDL's event queue needs the events subsystem. A failed assertion here keeps the test body from
  // running, though gtest still calls TearDown.
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }

  // Just the scancode is filled in; the keysym's `sym` stays zero. The character a keydown reports
  // must therefore come from the text event queued behind it.
  static SDL_Event key_event(Uint32 type, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    return event;
  }
  static SDL_Event text_event(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The text is copied into the event's fixed array, cut to fit and always terminated.
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    return event;
  }
  // Hands SDL's queued events to the page's input, as the event loop would.
  void pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) handle_sdl_web_input(event, *input_, frame());
  }
  std::string value(const char* name) {
    return std::string(page_->form_controls().borrow()->value(testing::node_id(*page_, name)).value_or(""));
  }
};

TEST_F(SdlKeysTest, AKeyPressTakesTheTextBehindItSoAPreventedKeydownTypesNothing) {
  load("<body style='margin:0'><input id=t style='display:block;width:200px;height:30px'></body>");
  click_at(10, 10);
  ASSERT_EQ(page_->input().focus.borrow()->focused, testing::node_id(*page_, "t"));
  // The listener looks at the newest record, which is the keydown being delivered, and prevents it
  // for "x" alone.
  runner_->side.add(id("t"), "keydown", ListenerStore::Script, false, "no-x", [](RecordingListenerSide& side) {
    if (side.events.back().key == "x") side.prevent();
  });
  // The first pair is spelled out because the list's element type is deduced from it; the braced
  // ones after it convert to that type.
  for (const auto& [scancode, text] : {std::pair{SDL_SCANCODE_H, "h"}, {SDL_SCANCODE_X, "x"}, {SDL_SCANCODE_I, "i"}}) {
    SDL_Event down = key_event(SDL_KEYDOWN, scancode);
    SDL_Event typed = text_event(text);
    SDL_PushEvent(&down);
    SDL_PushEvent(&typed);
  }
  SDL_Event committed = text_event("\xC3\xA9");  // an input method's commit, behind no key
  SDL_PushEvent(&committed);
  // Everything is queued before pumping, so when a key is handled its text is already waiting
  // right behind it.
  pump();
  // The "x" is missing because its text went with the prevented keydown. The committed text,
  // belonging to no key, still arrives.
  EXPECT_EQ(value("t"), "hi\xC3\xA9");
  std::vector<std::string> keys;
  for (const auto& record : runner_->side.events) {
    if (record.event_type == "keydown") keys.push_back(record.key + "/" + record.code);
  }
  // The prevented key is still delivered as a keydown, while the commit adds none: three records
  // for four texts.
  EXPECT_EQ(keys, (std::vector<std::string>{"h/KeyH", "x/KeyX", "i/KeyI"}));
}

TEST_F(SdlKeysTest, ScancodesNameThePhysicalKeys) {
  const std::pair<SDL_Scancode, const char*> cases[] = {
      {SDL_SCANCODE_A, "KeyA"},        {SDL_SCANCODE_1, "Digit1"},    {SDL_SCANCODE_0, "Digit0"},
      {SDL_SCANCODE_F5, "F5"},         {SDL_SCANCODE_KP_0, "Numpad0"}, {SDL_SCANCODE_LGUI, "MetaLeft"},
      {SDL_SCANCODE_RETURN, "Enter"},  {SDL_SCANCODE_UNKNOWN, ""},
  };
  // A scancode without a name gives an empty string, not a placeholder.
  for (const auto& [scancode, code] : cases) EXPECT_EQ(ui_events_code(scancode), code) << scancode;
}

}  // namespace
}  // namespace morva::scene
