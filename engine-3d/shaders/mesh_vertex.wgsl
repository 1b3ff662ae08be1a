// The vertex stage every mesh pipeline shares: model matrix and colour per instance, world position and normal
// for the lit stages. Each fragment program is compiled behind this text.

struct CameraUniform {
  view_proj: mat4x4<f32>,
  eye_pos: vec3<f32>,
  _pad: f32,
};

@group(0) @binding(0) var<uniform> camera: CameraUniform;

struct VertexIn {
  @location(0) position: vec3<f32>,
  @location(1) normal: vec3<f32>,
  @location(2) color: vec4<f32>,
  @location(3) model_0: vec4<f32>,
  @location(4) model_1: vec4<f32>,
  @location(5) model_2: vec4<f32>,
  @location(6) model_3: vec4<f32>,
  @location(7) instance_color: vec4<f32>,
};

struct VertexOut {
  @builtin(position) clip_position: vec4<f32>,
  @location(0) world_position: vec3<f32>,
  @location(1) world_normal: vec3<f32>,
  @location(2) base_color: vec4<f32>,
};

// A zero vector (a degenerate face's normal) stays zero instead of becoming NaN.
fn safe_normalize(v: vec3<f32>) -> vec3<f32> {
  let length_squared = dot(v, v);
  if (length_squared > 0.0) {
    return v * inverseSqrt(length_squared);
  }
  return vec3<f32>(0.0);
}

@vertex
fn vs_main(in: VertexIn) -> VertexOut {
  let model = mat4x4<f32>(in.model_0, in.model_1, in.model_2, in.model_3);
  let world = model * vec4<f32>(in.position, 1.0);
  // The cofactor of the model's 3x3 is its inverse transpose times the determinant: normals stay perpendicular to
  // their surface under non-uniform scales, and the normalisation removes the determinant.
  let m = mat3x3<f32>(in.model_0.xyz, in.model_1.xyz, in.model_2.xyz);
  let cofactor = mat3x3<f32>(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  var out: VertexOut;
  out.clip_position = camera.view_proj * world;
  out.world_position = world.xyz;
  out.world_normal = safe_normalize(cofactor * in.normal);
  // An instance colour with alpha 0 lets the vertex colour show.
  out.base_color = select(in.color, in.instance_color, in.instance_color.a > 0.0);
  return out;
}
