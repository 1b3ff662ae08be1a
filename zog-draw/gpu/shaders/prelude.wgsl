
// Colours arrive premultiplied and linear; these re-express them in the blend space of the target.
fn zog_linear_to_srgb(value: vec3<f32>) -> vec3<f32> {
  let m = abs(value);
  let curve = 1.055 * pow(m, vec3<f32>(1.0 / 2.4)) - 0.055;
  return sign(value) * select(12.92 * m, curve, m > vec3<f32>(0.0031308));
}

fn zog_srgb_to_linear(value: vec3<f32>) -> vec3<f32> {
  let m = abs(value);
  let curve = pow((m + 0.055) / 1.055, vec3<f32>(2.4));
  return sign(value) * select(m / 12.92, curve, m > vec3<f32>(0.04045));
}

fn decode_output(color: vec4<f32>) -> vec4<f32> {
  if (color.a <= 0.0) {
    return color;
  }
  return vec4<f32>(zog_srgb_to_linear(color.rgb / color.a) * color.a, color.a);
}

// Premultiplied linear color, re-expressed in the target's blend space.
fn encode_output(color: vec4<f32>) -> vec4<f32> {
  if (!GAMMA_BLEND || color.a <= 0.0) {
    return color;
  }
  // Project each source into the sRGB page gamut before CSS blending.
  let straight = clamp(color.rgb / color.a, vec3<f32>(0.0), vec3<f32>(1.0));
  return vec4<f32>(zog_linear_to_srgb(straight) * color.a, color.a);
}
