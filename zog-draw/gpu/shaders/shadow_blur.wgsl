// One direction of a separable Gaussian blur over a whole target. The kernel reaches six standard deviations to
// match the tails of CSS box shadows.
struct BlurParams {
  dir: vec2<f32>,
  texel: vec2<f32>,
  sigma: f32,
  _pad: f32,
};

@group(0) @binding(0) var source_texture: texture_2d<f32>;
@group(0) @binding(1) var source_sampler: sampler;
@group(0) @binding(2) var<uniform> params: BlurParams;

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  let s = max(0.25, params.sigma);
  let r = i32(clamp(ceil(6.0 * s), 1.0, 64.0));
  var sum = vec4<f32>(0.0);
  var weights = 0.0;
  for (var i = -r; i <= r; i = i + 1) {
    let fi = f32(i);
    let w = exp(-0.5 * fi * fi / max(1e-6, s * s));
    sum = sum + textureSampleLevel(source_texture, source_sampler, input.uv + params.dir * params.texel * fi, 0.0) * w;
    weights = weights + w;
  }
  return sum / max(1e-6, weights);
}
