// Edge smoothing in three passes over a full-target triangle: luma edges, blend weights from the edges of each
// texel and its neighbours, and a resolve that mixes each texel towards its neighbours across those edges.
struct SmaaParams {
  texel_size: vec2<f32>,
  _pad: vec2<f32>,
};

@group(0) @binding(0) var source_texture: texture_2d<f32>;
@group(0) @binding(1) var source_sampler: sampler;
@group(0) @binding(2) var<uniform> edge_params: SmaaParams;

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

@vertex
fn vs_full(@builtin(vertex_index) index: u32) -> VertexOutput {
  var positions = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
  var output: VertexOutput;
  output.position = vec4<f32>(positions[index], 0.0, 1.0);
  output.uv = positions[index] * 0.5 + vec2<f32>(0.5);
  return output;
}

fn flip(uv: vec2<f32>) -> vec2<f32> {
  return vec2<f32>(uv.x, 1.0 - uv.y);
}

fn luma(c: vec4<f32>) -> f32 {
  return dot(c.rgb, vec3<f32>(0.299, 0.587, 0.114));
}

@fragment
fn fs_edges(input: VertexOutput) -> @location(0) vec4<f32> {
  let uv = flip(input.uv);
  let t = edge_params.texel_size;
  let centre = luma(textureSample(source_texture, source_sampler, uv));
  let left = luma(textureSample(source_texture, source_sampler, uv - vec2<f32>(t.x, 0.0)));
  let right = luma(textureSample(source_texture, source_sampler, uv + vec2<f32>(t.x, 0.0)));
  let up = luma(textureSample(source_texture, source_sampler, uv - vec2<f32>(0.0, t.y)));
  let down = luma(textureSample(source_texture, source_sampler, uv + vec2<f32>(0.0, t.y)));
  let dx = abs(right - left);
  let dy = abs(up - down);
  let edge_v = clamp((dx - 0.05) * 8.0, 0.0, 1.0);
  let edge_h = clamp((dy - 0.05) * 8.0, 0.0, 1.0);
  return vec4<f32>(edge_v, edge_h, centre, 1.0);
}

@fragment
fn fs_weights(input: VertexOutput) -> @location(0) vec4<f32> {
  let uv = flip(input.uv);
  let t = edge_params.texel_size;
  let here = textureSample(source_texture, source_sampler, uv);
  let left = textureSample(source_texture, source_sampler, uv - vec2<f32>(t.x, 0.0));
  let right = textureSample(source_texture, source_sampler, uv + vec2<f32>(t.x, 0.0));
  let up = textureSample(source_texture, source_sampler, uv - vec2<f32>(0.0, t.y));
  let down = textureSample(source_texture, source_sampler, uv + vec2<f32>(0.0, t.y));
  let horizontal = clamp((here.g + left.g + right.g) * 0.3333, 0.0, 1.0);
  let vertical = clamp((here.r + up.r + down.r) * 0.3333, 0.0, 1.0);
  return vec4<f32>(vertical, horizontal, 0.0, 0.0);
}

@group(0) @binding(2) var weight_texture: texture_2d<f32>;
@group(0) @binding(3) var weight_sampler: sampler;
@group(0) @binding(4) var<uniform> resolve_params: SmaaParams;

@fragment
fn fs_resolve(input: VertexOutput) -> @location(0) vec4<f32> {
  let uv = flip(input.uv);
  let t = resolve_params.texel_size;
  let base = textureSample(source_texture, source_sampler, uv);
  let left = textureSample(source_texture, source_sampler, uv - vec2<f32>(t.x, 0.0));
  let right = textureSample(source_texture, source_sampler, uv + vec2<f32>(t.x, 0.0));
  let up = textureSample(source_texture, source_sampler, uv - vec2<f32>(0.0, t.y));
  let down = textureSample(source_texture, source_sampler, uv + vec2<f32>(0.0, t.y));
  let weight = textureSample(weight_texture, weight_sampler, uv);
  let horizontal = mix(base, (up + down) * 0.5, weight.g);
  let vertical = mix(base, (left + right) * 0.5, weight.r);
  return mix(vertical, horizontal, 0.5);
}
