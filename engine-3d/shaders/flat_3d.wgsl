// Unlit: the base colour as it is.

@fragment
fn fs_main(in: VertexOut) -> @location(0) vec4<f32> {
  return in.base_color;
}
