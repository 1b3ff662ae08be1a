// Blinn-Phong with one directional light and a flat ambient term.

struct LightUniform {
  direction: vec3<f32>,
  _pad0: f32,
  color: vec3<f32>,
  ambient: f32,
  specular_power: f32,
  specular_strength: f32,
  _pad1: vec2<f32>,
};

@group(1) @binding(0) var<uniform> light: LightUniform;

@fragment
fn fs_main(in: VertexOut) -> @location(0) vec4<f32> {
  let n = safe_normalize(in.world_normal);
  let l = normalize(light.direction);
  let v = normalize(camera.eye_pos - in.world_position);
  let h = normalize(l + v);
  let diffuse = max(dot(n, l), 0.0);
  let specular = pow(max(dot(n, h), 0.0), light.specular_power) * light.specular_strength;
  let lighting = vec3<f32>(light.ambient) + diffuse * light.color + specular * light.color;
  return vec4<f32>(in.base_color.rgb * lighting, in.base_color.a);
}
