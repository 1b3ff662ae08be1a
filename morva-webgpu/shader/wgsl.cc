/*
 * Compiles WGSL by creating a shader module and then polling its compilation info once, without
 * blocking. The callback stores the first error in a shared InfoRequest, and compile_wgsl turns it
 * into a message, using place_message to convert the byte range to lines and UTF-16 units. With a
 * device, the result holds either a module or one message, not both.
 */
#include "morva-webgpu/shader/wgsl.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "morva-base/utf8.h"
#include "morva-gpu-service/logical_device/logical_device.h"

namespace morva::webgpu {

namespace {

// Saturates instead of wrapping: 4294967296 becomes 4294967295, not 0.
std::uint32_t clamp_u32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// What the compilation info said; shared with the callback, which may come after the call when the wait that
// does not block found the info not ready.
struct InfoRequest {
  bool done = false;
  bool has_error = false;
  std::string text;
  std::uint64_t line_num = 0;
  std::uint64_t byte_offset = 0;
  std::uint64_t byte_length = 0;
};

void on_compilation_info(WGPUCompilationInfoRequestStatus status, WGPUCompilationInfo const* info, void* userdata,
                         void*) {
  // Takes over the heap-held pointer that compile_wgsl passed as userdata, so it is freed on every
  // return below.
  const std::unique_ptr<std::shared_ptr<InfoRequest>> held(static_cast<std::shared_ptr<InfoRequest>*>(userdata));
  InfoRequest& request = **held;
  request.done = true;
  if (status != WGPUCompilationInfoRequestStatus_Success || info == nullptr) return;
  for (std::size_t i = 0; i < info->messageCount; ++i) {
    const WGPUCompilationMessage& found = info->messages[i];
    // Warnings and notes are passed over, and the return below stops at the first error, so later
    // errors are not kept.
    if (found.type != WGPUCompilationMessageType_Error) continue;
    request.has_error = true;
    // Copied into the request because the info's strings are only valid during the callback.
    request.text = gpu::text_of(found.message);
    request.line_num = found.lineNum;
    request.byte_offset = found.offset;
    request.byte_length = found.length;
    return;
  }
}

}  // namespace

CompilationMessage place_message(std::string_view source, std::string text, std::uint64_t byte_offset,
                                 std::uint64_t byte_length) {
  const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(byte_offset, source.size()));
  // The length is cut to what remains after `start`, so offset plus length is never added up and
  // cannot overflow. An offset of 1000 with length 5 in a 30-byte source gives start = end = 30.
  const std::size_t end = start + static_cast<std::size_t>(std::min<std::uint64_t>(byte_length, source.size() - start));
  // One walk up to the finding's end: its line, the units where that line starts, where the finding starts and
  // where it ends. A place inside a character counts from the character's start.
  std::uint64_t lines = 0;
  std::uint64_t units = 0;
  std::uint64_t line_units = 0;
  std::uint64_t start_units = 0;
  std::size_t at = 0;
  while (at < end) {
    if (at <= start) start_units = units;
    const base::Utf8Char c = base::decode_utf8_at(source, at);
    // Code points above 0xFFFF take a surrogate pair in UTF-16; an invalid sequence counts as one
    // unit.
    units += c.valid && c.code_point > 0xFFFF ? 2 : 1;
    // Only newlines before the start open a new line, so a finding on the newline itself stays on
    // the line it ends.
    if (at < start && c.code_point == U'\n') {
      ++lines;
      line_units = units;
    }
    at += c.length;
  }
  // An empty range, or one at the end of the source, stops the loop before `start` itself is
  // visited, so the start is recorded here.
  if (at <= start) start_units = units;
  return CompilationMessage{.message = std::move(text),
                            .line_num = clamp_u32(lines + 1),
                            .line_pos = clamp_u32(start_units - line_units + 1),
                            .offset = clamp_u32(start_units),
                            .length = clamp_u32(units - start_units)};
}

CompiledShader compile_wgsl(WGPUInstance instance, WGPUDevice device, std::string_view source) {
  CompiledShader compiled;
  if (device == nullptr) return compiled;
  WGPUShaderSourceWGSL wgsl{};
  wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
  // The descriptor chain lives on this stack frame and is needed only until the create call
  // returns.
  wgsl.code = gpu::string_view_of(source);
  WGPUShaderModuleDescriptor descriptor{};
  descriptor.nextInChain = &wgsl.chain;
  wgpuDevicePushErrorScope(device, WGPUErrorFilter_Validation);
  gpu::NativeShaderModule module =
      gpu::adopt_native<gpu::NativeShaderModule>(wgpuDeviceCreateShaderModule(device, &descriptor));
  auto request = std::make_shared<InfoRequest>();
  if (module) {
    WGPUCompilationInfoCallbackInfo callback{};
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = &on_compilation_info;
    // The callback gets its own shared_ptr on the heap, so the request does not depend on this
    // frame staying alive.
    callback.userdata1 = new std::shared_ptr<InfoRequest>(request);
    WGPUFutureWaitInfo wait{wgpuShaderModuleGetCompilationInfo(module->get(), callback), WGPU_FALSE};
    // A timeout of 0 only polls; if the info is not ready, `done` stays false and the compile is
    // reported as unavailable below.
    if (instance) (void)wgpuInstanceWaitAny(instance, 1, &wait, 0);
  }
  // The translator's finding is the message; the scope's copy of it is not reported again.
  (void)gpu::pop_error_scope_now(instance, device);
  if (!request->done && module) {
    compiled.messages.push_back(CompilationMessage{.message = "shader compilation info was not available"});
  } else if (request->has_error) {
    // Line number 0 marks a finding without a place, so its four position fields keep their 0.
    // Otherwise the place is worked out again from the byte offset, and the reported line number
    // is not used.
    compiled.messages.push_back(request->line_num == 0
                                    ? CompilationMessage{.message = std::move(request->text)}
                                    : place_message(source, std::move(request->text), request->byte_offset,
                                                    request->byte_length));
  } else if (!module) {
    compiled.messages.push_back(CompilationMessage{.message = "the shader module could not be made"});
  }
  if (compiled.messages.empty()) compiled.module = std::move(module);
  return compiled;
}

}  // namespace morva::webgpu
