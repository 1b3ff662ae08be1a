// Two mask coverages combined by a compositing operation: 1 subtract, 2 intersect, 3 exclude, else add.
struct CompositeParams {
  operation: vec4<u32>,
};

@group(0) @binding(0) var accumulated: texture_2d<f32>;
@group(0) @binding(1) var next_layer: texture_2d<f32>;
@group(0) @binding(2) var mask_sampler: sampler;
@group(0) @binding(3) var<uniform> params: CompositeParams;

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  let top = textureSample(accumulated, mask_sampler, input.uv).a;
  let below = textureSample(next_layer, mask_sampler, input.uv).a;
  var coverage: f32;
  switch (params.operation.x) {
    case 1u: {
      coverage = top * (1.0 - below);
    }
    case 2u: {
      coverage = top * below;
    }
    case 3u: {
      coverage = top + below - 2.0 * top * below;
    }
    default: {
      coverage = top + below - top * below;
    }
  }
  return vec4<f32>(coverage);
}
