// Page buffers on the shared native device (Dawn on SwiftShader): bytes written through the queue come back
// through a read mapping, and ranges are only read or written under the mapping that allows it, never from a
// null mapping; shader modules compiled by the device's own translator.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>
#include <span>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-js/assets/pixel_colors.h"
#include "morva-js/webgpu/state/asynchronous.h"
#include "morva-js/webgpu/state/bind.h"
#include "morva-js/webgpu/state/buffers.h"
#include "morva-js/webgpu/state/canvas.h"
#include "morva-js/webgpu/state/canvas_composition.h"
#include "morva-js/webgpu/state/canvas_snapshot.h"
#include "morva-js/webgpu/state/commands.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/webgpu/state/pipeline.h"
#include "morva-js/webgpu/state/samplers.h"
#include "morva-js/webgpu/state/shaders.h"
#include "morva-js/webgpu/state/textures.h"
#include "morva-js/webgpu/state/webgl_readback.h"
#include "morva-gpu-service/logical_device/readback.h"
#include "morva-js/tests/webgpu_gpu_fixture.h"

namespace morva::js {
namespace {

using base::json::Json;

// Drives the page's WebGPU natives against a real device and checks three things: the JSON they
// answer, the records behind the tokens they hand out, and the bytes that come back. Helpers make
// resources through the same create calls, pass tokens on, and later calls look those tokens up in
// the shared `host_`. The buffer maker and the completion poll here are inherited by the shader,
// sampler, texture, binding, pipeline, command and canvas fixtures further down. Asynchronous work
// answers with a request number first, so a test has to wait for that request before it looks at
// the result.
class WebGpuBufferGpuTest : public WebGpuPageGpuTest {
 protected:
  // Returns a value, so it checks with EXPECT: gtest's ASSERT macros work only in functions
  // returning void. A refused creation is therefore recorded with its full answer, and the test
  // goes on to read the token. With `mapped` set, the buffer can be written at once, without a
  // mapping request.
  GpuToken buffer(uint64_t size, uint32_t usage, bool mapped = false) {
    const Json created = create_buffer(
        host_, device_, Json{{"size", size}, {"usage", usage}, {"mappedAtCreation", mapped}}.dump());
    EXPECT_EQ(created.at("result"), "ok") << created.dump();
    EXPECT_EQ(created.at("real"), true);
    return created.at("token").get<GpuToken>();
  }
  // Polls until the request is delivered (the device runs it on its own schedule).
  Json delivered(uint64_t request) {
    // 500 attempts with a 10 ms sleep give the request at least 5 seconds. Records of other
    // requests, and records without a request number, are passed over and not kept here, so tests
    // wait for one request before they start the next.
    for (int attempt = 0; attempt < 500; ++attempt) {
      for (const Json& record : poll_completions(host_)) {
        if (record.contains("request") && record.at("request") == request) return record;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Running out of attempts marks the test failed and answers a null value. A caller's
    // `at("ok")` on that value then throws, so the test does not carry on with a result that never
    // arrived.
    ADD_FAILURE() << "request " << request << " never completed";
    return Json();
  }
};

TEST_F(WebGpuBufferGpuTest, WrittenBytesComeBackThroughAReadMapping) {
  // The usage must allow both the queue's write into the buffer and the later mapping for reading.
  // The device refuses either step on a buffer made without its bit.
  const GpuToken readable = buffer(16, 0x1 | 0x8);
  std::vector<uint8_t> bytes(16);
  // The bytes run from 1 to 16, so the byte at offset k holds k + 1. A range taken from the wrong
  // place cannot match by chance: offset 8 with length 4 must give 9, 10, 11, 12.
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  ASSERT_EQ(write_buffer(host_, readable, 0, 16, bytes, queue_).dump(), R"({"ok":true})");
  EXPECT_FALSE(mapped_range(host_, readable, 0, 16).has_value()) << "not mapped yet";
  // This only starts the mapping and answers a request number. The ranges below are readable once
  // that request is delivered, so the wait has to stay between this call and the first successful
  // `mapped_range`.
  const Json map = map_buffer_async(host_, readable, 1, 0, 16);
  ASSERT_EQ(map.at("ok"), true) << map.dump();
  EXPECT_EQ(delivered(map.at("request").get<uint64_t>()).at("ok"), true);
  EXPECT_EQ(mapped_range(host_, readable, 0, 16), bytes);
  EXPECT_EQ(mapped_range(host_, readable, 8, 4), std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12));
  // Offset plus length is held against the 16 bytes: 8 + 4 = 12 fits, 8 + 12 = 20 does not. The
  // answer is no range at all, not one shortened to the 8 bytes that are left.
  EXPECT_FALSE(mapped_range(host_, readable, 8, 12).has_value()) << "past the buffer";
  // A read mapping is not written: the device would answer a null range.
  EXPECT_FALSE(write_mapped_range(host_, readable, 0, std::vector<uint8_t>(4, 9)));
  // Unmapping ends the access: the very range that gave all 16 bytes above has to be refused
  // afterwards.
  EXPECT_TRUE(unmap_buffer(host_, readable));
  EXPECT_FALSE(mapped_range(host_, readable, 0, 16).has_value());
}

TEST_F(WebGpuBufferGpuTest, AWriteMappingTakesBytesAndAMapAfterDestroyIsRefused) {
  // A buffer mapped at creation is open for writing as soon as it exists, so this test has no
  // request to wait for before its first write.
  const GpuToken writable = buffer(16, 0x2 | 0x4, /*mapped=*/true);
  // Offset 8 is accepted and offset 4 further down is not, because WebGPU lets a mapped range
  // start only at a multiple of 8. The length of 4 is fine for both, so the offset alone decides.
  EXPECT_TRUE(write_mapped_range(host_, writable, 8, {7, 7, 7, 7}));
  EXPECT_EQ(mapped_range(host_, writable, 8, 4), std::vector<uint8_t>(4, 7));
  // The device answers no range at an offset it cannot map: refused, not copied into nothing.
  EXPECT_FALSE(write_mapped_range(host_, writable, 4, {7, 7, 7, 7}));
  // 8 + 16 = 24 is beyond the 16-byte buffer. The offset is a valid one here, so it is the length
  // that gets this write refused.
  EXPECT_FALSE(write_mapped_range(host_, writable, 8, std::vector<uint8_t>(16))) << "past the buffer";
  EXPECT_TRUE(unmap_buffer(host_, writable));
  EXPECT_FALSE(write_mapped_range(host_, writable, 0, {1, 2, 3, 4})) << "unmapped";
  // Destroying comes after the unmap so that the refusal of the next mapping can come from the
  // destroyed state alone. That refusal is answered directly as an error, with no completion to
  // poll for.
  EXPECT_TRUE(destroy_buffer(host_, writable));
  EXPECT_EQ(map_buffer_async(host_, writable, 2, 0, 16).at("error"), "buffer is invalid or destroyed");
  // The buffer is the one thing this test made in the device's table, so a count of 0 shows that
  // destroying it freed its native entry. Making another resource in this test would break the
  // count.
  EXPECT_EQ(host_.logical_device->table().live_count(), 0u);
}

}  // namespace
}  // namespace morva::js

namespace morva::js {
namespace {

// Shader modules compiled on the device: the translator's one finding, placed in UTF-16 code units, and the
// budget's refusal before anything is compiled.
class WebGpuShaderGpuTest : public WebGpuBufferGpuTest {
 protected:
  // Hands back the whole answer unchecked, because several callers expect a failure and look into
  // its messages. The code has to be valid UTF-8: the JSON library throws when it dumps a string
  // with a broken sequence.
  Json shader(const std::string& code) {
    return create_shader_module(host_, device_, Json{{"code", code}, {"label", "s"}}.dump());
  }
};

TEST_F(WebGpuShaderGpuTest, AModuleCompilesOrAnswersTheCompilersFirstFindingAndNoModule) {
  // A descriptor that does not parse is no error here: it gets a module with no messages. A WGSL
  // source without any declaration is valid, so this is a real record and not a placeholder.
  const Json empty = create_shader_module(host_, device_, "not json");
  EXPECT_EQ(empty.at("result"), "ok") << empty.dump();
  EXPECT_EQ(empty.at("messages"), Json::array());
  EXPECT_NE(resolve_record<ShaderModuleRecord>(host_, empty.at("token").get<GpuToken>()), nullptr);

  const Json good = shader("@compute @workgroup_size(1) fn main() {}");
  EXPECT_EQ(good.at("result"), "ok") << good.dump();
  EXPECT_EQ(good.at("label"), "s");
  // The record alone would not prove a compilation, so the native module behind it is checked as
  // well.
  EXPECT_TRUE(resolve_record<ShaderModuleRecord>(host_, good.at("token").get<GpuToken>())->native.has_value());

  // Line 3, after a line holding a two-byte and a four-byte character: one and two code units.
  const std::string source = "// \xC3\xA9\n// \xF0\x9F\x98\x80\n  fn f( {}";
  // The third line opens a parameter list and never closes it, so the error must be placed there.
  // The characters on the two lines before it are there to tell code units from bytes.
  const Json broken = shader(source);
  EXPECT_EQ(broken.at("result"), "invalid") << broken.dump();
  EXPECT_EQ(broken.at("gpuError").at("kind"), "validation");
  ASSERT_EQ(broken.at("messages").size(), 1u) << broken.dump();
  const Json& message = broken.at("messages").at(0);
  EXPECT_EQ(message.at("type"), "error");
  EXPECT_EQ(message.at("lineNum"), 3);
  // Positions in a line count from 1 and offsets from 0. A finding at position 8 would have the
  // offset 5 + 6 + 8 - 1 = 18. Counted in UTF-8 bytes the first two lines would take 6 + 8 = 14
  // instead of 11, so a mix-up of the units shows as a wrong offset.
  const std::uint32_t line_pos = message.at("linePos").get<std::uint32_t>();
  // The third line begins with two spaces, so the first position that can hold a finding is 3.
  EXPECT_GE(line_pos, 3u);
  // Lines 1 and 2 are 5 and 6 code units with their line feeds.
  EXPECT_EQ(message.at("offset"), 5 + 6 + line_pos - 1);
  // The answer still carries the token's number, although nothing stands behind it any more. Code
  // that receives a token therefore has to look at the result too.
  EXPECT_EQ(resolve_record<ShaderModuleRecord>(host_, broken.at("token").get<GpuToken>()), nullptr)
      << "a module that did not compile releases its token";

  const Json unknown = shader("@compute @workgroup_size(1) fn main() { let x = nowhere; }");
  ASSERT_EQ(unknown.at("messages").size(), 1u) << unknown.dump();
  EXPECT_EQ(unknown.at("messages").at(0).at("type"), "error");
  // Only the undeclared name is searched for in the message. The rest of the wording belongs to
  // the translator and may change without failing this test.
  EXPECT_NE(unknown.at("messages").at(0).at("message").get<std::string>().find("nowhere"), std::string::npos)
      << unknown.dump();
  EXPECT_EQ(unknown.at("result"), "invalid");
}

TEST_F(WebGpuShaderGpuTest, ASourceOverTheShaderSourceLimitIsRefusedBeforeCompiling) {
  // Kept from before the call, because the refusal must come before a token is issued. That
  // differs from a failed compilation, whose answer does name a token.
  const std::uint64_t next_token = host_.next_token;
  // The limit is 1048576 bytes, which is 2^20, and this source is one byte longer. Spaces alone
  // are valid WGSL, so the size is the one thing that can be refused, and the same text one byte
  // shorter compiles at the end of the test.
  const Json refused = shader(std::string(1048577, ' '));
  EXPECT_EQ(refused.at("result"), "invalid") << refused.dump().substr(0, 300);
  EXPECT_EQ(refused.at("error"), "GPU resource budget exhausted (shader source)");
  EXPECT_EQ(refused.at("gpuError").at("kind"), "out-of-memory");
  EXPECT_EQ(refused.at("messages"), Json::array());
  EXPECT_FALSE(refused.contains("token"));
  EXPECT_EQ(host_.next_token, next_token);
  EXPECT_EQ(shader(std::string(1048576, ' ')).at("result"), "ok") << "the limit itself is admitted";
}

}  // namespace
}  // namespace morva::js

namespace morva::js {
namespace {

// Samplers: the page's type errors for names it may not give, the anisotropy rounded with ties to even, and no
// native sampler (so a failed creation) for an anisotropy of 0.
using WebGpuSamplerGpuTest = WebGpuBufferGpuTest;

TEST_F(WebGpuSamplerGpuTest, SamplerDescriptorsAreCheckedAndOnlyRealSamplersSucceed) {
  // A null `error` marks a row that must succeed and picks the branch in the loop. The row with an
  // anisotropy of 100 sets all three filters to linear, since WebGPU refuses a value above 1 with
  // any other filter. The row with 0.5 rounds to the even neighbour 0 and fails; rounding up would
  // give 1 and a working sampler.
  const struct {
    const char* descriptor;
    const char* result;
    const char* error;
  } cases[] = {
      {"{}", "ok", nullptr},
      {R"({"addressModeU":"","magFilter":"","compare":""})", "ok", nullptr},
      {R"({"addressModeV":"mirror-repeat","compare":"less-equal","lodMaxClamp":4})", "ok", nullptr},
      {R"({"maxAnisotropy":100,"magFilter":"linear","minFilter":"linear","mipmapFilter":"linear"})", "ok", nullptr},
      {R"({"maxAnisotropy":0.5})", "invalid", "resource creation failed: invalid, destroyed, or cross-device dependency"},
      {R"({"addressModeU":"clamp"})", "type-error", R"(invalid enum value "clamp" for GPUAddressMode)"},
      {R"({"addressModeW":"repeat","minFilter":"cubic"})", "type-error", R"(invalid enum value "cubic" for GPUFilterMode)"},
      {R"({"compare":"sometimes"})", "type-error", R"(invalid GPUCompareFunction "sometimes")"},
  };
  for (const auto& c : cases) {
    // The descriptor goes in as the raw text of the row, so the native's own JSON reading is
    // tested along with its rules.
    const Json created = create_sampler(host_, device_, c.descriptor);
    EXPECT_EQ(created.at("result"), c.result) << c.descriptor << " " << created.dump();
    if (c.error) {
      EXPECT_EQ(created.value("error", ""), c.error) << c.descriptor;
      // A refusal may come with a token or without one, depending on where it was decided. Either
      // way no sampler record may be left under it.
      EXPECT_FALSE(created.contains("token") && resolve_record<SamplerRecord>(host_, created.at("token")) != nullptr)
          << c.descriptor;
    } else {
      const SamplerRecord* record = resolve_record<SamplerRecord>(host_, created.at("token").get<GpuToken>());
      ASSERT_NE(record, nullptr) << c.descriptor;
      EXPECT_TRUE(record->native.has_value()) << c.descriptor;
    }
  }
  // Tokens are issued in sequence and this test has made only a few, so 9999 names nothing. The
  // answer is "invalid" and not "type-error", although the descriptor itself is fine.
  EXPECT_EQ(create_sampler(host_, 9999, "{}").at("result"), "invalid") << "a device that was never made is lost";
}

}  // namespace
}  // namespace morva::js

namespace morva::js {
namespace {

// Textures: the descriptor rules answered before anything native is made (their token released), destroy taking
// the native views of every view away, and bytes written through the queue read back from the texture.
class WebGpuTextureGpuTest : public WebGpuBufferGpuTest {
 protected:
  // Leaves the answer unchecked, as most rows of the descriptor test expect a refusal.
  Json texture(const Json& descriptor) { return create_texture(host_, device_, descriptor.dump()); }
  // A 4×4 texture of 4-byte texels: 16 bytes a row and 64 in all. Callers size their data and
  // compute their offsets from these numbers, so a change here reaches them. They choose the
  // usage, which decides what may be done with the texture later.
  GpuToken real_texture(std::uint32_t usage) {
    const Json made = texture({{"format", "rgba8unorm"}, {"width", 4}, {"height", 4}, {"usage", usage}});
    EXPECT_EQ(made.at("result"), "ok") << made.dump();
    EXPECT_EQ(made.at("real"), true);
    return made.at("token").get<GpuToken>();
  }
};

TEST_F(WebGpuTextureGpuTest, DescriptorRulesAnswerTheFirstBrokenRule) {
  // A full mip chain has floor(log2(largest side)) + 1 levels. A 3D texture counts its depth: 600
  // gives 9 + 1 = 10, so 11 is refused and 10 accepted; a width of 256 gives 8 + 1 = 9. The width
  // 4294967297 is 2^32 + 1, of which the low 32 bits are 1, and it is accepted. Rows with two
  // faults fix the order of the rules: with a width of 0 and a bad usage, the usage is answered.
  const struct {
    Json descriptor;
    const char* result;
    const char* error;
  } cases[] = {
      {{{"width", 8193}, {"usage", 4}}, "invalid", "texture size 8193 exceeds the device limit 8192 for a 2D width"},
      {{{"width", 4}, {"height", 4}, {"depthOrArrayLayers", 600}, {"dimension", "3d"}, {"mipLevelCount", 11},
        {"usage", 4}},
       "invalid",
       "mipLevelCount must be at least 1 and at most 10 for this size, got 11"},
      {{{"width", 4}, {"height", 4}, {"depthOrArrayLayers", 600}, {"dimension", "3d"}, {"mipLevelCount", 10},
        {"usage", 4}},
       "ok",
       nullptr},
      {{{"width", 256}, {"mipLevelCount", 10}, {"usage", 4}}, "invalid",
       "mipLevelCount must be at least 1 and at most 9 for this size, got 10"},
      {{{"width", 0}, {"usage", 0x21}}, "invalid", "texture usage 0x21 sets undefined bits 0x20"},
      {{{"width", 0}, {"usage", 0}}, "invalid", "texture usage must not be zero"},
      {{{"width", -1}, {"usage", 4}}, "invalid", "texture dimensions must be at least 1x1x1"},
      {{{"width", 4294967297.0}, {"usage", 4}}, "ok", nullptr},
      {{{"width", 100}, {"height", 2}, {"dimension", "1d"}, {"usage", 4}}, "invalid",
       "a 1d texture requires height and depthOrArrayLayers of 1"},
      {{{"width", 8193}, {"dimension", "1d"}, {"usage", 4}}, "invalid",
       "texture size 8193 exceeds the device limit 8192 for a width"},
      {{{"width", 4}, {"height", 4}, {"sampleCount", 4}, {"mipLevelCount", 2}, {"usage", 0x10}}, "invalid",
       "a multisampled texture requires a 2d texture with mipLevelCount 1"},
      {{{"width", 4}, {"sampleCount", 2}, {"usage", 4}}, "invalid", "sampleCount must be 1 or 4, got 2"},
      {{{"width", 4}, {"usage", 4}, {"format", ""}}, "type-error", R"(invalid GPUTextureFormat "")"},
      {{{"width", 4}, {"usage", 4}, {"dimension", "4d"}}, "type-error", R"(invalid GPUTextureDimension "4d")"},
  };
  for (const auto& c : cases) {
    Json descriptor = c.descriptor;
    // Most rows leave the format out and get a valid one, so that the rule under test is the one
    // that answers. A row that names a format keeps it, which lets the format's own type error
    // through.
    if (!descriptor.contains("format")) descriptor["format"] = "rgba8unorm";
    const Json made = texture(descriptor);
    EXPECT_EQ(made.at("result"), c.result) << descriptor.dump() << " " << made.dump();
    if (!c.error) {
      EXPECT_EQ(made.at("real"), true) << descriptor.dump();
      continue;
    }
    EXPECT_EQ(made.value("error", ""), c.error) << descriptor.dump();
    // An "invalid" answer can still name a token with `real` false, while a type error may come
    // without one. Where there is a token, it must no longer lead to a texture.
    if (made.contains("token")) {
      EXPECT_EQ(made.at("real"), false) << descriptor.dump();
      EXPECT_EQ(resolve_record<TextureRecord>(host_, made.at("token").get<GpuToken>()), nullptr)
          << "an invalid texture's token is released: " << descriptor.dump();
    }
  }
  // The height is left out here, and the texture is still made with the given width reported back.
  EXPECT_EQ(texture({{"format", "rgba8unorm"}, {"width", 4}, {"usage", 4}}).at("width"), 4);
  EXPECT_EQ(create_texture(host_, 9999, "{}").at("result"), "invalid");
}

TEST_F(WebGpuTextureGpuTest, DestroyTakesTheViewsNativesAndLaterViewsGetNone) {
  const GpuToken made = real_texture(0x04 | 0x10);
  // The view gets a native of its own, which `noNativeAllocation` reports as false. The same
  // member turns true for the view asked for after the destroy.
  const Json view = create_texture_view(host_, made, R"({"label":"v","dimension":"2d"})");
  ASSERT_EQ(view.at("result"), "ok") << view.dump();
  EXPECT_EQ(view.at("noNativeAllocation"), false);
  const GpuToken view_token = view.at("token").get<GpuToken>();
  ASSERT_TRUE(resolve_record<TextureViewRecord>(host_, view_token)->native.has_value());

  EXPECT_EQ(create_texture_view(host_, made, R"({"format":"bogus"})").at("error"), R"(invalid GPUTextureFormat "bogus")");
  EXPECT_EQ(create_texture_view(host_, made, R"({"dimension":"4d"})").at("error"),
            R"(invalid GPUTextureViewDimension "4d")");
  // The queue's token is a valid one of this host but names the wrong kind of object, so the kind
  // is checked and not merely whether the number is known.
  EXPECT_EQ(create_texture_view(host_, queue_, "{}").at("error"), "texture is not a valid texture");

  // Counted after the refused views, so that the difference below measures the destroy and nothing
  // else.
  const std::uint32_t live = host_.logical_device->table().live_count();
  EXPECT_TRUE(destroy_texture(host_, made));
  EXPECT_EQ(host_.logical_device->table().live_count(), live - 2) << "the texture and its view";
  // The view's record outlives the destroy and only its native is taken away. Code that holds a
  // view token therefore has to check the native as well as the record.
  EXPECT_FALSE(resolve_record<TextureViewRecord>(host_, view_token)->native.has_value());
  // The texture's record stays too, which is why a second destroy succeeds. False is the answer
  // for a token that names another kind of object, such as the queue.
  EXPECT_TRUE(destroy_texture(host_, made)) << "a second destroy still names a texture";
  EXPECT_FALSE(destroy_texture(host_, queue_));

  // A view of a destroyed texture is still handed out, without a native and without an error. The
  // write after it is where the destroyed state is answered as an error.
  const Json after = create_texture_view(host_, made, "{}");
  EXPECT_EQ(after.at("result"), "ok") << after.dump();
  EXPECT_EQ(after.at("noNativeAllocation"), true);
  EXPECT_FALSE(after.contains("error"));
  EXPECT_EQ(write_texture(host_, Json{{"queue", queue_}, {"texture", made}}.dump(), std::vector<uint8_t>(4)).at("error"),
            "writeTexture destination is invalid or destroyed");
}

// The WebGL layer's read-back: BGRA comes back as RGBA rows without the copy's row padding, and what is not a
// readable 8-bit colour texture of this page is refused with the reason.
TEST_F(WebGpuTextureGpuTest, WebGlReadBackGivesPackedRgbaRowsAndRefusesWhatItCannotRead) {
  // Three texels of 4 bytes make rows of 12 bytes, which is no multiple of 256. The device's copy
  // to a buffer must pad such rows, so padding left in the answer would show up in the 24 bytes.
  const Json made = texture({{"format", "bgra8unorm"}, {"width", 3}, {"height", 2}, {"usage", 0x01 | 0x02}});
  ASSERT_EQ(made.at("result"), "ok") << made.dump();
  const GpuToken bgra = made.at("token").get<GpuToken>();
  std::vector<uint8_t> texels(3 * 2 * 4);
  std::iota(texels.begin(), texels.end(), uint8_t{1});
  const Json meta{{"queue", queue_}, {"texture", bgra}, {"bytesPerRow", 12}, {"size", {3, 2}}};
  ASSERT_EQ(write_texture(host_, meta.dump(), texels).dump(), R"({"ok":true})");
  // The token travels as a double, the number type of JavaScript. That is why values such as 1.5
  // and NaN have to be refused further down.
  const base::Result<std::vector<uint8_t>> read = read_webgl_texture(host_, static_cast<double>(bgra));
  ASSERT_TRUE(read) << read.error().one_line();
  std::vector<uint8_t> rgba = texels;
  // Swapping bytes 0 and 2 of each texel turns BGRA into RGBA: the first texel 1, 2, 3, 4 must
  // come back as 3, 2, 1, 4. Green and alpha stay where they are.
  for (std::size_t at = 0; at < rgba.size(); at += 4) std::swap(rgba[at], rgba[at + 2]);
  EXPECT_EQ(*read, rgba) << "24 bytes: two rows of three RGBA texels";

  // An unexpected success becomes the text "read", so it fails the comparison like any wrong error
  // would.
  const auto refusal = [&](double token) {
    const base::Result<std::vector<uint8_t>> answer = read_webgl_texture(host_, token);
    return answer ? std::string("read") : answer.error().one_line();
  };
  // Each of the next three textures falls short in one respect: this one cannot be copied from,
  // the second has a format that is not 8-bit, and the third is destroyed. The usage that allows
  // copying is set on the other two, so that their own reason is the one answered.
  const GpuToken not_copyable = real_texture(0x02);
  const Json float_made = texture({{"format", "rgba16float"}, {"width", 2}, {"height", 2}, {"usage", 0x01}});
  const GpuToken floats = float_made.at("token").get<GpuToken>();
  const GpuToken destroyed = real_texture(0x01);
  ASSERT_TRUE(destroy_texture(host_, destroyed));
  // Fractions, negative numbers and NaN cannot be tokens at all. Whole numbers that name nothing,
  // such as 1e9, or another kind of object, such as a buffer, get the "foreign" answer instead.
  EXPECT_EQ(refusal(1.5), "Invalid WebGL texture");
  EXPECT_EQ(refusal(-1), "Invalid WebGL texture");
  EXPECT_EQ(refusal(std::nan("")), "Invalid WebGL texture");
  EXPECT_EQ(refusal(static_cast<double>(buffer(16, 0x8))), "Invalid or foreign WebGL texture");
  EXPECT_EQ(refusal(1e9), "Invalid or foreign WebGL texture");
  EXPECT_EQ(refusal(static_cast<double>(not_copyable)), "WebGL readback requires a single-sample 2D COPY_SRC texture");
  EXPECT_EQ(refusal(static_cast<double>(floats)), "WebGL readback format is not RGBA8/BGRA8");
  EXPECT_EQ(refusal(static_cast<double>(destroyed)), "WebGL texture device is lost or destroyed");
}

TEST_F(WebGpuTextureGpuTest, WrittenBytesAreReadBackFromTheTexture) {
  const GpuToken target = real_texture(0x01 | 0x02);
  std::vector<uint8_t> bytes(4 * 4 * 4);
  std::iota(bytes.begin(), bytes.end(), uint8_t{7});
  // Rows of 16 bytes are accepted for a write through the queue. The 256-byte row rule applies to
  // copies between buffers and textures, which is why the read below works with wider rows.
  const Json meta{{"queue", queue_}, {"texture", target}, {"bytesPerRow", 16}, {"size", {4, 4}}};
  ASSERT_EQ(write_texture(host_, meta.dump(), bytes).dump(), R"({"ok":true})");
  const TextureRecord* record = resolve_record<TextureRecord>(host_, target);
  // Read back with rows of 256 bytes, the copy alignment.
  const auto read = [&] {
    const std::optional<std::vector<uint8_t>> padded =
        gpu::read_texture(*host_.logical_device, *record->native, {4, 4, 1}, 256);
    std::vector<uint8_t> rows;
    // Each row of 256 bytes holds 16 bytes of texels at its start and padding after them. When the
    // read failed, the loop does not run and `rows` stays empty, so the comparison fails instead
    // of using a missing result.
    for (std::size_t row = 0; padded && row < 4; ++row) {
      rows.insert(rows.end(), padded->begin() + row * 256, padded->begin() + row * 256 + 16);
    }
    return rows;
  };
  EXPECT_EQ(read(), bytes);

  // A 1×1×1 extent when `size` is no array: four bytes at the origin.
  const Json one{{"queue", queue_}, {"texture", target}, {"origin", {1, 1}}, {"size", "x"}};
  // The texel at (1, 1) starts at byte 1 * 16 + 1 * 4 = 20, so bytes 20 to 23 must change. Byte 24
  // belongs to the next texel and must keep its first value, which shows that the write covered a
  // single texel.
  ASSERT_EQ(write_texture(host_, one.dump(), std::vector<uint8_t>{1, 2, 3, 4}).dump(), R"({"ok":true})");
  const std::vector<uint8_t> again = read();
  // Stops the test when the second read came back empty, since the lines below index into it.
  ASSERT_EQ(again.size(), bytes.size());
  EXPECT_EQ(std::vector<uint8_t>(again.begin() + 20, again.begin() + 24), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(again[24], bytes[24]);

  // The description asks for four rows of 16 bytes, 64 in all, and gets 8. The request names a
  // good queue and texture, so it reaches the device, and the answer carries a `gpuError` that the
  // refusals below are not asked for.
  const Json short_data = write_texture(host_, meta.dump(), std::vector<uint8_t>(8));
  EXPECT_EQ(short_data.at("ok"), false) << "too little data is the device's validation error";
  EXPECT_EQ(short_data.at("gpuError").at("kind"), "validation") << short_data.dump();

  const GpuToken no_copy = real_texture(0x04);
  EXPECT_EQ(write_texture(host_, Json{{"queue", queue_}, {"texture", no_copy}}.dump(), bytes).at("error"),
            "writeTexture destination is missing COPY_DST usage");
  EXPECT_EQ(write_texture(host_, Json{{"queue", queue_}, {"texture", queue_}}.dump(), bytes).at("error"),
            "writeTexture destination is not a valid texture");
}

}  // namespace
}  // namespace morva::js

namespace morva::js {
namespace {

// Layouts and bind groups: names the page may not give are type errors, references that name nothing or the
// wrong kind are refused before anything is made, and a group binds a real buffer, sampler and view.
using WebGpuBindGpuTest = WebGpuTextureGpuTest;

TEST_F(WebGpuBindGpuTest, LayoutEntriesAreReadAsTheirFirstKindOrAnswerTheirTypeError) {
  // An entry that gives both a buffer and a sampler is read as a buffer, so the bogus sampler type
  // is never reached and the row succeeds. The visibility 518 is 512 + 6: it holds a bit beyond
  // the three shader stages WebGPU defines and is accepted all the same. An entry with none of the
  // four known kinds is refused as a whole.
  const struct {
    const char* entries;
    const char* error;  // none: made
  } cases[] = {
      {"[]", nullptr},
      {R"([{"binding":0,"visibility":4,"buffer":{"type":""},"sampler":{"type":"bogus"}}])", nullptr},
      {R"([{"binding":0,"visibility":518,"buffer":{"type":"storage","hasDynamicOffset":true}}])", nullptr},
      {R"([{"binding":1,"visibility":2,"texture":{"sampleType":"uint","viewDimension":""}},
           {"binding":2,"visibility":2,"sampler":{"type":"non-filtering"}}])", nullptr},
      {R"([{"binding":0,"visibility":4,"storageTexture":{"format":"r32uint","access":"read-write"}}])", nullptr},
      {R"([{"buffer":{"type":"Uniform"}}])", R"(invalid enum value "Uniform" for GPUBufferBindingType)"},
      {R"([{"sampler":{"type":"linear"}}])", R"(invalid enum value "linear" for GPUSamplerBindingType)"},
      {R"([{"texture":{"sampleType":"half"}}])", R"(invalid enum value "half" for GPUTextureSampleType)"},
      {R"([{"texture":{"viewDimension":"4d"}}])", R"(invalid enum value "4d" for viewDimension)"},
      {R"([{"storageTexture":{"access":"none","format":"rgba8unorm"}}])",
       R"(invalid enum value "none" for GPUStorageTextureAccess)"},
      {R"([{"storageTexture":{}}])", R"(invalid GPUTextureFormat "")"},
      {R"([{"externalTexture":{}}])", "bind group layout entry needs a buffer/sampler/texture/storageTexture layout"},
  };
  for (const auto& c : cases) {
    // The entries are joined in as text, so each row reaches the native exactly as it is written
    // in the table.
    const std::string descriptor = std::string(R"({"label":"l","entries":)") + c.entries + "}";
    const Json made = create_bind_group_layout(host_, device_, descriptor);
    if (!c.error) {
      EXPECT_EQ(made.at("result"), "ok") << c.entries << " " << made.dump();
      EXPECT_EQ(made.value("label", ""), "l");
      const auto* record = resolve_record<BindGroupLayoutRecord>(host_, made.value("token", kInvalidGpuToken));
      EXPECT_TRUE(record && record->native) << c.entries;
    } else {
      EXPECT_EQ(made.at("result"), "type-error") << c.entries << " " << made.dump();
      EXPECT_EQ(made.value("error", ""), c.error) << c.entries;
    }
  }
}

TEST_F(WebGpuBindGpuTest, PipelineLayoutsAndBindGroupsRefuseWhatTheirReferencesDoNotName) {
  // One binding of each of three kinds, so that a single group can show a buffer, a sampler and a
  // texture view bound together. The groups below must keep the binding numbers 0, 1 and 2.
  const std::string entries =
      R"([{"binding":0,"visibility":4,"buffer":{"type":"storage"}},{"binding":1,"visibility":4,"sampler":{}},
          {"binding":2,"visibility":4,"texture":{}}])";
  const GpuToken layout =
      create_bind_group_layout(host_, device_, R"({"entries":)" + entries + "}").at("token").get<GpuToken>();
  const GpuToken storage = buffer(64, 0x80);
  const GpuToken sampler = create_sampler(host_, device_, "{}").at("token").get<GpuToken>();
  const GpuToken view =
      create_texture_view(host_, real_texture(0x04), "{}").at("token").get<GpuToken>();

