// Image sources, the private cache folder, image drawing with inline SVG, and the raster decoders.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <webp/encode.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "morva-base/testing/temp_dir.h"
#include "morva-base/text.h"
#include "morva-scene/paint/image_header.h"
#include "morva-scene/paint/image_paint.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/paint/inline_svg.h"
#include "morva-scene/tests/open_watch.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;
using base::testing::TempDir;
using zog::draw::PaintRect;
using zog::draw::Painter;

// Reads in binary so that byte comparisons are exact. A file that can't be opened gives an empty
// string rather than an error, so a missing file shows up as a mismatch against the expected text.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Picks one alternative out of the painter's variant commands and copies the matches in recorded
// order, so index 0 is the first such command drawn.
template <class T>
std::vector<T> commands_of(const Painter& painter) {
  std::vector<T> out;
  for (const auto& cmd : painter.commands) {
    if (const auto* c = std::get_if<T>(&cmd)) out.push_back(*c);
  }
  return out;
}

// Every test gets a cache folder of its own.
class ImageSourceTest : public ::testing::Test {
 protected:
  // The cache folder must be set before it is read back into the state. The https base URL makes
  // each test start as a remote page; tests for local apps overwrite it.
  void SetUp() override {
    set_image_cache_folder(dir.path() / "cache");
    state.data_uri_dir = image_cache_folder();
    state.base_url = "https://example.com/pages/index.html";
  }
  TempDir dir;
  // gtest builds a new fixture object per test, so the remembered data URIs and failed URLs held
  // here never carry over from one test to the next.
  ImageSourceState state;
};

TEST_F(ImageSourceTest, DataUrisAreDecodedIntoTheCacheFolder) {
  // No media type is given, so the file gets the .bin ending, and %20 in the payload is decoded to
  // a space.
  const auto plain = resolve_image_source(state, "data:,hello%20there");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->ends_with(".bin"));
  EXPECT_TRUE(fs::path(*plain).filename().string().starts_with("morva-data-uri-"));
  EXPECT_EQ(file_text(*plain), "hello there");

  // '@' is outside the Base64 alphabet, so the whole source is refused. Without the ;base64 marker
  // the same three characters are ordinary text, and the next call accepts them.
  EXPECT_EQ(resolve_image_source(state, "data:image/png;base64,@@@"), std::nullopt);
  const auto percent = resolve_image_source(state, "data:image/png,@@@");
  ASSERT_TRUE(percent);
  EXPECT_TRUE(percent->ends_with(".png"));
  EXPECT_EQ(resolve_image_source(state, "data:image/png;base64"), std::nullopt);  // no comma

  // The eight Base64 characters decode to six bytes: PHN2 gives "<sv" and Zy8+ gives "g/>".
  const auto svg = resolve_image_source(state, "data:image/svg+xml;base64,PHN2Zy8+");
  ASSERT_TRUE(svg);
  EXPECT_TRUE(svg->ends_with(".svg"));
  EXPECT_EQ(file_text(*svg), "<svg/>");

  // Resolved twice: one file; deleted: written again.
  EXPECT_EQ(resolve_image_source(state, "data:,hello%20there"), plain);
  fs::remove(*plain);
  EXPECT_EQ(resolve_image_source(state, "data:,hello%20there"), plain);
  // The path check above would pass on a remembered entry alone. Only reading the content shows
  // that the deleted file was written again.
  EXPECT_EQ(file_text(*plain), "hello there");
}

