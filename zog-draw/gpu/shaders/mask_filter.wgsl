// A layer masked by a mask image placed in layout space: alpha or luminance coverage, tiled or not, optionally
// flipped; or that coverage itself in every channel.
struct MaskParams {
  surface_origin: vec2<f32>,
  surface_size: vec2<f32>,
  inverse_x: vec4<f32>,
  inverse_y: vec4<f32>,
  paint_rect: vec4<f32>,
  tile_rect: vec4<f32>,
  tile_step: vec2<f32>,
  extra_flags: vec2<u32>,  // x = 1: output the coverage
  flags: vec4<u32>,        // luminance, repeat x, repeat y, flip y
};

@group(0) @binding(0) var source_texture: texture_2d<f32>;
@group(0) @binding(1) var mask_texture: texture_2d<f32>;
@group(0) @binding(2) var mask_sampler: sampler;
@group(0) @binding(3) var<uniform> params: MaskParams;

fn inside(v: vec2<f32>, size: vec2<f32>) -> bool {
  return all(v >= vec2<f32>(0.0)) && all(v <= size);
}

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  let source = textureSample(source_texture, mask_sampler, input.uv);
  let world = params.surface_origin + input.uv * params.surface_size;
  let local = vec2<f32>(dot(params.inverse_x.xyz, vec3<f32>(world, 1.0)), dot(params.inverse_y.xyz, vec3<f32>(world, 1.0)));
  let inside_paint = inside(local - params.paint_rect.xy, params.paint_rect.zw);
  let raw = local - params.tile_rect.xy;
  let repeated = raw - floor(raw / params.tile_step) * params.tile_step;
  let offset = vec2<f32>(select(raw.x, repeated.x, params.flags.y == 1u), select(raw.y, repeated.y, params.flags.z == 1u));
  let inside_tile = inside(offset, params.tile_rect.zw);
  var mask_uv = offset / params.tile_rect.zw;
  if (params.flags.w == 1u) {
    mask_uv.y = 1.0 - mask_uv.y;
  }
  let sampled = textureSample(mask_texture, mask_sampler, mask_uv);
  let mask = select(vec4<f32>(0.0), sampled, inside_paint && inside_tile);
  let luminance = dot(mask.rgb, vec3<f32>(0.2126, 0.7152, 0.0722)) * mask.a;
  let coverage = select(mask.a, luminance, params.flags.x == 1u);
  if (params.extra_flags.x == 1u) {
    return vec4<f32>(coverage);
  }
  return source * coverage;
}