  const Json pipeline = create_pipeline_layout(host_, device_, Json{{"bindGroupLayouts", {layout}}}.dump());
  EXPECT_EQ(pipeline.at("result"), "ok") << pipeline.dump();
  EXPECT_TRUE(resolve_record<PipelineLayoutRecord>(host_, pipeline.at("token").get<GpuToken>())->native);
  // Two failures with two texts: the storage buffer's token names an object of the wrong kind,
  // while -1 names nothing. Bind groups draw the same line in the table below, for their layout as
  // well as for their entries.
  EXPECT_EQ(create_pipeline_layout(host_, device_, Json{{"bindGroupLayouts", {storage}}}.dump()).at("error"),
            "pipeline layout references an invalid bind group layout");
  EXPECT_EQ(create_pipeline_layout(host_, device_, R"({"bindGroupLayouts":[-1]})").at("error"),
            "invalid or cross-device pipeline layout entry");

  // Only the buffer entry and the layout vary. The sampler and the view match the layout each
  // time, so a refusal comes from what the caller passed in.
  const auto group = [&](Json buffer_entry, Json layout_token) {
    const Json entries_json = Json::array({std::move(buffer_entry), {{"binding", 1}, {"kind", "sampler"}, {"token", sampler}},
                                           {{"binding", 2}, {"kind", "textureView"}, {"token", view}}});
    return create_bind_group(host_, device_, Json{{"layout", layout_token}, {"entries", entries_json}}.dump());
  };
  const Json whole = group({{"binding", 0}, {"kind", "buffer"}, {"token", storage}}, layout);
  ASSERT_EQ(whole.at("result"), "ok") << whole.dump();
  EXPECT_TRUE(resolve_record<BindGroupRecord>(host_, whole.at("token").get<GpuToken>())->native);
  // The offset 256 meets WebGPU's default alignment for storage buffers and still lies beyond the
  // 64 bytes of this one. Every token is good, so the host's own checks let the request through
  // and the device finds the error.
  const Json tail = group({{"binding", 0}, {"kind", "buffer"}, {"token", storage}, {"offset", 256}, {"size", 16}}, layout);
  EXPECT_EQ(tail.at("result"), "invalid") << "past the buffer's end: the device's own finding " << tail.dump();
  EXPECT_EQ(tail.at("gpuError").at("kind"), "validation");

