// morva-render as a child process: its exit codes, the pixels of pages drawn through the engine, the replay and
// the GPU renderer on SwiftShader, the accessibility tree it writes, and views with their widgets and 3D canvases.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/paint/image_header.h"
#include "morva-scene/paint/image_natural_size.h"
#include "morva-scene/paint/page_render.h"
#include "morva-scene/paint/replay.h"
#include "morva-scene/views/view_render.h"
#include "morva-scene/window/snapshots/snapshot.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "zog-draw/text/system_text_provider.h"
#include "three_cube_page.h"
#include "webgpu_canvas_script.h"
#include "zog-text/testing/test_fonts.h"

namespace {

using morva::base::testing::ChildResult;
using morva::base::testing::run_child;
using morva::base::testing::TempDir;

struct Png {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  [[nodiscard]] std::array<int, 4> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

Png read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Png out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
  out.width = image.width;
  out.height = image.height;
  return out;
}

class RenderToolTest : public ::testing::Test {
 protected:
  ChildResult render(const std::string& html, const std::vector<std::string>& extra = {}) {
    const std::string page = dir_.write("page.html", html).string();
    std::vector<std::string> args{page, "--out", out()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_child(MORVA_RENDER, args, {{"FONTCONFIG_FILE", fonts_.config_file().string()}});
  }
  std::string out() const { return (dir_.path() / "out.png").string(); }

  TempDir dir_;
  zog::text::testing::TestFonts fonts_;
};

TEST_F(RenderToolTest, BadArgumentsExitTwoAndAMissingPageOrFontExitsOneWithOneLine) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"page.html"}, {"page.html", "--out", "o.png", "--width", "0"},
           {"page.html", "--out", "o.png", "--scale", "abc"}, {"page.html", "--out", "o.png", "--bogus"},
           {"page.html", "--out", "o.png", "--scale", "nan"}, {"page.html", "--out", "o.png", "--width", "nan"},
           {"page.html", "--out", "o.png", "--height", "NaN"}}) {
    EXPECT_EQ(run_child(MORVA_RENDER, args).exit_code, 2) << (args.empty() ? "" : args.back());
  }
  const ChildResult missing = run_child(MORVA_RENDER, {(dir_.path() / "none.html").string(), "--out", out()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_NE(missing.err.find("morva-render: cannot read"), std::string::npos);

  const zog::text::testing::TestFonts no_fonts(false);
  const std::string page = dir_.write("page.html", "<p>x</p>").string();
  const ChildResult fontless =
      run_child(MORVA_RENDER, {page, "--out", out()}, {{"FONTCONFIG_FILE", no_fonts.config_file().string()}});
  EXPECT_EQ(fontless.exit_code, 1);
  EXPECT_EQ(std::count(fontless.err.begin(), fontless.err.end(), '\n'), 1) << fontless.err;
  EXPECT_NE(fontless.err.find("morva-render: no usable font found"), std::string::npos);

  // Wider than the device can hold (SwiftShader allows 8192 pixels on a side): one line naming the limit instead of
  // the GPU's validation errors, and no picture.
  const ChildResult wide = run_child(MORVA_RENDER, {page, "--out", out(), "--width", "16384", "--height", "100"});
  EXPECT_EQ(wide.exit_code, 1);
  EXPECT_EQ(std::count(wide.err.begin(), wide.err.end(), '\n'), 1) << wide.err;
  EXPECT_NE(wide.err.find("16384x100 device pixels is larger than this GPU's limit of 8192"), std::string::npos)
      << wide.err;
  EXPECT_FALSE(std::filesystem::exists(out()));
}

TEST(LocalImageTest, OnlyRelativePathsInsideThePagesFolderNameImages) {
  TempDir dir;
  const auto image = dir.write("app/img/a.png", "png");
  dir.write("outside.png", "png");
  std::filesystem::create_symlink(dir.path() / "outside.png", dir.path() / "app/link.png");
  const std::filesystem::path folder = dir.path() / "app";
  EXPECT_EQ(morva::scene::resolve_local_image(folder, "img/a.png"), std::filesystem::canonical(image).string());
  EXPECT_EQ(morva::scene::resolve_local_image(folder, " img/a.png?v=2"), std::filesystem::canonical(image).string());
  for (const char* source : {"../outside.png", "img/../../outside.png", "link.png", "/etc/passwd", "file:///etc/passwd",
                             "http://127.0.0.1/a.png", "img", "missing.png", ""}) {
    EXPECT_EQ(morva::scene::resolve_local_image(folder, source), std::nullopt) << source;
  }
}

// A picture a page carries in a data: URL is decoded into the image cache folder, as the window decodes a page's;
// one larger than an image file may be, or not valid Base64, names nothing.
TEST(LocalImageTest, DataUrlsAreDecodedIntoTheImageCacheBoundedAsFiles) {
  TempDir dir;
  morva::scene::set_image_cache_folder(dir.path() / "cache");
  const std::optional<std::string> decoded = morva::scene::resolve_local_image(dir.path(), " data:image/png;base64,AAAB");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::filesystem::path(*decoded).parent_path(), dir.path() / "cache");
  EXPECT_EQ(morva::scene::read_image_file(*decoded), std::string("\0\0\x01", 3));
  EXPECT_EQ(morva::scene::resolve_local_image(dir.path(), "data:image/png;base64,A=AA"), std::nullopt);
  const std::string oversized =
      "data:image/png;base64," + std::string((morva::scene::kMaxImageFileBytes / 3 + 1) * 4, 'A');
  EXPECT_EQ(morva::scene::resolve_local_image(dir.path(), oversized), std::nullopt);
}

