// Edge smoothing in three passes over a full-target triangle: luma edges, blend weights from the edges of each
// texel and its neighbours, and a resolve that mixes each texel towards its neighbours across those edges.
struct SmaaParams {
  texel_size: vec2<f32>,
  _pad: vec2<f32>,
};

@group(0) @binding(0) var source_texture: texture_2d<f32>;
@group(0) @binding(1) var source_sampler: sampler;
@group(0) @binding(2) var<uniform> edge_params: SmaaParams;

// A texel and its four neighbours one texel away.
struct Cross {
  here: vec4<f32>,
  left: vec4<f32>,
  right: vec4<f32>,
  up: vec4<f32>,
  down: vec4<f32>,
};

fn sample_cross(uv: vec2<f32>, t: vec2<f32>) -> Cross {
  var c: Cross;
  c.here = textureSample(source_texture, source_sampler, uv);
  c.left = textureSample(source_texture, source_sampler, uv - vec2<f32>(t.x, 0.0));
  c.right = textureSample(source_texture, source_sampler, uv + vec2<f32>(t.x, 0.0));
  c.up = textureSample(source_texture, source_sampler, uv - vec2<f32>(0.0, t.y));
  c.down = textureSample(source_texture, source_sampler, uv + vec2<f32>(0.0, t.y));
  return c;
}

fn luma(c: vec4<f32>) -> f32 {
  return dot(c.rgb, vec3<f32>(0.299, 0.587, 0.114));
}

@fragment
fn fs_edges(input: VertexOutput) -> @location(0) vec4<f32> {
  let c = sample_cross(input.uv, edge_params.texel_size);
  let dx = abs(luma(c.right) - luma(c.left));
  let dy = abs(luma(c.up) - luma(c.down));
  let edge_v = clamp((dx - 0.05) * 8.0, 0.0, 1.0);
  let edge_h = clamp((dy - 0.05) * 8.0, 0.0, 1.0);
  return vec4<f32>(edge_v, edge_h, luma(c.here), 1.0);
}

@fragment
fn fs_weights(input: VertexOutput) -> @location(0) vec4<f32> {
  let c = sample_cross(input.uv, edge_params.texel_size);
  let horizontal = clamp((c.here.g + c.left.g + c.right.g) * 0.3333, 0.0, 1.0);
  let vertical = clamp((c.here.r + c.up.r + c.down.r) * 0.3333, 0.0, 1.0);
  return vec4<f32>(vertical, horizontal, 0.0, 0.0);
}

@group(0) @binding(2) var weight_texture: texture_2d<f32>;
@group(0) @binding(3) var weight_sampler: sampler;
@group(0) @binding(4) var<uniform> resolve_params: SmaaParams;

@fragment
fn fs_resolve(input: VertexOutput) -> @location(0) vec4<f32> {
  let c = sample_cross(input.uv, resolve_params.texel_size);
  let weight = textureSample(weight_texture, weight_sampler, input.uv);
  let horizontal = mix(c.here, (c.up + c.down) * 0.5, weight.g);
  let vertical = mix(c.here, (c.left + c.right) * 0.5, weight.r);
  return mix(vertical, horizontal, 0.5);
}
