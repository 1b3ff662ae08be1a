// Physically based shading: Cook-Torrance (GGX distribution, Smith geometry, Fresnel-Schlick) over up to eight
// directional, point and spot lights, an ambient term and the emissive colour, Reinhard tone mapped.

const PI: f32 = 3.14159265358979323846;
const MAX_LIGHTS: u32 = 8u;

struct LightEntry {
  pos_or_dir: vec3<f32>,
  light_type: f32,
  color: vec3<f32>,
  intensity: f32,
  params: vec4<f32>,
};

struct LightsUniform {
  ambient_color: vec3<f32>,
  count: u32,
  ambient_intensity: f32,
  _pad0: f32,
  _pad1: f32,
  _pad2: f32,
  lights: array<LightEntry, 8>,
};

struct MaterialUniform {
  base_color: vec4<f32>,
  metallic: f32,
  roughness: f32,
  _pad0: vec2<f32>,
  emissive: vec3<f32>,
  _pad1: f32,
};

@group(1) @binding(0) var<uniform> lights: LightsUniform;
@group(2) @binding(0) var<uniform> material: MaterialUniform;

fn attenuation(d: f32, range: f32) -> f32 {
  let d2 = d * d;
  if (range > 0.0) {
    let ratio = d / range;
    let falloff = clamp(1.0 - ratio * ratio, 0.0, 1.0);
    return falloff * falloff / max(d2, 0.0001);
  }
  return 1.0 / max(d2, 0.0001);
}

// A spot light's axis, packed as three 10-bit components in the bits of one float.
fn unpack_direction(packed: f32) -> vec3<f32> {
  let bits = bitcast<u32>(packed);
  let x = f32(bits & 0x3FFu) / 1023.0 * 2.0 - 1.0;
  let y = f32((bits >> 10u) & 0x3FFu) / 1023.0 * 2.0 - 1.0;
  let z = f32((bits >> 20u) & 0x3FFu) / 1023.0 * 2.0 - 1.0;
  return normalize(vec3<f32>(x, y, z));
}

fn cook_torrance(n: vec3<f32>, v: vec3<f32>, l: vec3<f32>, albedo: vec3<f32>, metallic: f32, roughness: f32,
                 light_color: vec3<f32>, scale: f32) -> vec3<f32> {
  let h = normalize(v + l);
  let n_dot_l = max(dot(n, l), 0.0);
  let n_dot_v = max(dot(n, v), 0.001);
  let n_dot_h = max(dot(n, h), 0.0);
  let h_dot_v = max(dot(h, v), 0.0);
  let f0 = mix(vec3<f32>(0.04), albedo, metallic);
  let a = roughness * roughness;
  let a2 = a * a;
  let denominator = n_dot_h * n_dot_h * (a2 - 1.0) + 1.0;
  let d = a2 / (PI * denominator * denominator);
  let k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
  let g = (n_dot_v / (n_dot_v * (1.0 - k) + k)) * (n_dot_l / (n_dot_l * (1.0 - k) + k));
  let f = f0 + (vec3<f32>(1.0) - f0) * pow(clamp(1.0 - h_dot_v, 0.0, 1.0), 5.0);
  let specular = d * g * f / (4.0 * n_dot_v * n_dot_l + 0.0001);
  let k_d = (vec3<f32>(1.0) - f) * (1.0 - metallic);
  let diffuse = k_d * albedo / PI;
  return (diffuse + specular) * light_color * scale * n_dot_l;
}

@fragment
fn fs_main(in: VertexOut) -> @location(0) vec4<f32> {
  let n = safe_normalize(in.world_normal);
  let v = normalize(camera.eye_pos - in.world_position);
  // The base colour reaches the shader once, through the instance; the material's copy only tells batches apart.
  let albedo = in.base_color.rgb;
  let metallic = material.metallic;
  let roughness = max(material.roughness, 0.04);
  var lo = vec3<f32>(0.0);
  let count = min(lights.count, MAX_LIGHTS);
  for (var i = 0u; i < count; i = i + 1u) {
    let entry = lights.lights[i];
    let t = entry.light_type;
    if (t < 0.5) {
      let l = normalize(entry.pos_or_dir);
      lo = lo + cook_torrance(n, v, l, albedo, metallic, roughness, entry.color, entry.intensity);
    } else if (t < 1.5) {
      let to_light = entry.pos_or_dir - in.world_position;
      let d = length(to_light);
      let l = to_light / max(d, 0.0001);
      let scale = entry.intensity * attenuation(d, entry.params.x);
      lo = lo + cook_torrance(n, v, l, albedo, metallic, roughness, entry.color, scale);
    } else if (t < 2.5) {
      let to_light = entry.pos_or_dir - in.world_position;
      let d = length(to_light);
      let l = to_light / max(d, 0.0001);
      let axis = unpack_direction(entry.params.w);
      let cos_angle = dot(l, normalize(-axis));
      let inner = entry.params.x;
      let outer = entry.params.y;
      let spot = clamp((cos_angle - outer) / max(inner - outer, 0.0001), 0.0, 1.0);
      let scale = entry.intensity * attenuation(d, entry.params.z) * spot;
      lo = lo + cook_torrance(n, v, l, albedo, metallic, roughness, entry.color, scale);
    }
  }
  let color = lights.ambient_color * albedo + lo + material.emissive;
  let mapped = color / (color + vec3<f32>(1.0));
  return vec4<f32>(mapped, in.base_color.a);
}
