// Pages that use WebGPU run through morva-runpage on SwiftShader: each page writes one result text, one line per
// probe, which is compared whole where its texts are ours. They stand in for a conformance suite over what pages see
// of adapters and devices, requested limits and features, buffers and their mappings, error scopes, device loss, the
// mapped memory and shader source budgets, shader compilation info, textures, compute passes, copies and the
// refusals of encoders and passes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"
#include "zog-text/testing/test_fonts.h"

namespace {

using morva::base::testing::ChildResult;
using morva::base::testing::run_child;
using morva::base::testing::TempDir;

// Runs one page per test in a child process and hands its `result` back as a text. A test names
// the page file, result_of loads it with morva-runpage and evaluates `result`, and the test
// compares the lines. Failures inside result_of are recorded without ending the test, so its
// caller still goes on to compare whatever was returned.
class WebGpuPageTest : public ::testing::Test {
 protected:
  // The page's `result` after its scripts and enough turns for its completions; "" (and a failure) when the run
  // failed or the result was not a text. `budget_ms` is each turn's script budget: the custody rounds are what is
  // tested, not how fast a loaded machine runs them.
  std::string result_of(const std::string& page, int ticks = 40, int budget_ms = 10'000) {
    const std::string url = "file://" + std::string(MORVA_WEBGPU_PAGES) + "/" + page;
    // Only the number of turns varies, so a second run differs from the first in nothing else.
    const auto run_with = [&](int turns) {
      return run_child(
          MORVA_RUNPAGE,
          {url, "--ticks", std::to_string(turns), "--budget-ms", std::to_string(budget_ms), "--eval", "result"},
          {{"FONTCONFIG_FILE", fonts_.config_file().string()}, {"HOME", home_.path().string()}});
    };
    // The child prints the value as JSON, so a pending page's output starts with a quotation mark,
    // which the check below includes. With the default of 40 turns the second run gets 400. A run
    // that exits with an error is not repeated.
    ChildResult run = run_with(ticks);
    // On a loaded machine the device's completions can outlast the turns: a page still pending gets one more run
    // with ten times the turns before it counts as a failure.
    if (run.exit_code == 0 && run.out.starts_with("\"pending\"")) run = run_with(ticks * 10);
    EXPECT_EQ(run.exit_code, 0) << page << ": " << run.err;
    // With exceptions off, output that is not JSON gives a discarded value, which is not a string.
    // The next check then fails and prints the output, where a throw would hide it.
    const nlohmann::json value = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_TRUE(value.is_string()) << page << ": " << run.out << run.err;
    // Still pending here means that the longer run did not finish either, so the child's error
    // output is printed with the failure.
    if (value.is_string() && value.get<std::string>() == "pending") ADD_FAILURE() << page << ": " << run.err;
    return value.is_string() ? value.get<std::string>() : "";
  }