  const struct {
    Json buffer_entry;
    // Kept as JSON and not as a token, so that a row can pass -1.
    Json layout;
    const char* error;
  } refusals[] = {
      {{{"binding", 0}, {"kind", "buffer"}, {"token", storage}, {"size", 0}}, layout, "binding size must be nonzero"},
      {{{"binding", 0}, {"kind", "buffer"}, {"token", storage}}, -1, "invalid or cross-device bind group layout"},
      {{{"binding", 0}, {"kind", "buffer"}, {"token", storage}}, storage, "bind group layout is invalid"},
      {{{"binding", 0}, {"kind", "buffer"}, {"token", 123456}}, layout, "invalid or cross-device bind group entry"},
      {{{"binding", 0}, {"kind", "buffer"}, {"token", sampler}}, layout, "bind group entry resource is invalid"},
      {{{"binding", 0}, {"kind", "texture"}, {"token", view}}, layout, "bind group entry resource is invalid"},
  };
  // Taken after the resources and the device's refusal above, so it covers the table alone. These
  // refusals are decided while the references are read, before a token would be issued.
  const GpuToken next = host_.next_token;
  for (const auto& c : refusals) {
    const Json refused = group(c.buffer_entry, c.layout);
    EXPECT_EQ(refused.at("ok"), false) << refused.dump();
    EXPECT_EQ(refused.value("error", ""), c.error) << c.buffer_entry.dump();
  }
  EXPECT_EQ(host_.next_token, next) << "a refusal issues no token";
}

}  // namespace
}  // namespace morva::js

