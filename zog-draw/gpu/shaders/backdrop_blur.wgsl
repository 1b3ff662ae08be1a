// Draws a captured backdrop back inside a quad, blurred with a 9 x 9 Gaussian when the radius is positive.
struct BackdropParams {
  texel: vec2<f32>,
  viewport_size: vec2<f32>,
  radius: f32,
  logical: f32,
  _pad: vec2<f32>,
};

@group(1) @binding(0) var backdrop: texture_2d<f32>;
@group(1) @binding(1) var backdrop_sampler: sampler;
@group(1) @binding(2) var<uniform> params: BackdropParams;

struct VertexInput {
  @location(0) position: vec2<f32>,
  @location(1) z_index: f32,
};

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

@vertex
fn vs_main(input: VertexInput) -> VertexOutput {
  var output: VertexOutput;
  output.position = place(input.position, input.z_index);
  output.uv = (input.position + viewport.scroll_offset) * params.logical / params.viewport_size;
  return output;
}

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  if (params.radius <= 0.0) {
    return textureSample(backdrop, backdrop_sampler, input.uv);
  }
  let step = max(params.radius, 1.0) * 0.38 * params.texel;
  var sum = vec4<f32>(0.0);
  var weights = 0.0;
  for (var y = -4; y <= 4; y = y + 1) {
    for (var x = -4; x <= 4; x = x + 1) {
      let offset = vec2<f32>(f32(x), f32(y));
      let d = 0.42 * offset;
      let w = exp(-0.5 * dot(d, d));
      sum = sum + textureSample(backdrop, backdrop_sampler, clamp(input.uv + offset * step, vec2<f32>(0.0),
                                                                    vec2<f32>(1.0))) * w;
      weights = weights + w;
    }
  }
  return sum / max(weights, 0.0001);
}
