// A 4 x 5 colour matrix applied to straight sRGB colour over a whole target.
struct ColorMatrix {
  row0: vec4<f32>,
  row1: vec4<f32>,
  row2: vec4<f32>,
  row3: vec4<f32>,
  bias: vec4<f32>,
};

@group(0) @binding(0) var source_texture: texture_2d<f32>;
@group(0) @binding(1) var source_sampler: sampler;
@group(0) @binding(2) var<uniform> color_matrix: ColorMatrix;

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  let source = textureSample(source_texture, source_sampler, input.uv);
  var straight = source.rgb / max(source.a, 0.00001);
  // A gamma-blend target already holds sRGB values.
  if (!GAMMA_BLEND) {
    straight = zog_linear_to_srgb(clamp(straight, vec3<f32>(0.0), vec3<f32>(1.0)));
  }
  let c = vec4<f32>(straight, source.a);
  let filtered = clamp(vec4<f32>(dot(color_matrix.row0, c), dot(color_matrix.row1, c), dot(color_matrix.row2, c),
                                 dot(color_matrix.row3, c)) + color_matrix.bias, vec4<f32>(0.0), vec4<f32>(1.0));
  var rgb = filtered.rgb;
  if (!GAMMA_BLEND) {
    rgb = zog_srgb_to_linear(rgb);
  }
  return vec4<f32>(rgb * filtered.a, filtered.a);
}
