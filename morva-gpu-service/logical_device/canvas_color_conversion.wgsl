// Turns the texture a page drew (premultiplied or opaque, sRGB or Display P3 encoded) into premultiplied linear
// sRGB values, without clipping: out-of-gamut and negative values survive blending, and the display target
// projects the final page into its gamut. OPAQUE_VALUE and P3_VALUE are replaced by "true" or "false".
const OPAQUE: bool = OPAQUE_VALUE;
const DISPLAY_P3: bool = P3_VALUE;

@group(0) @binding(0) var source: texture_2d<f32>;

// One triangle covering the target.
@vertex
fn vertex(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
  return vec4<f32>(corners[index], 0.0, 1.0);
}

// The sRGB transfer function undone, on the magnitude with the sign kept.
fn linearize(x: f32) -> f32 {
  let m = abs(x);
  var l = pow((m + 0.055) / 1.055, 2.4);
  if (m <= 0.04045) {
    l = m / 12.92;
  }
  return select(l, -l, x < 0.0);
}

@fragment
fn fragment(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  let c = textureLoad(source, vec2<i32>(floor(position.xy)), 0);
  var alpha = clamp(c.a, 0.0, 1.0);
  // The canvas stores premultiplied values in its encoded colour space.
  var straight = c.rgb / max(alpha, 0.000001);
  if (OPAQUE) {
    alpha = 1.0;
    straight = c.rgb;
  }
  var linear = vec3<f32>(linearize(straight.r), linearize(straight.g), linearize(straight.b));
  if (DISPLAY_P3) {
    linear = vec3<f32>(dot(vec3<f32>(1.2249402, -0.2249402, 0.0), linear),
                       dot(vec3<f32>(-0.0420570, 1.0420570, 0.0), linear),
                       dot(vec3<f32>(-0.0196376, -0.0786360, 1.0982736), linear));
  }
  return vec4<f32>(linear * alpha, alpha);
}
