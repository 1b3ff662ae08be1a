// The runner's pure rules: frame pacing, the user-interface scale, diagnostic switches, the loop's sleep choice,
// the caret and smooth-scroll schedules, snapshot and budget settings, the first document and the window's
// initial size and position.
#include <gtest/gtest.h>

#include <cmath>

#include "morva-base/env.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-scene/window/loop/diagnostic_switches.h"
#include "morva-scene/window/startup/first_document.h"
#include "morva-scene/window/loop/frame_pacing.h"
#include "morva-scene/window/startup/gpu_policy.h"
#include "morva-scene/window/runner/page_load_timing.h"
#include "morva-scene/window/runner/page_loads.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-scene/window/snapshots/snapshot.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "platform/theme/system_theme.h"

namespace morva::scene {
namespace {

using namespace std::chrono_literals;
using Opt = std::optional<std::string_view>;

// Rates are in thousandths of a hertz, so the interval is 10^12 / rate in nanoseconds, rounded
// down: 10^12 / 60000 = 16,666,666.67 gives 16,666,666.
TEST(FramePacingTest, FrameIntervalIsIntegerDivisionOfTheRate) {
  const std::pair<uint32_t, int64_t> cases[] = {{60000, 16'666'666}, {144000, 6'944'444}, {59940, 16'683'350}};
  for (auto [rate, ns] : cases) EXPECT_EQ(frame_interval_ns(rate).count(), ns) << rate;

  const Instant now = Clock::now();
  EXPECT_EQ(next_frame_deadline(60000, now - 10s, now), now) << "a late frame is drawn at once, not caught up";
  EXPECT_EQ(next_frame_deadline(60000, now, now), now + 16'666'666ns);
  // The deadline itself counts as passed: one nanosecond before the full interval is too early,
  // the exact interval is enough.
  EXPECT_FALSE(frame_deadline_passed(60000, now, now + 16'666'665ns));
  EXPECT_TRUE(frame_deadline_passed(60000, now, now + 16'666'666ns));
}

// A value outside the accepted range falls back to 1 and is not clamped: 0.4 gives 1.0, not 0.5.
// Surrounding spaces, a plus sign and an exponent are accepted, while "nan" and "inf" are refused.
TEST(FramePacingTest, UiScaleStrings) {
  const std::pair<Opt, float> cases[] = {
      {std::nullopt, 1.0f}, {"0.5", 0.5f}, {"0.8", 0.8f}, {"1.25", 1.0f}, {"0.4", 1.0f},
      {" 0.75 ", 0.75f},    {"3/4", 1.0f}, {"nan", 1.0f}, {"inf", 1.0f},  {"", 1.0f},
      {"+0.6", 0.6f},       {"abc", 1.0f}, {"-1", 1.0f},  {"6e-1", 0.6f},
  };
  for (auto [text, scale] : cases) EXPECT_EQ(ui_scale_from(text), scale) << text.value_or("(unset)");
}

// The four rules differ at the edges. `OneOrTrue` ignores case but not spaces. `NotFalsy` compares
// the whole text, so "00" is on, while an empty value is off. `AnyValue` and `SetAtAll` both take
// an empty value.
TEST(DiagnosticSwitchTest, EachRuleDecidesOnItsOwnValues) {
  struct Case {
    SwitchRule rule;
    // No value stands for an unset variable. The byte `\xff` is not valid UTF-8: `AnyValue` treats
    // it as off, `SetAtAll` as on.
    Opt value;
    bool on;
  };
  const Case cases[] = {
      // MORVA_DEBUG_OUTLINES
      {SwitchRule::OneOrTrue, "TRUE", true}, {SwitchRule::OneOrTrue, "yes", false},
      {SwitchRule::OneOrTrue, "1", true}, {SwitchRule::OneOrTrue, " 1", false},
      // MORVA_FOCUS_TRACE and MORVA_WEB_INPUT_TRACE
      {SwitchRule::NotFalsy, "False", false}, {SwitchRule::NotFalsy, "00", true},
      {SwitchRule::NotFalsy, "", false}, {SwitchRule::NotFalsy, std::nullopt, false},
      // MORVA_WEB_RESOURCE_TIMING, MORVA_WEB_RUNTIME_TIMING, MORVA_FRAME_TIMING
      {SwitchRule::AnyValue, "", true}, {SwitchRule::AnyValue, "0", true},
      {SwitchRule::AnyValue, "\xff", false}, {SwitchRule::AnyValue, std::nullopt, false},
      // MORVA_WEB_DISPATCH_TRACE
      {SwitchRule::SetAtAll, "\xff", true}, {SwitchRule::SetAtAll, "", true},
      {SwitchRule::SetAtAll, std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(switch_is_on(c.rule, c.value), c.on)
        << static_cast<int>(c.rule) << " with " << (c.value ? std::string(*c.value) : "(unset)");
  }
}

TEST(DiagnosticSwitchTest, ASwitchIsReadOnce) {
  // Has to come before the first question: that answer is kept for the rest of the process. The
  // test therefore relies on nothing earlier having asked with the variable set.
  base::env_unset("MORVA_FRAME_TIMING");
  EXPECT_FALSE(frame_timing_switch_enabled());
  base::env_set("MORVA_FRAME_TIMING", "1");
  EXPECT_FALSE(frame_timing_switch_enabled()) << "a change after the first use has no effect";
  base::env_unset("MORVA_FRAME_TIMING");
}

TEST(LoopSleepTest, EarliestDeadlineWinsAndTiesGoToTheEarlierKind) {
  const Instant now = Clock::now();
  // With no candidate the plan has no kind, which the caller must check before using it.
  SleepCandidates none;
  EXPECT_FALSE(plan_loop_sleep(none, now).kind) << "nothing pending: wait for the next event";

  SleepCandidates tie;
  // The frame is entered before the caret, so the expected caret shows that the order of the kinds
  // settles a tie, not the order of the `set` calls.
  tie.set(DeadlineKind::Frame, now + 5ms);
  tie.set(DeadlineKind::Caret, now + 5ms);
  tie.set(DeadlineKind::Tick, now + 9ms);
  const SleepPlan plan = plan_loop_sleep(tie, now);
  EXPECT_EQ(plan.kind, DeadlineKind::Caret) << "caret and frame at the same instant count as caret";
  EXPECT_FALSE(plan.past);

  SleepCandidates late;
  late.set(DeadlineKind::Timer, now + 1ms);
  // A deadline equal to `now` already counts as past, so the loop need not sleep for it.
  late.set(DeadlineKind::Frame, now);
  const SleepPlan past = plan_loop_sleep(late, now);
  EXPECT_EQ(past.kind, DeadlineKind::Frame);
  EXPECT_TRUE(past.past);
}

// `advance` returns whether the caret needs repainting. Gaining focus starts the blinking with the
// caret visible, each due toggle flips it, and losing focus stops the blinking with the caret
// shown.
TEST(CaretBlinkTest, ALatePassTogglesOncePerStep) {
  const Instant t = Clock::now();
  CaretBlink caret;
  EXPECT_FALSE(caret.advance(t, false)) << "no focus and already visible: nothing to repaint";
  EXPECT_TRUE(caret.advance(t, true));
  EXPECT_TRUE(caret.active);
  EXPECT_TRUE(caret.visible);
  const Instant due = caret.next_toggle;
  EXPECT_FALSE(caret.advance(due - 1ms, true));
  // 1.2 s after the toggle was due: toggles at +0, +0.53 and +1.06 s.
  EXPECT_TRUE(caret.advance(due + 1200ms, true));
  EXPECT_FALSE(caret.visible) << "three toggles from visible";
  // The schedule keeps its 530 ms grid instead of restarting from the late pass: after toggles at
  // 0, 530 and 1060 ms the next is due at 1590 ms, and 1590 - 1200 = 390.
  EXPECT_EQ(caret.next_toggle - (due + 1200ms), 390ms);
  EXPECT_TRUE(caret.advance(due + 1300ms, false)) << "losing focus shows the caret again";
  EXPECT_TRUE(caret.visible);
  EXPECT_FALSE(caret.active);
}

TEST(SmoothScrollTest, StepsTowardsTheTargetAndSnapsWhenClose) {
  SmoothScroll scroll;
  scroll.target_y = 1000;
  scroll.animating = true;
  EXPECT_TRUE(scroll.advance(0.016f));
  // The remaining distance shrinks by exp(-14 * dt) in a step. With dt = 0.016 the exponent is
  // -0.224, which leaves about 799 of 1000 px and moves about 201.
  EXPECT_NEAR(scroll.y, 1000 * (1 - std::exp(-0.224)), 0.01) << "about 20 % of the way";
  EXPECT_NEAR(scroll.y / 1000, 0.2, 0.005);

  // A long frame moves no further than a 60 Hz one.
  for (const float dt : {1.0f / 60.0f, 0.5f}) {
    SmoothScroll step;
    step.target_y = 100;
    step.animating = true;
    EXPECT_TRUE(step.advance(dt));
    // The step time is capped at 1/60 s, so half a second also gives 100 * (1 - exp(-14 / 60)),
    // about 20.8 px, and a stall does not make the page jump.
    EXPECT_NEAR(step.y, 100 * (1 - std::exp(-14.0 / 60.0)), 0.01) << "dt " << dt;
  }

  // The two axes are judged separately: 0.4 px in y is close enough to stop, but 0.6 px in x is
  // not, and one such axis keeps the whole scroll going.
  SmoothScroll near;
  near.x = 0.6f;
  near.y = 0.4f;
  near.animating = true;
  EXPECT_TRUE(near.advance(0.016f)) << "0.6 px left in x keeps it animating";
  SmoothScroll snap;
  snap.x = 0.4f;
  snap.y = 0.4f;
  snap.animating = true;
  // Both axes are within the limit, so the position lands exactly on the target and false says
  // that no further step is needed.
  EXPECT_FALSE(snap.advance(0.016f));
  EXPECT_FALSE(snap.animating);
  EXPECT_EQ(snap.x, 0.0f);

  SmoothScroll fast;
  for (int i = 0; i < 200; ++i) {
    // Moves the position by 96 px before each step, a speed of 6000 px per second, which is fast
    // enough to drive the overscan to its cap.
    fast.y += 6000 * 0.016f;
    fast.advance(0.016f);
  }
  EXPECT_FLOAT_EQ(fast.overscan, 400.0f) << "capped at 400 px";
}

TEST(SnapshotSettingsTest, DelayAndBudgetTexts) {
  // The delay is at least 1: "0", an empty text and a text that is no number all give the same
  // value as an unset variable.
  const std::pair<Opt, uint32_t> delays[] = {{std::nullopt, 1}, {"0", 1}, {"3", 3}, {"x", 1}, {"", 1}};
  for (auto [text, delay] : delays) EXPECT_EQ(snapshot_delay_from(text), delay) << text.value_or("(unset)");

  // A budget outside 512 to 1024 MiB falls back to 512 and is not cut to the nearer bound: "2048"
  // gives 512, not 1024. Spaces around the number are ignored.
  const std::pair<Opt, uint64_t> budgets[] = {{std::nullopt, 512}, {" 768 ", 768}, {"2048", 512}, {"512", 512},
                                              {"1024", 1024},      {"511", 512},    {"abc", 512},  {"-600", 512}};
  for (auto [text, mib] : budgets) EXPECT_EQ(document_memory_budget_mib(text), mib) << text.value_or("(unset)");
}

TEST(SnapshotSettingsTest, OnlyPngIsWritten) {
  // The image itself is well formed, one pixel with its four channel bytes, so the refusal can
  // only come from the file name's ending, which the error has to mention.
  RgbaImage image{1, 1, {1, 2, 3, 255}};
  auto refused = write_image_file("/tmp/morva-snapshot-test.txt", image);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().render().find(".txt"), std::string::npos);
}

TEST(GpuReportTest, VendorTexts) {
  // Two ids share "amd", and an id without a name gives an empty text, not a placeholder.
  const std::pair<uint32_t, const char*> cases[] = {{0x1002, "amd"},   {0x1022, "amd"},   {0x10DE, "nvidia"},
                                                    {0x8086, "intel"}, {0x5143, "qualcomm"}, {0x1AE0, ""}};
  for (auto [id, text] : cases) EXPECT_EQ(gpu_vendor_text(id), text) << id;
}

TEST(FirstDocumentTest, CommandLineTable) {
  using Args = std::vector<std::string>;
  // Each row pairs the arguments with the expected URL and path. The last `--url` wins but the
  // first plain argument is the path, so `a b --url u1 --url u2` gives `u2` and `a`. A leading
  // `snapshot` or `zuno` yields neither, whatever follows.
  const std::pair<Args, CommandLinePackage> cases[] = {
      {{"--url", "bad", "pkgdir"}, {"bad", "pkgdir"}},
      {{"--", "-x"}, {std::nullopt, "-x"}},
      {{"snapshot", "--url", "u", "p"}, {}},
      {{"zuno", "p"}, {}},
      {{"a", "b", "--url", "u1", "--url", "u2"}, {"u2", "a"}},
      {{"--flag", "p", "--", "q"}, {std::nullopt, "q"}},  // "--" names the path whatever came before
  };
  for (const auto& [args, expected] : cases) {
    const auto found = command_line_package(args);
    EXPECT_EQ(found, expected) << ::testing::PrintToString(args);
  }
}

TEST(FirstDocumentTest, AFailedUrlSkipsThePathAndFallsBackToTheConfiguration) {
  const morva::base::testing::ShownProgress shown{"startup"};
  std::vector<std::string> tried;
  // Covers the three outcomes a source can have: true for a loaded package, false for a place
  // without a view package, and an error. `tried` records the order of the attempts.
  auto loader = [&](const std::string& source) -> base::Result<bool> {
    tried.push_back(source);
    if (source == "good-config") return true;
    if (source == "html-app" || source == "empty-config") return false;
    return base::fail("no manifest");
  };
  ::testing::internal::CaptureStderr();
  const FirstDocument first = choose_first_document({"bad", "pkgdir"}, std::string("good-config"), loader);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(tried, (std::vector<std::string>{"bad", "good-config"})) << "the path is not tried";
  EXPECT_EQ(first.kind, FirstDocumentKind::LoadedPackage);
  // The reason and the fallback notice are matched as one text, so the notice has to follow the
  // failure directly.
  EXPECT_NE(err.find("✗ Failed to load package from CLI URL 'bad': no manifest\nFalling back to config or default...\n"),
            std::string::npos)
      << err;

  ::testing::internal::CaptureStderr();
  // With no URL given the path is tried. Its error is reported and, as no configuration is set
  // either, the blank document is left.
  const FirstDocument blank = choose_first_document({std::nullopt, "pkgdir"}, std::nullopt, loader);
  const std::string blank_err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(blank.kind, FirstDocumentKind::BlankHostDocument);
  EXPECT_NE(blank_err.find("✗ Failed to load package from CLI argument 'pkgdir': no manifest"), std::string::npos);
  EXPECT_NE(blank_err.find("Loading blank host document..."), std::string::npos);

  // An HTML app's folder holds no view package: nothing is said about it. A configured package must be there.
  ::testing::internal::CaptureStderr();
  const FirstDocument html_app = choose_first_document({std::nullopt, "html-app"}, std::nullopt, loader);
  const std::string quiet = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(html_app.kind, FirstDocumentKind::BlankHostDocument);
  EXPECT_EQ(quiet.find("Failed"), std::string::npos) << quiet;
  ::testing::internal::CaptureStderr();
  (void)choose_first_document({}, std::string("empty-config"), loader);
  const std::string config_err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(config_err.find("✗ Failed to load package from config 'empty-config': no view package there"),
            std::string::npos)
      << config_err;
}

// The folder's content decides: an `index.html` alone is not enough, and a missing folder gives
// false. The manifest is found under this mixed-case name.
TEST(FirstDocumentTest, OnlyAFolderWithAManifestNamesAViewPackage) {
  const base::testing::TempDir dir;
  dir.write("views/MORVA.MANIFEST.json", "{}");
  dir.write("app/index.html", "<p>hi</p>");
  EXPECT_TRUE(names_view_package((dir.path() / "views").string()));
  // The same folder written as a `file:` URL must give the same answer as its plain path.
  EXPECT_TRUE(names_view_package(base::Url::from_file_path((dir.path() / "views").string())->href()));
  EXPECT_FALSE(names_view_package((dir.path() / "app").string()));
  EXPECT_FALSE(names_view_package((dir.path() / "missing").string()));
}

TEST(StartupChoiceTest, StartUrlAndInitialWindow) {
  // The arguments are in order of precedence. A blank text counts as not given, so the choice
  // passes on to the third one, which is returned without its spaces.
  EXPECT_EQ(choose_start_url(std::nullopt, std::string("  "), std::string(" https://a/ ")), "https://a/");
  EXPECT_EQ(choose_start_url(std::string("file:///x"), std::string("https://b/"), std::nullopt), "file:///x");
  EXPECT_FALSE(choose_start_url(std::nullopt, std::nullopt, std::string("")).has_value());

  WindowPreferences saved;
  saved.size_present = true;
  saved.width = 900;
  saved.height = 700;
  saved.position_present = true;
  saved.x = 10;
  saved.y = 20;
  saved.maximized = true;
  // A size from the environment replaces the saved window as a whole: neither the saved position
  // nor the maximized state comes along with it.
  const InitialWindow from_env = initial_window(WindowSize{800, 600}, saved);
  EXPECT_EQ(from_env.size.width, 800);
  EXPECT_FALSE(from_env.maximized);
  EXPECT_FALSE(from_env.position) << "a size from the environment never applies the saved position";
  const InitialWindow from_saved = initial_window(std::nullopt, saved);
  EXPECT_EQ(from_saved.size.width, 900);
  EXPECT_TRUE(from_saved.maximized);
  EXPECT_EQ(from_saved.position, (std::pair{10, 20}));
  saved.size_present = false;  // a width row with a NULL height
  // Without a complete saved size both defaults apply; the 900 still stored in `width` must not be
  // mixed with a default height.
  EXPECT_EQ(initial_window(std::nullopt, saved).size.width, 1280);
  EXPECT_EQ(initial_window(std::nullopt, saved).size.height, 720);
}

TEST(StartupChoiceTest, SavedPositionNeedsSixtyFourPixelsOfOverlap) {
  const std::vector<MonitorRect> monitor{{0, 0, 1920, 1080, 1.0}};
  // The window's left edge 63 px before the monitor's right edge: 63 px of overlap.
  EXPECT_FALSE(saved_position_visible(1920 - 63, 100, 800, 600, monitor));
  // The left edge is at 1856, so 1920 - 1856 = 64 px of the window lie on the monitor, which is
  // just enough.
  EXPECT_TRUE(saved_position_visible(1920 - 64, 100, 800, 600, monitor));
  // The height needs the same overlap: here only 1080 - 1017 = 63 px show, although the window is
  // well inside the monitor sideways.
  EXPECT_FALSE(saved_position_visible(100, 1080 - 63, 800, 600, monitor));
  EXPECT_TRUE(saved_position_visible(5000, 5000, 800, 600, {})) << "no monitor listed: applied";
  // The first monitor is 3840 / 2 = 1920 logical pixels wide, so the limits match the unscaled
  // case. The second has scale 0: dividing by it would give an endless rectangle that overlaps any
  // window, and the last check would then be true.
  const std::vector<MonitorRect> scaled{{0, 0, 3840, 2160, 2.0}, {0, 0, 100, 100, 0.0}};
  EXPECT_TRUE(saved_position_visible(1920 - 64, 0, 800, 600, scaled)) << "monitor rectangles in logical pixels";
  EXPECT_FALSE(saved_position_visible(1920 - 63, 0, 800, 600, scaled));
}

TEST(PageLoadTimingTest, PhasesAndRestamp) {
  // The start stamp is shared by the whole process, so one left by an earlier test would make the
  // next line print.
  clear_page_load_start();
  ::testing::internal::CaptureStderr();
  log_page_load_phase("before any load");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const Instant t = Clock::now();
  mark_page_load_start_at(t);
  mark_page_load_start_at(t + 500ms);
  EXPECT_NEAR(*page_load_seconds_at(t + 600ms), 0.6, 1e-9) << "a load 0.5 s later keeps the first stamp";
  // This comes 1.6 s after the stamp that was kept, so the load counts as a new one and times are
  // measured from here: 1700 - 1600 = 100 ms.
  mark_page_load_start_at(t + 1600ms);
  EXPECT_NEAR(*page_load_seconds_at(t + 1700ms), 0.1, 1e-9) << "1.6 s later restamps";
  clear_page_load_start();
  EXPECT_FALSE(page_load_seconds_at(t).has_value());
}

// The URL is lower-cased and each run of other characters becomes one underscore, with none left
// at the ends: `://` turns into a single `_`. A hyphen stays, and the two bytes of the accented
// letter give one underscore. If nothing is left, the name is `unknown-page`.
TEST(PageLoadTimingTest, SnapshotFolderNames) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"HTTPS://Example.com/a b?x=1", "https_example_com_a_b_x_1"},
      {"file:///srv/app/", "file_srv_app"},
      {"///", "unknown-page"},
      {std::nullopt, "unknown-page"},
      {"  ", "unknown-page"},
      {"caf\xc3\xa9-_x", "caf_-_x"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(snapshot_folder_name(url), name) << url.value_or("(none)");
}

TEST(PageLoadTimingTest, LiveDocumentSnapshotFiles) {
  base::testing::TempDir dir;
  // The variable names the folder that snapshots go to. It is unset at the end so that later tests
  // do not write into this test's folder.
  base::env_set("MORVA_WEB_VIEW_DOC_SNAPSHOT_DIR", dir.path().string());
  web::testing::FixedAdvanceTextMeasurer measurer;
  const auto built = web::process_top_level_document("<p>hi</p>", web::FetchedTexts{}, {320, 200}, measurer);
  ::testing::internal::CaptureStderr();
  // The last two arguments choose the file name: false gives `initial-load.json`, while true with
  // 42 gives `runtime-commit-g000042.json`, the number padded to six digits.
  write_live_doc_snapshot(built.document, "file:///App/Index.html", 320, 200, 2, false, 0);
  write_live_doc_snapshot(built.document, "file:///App/Index.html", 320, 200, 2, true, 42);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const auto folder = dir.path() / "file_app_index_html";
  EXPECT_NE(err.find("wrote live web_view_doc snapshot: " + (folder / "initial-load.json").string()),
            std::string::npos)
      << err;
  auto text = base::read_file_bytes((folder / "initial-load.json").string());
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\"schema_version\": 1"), std::string::npos);
  EXPECT_NE(text->find("\"viewport_width\": 320"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "runtime-commit-g000042.json"));
  base::env_unset("MORVA_WEB_VIEW_DOC_SNAPSHOT_DIR");
}

TEST(PageUrlTest, WebPageUrls) {
  // The scheme is compared without regard to case. Of the `about:` URLs tested, `about:blank` is a
  // web page and `about:config` is not.
  for (const char* url : {"about:blank", "https://a/", "HTTP://a/", "file:///x", "zuno-asset:/a.png"}) {
    EXPECT_TRUE(is_web_url(url)) << url;
  }
  for (const char* url : {"about:config", "morva://home", "data:text/html,x", "pkg"}) {
    EXPECT_FALSE(is_web_url(url)) << url;
  }
}

// Light is the default, also when no theme is named. A dark ending counts after a colon or a
// hyphen and in either case of its first letter.
TEST(SystemThemeTest, GtkThemeVariants) {
  EXPECT_TRUE(platform::light_from_gtk_theme(std::nullopt));
  EXPECT_TRUE(platform::light_from_gtk_theme("Adwaita"));
  EXPECT_FALSE(platform::light_from_gtk_theme("Adwaita:dark"));
  EXPECT_FALSE(platform::light_from_gtk_theme("Adwaita-Dark"));
}

}  // namespace
}  // namespace morva::scene