namespace morva::js {
namespace {

// Compute pipelines: an automatic layout when none is named, a named layout that is no layout refused, and the
// device's own findings (two entry points, none named) failing the creation.
using WebGpuComputePipelineGpuTest = WebGpuShaderGpuTest;

TEST_F(WebGpuComputePipelineGpuTest, PipelinesTakeAnAutomaticOrANamedLayoutAndFailWithoutAModule) {
  const std::string doubling =
      "@group(0) @binding(0) var<storage, read_write> data: array<u32>;\n"
      "@compute @workgroup_size(64) fn main(@builtin(global_invocation_id) id: vec3u) { data[id.x] *= 2u; }\n";
  const GpuToken module = shader(doubling).at("token").get<GpuToken>();
  // Either entry point works when it is named, as the row with "b" shows. Without a name the
  // module is ambiguous, which the last request of this test relies on.
  const Json two = shader("@compute @workgroup_size(1) fn a() {}\n@compute @workgroup_size(1) fn b() {}");
  const GpuToken two_entries = two.at("token").get<GpuToken>();
  // Matches the doubling shader's one binding: group 0, binding 0, a storage buffer. A pipeline
  // layout that did not fit the shader would make the named-layout row fail in the device.
  const GpuToken layout = create_bind_group_layout(
      host_, device_, R"({"entries":[{"binding":0,"visibility":4,"buffer":{"type":"storage"}}]})").at("token");
  const GpuToken pipeline_layout =
      create_pipeline_layout(host_, device_, Json{{"bindGroupLayouts", {layout}}}.dump()).at("token");
  const GpuToken broken = [&] {
    // The next creation takes this number. Reading it first gives the token of a module that fails
    // to compile without reading its answer, so the table can use a token that was issued and then
    // released.
    const GpuToken before = host_.next_token;
    (void)shader("fn f( {");
    return before;
  }();

  // Rows end in three ways: made, failed with a result and a released token, or refused for the
  // layout with no result at all, which a null `result` marks. A missing layout and "auto" both
  // mean the automatic one, but "AUTO" is refused, as the name is matched exactly. A bind group
  // layout is no pipeline layout and is refused like -1.
  const struct {
    Json request;
    const char* result;
    const char* error;
  } cases[] = {
      {{{"compute", {{"module", module}}}, {"label", "p"}}, "ok", nullptr},
      {{{"layout", "auto"}, {"compute", {{"module", module}, {"entryPoint", "main"}}}}, "ok", nullptr},
      {{{"layout", pipeline_layout}, {"compute", {{"module", module}, {"entryPoint", nullptr}}}}, "ok", nullptr},
      {{{"compute", {{"module", two_entries}, {"entryPoint", "b"}}}}, "ok", nullptr},
      {{{"layout", "AUTO"}, {"compute", {{"module", module}}}}, nullptr, "invalid or cross-device pipeline layout"},
      {{{"layout", -1}, {"compute", {{"module", module}}}}, nullptr, "invalid or cross-device pipeline layout"},
      {{{"layout", layout}, {"compute", {{"module", module}}}}, nullptr, "invalid or cross-device pipeline layout"},
      {Json::object(), "invalid", "resource creation failed: invalid, destroyed, or cross-device dependency"},
      {{{"compute", {{"module", broken}}}}, "invalid",
       "resource creation failed: invalid, destroyed, or cross-device dependency"},
      {{{"compute", {{"module", pipeline_layout}}}}, "invalid",
       "resource creation failed: invalid, destroyed, or cross-device dependency"},
  };
  for (const auto& c : cases) {
    const Json made = create_compute_pipeline(host_, device_, c.request.dump());
    if (c.result) {
      EXPECT_EQ(made.value("result", ""), c.result) << c.request.dump() << " " << made.dump();
    } else {
      // Comparing the whole text means the answer holds these two members and nothing more; an
      // added token or result would fail here.
      EXPECT_EQ(made.dump(), Json({{"ok", false}, {"error", c.error}}).dump()) << c.request.dump();
      continue;
    }
    if (c.error) {
      EXPECT_EQ(made.value("error", ""), c.error) << c.request.dump();
      // A failed creation still answers with a token, but no pipeline may be found under it.
      EXPECT_EQ(resolve_record<ComputePipelineRecord>(host_, made.at("token").get<GpuToken>()), nullptr);
    } else {
      const auto* record = resolve_record<ComputePipelineRecord>(host_, made.at("token").get<GpuToken>());
      ASSERT_NE(record, nullptr) << c.request.dump();
      EXPECT_TRUE(record->native.has_value());
    }
  }
  // Naming "b" in the same module succeeded above, so the missing entry point is the one reason
  // left for this validation error.
  const Json ambiguous = create_compute_pipeline(host_, device_, Json{{"compute", {{"module", two_entries}}}}.dump());
  EXPECT_EQ(ambiguous.at("result"), "invalid") << ambiguous.dump();
  EXPECT_EQ(ambiguous.at("gpuError").at("kind"), "validation");
}

}  // namespace
}  // namespace morva::js