  // Passed to the child as its HOME, so the runs do not use the home folder of whoever starts the
  // tests. GoogleTest builds a new fixture for each test, so no two tests share it, though a
  // repeated run within one test does.
  TempDir home_;
  zog::text::testing::TestFonts fonts_;
};

TEST_F(WebGpuPageTest, InterfacesAreBrandedAndDevicesCarryNoOwnProperties) {
  EXPECT_EQ(result_of("interfaces.html"),
            "new GPUDevice: TypeError: Illegal constructor\n"
            "unmap on {}: TypeError: Illegal invocation\n"
            "GPUColorWrite.ALL: 15 frozen true\n"
            "GPUBufferUsage.MAP_READ: 1 frozen true\n"
            "navigator.gpu is a GPU: true\n"
            "requestAdapter on {}: rejected TypeError: Illegal invocation\n"
            "device own properties: 0\n"
            "device is a GPUDevice: true, an EventTarget: true");
}

// The adapter's own maxBindGroups is the line between a granted and a refused request; below it the default holds.
TEST_F(WebGpuPageTest, RequestedLimitsAndFeaturesAreGrantedOrRefusedAgainstTheAdapter) {
  // The adapter's limit depends on the machine, so it is read from the first line and the rest of
  // the expected text is built around it.
  const std::string text = result_of("adapter_device.html");
  const std::string first = text.substr(0, text.find('\n'));
  ASSERT_TRUE(first.starts_with("adapter: true maxBindGroups ")) << text;
  // The number is what follows the last space: "adapter: true maxBindGroups 8" gives 8. The prefix
  // is asserted first because std::stoi throws on a text that does not start with a number.
  const int supported = std::stoi(first.substr(first.rfind(' ') + 1));
  ASSERT_GE(supported, 4) << text;
  const std::string s = std::to_string(supported);
  // With a supported limit of 8, asking for 8 is granted and asking for 9 is refused with both
  // numbers in the message. Asking for 2 still gives 4, since a request below the default does not
  // lower it. An unknown limit is an OperationError, but an unsupported feature is a TypeError.
  EXPECT_EQ(text, first + "\n"
                  "second requestDevice on one adapter: OperationError: adapter has already been used to create a "
                  "device\n"
                  "default device: maxBindGroups 4\n"
                  "maxBindGroups 2: maxBindGroups 4\n"
                  "maxBindGroups " + s + ": maxBindGroups " + s + "\n"
                  "maxBindGroups " + std::to_string(supported + 1) + ": OperationError: limit \"maxBindGroups\" "
                  "requested " + std::to_string(supported + 1) + " but adapter supports " + s + "\n"
                  "maxBindGroups NaN: OperationError: limit maxBindGroups must have a finite numeric value\n"
                  "maxBindGroups 4.5: OperationError: limit \"maxBindGroups\" value 4.5 is not a valid limit value\n"
                  "maxWidgets: OperationError: \"maxWidgets\" is not a supported limit\n"
                  "wgpu-shader-f64: TypeError: feature \"wgpu-shader-f64\" is not supported by this adapter\n"
                  "powerPreference fast: TypeError: Invalid GPUPowerPreference");
}

// Several lines sit right at a boundary. 0x400 is the first bit above the defined buffer usages,
// and 268435457 is 256 MiB plus one byte. In the write at offset 2 the size of 4 is fine, so the
// offset alone causes the refusal. The range of 0 after the unmap is the detached ArrayBuffer's
// length.
TEST_F(WebGpuPageTest, BuffersRoundTripTheirBytesAndRefusedWritesAndMapsSayWhy) {
  EXPECT_EQ(result_of("buffer_roundtrip.html"),
            "read back: 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"
            "u32 elements 1..2: 8,9,0,0\n"
            "writeBuffer at 2: GPUValidationError: writeBuffer bufferOffset 2 and size 4 must be multiples of 4\n"
            "unmap while pending: AbortError: mapping was cancelled, then unmapped\n"
            "undefined usage bits: buffer usage 0x400 sets undefined bits 0x400\n"
            "MAP_READ|MAP_WRITE: buffer usage MAP_READ may only be combined with COPY_DST\n"
            "maxBufferSize + 1: buffer size 268435457 exceeds device maxBufferSize 268435456\n"
            "write range after unmap: 0\n"
            "getMappedRange(4) after a whole mapping from 0: OperationError: getMappedRange range is outside the "
            "mapped range");
}

// A scope keeps its first error and ignores later ones. An error that does not match the inner
// scope's filter passes through to the outer one, which is why the inner out-of-memory scope gives
// null while the outer validation scope holds the error.
TEST_F(WebGpuPageTest, ErrorScopesHoldTheFirstErrorOfTheirFilterAndAnEmptyStackRejects) {
  EXPECT_EQ(result_of("error_scopes.html"),
            "usage 0: GPUValidationError: buffer usage must not be zero\n"
            "two errors: GPUValidationError: buffer usage must not be zero\n"
            "clean scope: null\n"
            "inner out-of-memory: null\n"
            "outer validation: GPUValidationError: buffer usage must not be zero\n"
            "empty pop: OperationError: error scope stack is empty\n"
            "unknown filter: TypeError");
}

// Destroying the device detaches the mapped range, whose length falls from 16 to 0. Later errors
// are no longer reported to scopes, but mapAsync returns a promise that must settle, so it
// rejects.
TEST_F(WebGpuPageTest, ADestroyedDeviceIsLostUnmapsItsBuffersAndSeesNoMoreErrors) {
  EXPECT_EQ(result_of("device_lost.html"),
            "mapped range before: 16\n"
            "lost: true reason \"destroyed\" message \"\"\n"
            "mapped range after: 0, buffer unmapped\n"
            "scope after loss: null\n"
            "mapAsync after loss: OperationError");
}

// The budget covers memory while it is mapped, so making the second buffer succeeds and only its
// mapping is refused. That refusal shows twice, in the rejected promise and in the out-of-memory
// scope, and an unmap frees enough for a mapping to succeed.
TEST_F(WebGpuPageTest, MappedMemoryBeyondThePagesBudgetIsRefusedUntilAMappingEnds) {
  EXPECT_EQ(result_of("budgets_mapped.html"),
            "buffer 1: mapped\n"
            "buffer 2: OperationError: GPU resource budget exhausted (mapped memory)\n"
            "out-of-memory scope: GPUOutOfMemoryError: GPU resource budget exhausted (mapped memory)\n"
            "after an unmap: mapped");
}

// Made and dropped buffers give their custody up as they are collected: 100,000 of them stay inside the page's
// object budget.
TEST_F(WebGpuPageTest, BuffersMadeAndDroppedByTheHundredThousandStayInsideTheObjectBudget) {
  // This page gets 160 turns of up to two minutes of script each, and 1,600 turns if it is still
  // pending after the first run.
  EXPECT_EQ(result_of("custody_rounds.html", 160, 120'000), "rounds: 100000, no errors");
}

// The compiler's one finding, placed in UTF-16 code units ("é" one, "😀" two), and a module that did not compile
// failing its creation in the validation scope.
TEST_F(WebGpuPageTest, ShaderModulesReportTheCompilersFindingAsTheirCompilationInfo) {
  // The ending shared by both modules that fail to compile. It is checked apart from the start of
  // the line because the compiler's own wording stands between them.
  const std::string failed = " | scope: GPUValidationError: resource creation failed: invalid, destroyed, or "
                             "cross-device dependency";
  const std::string text = result_of("shader_info.html");
  // Cuts the text at its newlines. When no newline is left, `find` gives npos, which `std::min`
  // turns into the text's length, so the last piece is kept and `at` then passes the end. "a\nb"
  // gives "a" and "b", and a trailing newline would add one empty line to the count.
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> split;
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      split.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return split;
  }();
  // An assertion rather than an expectation, because the lines are indexed up to 5 below.
  ASSERT_EQ(lines.size(), 6u) << text;
  EXPECT_EQ(lines[0], "empty: true 0 | scope: null");
  EXPECT_EQ(lines[1], "compute: true 0 | scope: null");
  // The texts are the translator's; the places are counted here.
  EXPECT_TRUE(lines[2].starts_with("parse error on line 3: true 1 error 3 9 19 1 ")) << lines[2];
  EXPECT_TRUE(lines[2].ends_with(failed)) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("unknown identifier: true 1 error 1 49 48 7 ")) << lines[3];
  EXPECT_NE(lines[3].find("nowhere"), std::string::npos) << lines[3];
  EXPECT_TRUE(lines[3].ends_with(failed)) << lines[3];
  EXPECT_EQ(lines[4], "messages frozen: true, a GPUCompilationMessage: true");
  EXPECT_EQ(lines[5], "no code: TypeError: createShaderModule requires code");
}

// The limit is inclusive: 1,048,576 bytes compile and one more is refused. The refusal is an
// out-of-memory error, so the validation scope stays null, and the module carries no compiler
// message.
TEST_F(WebGpuPageTest, AShaderSourceOverThePagesLimitIsAnOutOfMemoryErrorAndTheLimitItselfCompiles) {
  EXPECT_EQ(result_of("budgets_shader.html"),
            "1 MiB + 1: GPUOutOfMemoryError: GPU resource budget exhausted (shader source), validation scope: null\n"
            "its messages: 0\n"
            "1 MiB: null, messages 0");
}

// A size over the limit still returns a GPUTexture and reports through the scope, whereas a
// missing format is a TypeError. Making a view of a destroyed texture raises no error by itself.
TEST_F(WebGpuPageTest, TextureRulesAreValidationErrorsAndAViewOfADestroyedTextureIsNone) {
  EXPECT_EQ(result_of("textures.html"),
            "8193 wide: GPUValidationError: texture size 8193 exceeds the device limit 8192 for a 2D width, a "
            "GPUTexture: true\n"
            "no format: TypeError: invalid GPUTextureFormat \"\"\n"
            "made: null 4 2 1 1 2d rgba8unorm 4 t\n"
            "write without COPY_DST: GPUValidationError: writeTexture destination is missing COPY_DST usage\n"
            "view after destroy: null, a GPUTextureView: true v");
}

TEST_F(WebGpuPageTest, AComputeShaderDoublesABufferReadBackAfterTheQueueFinished) {
  std::string doubled;
  // Builds "2,4,6" and so on up to "128", with no comma before the first number.
  for (int value = 1; value <= 64; ++value) doubled += (value > 1 ? "," : "") + std::to_string(2 * value);
  EXPECT_EQ(result_of("compute_double.html"), "errors: null\nwork done\n" + doubled);
}

// The values rise through the data, so a wrong offset or row pitch would show as different numbers
// and not only as a failure. The last target is 16 bytes: four copied ones, 108 to 111, followed
// by twelve zeros.
TEST_F(WebGpuPageTest, BytesTravelThroughTextureAndBufferCopies) {
  EXPECT_EQ(result_of("copies.html"),
            "texture to buffer: null\n"
            "rows read: true 1,2,3,4,5,6,7,8\n"
            "through two textures: null\n"
            "row 2: 33,34,35,36\n"
            "rest of the source, then a clear: null\n"
            "target: 108,109,110,111,0,0,0,0,0,0,0,0,0,0,0,0");
}

// A refused command also spoils its encoder, so the empty pop is reported once by itself and again
// when the encoder is finished. A command buffer can be submitted once only. The size of 2^64 is
// thrown straight at the caller, as it fails while the argument is converted, before there is a
// command to validate.
TEST_F(WebGpuPageTest, RefusedEncoderAndPassCommandsReachTheValidationScope) {
  EXPECT_EQ(result_of("encoder_errors.html"),
            "pop first: GPUValidationError: debug group stack is empty\n"
            "finish after: GPUValidationError: command encoder is finished or invalid\n"
            "command after finish: GPUValidationError: command encoder is finished or invalid\n"
            "submit: null\n"
            "submit again: GPUValidationError: command buffer is invalid or already submitted\n"
            "finish with a pass open: GPUValidationError: finish cannot run while a render pass is active\n"
            "end: null\n"
            "end again: GPUValidationError: compute pass ended or device destroyed\n"
            "pop in a pass: GPUValidationError: empty compute debug stack\n"
            "end with a group open: GPUValidationError: compute pass has open debug groups\n"
            "copy size 2^64: thrown TypeError: command integer is outside its WebIDL range");
}

// Two places are read back, since a clear has to reach the whole attachment. 4097 is the first
// query count over the maximum.
TEST_F(WebGpuPageTest, ARenderPassClearsItsAttachmentAndRefusesWhatItMayNotRecord) {
  EXPECT_EQ(result_of("pass_clear.html"),
            "clear: null\n"
            "corner: 0,255,0,255\n"
            "centre: 0,255,0,255\n"
            "a query set: true occlusion 2\n"
            "two occlusion queries: GPUValidationError: occlusion query already active\n"
            "ended twice: GPUValidationError: render pass is already ended\n"
            "4097 queries: GPUValidationError: query count exceeds the WebGPU maximum of 4096");
}

// The centre lies inside the triangle and the corner outside, where the target stays transparent
// black. Enum texts are matched by case: "Instance" is not "instance", and "Auto" is not "auto",
// so it is taken for a layout object and refused.
TEST_F(WebGpuPageTest, ARedTriangleIsDrawnIntoItsTargetAndBadRequestsAreTypeErrors) {
  EXPECT_EQ(result_of("triangle.html"),
            "errors: null\n"
            "centre: 255,0,0,255\n"
            "corner: 0,0,0,0\n"
            "stepMode Instance: TypeError: invalid enum value \"Instance\" for stepMode\n"
            "no format: TypeError: invalid GPUVertexFormat \"\"\n"
            "layout Auto: TypeError: expected GPUPipelineLayout");
}

// The centre and corner values match those of the directly drawn triangle, so a change to what is
// drawn there has to be made in both tests.
TEST_F(WebGpuPageTest, TheTriangleDrawnFromABundleGivesTheSameBytes) {
  EXPECT_EQ(result_of("bundles.html"),
            "errors: null\n"
            "centre: 255,0,0,255\n"
            "corner: 0,0,0,0\n"
            "a bundle: true\n"
            "bogus format: TypeError: invalid color format\n"
            "pop in a bundle: GPUValidationError: empty bundle debug stack");
}

// The page reports only whether some samples passed, as their exact number depends on
// rasterisation, but a query with no draw must give exactly 0. Offset 128 is refused because
// WebGPU resolves queries to multiples of 256.
TEST_F(WebGpuPageTest, AnOcclusionQueryCountsPassedSamplesAndQuerySetsKeepTheirLimits) {
  EXPECT_EQ(result_of("queries.html"),
            "occlusion: null\n"
            "samples passed: true, with no draw: 0\n"
            "4096 queries: null\n"
            "4097 queries: GPUValidationError: query count exceeds the WebGPU maximum of 4096\n"
            "timestamps: GPUValidationError: timestamp-query was not enabled\n"
            "an empty set resolved with count 0: null\n"
            // The range check comes first: a set of no queries has no range to resolve.
            "an empty set resolved with count 1: GPUValidationError: invalid query resolve range, buffer usage or "
            "offset\n"
            "offset 128: GPUValidationError: invalid query resolve range, buffer usage or offset\n"
            "destroyed twice: null");
}

// The source pixel 10,20,30 reads as 30,20,10 in bgra8unorm because the bytes are read in storage
// order. With flipY the two rows change places, so 70,80,90 comes first. The origin 4294967295 is
// the largest 32-bit value, where adding the copy's width in 32 bits would wrap round and appear
// to be inside the source.
TEST_F(WebGpuPageTest, ImageBitmapsAndWebGpuCanvasesAreCopiedIntoTextures) {
  EXPECT_EQ(result_of("external_copy.html"),
            "copy: null\n"
            "bgra8unorm: 30,20,10,255,60,50,40,255 | 90,80,70,255,120,110,100,255\n"
            "flipY: null\n"
            "rgba8unorm flipped: 70,80,90,255,100,110,120,255 | 10,20,30,255,40,50,60,255\n"
            "an ImageData: thrown TypeError: External copy requires an image, bitmap or canvas\n"
            "no RENDER_ATTACHMENT: GPUValidationError: external-copy destination requires a renderable 2D color "
            "texture with COPY_DST and RENDER_ATTACHMENT\n"
            "origin 4294967295: thrown OperationError: external image copy exceeds source bounds\n"
            "a WebGPU canvas: null\n"
            "copied from it: 0,255,0,255,0,255,0,255\n"
            "drawn from it: 0,255,0,255\n"
            "its bitmap: 4x4 0,255,0,255");
}

// Asking for the current texture again in the same task gives the same object, and a later task
// gets a new one, so a page has to fetch it anew for each frame. The unsupported format is thrown
// at once, while the mismatched view format goes to the error scope.
TEST_F(WebGpuPageTest, AWebGpuCanvasIsClearedThroughItsCurrentTexture) {
  EXPECT_EQ(result_of("canvas_clear.html"),
            "context: true true\n"
            "srgb format: thrown TypeError: unsupported canvas context format\n"
            "bgra8unorm view: GPUValidationError: canvas view format is not compatible with its texture format\n"
            "texture: 64x64 rgba8unorm same true\n"
            "clear: null\n"
            "corner: 0,255,0,255\n"
            "centre: 0,255,0,255\n"
            "a later task: new texture");
}

}  // namespace
