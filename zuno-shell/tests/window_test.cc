// The first real window: `zuno-shell <app folder>` under X opens a window titled with the app's product name,
// shows a white frame, and exits 0 when the window manager asks it to close.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "engine-3d/tests/scene_server.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "zuno-shell/tests/package_server.h"
#include "zuno-shell/tests/test_support.h"

// After GoogleTest: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::TempDir;

const fs::path kShell = ZUNO_SHELL_EXE;

// The top-level window with this title, searched among the root window's children.
Window find_window_titled(Display* display, const std::string& title) {
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Asks the window to close the way a window manager does: WM_PROTOCOLS with WM_DELETE_WINDOW.
void send_delete_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

TEST(WindowTest, OpensAWindowTitledWithTheProductNameShowingItsPageAndClosesWithExitZero) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  TempDir dir;
  const fs::path app = testing::write_app(dir, "app", "<script>console.log('ready', [1, 2])</script>");

  auto env = testing::clean_launch_env();
  env["MORVA_WINDOW_WIDTH"] = "320";
  env["MORVA_WINDOW_HEIGHT"] = "240";
  env["MORVA_WINDOW_TITLE"] = "Not the title";  // the product name wins
  ChildProcess shell(kShell, {app.string()}, env);

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Window window = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!window && shell.running() && std::chrono::steady_clock::now() < deadline) {
    window = find_window_titled(display, "Test App");
    if (!window) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(window, 0u) << shell.err_so_far();

  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.width, 320);
  EXPECT_EQ(attributes.height, 240);

  // Presentation reaches the X server asynchronously: poll until the page's text shows. The page is one
  // paragraph, "app", on white: every other pixel stays white, and the text lies inside the paragraph's line
  // (8 px body margin, 16 px paragraph margin, one 16 px line).
  std::optional<morva::base::testing::RgbImage> shot;
  size_t text_pixels = 0;
  size_t stray_pixels = 0;
  const auto frame_deadline = std::chrono::steady_clock::now() + 15s;
  do {
    std::this_thread::sleep_for(50ms);
    shot = morva::base::testing::screenshot_rgb(window);
    text_pixels = stray_pixels = 0;
    if (shot) {
      for (int y = 0; y < shot->height; ++y) {
        for (int x = 0; x < shot->width; ++x) {
          if (shot->pixel(x, y) == std::array<uint8_t, 3>{255, 255, 255}) continue;
          const bool in_line = x >= 8 && x < 60 && y >= 24 && y < 46;
          ++(in_line ? text_pixels : stray_pixels);
        }
      }
    }
  } while ((!shot || text_pixels == 0 || stray_pixels > 0) && std::chrono::steady_clock::now() < frame_deadline);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->width, 320);
  EXPECT_GT(text_pixels, 20u) << "the paragraph's text";
  EXPECT_EQ(stray_pixels, 0u) << "pixels that are not white outside the paragraph's line";

  send_delete_window(display, window);
  const auto close_deadline = std::chrono::steady_clock::now() + 30s;
  while (shell.running() && std::chrono::steady_clock::now() < close_deadline) std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(shell.running()) << "the window did not close";
  auto result = shell.wait();
  XCloseDisplay(display);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  // Without MORVA_LOG the page's console line shows and none of the engine's progress lines do.
  EXPECT_NE(result.err.find("[js:info] ready [1, 2]\n"), std::string::npos) << result.err;
  for (const char* progress : {"[web-timing]", "[page-load]", "[web-rendering]", "[wake]", "[web-js]", "[web-fonts]",
                               "[mcp-attach]", "[morva-web]", "Creating event loop", "Starting event loop",
                               "Zone layout"}) {
    EXPECT_EQ(result.err.find(progress), std::string::npos) << progress << "\n--- stderr:\n" << result.err;
  }
}

// Waits for the shell's window titled "Test App" (or `title`); 0 when it did not show within a minute.
Window wait_for_app_window(Display* display, ChildProcess& shell, const std::string& title = "Test App") {
  Window window = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!window && shell.running() && std::chrono::steady_clock::now() < deadline) {
    window = find_window_titled(display, title);
    if (!window) std::this_thread::sleep_for(50ms);
  }
  return window;
}

// Screenshots of the window until the pixel at (x, y) has the colour (presentation reaches the X server
// asynchronously), for at most 15 s; the last screenshot.
std::optional<morva::base::testing::RgbImage> screenshot_once_shown(Window window, int x, int y,
                                                                    const std::array<uint8_t, 3>& colour) {
  std::optional<morva::base::testing::RgbImage> shot;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  do {
    std::this_thread::sleep_for(50ms);
    shot = morva::base::testing::screenshot_rgb(window);
  } while ((!shot || shot->pixel(x, y) != colour) && std::chrono::steady_clock::now() < deadline);
  return shot;
}

// Closes the window and waits for the shell to end.
testing::ChildResult close_and_wait(Display* display, Window window, ChildProcess& shell) {
  send_delete_window(display, window);
  const auto close_deadline = std::chrono::steady_clock::now() + 30s;
  while (shell.running() && std::chrono::steady_clock::now() < close_deadline) std::this_thread::sleep_for(20ms);
  return shell.wait();
}

