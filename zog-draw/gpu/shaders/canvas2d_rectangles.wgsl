// A 2D canvas's queued rectangles (fills, strokes and clears under any affine transform) drawn into its bitmap
// texture with exact per-pixel coverage. Six vertices per op (op i is vertices 6i to 6i + 5, so consecutive ops
// are one draw, in order): the vertex stage covers the op's device bounding box, so a frame of many small
// rectangles shades their own pixels, not the whole target once each. Ops are told apart by vertex, not by
// instance, since a software driver sets up every instance as a draw of its own.
struct Op {
  rect: vec4<f32>,       // x, y, width, height in the op's own space, sizes folded positive
  inverse_x: vec4<f32>,  // first row of the inverse transform, then 0
  inverse_y: vec4<f32>,  // second row
  color: vec4<f32>,      // straight RGBA
  options: vec4<f32>,    // x: stroke width (0 fills), y: 1 for a clear
};

@group(0) @binding(0) var<storage, read> ops: array<Op>;
// The target's width and height in pixels.
@group(0) @binding(1) var<uniform> target_size: vec4<f32>;

struct Varyings {
  @builtin(position) position: vec4<f32>,
  @location(0) @interpolate(flat) op: u32,
};

fn to_local(op: Op, p: vec2<f32>) -> vec2<f32> {
  return vec2<f32>(dot(op.inverse_x.xyz, vec3<f32>(p, 1.0)), dot(op.inverse_y.xyz, vec3<f32>(p, 1.0)));
}

// The forward transform of a point in the op's own space, from the inverse rows.
fn to_device(op: Op, q: vec2<f32>) -> vec2<f32> {
  let det = op.inverse_x.x * op.inverse_y.y - op.inverse_x.y * op.inverse_y.x;
  let l = q - vec2<f32>(op.inverse_x.z, op.inverse_y.z);
  return vec2<f32>(op.inverse_y.y * l.x - op.inverse_x.y * l.y, op.inverse_x.x * l.y - op.inverse_y.x * l.x) / det;
}

@vertex
fn vertex(@builtin(vertex_index) vertex_index: u32) -> Varyings {
  let index = vertex_index / 6u;
  let op = ops[index];
  // The outer rectangle a stroke can reach, its corners through the transform, out to whole pixels (a hair
  // beyond, for rounding): every pixel whose square meets the box has its centre inside.
  let grow = op.options.x * 0.5;
  let lo = op.rect.xy - vec2<f32>(grow);
  let hi = op.rect.xy + op.rect.zw + vec2<f32>(grow);
  let c0 = to_device(op, lo);
  let c1 = to_device(op, vec2<f32>(hi.x, lo.y));
  let c2 = to_device(op, hi);
  let c3 = to_device(op, vec2<f32>(lo.x, hi.y));
  let size = target_size.xy;
  let lo_exact = min(min(c0, c1), min(c2, c3));
  let hi_exact = max(max(c0, c1), max(c2, c3));
  let slack = vec2<f32>(0.01) + (abs(lo_exact) + abs(hi_exact)) * 0.000001;
  var box_lo = clamp(floor(lo_exact - slack), vec2<f32>(0.0), size);
  var box_hi = clamp(ceil(hi_exact + slack), vec2<f32>(0.0), size);
  // A box that did not compute (NaN) covers the target; the fragment stage still decides every pixel.
  if (!(box_lo.x <= box_hi.x) || !(box_lo.y <= box_hi.y)) {
    box_lo = vec2<f32>(0.0);
    box_hi = size;
  }
  var corners = array<vec2<f32>, 6>(vec2<f32>(0.0, 0.0), vec2<f32>(1.0, 0.0), vec2<f32>(0.0, 1.0),
                                    vec2<f32>(1.0, 0.0), vec2<f32>(1.0, 1.0), vec2<f32>(0.0, 1.0));
  let p = mix(box_lo, box_hi, corners[vertex_index % 6u]);
  var out: Varyings;
  out.position = vec4<f32>(p.x / size.x * 2.0 - 1.0, 1.0 - p.y / size.y * 2.0, 0.0, 1.0);
  out.op = index;
  return out;
}

fn edge_distance(p: vec2<f32>, edge: u32, r: vec4<f32>) -> f32 {
  switch edge {
    case 0u: { return p.x - r.x; }
    case 1u: { return r.x + r.z - p.x; }
    case 2u: { return p.y - r.y; }
    default: { return r.y + r.w - p.y; }
  }
}