TEST_F(ImageSourceTest, CacheFolderIsPrivateAndPlantedLinksAreNotFollowed) {
  const fs::path folder = dir.path() / "loose";
  fs::create_directories(folder);
  // Opens the folder to everybody first, so the 0700 expected below can only come from
  // open_private_cache_folder tightening a folder that already existed.
  fs::permissions(folder, fs::perms::all);
  const fs::path outside = dir.write("outside/secret.txt", "secret");
  fs::create_symlink(outside, folder / "planted-before");
  ASSERT_TRUE(open_private_cache_folder(folder));
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // st_mode also carries the file type, so the mask keeps just the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // symlink_status looks at the entry itself instead of its target, so this shows that the link
  // was removed from the folder.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "planted-before")));

  // A link planted under the very name a data URI will use is replaced, not written through.
  const std::string source = "data:image/png,abc";
  // Rebuilds the name the resolver will choose: prefix, hex key of the whole source, and the
  // ending for the media type. The link has to be planted after the folder was opened, because
  // opening it clears out planted links.
  const fs::path target = folder / ("morva-data-uri-" + key_hex(source_key(source)) + ".png");
  fs::create_symlink(outside, target);
  state.data_uri_dir = folder;
  const auto path = resolve_image_source(state, source);
  ASSERT_TRUE(path);
  EXPECT_EQ(fs::path(*path), target);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
  EXPECT_EQ(file_text(target), "abc");
  // Had the write gone through the link, this file would now hold "abc".
  EXPECT_EQ(file_text(outside), "secret");

  // An existing file with other content is not reused as it stands.
  std::ofstream(target, std::ios::trunc) << "tampered";
  // Forgets the remembered path, so the next call has to deal with the altered file on disk
  // instead of answering from memory.
  state.data_uri_cache.clear();
  ASSERT_TRUE(resolve_image_source(state, source));
  EXPECT_EQ(file_text(target), "abc");

  // A link in place of the folder itself is refused.
  const fs::path linked = dir.path() / "linked";
  // The target is a real directory, created above along with secret.txt, so the refusal is due to
  // the link and not to a missing folder.
  fs::create_symlink(dir.path() / "outside", linked);
  EXPECT_FALSE(open_private_cache_folder(linked));
}

TEST_F(ImageSourceTest, RemotePagesReachNoLocalFile) {
  const fs::path planted = dir.write("x.png", "planted");
  // The page URL has the path /pages/index.html. Mapped onto this package, ../../x.png would land
  // exactly on the planted file, so the refusal is not just a failed lookup.
  const fs::path app = dir.mkdir("app/pages");
  state.package_root = dir.path() / "app";
  for (const std::string& source :
       {"file://" + planted.string(), planted.string(), std::string("../../x.png"), std::string("/etc/passwd"),
        std::string("file:///etc/passwd"), std::string("https://example.com/x.png"), std::string("//cdn/x.png")}) {
    EXPECT_EQ(resolve_image_source(state, source), std::nullopt) << source;
    Painter painter(1, 100, 100);
    // The unresolved source is also passed as the key, so drawing has to refuse it by itself,
    // without relying on the resolver having said no.
    draw_image_source(painter, source, source, {{0, 0, 10, 10}, std::nullopt, web::ReplacedFitMode::Fill}, 0);
    EXPECT_TRUE(painter.images.empty()) << source;
    // Covers clip commands too: a refused image must leave no trace in the painter.
    EXPECT_TRUE(painter.commands.empty()) << source;
  }
  // Remote images are not fetched at all yet, and not marked as failed either.
  EXPECT_EQ(fetch_remote_image(state, "https://example.com/x.png"), std::nullopt);
  EXPECT_TRUE(state.failed_image_urls.empty());
}

TEST_F(ImageSourceTest, LocalAppsResolveFilesAndPackagePathsStayInside) {
  const fs::path planted = dir.write("x.png", "planted");
  const fs::path root = dir.mkdir("app");
  const fs::path inside = dir.write("app/img/a.png", "a");
  const fs::path asset = dir.write("app/assets/logo.png", "logo");
  // By name this lies inside the package, so a check on the path text alone would let it through.
  fs::create_symlink(planted, root / "img" / "escape.png");
  state.package_root = root;

  state.base_url = "zuno-asset://app/index.html";
  EXPECT_EQ(resolve_image_source(state, "img/a.png"), inside.string());
  // There is no somewhere/else folder. The file is found under assets by its last name component.
  EXPECT_EQ(resolve_image_source(state, "somewhere/else/logo.png"), asset.string());
  EXPECT_EQ(resolve_image_source(state, "../x.png"), std::nullopt);
  // img/.. cancels out and leaves ../x.png, so the climb only shows once the path is folded.
  EXPECT_EQ(resolve_image_source(state, "img/../../x.png"), std::nullopt);
  EXPECT_EQ(resolve_image_source(state, "img/escape.png"), std::nullopt);  // a link out of the package
  EXPECT_EQ(resolve_image_source(state, planted.string()), std::nullopt);
  EXPECT_EQ(resolve_image_source(state, "javascript:alert(1)"), std::nullopt);
  EXPECT_EQ(resolve_image_source(state, "#frag"), std::nullopt);

  // A page loaded from a file names files by URL or relative to itself.
  state.base_url = "file://" + (root / "index.html").string();
  EXPECT_EQ(resolve_image_source(state, "img/a.png"), inside.string());
  EXPECT_EQ(resolve_image_source(state, "file://" + inside.string()), inside.string());
  // A file URL that names another host is refused, not read as a local path.
  EXPECT_EQ(resolve_image_source(state, "file://remote-host/share/a.png"), std::nullopt);

  // App asset URLs go through the app's own resolver.
  state.resolve_asset_url = [&](std::string_view source) -> std::optional<fs::path> {
    if (source == "zuno-asset://app/img/a.png") return inside;
    return std::nullopt;
  };
  // The page is still a file URL here, and the app's resolver knows just this one asset URL.
  EXPECT_EQ(resolve_image_source(state, "zuno-asset://app/img/a.png"), inside.string());
}

