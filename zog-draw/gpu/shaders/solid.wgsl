// Coloured triangles: position in layout pixels, premultiplied linear colour, z index per vertex.
struct ViewportUniform {
  scale: vec2<f32>,
  translate: vec2<f32>,
  scroll_offset: vec2<f32>,
  _pad: vec2<f32>,
};

@group(0) @binding(0) var<uniform> viewport: ViewportUniform;

struct VertexInput {
  @location(0) position: vec2<f32>,
  @location(1) color: vec4<f32>,
  @location(2) z_index: f32,
};

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) color: vec4<f32>,
};

// A higher z index lies nearer, so the less-or-equal depth test keeps it on top.
fn depth_from_z(z: f32) -> f32 {
  return (-clamp(z, -1000000.0, 1000000.0) / 1000000.0) * 0.5 + 0.5;
}

@vertex
fn vs_main(input: VertexInput) -> VertexOutput {
  var output: VertexOutput;
  let clip = (input.position + viewport.scroll_offset) * viewport.scale + viewport.translate;
  output.position = vec4<f32>(clip, depth_from_z(input.z_index), 1.0);
  output.color = input.color;
  return output;
}

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  return encode_output(input.color);
}