TEST(WindowTest, FrameTimingLogRecordsInputFramesAndOneEnd) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  TempDir dir;
  const fs::path app = testing::write_app(dir, "app", R"(<style>html { background: #336699; }</style>)");
  const fs::path trace = dir.path() / "t.jsonl";
  auto env = testing::clean_launch_env();
  env["HOME"] = dir.path().string();
  env["MORVA_WINDOW_WIDTH"] = "800";
  env["MORVA_WINDOW_HEIGHT"] = "600";
  env["MORVA_PERF_TRACE_OUT"] = trace.string();
  env["MORVA_LOG"] = "info";
  ChildProcess shell(kShell, {app.string()}, env);

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = wait_for_app_window(display, shell);
  ASSERT_NE(window, 0u) << shell.err_so_far();
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.width, 800);
  EXPECT_EQ(attributes.height, 600);

  // Synthetic input: a resize by the window system once the first frame shows (on a loaded machine the first
  // frame can take seconds, and a fixed sleep raced it), then time for frames to follow it.
  ASSERT_TRUE(screenshot_once_shown(window, 100, 50, {0x33, 0x66, 0x99})) << shell.err_so_far();
  XResizeWindow(display, window, 640, 480);
  XFlush(display);
  std::this_thread::sleep_for(1500ms);
  auto result = close_and_wait(display, window, shell);
  XCloseDisplay(display);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // MORVA_LOG=info brings the engine's progress lines back.
  for (const char* line : {"IR rendering mode enabled (USE_IR=1)\n", "\nInitializing rendering pipeline...\n",
                           "Creating event loop...\n", "✓ Event loop created\n", "✓ Rendering pipeline initialized\n",
                           "✓ Zone layout: viewport=Rect { x: 0.0, y: 0.0, w: 800.0, h: 600.0 }\n",
                           "Starting event loop...\n\n", "[web-timing] +", "[page-load] +"}) {
    EXPECT_NE(result.err.find(line), std::string::npos) << line << "\n--- stderr:\n" << result.err;
  }

  std::ifstream in(trace);
  ASSERT_TRUE(in) << "no trace file";
  std::string line;
  size_t ends = 0;
  size_t frames = 0;
  std::optional<uint64_t> first_seq;
  while (std::getline(in, line)) {
    const auto record = nlohmann::ordered_json::parse(line, nullptr, false);
    ASSERT_FALSE(record.is_discarded()) << "not JSON: " << line;
    const std::string ev = record.value("ev", "");
    if (ev == "end") ++ends;
    if (ev == "input" && !first_seq) first_seq = record.at("seq").get<uint64_t>();
    if (ev == "frame") {
      ++frames;
      EXPECT_TRUE(record.at("present_us").is_null()) << line;
      EXPECT_TRUE(record.at("inputs").is_array()) << line;
      // The keys keep the record's order: the frame's own fields, the counters, then "ev" and "t_us".
      std::vector<std::string> keys;
      for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
      ASSERT_GE(keys.size(), 3u);
      EXPECT_EQ(keys.front(), "scroll_only");
      EXPECT_EQ(keys[keys.size() - 3], "deadline_past");
      EXPECT_EQ(keys.back(), "t_us");
    }
  }
  EXPECT_EQ(ends, 1u);
  EXPECT_GE(frames, 1u);
  ASSERT_TRUE(first_seq.has_value()) << "the resize was not recorded";
  EXPECT_EQ(*first_seq, 1u);
}

TEST(WindowTest, ThePagesLinkedSheetColoursTheFrame) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  TempDir dir;
  const fs::path app = testing::write_app(dir, "app", R"(<link rel="stylesheet" href="s.css">)");
  dir.write("app/s.css", "html { background: #336699; }");
  auto env = testing::clean_launch_env();
  env["HOME"] = dir.path().string();
  env["MORVA_WINDOW_WIDTH"] = "200";
  env["MORVA_WINDOW_HEIGHT"] = "100";
  ChildProcess shell(kShell, {app.string()}, env);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = wait_for_app_window(display, shell);
  ASSERT_NE(window, 0u) << shell.err_so_far();
  const std::array<uint8_t, 3> blue{0x33, 0x66, 0x99};
  const auto shot = screenshot_once_shown(window, 100, 50, blue);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->pixel(100, 50), blue);
  EXPECT_EQ(shot->pixel(0, 0), blue);
  auto result = close_and_wait(display, window, shell);
  XCloseDisplay(display);
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

// A view package "pkg" whose entry view, rooted at "root", has the nodes given (JSON objects, comma-separated).
fs::path write_view_package(const TempDir& dir, const std::string& nodes) {
  dir.write("pkg/MORVA.MANIFEST.json",
            R"({"schema_version": "1.0.0", "entrypoint": )"
            R"({"id": "main", "data": "data/app.json", "view": "views/main.plov"}})");
  dir.write("pkg/data/app.json", R"({"document_id": "app", "nodes": [], "bindings": []})");
  dir.write("pkg/views/main.plov", R"({"view_id": "main", "root": "root", "nodes": [)" + nodes + "]}");
  return dir.path() / "pkg";
}

