// One real operation per library, to catch a missing install step or a broken link line.
#include <archive.h>
#include <archive_entry.h>
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <curl/curl.h>
#include <fontconfig/fontconfig.h>
#include <gumbo.h>
#include <hb-ft.h>
#include <hb.h>
#include <re2/re2.h>
#include <sqlite3.h>
#include <woff2/decode.h>
#include <woff2/encode.h>
#include <zstd.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <toml++/toml.h>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>
#include <vector>

#include "morva-base/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs each library through a small job whose answer is known beforehand, mostly a round trip or a
// comparison with literal text. The tests share no state, so they can run in any order. ASSERT
// guards results that later lines dereference, index or build on, and EXPECT does the final
// comparisons. Besides the libraries, the machine must supply a loopback interface, a sans-serif
// font that fontconfig can find, and the DejaVu Sans file at its fixed path.
TEST(LibrariesSmokeTest, SqliteOpensAFileAndRoundTripsARow) {
  const morva::base::testing::TempDir scratch;
  const fs::path& dir = scratch.path();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "t.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(k TEXT); INSERT INTO t VALUES('v');", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT k FROM t", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // The text pointer belongs to the statement, so it is compared before the statement is
  // finalized.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "v");
  // Finalize comes first because sqlite3_close refuses to close a connection that still has open
  // statements.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  EXPECT_TRUE(fs::exists(dir / "t.db"));
}

TEST(LibrariesSmokeTest, CurlFetchesFromALocalServer) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname then writes the chosen one back into
  // addr, so parallel runs do not collide.
  addr.sin_port = 0;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);

  // Serves exactly one connection. The socket is already listening, so curl's connect is queued
  // even if this thread has not reached accept yet.
  std::thread server([listener] {
    int peer = ::accept(listener, nullptr, nullptr);
    if (peer < 0) return;
    char buf[4096];
    std::string request;
    // One read may return only part of the request, so bytes are gathered until the blank line
    // that ends the headers; a GET has no body after it.
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::read(peer, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
    ssize_t written = ::write(peer, reply.data(), reply.size());
    (void)written;
    ::close(peer);
  });

  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  std::string body;
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  // curl_easy_setopt is variadic, so the unary plus turns the lambda into a plain function
  // pointer. The callback must return the number of bytes it was given, or curl aborts the
  // transfer with a write error.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
    static_cast<std::string*>(out)->append(p, s * n);
    return s * n;
  });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
  // Must be a long, because curl writes the code through a long pointer.
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // A thread must be joined before its destructor runs, or the program terminates; joining here
  // also keeps the listener open until the server is done with it.
  server.join();
  ::close(listener);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(body, "hello");
}

TEST(LibrariesSmokeTest, GumboParsesAPage) {
  // The html, head and body tags are left out on purpose of the markup; the parser has to supply
  // them, as HTML5 requires.
  const char* html = "<!doctype html><title>T</title><p id=a>one<p>two";
  GumboOutput* out = gumbo_parse(html);
  ASSERT_NE(out, nullptr);
  GumboNode* body = nullptr;
  const GumboVector& html_children = out->root->v.element.children;
  for (unsigned i = 0; i < html_children.length; ++i) {
    auto* n = static_cast<GumboNode*>(html_children.data[i]);
    // The node's v is a union, so the type is checked before v.element is read.
    if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_BODY) body = n;
  }
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->v.element.children.length, 2u);  // the second <p> closes the first
  // Frees the whole tree, body included, with the same default options that gumbo_parse uses.
  gumbo_destroy_output(&kGumboDefaultOptions, out);
}