TEST_F(ImageSourceTest, AFilePageDrawsOnlyPicturesInsideItsAppFolder) {
  const fs::path root = dir.mkdir("app");
  const fs::path inside = dir.write("app/img/a.png", "a");
  const fs::path planted = dir.write("x.png", "planted");
  fs::create_symlink(planted, root / "img" / "link.png");
  state.base_url = "file://" + (root / "pages" / "index.html").string();
  state.local_root = root;
  testing::OpenWatch watch(planted);
  // An unarmed watch would let the touched() checks below pass without proving anything.
  ASSERT_TRUE(watch.armed());
  // An <img> or a CSS background (whose url() the loader made absolute) from the app's pages.
  for (const std::string& source :
       {std::string("../../x.png"), std::string("%2e%2e/%2e%2e/x.png"), std::string("../img/%2E%2E/../x.png"),
        std::string("/x.png"), "file://" + planted.string(), "file://" + root.string() + "/../x.png",
        std::string("../img/link.png"), "file://" + (root / "img" / "link.png").string()}) {
    // From app/pages, two steps up reach the folder holding x.png. %2e is an encoded dot, so
    // containment has to be judged on the decoded path, and link.png has to be judged by where it
    // leads.
    EXPECT_EQ(resolve_image_source(state, source), std::nullopt) << source;
  }
  // Refusing is not enough: the outside file must not even be opened on the way to the answer.
  EXPECT_FALSE(watch.touched());
  // A climb that stays inside the app is allowed. app/pages is never created on disk, so the ".."
  // has to be folded in the path; opening the path as written would fail.
  EXPECT_EQ(resolve_image_source(state, "../img/a.png"), inside.string());
  EXPECT_EQ(resolve_image_source(state, "file://" + inside.string()), inside.string());

  // Without a folder of its own, a file page's pictures must lie beside it.
  state.local_root.reset();
  state.base_url = "file://" + (root / "index.html").string();
  EXPECT_EQ(resolve_image_source(state, "img/a.png"), inside.string());
  // The page's own folder is now the limit, and x.png sits one level above it.
  EXPECT_EQ(resolve_image_source(state, "../x.png"), std::nullopt);
  EXPECT_FALSE(watch.touched());
}

TEST(ImageSourceNames, SvgSourcesAndKeys) {
  // The ending counts in all lower or all upper case but not mixed, while the data and inline
  // prefixes count whatever the text ends in.
  for (const auto& [text, svg] : std::vector<std::pair<std::string_view, bool>>{{"a.svg", true},
                                                                                {"A.SVG", true},
                                                                                {"a.Svg", false},
                                                                                {"data:image/svg+xml,<svg/>", true},
                                                                                {"inline-svg:<svg/>", true},
                                                                                {"a.png", false}}) {
    EXPECT_EQ(is_svg_source(text), svg) << text;
  }
  EXPECT_TRUE(is_http_url("http://a") && is_http_url("https://a") && !is_http_url("ftp://a"));
  // Keys are padded to 16 hex digits, so 0x1f becomes fourteen zeros and "1f", and file names keep
  // a fixed length.
  EXPECT_EQ(key_hex(0x1f), "000000000000001f");
  EXPECT_NE(source_key("a"), source_key("b"));
  EXPECT_EQ(inline_svg_file_name("<svg/>"), "morva-inline-" + key_hex(source_key("<svg/>")) + ".svg");
}

