// Glyph quads sampling the glyph mask atlas.
@group(1) @binding(0) var<uniform> z_index: f32;
@group(2) @binding(0) var mask_texture: texture_2d<f32>;
@group(2) @binding(1) var mask_sampler: sampler;

struct VertexInput {
  @location(0) position: vec2<f32>,
  @location(1) atlas: vec2<f32>,
  @location(2) color: vec4<f32>,
};

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) atlas: vec2<f32>,
  @location(1) color: vec4<f32>,
};

@vertex
fn vs_main(input: VertexInput) -> VertexOutput {
  var output: VertexOutput;
  output.position = place(input.position, z_index);
  output.atlas = input.atlas;
  output.color = input.color;
  return output;
}

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  let m = textureSample(mask_texture, mask_sampler, input.atlas);
  if (m.a > 0.0) {
    // A colour glyph, premultiplied.
    return m;
  }
  if (m.r + m.g + m.b > 0.0) {
    let coverage = dot(m.rgb, vec3<f32>(1.0 / 3.0));
    return encode_output(input.color * coverage);
  }
  // Empty texels write neither colour nor depth.
  discard;
  // Unreachable; some shader compilers reject an entry point whose discard-only path returns nothing.
  return vec4<f32>(0.0);
}