// A 30 × 20 red PNG.
constexpr std::string_view kRedPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAB4AAAAUCAIAAAAVyRqTAAAAIUlEQVQ4y2P8z0ArwEQzk0eNHjV61OhRo0eNHjWahkYD"
    "AKmaASfrnJBfAAAAAElFTkSuQmCC";

// Both tools lay a data: picture out at its own size, not the 300 × 150 default, and the render tool draws it.
TEST_F(RenderToolTest, ADataImageLaysOutAndDrawsAtItsNaturalSize) {
  const std::string page = dir_.write("page.html", "<!doctype html><body style='margin:0'><img src='" +
                                                       std::string(kRedPng) + "' style='display:block'>"
                                                       "<div style='height:20px;background:#0000ff'></div></body>")
                               .string();
  const morva::base::testing::EnvChanges env{{"FONTCONFIG_FILE", fonts_.config_file().string()},
                                             {"HOME", dir_.path().string()}};
  const ChildResult run = run_child(MORVA_RENDER, {page, "--out", out()}, env);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Png png = read_png(out());
  EXPECT_EQ(png.at(15, 10), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(png.at(15, 30), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(png.at(45, 10), (std::array<int, 4>{255, 255, 255, 255}));

  const ChildResult boxes = run_child(MORVA_LAYOUT, {"--boxes", page}, env);
  ASSERT_EQ(boxes.exit_code, 0) << boxes.err;
  const std::size_t start = boxes.out.find(R"({"i":3,)");
  ASSERT_NE(start, std::string::npos) << boxes.out;
  const auto img = nlohmann::json::parse(boxes.out.substr(start, boxes.out.find('\n', start) - start));
  EXPECT_EQ(img["tag"], "img");
  EXPECT_EQ(img["w"], 30.0);
  EXPECT_EQ(img["h"], 20.0);
}

// An image beside the page is decoded and drawn into its box; one outside the page's folder is not read.
TEST_F(RenderToolTest, ALocalImageIsDrawnAndOneOutsideThePageFolderIsNot) {
  const morva::scene::RgbaImage red{4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 0)};
  morva::scene::RgbaImage image = red;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = image.pixels[i + 3] = 255;
  ASSERT_TRUE(morva::scene::write_image_file((dir_.path() / "red.png").string(), image));
  const TempDir outside;
  ASSERT_TRUE(morva::scene::write_image_file((outside.path() / "red.png").string(), image));
  const ChildResult run = render("<!doctype html><body style='margin:0'>"
                                 "<img src='red.png' style='display:block;width:40px;height:40px'>"
                                 "<img src='" + (outside.path() / "red.png").string() +
                                 "' style='display:block;width:40px;height:40px'></body>");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Png png = read_png(out());
  EXPECT_EQ(png.at(20, 20), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(png.at(20, 60), (std::array<int, 4>{255, 255, 255, 255}));
}

// A frame's src names one of the page's files: it is drawn, with or without scripts on the page; one outside the
// page's folder stays blank and says why, as in the window.
TEST_F(RenderToolTest, AFrameShowsALocalSrcAndOneOutsideThePageFolderStaysBlank) {
  dir_.write("sub/inner.html", "<body style='margin:0;background:#0000ff'></body>");
  const TempDir outside;
  outside.write("evil.html", "<body style='margin:0;background:#00ff00'></body>");
  const std::string frames = "<iframe src='sub/inner.html' style='display:block;border:0;width:60px;height:60px'>"
                             "</iframe><iframe src='" + (outside.path() / "evil.html").string() +
                             "' style='display:block;border:0;width:60px;height:60px'></iframe>";
  for (const std::string script : {"", "<script>document.title = 'scripted';</script>"}) {
    SCOPED_TRACE(script.empty() ? "markup only" : "scripted");
    const ChildResult run = render("<!doctype html><body style='margin:0'>" + frames + script + "</body>");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Png png = read_png(out());
    EXPECT_EQ(png.at(30, 30), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(png.at(30, 90), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_NE(run.err.find("not rendering"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("outside the app's folder"), std::string::npos) << run.err;
  }
}

TEST(ImageNaturalSizeTest, HeadersAndSvgRootsGiveSizesAndTheDocumentIsUpdatedOnce) {
  namespace scene = morva::scene;
  TempDir dir;
  scene::RgbaImage picture{30, 20, std::vector<std::uint8_t>(30 * 20 * 4, 255)};
  const std::string png_path = (dir.path() / "a.png").string();
  ASSERT_TRUE(scene::write_image_file(png_path, picture));
  const auto png = scene::read_image_file(png_path);
  ASSERT_TRUE(png);
  struct Case {
    std::string bytes;
    std::optional<std::pair<float, float>> size;
  };
  const Case cases[] = {
      {*png, std::pair{30.0f, 20.0f}},
      {"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 10' width='80'></svg>", std::pair{80.0f, 20.0f}},
      {"<svg xmlns='http://www.w3.org/2000/svg'></svg>", std::nullopt},  // no size of its own
      {png->substr(0, 12), std::nullopt},                                   // a header cut short
      {"not an image", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto size = scene::image_natural_size(c.bytes);
    ASSERT_EQ(size.has_value(), c.size.has_value()) << c.bytes.substr(0, 40);
    if (size) {
      EXPECT_EQ(std::pair(size->width, size->height), *c.size);
    }
  }

  morva::web::ViewDocument document =
      morva::web::build_view_document("<img src='a.png'><img src='a.png'><img src='gone.png'>", {}).document;
  int resolved = 0;
  const scene::LocalImageResolver resolve = [&](std::string_view source) -> std::optional<std::string> {
    ++resolved;
    return source == "a.png" ? std::optional<std::string>(png_path) : std::nullopt;
  };
  EXPECT_TRUE(scene::apply_local_image_sizes(document, resolve));
  EXPECT_EQ(resolved, 2);  // each source once
  int sized = 0;
  for (const auto& [id, node] : document.nodes) {
    if (node.tag != morva::web::TagKind::Img) continue;
    if (node.element_data->url == "a.png") {
      EXPECT_EQ(node.element_data->intrinsic->width, 30.0f);
      EXPECT_EQ(node.computed_style->aspect_ratio, 1.5f);
      ++sized;
    } else {
      EXPECT_FALSE(node.element_data->intrinsic.has_value());
    }
  }
  EXPECT_EQ(sized, 2);
  EXPECT_FALSE(scene::apply_local_image_sizes(document, resolve));  // nothing changed: no second layout
}

// An image without a size of its own in the page lays out at its file's size, not the 300 × 150 default.
TEST_F(RenderToolTest, AnImageTakesItsFilesSize) {
  morva::scene::RgbaImage image{30, 20, std::vector<std::uint8_t>(30 * 20 * 4, 0)};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = image.pixels[i + 3] = 255;
  ASSERT_TRUE(morva::scene::write_image_file((dir_.path() / "red.png").string(), image));
  const ChildResult run = render("<!doctype html><body style='margin:0'><img src='red.png' style='display:block'>"
                                 "<div style='height:20px;background:#0000ff'></div></body>");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Png png = read_png(out());
  EXPECT_EQ(png.at(15, 10), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(png.at(15, 30), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(png.at(45, 10), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST_F(RenderToolTest, ARedBodyGivesARedCentre) {
  const ChildResult run = render("<!doctype html><body style='background:#ff0000'></body>", {"--time"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // --time adds one line of stage times, the pixel comparison's render figure among them, then the render's parts,
  // which lie within it.
  const std::regex stages(R"(pipeline_ms=[0-9.]+ replay_ms=[0-9.]+ render_ms=([0-9.]+) encode_ms=([0-9.]+) )"
                          R"(gpu_ms=([0-9.]+) readback_ms=([0-9.]+) setup_ms=[0-9.]+ png_ms=[0-9.]+\n)");
  std::smatch figures;
  ASSERT_TRUE(std::regex_match(run.out, figures, stages)) << run.out;
  const double parts = std::stod(figures[2]) + std::stod(figures[3]) + std::stod(figures[4]);
  EXPECT_LE(parts, std::stod(figures[1]) + 0.02) << run.out;
  const Png image = read_png(out());
  ASSERT_EQ(image.width, 800u);
  ASSERT_EQ(image.height, 600u);
  EXPECT_EQ(image.at(400, 300), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(RenderToolTest, RepeatedDrawsReportTheirMedianBesideTheFirstAndKeepTheFrame) {
  const ChildResult run =
      render("<!doctype html><body style='margin:0;background:#00ff00'><p>warm</p></body>", {"--time", "--repeat", "3"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::regex stages(R"(pipeline_ms=[0-9.]+ replay_ms=[0-9.]+ render_ms=([0-9.]+) encode_ms=([0-9.]+) )"
                          R"(gpu_ms=([0-9.]+) readback_ms=([0-9.]+) setup_ms=[0-9.]+ png_ms=[0-9.]+ )"
                          R"(first_render_ms=([0-9.]+)\n)");
  std::smatch figures;
  ASSERT_TRUE(std::regex_match(run.out, figures, stages)) << run.out;
  const double parts = std::stod(figures[2]) + std::stod(figures[3]) + std::stod(figures[4]);
  EXPECT_LE(parts, std::stod(figures[1]) + 0.02) << run.out;
  EXPECT_GT(std::stod(figures[5]), 0.0) << run.out;
  EXPECT_EQ(read_png(out()).at(790, 590), (std::array<int, 4>{0, 255, 0, 255}));
  const ChildResult bad = render("<!doctype html>", {"--time", "--repeat", "-1"});
  EXPECT_EQ(bad.exit_code, 2);
}

TEST_F(RenderToolTest, FormControlsReachTheFrameAndTheAccessibilityTreeKeepsPasswordsOut) {
  const std::string html =
      "<!doctype html><body style='margin:0'><input type=checkbox checked style='margin:0;width:40px;height:40px'>"
      "<input type=password value='hunter2'></body>";
  const ChildResult run = render(html);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The checked box's accent square fills its middle.
  const std::array<int, 4> middle = read_png(out()).at(20, 20);
  EXPECT_LT(middle[0], 80);
  EXPECT_GT(middle[2], 200);

  const std::string page = dir_.write("form.html", html).string();
  const std::string tree = (dir_.path() / "tree.json").string();
  const ChildResult a11y = run_child(MORVA_RENDER, {page, "--a11y", tree},
                                     {{"FONTCONFIG_FILE", fonts_.config_file().string()}});
  ASSERT_EQ(a11y.exit_code, 0) << a11y.err;
  std::ifstream file(tree);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  const nlohmann::json json = nlohmann::json::parse(text);
  std::vector<std::string> roles;
  for (const auto& node : json.at("nodes")) roles.push_back(node.at("role").get<std::string>());
  EXPECT_EQ(roles, (std::vector<std::string>{"window", "check_box", "password_input"}));
  EXPECT_EQ(json.at("nodes").at(1).at("toggle"), "on");
}

// A textarea's content and the labels of submit and reset inputs (the value, else the default label) are
// painted inside their boxes. The controls have no border or background, so every dark pixel is text.
TEST_F(RenderToolTest, TextareaContentAndInputButtonLabelsAreDrawnInsideTheirBoxes) {
  constexpr const char* kControl =
      "position:absolute;left:20px;width:120px;height:40px;margin:0;padding:0;border:0;background:#fff;"
      "font:16px \"Liberation Sans\";color:#000";
  const std::string html = std::string("<!doctype html><body style='margin:0'>") +
                           "<textarea style='top:20px;" + kControl + "'>Notes here</textarea>" +
                           "<input type=submit value='Send' style='top:80px;" + kControl + "'>" +
                           "<input type=reset style='top:140px;" + kControl + "'></body>";
  const ChildResult run = render(html);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Png image = read_png(out());
  ASSERT_EQ(image.width, 800u);
  std::array<int, 3> inside{};
  int outside = 0;
  for (std::uint32_t y = 0; y < 220; ++y) {
    for (std::uint32_t x = 0; x < 200; ++x) {
      const auto px = image.at(x, y);
      if (px[0] + px[1] + px[2] >= 3 * 128) continue;
      const bool in_column = x >= 20 && x < 140;
      if (in_column && y >= 20 && y < 60) {
        ++inside[0];
      } else if (in_column && y >= 80 && y < 120) {
        ++inside[1];
      } else if (in_column && y >= 140 && y < 180) {
        ++inside[2];
      } else {
        ++outside;
      }
    }
  }
  for (int count : inside) EXPECT_GT(count, 40);
  EXPECT_EQ(outside, 0);
}

TEST_F(RenderToolTest, TheFrameSizeFollowsWidthHeightAndScale) {
  const ChildResult run = render("<body style='background:#00ff00'></body>", {"--width", "100", "--height", "50",
                                                                             "--scale", "2"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Png image = read_png(out());
  EXPECT_EQ(image.width, 200u);
  EXPECT_EQ(image.height, 100u);
  EXPECT_EQ(image.at(199, 99), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(RenderToolTest, ABlueBoxIsBlueInsideAndWhiteOnePixelOutside) {
  constexpr const char* kPage =
      "<!doctype html><body style='margin:8px'><div style='width:100px;height:50px;background:#0000ff'></div></body>";
  const ChildResult run = render(kPage);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Png image = read_png(out());
  const std::array<int, 4> blue{0, 0, 255, 255};
  const std::array<int, 4> white{255, 255, 255, 255};
  for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{107u, 57u}, std::pair{58u, 33u}}) {
    EXPECT_EQ(image.at(x, y), blue) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{7u, 30u}, std::pair{108u, 30u}, std::pair{50u, 7u}, std::pair{50u, 58u}}) {
    EXPECT_EQ(image.at(x, y), white) << x << "," << y;
  }
}

TEST_F(RenderToolTest, BlackTextPutsDarkPixelsOnlyInsideItsBox) {
  constexpr const char* kPage =
      "<!doctype html><body style='margin:8px'><span style='font:16px \"Liberation Sans\";color:#000'>Hello</span>"
      "</body>";
  const ChildResult run = render(kPage);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Png image = read_png(out());
  // The span's layout box, as the layout tool reports it with the same fonts.
  const ChildResult boxes = run_child(MORVA_LAYOUT, {"--boxes", (dir_.path() / "page.html").string()},
                                      {{"FONTCONFIG_FILE", fonts_.config_file().string()}});
  ASSERT_EQ(boxes.exit_code, 0) << boxes.err;
  const std::size_t line = boxes.out.find("\"tag\":\"span\"");
  ASSERT_NE(line, std::string::npos) << boxes.out;
  auto number = [&](const char* key) { return std::stod(boxes.out.substr(boxes.out.find(key, line) + 4)); };
  const double bx = number("\"x\":"), by = number("\"y\":"), bw = number("\"w\":"), bh = number("\"h\":");
  ASSERT_GT(bw, 20.0);
  int inside = 0;
  int outside = 0;
  for (std::uint32_t y = 0; y < 100; ++y) {
    for (std::uint32_t x = 0; x < 200; ++x) {
      const auto px = image.at(x, y);
      if (px[0] + px[1] + px[2] >= 3 * 128) continue;
      const bool in_box = x + 1 >= bx && x < bx + bw + 1 && y + 1 >= by && y < by + bh + 1;
      (in_box ? inside : outside)++;
    }
  }
  EXPECT_GT(inside, 40);
  EXPECT_EQ(outside, 0);
}

// A view package folder with --view: its view laid out and painted by the view walk. The toggle's track, off,
// is where the library entry lays it out.
TEST_F(RenderToolTest, ViewOfAPackageRendersItsWidgets) {
  const ChildResult rendered = run_child(MORVA_RENDER, {MORVA_VIEW_PACKAGE, "--view", "main", "--out", out()},
                                         {{"FONTCONFIG_FILE", fonts_.config_file().string()}});
  ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
  const Png png = read_png(out());
  ASSERT_EQ(png.width, 800u);

  auto loaded = morva::scene::load_view_package(MORVA_VIEW_PACKAGE, "main");
  ASSERT_TRUE(loaded) << loaded.error().message();
  auto provider = zog::draw::SystemTextProvider::create(fonts_.database());
  ASSERT_TRUE(provider) << provider.error().message();
  morva::scene::ViewSceneState scene;
  ASSERT_TRUE(morva::scene::record_view_frame(scene, *loaded, *provider, 800, 600, 1));
  const auto& toggle = scene.view_layout_boxes.at("toggle");
  EXPECT_FLOAT_EQ(toggle.width, 92);
  const auto track = png.at(static_cast<std::uint32_t>(toggle.x + 30), static_cast<std::uint32_t>(toggle.y + 10));
  EXPECT_NEAR(track[0], 209, 8);  // #d1d5db
  EXPECT_NEAR(track[2], 219, 8);
  const auto knob = png.at(static_cast<std::uint32_t>(toggle.x + 10), static_cast<std::uint32_t>(toggle.y + 10));
  EXPECT_GT(knob[0], 245);  // the white knob at x + 2

  const ChildResult unknown = run_child(MORVA_RENDER, {MORVA_VIEW_PACKAGE, "--view", "nope", "--out", out()});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("no view named"), std::string::npos) << unknown.err;
}

// A view's 3D canvas is drawn by the 3D engine the program installs, before the 2D frame that shows it: a flat red
// cube in the middle of the canvas's clear colour.
TEST_F(RenderToolTest, AViewsCanvasShowsItsScene) {
  const std::string objects =
      R"([{\"id\": \"cube\", \"geometry\": {\"type\": \"Cube\"}, )"
      R"(\"material\": {\"type\": \"Flat\", \"color\": \"#ff0000\"}}])";
  dir_.write("app/MORVA.MANIFEST.json",
             R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", "data": "data/app.json", )"
             R"("view": "views/main.plov"}})");
  dir_.write("app/data/app.json", R"({"document_id": "app", "nodes": [], "bindings": []})");
  dir_.write("app/views/main.plov", R"({"view_id": "main", "root": "root", "nodes": [)"
                                    R"({"id": "root", "type": "box", "children": ["scene"]},)"
                                    R"({"id": "scene", "type": "canvas3d", "attrs": {"objects_json": ")" +
                                        objects +
                                        R"("}, "computed_style": {"display": "block", )"
                                        R"("width": {"length": {"px": 160}}, "height": {"length": {"px": 120}}}}]})");
  const ChildResult rendered =
      run_child(MORVA_RENDER,
                {(dir_.path() / "app").string(), "--view", "main", "--width", "200", "--height", "150", "--out", out()},
                {{"FONTCONFIG_FILE", fonts_.config_file().string()}});
  ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
  const Png png = read_png(out());
  ASSERT_EQ(png.width, 200u);
  const auto near = [](std::array<int, 4> pixel, std::array<int, 3> expected, int tolerance) {
    for (int i = 0; i < 3; ++i) {
      if (std::abs(pixel[i] - expected[i]) > tolerance) return false;
    }
    return true;
  };
  const auto centre = png.at(80, 60);
  EXPECT_TRUE(near(centre, {255, 0, 0}, 2)) << centre[0] << "," << centre[1] << "," << centre[2];
  for (const auto& [x, y] : {std::pair{1u, 1u}, {158u, 1u}, {1u, 118u}, {158u, 118u}}) {
    const auto corner = png.at(x, y);
    EXPECT_TRUE(near(corner, {80, 80, 97}, 2)) << x << "," << y << ": " << corner[0] << "," << corner[1] << ","
                                              << corner[2];
  }
  // Beside the canvas the view's white shows.
  EXPECT_TRUE(near(png.at(180, 60), {255, 255, 255}, 0));
}

// The leftmost dark pixel of row `y`; -1 without one.
int dark_left(const Png& png, std::uint32_t y) {
  for (std::uint32_t x = 0; x < png.width; ++x) {
    const auto pixel = png.at(x, y);
    if (pixel[0] + pixel[1] + pixel[2] < 3 * 128) return static_cast<int>(x);
  }
  return -1;
}

// --at samples the CSS animations the page's styles name that many milliseconds after the first frame: a box that
// moves its `left` from 0 to 200 px in one linear second stands half way at 500 ms.
TEST_F(RenderToolTest, ThePictureIsOfThePageItsScriptsBuilt) {
  // A box the page's script adds, one a deferred script colours and one a message posted by the script colours;
  // with --no-scripts the page is drawn as its markup stands.
  dir_.write("late.js", "document.getElementById('b').style.background = '#0000ff';");
  const std::string html =
      "<!doctype html><style>body{margin:0} div{width:100px;height:100px}</style><div id=b></div>"
      "<script src=late.js defer></script><script>"
      "const a = document.createElement('div'); a.style.background = '#ff0000'; document.body.prepend(a);"
      "const c = document.createElement('div'); document.body.append(c); const ch = new MessageChannel();"
      "ch.port1.onmessage = () => { c.style.background = '#00ff00'; }; ch.port2.postMessage(1);</script>";
  const ChildResult run = render(html);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Png image = read_png(out());
  EXPECT_EQ(image.at(50, 50), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(image.at(50, 150), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(image.at(50, 250), (std::array<int, 4>{0, 255, 0, 255}));
  // A script's error is reported where it was thrown.
  const ChildResult failing = render("<p>x</p>\n<script>\n  null.x;\n</script>");
  ASSERT_EQ(failing.exit_code, 0) << failing.err;
  EXPECT_NE(failing.err.find("/page.html:3:"), std::string::npos) << failing.err;

  ASSERT_EQ(render(html, {"--no-scripts"}).exit_code, 0);
  image = read_png(out());
  EXPECT_EQ(image.at(50, 50), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(image.at(50, 150), (std::array<int, 4>{255, 255, 255, 255}));
}

// The frame and the accessibility tree are those of the document the scripts left, not of its markup: a box the
// script checked through its property (which no attribute records) is drawn and described as checked.
TEST_F(RenderToolTest, AScriptedPageIsDrawnFromItsLiveDocument) {
  const std::string html =
      "<!doctype html><body style='margin:0'><input id=c type=checkbox style='margin:0;width:40px;height:40px'>"
      "<script>document.getElementById('c').checked = true;</script></body>";
  const ChildResult run = render(html, {"--a11y", (dir_.path() / "tree.json").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::array<int, 4> middle = read_png(out()).at(20, 20);
  EXPECT_LT(middle[0], 80);
  EXPECT_GT(middle[2], 200);
  std::ifstream file(dir_.path() / "tree.json");
  const nlohmann::json json = nlohmann::json::parse(file);
  ASSERT_EQ(json.at("nodes").size(), 2u) << json.dump();
  EXPECT_EQ(json.at("nodes").at(1).at("toggle"), "on");
  // Without its scripts the box is as its markup left it.
  ASSERT_EQ(render(html, {"--no-scripts"}).exit_code, 0);
  EXPECT_EQ(read_png(out()).at(20, 20), (std::array<int, 4>{255, 255, 255, 255}));
}

// The page's canvases show what its scripts drew: a 2D canvas filled red, and a WebGPU canvas whose current
// texture the page cleared to green; beside them the page's white.
TEST_F(RenderToolTest, CanvasesShowWhatTheScriptsDrew) {
  const std::string html =
      "<!doctype html><style>body{margin:0} canvas{display:block}</style>"
      "<canvas id=a width=64 height=64></canvas><canvas id=g width=64 height=64></canvas><script>"
      "const a = document.getElementById('a').getContext('2d'); a.fillStyle = '#ff0000'; a.fillRect(0, 0, 64, 64);" +
      morva::scene::testing::clear_webgpu_canvas_green("g") + "</script>";
  const ChildResult run = render(html);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Png image = read_png(out());
  EXPECT_EQ(image.at(32, 32), (std::array<int, 4>{255, 0, 0, 255})) << run.err;
  EXPECT_EQ(image.at(32, 96), (std::array<int, 4>{0, 255, 0, 255})) << run.err;
  EXPECT_EQ(image.at(3, 125), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(image.at(100, 32), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(image.at(32, 200), (std::array<int, 4>{255, 255, 255, 255}));
}

// WebGL canvases show what the pages drew through the layer: a WebGL 2 triangle red at its centre on the clear
// colour, and three.js's lit cube as the reference browser showed the same page.
TEST_F(RenderToolTest, WebGlCanvasesShowWhatThePagesDrew) {
  const std::string triangle = (std::filesystem::path(MORVA_WEBGL_PAGES) / "webgl2_triangle.html").string();
  ChildResult run = run_child(MORVA_RENDER, {triangle, "--out", out(), "--width", "128", "--height", "128"},
                              {{"FONTCONFIG_FILE", fonts_.config_file().string()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Png image = read_png(out());
  ASSERT_EQ(image.width, 128u) << run.err;
  EXPECT_EQ(image.at(32, 35), (std::array<int, 4>{255, 0, 0, 255})) << run.err;
  EXPECT_EQ(image.at(1, 62), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(image.at(62, 1), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(image.at(100, 32), (std::array<int, 4>{255, 255, 255, 255}));

  ASSERT_EQ(morva::scene::testing::write_three_cube_page(dir_.path()), "");
  run = run_child(MORVA_RENDER,
                  {(dir_.path() / "three_cube.html").string(), "--out", out(), "--width", "300", "--height", "300"},
                  {{"FONTCONFIG_FILE", fonts_.config_file().string()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto cube = morva::scene::testing::compare_with_three_cube_reference(morva::scene::testing::read_png(out()));
  ASSERT_TRUE(cube.error.empty()) << cube.describe() << run.err;
  EXPECT_GT(cube.cube, 10000) << cube.describe();
  EXPECT_GE(cube.cube_close, cube.cube * 95 / 100) << cube.describe();
  EXPECT_GE(cube.background_exact, cube.background * 99 / 100) << cube.describe();
  // Beside the canvas, the page's white.
  image = read_png(out());
  EXPECT_EQ(image.at(280, 100), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST_F(RenderToolTest, AtSamplesThePagesAnimationsAtThatTime) {
  const std::string html =
      "<style>body{margin:8px}@keyframes slide{from{left:0}to{left:200px}}"
      "#box{position:relative;width:40px;height:40px;background:#000;animation:slide 1s linear}</style>"
      "<div id=box></div>";
  for (const auto& [at, left] : std::vector<std::pair<std::string, int>>{{"500", 108}, {"250", 58}, {"", 8}}) {
    std::vector<std::string> extra;
    if (!at.empty()) extra = {"--at", at};
    const ChildResult rendered = render(html, extra);
    ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
    EXPECT_NEAR(dark_left(read_png(out()), 28), left, 1) << "--at " << at;
  }
  EXPECT_EQ(render(html, {"--at", "-1"}).exit_code, 2);
}

// With --at, a scripted page runs until that instant after its first frame: a class its timer adds transitions
// (a 4 s linear blue to red stands about half way at 2 s, not at its end), and a timer due later has not fired.
TEST_F(RenderToolTest, AtRunsTheScriptsTimersUntilThenAndTheirStyleChangesTransition) {
  const std::string html =
      "<!doctype html><style>body{margin:0} div{width:100px;height:100px}"
      "#b{background:rgb(0,0,255);transition:background-color 4s linear} #b.on{background:rgb(255,0,0)}</style>"
      "<div id=b></div><div id=c></div><script>"
      "setTimeout(() => document.getElementById('b').classList.add('on'), 0);"
      "setTimeout(() => { document.getElementById('c').style.background = '#00ff00'; }, 60000);</script>";
  const ChildResult rendered = render(html, {"--at", "2000"});
  ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
  const Png image = read_png(out());
  const std::array<int, 4> mid = image.at(50, 50);
  // Timers fire late on a loaded machine: the check leaves room for that, not for a jump to either end.
  EXPECT_GT(mid[0], 40) << mid[0] << "," << mid[2];
  EXPECT_LT(mid[0], 215) << mid[0] << "," << mid[2];
  EXPECT_NEAR(mid[0] + mid[2], 255, 2);
  EXPECT_EQ(image.at(50, 150), (std::array<int, 4>{255, 255, 255, 255}));
}

// A view whose node plays a registered animation starts it once, and says so with MORVA_ANIM_DEBUG on.
TEST_F(RenderToolTest, AViewStartsItsAutoplayAnimationOnce) {
  const ChildResult rendered = run_child(
      MORVA_RENDER, {MORVA_AUTOPLAY_PACKAGE, "--view", "main", "--at", "500", "--out", out()},
      {{"FONTCONFIG_FILE", fonts_.config_file().string()}, {"MORVA_ANIM_DEBUG", "1"}});
  ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
  const std::regex started("Started autoplay animation 'fade' on node 'n1' \\(id=[0-9]+\\)\n");
  const auto matches = std::distance(std::sregex_iterator(rendered.err.begin(), rendered.err.end(), started),
                                     std::sregex_iterator());
  EXPECT_EQ(matches, 1) << rendered.err;
  // Half way through the fade the black box is grey over the white page: neither black nor white.
  const auto pixel = read_png(out()).at(20, 20);
  EXPECT_GT(pixel[0], 60);
  EXPECT_LT(pixel[0], 230);
}

// What the tool reads of a page before drawing it: whether anything in it runs script, and the sheets it links
// from beside it, keyed by the href as written.
TEST(ReadPageFilesTest, TellsScriptedPagesAndReadsOnlyTheSheetsLinkedBesideThePage) {
  struct Case {
    const char* what;
    const char* html;
    bool scripted;
  };
  const Case cases[] = {
      {"plain", "<p>a script word: onload</p><!-- <script> -->", false},
      {"script element", "<p>x</p><script>1</script>", true},
      {"script in svg", "<svg><script>1</script></svg>", true},
      {"handler attribute", "<div><span onclick='x()'>y</span></div>", true},
      {"handler deep in a table", "<table><tr><td><img src=a.png onerror=f()></table>", true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const auto files = morva::scene::read_page_files(dir.write("page.html", c.html));
    ASSERT_TRUE(files) << c.what;
    EXPECT_EQ(files->scripted, c.scripted) << c.what;
    EXPECT_TRUE(files->sheets.sheets.empty()) << c.what;
  }

  dir.write("a.css", "p{color:red}");
  dir.write("b.css", "p{color:blue}");
  dir.write("c.css", "p{color:green}");
  const auto files = morva::scene::read_page_files(dir.write(
      "page.html",
      "<head><link rel=stylesheet href=a.css><link rel='alternate stylesheet' title=t href='b.css?v=2#x'>"
      "<link rel=icon href=c.css><link rel=stylesheet href=missing.css><link rel=stylesheet href=//host/a.css>"
      "<link rel=stylesheet href=file:c.css></head><body><link rel=stylesheet href=c.css></body>"));
  ASSERT_TRUE(files);
  EXPECT_FALSE(files->scripted);
  std::map<std::string, std::string> sheets(files->sheets.sheets.begin(), files->sheets.sheets.end());
  EXPECT_EQ(sheets, (std::map<std::string, std::string>{
                        {"a.css", "p{color:red}"}, {"b.css?v=2#x", "p{color:blue}"}, {"c.css", "p{color:green}"}}));
}

}  // namespace