// The launch environment of a window width × height titled `title`, with a home folder of its own.
morva::base::testing::EnvChanges view_launch_env(const TempDir& dir, int width, int height,
                                                 const std::string& title) {
  auto env = testing::clean_launch_env();
  env["HOME"] = dir.path().string();
  env["MORVA_WINDOW_WIDTH"] = std::to_string(width);
  env["MORVA_WINDOW_HEIGHT"] = std::to_string(height);
  env["MORVA_WINDOW_TITLE"] = title;
  return env;
}

// `zuno-shell <view package>`: the window shows the package's entry view, laid out and painted by the view walk.
TEST(WindowTest, AViewPackageIsShownByTheViewWalk) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  TempDir dir;
  const fs::path package = write_view_package(dir, R"({"id": "root", "type": "box", "computed_style": )"
                                                   R"({"background_color": "#336699", "height": {"length": {"px": 60}}}})");
  auto env = view_launch_env(dir, 200, 100, "View App");
  env["MORVA_LOG"] = "startup=info";
  ChildProcess shell(kShell, {package.string()}, env);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = wait_for_app_window(display, shell, "View App");
  ASSERT_NE(window, 0u) << shell.err_so_far();
  const std::array<uint8_t, 3> blue{0x33, 0x66, 0x99};
  const auto shot = screenshot_once_shown(window, 100, 30, blue);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->pixel(100, 30), blue) << shell.err_so_far();
  // The root is as wide as the window and 60 px high; white below it.
  EXPECT_EQ(shot->pixel(199, 59), blue);
  EXPECT_EQ(shot->pixel(100, 80), (std::array<uint8_t, 3>{255, 255, 255}));
  auto result = close_and_wait(display, window, shell);
  XCloseDisplay(display);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("  - Navigation mode set to IRApp\n"), std::string::npos) << result.err;
}

TEST(WindowTest, SnapshotRunWritesThePngAndExitsZero) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  TempDir dir;
  const fs::path app = testing::write_app(dir, "app");
  const fs::path png = dir.path() / "out.png";
  auto env = testing::clean_launch_env();
  env["HOME"] = dir.path().string();
  env["MORVA_WINDOW_WIDTH"] = "320";
  env["MORVA_WINDOW_HEIGHT"] = "240";
  env["MORVA_SNAPSHOT_OUT"] = png.string();
  env["MORVA_EXIT_AFTER_SNAPSHOT"] = "1";
  env["MORVA_GPU_DOCUMENT_MEMORY_BUDGET_MIB"] = " 768 ";
  auto result = testing::run_child(kShell, {app.string()}, env);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(fs::is_regular_file(png)) << result.err;
  EXPECT_NE(result.err.find("[gpu-policy] document memory budget: 768 MiB\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("\"backend\":\"Vulkan\""), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("\"device_type\":\"Cpu\""), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("[snapshot] wrote 320x240 → " + png.string() + " (frame 1)"), std::string::npos)
      << result.err;
  // The PNG's header names its size.
  std::ifstream file(png, std::ios::binary);
  unsigned char header[24] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  EXPECT_EQ((header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19]), 320);
  EXPECT_EQ((header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23]), 240);
}

// A snapshot run ends the process right after its image; the page's localStorage writes still last: each run
// finds the count the run before it left.
TEST(WindowTest, SnapshotRunsKeepThePagesLocalStorageForTheNextRun) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  TempDir dir;
  const fs::path app = testing::write_app(
      dir, "app",
      "<script>var runs = Number(localStorage.getItem('runs') || 0) + 1; localStorage.setItem('runs', String(runs));"
      " console.warn('counted run ' + runs);</script>");
  auto env = testing::clean_launch_env();
  env["HOME"] = dir.path().string();
  env["MORVA_WINDOW_WIDTH"] = "320";
  env["MORVA_WINDOW_HEIGHT"] = "240";
  env["MORVA_EXIT_AFTER_SNAPSHOT"] = "1";
  env["MORVA_LOG"] = "web-rendering=info";
  for (int run = 1; run <= 3; ++run) {
    env["MORVA_SNAPSHOT_OUT"] = (dir.path() / ("run" + std::to_string(run) + ".png")).string();
    const auto result = testing::run_child(kShell, {app.string()}, env);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("counted run " + std::to_string(run)), std::string::npos) << result.err;
    if (run > 1) {
      EXPECT_NE(result.err.find("[web-rendering] hydrated localStorage (1 keys)"), std::string::npos);
    }
  }
}