TEST(LibrariesSmokeTest, FontconfigFindsSansAndHarfbuzzShapesWithIt) {
  ASSERT_TRUE(FcInit());
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  // Both substitutions must precede FcFontMatch: they add the configured aliases and the default
  // values that matching relies on.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  ASSERT_NE(match, nullptr);
  FcChar8* file = nullptr;
  ASSERT_EQ(FcPatternGetString(match, FC_FILE, 0, &file), FcResultMatch);
  // The file name belongs to match, so it is copied before match is destroyed.
  std::string path(reinterpret_cast<char*>(file));
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  ASSERT_TRUE(fs::exists(path)) << path;

  FT_Library ft;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(ft, path.c_str(), 0, &face), 0) << path;
  // Sizes are in 1/64 point: 16 * 64 = 1024 means 16 points, about 21.3 pixels at 96 dpi. A width
  // of 0 means the same as the height.
  FT_Set_Char_Size(face, 0, 16 * 64, 96, 96);
  hb_font_t* font = hb_ft_font_create_referenced(face);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, "Hello", -1, 0, -1);
  // Sets direction, script and language from the text; shaping needs a direction.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font, buf, nullptr, 0);
  unsigned count = 0;
  // After shaping, codepoint holds a glyph index in the font instead of a Unicode character.
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
  ASSERT_EQ(count, 5u);
  EXPECT_EQ(info[2].codepoint, info[3].codepoint);  // the two l's share a glyph
  EXPECT_NE(info[0].codepoint, 0u);                 // no .notdef
  for (unsigned i = 0; i < count; ++i) EXPECT_GT(pos[i].x_advance, 0);
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  FT_Done_FreeType(ft);
}

TEST(LibrariesSmokeTest, TomlJsonAndSchemaValidation) {
  auto table = toml::parse("[layout]\nwidth = 1280\nname = \"x\"\n");
  // value() yields an optional, so a missing key or a wrong type fails the comparison and does not
  // throw.
  EXPECT_EQ(table["layout"]["width"].value<int64_t>(), 1280);
  EXPECT_THROW(toml::parse("[layout\n"), toml::parse_error);

  // Plain nlohmann::json would sort the keys and put "a" first.
  auto doc = nlohmann::ordered_json::parse(R"({"b":1,"a":[true,null]})");
  EXPECT_EQ(doc.dump(), R"({"b":1,"a":[true,null]})");  // key order kept

  auto schema_doc = nlohmann::json::parse(R"({"$schema":"http://json-schema.org/draft-07/schema#",
    "type":"object","required":["id"],"properties":{"id":{"type":"string"},"n":{"type":"integer","minimum":0}}})");
  valijson::Schema schema;
  valijson::SchemaParser parser;
  valijson::adapters::NlohmannJsonAdapter schema_adapter(schema_doc);
  parser.populateSchema(schema_adapter, schema);
  valijson::Validator validator;
  auto good = nlohmann::json::parse(R"({"id":"a","n":2})");
  auto bad = nlohmann::json::parse(R"({"n":-1})");
  valijson::adapters::NlohmannJsonAdapter good_adapter(good), bad_adapter(bad);
  EXPECT_TRUE(validator.validate(schema, good_adapter, nullptr));
  valijson::ValidationResults results;
  // -1 is an integer, so n passes the type rule and breaks only the minimum.
  EXPECT_FALSE(validator.validate(schema, bad_adapter, &results));
  EXPECT_GE(results.numErrors(), 2u);  // both the missing id and the negative n are reported
}

TEST(LibrariesSmokeTest, Re2Matches) {
  std::string host;
  // FullMatch must consume the whole text; the group stops at the first slash after the host.
  EXPECT_TRUE(RE2::FullMatch("https://example.test/a", R"(https://([^/]+)/.*)", &host));
  EXPECT_EQ(host, "example.test");
  EXPECT_FALSE(RE2::FullMatch("ftp://x", R"(https?://.*)"));
}

TEST(LibrariesSmokeTest, LibarchiveWritesAndReadsATar) {
  std::vector<char> buffer(64 * 1024);
  size_t used = 0;
  const std::string name(150, 'n');  // longer than ustar's 100-byte name field
  const std::string content = "payload";
  {
    archive* w = archive_write_new();
    // This format adds a pax extended header when ustar cannot hold a value, as with this
    // slashless name of 150 characters.
    archive_write_set_format_pax_restricted(w);
    ASSERT_EQ(archive_write_open_memory(w, buffer.data(), buffer.size(), &used), ARCHIVE_OK);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    // The size is set before the header is written, because a tar header precedes the data and
    // records its length.
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_write_header(w, e);
    archive_write_data(w, content.data(), content.size());
    archive_entry_free(e);
    // Freeing also closes the archive and writes its end, so used is final only after this.
    archive_write_free(w);
  }
  archive* r = archive_read_new();
  archive_read_support_format_tar(r);
  ASSERT_EQ(archive_read_open_memory(r, buffer.data(), used), ARCHIVE_OK);
  archive_entry* e = nullptr;
  ASSERT_EQ(archive_read_next_header(r, &e), ARCHIVE_OK);
  EXPECT_EQ(archive_entry_pathname(e), name);
  // Zero-filled and larger than the 7-byte content, so it stays terminated for the std::string
  // below.
  char data[32] = {};
  EXPECT_EQ(archive_read_data(r, data, sizeof data), static_cast<la_ssize_t>(content.size()));
  EXPECT_EQ(std::string(data), content);
  archive_read_free(r);
}