namespace morva::js {
namespace {

// Command recording on the native device: a compute pass doubling a buffer through the pipeline's own layout,
// submitted and read back once the queue says its work is done; the native device's own refusals.
class WebGpuCommandGpuTest : public WebGpuBufferGpuTest {
 protected:
  // Every action is sent to the token of the object it acts on: the device makes encoders, an
  // encoder begins passes and finishes, the queue submits. Tests have to keep these tokens apart.
  Json command(GpuToken token, std::string_view action, const Json& args = Json::object()) {
    return gpu_command(host_, token, action, args.dump());
  }
  // No layout is named, so the pipeline gets an automatic one. WebGPU ties such a layout to its
  // pipeline, and a bind group for it has to be made from the layout that the pipeline itself
  // hands out.
  GpuToken doubling_pipeline() {
    const Json module = create_shader_module(
        host_, device_,
        Json{{"code",
              "@group(0) @binding(0) var<storage, read_write> data: array<u32>;\n"
              "@compute @workgroup_size(64) fn main(@builtin(global_invocation_id) id: vec3<u32>) {\n"
              "  data[id.x] = data[id.x] * 2u;\n}"}}
            .dump());
    EXPECT_EQ(module.at("result"), "ok") << module.dump();
    const Json pipeline = create_compute_pipeline(
        host_, device_, Json{{"compute", {{"module", module.at("token")}, {"entryPoint", "main"}}}}.dump());
    EXPECT_EQ(pipeline.at("result"), "ok") << pipeline.dump();
    return pipeline.at("token").get<GpuToken>();
  }
};

TEST_F(WebGpuCommandGpuTest, AComputePassDoublesABufferThatIsReadBackAfterTheWorkIsDone) {
  const GpuToken pipeline = doubling_pipeline();
  const Json layout = command(pipeline, "compute:layout", {{"index", 0}});
  ASSERT_EQ(layout.at("result"), "ok") << layout.dump();
  // The result alone is not enough: a layout action the device refuses still answers "ok" and
  // carries its reason in `error`.
  ASSERT_FALSE(layout.contains("error")) << layout.dump();
  // Takes the written values, is changed by the shader and is then copied from, so it needs a
  // usage for each. WebGPU allows a buffer mapped for reading to be nothing but a copy destination
  // besides, which is why the values go through a second buffer.
  const GpuToken storage = buffer(256, 0x80 | 0x4 | 0x8);
  const GpuToken readable = buffer(256, 0x1 | 0x8);
  std::vector<uint8_t> bytes(256);
  // 64 values of 4 bytes fill the 256 bytes. One workgroup of 64 invocations then touches each
  // value exactly once. A second workgroup would have no elements of its own to work on.
  for (uint32_t i = 0; i < 64; ++i) {
    const uint32_t value = i + 1;
    std::memcpy(bytes.data() + 4 * i, &value, 4);
  }
  ASSERT_EQ(write_buffer(host_, storage, 0, 256, bytes, queue_).at("ok"), true);
  const Json group = create_bind_group(
      host_, device_,
      Json{{"layout", layout.at("token")}, {"entries", {{{"binding", 0}, {"kind", "buffer"}, {"token", storage}}}}}.dump());
  ASSERT_EQ(group.at("result"), "ok") << group.dump();

  const GpuToken encoder = command(device_, "create", {{"label", "doubling"}}).at("token").get<GpuToken>();
  const GpuToken pass = command(encoder, "compute:begin").at("token").get<GpuToken>();
  // The order matters: the pipeline and the group must be set before the dispatch uses them. The
  // pass must also end before the encoder can record the copy, because an open pass locks its
  // encoder.
  for (const auto& [action, args] : std::vector<std::pair<std::string, Json>>{
           {"compute:setPipeline", {{"pipeline", pipeline}}},
           {"compute:setBindGroup", {{"index", 0}, {"group", group.at("token")}, {"offsets", Json::array()}}},
           {"compute:dispatchWorkgroups", {{"x", 1}, {"y", 1}, {"z", 1}}},
           {"compute:end", Json::object()}}) {
    ASSERT_EQ(command(pass, action, args).dump(), R"({"ok":true})") << action;
  }
  // No size is given, and the check of all 64 values below depends on the copy taking the full 256
  // bytes.
  ASSERT_EQ(command(encoder, "copyBufferToBuffer",
                    {{"source", storage}, {"sourceOffset", 0}, {"destination", readable}, {"destinationOffset", 0}})
                .at("ok"),
            true);
  const Json finished = command(encoder, "finish");
  ASSERT_EQ(finished.at("ok"), true) << finished.dump();
  ASSERT_EQ(command(queue_, "queue:submit", {{"buffers", {finished.at("token")}}}).dump(), R"({"ok":true})");
  // Submitting does not wait for the work. This asks the queue for a completion, and the poll
  // delivers it once everything submitted so far is done.
  const Json done = command(queue_, "queue:done");
  EXPECT_EQ(delivered(done.at("request").get<uint64_t>()).at("ok"), true);

  // The mapping starts after the submission, since WebGPU refuses to submit work that uses a
  // mapped buffer.
  const Json map = map_buffer_async(host_, readable, 1, 0, 256);
  ASSERT_EQ(delivered(map.at("request").get<uint64_t>()).at("ok"), true);
  const std::optional<std::vector<uint8_t>> read = mapped_range(host_, readable, 0, 256);
  ASSERT_TRUE(read.has_value());
  // Element i held i + 1 and must now hold twice that: 2 for the first and 128 for the last. An
  // element the shader missed, or ran on twice, shows with its index.
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t value = 0;
    std::memcpy(&value, read->data() + 4 * i, 4);
    EXPECT_EQ(value, 2 * (i + 1)) << i;
  }
  // The encoder's record can still be found, but the native handle in it no longer leads to
  // anything. Later code must look the handle up again and must not assume that a record means a
  // live encoder.
  EXPECT_EQ(host_.logical_device->table().get<gpu::CommandEncoder>(
                *resolve_record<CommandEncoderRecord>(host_, encoder)->native),
            nullptr)
      << "the submitted recording left the table";
}

// The defaults a request leaves to the native reader are ones the device accepts: a depth-stencil state given only
// its format, empty enumerations, a write mask with bits above the four channels, a hole among the vertex buffers.
TEST_F(WebGpuCommandGpuTest, RenderPipelinesTakeTheirDefaultsAndHandOutTheirLayouts) {
  const Json module = create_shader_module(
      host_, device_,
      Json{{"code",
            "@vertex fn vs(@location(0) a: vec2f, @location(1) b: f32) -> @builtin(position) vec4f {\n"
            "  return vec4f(a, b, 1.0);\n}\n"
            "@fragment fn fs() -> @location(0) vec4f { return vec4f(1.0); }"}}
          .dump());
  ASSERT_EQ(module.at("result"), "ok") << module.dump();
  // The first and third slots feed the shader: two floats at a stride of 8 for location 0 and one
  // float at a stride of 4 for location 1. The empty second slot must keep its place, or the third
  // would move to another index.
  const Json buffers = {{{"arrayStride", 8}, {"attributes", {{{"format", "float32x2"}, {"shaderLocation", 0}}}}},
                        nullptr,
                        {{"arrayStride", 4}, {"stepMode", ""}, {"attributes", {{{"format", "float32"}, {"shaderLocation", 1}}}}}};
  const Json request{{"vertex", {{"module", module.at("token")}, {"buffers", buffers}}},
                     {"fragment", {{"module", module.at("token")}, {"targets", {{{"format", "rgba8unorm"}, {"writeMask", 31}}}}}},
                     {"primitive", {{"cullMode", ""}}},
                     {"depthStencil", {{"format", "depth24plus"}}}};
  const Json pipeline = create_render_pipeline(host_, device_, request.dump());
  ASSERT_EQ(pipeline.at("result"), "ok") << pipeline.dump();
  const GpuToken token = pipeline.at("token").get<GpuToken>();
  // The index must be a JSON number. The text "0" is refused, and not converted.
  EXPECT_EQ(command(token, "pipeline:layout", {{"index", "0"}}).at("error"), "invalid layout index");
  // The shaders declare no bindings, so group 0 of the automatic layout is empty. It can be asked
  // for all the same.
  const Json layout = command(token, "pipeline:layout", {{"index", 0}});
  EXPECT_EQ(layout.at("result"), "ok") << layout.dump();
  EXPECT_FALSE(layout.contains("error")) << layout.dump();
}

TEST_F(WebGpuCommandGpuTest, TheNativeDevicesRefusalsAreTheActionsErrors) {
  const GpuToken pipeline = doubling_pipeline();
  EXPECT_EQ(command(pipeline, "compute:layout", {{"index", "0"}}).at("error"), "invalid index");
  // Index 4 is past maxBindGroups. The layout action's own scope catches the refusal: an error, but no GPU error
  // and no "invalid" result.
  const Json beyond = command(pipeline, "compute:layout", {{"index", 4}});
  EXPECT_EQ(beyond.at("result"), "ok") << beyond.dump();
  // Only the presence of a reason is checked, because its text comes from the device.
  EXPECT_FALSE(beyond.at("error").get<std::string>().empty());
  EXPECT_FALSE(beyond.contains("gpuError"));

  // The two buffers have the usages a copy needs and 16 bytes each, so the size of 3 is the one
  // fault: WebGPU copies between buffers in multiples of 4 bytes.
  const GpuToken source = buffer(16, 0x4);
  const GpuToken destination = buffer(16, 0x8);
  const GpuToken encoder = command(device_, "create").at("token").get<GpuToken>();
  const Json unaligned = command(encoder, "copyBufferToBuffer",
                                 {{"source", source}, {"sourceOffset", 0}, {"destination", destination},
                                  {"destinationOffset", 0}, {"size", 3}});
  // The device checks what an encoder recorded when it is finished: that is where its refusal is answered.
  EXPECT_EQ(unaligned.at("ok"), true) << unaligned.dump();
  const Json finished = command(encoder, "finish");
  EXPECT_EQ(finished.at("ok"), false);
  // The text is searched for "size" alone, which ties the refusal to the bad copy without fixing
  // the device's wording.
  EXPECT_NE(finished.at("error").get<std::string>().find("size"), std::string::npos) << finished.dump();
  // A failed finish still answers with a token. Submitting it must be refused, so the failure
  // cannot be passed over by a page that ignores the first error.
  EXPECT_EQ(command(queue_, "queue:submit", {{"buffers", {finished.at("token")}}}).at("error"),
            "command buffer is invalid or already submitted");
}

}  // namespace
}  // namespace morva::js

