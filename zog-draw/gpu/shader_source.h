// The WGSL programs of the 2D renderer (kept as .wgsl files, embedded at build time) and their assembly with the
// shared colour prelude.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zog::draw {

enum class ShaderProgram {
  Solid,
  Text,
  Image,
  Shadow,
  Compositor,
  Blit,
  Smaa,
  ShadowComposite,  // the shadow program with its fragment stage replaced
  ShadowBlur,
  ColorFilter,
  DropShadowFilter,
  BackdropBlur,
  MaskFilter,
  MaskComposite,
  // A 2D canvas's queued rectangles replayed into its bitmap, and the bitmap made linear for compositing; both
  // compiled as stored, vertex entry "vertex", fragment entry "fragment".
  Canvas2dRectangles,
  Canvas2dNormalization,
};

struct ShaderProgramInfo {
  ShaderProgram program;
  std::string_view name;  // the .wgsl file's stem
  bool uses_prelude;      // compiled behind compose_shader_source
  bool full_target = false;  // its fragment stages follow the shared full-target vertex stage "vs_full"
  bool placed = false;       // it follows the shared viewport block and depth function
};

// Every program, with whether it is compiled behind the prelude.
[[nodiscard]] std::span<const ShaderProgramInfo> shader_programs();

// The program's WGSL text as stored.
[[nodiscard]] std::string_view shader_program_text(ShaderProgram program);

// The shared colour functions, beginning with a line feed.
[[nodiscard]] std::string_view shader_prelude();

// "const GAMMA_BLEND: bool = <true|false>;", a line feed, the prelude, a line feed and the body unchanged.
[[nodiscard]] std::string compose_shader_source(std::string_view body, bool gamma_blend);

// The program ready to compile: behind the prelude when it uses one, else as stored.
[[nodiscard]] std::string shader_source(ShaderProgram program, bool gamma_blend);

}  // namespace zog::draw