// A page that does not change asks for no frame after its first; a snapshot from a later frame is still taken.
TEST(WindowTest, ASnapshotAfterSeveralFramesOfAStillPageIsWrittenAndTheShellExits) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  TempDir dir;
  const fs::path app = testing::write_app(dir, "app");
  const fs::path png = dir.path() / "out.png";
  auto env = testing::clean_launch_env();
  env["HOME"] = dir.path().string();
  env["MORVA_WINDOW_WIDTH"] = "320";
  env["MORVA_WINDOW_HEIGHT"] = "240";
  env["MORVA_SNAPSHOT_OUT"] = png.string();
  env["MORVA_SNAPSHOT_AFTER_FRAMES"] = "3";
  env["MORVA_EXIT_AFTER_SNAPSHOT"] = "1";
  morva::base::testing::ChildProcess shell(kShell, {app.string()}, env);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (shell.running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(shell.running()) << "no snapshot within 30 s: " << shell.err_so_far();
  const auto result = shell.wait();
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(fs::is_regular_file(png)) << result.err;
  EXPECT_NE(result.err.find("(frame 3)"), std::string::npos) << result.err;
}

// The horizontal middle of the window's pure red pixels (its 3D canvas's cube); none without any.
std::optional<double> red_middle(const morva::base::testing::RgbImage& shot) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const auto p = shot.pixel(x, y);
      if (p[0] < 200 || p[1] > 40 || p[2] > 40) continue;
      sum += x;
      ++count;
    }
  }
  if (count == 0) return std::nullopt;
  return sum / count;
}

// Screenshots until `done` holds for one, for at most 15 s; the last one.
std::optional<morva::base::testing::RgbImage> screenshot_until(
    Window window, const std::function<bool(const morva::base::testing::RgbImage&)>& done) {
  std::optional<morva::base::testing::RgbImage> shot;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  do {
    std::this_thread::sleep_for(50ms);
    shot = morva::base::testing::screenshot_rgb(window);
  } while ((!shot || !done(*shot)) && std::chrono::steady_clock::now() < deadline);
  return shot;
}

// A key pressed and released in the window, as the X server delivers a real one.
void press_key(Display* display, Window window, KeySym symbol) {
  XEvent event{};
  event.xkey.display = display;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.keycode = XKeysymToKeycode(display, symbol);
  event.xkey.same_screen = True;
  event.xkey.time = CurrentTime;
  event.xkey.type = KeyPress;
  XSendEvent(display, window, True, KeyPressMask, &event);
  event.xkey.type = KeyRelease;
  XSendEvent(display, window, True, KeyReleaseMask, &event);
  XFlush(display);
}

// A view's 3D canvas fed by a local scene server: the server's scene shows in the window and its update moves it;
// Space pauses and then plays the server's scene.
TEST(WindowTest, AScenesServerFeedsTheCanvasAndSpaceTogglesItsPlayback) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  engine3d::testing::SceneServer server;
  TempDir dir;
  const fs::path package = write_view_package(
      dir, R"({"id": "root", "type": "box", "children": ["scene"]},)"
           R"({"id": "scene", "type": "canvas3d", "attrs": {"camera_position": "0, 0, 8", "data_source_url": ")" +
               server.url("/scene") +
               R"("}, "computed_style": {"display": "block", "height": {"length": {"px": 200}}}})");
  auto env = view_launch_env(dir, 300, 200, "Scene App");
  env["MORVA_LOG"] = "info";
  ChildProcess shell(kShell, {package.string()}, env);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = wait_for_app_window(display, shell, "Scene App");
  ASSERT_NE(window, 0u) << shell.err_so_far();

  // The canvas first shows its clear colour, and its data source connects.
  const auto clear_colour = [](const morva::base::testing::RgbImage& shot) {
    const auto p = shot.pixel(150, 100);
    return std::abs(p[0] - 80) <= 2 && std::abs(p[1] - 80) <= 2 && std::abs(p[2] - 97) <= 2;
  };
  const auto empty = screenshot_until(window, clear_colour);
  ASSERT_TRUE(empty && clear_colour(*empty)) << shell.err_so_far();
  ASSERT_TRUE(server.wait_for_connections(1)) << shell.err_so_far();

  server.send_text(R"({"type": "Setup", "version": 1, "objects": [{"id": "cube", "geometry": {"type": "Cube"},
                      "material": {"type": "Flat", "color": [1, 0, 0, 1]}}]})");
  const auto first = screenshot_until(window, [](const auto& shot) { return red_middle(shot).has_value(); });
  ASSERT_TRUE(first && red_middle(*first)) << "the server's scene never showed\n" << shell.err_so_far();
  const double before = *red_middle(*first);
  EXPECT_NEAR(before, 150, 3);

  server.send_text(R"({"type": "Update", "seq": 1, "transforms": [{"id": "cube", "position": [2, 0, 0]}]})");
  const auto moved = screenshot_until(window, [&](const auto& shot) {
    const auto middle = red_middle(shot);
    return middle && *middle > before + 20;
  });
  ASSERT_TRUE(moved && red_middle(*moved)) << shell.err_so_far();
  EXPECT_GT(*red_middle(*moved), before + 20) << "the update did not move the cube to the right";

  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  press_key(display, window, XK_space);
  ASSERT_TRUE(server.wait_for_received(1)) << shell.err_so_far();
  press_key(display, window, XK_space);
  ASSERT_TRUE(server.wait_for_received(2)) << shell.err_so_far();
  EXPECT_EQ(server.received(), (std::vector<std::string>{R"({"type":"Command","action":{"type":"Pause"}})",
                                                         R"({"type":"Command","action":{"type":"Play"}})"}));

  auto result = close_and_wait(display, window, shell);
  XCloseDisplay(display);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("canvas3d: connecting data source for scene: " + server.url("/scene")), std::string::npos)
      << result.err;
  // The connection is closed when the window goes.
  EXPECT_TRUE(server.wait_for_close());
}