TEST(LibrariesSmokeTest, BrotliAndZstdRoundTrip) {
  std::string input;
  for (int i = 0; i < 200; ++i) input += "morva brotli zstd " + std::to_string(i) + "\n";

  std::vector<uint8_t> compressed(BrotliEncoderMaxCompressedSize(input.size()));
  // Holds the buffer's capacity on the way in and the compressed length on the way out.
  size_t compressed_size = compressed.size();
  ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, input.size(),
                                    reinterpret_cast<const uint8_t*>(input.data()), &compressed_size, compressed.data()));
  // Decode as a stream, the way downloads are decoded.
  BrotliDecoderState* dec = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  // Sized to the exact original length, so SUCCESS means the stream ended without needing more
  // room.
  std::string out(input.size(), '\0');
  size_t avail_in = compressed_size, avail_out = out.size();
  const uint8_t* next_in = compressed.data();
  uint8_t* next_out = reinterpret_cast<uint8_t*>(out.data());
  EXPECT_EQ(BrotliDecoderDecompressStream(dec, &avail_in, &next_in, &avail_out, &next_out, nullptr),
            BROTLI_DECODER_RESULT_SUCCESS);
  BrotliDecoderDestroyInstance(dec);
  EXPECT_EQ(out, input);

  std::vector<char> z(ZSTD_compressBound(input.size()));
  size_t zsize = ZSTD_compress(z.data(), z.size(), input.data(), input.size(), 3);
  // ZSTD_compress returns a length or an error code in the same size_t.
  ASSERT_FALSE(ZSTD_isError(zsize));
  std::string back(input.size(), '\0');
  EXPECT_EQ(ZSTD_decompress(back.data(), back.size(), z.data(), zsize), input.size());
  EXPECT_EQ(back, input);
}

TEST(LibrariesSmokeTest, Woff2DecodesBackToAFont) {
  const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(fs::exists(font));
  std::ifstream in(font, std::ios::binary);
  std::string ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* ttf_bytes = reinterpret_cast<const uint8_t*>(ttf.data());
  std::string woff(woff2::MaxWOFF2CompressedSize(ttf_bytes, ttf.size()), '\0');
  size_t woff_size = woff.size();
  ASSERT_TRUE(woff2::ConvertTTFToWOFF2(ttf_bytes, ttf.size(), reinterpret_cast<uint8_t*>(woff.data()), &woff_size));
  ASSERT_LT(woff_size, ttf.size());

  const auto* woff_bytes = reinterpret_cast<const uint8_t*>(woff.data());
  // The final size is read from the WOFF2 header, so it is capped before allocating.
  std::string decoded(std::min(woff2::ComputeWOFF2FinalSize(woff_bytes, woff_size), woff2::kDefaultMaxSize), '\0');
  woff2::WOFF2StringOut out(&decoded);
  ASSERT_TRUE(woff2::ConvertWOFF2ToTTF(woff_bytes, woff_size, &out));
  // Trims the string to the bytes actually written.
  decoded.resize(out.Size());
  // A plain TrueType font again: sfnt version 0x00010000 and the same table count.
  ASSERT_GE(decoded.size(), 12u);
  // The explicit length is needed because the literal starts with a zero byte.
  EXPECT_EQ(decoded.substr(0, 4), std::string("\x00\x01\x00\x00", 4));
  EXPECT_EQ(decoded.substr(4, 2), ttf.substr(4, 2));
}

}  // namespace
