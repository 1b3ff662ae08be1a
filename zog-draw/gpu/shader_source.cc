#include "zog-draw/gpu/shader_source.h"

#include <array>

namespace zog::draw {

// Defined in the source generated from shaders/*.wgsl.
extern const std::string_view kWgslPrelude;
extern const std::string_view kWgslSolid;
extern const std::string_view kWgslText;
extern const std::string_view kWgslImage;
extern const std::string_view kWgslShadow;
extern const std::string_view kWgslCompositor;
extern const std::string_view kWgslBlit;

namespace {

constexpr std::array kPrograms{
    ShaderProgramInfo{ShaderProgram::Solid, "solid", true},
    ShaderProgramInfo{ShaderProgram::Text, "text", true},
    ShaderProgramInfo{ShaderProgram::Image, "image", true},
    ShaderProgramInfo{ShaderProgram::Shadow, "shadow", true},
    ShaderProgramInfo{ShaderProgram::Compositor, "compositor", true},
    ShaderProgramInfo{ShaderProgram::Blit, "blit", false},
};

}  // namespace

std::span<const ShaderProgramInfo> shader_programs() { return kPrograms; }

std::string_view shader_program_text(ShaderProgram program) {
  switch (program) {
    case ShaderProgram::Solid:
      return kWgslSolid;
    case ShaderProgram::Text:
      return kWgslText;
    case ShaderProgram::Image:
      return kWgslImage;
    case ShaderProgram::Shadow:
      return kWgslShadow;
    case ShaderProgram::Compositor:
      return kWgslCompositor;
    case ShaderProgram::Blit:
      return kWgslBlit;
  }
  return {};
}

std::string_view shader_prelude() { return kWgslPrelude; }

std::string compose_shader_source(std::string_view body, bool gamma_blend) {
  std::string source = "const GAMMA_BLEND: bool = ";
  source += gamma_blend ? "true" : "false";
  source += ";\n";
  source += shader_prelude();
  source += '\n';
  source += body;
  return source;
}

std::string shader_source(ShaderProgram program, bool gamma_blend) {
  const std::string_view text = shader_program_text(program);
  for (const ShaderProgramInfo& info : kPrograms) {
    if (info.program == program && !info.uses_prelude) return std::string(text);
  }
  return compose_shader_source(text, gamma_blend);
}

}  // namespace zog::draw