// Whether the pixel is within 2 of the colour in every channel.
bool near_colour(const std::array<uint8_t, 3>& pixel, const std::array<uint8_t, 3>& colour) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(pixel[i] - colour[i]) > 2) return false;
  }
  return true;
}

// How many pixels of the band (x0 ≤ x < x1, y0 ≤ y < y1) are light, as drawn text is on the dark console.
int light_pixels(const morva::base::testing::RgbImage& shot, int x0, int x1, int y0, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const auto p = shot.pixel(x, y);
      if (p[0] > 120 && p[1] > 120 && p[2] > 120) ++count;
    }
  }
  return count;
}

// What a command printed, for driving the window with xdotool as a person would.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

// A development launch of a page from a loopback server in a 640 × 480 window titled "Dev App".
// host.webview over the app's window: a loopback page on green covers the white app page inside the overlay
// rectangle (the whole window, following its size); the page closes it when the window is resized, and the app's
// own white shows again.
TEST(WindowTest, HostWebViewShowsALoopbackPageOverTheWindowUntilThePageClosesIt) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  testing::PackageServer server;
  server.route("GET", "/green", {.headers = {{"Content-Type", "text/html"}},
                                 .body = "<!doctype html><body style='margin:0;background:#00ff00'></body>"});
  TempDir dir;
  const fs::path app = testing::write_app(dir, "app");
  dir.write("app/index.html",
            "<!doctype html><html><body style='margin:0;background:#ffffff'><p>app</p><script>"
            "host.webview.open('" + server.url("/green") + "');"
            "addEventListener('resize', () => host.webview.close());"
            "</script></body></html>");
  ChildProcess shell(kShell, {app.string()}, view_launch_env(dir, 200, 120, "Test App"));
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = wait_for_app_window(display, shell);
  ASSERT_NE(window, 0u) << shell.err_so_far();

  const std::array<uint8_t, 3> green{0, 255, 0};
  const std::array<uint8_t, 3> white{255, 255, 255};
  auto shot = screenshot_once_shown(window, 100, 60, green);
  ASSERT_TRUE(shot.has_value());
  for (const auto& [px, py] : std::vector<std::pair<int, int>>{{0, 0}, {100, 60}, {199, 119}}) {
    EXPECT_EQ(shot->pixel(px, py), green) << px << "," << py << "\n" << shell.err_so_far();
  }
  XResizeWindow(display, window, 260, 160);
  XFlush(display);
  shot = screenshot_once_shown(window, 100, 60, white);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->pixel(100, 60), white) << "the view is hidden\n" << shell.err_so_far();
  EXPECT_EQ(shot->pixel(230, 140), white);

  auto result = close_and_wait(display, window, shell);
  XCloseDisplay(display);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err.find("[webview]"), std::string::npos) << result.err;
}

