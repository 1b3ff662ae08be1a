// What every program that places geometry shares: the viewport block (group 0, binding 0), the depth of a z index
// and the placement of a point.
struct ViewportUniform {
  scale: vec2<f32>,
  translate: vec2<f32>,
  scroll_offset: vec2<f32>,
  _pad: vec2<f32>,
};

@group(0) @binding(0) var<uniform> viewport: ViewportUniform;

// A higher z index lies nearer, so the less-or-equal depth test keeps it on top.
fn depth_from_z(z: f32) -> f32 {
  return (-clamp(z, -1000000.0, 1000000.0) / 1000000.0) * 0.5 + 0.5;
}

// The clip-space position of a point in layout pixels at a z index.
fn place(position: vec2<f32>, z: f32) -> vec4<f32> {
  let clip = (position + viewport.scroll_offset) * viewport.scale + viewport.translate;
  return vec4<f32>(clip, depth_from_z(z), 1.0);
}
