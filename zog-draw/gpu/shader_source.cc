/*
 * Joins fixed pieces of WGSL into the source of one program, ready to compile. kPrograms says
 * which shared blocks a program needs and shader_program_text gives its own text; shader_source
 * reads both, puts the full-target or placement block in front and, where the row asks for it, has
 * compose_shader_source add the GAMMA_BLEND constant and the prelude. ShadowComposite skips the
 * table and borrows from the shadow program's text. A new program needs an enumerator, a row and a
 * switch case.
 */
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
extern const std::string_view kWgslSmaa;
extern const std::string_view kWgslFullTarget;
extern const std::string_view kWgslPlacement;
extern const std::string_view kWgslShadowComposite;
extern const std::string_view kWgslShadowBlur;
extern const std::string_view kWgslColorFilter;
extern const std::string_view kWgslDropShadowFilter;
extern const std::string_view kWgslBackdropBlur;
extern const std::string_view kWgslMaskFilter;
extern const std::string_view kWgslMaskComposite;
extern const std::string_view kWgslCanvas2dRectangles;
extern const std::string_view kWgslCanvas2dNormalization;

namespace {

// The flags after the name are uses_prelude, full_target and placed; those left out are false. The
// rows can't carry the WGSL text, because the views declared above are defined elsewhere and so
// can't be read in a constant expression. No row sets both full_target and placed.
constexpr std::array kPrograms{
    ShaderProgramInfo{ShaderProgram::Solid, "solid", true, false, true},
    ShaderProgramInfo{ShaderProgram::Text, "text", true, false, true},
    ShaderProgramInfo{ShaderProgram::Image, "image", true, false, true},
    ShaderProgramInfo{ShaderProgram::Shadow, "shadow", true, false, true},
    ShaderProgramInfo{ShaderProgram::Compositor, "compositor", true},
    ShaderProgramInfo{ShaderProgram::Blit, "blit", false},
    ShaderProgramInfo{ShaderProgram::Smaa, "smaa", false, true},
    ShaderProgramInfo{ShaderProgram::ShadowComposite, "shadow_composite", false},
    ShaderProgramInfo{ShaderProgram::ShadowBlur, "shadow_blur", false, true},
    ShaderProgramInfo{ShaderProgram::ColorFilter, "color_filter", true, true},
    ShaderProgramInfo{ShaderProgram::DropShadowFilter, "drop_shadow_filter", true, true},
    ShaderProgramInfo{ShaderProgram::BackdropBlur, "backdrop_blur", false, false, true},
    ShaderProgramInfo{ShaderProgram::MaskFilter, "mask_filter", false, true},
    ShaderProgramInfo{ShaderProgram::MaskComposite, "mask_composite", false, true},
    ShaderProgramInfo{ShaderProgram::Canvas2dRectangles, "canvas2d_rectangles", false},
    ShaderProgramInfo{ShaderProgram::Canvas2dNormalization, "canvas2d_normalization", false},
};

}  // namespace

std::span<const ShaderProgramInfo> shader_programs() { return kPrograms; }

std::string_view shader_program_text(ShaderProgram program) {
  // Without a default case, compilers that check switches over enums can report an enumerator that
  // has no text. A value outside the enumeration falls through to the empty view.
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
    case ShaderProgram::Smaa:
      return kWgslSmaa;
    case ShaderProgram::ShadowComposite:
      return kWgslShadowComposite;
    case ShaderProgram::ShadowBlur:
      return kWgslShadowBlur;
    case ShaderProgram::ColorFilter:
      return kWgslColorFilter;
    case ShaderProgram::DropShadowFilter:
      return kWgslDropShadowFilter;
    case ShaderProgram::BackdropBlur:
      return kWgslBackdropBlur;
    case ShaderProgram::MaskFilter:
      return kWgslMaskFilter;
    case ShaderProgram::MaskComposite:
      return kWgslMaskComposite;
    case ShaderProgram::Canvas2dRectangles:
      return kWgslCanvas2dRectangles;
    case ShaderProgram::Canvas2dNormalization:
      return kWgslCanvas2dNormalization;
  }
  return {};
}

std::string_view shader_prelude() { return kWgslPrelude; }

std::string compose_shader_source(std::string_view body, bool gamma_blend) {
  // The flag is a WGSL constant, so changing it takes a newly compiled module, not a uniform
  // update.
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
  // Handled before the table is searched, so this program's row flags and gamma_blend have no
  // effect on its source.
  if (program == ShaderProgram::ShadowComposite) {
    // The shadow program's vertex stage and coverage functions, without its fragment stage.
    const std::string_view shadow = shader_program_text(ShaderProgram::Shadow);
    std::string source(kWgslPlacement);
    source += '\n';
    // Cuts at the last "@fragment", so the shadow text must keep its fragment stage at the end. If
    // the marker were absent, rfind would give npos and the whole text would stay.
    source += shadow.substr(0, shadow.rfind("@fragment"));
    source += text;
    return source;
  }
  for (const ShaderProgramInfo& info : kPrograms) {
    if (info.program != program) continue;
    std::string body;
    if (info.full_target) {
      body = kWgslFullTarget;
      body += '\n';
    }
    if (info.placed) {
      // Assigns rather than appends, so this block would replace the full-target text if a row set
      // both flags.
      body = kWgslPlacement;
      body += '\n';
    }
    body += text;
    return info.uses_prelude ? compose_shader_source(body, gamma_blend) : body;
  }
  // Reached only by a value without a table row; every enumerator has one.
  return compose_shader_source(text, gamma_blend);
}

}  // namespace zog::draw
