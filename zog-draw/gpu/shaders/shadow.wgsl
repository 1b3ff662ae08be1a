// Box shadows, one instance per rounded rectangle: the coverage of the rectangle blurred by a Gaussian, shown
// only outside the box that casts it.

struct Instance {
  @location(0) lower: vec2<f32>,
  @location(1) upper: vec2<f32>,
  @location(2) params: vec4<f32>,  // sigma, corner radius, z index, unused
  @location(3) color: vec4<f32>,
  @location(4) clip_min: vec2<f32>,
  @location(5) clip_max: vec2<f32>,
  @location(6) clip_radii: vec4<f32>,  // top-left, top-right, bottom-right, bottom-left
  @location(7) caster: vec4<f32>,      // left, top, right, bottom
  @location(8) caster_radii: vec4<f32>,
};

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) world: vec2<f32>,
  @location(1) @interpolate(flat) lower: vec2<f32>,
  @location(2) @interpolate(flat) upper: vec2<f32>,
  @location(3) @interpolate(flat) params: vec4<f32>,
  @location(4) @interpolate(flat) color: vec4<f32>,
  @location(5) @interpolate(flat) clip_min: vec2<f32>,
  @location(6) @interpolate(flat) clip_max: vec2<f32>,
  @location(7) @interpolate(flat) clip_radii: vec4<f32>,
  @location(8) @interpolate(flat) caster: vec4<f32>,
  @location(9) @interpolate(flat) caster_radii: vec4<f32>,
};

@vertex
fn vs_main(@builtin(vertex_index) index: u32, instance: Instance) -> VertexOutput {
  var corners = array<vec2<f32>, 6>(vec2<f32>(0.0, 0.0), vec2<f32>(1.0, 0.0), vec2<f32>(0.0, 1.0),
                                    vec2<f32>(0.0, 1.0), vec2<f32>(1.0, 0.0), vec2<f32>(1.0, 1.0));
  // The blur reaches three standard deviations beyond the box, plus a pixel and a half for the edge.
  let reach = 3.0 * max(instance.params.x, 0.0) + 1.5;
  let world = mix(instance.lower - vec2<f32>(reach), instance.upper + vec2<f32>(reach), corners[index]);
  var output: VertexOutput;
  output.position = place(world, instance.params.z);
  output.world = world;
  output.lower = instance.lower;
  output.upper = instance.upper;
  output.params = instance.params;
  output.color = instance.color;
  output.clip_min = instance.clip_min;
  output.clip_max = instance.clip_max;
  output.clip_radii = instance.clip_radii;
  output.caster = instance.caster;
  output.caster_radii = instance.caster_radii;
  return output;
}

fn outside_clip(p: vec2<f32>, lo: vec2<f32>, hi: vec2<f32>, radii: vec4<f32>) -> bool {
  if (any(p < lo) || any(p > hi)) {
    return true;
  }
  let limit = min(hi.x - lo.x, hi.y - lo.y) * 0.5;
  let r = clamp(radii, vec4<f32>(0.0), vec4<f32>(max(limit, 0.0)));
  var radius: f32;
  var centre: vec2<f32>;
  let mid = (lo + hi) * 0.5;
  if (p.x < mid.x && p.y < mid.y) {
    radius = r.x;
    centre = lo + vec2<f32>(radius);
  } else if (p.x >= mid.x && p.y < mid.y) {
    radius = r.y;
    centre = vec2<f32>(hi.x - radius, lo.y + radius);
  } else if (p.x >= mid.x) {
    radius = r.z;
    centre = hi - vec2<f32>(radius);
  } else {
    radius = r.w;
    centre = vec2<f32>(lo.x + radius, hi.y - radius);
  }
  if (radius <= 0.0) {
    return false;
  }
  let in_corner_square = abs(p.x - centre.x) <= radius && abs(p.y - centre.y) <= radius &&
      ((p.x < centre.x) == (p.x < mid.x)) && ((p.y < centre.y) == (p.y < mid.y));
  return in_corner_square && distance(p, centre) > radius;
}

// How much of the pixel at `p` a rounded rectangle (left, top, right, bottom) covers, with a one-pixel ramp at its
// edge; radii top-left, top-right, bottom-right, bottom-left.
fn rounded_rect_coverage(p: vec2<f32>, rect: vec4<f32>, radii: vec4<f32>) -> f32 {
  let lo = rect.xy;
  let hi = rect.zw;
  if (any(hi <= lo)) {
    return 0.0;
  }
  let extent = (hi - lo) * 0.5;
  let q = p - (lo + extent);
  var radius = select(radii.z, radii.y, q.y < 0.0);
  if (q.x < 0.0) {
    radius = select(radii.w, radii.x, q.y < 0.0);
  }
  radius = clamp(radius, 0.0, min(extent.x, extent.y));
  let d = abs(q) - extent + vec2<f32>(radius);
  let outside = length(max(d, vec2<f32>(0.0))) + min(max(d.x, d.y), 0.0) - radius;
  return clamp(0.5 - outside, 0.0, 1.0);
}

// Abramowitz and Stegun 7.1.26, error below 1.5e-7.
fn erf_approx(x: f32) -> f32 {
  let z = abs(x);
  let t = 1.0 / (1.0 + 0.3275911 * z);
  let poly = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
  return sign(x) * (1.0 - poly * exp(-z * z));
}

fn shadow_coverage(world: vec2<f32>, lower: vec2<f32>, upper: vec2<f32>, sigma: f32, corner: f32) -> f32 {
  let h = (upper - lower) * 0.5;
  if (h.x <= 0.0 || h.y <= 0.0) {
    return 0.0;
  }
  let r = clamp(corner, 0.0, min(h.x, h.y));
  let p = world - (lower + h);
  if (sigma <= 0.0) {
    // A sharp shadow is its rounded rectangle, with the same one-pixel edge as the box that casts it.
    return rounded_rect_coverage(world, vec4<f32>(lower, upper), vec4<f32>(r));
  }
  let start = clamp(-3.0 * sigma, p.y - h.y, p.y + h.y);
  let end = clamp(3.0 * sigma, p.y - h.y, p.y + h.y);
  let step = (end - start) / 4.0;
  if (step <= 0.0) {
    return 0.0;
  }
  var sum = 0.0;
  for (var i = 0; i < 4; i = i + 1) {
    let y = start + (f32(i) + 0.5) * step;
    let delta = min(h.y - r - abs(p.y - y), 0.0);
    let w = h.x - r + sqrt(max(r * r - delta * delta, 0.0));
    let span = 0.5 * (erf_approx((w - p.x) / (sigma * 1.41421356)) - erf_approx((-w - p.x) / (sigma * 1.41421356)));
    let gaussian = exp(-y * y / (2.0 * sigma * sigma)) * 0.3989422804 / sigma;
    sum = sum + span * gaussian * step;
  }
  return clamp(sum, 0.0, 1.0);
}

// An outer shadow is drawn outside the border box that casts it only (CSS Backgrounds 3, "box-shadow").
fn outer_shadow_coverage(input: VertexOutput) -> f32 {
  let shadow = shadow_coverage(input.world, input.lower, input.upper, input.params.x, input.params.y);
  return shadow * (1.0 - rounded_rect_coverage(input.world, input.caster, input.caster_radii));
}

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  if (outside_clip(input.world, input.clip_min, input.clip_max, input.clip_radii)) {
    discard;
  }
  return encode_output(input.color * outer_shadow_coverage(input));
}