namespace morva::js {
namespace {

// A canvas composed on the device: its current texture's picture reaches a frame texture as linear colour, the
// frame the painter holds is never drawn over, and a destroyed device leaves the canvas its last frame.
class WebGpuCanvasGpuTest : public WebGpuBufferGpuTest {
 protected:
  // Describes the canvas as the page sees it. The id is the key under which `context()` finds the
  // canvas, so both must change together, and the 4×4 size is what `draw` and the read-backs count
  // on.
  static Json snapshot(std::uint64_t revision = 0) {
    return Json{{"id", "3"}, {"width", 4}, {"height", 4}, {"revision", revision}, {"mode", "webgpu"}};
  }
  void SetUp() override {
    // The base has to run first, because it opens the device that the configuration names.
    WebGpuBufferGpuTest::SetUp();
    const Json configuration{{"alphaMode", "premultiplied"}, {"colorSpace", "srgb"}, {"device", device_},
                             {"format", "rgba8unorm"},       {"usage", 0x10 | 0x01 | 0x02}, {"viewFormats", Json::array()}};
    ASSERT_EQ(canvas_context_operation(host_, "configure", snapshot(), configuration), (Json{{"ok", true}}));
  }
  // The task draws one colour into its current texture and ends.
  void draw(std::array<std::uint8_t, 4> rgba, std::uint64_t revision = 0) {
    // The configuration has to come before this. The texture must be a real one, since the picture
    // is written into it through the queue and not drawn by a render pass.
    const Json texture = canvas_context_operation(host_, "acquire", snapshot(revision), Json());
    ASSERT_EQ(texture.at("real"), true) << texture.dump();
    std::vector<std::uint8_t> bytes;
    // Each row is 64 texels of 4 bytes, which is 256 bytes and matches `bytesPerRow`. The texture
    // takes the first 4 texels of a row, and the rest is filler of the same colour.
    for (int row = 0; row < 4; ++row) {
      for (int x = 0; x < 64; ++x) bytes.insert(bytes.end(), rgba.begin(), rgba.end());
    }
    const Json meta{{"queue", queue_}, {"texture", texture.at("token")}, {"size", {4, 4, 1}}, {"bytesPerRow", 256}};
    ASSERT_EQ(write_texture(host_, meta.dump(), bytes).value("ok", false), true);
    // Ends the task, which gives up the current texture and sends its picture to be composed. The
    // frame is only pending at this point, so a test calls `settle` before it looks at what is
    // shown.
    ASSERT_EQ(canvas_context_operation(host_, "expire-all", Json(), Json()), (Json{{"ok", true}}));
  }
  GpuCanvasContext& context() { return host_.canvases.at("3"); }
  // Settles frames until none is pending.
  void settle() {
    // The device is polled first, so that finished work can be reported before the canvas is
    // composed again. The sleep is skipped once nothing is pending, and 500 rounds of 2 ms give a
    // stuck frame at least a second before the check below fails.
    for (int attempt = 0; attempt < 500 && has_pending_canvas_frames(host_); ++attempt) {
      (void)gpu::poll_device(host_.logical_device->instance());
      compose_canvas_frame(host_);
      if (has_pending_canvas_frames(host_)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(has_pending_canvas_frames(host_));
  }
  // The shown frame's first pixel as 8-bit sRGB.
  std::vector<std::uint8_t> shown_pixel() {
    // With no frame shown, or a failed read, the answer is an empty list. It equals none of the
    // expected colours, so the comparison fails and nothing is read from a missing frame.
    const std::optional<gpu::ResourceHandle> frame = presented_frame_texture(context());
    if (!frame) return {};
    const auto read = gpu::read_texture(*host_.logical_device, *frame, {4, 4, 1}, 256);
    if (!read) return {};
    // The frame holds four 16-bit floats a pixel, so the first pixel is 8 bytes, not 4. A row of 4
    // pixels is 32 bytes, padded to 256 by the read.
    return convert_pixel_colors(std::span(read->data(), 8), "srgb-linear", true, true);
  }
};

TEST_F(WebGpuCanvasGpuTest, AComposedCanvasShowsItsPictureAsLinearColour) {
  draw({255, 0, 0, 255});
  // Checked before settling: the picture has been given to the first slot, but it is not finished
  // yet.
  ASSERT_TRUE(context().frames[0].pending);
  settle();
  EXPECT_EQ(context().presented, 0u);
  // The tests use full or empty channels on purpose: 0 and 1 stay the same between linear and sRGB
  // values, so they can be compared exactly. A middle grey could differ by rounding.
  EXPECT_EQ(shown_pixel(), (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(poll_completions(host_), Json::array()) << "no frame error";

  const std::optional<WebGpuCanvasPicture> picture = webgpu_canvas_frame(host_, snapshot());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->format, WGPUTextureFormat_RGBA16Float);
  EXPECT_EQ(picture->width, 4u);
  EXPECT_FALSE(picture->liveness.expired());

  // Its task is over, so the canvas reads as the frame it shows.
  ASSERT_FALSE(context().current_texture);
  const auto read = snapshot_webgpu_canvas(host_, snapshot());
  ASSERT_TRUE(read) << read.error();
  // 4 × 4 pixels of 4 bytes make 64: the snapshot is 8-bit and without row padding, unlike the
  // frame texture it comes from.
  ASSERT_EQ(read->pixels->size(), 64u);
  EXPECT_EQ(std::vector<std::uint8_t>(read->pixels->begin(), read->pixels->begin() + 4),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST_F(WebGpuCanvasGpuTest, AFrameThePainterStillHoldsIsNeverDrawnOver) {
  draw({255, 0, 0, 255});
  settle();
  // Holding this picture stands for a painter that has not finished with the frame. It keeps slot
  // 0 taken until it is reset below.
  std::optional<WebGpuCanvasPicture> held = webgpu_canvas_frame(host_, snapshot());
  ASSERT_TRUE(held);
  // The next picture goes to the other slot and is shown; the painter still holds the first.
  draw({0, 0, 255, 255});
  settle();
  EXPECT_EQ(context().presented, 1u);
  EXPECT_EQ(shown_pixel(), (std::vector<std::uint8_t>{0, 0, 255, 255}));
  // Neither slot can take this picture, so it is dropped and counted, not queued. That is why the
  // same colour is drawn again after the reset.
  draw({0, 255, 0, 255});
  EXPECT_EQ(context().skipped_count, 1u) << "slot 0 is held, slot 1 is shown";
  // Letting go of the picture frees slot 0. The next draw finds room there, so the skipped count
  // stays at 1.
  held.reset();
  draw({0, 255, 0, 255});
  EXPECT_EQ(context().skipped_count, 1u);
  settle();
  EXPECT_EQ(context().presented, 0u);
  EXPECT_EQ(shown_pixel(), (std::vector<std::uint8_t>{0, 255, 0, 255}));
  // Four pictures were drawn and one was skipped, which leaves three composed.
  EXPECT_EQ(context().composed_count, 3u);
}

TEST_F(WebGpuCanvasGpuTest, ADestroyedDeviceLeavesTheCanvasItsLastFrameUntilItIsResized) {
  draw({255, 0, 0, 255});
  settle();
  // Kept from before the destroy, so that the retained texture can be shown to be the same one and
  // not a copy.
  const std::optional<gpu::ResourceHandle> shown = presented_frame_texture(context());
  ASSERT_TRUE(shown);
  EXPECT_TRUE(destroy_device(host_, device_));
  EXPECT_EQ(context().retained_texture, shown);
  const std::optional<WebGpuCanvasPicture> picture = webgpu_canvas_frame(host_, snapshot());
  ASSERT_TRUE(picture);
  // The page's device is gone, but the frame's handle still leads to a texture in the native
  // device's table. This lookup has to come before the request with the new size, which ends that.
  EXPECT_EQ(picture->texture, host_.logical_device->table().get<gpu::CanvasTexture>(*shown)->native);
  // A resized canvas has no picture of its new size.
  EXPECT_FALSE(webgpu_canvas_frame(host_, Json{{"id", "3"}, {"width", 8}, {"height", 4}, {"revision", 0},
                                               {"mode", "webgpu"}}));
  // Asking for the canvas at 8×4 also released the frame kept from the old size, so its handle now
  // leads to nothing. A handle to a shown frame must not be kept across a resize.
  EXPECT_EQ(host_.logical_device->table().get<gpu::CanvasTexture>(*shown), nullptr);
}

}  // namespace
}  // namespace morva::js
