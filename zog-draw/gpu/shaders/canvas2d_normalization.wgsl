// A 2D canvas's bitmap (premultiplied sRGB-encoded bytes) as the premultiplied linear picture the renderer
// composites.
@group(0) @binding(0) var bitmap: texture_2d<f32>;

@vertex
fn vertex(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  var positions = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
  return vec4<f32>(positions[index], 0.0, 1.0);
}

fn srgb_to_linear(x: f32) -> f32 {
  if (x <= 0.04045) {
    return x / 12.92;
  }
  return pow((x + 0.055) / 1.055, 2.4);
}

@fragment
fn fragment(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  let texel = textureLoad(bitmap, vec2<i32>(floor(position.xy)), 0);
  let alpha = texel.a;
  if (alpha <= 0.0) {
    return vec4<f32>(0.0);
  }
  let straight = clamp(texel.rgb / alpha, vec3<f32>(0.0), vec3<f32>(1.0));
  let linear = vec3<f32>(srgb_to_linear(straight.r), srgb_to_linear(straight.g), srgb_to_linear(straight.b));
  return vec4<f32>(linear * alpha, alpha);
}
