// The vertex stage of the passes that cover a whole target: one triangle from the vertex index, no buffers, with
// texture coordinates running top-down as sampled textures do.
struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

@vertex
fn vs_full(@builtin(vertex_index) index: u32) -> VertexOutput {
  var positions = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
  var output: VertexOutput;
  output.position = vec4<f32>(positions[index], 0.0, 1.0);
  let uv = positions[index] * 0.5 + vec2<f32>(0.5);
  output.uv = vec2<f32>(uv.x, 1.0 - uv.y);
  return output;
}