// The part of the pixel square at `pixel` that the rectangle `r` (in the op's own space) covers, 0 to 1.
fn coverage(op: Op, r: vec4<f32>, pixel: vec2<f32>) -> f32 {
  if (!(r.z > 0.0) || !(r.w > 0.0)) {
    return 0.0;
  }
  let ix = op.inverse_x;
  let iy = op.inverse_y;
  let off_diagonal = abs(ix.y) < 0.000001 && abs(iy.x) < 0.000001;
  let diagonal = abs(ix.x) < 0.000001 && abs(iy.y) < 0.000001;
  if (off_diagonal || diagonal) {
    // Axis-aligned: the weaker of the two per-axis overlaps, so a corner pixel takes its weaker edge's coverage.
    let a = to_device(op, r.xy);
    let b = to_device(op, r.xy + r.zw);
    let lo = min(a, b);
    let hi = max(a, b);
    let overlap = clamp(min(pixel + vec2<f32>(1.0), hi) - max(pixel, lo), vec2<f32>(0.0), vec2<f32>(1.0));
    return min(overlap.x, overlap.y);
  }
  // The pixel square in the op's own space, clipped against the rectangle's four edges.
  var poly: array<vec2<f32>, 12>;
  poly[0] = to_local(op, pixel);
  poly[1] = to_local(op, pixel + vec2<f32>(1.0, 0.0));
  poly[2] = to_local(op, pixel + vec2<f32>(1.0, 1.0));
  poly[3] = to_local(op, pixel + vec2<f32>(0.0, 1.0));
  var n = 4u;
  for (var edge = 0u; edge < 4u; edge = edge + 1u) {
    var clipped: array<vec2<f32>, 12>;
    var m = 0u;
    for (var i = 0u; i < n; i = i + 1u) {
      let current = poly[i];
      let previous = poly[(i + n - 1u) % n];
      let dc = edge_distance(current, edge, r);
      let dp = edge_distance(previous, edge, r);
      if (dc >= 0.0) {
        if (dp < 0.0 && m < 12u) {
          clipped[m] = previous + (current - previous) * (dp / (dp - dc));
          m = m + 1u;
        }
        if (m < 12u) {
          clipped[m] = current;
          m = m + 1u;
        }
      } else if (dp >= 0.0 && m < 12u) {
        clipped[m] = previous + (current - previous) * (dp / (dp - dc));
        m = m + 1u;
      }
    }
    poly = clipped;
    n = m;
    if (n < 3u) {
      return 0.0;
    }
  }
  // Shoelace, relative to the first point so that far from the origin nothing cancels.
  var twice_area = 0.0;
  let origin = poly[0];
  for (var i = 1u; i + 1u < n; i = i + 1u) {
    let u = poly[i] - origin;
    let v = poly[i + 1u] - origin;
    twice_area = twice_area + (u.x * v.y - u.y * v.x);
  }
  let det = abs(ix.x * iy.y - ix.y * iy.x);
  return clamp(abs(twice_area) * 0.5 / det, 0.0, 1.0);
}

@fragment
fn fragment(input: Varyings) -> @location(0) vec4<f32> {
  let op = ops[input.op];
  let pixel = floor(input.position.xy);
  let r = op.rect;
  if (op.options.y > 0.0) {
    // Clears are pixel-exact: the pixel centre inside the half-open rectangle.
    let q = to_local(op, pixel + vec2<f32>(0.5));
    if (q.x >= r.x && q.x < r.x + r.z && q.y >= r.y && q.y < r.y + r.w) {
      return vec4<f32>(0.0, 0.0, 0.0, 1.0);
    }
    discard;
    return vec4<f32>(0.0);
  }
  var covered = 0.0;
  let s = op.options.x;
  if (s > 0.0) {
    var outer = vec4<f32>(r.x - s * 0.5, r.y - s * 0.5, r.z + s, r.w + s);
    if (r.z <= 0.0) {
      outer = vec4<f32>(r.x - s * 0.5, r.y, s, r.w);
    } else if (r.w <= 0.0) {
      outer = vec4<f32>(r.x, r.y - s * 0.5, r.z, s);
    }
    let inner = vec4<f32>(r.x + s * 0.5, r.y + s * 0.5, r.z - s, r.w - s);
    covered = clamp(coverage(op, outer, pixel) - coverage(op, inner, pixel), 0.0, 1.0);
  } else {
    covered = coverage(op, r, pixel);
  }
  if (covered <= 0.0) {
    discard;
  }
  let alpha = op.color.a * covered;
  return vec4<f32>(op.color.rgb * alpha, alpha);
}