TEST_F(ImageSourceTest, RasterImagesDrawOnlyResolvedFilesWithTheirFit) {
  const fs::path root = dir.mkdir("app");
  const fs::path image = dir.write("app/a.png", "png");
  state.package_root = root;
  state.base_url = "zuno-asset://app/index.html";
  const auto key = resolve_image_source(state, "a.png");
  ASSERT_TRUE(key);
  Painter painter(1, 100, 100);
  // The clip covers only part of the target rectangle, and the z value is one below the largest
  // int32.
  draw_image_source(painter, "a.png", *key,
                    {{10, 10, 40, 30}, PaintRect{0, 0, 30, 30}, web::ReplacedFitMode::Cover},
                    std::numeric_limits<std::int32_t>::max() - 1);
  ASSERT_EQ(painter.images.size(), 1u);
  EXPECT_EQ(painter.images[0].path, image);
  // The rectangle is recorded whole. Cropping is left to the clip pushed around the image.
  EXPECT_EQ(painter.images[0].rect, (PaintRect{10, 10, 40, 30}));
  EXPECT_EQ(painter.images[0].mode, 2);
  // Raising z for drawing must stop at the maximum; wrapping would turn it negative and put the
  // image behind everything.
  EXPECT_EQ(painter.images[0].z, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(commands_of<zog::draw::PushClip>(painter).size(), 1u);
  // Each push needs its pop, or the clip would go on to crop whatever is drawn next.
  EXPECT_EQ(commands_of<zog::draw::PopClip>(painter).size(), 1u);
}

TEST_F(ImageSourceTest, InlineSvgIsWrittenOnceAndFillsItsRectangle) {
  const std::string source = "inline-svg:<svg width='4'/>";
  Painter painter(1, 300, 300);
  const ImageGeometry geometry{{0, 0, 200, 100}, std::nullopt, web::ReplacedFitMode::Contain};
  draw_image_source(painter, source, source, geometry, 1);
  draw_image_source(painter, source, source, geometry, 1);
  // One character of markup differs, which must be enough to give this drawing a file of its own.
  draw_image_source(painter, "inline-svg:<svg width='5'/>", "", geometry, 1);
  const auto drawn = commands_of<zog::draw::DrawSvg>(painter);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].path, drawn[1].path);
  EXPECT_NE(drawn[0].path, drawn[2].path);
  EXPECT_EQ(drawn[0].path.parent_path(), dir.path() / "cache");
  // The file holds the bare markup, without the inline-svg: prefix.
  EXPECT_EQ(file_text(drawn[0].path), "<svg width='4'/>");
  // The full 200 by 100 rectangle is passed on, despite Contain and the markup's width of 4.
  EXPECT_EQ(drawn[0].size, (zog::draw::Vec2{200, 100}));
  // A z of 1 comes out as 3, so drawing adds 2.
  EXPECT_EQ(drawn[0].z, 3);
  EXPECT_FALSE(drawn[0].style.has_value());

  // Entirely outside the clip: nothing, and the clip stack as it was.
  Painter clipped(1, 300, 300);
  // The image ends at 20 and the clip starts at 50, so they share no area.
  draw_image_source(clipped, source, source, {{0, 0, 20, 20}, PaintRect{50, 50, 10, 10}, web::ReplacedFitMode::Fill},
                    0);
  EXPECT_TRUE(commands_of<zog::draw::DrawSvg>(clipped).empty());
  // Any clip pushed before the drawing was skipped must have been popped again.
  EXPECT_EQ(clipped.clip_depth, 0u);
}

// ---- Decoders: small images written with the same libraries.

std::string png_bytes(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& rgba) {
  // libpng's simplified API needs the struct zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer this call only reports the size needed; the second call writes. A row stride of
  // 0 means tightly packed rows, so rgba must hold w * h * 4 bytes.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  // The write stores the number of bytes really used in size, so the string is cut to that.
  out.resize(size);
  return out;
}

