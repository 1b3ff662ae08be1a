// Coloured triangles: position in layout pixels, premultiplied linear colour, z index per vertex.

struct VertexInput {
  @location(0) position: vec2<f32>,
  @location(1) color: vec4<f32>,
  @location(2) z_index: f32,
};

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) color: vec4<f32>,
};

@vertex
fn vs_main(input: VertexInput) -> VertexOutput {
  var output: VertexOutput;
  output.position = place(input.position, input.z_index);
  output.color = input.color;
  return output;
}

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  return encode_output(input.color);
}

// The same for triangles whose three vertices share one colour (a fill's, a border's): the colour is re-expressed
// once for each vertex rather than for each pixel, which gives the same value, the vertices' colour being every
// pixel's. A software rasteriser otherwise runs the conversion's powers for every pixel.
struct FlatOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) @interpolate(flat) color: vec4<f32>,
};

@vertex
fn vs_flat(input: VertexInput) -> FlatOutput {
  var output: FlatOutput;
  output.position = place(input.position, input.z_index);
  output.color = encode_output(input.color);
  return output;
}

@fragment
fn fs_flat(input: FlatOutput) -> @location(0) vec4<f32> {
  return input.color;
}
