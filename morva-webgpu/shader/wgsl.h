// A page's WGSL compiled by the WebGPU implementation's own translator, by making the module on the device: the
// one finding that stops the compile, placed in UTF-16 code units as pages count them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morva-gpu-service/native.h"

namespace morva::webgpu {

struct CompilationMessage {
  std::string type = "error";
  std::string message;
  // Lines count from 1, positions within a line from 1; all four are 0 for a finding with no place.
  std::uint32_t line_num = 0;
  std::uint32_t line_pos = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  friend bool operator==(const CompilationMessage&, const CompilationMessage&) = default;
};

// A finding at bytes [byte_offset, byte_offset + byte_length) of `source`, placed in UTF-16 code units (the
// compiler's places are character boundaries).
[[nodiscard]] CompilationMessage place_message(std::string_view source, std::string text, std::uint64_t byte_offset,
                                               std::uint64_t byte_length);

struct CompiledShader {
  // None when the source failed to compile.
  gpu::NativeShaderModule module;
  // At most one, of type "error".
  std::vector<CompilationMessage> messages;
};

// Makes the module inside a validation scope of its own, whose error is dropped: a failed compile reports itself
// only through the message. The compilation info is read without blocking.
[[nodiscard]] CompiledShader compile_wgsl(WGPUInstance instance, WGPUDevice device, std::string_view source);

}  // namespace morva::webgpu
