// Textured quads: images, icon rasters and composited textures, with an optional rounded clip.
struct ImageParams {
  opacity: f32,
  premultiplied_input: f32,
  clip_enabled: f32,
  source_linear: f32,
  clip_rect: vec4<f32>,
  clip_radii: vec4<f32>,
};

@group(1) @binding(0) var<uniform> z_index: f32;
@group(2) @binding(0) var source_texture: texture_2d<f32>;
@group(2) @binding(1) var source_sampler: sampler;
@group(3) @binding(0) var<uniform> params: ImageParams;

struct VertexInput {
  @location(0) position: vec2<f32>,
  @location(1) uv: vec2<f32>,
};

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

@vertex
fn vs_main(input: VertexInput) -> VertexOutput {
  var output: VertexOutput;
  output.position = place(input.position, z_index);
  output.uv = input.uv;
  return output;
}

fn premultiply(c: vec4<f32>) -> vec4<f32> {
  if (params.premultiplied_input > 0.5) {
    return c;
  }
  return vec4<f32>(c.rgb * c.a, c.a);
}

// One texel in the target's blend space, its coordinates clamped to the texture.
fn fetch_texel(coord: vec2<f32>, size: vec2<f32>) -> vec4<f32> {
  let c = vec2<i32>(clamp(coord, vec2<f32>(0.0), size - vec2<f32>(1.0)));
  return encode_output(premultiply(textureLoad(source_texture, c, 0)));
}

// Signed distance from `p` to the rounded clip, with the radius of the quadrant that holds the point.
fn rounded_clip_distance(p: vec2<f32>) -> f32 {
  let half_size = params.clip_rect.zw * 0.5;
  let centre = params.clip_rect.xy + half_size;
  let rel = p - centre;
  var r: f32;
  if (rel.x < 0.0) {
    r = select(params.clip_radii.w, params.clip_radii.x, rel.y < 0.0);
  } else {
    r = select(params.clip_radii.z, params.clip_radii.y, rel.y < 0.0);
  }
  let q = abs(rel) - half_size + vec2<f32>(r);
  return min(max(q.x, q.y), 0.0) + length(max(q, vec2<f32>(0.0))) - r;
}

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  let sampled = textureSample(source_texture, source_sampler, input.uv);
  // Filtering linear values brightens scaled edges; on a gamma target filter by hand after conversion.
  let page_space = GAMMA_BLEND && params.source_linear > 0.5;
  var color: vec4<f32>;
  if (page_space) {
    let size = vec2<f32>(textureDimensions(source_texture));
    let p = input.uv * size - 0.5;
    let base = floor(p);
    let f = fract(p);
    let top = mix(fetch_texel(base, size), fetch_texel(base + vec2<f32>(1.0, 0.0), size), f.x);
    let bottom = mix(fetch_texel(base + vec2<f32>(0.0, 1.0), size), fetch_texel(base + vec2<f32>(1.0, 1.0), size), f.x);
    color = mix(top, bottom, f.y) * params.opacity;
  } else {
    color = premultiply(sampled) * params.opacity;
  }
  if (params.clip_enabled > 0.5) {
    let d = rounded_clip_distance(input.position.xy);
    if (d > 0.5) {
      discard;
    }
    color = color * (1.0 - smoothstep(-0.5, 0.5, d));
  }
  if (params.source_linear > 0.5 && !page_space) {
    return encode_output(color);
  }
  return color;
}

// What fs_main gives a linear texture without a rounded clip drawn whole, one texel to each device pixel (a canvas
// at its own size): every sample falls on a texel's centre, so the four texels of the hand filter are one. The
// software rasteriser otherwise converts four texels into the target's space for every pixel.
@fragment
fn fs_texel(input: VertexOutput) -> @location(0) vec4<f32> {
  let size = vec2<f32>(textureDimensions(source_texture));
  let c = vec2<i32>(clamp(floor(input.uv * size), vec2<f32>(0.0), size - vec2<f32>(1.0)));
  // The re-expression keeps each straight colour, so it may come before or after the opacity.
  return encode_output(premultiply(textureLoad(source_texture, c, 0)) * params.opacity);
}

// What fs_main gives a texture without a rounded clip whose samples are not linear (the page's tiles and layers),
// without its branches: a software rasteriser runs every branch for every pixel, with their four extra texel reads.
@fragment
fn fs_plain(input: VertexOutput) -> @location(0) vec4<f32> {
  return premultiply(textureSample(source_texture, source_sampler, input.uv)) * params.opacity;
}