class DevPageWindowTest : public ::testing::Test {
 protected:
  // Serves `html`, launches the shell on it, and waits for its window to show `colour` at (x, y); then focuses it.
  void show(const std::string& html, int x, int y, const std::array<uint8_t, 3>& colour) {
    ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
    server_.route("GET", "/", {.headers = {{"Content-Type", "text/html"}}, .body = html});
    const fs::path manifest =
        dir_.write("zuno.config.json", R"({"productName": "Dev App", "appUniversalName": "devapp",)"
                                       R"( "nativeUrlScheme": "dev.test.devapp"})");
    auto env = testing::clean_launch_env();
    env["HOME"] = dir_.path().string();
    env["MORVA_WINDOW_WIDTH"] = "640";
    env["MORVA_WINDOW_HEIGHT"] = "480";
    shell_.emplace(kShell,
                   std::vector<std::string>{"--dev-url", server_.url("/"), "--manifest", manifest.string(),
                                            "--app-root", dir_.path().string()},
                   env);
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    window_ = wait_for_app_window(display_, *shell_, "Dev App");
    ASSERT_NE(window_, 0u) << shell_->err_so_far();
    ASSERT_TRUE(screenshot_once_shown(window_, x, y, colour)) << shell_->err_so_far();
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  // Closes the window as a window manager does; the shell ends with 0.
  void close() {
    const auto result = close_and_wait(display_, window_, *shell_);
    EXPECT_EQ(result.exit_code, 0) << result.err;
  }

  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  static constexpr std::array<uint8_t, 3> kTabBar{0x22, 0x29, 0x3c};

  morva::base::testing::XvfbDisplay xvfb_;
  testing::PackageServer server_;
  TempDir dir_;
  std::optional<ChildProcess> shell_;
  Display* display_ = nullptr;
  Window window_ = 0;
};

// F12 opens the developer tools over the bottom 200 px of the window, on the Console tab, which shows the line
// the page logged.
TEST_F(DevPageWindowTest, F12OpensTheDeveloperToolsWithThePagesConsoleLine) {
  const std::array<uint8_t, 3> white{255, 255, 255};
  ASSERT_NO_FATAL_FAILURE(show("<!doctype html><html><body style=\"margin:0;background:#fff\">"
                               "<script>console.log(\"hello\")</script></body></html>",
                               320, 400, white));
  press_key(display_, window_, XK_F12);
  // The panel is 200 px high at the bottom (top 280); its tab bar is its first 32 px, right of the tabs.
  const auto opened = screenshot_until(window_, [&](const auto& shot) {
    return near_colour(shot.pixel(520, 296), kTabBar) && light_pixels(shot, 60, 140, 342, 356) > 0;
  });
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(near_colour(opened->pixel(520, 296), kTabBar)) << shell_->err_so_far();
  EXPECT_TRUE(near_colour(opened->pixel(520, 281), kTabBar));
  EXPECT_EQ(opened->pixel(520, 270), white) << "the page keeps the window above the panel";
  // The Console tab: the page's one line in its first row (from y 340), text right of its "[js]" tag; the next
  // row is empty.
  EXPECT_GT(light_pixels(*opened, 60, 140, 342, 356), 10) << shell_->err_so_far();
  EXPECT_EQ(light_pixels(*opened, 0, 640, 362, 476), 0);
  close();
}

// The picker on a web page: the panel's picker button, the hovered element's highlight, a click on it, and Super+C
// print the element as the copied node on standard error.
TEST_F(DevPageWindowTest, SuperCCopiesANodePickedOnTheWebPage) {
  ASSERT_FALSE(run("command -v xdotool").empty()) << "xdotool is not installed";
  ASSERT_NO_FATAL_FAILURE(show("<!doctype html><html><body style=\"margin:0;background:#fff\">"
                               "<div id=\"target\" style=\"margin:40px;width:200px;height:100px;"
                               "background:#ff0000\"></div></body></html>",
                               100, 80, {255, 0, 0}));
  press_key(display_, window_, XK_F12);
  ASSERT_TRUE(screenshot_until(window_, [&](const auto& shot) { return near_colour(shot.pixel(520, 296), kTabBar); }))
      << shell_->err_so_far();
  // The picker button sits 60 px from the panel's right edge, 6 px below its top (280).
  const std::string w = std::to_string(window_);
  run("xdotool mousemove --window " + w + " 590 296 click 1");
  std::this_thread::sleep_for(200ms);
  run("xdotool mousemove --window " + w + " 100 80");
  // Hovered while picking, the div (40 to 240 across, 40 to 140 down) is tinted by the highlight over its box;
  // the page beside it is not.
  const auto is_tinted = [](const morva::base::testing::RgbImage& shot) {
    const auto p = shot.pixel(60, 60);
    return p[0] < 240 && p[2] > 40;
  };
  const auto tinted = screenshot_until(window_, is_tinted);
  ASSERT_TRUE(tinted && is_tinted(*tinted)) << shell_->err_so_far();
  EXPECT_EQ(tinted->pixel(300, 60), (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(tinted->pixel(60, 150), (std::array<uint8_t, 3>{255, 255, 255})) << "below the div";
  run("xdotool mousemove --window " + w + " 100 80 click 1");
  std::this_thread::sleep_for(200ms);
  run("xdotool key super+c");

  const std::string header = "[devtools] Copied node JSON:\n";
  std::string err;
  std::size_t start = std::string::npos;
  std::size_t end = std::string::npos;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  do {
    std::this_thread::sleep_for(50ms);
    err = shell_->err_so_far();
    start = err.find(header);
    // The document ends with the closing brace of its outermost object on a line of its own.
    if (start != std::string::npos) end = err.find("\n}\n", start);
  } while (end == std::string::npos && std::chrono::steady_clock::now() < deadline);
  ASSERT_NE(end, std::string::npos) << err;
  const auto copied = nlohmann::json::parse(err.substr(start + header.size(), end + 2 - start - header.size()));
  EXPECT_EQ(copied["type"], "flex_container");
  EXPECT_EQ(copied["server_props"]["html_tag"], "div");
  EXPECT_EQ(copied["server_props"]["html_id"], "target");
  EXPECT_EQ(copied["computed_style"]["background_color"], "#ff0000");
  close();
}

// A press listener that never returns holds the window's one thread: a close asked for meanwhile still ends the
// process at once, long before the script's 10 s budget would have cut the listener.
TEST(WindowTest, ACloseDuringAPressListenerThatNeverReturnsEndsTheShellAtOnce) {
  ASSERT_FALSE(run("command -v xdotool").empty()) << "xdotool is not installed";
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  TempDir dir;
  const fs::path app = testing::write_app(
      dir, "app",
      "<style>html { background: #336699; }</style>"
      "<script>document.addEventListener('mousedown', function () { console.log('looping'); for (;;) {} });</script>");
  auto env = testing::clean_launch_env();
  env["MORVA_WINDOW_WIDTH"] = "320";
  env["MORVA_WINDOW_HEIGHT"] = "240";
  ChildProcess shell(kShell, {app.string()}, env);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = wait_for_app_window(display, shell);
  ASSERT_NE(window, 0u) << shell.err_so_far();
  const auto shown = screenshot_once_shown(window, 300, 200, {0x33, 0x66, 0x99});
  ASSERT_TRUE(shown && shown->pixel(300, 200) == (std::array<uint8_t, 3>{0x33, 0x66, 0x99})) << shell.err_so_far();

  run("xdotool windowfocus --sync " + std::to_string(window));
  run("xdotool mousemove --window " + std::to_string(window) + " 20 34 click 1");
  const auto looping_deadline = std::chrono::steady_clock::now() + 15s;
  while (shell.err_so_far().find("looping") == std::string::npos && std::chrono::steady_clock::now() < looping_deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_NE(shell.err_so_far().find("looping"), std::string::npos) << "the click reached the listener\n" << shell.err_so_far();
  std::this_thread::sleep_for(300ms);
  const auto asked = std::chrono::steady_clock::now();
  send_delete_window(display, window);
  while (shell.running() && std::chrono::steady_clock::now() - asked < 30s) std::this_thread::sleep_for(20ms);
  const auto took = std::chrono::steady_clock::now() - asked;
  const testing::ChildResult result = shell.wait();
  XCloseDisplay(display);
  EXPECT_LT(took, 5s) << "the close waited for the listener's budget\n" << result.err;
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

// A page of one unbroken 50 MB word: the window is closed as soon as its document is built and laid out, while its
// first frame is being painted. The shell still ends, cleanly; how long the close took is written to the test's
// output for the record, not held to a clock a loaded machine cannot promise.
TEST(WindowTest, ACloseDuringTheFirstPaintOfAFiftyMegabyteWordEndsTheShell) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  TempDir dir;
  const fs::path app = testing::write_app(dir, "app");
  std::string page = "<!doctype html><p>";
  constexpr std::string_view kLetters = "QmFzZTY0IHRleHQgb2YgYSBrZXkgMDEyMzQ1Njc4OQ";
  constexpr std::size_t kWord = std::size_t{50} << 20;
  page.reserve(page.size() + kWord + 4);
  for (std::size_t i = 0; i < kWord; ++i) page.push_back(kLetters[(i * 7 + i / 5) % kLetters.size()]);
  page += "</p>";
  dir.write("app/index.html", page);
  page = std::string();
  auto env = testing::clean_launch_env();
  env["HOME"] = dir.path().string();
  env["MORVA_WINDOW_WIDTH"] = "320";
  env["MORVA_WINDOW_HEIGHT"] = "240";
  // The document's progress line is what tells the test the page is laid out.
  env["MORVA_LOG"] = "morva-web=info";
  ChildProcess shell(kShell, {app.string()}, env);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = wait_for_app_window(display, shell);
  ASSERT_NE(window, 0u) << shell.err_so_far();
  // The document's line ("parsed N view nodes") comes once it is laid out, just before its first frame.
  const auto built_deadline = std::chrono::steady_clock::now() + 120s;
  while (shell.running() && shell.err_so_far().find(" view nodes, ") == std::string::npos &&
         std::chrono::steady_clock::now() < built_deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_NE(shell.err_so_far().find(" view nodes, "), std::string::npos) << shell.err_so_far();
  const auto asked = std::chrono::steady_clock::now();
  send_delete_window(display, window);
  while (shell.running() && std::chrono::steady_clock::now() - asked < 60s) std::this_thread::sleep_for(5ms);
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
  const testing::ChildResult result = shell.wait();
  XCloseDisplay(display);
  std::printf("close during the first paint of a 50 MB word: the shell ended %.0f ms after the close\n", took);
  EXPECT_LT(took, 60000.0) << "the shell did not end\n" << result.err;
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

// Waits at most `limit` for `text` on the shell's standard error; whether it came.
bool wait_for_err(ChildProcess& shell, const std::string& text, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (shell.err_so_far().find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  return shell.err_so_far().find(text) != std::string::npos;
}

// Runaway scripts on a page of its own, in a 320 × 240 window: the page's markup after the app's package record.
class RunawayPageWindowTest : public ::testing::Test {
 protected:
  void launch(const std::string& html, const std::map<std::string, std::string>& files = {}) {
    ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
    const fs::path app = testing::write_app(dir_, "app");
    dir_.write("app/index.html", html);
    for (const auto& [name, text] : files) dir_.write("app/" + name, text);
    auto env = testing::clean_launch_env();
    env["HOME"] = dir_.path().string();
    env["MORVA_WINDOW_WIDTH"] = "320";
    env["MORVA_WINDOW_HEIGHT"] = "240";
    shell_.emplace(kShell, std::vector<std::string>{app.string()}, env);
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    window_ = wait_for_app_window(display_, *shell_);
    ASSERT_NE(window_, 0u) << shell_->err_so_far();
  }

  void TearDown() override {
    if (display_ != nullptr && window_ != 0 && shell_ && shell_->running()) {
      const auto result = close_and_wait(display_, window_, *shell_);
      EXPECT_EQ(result.exit_code, 0) << result.err;
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  static constexpr std::array<uint8_t, 3> kPage{0x33, 0x66, 0x99};

  morva::base::testing::XvfbDisplay xvfb_;
  TempDir dir_;
  std::optional<ChildProcess> shell_;
  Display* display_ = nullptr;
  Window window_ = 0;
};

// A blocking script that never returns: the window shows the page (parsed, with what the scripts before it did)
// long before the script's 10 s budget cuts it; the cut script is named with its file, and the script after it is
// reported as left unrun and never runs.
TEST_F(RunawayPageWindowTest, APageWhoseScriptNeverReturnsIsShownBeforeTheBudgetCutsIt) {
  ASSERT_NO_FATAL_FAILURE(launch(
      "<!doctype html><html><head><style>html { background: #ffffff; }</style></head><body>"
      "<script>document.documentElement.style.background = '#336699';</script>"
      "<script src=\"loop.js\"></script>"
      "<script>console.log('2 ran');</script></body></html>",
      {{"loop.js", "for (;;) {}"}}));
  const auto shown = screenshot_until(window_, [](const auto& shot) { return shot.pixel(300, 200) == kPage; });
  ASSERT_TRUE(shown && shown->pixel(300, 200) == kPage) << "the first script's colour shows\n" << shell_->err_so_far();
  EXPECT_EQ(shell_->err_so_far().find("timed out"), std::string::npos) << "the frame waited for the budget\n"
                                                                       << shell_->err_so_far();
  ASSERT_TRUE(wait_for_err(*shell_, "remaining scripts", 30s)) << shell_->err_so_far();
  const std::string err = shell_->err_so_far();
  EXPECT_NE(err.find("loop.js was stopped"), std::string::npos) << err;
  EXPECT_NE(err.find("skipping 1/3 remaining scripts"), std::string::npos) << err;
  EXPECT_NE(err.find("skipped=1"), std::string::npos) << err;
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(shell_->err_so_far().find("2 ran"), std::string::npos) << shell_->err_so_far();
}

// An observer that changes what it observes in its own callback floods the microtask checkpoint until the budget
// cuts it; the page's event loop lives on: its timer runs, and typing reaches its field.
TEST_F(RunawayPageWindowTest, AfterAnObserverFloodIsCutTimersAndTypingStillRun) {
  ASSERT_FALSE(run("command -v xdotool").empty()) << "xdotool is not installed";
  ASSERT_NO_FATAL_FAILURE(launch(
      "<!doctype html><html><head><style>html { background: #336699; }</style></head><body>"
      "<input id=f><div id=t></div><script>"
      "var target = document.getElementById('t'), n = 0;"
      "new MutationObserver(function () { target.setAttribute('data-n', String(++n)); })"
      "    .observe(target, {attributes: true});"
      "setTimeout(function () {"
      "  console.log('timer ran');"
      "  var field = document.getElementById('f');"
      "  field.addEventListener('input', function () { console.log('typed ' + field.value); });"
      "  field.focus();"
      "}, 50);"
      "target.setAttribute('data-n', '0');"
      "</script></body></html>"));
  ASSERT_TRUE(wait_for_err(*shell_, "timer ran", 30s)) << shell_->err_so_far();
  ASSERT_TRUE(screenshot_until(window_, [](const auto& shot) { return shot.pixel(300, 200) == kPage; }));
  const std::string w = std::to_string(window_);
  // Keys typed while a loaded server is still moving the focus can be lost before they reach the window, so the
  // typing is tried again (a page whose input stopped after the cut never prints "typed" at all).
  bool typed = false;
  for (int attempt = 0; attempt < 4 && !typed; ++attempt) {
    run("xdotool windowfocus --sync " + w);
    std::this_thread::sleep_for(500ms);
    run("xdotool type --delay 80 ab");
    typed = wait_for_err(*shell_, "typed ", 8s);
  }
  // The field's value as its last input event saw it: the last key reached it (the first may go to the focus
  // change itself).
  ASSERT_TRUE(typed) << shell_->err_so_far();
  std::this_thread::sleep_for(300ms);
  const std::string err = shell_->err_so_far();
  const std::size_t last = err.rfind("typed ");
  EXPECT_EQ(err.substr(last, err.find('\n', last) - last).back(), 'b') << err;
}

}  // namespace
}  // namespace zuno::shell
