// Box shadows composited by hand in sRGB space with straight alpha over a copy of the target, for targets that
// blend linear values: appended to the shadow program's vertex stage and coverage functions.
@group(1) @binding(0) var destination: texture_2d<f32>;

fn to_srgb(c: vec3<f32>) -> vec3<f32> {
  return select(1.055 * pow(max(c, vec3<f32>(0.0)), vec3<f32>(1.0 / 2.4)) - 0.055, 12.92 * c,
                c <= vec3<f32>(0.0031308));
}

fn to_linear(c: vec3<f32>) -> vec3<f32> {
  return select(pow((max(c, vec3<f32>(0.0)) + 0.055) / 1.055, vec3<f32>(2.4)), c / 12.92,
                c <= vec3<f32>(0.04045));
}

fn straight_srgb(c: vec4<f32>) -> vec3<f32> {
  if (c.a <= 0.0) {
    return vec3<f32>(0.0);
  }
  return to_srgb(clamp(c.rgb / max(c.a, 0.0001), vec3<f32>(0.0), vec3<f32>(1.0)));
}

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  if (outside_clip(input.world, input.clip_min, input.clip_max, input.clip_radii)) {
    discard;
  }
  let a = outer_shadow_coverage(input) * input.color.a;
  let dst = textureLoad(destination, vec2<i32>(input.position.xy), 0);
  let out_srgb = straight_srgb(input.color) * a + straight_srgb(dst) * (1.0 - a);
  let out_a = a + dst.a * (1.0 - a);
  return vec4<f32>(to_linear(clamp(out_srgb, vec3<f32>(0.0), vec3<f32>(1.0))) * out_a, out_a);
}
