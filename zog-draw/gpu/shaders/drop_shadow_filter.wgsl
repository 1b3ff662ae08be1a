// A drop shadow under a layer: the blurred layer's alpha, offset and tinted, composited under the source in sRGB
// space.
struct DropShadowParams {
  offset_uv: vec2<f32>,
  _pad: vec2<f32>,
  color: vec4<f32>,  // premultiplied linear
};

@group(0) @binding(0) var source_texture: texture_2d<f32>;
@group(0) @binding(1) var blurred_texture: texture_2d<f32>;
@group(0) @binding(2) var filter_sampler: sampler;
@group(0) @binding(3) var<uniform> params: DropShadowParams;

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  var source = textureSample(source_texture, filter_sampler, input.uv);
  if (!GAMMA_BLEND) {
    let straight = source.rgb / max(source.a, 0.00001);
    source = vec4<f32>(zog_linear_to_srgb(clamp(straight, vec3<f32>(0.0), vec3<f32>(1.0))) * source.a, source.a);
  }
  let shadow_uv = input.uv - params.offset_uv;
  let blurred = textureSample(blurred_texture, filter_sampler, clamp(shadow_uv, vec2<f32>(0.0), vec2<f32>(1.0)));
  let inside = all(shadow_uv >= vec2<f32>(0.0)) && all(shadow_uv <= vec2<f32>(1.0));
  let mask = select(0.0, blurred.a, inside);
  let shadow_alpha = mask * params.color.a;
  let shadow = vec4<f32>(params.color.rgb * shadow_alpha, shadow_alpha);
  let result = source + shadow * (1.0 - source.a);
  if (GAMMA_BLEND) {
    return result;
  }
  let straight = result.rgb / max(result.a, 0.00001);
  return vec4<f32>(zog_srgb_to_linear(straight) * result.a, result.a);
}