std::string jpeg_bytes(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  jpeg_compress_struct encoder{};
  jpeg_error_mgr errors{};
  // The error handler must be in place before the encoder is created, since creation can already
  // report errors. The standard handler ends the process on a fatal error.
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates the output itself, and the caller has to free
  // it.
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = w;
  encoder.image_height = h;
  encoder.input_components = 3;
  encoder.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. Quality comes after,
  // because the defaults would overwrite it.
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, 95, TRUE);
  jpeg_start_compress(&encoder, TRUE);
  std::vector<std::uint8_t> row;
  for (std::uint32_t x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
  // jpeg_write_scanlines advances next_scanline, which ends the loop. The image is one solid
  // colour, so the same row serves every time.
  while (encoder.next_scanline < h) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&encoder, &line, 1);
  }
  jpeg_finish_compress(&encoder);
  // buffer and size are final only after jpeg_finish_compress, and the bytes must be copied before
  // the buffer is freed.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&encoder);
  std::free(buffer);
  return out;
}

TEST(ImageHeader, EachFormatGivesItsSize) {
  // Six RGBA pixels, 24 bytes, for an image 3 wide and 2 high.
  const std::vector<std::uint8_t> pixels{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 0, 0, 0, 0,
                                         10, 20, 30, 255, 40, 50, 60, 255};
  std::uint8_t* webp_out = nullptr;
  // The stride is 12 bytes, 3 pixels of 4 bytes each. A size of 0 means encoding failed; otherwise
  // the buffer is ours to release with WebPFree once copied.
  const std::size_t webp_size = WebPEncodeLosslessRGBA(pixels.data(), 3, 2, 12, &webp_out);
  ASSERT_GT(webp_size, 0u);
  const std::string webp(reinterpret_cast<char*>(webp_out), webp_size);
  WebPFree(webp_out);
  // A 1 × 1 GIF whose only pixel is the transparent index.
  const auto gif = base::decode_base64_strict("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
  ASSERT_TRUE(gif);
  // Except for the GIF, width and height differ, so a reader that swaps them is caught.
  const struct {
    std::string bytes;
    ImageFormat format;
    std::uint32_t width, height;
  } cases[] = {{png_bytes(3, 2, pixels), ImageFormat::Png, 3, 2},
               {jpeg_bytes(8, 4, 0, 0, 255), ImageFormat::Jpeg, 8, 4},
               {webp, ImageFormat::WebP, 3, 2},
               {*gif, ImageFormat::Gif, 1, 1}};
  for (const auto& c : cases) {
    const auto info = read_image_info(c.bytes);
    // Stops here on failure, because the checks below dereference info.
    ASSERT_TRUE(info) << static_cast<int>(c.format);
    EXPECT_EQ(info->format, c.format);
    EXPECT_EQ(info->width, c.width);
    EXPECT_EQ(info->height, c.height);
  }
}

TEST(ImageHeader, BadBytesGiveNoSize) {
  EXPECT_FALSE(read_image_info("not an image"));
  // The right opening bytes for JPEG, but nothing after them that gives a size.
  EXPECT_FALSE(read_image_info(std::string("\xff\xd8\xff") + "garbage"));
  // The signature is followed by a zero width and height, and the data stops before the 13-byte
  // GIF header is complete.
  EXPECT_FALSE(read_image_info(std::string("GIF89a") + std::string(4, '\0')));
  EXPECT_FALSE(read_image_info("RIFF\0\0\0\0WEBPxxxx"));
}

TEST(ImageHeader, FilesAreReadWithoutFollowingLinks) {
  TempDir dir;
  const fs::path real = dir.write("real.png", "bytes");
  fs::create_symlink(real, dir.path() / "link.png");
  EXPECT_EQ(read_image_file(real), "bytes");
  // The link leads to the very file just read, so the link alone is the reason for the refusal.
  EXPECT_EQ(read_image_file(dir.path() / "link.png"), std::nullopt);
  // A directory gives no value, which keeps it distinct from an empty file's contents.
  EXPECT_EQ(read_image_file(dir.path()), std::nullopt);
}

}  // namespace
}  // namespace morva::scene
