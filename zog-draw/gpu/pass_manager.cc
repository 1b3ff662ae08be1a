/*
 * Compiles the WebGPU pipelines of the 2D renderer in the background and records a frame's passes
 * with them. Pipelines live in slots that share one state between the manager, the compile
 * callback and the drawing code; a draw that needs an unfinished one waits for it. A frame goes
 * through render_unified: text, textured quads and shadows are uploaded first, opaque solids are
 * drawn under the depth test, then the rest in z order, broken off wherever an effect group must
 * read what lies behind it. Offscreen frames are composited onto the final target at the end, and
 * scrims, overlays, edge smoothing and blits are separate passes for the caller to add. Composite
 * resources are reused by their number within a frame, so end_frame_upkeep has to run once the
 * frame's draws are recorded.
 */
#include "zog-draw/gpu/pass_manager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "zog-draw/gpu/gpu_builders.h"
#include "zog-draw/gpu/shader_source.h"
#include "zog-draw/gpu/surface_config.h"
#include "zog-draw/text/text_run_cache.h"

namespace zog::draw {

// A shader module made when the first pipeline that needs it starts compiling: the programs of pipelines left to
// start later are not parsed before then.
class LazyShader {
 public:
  // Nothing is compiled here: the label and program text are stored until the first get(). The
  // device handle is kept as given, with no reference taken, so it has to outlive the shader.
  LazyShader(WGPUDevice device, std::string label, std::string source)
      : device_(device), label_(std::move(label)), source_(std::move(source)) {}

  // Pipelines that share a program may start from different threads; the once-flag makes one of
  // them create the module while the others wait. The returned handle stays owned by this object,
  // so a caller must keep its SharedShader while using it.
  [[nodiscard]] WGPUShaderModule get() {
    std::call_once(made_, [this] {
      module_ = create_shader(device_, label_, source_);
      // The text has no further use once the module exists, and assigning an empty string drops
      // it. A second creation from here would therefore compile an empty program, which the
      // once-flag rules out.
      source_ = {};
    });
    return module_.get();
  }

 private:
  WGPUDevice device_;
  std::string label_;
  std::string source_;
  std::once_flag made_;
  GpuShaderModule module_;
};
using SharedShader = std::shared_ptr<LazyShader>;

namespace {

// Shared ownership matters because several recipes may name one module: the three image pipelines
// and the three edge-smoothing ones each hold the same LazyShader, which is compiled once and
// lives as long as the last slot that refers to it.
SharedShader lazy_shader(WGPUDevice device, std::string label, std::string source) {
  return std::make_shared<LazyShader>(device, std::move(label), std::move(source));
}

// Source colours must already be multiplied by their alpha, since the source factor is one.
// Half-transparent red (0.5, 0, 0, 0.5) over opaque blue (0, 0, 1, 1) gives (0.5, 0, 0.5, 1).
constexpr WGPUBlendState kPremultipliedOver{
    {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha},
    {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha}};

// The source is written as it is, alpha included, and the destination counts for nothing. Filters,
// copies and clears use it, as do programs that read the destination themselves and output the
// finished pixel.
constexpr WGPUBlendState kReplace{{WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_Zero},
                                  {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_Zero}};

// The float sample type is the filterable one, so it can stand beside the filtering sampler of
// sampler_entry. Visible to the fragment stage alone.
WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding) {
  WGPUBindGroupLayoutEntry entry{};
  entry.binding = binding;
  entry.visibility = WGPUShaderStage_Fragment;
  entry.texture.sampleType = WGPUTextureSampleType_Float;
  entry.texture.viewDimension = WGPUTextureViewDimension_2D;
  return entry;
}

WGPUBindGroupLayoutEntry sampler_entry(std::uint32_t binding) {
  WGPUBindGroupLayoutEntry entry{};
  entry.binding = binding;
  entry.visibility = WGPUShaderStage_Fragment;
  entry.sampler.type = WGPUSamplerBindingType_Filtering;
  return entry;
}

// One uniform block at binding 0, visible to the vertex stage alone. A fragment program that needs
// such a value has to receive it from the vertex stage, as the damage clear does with its flat
// colour.
GpuBindGroupLayout uniform_layout(WGPUDevice device, std::string_view label, std::uint64_t size) {
  const WGPUBindGroupLayoutEntry entry = uniform_entry(0, size, WGPUShaderStage_Vertex);
  return create_layout(device, label, {&entry, 1});
}

// Texture at 0 and sampler at 1: the order in which the text, image, compositor and blit bind
// groups list their entries.
GpuBindGroupLayout texture_layout(WGPUDevice device, std::string_view label) {
  const std::array entries{texture_entry(0), sampler_entry(1)};
  return create_layout(device, label, entries);
}

// The fixed-function state every 2D pipeline shares, with the parts that differ.
struct PipelineRecipe {
  // More than a debugging name: drawn_by_first_frames compares it to decide whether the compile
  // starts at once. It is a view, so the string behind it must live until create_pipeline has
  // copied it.
  std::string_view label;
  SharedShader module;
  // Borrowed for the length of the create_pipeline call; own() takes a reference of its own, so
  // builders may let their layout handle go when they return.
  WGPUPipelineLayout layout = nullptr;
  const WGPUVertexBufferLayout* vertex_buffer = nullptr;
  WGPUTextureFormat target = WGPUTextureFormat_Undefined;
  // Null turns blending off in the pipeline. The pointers here and in `depth` are followed and
  // copied by own(), so locals of the builder will do.
  const WGPUBlendState* blend = &kPremultipliedOver;
  const WGPUDepthStencilState* depth = nullptr;
  WGPUColorWriteMask write_mask = WGPUColorWriteMask_All;
  // Programs that cover the whole target name vs_full here instead. The vertex and fragment entry
  // points must exist in the module, since the names are first looked at when the pipeline
  // compiles.
  std::string_view vertex_entry = "vs_main";
  std::string_view fragment_entry = "fs_main";
};

}  // namespace

// What a pipeline's compile needs, owned by its slot.
struct OwnedRecipe {
  // Strings and states are held by value because the compile may begin long after the builder
  // returned, for pipelines left to start_remaining_pipelines or to their first draw.
  std::string label;
  SharedShader shader;
  GpuPipelineLayout layout;
  std::vector<WGPUVertexAttribute> attributes;
  // Its own attribute pointer still points at the builder's array, which is gone by the time of
  // the compile. PipelineDescription replaces it with the data of `attributes`; use it from
  // nowhere else without doing the same.
  std::optional<WGPUVertexBufferLayout> vertex_buffer;
  WGPUTextureFormat target = WGPUTextureFormat_Undefined;
  std::optional<WGPUBlendState> blend;
  std::optional<WGPUDepthStencilState> depth;
  WGPUColorWriteMask write_mask = WGPUColorWriteMask_All;
  std::string vertex_entry;
  std::string fragment_entry;
};

// Shared by the copies of a slot and by the callback of a running compile, so it stays alive until
// the last of them lets go. The mutex guards `started`, `done` and `pipeline`; the device and the
// recipe are set before the state is shared and then only read.
struct PipelineSlot::State {
  WGPUDevice device = nullptr;
  OwnedRecipe recipe;
  std::mutex mutex;
  std::condition_variable compiled;
  // Goes from false to true once, under the lock, and is what keeps a recipe from being compiled
  // asynchronously twice. `done` follows when the callback has run, whether or not a pipeline came
  // out of it.
  bool started = false;
  bool done = false;
  GpuRenderPipeline pipeline;
  // The pipeline once `get` has it, read without the lock: every draw asks its slot.
  std::atomic<WGPURenderPipeline> ready{nullptr};
};

namespace {

// Turns a recipe full of borrowed pointers and views into one that can wait: states, strings and
// vertex attributes are copied, the shader is shared, and the layout gets another reference.
OwnedRecipe own(const PipelineRecipe& recipe) {
  OwnedRecipe owned;
  owned.label = recipe.label;
  owned.shader = recipe.module;
  // The GpuPipelineLayout made next gives up a reference when it is destroyed. The builder's own
  // handle does so too, so without this extra one the layout would be released twice.
  if (recipe.layout != nullptr) wgpuPipelineLayoutAddRef(recipe.layout);
  owned.layout = GpuPipelineLayout(recipe.layout);
  if (recipe.vertex_buffer != nullptr) {
    owned.attributes.assign(recipe.vertex_buffer->attributes,
                            recipe.vertex_buffer->attributes + recipe.vertex_buffer->attributeCount);
    owned.vertex_buffer = *recipe.vertex_buffer;
  }
  owned.target = recipe.target;
  if (recipe.blend != nullptr) owned.blend = *recipe.blend;
  if (recipe.depth != nullptr) owned.depth = *recipe.depth;
  owned.write_mask = recipe.write_mask;
  owned.vertex_entry = recipe.vertex_entry;
  owned.fragment_entry = recipe.fragment_entry;
  return owned;
}

// The pipelines a page's first frame draws with (the renderer's warm-up draws with them too): its layers' solids and
// text, the layers placed as textures on the offscreen target, that target composited or copied onto the surface,
// and the clears of a damaged part. They start compiling as soon as the manager is made; the others (shadows,
// filters, scrims, edge smoothing, the other image programs) wait for `start_remaining_pipelines`, so that the
// first frame waits for no compile it does not draw with and shares the processor with none.
bool drawn_by_first_frames(std::string_view label) {
  // Exact matches against the finished labels, most of them built as a name plus "-pipeline".
  // Renaming a family without changing this list breaks nothing visibly, but its compile then
  // waits for start_remaining_pipelines or for the first draw that asks.
  static constexpr std::string_view kFirstFrameLabels[] = {
      "solid-pipeline",        "text-pipeline",         "image-plain-pipeline",         "compositor-pipeline",
      "blit-pipeline",         "solid-flat-pipeline",   "damage-clear-pipeline", "damage-depth-clear-pipeline",
      "direct-damage-clear-pipeline"};
  return std::ranges::find(kFirstFrameLabels, label) != std::end(kFirstFrameLabels);
}

// A pipeline descriptor over a recipe, which must outlive it.
struct PipelineDescription {
  // Fills a descriptor whose pointers lead into this object and into the recipe: targets to
  // `target`, fragment to `fragment`, buffers to `vertices`. All three have to stay in place until
  // the create call has returned.
  PipelineDescription(const OwnedRecipe& recipe, WGPUShaderModule module) {
    target.format = recipe.target;
    target.blend = recipe.blend ? &*recipe.blend : nullptr;
    target.writeMask = recipe.write_mask;
    fragment.module = module;
    fragment.entryPoint = wgpu_string(recipe.fragment_entry);
    fragment.targetCount = 1;
    fragment.targets = &target;
    if (recipe.vertex_buffer) {
      vertices = *recipe.vertex_buffer;
      // The copied layout carries the address of the builder's attribute array; the recipe's own
      // copy takes its place here, before the descriptor can be read.
      vertices.attributes = recipe.attributes.data();
    }
    descriptor.label = wgpu_string(recipe.label);
    descriptor.layout = recipe.layout.get();
    descriptor.vertex.module = module;
    descriptor.vertex.entryPoint = wgpu_string(recipe.vertex_entry);
    descriptor.vertex.bufferCount = recipe.vertex_buffer ? 1 : 0;
    descriptor.vertex.buffers = recipe.vertex_buffer ? &vertices : nullptr;
    descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    descriptor.primitive.frontFace = WGPUFrontFace_CCW;
    // Neither winding is culled, so the meshes may list their triangles either way round and a
    // transform that mirrors a quad does not make it vanish.
    descriptor.primitive.cullMode = WGPUCullMode_None;
    descriptor.depthStencil = recipe.depth ? &*recipe.depth : nullptr;
    descriptor.multisample.count = 1;
    descriptor.multisample.mask = 0xFFFFFFFF;
    descriptor.fragment = &fragment;
  }
  // A copy would keep pointing into the object it was copied from, so copying is ruled out.
  PipelineDescription(const PipelineDescription&) = delete;
  PipelineDescription& operator=(const PipelineDescription&) = delete;

  WGPUColorTargetState target{};
  WGPUFragmentState fragment{};
  WGPUVertexBufferLayout vertices{};
  WGPURenderPipelineDescriptor descriptor{};
};

// A failed compile leaves the slot without a pipeline; `get` then makes it the plain way, which reports the
// failure to the device's error handler as any other invalid object.
void on_pipeline_compiled(WGPUCreatePipelineAsyncStatus status, WGPURenderPipeline pipeline, WGPUStringView,
                          void* userdata, void*) {
  // The userdata is a shared_ptr allocated by start_compile for this one call. Taking it into a
  // unique_ptr frees it on return, and until then it keeps the state alive even if the slots and
  // the manager have gone.
  const std::unique_ptr<std::shared_ptr<PipelineSlot::State>> held(
      static_cast<std::shared_ptr<PipelineSlot::State>*>(userdata));
  PipelineSlot::State& state = **held;
  // Wrapped before the status is looked at, so a handle that comes with a failure is released as
  // well.
  GpuRenderPipeline made(pipeline);
  const std::lock_guard lock(state.mutex);
  if (status == WGPUCreatePipelineAsyncStatus_Success) state.pipeline = std::move(made);
  // Set on failure too: it means the answer has come, not that there is a pipeline. Without it a
  // get() waiting for a failed compile would never leave its loop.
  state.done = true;
  state.compiled.notify_all();
}

// Starts the compile of `state`'s recipe unless it has started. The library may call back before it returns, so no
// lock is held across the call.
void start_compile(const std::shared_ptr<PipelineSlot::State>& state) {
  {
    // The flag is tested and set under one lock, so of several threads asking at once a single one
    // goes on to compile. The scope ends before the library is called, because the callback takes
    // the same mutex.
    const std::lock_guard lock(state->mutex);
    if (state->started) return;
    state->started = true;
  }
  // The module is created here, on the calling thread, if no other pipeline has needed it yet. The
  // description lives on the stack and has to last until the create call below returns.
  const PipelineDescription description(state->recipe, state->recipe.shader->get());
  (void)wgpuDeviceCreateRenderPipelineAsync(state->device, &description.descriptor,
                                            {.mode = WGPUCallbackMode_AllowSpontaneous,
                                             .callback = &on_pipeline_compiled,
                                             .userdata1 = new std::shared_ptr<PipelineSlot::State>(state)});
}

// The slots made while a manager is built, on the building thread.
thread_local std::vector<PipelineSlot>* building_slots = nullptr;

// Returns a slot at once, without waiting for the compile. While PassManager::create is building,
// a copy that shares the same state is noted in building_slots, which is how
// start_remaining_pipelines later finds the pipelines not started here.
PipelineSlot create_pipeline(WGPUDevice device, const PipelineRecipe& recipe) {
  auto state = std::make_shared<PipelineSlot::State>();
  state->device = device;
  state->recipe = own(recipe);
  PipelineSlot slot(state);
  if (drawn_by_first_frames(recipe.label)) start_compile(state);
  if (building_slots != nullptr) building_slots->push_back(slot);
  return slot;
}

// The solid program under the labels of `name`: the unified pass's solids with their depth state, and scrims and
// overlays straight onto the surface target, with the scrim stencil's state where there is one.
SolidFamily build_solid_program(WGPUDevice device, WGPUTextureFormat format, bool gamma, std::string_view name,
                               const WGPUBlendState* blend, const WGPUDepthStencilState* depth,
                               WGPUColorWriteMask write_mask, std::string_view vertex_entry = "vs_main",
                               std::string_view fragment_entry = "fs_main") {
  SolidFamily family;
  const std::string base(name);
  // Bound as group 0 by the drawing code. The handle stays in the family because bind groups are
  // made from it for each pass.
  family.viewport_layout = uniform_layout(device, base + "-vp-bgl", sizeof(ViewportUniform));
  const SharedShader module =
      lazy_shader(device, base + "-shader", shader_source(ShaderProgram::Solid, gamma));
  const WGPUBindGroupLayout layouts[] = {family.viewport_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, base + "-pipeline-layout", layouts);
  // Seven floats a vertex: position at byte 0, colour at 8, depth at 24, which makes the stride of
  // 28. ScreenVertex and the solid geometry's vertices have to keep this order and size.
  const std::array attributes{attribute(WGPUVertexFormat_Float32x2, 0, 0),
                              attribute(WGPUVertexFormat_Float32x4, 8, 1),
                              attribute(WGPUVertexFormat_Float32, 24, 2)};
  const WGPUVertexBufferLayout vertices = vertex_layout(attributes, 28, WGPUVertexStepMode_Vertex);
  PipelineRecipe recipe{"", module, layout.get(), &vertices, format, blend, depth, write_mask, vertex_entry,
                        fragment_entry};
  const std::string label = base + "-pipeline";
  // The recipe holds a view of `label`, so the string must stay in scope until create_pipeline has
  // copied it on the next line.
  recipe.label = label;
  family.pipeline = create_pipeline(device, recipe);
  return family;
}

// Two pipelines of the same vertices and states: one interpolates colour across the triangle, the
// flat one takes it from a single vertex. The drawing code picks the flat one where
// one_colour_triangles finds nothing to interpolate. depth_write is true for opaque solids and
// false for translucent ones.
SolidFamily build_solid_family(WGPUDevice device, WGPUTextureFormat format, bool gamma, bool depth_write) {
  const WGPUDepthStencilState depth = depth_state(depth_write);
  SolidFamily family =
      build_solid_program(device, format, gamma, "solid", &kPremultipliedOver, &depth, WGPUColorWriteMask_All);
  family.z_layout = uniform_layout(device, "solid-z-bgl", 4);
  // Only the pipeline is kept from this second build. Its viewport layout is a separate object
  // with the same entry, which WebGPU treats as compatible, so a bind group made from the first
  // family's layout serves both pipelines.
  family.flat_pipeline = build_solid_program(device, format, gamma, "solid-flat", &kPremultipliedOver, &depth,
                                             WGPUColorWriteMask_All, "vs_flat", "fs_flat")
                             .pipeline;
  return family;
}

// The two halves of a scrim with a hole. As a mask, a draw writes the stencil reference wherever
// it covers; as a test, it reaches only pixels whose stencil equals the reference. With references
// 1 and then 0, as draw_cut_out_scrim sets them, the second draw leaves the masked shape out.
WGPUDepthStencilState scrim_stencil_state(bool mask) {
  WGPUDepthStencilState state{};
  // The stencil view handed to draw_cut_out_scrim must have this format, since a pipeline's
  // depth-stencil format has to agree with its pass.
  state.format = WGPUTextureFormat_Depth24PlusStencil8;
  // Depth is neither tested nor written, which lets draw_screen_mesh attach the depth part of the
  // same texture as read-only.
  state.depthWriteEnabled = WGPUOptionalBool_False;
  state.depthCompare = WGPUCompareFunction_Always;
  const WGPUStencilFaceState face =
      mask ? WGPUStencilFaceState{WGPUCompareFunction_Always, WGPUStencilOperation_Replace,
                                  WGPUStencilOperation_Replace, WGPUStencilOperation_Replace}
           : WGPUStencilFaceState{WGPUCompareFunction_Equal, WGPUStencilOperation_Keep, WGPUStencilOperation_Keep,
                                  WGPUStencilOperation_Keep};
  state.stencilFront = face;
  state.stencilBack = face;
  state.stencilReadMask = 0xFF;
  // The testing pass must not change the mask it reads, so its write mask is zero.
  state.stencilWriteMask = mask ? 0xFF : 0;
  return state;
}

// For textures that are read texel by texel and not through a sampler; it also admits float
// formats that a device cannot filter.
WGPUBindGroupLayoutEntry unfilterable_texture_entry(std::uint32_t binding) {
  WGPUBindGroupLayoutEntry entry = texture_entry(binding);
  entry.texture.sampleType = WGPUTextureSampleType_UnfilterableFloat;
  return entry;
}

// Nine attributes covering 28 floats: the last starts at byte 96 and ends at 112. Both shadow
// programs step through them once per instance with sizeof(ShadowInstance) as the stride, so a
// field moved in that struct has to be moved here as well.
std::array<WGPUVertexAttribute, 9> shadow_instance_attributes() {
  return {attribute(WGPUVertexFormat_Float32x2, 0, 0),  attribute(WGPUVertexFormat_Float32x2, 8, 1),
          attribute(WGPUVertexFormat_Float32x4, 16, 2), attribute(WGPUVertexFormat_Float32x4, 32, 3),
          attribute(WGPUVertexFormat_Float32x2, 48, 4), attribute(WGPUVertexFormat_Float32x2, 56, 5),
          attribute(WGPUVertexFormat_Float32x4, 64, 6), attribute(WGPUVertexFormat_Float32x4, 80, 7),
          attribute(WGPUVertexFormat_Float32x4, 96, 8)};
}

// Box shadows composited by hand in sRGB space over a copy of the offscreen target.
SolidFamily build_shadow_composite(WGPUDevice device, WGPUTextureFormat format) {
  // The shader receives the destination as a texture and outputs the blended pixel itself, hence
  // the replacing blend state. In this family z_layout holds the layout of that destination
  // texture, bound as group 1, and no z uniform.
  SolidFamily family;
  family.viewport_layout = uniform_layout(device, "shadow-composite-vp-bgl", sizeof(ViewportUniform));
  const WGPUBindGroupLayoutEntry destination = unfilterable_texture_entry(0);
  family.z_layout = create_layout(device, "shadow-composite-dst-bgl", {&destination, 1});
  const SharedShader module = lazy_shader(device, "shadow-instance-composite-shader",
                                               shader_source(ShaderProgram::ShadowComposite, false));
  const WGPUBindGroupLayout layouts[] = {family.viewport_layout.get(), family.z_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, "shadow-composite-pipeline-layout", layouts);
  const auto attributes = shadow_instance_attributes();
  const WGPUVertexBufferLayout instances =
      vertex_layout(attributes, sizeof(ShadowInstance), WGPUVertexStepMode_Instance);
  // Tested but not written, as in the other shadow pipelines: shadows stay behind nearer opaque
  // solids and do not hide what is drawn after them.
  const WGPUDepthStencilState depth = depth_state(false);
  family.pipeline = create_pipeline(device, {"shadow-composite-pipeline", module, layout.get(), &instances,
                                             format, &kReplace, &depth});
  return family;
}

// A full-target filter program with one bind group of `entries`.
TexturedFamily build_filter(WGPUDevice device, WGPUTextureFormat format, std::string_view name,
                            ShaderProgram program, bool gamma, std::span<const WGPUBindGroupLayoutEntry> entries,
                            WGPUFilterMode filter, std::string_view layout_label) {
  // Filters have no vertex buffer, no depth and no viewport: vs_full makes the triangle from the
  // vertex index and draw_full_target runs it. `entries` must list the bindings in the numbers the
  // program uses, since the layout is made from them unchanged.
  TexturedFamily family;
  const std::string base(name);
  family.texture_layout = create_layout(device, layout_label, entries);
  family.sampler = create_sampler(device, base + "-sampler", filter);
  const SharedShader module = lazy_shader(device, base + "-shader", shader_source(program, gamma));
  const WGPUBindGroupLayout layouts[] = {family.texture_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, base + "-pipeline-layout", layouts);
  const std::string label = base + "-pipeline";
  PipelineRecipe recipe{label, module, layout.get(), nullptr, format, &kReplace, nullptr};
  recipe.vertex_entry = "vs_full";
  family.pipeline = create_pipeline(device, recipe);
  family.depth_tested = false;
  return family;
}

// Uses the viewport like a solid, because the effect's rectangle is placed in layout pixels, while
// the filtered backdrop and its 32-byte parameter block sit together in group 1. Both stages read
// that block, unlike the other viewport-style uniforms.
TexturedFamily build_backdrop_blur(WGPUDevice device, WGPUTextureFormat format) {
  TexturedFamily family;
  family.viewport_layout = uniform_layout(device, "backdrop-blur-vp-bgl", sizeof(ViewportUniform));
  const std::array entries{texture_entry(0), sampler_entry(1),
                           uniform_entry(2, 32, WGPUShaderStage_Vertex | WGPUShaderStage_Fragment)};
  family.texture_layout = create_layout(device, "backdrop-blur-bgl", entries);
  family.sampler = create_sampler(device, "backdrop-blur-sampler", WGPUFilterMode_Linear);
  const SharedShader module =
      lazy_shader(device, "backdrop-blur-shader", shader_source(ShaderProgram::BackdropBlur, false));
  const WGPUBindGroupLayout layouts[] = {family.viewport_layout.get(), family.texture_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, "backdrop-blur-pipeline-layout", layouts);
  // Three floats a vertex, position and z, in 12 bytes; draw_backdrop fills its array in this
  // order.
  const std::array attributes{attribute(WGPUVertexFormat_Float32x2, 0, 0), attribute(WGPUVertexFormat_Float32, 8, 1)};
  const WGPUVertexBufferLayout vertices = vertex_layout(attributes, 12, WGPUVertexStepMode_Vertex);
  const WGPUDepthStencilState depth = depth_state(false);
  family.pipeline = create_pipeline(device, {"backdrop-blur-pipeline", module, layout.get(), &vertices, format,
                                             &kReplace, &depth});
  return family;
}

// The blending counterpart of build_shadow_composite with the same instance layout, so one
// uploaded instance buffer can be drawn by either, depending on how the target blends.
SolidFamily build_shadow_family(WGPUDevice device, WGPUTextureFormat format, bool gamma) {
  SolidFamily family;
  family.viewport_layout = uniform_layout(device, "shadow-vp-bgl", sizeof(ViewportUniform));
  const SharedShader module =
      lazy_shader(device, "shadow-instance-shader", shader_source(ShaderProgram::Shadow, gamma));
  const WGPUBindGroupLayout layouts[] = {family.viewport_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, "shadow-pipeline-layout", layouts);
  const auto attributes = shadow_instance_attributes();
  const WGPUVertexBufferLayout instances =
      vertex_layout(attributes, sizeof(ShadowInstance), WGPUVertexStepMode_Instance);
  const WGPUDepthStencilState depth = depth_state(false);
  family.pipeline = create_pipeline(device, {"shadow-pipeline", module, layout.get(), &instances, format,
                                             &kPremultipliedOver, &depth});
  return family;
}

// Groups are viewport, z, then atlas page with sampler, and draw_entries binds them under those
// numbers. Nearest sampling fits because prepare_text sizes each quad so that one mask texel
// covers one device pixel.
TexturedFamily build_text_family(WGPUDevice device, WGPUTextureFormat format, bool gamma) {
  TexturedFamily family;
  family.viewport_layout = uniform_layout(device, "text-vp-bgl", sizeof(ViewportUniform));
  family.z_layout = uniform_layout(device, "text-z-bgl", 4);
  family.texture_layout = texture_layout(device, "text-tex-bgl");
  family.sampler = create_sampler(device, "text-sampler", WGPUFilterMode_Nearest);
  const SharedShader module = lazy_shader(device, "text-shader", shader_source(ShaderProgram::Text, gamma));
  const WGPUBindGroupLayout layouts[] = {family.viewport_layout.get(), family.z_layout.get(),
                                        family.texture_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, "text-pipeline-layout", layouts);
  const std::array attributes{attribute(WGPUVertexFormat_Float32x2, 0, 0),
                              attribute(WGPUVertexFormat_Float32x2, 8, 1),
                              attribute(WGPUVertexFormat_Float32x4, 16, 2)};
  // Eight floats: position, atlas coordinate and colour. TextVertex in prepare_text asserts the
  // same 32 bytes.
  const WGPUVertexBufferLayout vertices = vertex_layout(attributes, 32, WGPUVertexStepMode_Vertex);
  const WGPUDepthStencilState depth = depth_state(true);
  family.pipeline = create_pipeline(device, {"text-pipeline", module, layout.get(), &vertices, format,
                                             &kPremultipliedOver, &depth});
  return family;
}

// Three pipelines over one module, one layout and one vertex format, differing in the fragment
// entry point. Because the layout is shared, draw_entries can pick among them for each quad
// without preparing other bind groups.
TexturedFamily build_image_family(WGPUDevice device, WGPUTextureFormat format, bool gamma, bool depth_tested) {
  TexturedFamily family;
  family.viewport_layout = uniform_layout(device, "image-vp-bgl", sizeof(ViewportUniform));
  family.z_layout = uniform_layout(device, "image-z-bgl", 4);
  family.texture_layout = texture_layout(device, "image-tex-bgl");
  // The 48 bytes of ImageParams, read by the fragment stage, and so outside the vertex-only
  // uniform_layout.
  const WGPUBindGroupLayoutEntry params = uniform_entry(0, 48, WGPUShaderStage_Fragment);
  family.params_layout = create_layout(device, "image-params-bgl", {&params, 1});
  family.sampler = create_sampler(device, "image-sampler", WGPUFilterMode_Linear);
  family.depth_tested = depth_tested;
  const SharedShader module = lazy_shader(device, "image-shader", shader_source(ShaderProgram::Image, gamma));
  const WGPUBindGroupLayout layouts[] = {family.viewport_layout.get(), family.z_layout.get(),
                                        family.texture_layout.get(), family.params_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, "image-pipeline-layout", layouts);
  const std::array attributes{attribute(WGPUVertexFormat_Float32x2, 0, 0),
                              attribute(WGPUVertexFormat_Float32x2, 8, 1)};
  const WGPUVertexBufferLayout vertices = vertex_layout(attributes, 16, WGPUVertexStepMode_Vertex);
  const WGPUDepthStencilState depth = depth_state(true);
  PipelineRecipe recipe{"image-pipeline", module, layout.get(), &vertices, format, &kPremultipliedOver,
                        family.depth_tested ? &depth : nullptr};
  family.pipeline = create_pipeline(device, recipe);
  // The recipe is reused with a new label and entry point; create_pipeline has already copied the
  // previous values, so changing it here does not touch the pipeline made before.
  recipe.label = "image-plain-pipeline";
  recipe.fragment_entry = "fs_plain";
  family.plain_pipeline = create_pipeline(device, recipe);
  recipe.label = "image-texel-pipeline";
  recipe.fragment_entry = "fs_texel";
  family.texel_pipeline = create_pipeline(device, recipe);
  return family;
}

// One full-target triangle into `view`, cleared to transparent black first, with one bind group at group 0.
void draw_full_target(WGPUCommandEncoder encoder, std::string_view label, WGPUTextureView view,
                      WGPURenderPipeline pipeline, WGPUBindGroup group) {
  // The pipeline must take no vertex buffer and make its corners from the vertex index: three
  // vertices are drawn with nothing bound but group 0. The view is cleared first, so whatever it
  // held is lost, and it must not also be bound in `group`.
  WGPURenderPassColorAttachment color{};
  color.view = view;
  color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  color.loadOp = WGPULoadOp_Clear;
  color.storeOp = WGPUStoreOp_Store;
  color.clearValue = {0, 0, 0, 0};
  WGPURenderPassDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &color;
  const GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
  wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, group, 0, nullptr);
  wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
}

// Used for any mix of textures, samplers and buffers. The entries are read during the call, so
// arrays on the caller's stack are enough, but binding numbers and kinds have to agree with the
// layout.
GpuBindGroup texture_group(WGPUDevice device, std::string_view label, WGPUBindGroupLayout layout,
                           std::span<const WGPUBindGroupEntry> entries) {
  WGPUBindGroupDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.layout = layout;
  descriptor.entryCount = entries.size();
  descriptor.entries = entries.data();
  return GpuBindGroup(wgpuDeviceCreateBindGroup(device, &descriptor));
}

WGPUBindGroupEntry view_entry(std::uint32_t binding, WGPUTextureView view) {
  return {nullptr, binding, nullptr, 0, 0, nullptr, view};
}
WGPUBindGroupEntry sampler_binding(std::uint32_t binding, WGPUSampler sampler) {
  return {nullptr, binding, nullptr, 0, 0, sampler, nullptr};
}
// Binds the buffer from its start to its end, so the buffer's size is the size the shader sees and
// has to reach the size declared in the layout.
WGPUBindGroupEntry buffer_entry(std::uint32_t binding, WGPUBuffer buffer) {
  return {nullptr, binding, buffer, 0, WGPU_WHOLE_SIZE, nullptr, nullptr};
}

// What a pass draws into when nothing clips it: the target's damaged part, else all of it.
ScissorRect unclipped(const FrameTarget& target) {
  // For a damaged frame the widest area a draw may touch is the damage, not the target.
  return target.damage.value_or(ScissorRect{0, 0, target.width, target.height});
}

// False means nothing of the clip is visible and the caller must skip the draw; the scissor is
// then unchanged, so no reset is due. Without a clip it returns true and leaves the scissor the
// pass already has.
bool apply_scissor(WGPURenderPassEncoder pass, const ClipEntry& clip, const FrameTarget& target) {
  if (!clip) return true;
  auto scissor = scissor_from_rect(clip->x, clip->y, clip->width, clip->height, target.width, target.height);
  // The clip is cut to the damage as well, because setting a scissor replaces the previous one:
  // the clip alone would let the draw write outside the damaged part.
  if (scissor && target.damage) scissor = pixel_intersection(*scissor, *target.damage);
  if (!scissor) return false;
  wgpuRenderPassEncoderSetScissorRect(pass, scissor->x, scissor->y, scissor->width, scissor->height);
  return true;
}

// To be called with the same clip after a draw that went through. It goes back to the damage where
// there is one, so that later draws without a clip still stay inside it.
void reset_scissor(WGPURenderPassEncoder pass, const ClipEntry& clip, const FrameTarget& target) {
  if (!clip) return;
  const ScissorRect whole = unclipped(target);
  wgpuRenderPassEncoderSetScissorRect(pass, whole.x, whole.y, whole.width, whole.height);
}

// A pass of a damaged frame draws inside the damage alone.
void scissor_to_damage(WGPURenderPassEncoder pass, const FrameTarget& target) {
  if (!target.damage) return;
  wgpuRenderPassEncoderSetScissorRect(pass, target.damage->x, target.damage->y, target.damage->width,
                                      target.damage->height);
}

// The damaged part of a kept target set to one colour: a triangle over the whole target, cut by the scissor, its
// colour written as a clear would write it (no blending).
constexpr const char* kDamageClearWgsl = R"(
struct Clear { colour: vec4f };
@group(0) @binding(0) var<uniform> clear: Clear;
struct Out {
  @builtin(position) position: vec4f,
  @location(0) @interpolate(flat) colour: vec4f,
};
@vertex fn vs_main(@builtin(vertex_index) index: u32) -> Out {
  let corner = vec2f(f32((index << 1u) & 2u), f32(index & 2u));
  var out: Out;
  // At the far plane: the depth it writes is the value a cleared depth target holds.
  out.position = vec4f(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 1.0, 1.0);
  out.colour = clear.colour;
  return out;
}
@fragment fn fs_main(in: Out) -> @location(0) vec4f { return in.colour; }
)";

// Whether each triangle of the batch's `count` indices from `first` has one colour at its three vertices.
bool one_colour_triangles(const GeometryBatch& batch, std::uint32_t first, std::uint32_t count) {
  // `first` and `count` come from a draw range, so the end is cut to the indices there are. An
  // incomplete triangle at the end is passed over and an empty range counts as one-coloured.
  // Colours are compared exactly, so a tiny difference or a NaN sends the draw to the
  // interpolating pipeline.
  const std::size_t end = std::min<std::size_t>(std::size_t{first} + count, batch.indices.size());
  for (std::size_t i = first; i + 2 < end; i += 3) {
    const float* a = batch.vertices[batch.indices[i]].color;
    for (std::size_t k = 1; k < 3; ++k) {
      const float* b = batch.vertices[batch.indices[i + k]].color;
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3]) return false;
    }
  }
  return true;
}

// Batches use 16-bit indices, so one of them can address at most 65,536 vertices; larger geometry
// has to come as several batches.
void bind_batch(WGPURenderPassEncoder pass, const UploadedBatch& batch) {
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, batch.vertices.buffer.get(), 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderSetIndexBuffer(pass, batch.indices.buffer.get(), WGPUIndexFormat_Uint16, 0, WGPU_WHOLE_SIZE);
}

}  // namespace

bool is_float_format(WGPUTextureFormat format) {
  return format == WGPUTextureFormat_RGBA16Float || format == WGPUTextureFormat_RGBA32Float;
}

// Returns the surface's flag first, then the offscreen target's. A plain 8-bit surface with a
// plain 8-bit offscreen target gives {true, true}; with a 16-bit float offscreen target it gives
// {true, false}. An sRGB or float surface gives {false, false}, and high dynamic range sets the
// offscreen flag whatever the formats are.
GammaFlags gamma_flags(WGPUTextureFormat surface, WGPUTextureFormat offscreen, bool high_dynamic_range) {
  if (high_dynamic_range) return {!is_srgb_format(surface), true};
  if (is_srgb_format(surface) || is_float_format(surface)) return {false, false};
  return {true, !is_float_format(offscreen)};
}

WGPUTextureFormat choose_offscreen_format(WGPUTextureFormat surface) {
  // The standard guarantees render-attachment for both candidates, so the surface format itself is never needed.
  return is_srgb_format(surface) ? WGPUTextureFormat_RGBA8UnormSrgb : WGPUTextureFormat_RGBA8Unorm;
}

// Swaps the compositor's return statement for the conversion that the two flags call for: decoding
// when the offscreen target alone holds encoded colours, otherwise a branch on GAMMA_BLEND that
// encodes. The last line passes that switch along from compositor_gamma.
std::string compositor_source(const GammaFlags& flags) {
  // Matched letter for letter, the trailing comment included. If the shader's line is edited and
  // this is not, the search finds nothing and the program is used with its plain return.
  constexpr std::string_view kPlainReturn = "return c; // premultiplied color flows through";
  std::string body(shader_program_text(ShaderProgram::Compositor));
  const std::string replacement =
      flags.offscreen && !flags.surface
          ? "return decode_output(c);"
          : "if (GAMMA_BLEND) { return vec4(zog_linear_to_srgb(clamp(c.rgb, vec3(0.0), vec3(1.0))), c.a); } "
            "return c;";
  if (const auto at = body.find(kPlainReturn); at != std::string::npos) {
    body.replace(at, kPlainReturn.size(), replacement);
  }
  return compose_shader_source(body, compositor_gamma(flags));
}

// True for one of the four combinations: a linear offscreen target under a surface that wants
// encoded values. When both flags agree the colours need no conversion.
bool compositor_gamma(const GammaFlags& flags) { return !flags.offscreen && flags.surface; }

bool publish_offscreen_gamma(bool flag) { return set_coverage_flag(flag); }

bool offscreen_gamma() { return coverage_flag(); }

// The variable is read again on each call. "1" and "true" in any letter case switch it on; unset
// or with another value it is off.
bool image_depth_disabled() {
  const auto value = morva::base::env_raw("ZOG_IMAGE_NO_DEPTH");
  return value && (*value == "1" || morva::base::equals_ignoring_ascii_case(*value, "true"));
}

// Rounds outwards, so a partly covered pixel stays inside. On a target 100 wide, x = 10.4 with w =
// 20.2 covers pixels 10 to 31, a width of 21; x = -5 with w = 10 gives 0 to 5. A rectangle wholly
// off the target gives none, never a zero-sized scissor.
std::optional<ScissorRect> scissor_from_rect(float x, float y, float w, float h, std::uint32_t target_width,
                                             std::uint32_t target_height) {
  if (target_width == 0 || target_height == 0) return std::nullopt;
  // NaN would pass through the clamps below and has no defined conversion to an integer, so such
  // input is turned away first.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  if (w <= 0 || h <= 0) return std::nullopt;
  const double tw = target_width;
  const double th = target_height;
  const double x0 = std::min(std::floor(std::max<double>(x, 0)), tw);
  const double y0 = std::min(std::floor(std::max<double>(y, 0)), th);
  // The far edge is summed in double, because adding a small width to a large position in float
  // can lose the width or move the edge by a pixel.
  const double x1 = std::clamp(std::ceil(double{x} + w), 0.0, tw);
  const double y1 = std::clamp(std::ceil(double{y} + h), 0.0, th);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return ScissorRect{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                     static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
}

// Rectangles that merely touch have nothing in common and give none. The far edges are added in 32
// bits, so x + width and y + height have to fit, as they do for rectangles cut to a target.
std::optional<ScissorRect> pixel_intersection(const ScissorRect& a, const ScissorRect& b) {
  const std::uint32_t left = std::max(a.x, b.x);
  const std::uint32_t top = std::max(a.y, b.y);
  const std::uint32_t right = std::min(a.x + a.width, b.x + b.width);
  const std::uint32_t bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return std::nullopt;
  return ScissorRect{left, top, right - left, bottom - top};
}

// The smallest rectangle around both, which may cover pixels of neither: {0, 0, 10, 10} with {20,
// 0, 10, 10} gives {0, 0, 30, 10}. An empty rectangle adds nothing wherever it lies, which lets
// pixel_remainder start from a zeroed one.
ScissorRect pixel_bounds_union(const ScissorRect& a, const ScissorRect& b) {
  const auto empty = [](const ScissorRect& r) { return r.width == 0 || r.height == 0; };
  if (empty(a)) return b;
  if (empty(b)) return a;
  const std::uint32_t left = std::min(a.x, b.x);
  const std::uint32_t top = std::min(a.y, b.y);
  const std::uint32_t right = std::max(a.x + a.width, b.x + b.width);
  const std::uint32_t bottom = std::max(a.y + a.height, b.y + b.height);
  return ScissorRect{left, top, right - left, bottom - top};
}

// The box around what `b` leaves of `a`. With `a` 100 by 100 at the origin and `b` its top 40
// rows, the answer is {0, 40, 100, 60}. A `b` strictly inside `a` leaves bands on all four sides,
// whose box is the whole of `a`; a `b` covering `a` leaves none.
std::optional<ScissorRect> pixel_remainder(const ScissorRect& a, const ScissorRect& b) {
  if (a.width == 0 || a.height == 0) return std::nullopt;
  const std::optional<ScissorRect> in = pixel_intersection(a, b);
  if (!in) return a;
  // The bands of `a` above, below, left and right of the common part.
  const std::uint32_t a_right = a.x + a.width;
  const std::uint32_t a_bottom = a.y + a.height;
  const std::uint32_t in_right = in->x + in->width;
  const std::uint32_t in_bottom = in->y + in->height;
  // The common part lies within `a`, so none of these unsigned differences can go below zero.
  // Bands of no width or height are skipped by the union.
  const ScissorRect bands[] = {{a.x, a.y, a.width, in->y - a.y},
                               {a.x, in_bottom, a.width, a_bottom - in_bottom},
                               {a.x, in->y, in->x - a.x, in->height},
                               {in_right, in->y, a_right - in_right, in->height}};
  ScissorRect left_over{};
  for (const ScissorRect& band : bands) left_over = pixel_bounds_union(left_over, band);
  if (left_over.width == 0 || left_over.height == 0) return std::nullopt;
  return left_over;
}

// Runs build() with building_slots pointing at a local list, so that each slot made on this thread
// on the way is noted there, then hands the list to the manager. The pointer is cleared before
// returning, and slots created later are not collected.
std::unique_ptr<PassManager> PassManager::create(WGPUDevice device, WGPUTextureFormat surface_format,
                                                 WGPUTextureFormat offscreen_format, bool high_dynamic_range,
                                                 bool image_depth_tested) {
  std::vector<PipelineSlot> slots;
  building_slots = &slots;
  std::unique_ptr<PassManager> manager =
      build(device, surface_format, offscreen_format, high_dynamic_range, image_depth_tested);
  building_slots = nullptr;
  manager->slots_ = std::move(slots);
  return manager;
}

// Goes over all slots, the early ones too: a slot already started, here or by a draw, ignores the
// call. Further calls return at once.
void PassManager::start_remaining_pipelines() {
  if (remaining_started_) return;
  remaining_started_ = true;
  for (const PipelineSlot& slot : slots_) slot.start();
}

// Usually a single atomic read. Otherwise it starts the compile if nobody has, waits for the
// callback, and publishes the handle for the following calls. It blocks the calling thread, so a
// frame that needs a pipeline not started earlier takes as long as that compile. An empty slot
// gives null.
WGPURenderPipeline PipelineSlot::get() const {
  if (!state_) return nullptr;
  if (WGPURenderPipeline ready = state_->ready.load(std::memory_order_acquire)) return ready;
  start_compile(state_);
  std::unique_lock lock(state_->mutex);
  while (!state_->done) {
    // The lock is let go before the tick because the tick may run on_pipeline_compiled on this
    // very thread, and the callback locks the same mutex.
    lock.unlock();
    wgpuDeviceTick(state_->device);
    lock.lock();
    // The callback may also come from another thread, which wakes this wait directly. The
    // one-millisecond limit brings the loop back to tick the device when the callback needs that
    // to be delivered.
    state_->compiled.wait_for(lock, std::chrono::milliseconds(1), [this] { return state_->done; });
  }
  if (!state_->pipeline) {
    lock.unlock();
    // The plain compile runs unlocked, so two threads may both get this far after a failure. The
    // check after locking again keeps the first result and drops the other, so that a handle
    // already given out is not replaced.
    const PipelineDescription description(state_->recipe, state_->recipe.shader->get());
    GpuRenderPipeline made(wgpuDeviceCreateRenderPipeline(state_->device, &description.descriptor));
    lock.lock();
    if (!state_->pipeline) state_->pipeline = std::move(made);
  }
  // Pairs with the acquiring load at the top: a thread that sees the handle also sees the pipeline
  // behind it completely set up. The slot's state goes on owning it.
  state_->ready.store(state_->pipeline.get(), std::memory_order_release);
  return state_->pipeline.get();
}

void PipelineSlot::start() const {
  if (state_) start_compile(state_);
}

// Tells whether a compile has been asked for, not whether it is finished; get() may still have to
// wait after this returns true.
bool PipelineSlot::started() const {
  if (!state_) return false;
  const std::lock_guard lock(state_->mutex);
  return state_->started;
}

std::unique_ptr<PassManager> PassManager::build(WGPUDevice device, WGPUTextureFormat surface_format,
                                                WGPUTextureFormat offscreen_format, bool high_dynamic_range,
                                                bool image_depth_tested) {
  std::unique_ptr<PassManager> manager(new PassManager());
  manager->device_ = device;
  manager->surface_format_ = surface_format;
  manager->offscreen_format_ = offscreen_format;
  manager->flags_ = gamma_flags(surface_format, offscreen_format, high_dynamic_range);
  publish_offscreen_gamma(manager->flags_.offscreen);
  const GammaFlags& flags = manager->flags_;

  // The order is an index used by the drawing code: 0 offscreen opaque, 1 surface opaque, 2
  // offscreen translucent, 3 surface translucent. The first two write depth. draw_opaque picks
  // from the first pair and draw_entries from the second.
  manager->solid_ = {build_solid_family(device, offscreen_format, flags.offscreen, true),
                     build_solid_family(device, surface_format, flags.surface, true),
                     build_solid_family(device, offscreen_format, flags.offscreen, false),
                     build_solid_family(device, surface_format, flags.surface, false)};

  manager->compositor_layout_ = texture_layout(device, "compositor-bgl");
  manager->compositor_sampler_ = create_sampler(device, "compositor-sampler", WGPUFilterMode_Linear);
  {
    // The program text itself depends on the gamma flags, so a manager serves one combination of
    // surface format, offscreen format and dynamic range.
    const SharedShader module = lazy_shader(device, "compositor-shader", compositor_source(flags));
    const WGPUBindGroupLayout layouts[] = {manager->compositor_layout_.get()};
    const GpuPipelineLayout layout = create_pipeline_layout(device, "compositor-pipeline-layout", layouts);
    manager->compositor_pipeline_ = create_pipeline(
        device, {"compositor-pipeline", module, layout.get(), nullptr, surface_format, &kReplace, nullptr});
  }

  // A copy without any conversion, sampled at the nearest texel, in contrast to the compositor
  // above, which changes the colour encoding where the two targets differ.
  manager->blit_layout_ = texture_layout(device, "blit-bgl");
  manager->blit_sampler_ = create_sampler(device, "blit-sampler", WGPUFilterMode_Nearest);
  {
    const SharedShader module = lazy_shader(device, "blit-shader", shader_source(ShaderProgram::Blit, false));
    const WGPUBindGroupLayout layouts[] = {manager->blit_layout_.get()};
    const GpuPipelineLayout layout = create_pipeline_layout(device, "blit-pipeline-layout", layouts);
    manager->blit_pipeline_ = create_pipeline(
        device, {"blit-pipeline", module, layout.get(), nullptr, surface_format, &kReplace, nullptr});
  }
  {
    // Sixteen bytes are the single vec4f of the clear colour. The three clear pipelines below
    // share this layout, which is why clear_damage can bind any of them the same way.
    manager->damage_clear_layout_ = uniform_layout(device, "damage-clear-bgl", 16);
    const SharedShader module = lazy_shader(device, "damage-clear-shader", kDamageClearWgsl);
    const WGPUBindGroupLayout layouts[] = {manager->damage_clear_layout_.get()};
    const GpuPipelineLayout layout = create_pipeline_layout(device, "damage-clear-pipeline-layout", layouts);
    // The damage's depth is cleared with its colour, whatever the target held there: the rest of the depth
    // target is never tested, every draw of a damaged frame being cut to the damage.
    WGPUDepthStencilState depth = depth_state(true);
    // The triangle lies at the far plane, where an ordinary depth test would lose to whatever
    // nearer depth the target still holds. Always passing lets it overwrite those values and so
    // act as a clear.
    depth.depthCompare = WGPUCompareFunction_Always;
    manager->damage_clear_pipeline_ = create_pipeline(device, {"damage-clear-pipeline", module, layout.get(),
                                                               nullptr, offscreen_format, &kReplace, &depth});
    // A software rasteriser converts and writes every pixel of a 16-bit float target it is given a colour for:
    // a damage that opaque fills will cover is given none.
    manager->damage_depth_clear_pipeline_ =
        create_pipeline(device, {"damage-depth-clear-pipeline", module, layout.get(), nullptr, offscreen_format,
                                 &kReplace, &depth, WGPUColorWriteMask_None});
    manager->damage_clear_colour_ = create_buffer(device, "damage-clear-colour", 16,
                                                  WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
    // Layers drawn again in part draw straight into their own texture, of the surface format.
    manager->direct_damage_clear_pipeline_ = create_pipeline(
        device, {"direct-damage-clear-pipeline", module, layout.get(), nullptr, surface_format, &kReplace,
                 &depth});
    manager->direct_damage_clear_colour_ = create_buffer(device, "direct-damage-clear-colour", 16,
                                                         WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
  }
  // Overlays and scrims are drawn after the frame's own passes, in passes without a depth
  // attachment, so their pipelines have no depth state and the order of the calls decides what
  // lies on top.
  manager->overlay_ = build_solid_program(device, surface_format, flags.surface, "overlay-solid", &kPremultipliedOver,
                                        nullptr, WGPUColorWriteMask_All);
  manager->scrim_ = build_solid_program(device, surface_format, flags.surface, "scrim-solid", &kPremultipliedOver,
                                      nullptr, WGPUColorWriteMask_All);
  {
    // Colour writes are switched off for the mask, so drawing the hole changes the stencil alone
    // and the colour in its vertices has no effect.
    const WGPUDepthStencilState mask = scrim_stencil_state(true);
    manager->scrim_stencil_mask_ = build_solid_program(device, surface_format, flags.surface, "scrim-stencil-mask",
                                                      &kReplace, &mask, WGPUColorWriteMask_None);
    const WGPUDepthStencilState test = scrim_stencil_state(false);
    manager->scrim_stencil_ = build_solid_program(device, surface_format, flags.surface, "scrim-stencil",
                                                 &kPremultipliedOver, &test, WGPUColorWriteMask_All);
  }
  {
    const WGPUShaderStage fragment = WGPUShaderStage_Fragment;
    const std::array edge_entries{texture_entry(0), sampler_entry(1), uniform_entry(2, 16, fragment)};
    manager->smaa_edge_layout_ = create_layout(device, "smaa-edge-bgl", edge_entries);
    manager->smaa_blend_layout_ = create_layout(device, "smaa-blend-bgl", edge_entries);
    // The last step reads two textures, the source image and the blend weights, so its uniform
    // moves to binding 4, while the first two steps share a layout with theirs at 2.
    const std::array resolve_entries{texture_entry(0), sampler_entry(1), texture_entry(2), sampler_entry(3),
                                     uniform_entry(4, 16, fragment)};
    manager->smaa_resolve_layout_ = create_layout(device, "smaa-resolve-bgl", resolve_entries);
    manager->smaa_sampler_ = create_sampler(device, "smaa-nearest-sampler", WGPUFilterMode_Nearest);
    const SharedShader module = lazy_shader(device, "smaa-shader", shader_source(ShaderProgram::Smaa, false));
    // The edge and weight steps write RGBA8Unorm, so the views passed to smaa_resolve for them
    // must be of that format. The last step writes the surface's format.
    const auto build = [&](const char* label, const char* layout_label, WGPUBindGroupLayout group_layout,
                           const char* entry, WGPUTextureFormat format) {
      const WGPUBindGroupLayout layouts[] = {group_layout};
      const GpuPipelineLayout layout = create_pipeline_layout(device, layout_label, layouts);
      PipelineRecipe recipe{label, module, layout.get(), nullptr, format, &kReplace, nullptr};
      recipe.vertex_entry = "vs_full";
      recipe.fragment_entry = entry;
      return create_pipeline(device, recipe);
    };
    manager->smaa_edge_pipeline_ = build("smaa-edge-pipeline", "smaa-edge-layout", manager->smaa_edge_layout_.get(),
                                         "fs_edges", WGPUTextureFormat_RGBA8Unorm);
    manager->smaa_blend_pipeline_ = build("smaa-blend-pipeline", "smaa-blend-layout", manager->smaa_blend_layout_.get(),
                                          "fs_weights", WGPUTextureFormat_RGBA8Unorm);
    manager->smaa_resolve_pipeline_ = build("smaa-resolve-pipeline", "smaa-resolve-layout",
                                            manager->smaa_resolve_layout_.get(), "fs_resolve", surface_format);
  }
  manager->shadow_composite_ = build_shadow_composite(device, offscreen_format);
  {
    // The uniform sizes must fit what the filter methods upload: blur_filter and
    // drop_shadow_filter each write eight floats, 32 bytes, and colour_filter the values of its
    // matrix.
    const WGPUShaderStage fragment = WGPUShaderStage_Fragment;
    const std::array blur{texture_entry(0), sampler_entry(1), uniform_entry(2, 32, fragment)};
    manager->shadow_blur_ = build_filter(device, surface_format, "shadow-blur", ShaderProgram::ShadowBlur, false, blur,
                                         WGPUFilterMode_Linear, "shadow-blur-bgl");
    const std::array colour{texture_entry(0), sampler_entry(1), uniform_entry(2, 80, fragment)};
    manager->color_filter_ = build_filter(device, surface_format, "color-filter", ShaderProgram::ColorFilter,
                                          flags.surface, colour, WGPUFilterMode_Nearest, "color-filter-layout");
    // Two textures: the image itself and its blurred form, from which the shadow is made.
    // drop_shadow_filter binds the image twice when there is no blur.
    const std::array drop{texture_entry(0), texture_entry(1), sampler_entry(2), uniform_entry(3, 32, fragment)};
    manager->drop_shadow_filter_ =
        build_filter(device, surface_format, "drop-shadow-filter", ShaderProgram::DropShadowFilter, flags.surface,
                     drop, WGPUFilterMode_Linear, "drop-shadow-filter-layout");
  }
  {
    const std::array entries{texture_entry(0), texture_entry(1), sampler_entry(2),
                             uniform_entry(3, sizeof(MaskParams), WGPUShaderStage_Fragment)};
    manager->mask_filter_ = build_filter(device, surface_format, "mask-filter", ShaderProgram::MaskFilter, false,
                                         entries, WGPUFilterMode_Linear, "mask-filter-layout");
    const SharedShader module =
        lazy_shader(device, "mask-composite-shader", shader_source(ShaderProgram::MaskComposite, false));
    // Mask compositing borrows the mask filter's bind group layout, so its uniform block needs the
    // same size although it uses a single value of it. composite_masks pads its block for that
    // reason.
    const WGPUBindGroupLayout layouts[] = {manager->mask_filter_.texture_layout.get()};
    const GpuPipelineLayout layout = create_pipeline_layout(device, "mask-filter-pipeline-layout", layouts);
    PipelineRecipe recipe{"mask-composite-pipeline", module, layout.get(), nullptr, surface_format, &kReplace,
                          nullptr};
    recipe.vertex_entry = "vs_full";
    manager->mask_composite_pipeline_ = create_pipeline(device, recipe);
  }
  manager->backdrop_blur_ = build_backdrop_blur(device, offscreen_format);
  // Offscreen first, then surface, as with the solids.
  manager->shadow_ = {build_shadow_family(device, offscreen_format, flags.offscreen),
                      build_shadow_family(device, surface_format, flags.surface)};
  // Here the surface comes first and the offscreen target second, the reverse of solid_ and
  // shadow_. The drawing code indexes text_, image_ and composite_caches_ with `offscreen ? 1 :
  // 0`, the other two families with `offscreen ? 0 : 1`; mixing them up selects a pipeline of the
  // wrong target format.
  manager->text_ = {build_text_family(device, surface_format, flags.surface),
                    build_text_family(device, offscreen_format, flags.offscreen)};
  manager->image_ = {build_image_family(device, surface_format, flags.surface, image_depth_tested),
                     build_image_family(device, offscreen_format, flags.offscreen, image_depth_tested)};

  const WGPUBufferUsage uniform_usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
  manager->viewport_uniform_ = create_buffer(device, "viewport-uniform", sizeof(ViewportUniform), uniform_usage);
  manager->z_index_uniform_ = create_buffer(device, "z-index-uniform", 4, uniform_usage);
  manager->smaa_params_ = create_buffer(device, "smaa-params", 16, uniform_usage);
  // Kept apart from the frame's viewport because scrims and overlays ignore scrolling. Queue
  // writes land before the recorded commands run, so with one shared buffer the later write would
  // also move the frame's draws.
  manager->screen_viewport_uniform_ =
      create_buffer(device, "screen-viewport-uniform", sizeof(ViewportUniform), uniform_usage);
  return manager;
}

// Copies the whole source over the whole target; whatever the target held is cleared. The target
// must have the surface's format, for which the pipeline was made.
void PassManager::blit(WGPUCommandEncoder encoder, WGPUTextureView source, WGPUTextureView target) {
  const std::array entries{view_entry(0, source), sampler_binding(1, blit_sampler_.get())};
  const GpuBindGroup group = texture_group(device_, "blit-bg", blit_layout_.get(), entries);
  draw_full_target(encoder, "blit-pass", target, blit_pipeline_.get(), group.get());
}

// Corners run from the top left through top right and bottom right to bottom left, split along the
// diagonal from the first to the third. One depth serves for all four.
ScreenMesh quad_mesh(const PaintRect& rect, const PaintColor& color, float depth) {
  ScreenMesh mesh;
  const auto vertex = [&](float x, float y) {
    return ScreenVertex{x, y, {color.r, color.g, color.b, color.a}, depth};
  };
  mesh.vertices = {vertex(rect.x, rect.y), vertex(rect.x + rect.width, rect.y),
                   vertex(rect.x + rect.width, rect.y + rect.height), vertex(rect.x, rect.y + rect.height)};
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// A triangle fan around the centre of the rounded rectangle, drawn into the stencil by
// draw_cut_out_scrim. The outline runs top left, bottom left, bottom right, top right, each arc
// picking up where the straight edge from the previous one ends. Four rounded corners give 1 + 4 *
// 33 = 133 vertices.
ScreenMesh scrim_hole_fan(const RoundedRect& hole, const PaintColor& color, float depth) {
  const auto [x, y, w, h] = hole.rect;
  ScreenMesh mesh;
  const auto vertex = [&](float px, float py) {
    return ScreenVertex{px, py, {color.r, color.g, color.b, color.a}, depth};
  };
  mesh.vertices.push_back(vertex(x + w / 2, y + h / 2));
  constexpr float kPi = 3.14159265358979f;
  // A radius is held to half the shorter side, so that opposite arcs cannot cross: 50 on a 60 by
  // 40 hole becomes 20.
  const auto radius = [&](float r) { return std::min({r, w / 2, h / 2}); };
  struct Corner {
    float r;
    float cx;
    float cy;
    float start;
    float corner_x;
    float corner_y;
  };
  const float tl = radius(hole.radii[0]);
  const float tr = radius(hole.radii[1]);
  const float br = radius(hole.radii[2]);
  const float bl = radius(hole.radii[3]);
  // Start angles are for a y axis pointing up, hence the minus sign before the sine below. The
  // top-left arc begins at a quarter turn, the point straight above its centre, and ends at a half
  // turn, the point to its left.
  const std::array<Corner, 4> corners{Corner{tl, x + tl, y + tl, kPi / 2, x, y},
                                      Corner{bl, x + bl, y + h - bl, kPi, x, y + h},
                                      Corner{br, x + w - br, y + h - br, 3 * kPi / 2, x + w, y + h},
                                      Corner{tr, x + w - tr, y + tr, 0, x + w, y}};
  for (const Corner& corner : corners) {
    // Zero, negative and NaN radii all fail this comparison and give a square corner, a single
    // vertex.
    if (!(corner.r > 0)) {
      mesh.vertices.push_back(vertex(corner.corner_x, corner.corner_y));
      continue;
    }
    // Thirty-two steps make 33 points, both ends included, so that the arc meets the straight
    // edges exactly.
    for (int i = 0; i <= 32; ++i) {
      const float theta = corner.start + static_cast<float>(i) / 32 * (kPi / 2);
      mesh.vertices.push_back(
          vertex(corner.cx + corner.r * std::cos(theta), corner.cy - corner.r * std::sin(theta)));
    }
  }
  const auto n = static_cast<std::uint16_t>(mesh.vertices.size());
  // Each outline point is joined to the next one and the centre. With four square corners there
  // are five vertices: this loop makes three triangles and the line after it the fourth, from the
  // last point back to the first.
  for (std::uint16_t j = 1; j + 1 < n; ++j) {
    mesh.indices.insert(mesh.indices.end(), {0, j, static_cast<std::uint16_t>(j + 1)});
  }
  if (n > 2) mesh.indices.insert(mesh.indices.end(), {0, static_cast<std::uint16_t>(n - 1), 1});
  // Indices take two bytes each, and buffer writes need a multiple of four bytes. A repeated last
  // index evens the count without completing another triangle.
  if (mesh.indices.size() % 2 != 0) mesh.indices.push_back(mesh.indices.back());
  return mesh;
}

// Draws one mesh over what the target already holds, with buffers made for this call; the encoder
// keeps them in use after the local handles are gone. Positions go through
// screen_viewport_uniform_, so write_screen_viewport has to have been called for the same target.
// The mesh must not be empty.
void PassManager::draw_screen_mesh(WGPUCommandEncoder encoder, WGPUQueue queue, const FrameTarget& target,
                                   const ScreenMesh& mesh, const ScreenPass& pass) {
  const std::uint64_t vertex_bytes = mesh.vertices.size() * sizeof(ScreenVertex);
  const std::uint64_t index_bytes = mesh.indices.size() * sizeof(std::uint16_t);
  const GpuBuffer vertices =
      create_buffer(device_, pass.vertex_label, vertex_bytes, WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
  wgpuQueueWriteBuffer(queue, vertices.get(), 0, mesh.vertices.data(), vertex_bytes);
  const GpuBuffer indices =
      create_buffer(device_, pass.index_label, index_bytes, WGPUBufferUsage_Index | WGPUBufferUsage_CopyDst);
  wgpuQueueWriteBuffer(queue, indices.get(), 0, mesh.indices.data(), index_bytes);
  const GpuBindGroup group = uniform_group(device_, pass.group_label, pass.family->viewport_layout.get(),
                                           screen_viewport_uniform_.get());
  WGPURenderPassColorAttachment color{};
  color.view = target.view;
  color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  color.loadOp = WGPULoadOp_Load;
  color.storeOp = WGPUStoreOp_Store;
  WGPURenderPassDepthStencilAttachment stencil{};
  stencil.view = pass.stencil;
  // A read-only depth part must have no load or store operation set, which is why those two fields
  // stay untouched while the stencil's are filled in.
  stencil.depthReadOnly = true;
  // The mask pass clears the stencil to 0 before marking the hole; the pass that tests it has to
  // load that result instead.
  stencil.stencilLoadOp = pass.clear_stencil ? WGPULoadOp_Clear : WGPULoadOp_Load;
  stencil.stencilStoreOp = WGPUStoreOp_Store;
  stencil.stencilClearValue = 0;
  WGPURenderPassDescriptor descriptor{};
  descriptor.label = wgpu_string(pass.pass_label);
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &color;
  descriptor.depthStencilAttachment = pass.stencil ? &stencil : nullptr;
  const GpuRenderPass render(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
  wgpuRenderPassEncoderSetPipeline(render.get(), pass.family->pipeline.get());
  if (pass.stencil) wgpuRenderPassEncoderSetStencilReference(render.get(), pass.reference);
  wgpuRenderPassEncoderSetBindGroup(render.get(), 0, group.get(), 0, nullptr);
  wgpuRenderPassEncoderSetVertexBuffer(render.get(), 0, vertices.get(), 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderSetIndexBuffer(render.get(), indices.get(), WGPUIndexFormat_Uint16, 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderDrawIndexed(render.get(), static_cast<std::uint32_t>(mesh.indices.size()), 1, 0, 0, 0);
  wgpuRenderPassEncoderEnd(render.get());
}

namespace {

// Floors a scrim's or overlay's size at 0; none when nothing would be drawn.
std::optional<PaintRect> drawable(const PaintRect& rect) {
  // NaN sizes survive the maximum but fail the comparisons written with a negation, so they give
  // none, like zero and negative ones.
  const PaintRect out{rect.x, rect.y, std::max(rect.width, 0.0f), std::max(rect.height, 0.0f)};
  if (!(out.width > 0) || !(out.height > 0)) return std::nullopt;
  return out;
}

}  // namespace

// The emptiness check comes before any GPU work, so an empty rectangle writes no uniform and
// records no pass.
void PassManager::draw_plain_quad(WGPUCommandEncoder encoder, WGPUQueue queue, const FrameTarget& target,
                                  const PaintRect& rect, const PaintColor& color, float depth,
                                  const ScreenPass& pass) {
  const auto area = drawable(rect);
  if (!area) return;
  write_screen_viewport(queue, target);
  draw_screen_mesh(encoder, queue, target, quad_mesh(*area, color, depth), pass);
}

void PassManager::draw_overlay(WGPUCommandEncoder encoder, WGPUQueue queue, const FrameTarget& target,
                               const PaintRect& rect, const PaintColor& color) {
  draw_plain_quad(encoder, queue, target, rect, color, 0.0f,
                  {"overlay-rect-pass", "overlay-rect-vbuf", "overlay-rect-ibuf", "overlay-vp-bg", &overlay_});
}

void PassManager::draw_scrim(WGPUCommandEncoder encoder, WGPUQueue queue, const FrameTarget& target,
                             const PaintRect& rect, const PaintColor& color) {
  draw_plain_quad(encoder, queue, target, rect, color, 0.5f,
                  {"scrim-rect-pass", "scrim-rect-vbuf", "scrim-rect-ibuf", "scrim-vp-bg", &scrim_});
}

// Two passes over one stencil texture, in this order: the first clears it and writes 1 inside the
// hole, the second covers the whole target but draws where the stencil is still 0. The stencil
// view must have the target's size, as the attachments of one pass have to agree.
void PassManager::draw_cut_out_scrim(WGPUCommandEncoder encoder, WGPUQueue queue, const FrameTarget& target,
                                     WGPUTextureView stencil, const RoundedRect& hole, const PaintColor& color) {
  write_screen_viewport(queue, target);
  draw_screen_mesh(encoder, queue, target, scrim_hole_fan(hole, color, 0.5f),
                   {"scrim-stencil-mask-pass", "scrim-hole-vbuf", "scrim-hole-ibuf", "scrim-stencil-vp-bg",
                    &scrim_stencil_mask_, stencil, 1, true});
  // The whole target in layout pixels: the viewport scales layout pixels up by the logical scale.
  const float t = logical_scale();
  const PaintRect full{0, 0, static_cast<float>(target.width) / t, static_cast<float>(target.height) / t};
  draw_screen_mesh(encoder, queue, target, quad_mesh(full, color, 0.5f),
                   {"scrim-stencil-pass", "scrim-fullscreen-vbuf", "scrim-fullscreen-ibuf",
                    "scrim-stencil-vp-bg-scrim", &scrim_stencil_, stencil, 0, false});
}

// The product of the two scale factors, each sanitized first. The lower limit keeps it above zero,
// since it is used as a divisor when target sizes are turned into layout pixels.
float PassManager::logical_scale() const {
  return std::max(sanitized_scale(logical_scale_[0]) * sanitized_scale(logical_scale_[1]), 0.0001f);
}

void PassManager::write_screen_viewport(WGPUQueue queue, const FrameTarget& target) {
  const float t = logical_scale();
  const float w = static_cast<float>(std::max<std::uint32_t>(target.width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(target.height, 1));
  // Maps layout pixels to clip space with y pointing down. For a target 800 wide at a scale of 2
  // the factor is 2 / 800 * 2 = 0.005, so x = 0 lands on -1 and x = 400 on 1. The third pair is
  // the scroll offset, zero here.
  const ViewportUniform viewport{{2 / w * t, -2 / h * t}, {-1, 1}, {0, 0}, {0, 0}};
  wgpuQueueWriteBuffer(queue, screen_viewport_uniform_.get(), 0, &viewport, sizeof viewport);
}

// Three full-target passes that depend on each other: edges are found in the source, weights are
// made from the edges, and the source is written to the target blended by the weights. The four
// views must be of different textures, since each pass reads what another wrote.
void PassManager::smaa_resolve(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView source,
                               WGPUTextureView edges, WGPUTextureView weights, const FrameTarget& target) {
  const float w = static_cast<float>(std::max<std::uint32_t>(target.width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(target.height, 1));
  // The size of one texel in texture coordinates. The three passes read the same values, so a
  // single write to the shared buffer serves them all.
  const float params[4] = {1 / w, 1 / h, 0, 0};
  wgpuQueueWriteBuffer(queue, smaa_params_.get(), 0, params, sizeof params);
  const WGPUSampler sampler = smaa_sampler_.get();
  const WGPUBuffer params_buffer = smaa_params_.get();
  const std::array edge_entries{view_entry(0, source), sampler_binding(1, sampler), buffer_entry(2, params_buffer)};
  const std::array blend_entries{view_entry(0, edges), sampler_binding(1, sampler), buffer_entry(2, params_buffer)};
  const std::array resolve_entries{view_entry(0, source), sampler_binding(1, sampler), view_entry(2, weights),
                                   sampler_binding(3, sampler), buffer_entry(4, params_buffer)};
  const GpuBindGroup edge_group = texture_group(device_, "smaa-edge-bg", smaa_edge_layout_.get(), edge_entries);
  const GpuBindGroup blend_group = texture_group(device_, "smaa-blend-bg", smaa_blend_layout_.get(), blend_entries);
  const GpuBindGroup resolve_group =
      texture_group(device_, "smaa-resolve-bg", smaa_resolve_layout_.get(), resolve_entries);
  draw_full_target(encoder, "smaa-edge-pass", edges, smaa_edge_pipeline_.get(), edge_group.get());
  draw_full_target(encoder, "smaa-blend-pass", weights, smaa_blend_pipeline_.get(), blend_group.get());
  draw_full_target(encoder, "smaa-resolve-pass", target.view, smaa_resolve_pipeline_.get(), resolve_group.get());
}

// Registers a texture under an id, or replaces the one it had. The view is made before the texture
// is moved from. `source` ties the entry to its owner: once that has expired purge_dropped_images
// removes it, and an empty weak_ptr counts as expired from the start.
void PassManager::register_image_texture(std::uint64_t id, GpuTexture texture, std::weak_ptr<const void> source) {
  registered_images_[id] = default_view(texture.get());
  image_textures_[id] = std::move(texture);
  derived_images_[id] = std::move(source);
}

// The view stays owned by the manager, and is good until the id is registered again or removed.
// Null stands for an id without a texture, which may still be one that knows_image reports.
WGPUTextureView PassManager::image_view(std::uint64_t id) const {
  const auto found = registered_images_.find(id);
  return found == registered_images_.end() ? nullptr : found->second.get();
}

// Wider than image_view: an id whose upload is still pending is known although it has no view yet.
bool PassManager::knows_image(std::uint64_t id) const {
  return registered_images_.contains(id) || image_textures_.contains(id) || derived_images_.contains(id) ||
         pending_uploads_.contains(id);
}

// Clears the id from all four maps that knows_image looks at, so that it reads as unknown
// afterwards, then drops the composite slots whose source has gone.
void PassManager::remove_image(std::uint64_t id) {
  registered_images_.erase(id);
  image_textures_.erase(id);
  derived_images_.erase(id);
  pending_uploads_.erase(id);
  prune_composite_caches();
}

void PassManager::purge_dropped_images() {
  // Ids are gathered first because remove_image erases from the very map this loop walks.
  std::vector<std::uint64_t> dropped;
  for (const auto& [id, source] : derived_images_) {
    if (source.expired()) dropped.push_back(id);
  }
  for (const std::uint64_t id : dropped) remove_image(id);
  // Runs even when no image was dropped: composite slots may also name external textures as their
  // source, and those expire without passing through derived_images_.
  prune_composite_caches();
}

// Meant for the end of a frame, after its draws are recorded: it starts the numbering of composite
// slots and batches again from zero. Called between two draws of one frame, it would let the
// second overwrite the buffers of the first before either has run.
void PassManager::end_frame_upkeep() {
  purge_dropped_images();
  trim_composite_caches();
}

void PassManager::prune_composite_caches() {
  for (CompositeCache& cache : composite_caches_) {
    // Slots behind an erased one move down by one number. The next draw under that number compares
    // view, source and values in update_slot and rebuilds what differs.
    std::erase_if(cache.slots, [](const auto& slot) { return slot->source.expired(); });
  }
}

void PassManager::trim_composite_caches() {
  for (CompositeCache& cache : composite_caches_) {
    // Keeps as many as the frame used: after a frame with 10 composites, one with 3 leaves 3
    // slots. A cache that was not drawn with at all is emptied.
    if (cache.slots.size() > cache.slots_used) cache.slots.resize(cache.slots_used);
    if (cache.buffers.size() > cache.buffers_used) cache.buffers.resize(cache.buffers_used);
    cache.slots_used = 0;
    cache.buffers_used = 0;
  }
}

// Sizes are those of the moment; `rebuilt` counts what the latest prepare_composites call on that
// side had to make or rewrite.
PassManager::CompositeCacheStats PassManager::composite_cache(bool offscreen) const {
  const CompositeCache& cache = composite_caches_[offscreen ? 1 : 0];
  return {cache.buffers.size(), cache.slots.size(), cache.rebuilt};
}

void PassManager::set_external_texture(std::uint64_t key, GpuTexture texture, std::optional<bool> linear) {
  // A new entry each time, even for a key already in use. The old entry's owner then expires,
  // unless someone else holds it, and composite slots made with the former texture are recognised
  // as outdated.
  auto entry = std::make_shared<ExternalTexture>();
  entry->view = default_view(texture.get());
  // An explicit answer wins. Otherwise the texture's format decides: sRGB formats, which are
  // decoded when sampled, and float formats count as linear. With neither an answer nor a texture
  // the default of ExternalTexture stands.
  if (linear) {
    entry->linear = *linear;
  } else if (texture) {
    const WGPUTextureFormat format = wgpuTextureGetFormat(texture.get());
    entry->linear = is_srgb_format(format) || is_float_format(format);
  }
  entry->texture = std::move(texture);
  external_textures_[key] = std::move(entry);
}

bool PassManager::external_linear(std::uint64_t key) const {
  const auto found = external_textures_.find(key);
  return found != external_textures_.end() && found->second->linear;
}

WGPUTextureView PassManager::external_view(std::uint64_t key) const {
  const auto found = external_textures_.find(key);
  return found == external_textures_.end() ? nullptr : found->second->view.get();
}

WGPUTexture PassManager::external_texture(std::uint64_t key) const {
  const auto found = external_textures_.find(key);
  return found == external_textures_.end() ? nullptr : found->second->texture.get();
}

// A handle on the life of the entry, not of the texture alone: it expires when the key gets
// another texture or is forgotten. An unknown key gives an empty one.
std::weak_ptr<const void> PassManager::external_owner(std::uint64_t key) const {
  const auto found = external_textures_.find(key);
  if (found == external_textures_.end()) return {};
  return std::shared_ptr<const void>(found->second);
}

// Keys from kUnnamedTextureKeys upwards are the unnamed ones, so a caller that picks its own keys
// has to stay below that value to keep its texture.
void PassManager::forget_unnamed_external_textures() {
  std::erase_if(external_textures_, [](const auto& entry) { return entry.first >= kUnnamedTextureKeys; });
}

// Whether each texel falls on exactly one device pixel, so that it can be fetched without
// filtering. The quad must be upright, show the whole texture, start on a whole pixel and be as
// large as the texture: 50 logical pixels at a scale of 2 for a texture 100 wide, starting at x =
// 10.5, gives 21 and 100 and passes.
bool texel_exact(const TexturedDraw& draw, float scale, std::array<float, 2> scroll) {
  if (draw.rounded_clip || !draw.source_linear || draw.texture_size[0] == 0 || draw.texture_size[1] == 0) return false;
  if (draw.tex_coords != std::array<float, 4>{0, 0, 1, 1}) return false;
  const auto& [top_left, top_right, bottom_right, bottom_left] = draw.corners;
  if (top_left.y != top_right.y || bottom_left.y != bottom_right.y || top_left.x != bottom_left.x ||
      top_right.x != bottom_right.x) {
    return false;
  }
  // Infinity equals its own rounding, so finiteness has to be asked for separately.
  const auto whole = [](float v) { return std::isfinite(v) && v == std::round(v); };
  const float left = (top_left.x + scroll[0]) * scale, top = (top_left.y + scroll[1]) * scale;
  const float width = (top_right.x - top_left.x) * scale, height = (bottom_left.y - top_left.y) * scale;
  // The size is compared exactly and not within a tolerance; a quad off by a fraction of a pixel
  // goes to the filtering program.
  return whole(left) && whole(top) && width == static_cast<float>(draw.texture_size[0]) &&
         height == static_cast<float>(draw.texture_size[1]);
}

// Opacity is held between 0 and 1, and a value that is not finite counts as fully opaque. Flags
// travel as floats. Without a rounded clip the clip fields keep their defaults and clip_enabled
// stays unset.
ImageParams image_params(const TexturedDraw& draw) {
  ImageParams params;
  params.opacity = std::isfinite(draw.opacity) ? std::clamp(draw.opacity, 0.0f, 1.0f) : 1.0f;
  params.premultiplied_input = draw.premultiplied ? 1.0f : 0.0f;
  params.source_linear = draw.source_linear ? 1.0f : 0.0f;
  if (const auto& clip = draw.rounded_clip) {
    params.clip_enabled = 1;
    const float rect[4] = {clip->rect.x, clip->rect.y, clip->rect.width, clip->rect.height};
    std::copy_n(rect, 4, params.clip_rect);
    std::copy_n(clip->radii.begin(), 4, params.clip_radii);
  }
  return params;
}

namespace {

// The quad's four vertices: position, then texture coordinate.
std::array<float, 16> quad_vertices(const TexturedDraw& draw) {
  // tex_coords holds left, top, right, bottom, and the corners run top left, top right, bottom
  // right, bottom left. Four floats a vertex make the 16-byte stride of the image pipelines.
  const auto& t = draw.tex_coords;
  return {draw.corners[0].x, draw.corners[0].y, t[0], t[1], draw.corners[1].x, draw.corners[1].y, t[2], t[1],
          draw.corners[2].x, draw.corners[2].y, t[2], t[3], draw.corners[3].x, draw.corners[3].y, t[0], t[3]};
}

constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

// Brings a slot up to date with a draw by comparing each part with what it was last made for, and
// returns how many parts had to be made or rewritten: 4 for a new slot, 0 for a composite that has
// not changed since the last frame.
std::size_t PassManager::update_slot(WGPUQueue queue, CompositeSlot& slot, const TexturedDraw& draw,
                                     bool offscreen) {
  const TexturedFamily& family = image_[offscreen ? 1 : 0];
  const bool composite = draw.kind == TexturedKind::Composite;
  std::size_t built = 0;
  if (!slot.indices) {
    const std::string index_label =
        composite ? "composite-indices" : std::string("image-ibuf-unified").append(offscreen ? "-offscreen" : "");
    slot.indices = create_buffer(device_, index_label, sizeof kQuadIndices,
                                 WGPUBufferUsage_Index | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, slot.indices.get(), 0, kQuadIndices, sizeof kQuadIndices);
    slot.z_buffer = create_buffer(device_, composite ? "composite-z" : "z-index-group-buffer", 4,
                                  WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
    slot.z_group = uniform_group(device_, composite ? "composite-z" : "z-index-bg-group", family.z_layout.get(),
                                 slot.z_buffer.get());
    // NaN equals nothing, itself included, so the comparison that follows is sure to write the
    // first z whatever its value.
    slot.z = std::numeric_limits<float>::quiet_NaN();
    ++built;
  }
  if (!(slot.z == draw.z)) {
    slot.z = draw.z;
    // Written in place, so one slot can serve one draw per submission: a second z would replace
    // the first before the GPU reads it. The running slot numbers in prepare_composites see to
    // that.
    wgpuQueueWriteBuffer(queue, slot.z_buffer.get(), 0, &draw.z, 4);
    ++built;
  }
  // The view's address alone is not enough, since a new texture may get the address of a freed
  // one. Neither owner coming before the other means that both come from the same object; two
  // empty ones count as equal as well.
  const bool same_source = !slot.source.owner_before(draw.source) && !draw.source.owner_before(slot.source);
  if (!slot.texture_group || slot.view != draw.view || !same_source) {
    const std::array entries{view_entry(0, draw.view), sampler_binding(1, family.sampler.get())};
    slot.texture_group = texture_group(device_, "image-tex-bg", family.texture_layout.get(), entries);
    slot.view = draw.view;
    slot.source = draw.source;
    ++built;
  }
  const ImageParams values = image_params(draw);
  // Changed values get a new buffer, and a bind group with it; commands already recorded keep the
  // former pair.
  if (!slot.params || !(slot.values == values)) {
    slot.params = create_buffer(device_, "image-params-buffer", sizeof values,
                                WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, slot.params.get(), 0, &values, sizeof values);
    slot.params_group = uniform_group(device_, "image-params-bg", family.params_layout.get(), slot.params.get());
    slot.values = values;
    ++built;
  }
  return built;
}

// The result has one entry per draw, at the same index, and sorted_entries relies on that. Draws
// without a view keep an empty entry, which is not ready and so is left out of the drawing.
PassManager::PreparedTexturedSet PassManager::prepare_textured(WGPUQueue queue, std::span<const TexturedDraw> draws,
                                                               bool offscreen) {
  PreparedTexturedSet set;
  set.draws.resize(draws.size());
  const std::string_view suffix = offscreen ? "-offscreen" : "";
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const TexturedDraw& draw = draws[i];
    if (draw.view == nullptr || draw.kind == TexturedKind::Composite) continue;
    // Images and icon rasters: resources of their own for this call.
    PreparedTextured& out = set.draws[i];
    const std::array<float, 16> vertices = quad_vertices(draw);
    out.vertices = create_buffer(device_, std::string("image-vbuf-unified").append(suffix), sizeof vertices,
                                 WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, out.vertices.get(), 0, vertices.data(), sizeof vertices);
    out.batch = out.vertices.get();
    // A slot outside the cache, freed with the returned set. The set has to stay alive until the
    // draws are recorded, since they take buffers and groups from it.
    out.slot = std::make_shared<CompositeSlot>();
    (void)update_slot(queue, *out.slot, draw, offscreen);
  }
  prepare_composites(queue, draws, offscreen, set);
  return set;
}

// Composites are expected again each frame in much the same order, so their resources are kept by
// running number instead of being looked up. The set returned to the caller shares the slots, and
// batch pointers lead into the cache or to the set's transient_batch.
void PassManager::prepare_composites(WGPUQueue queue, std::span<const TexturedDraw> draws, bool offscreen,
                                     PreparedTexturedSet& prepared) {
  constexpr std::size_t kKeptBatches = 8;
  // A quad is 16 floats, 64 bytes, so this is room for 4,096 composites in one call; above it
  // neither the buffer nor the slots of the call are kept. The highest slot number of 255 limits
  // the kept slots to 256.
  constexpr std::uint64_t kLargestKept = 262'144;
  constexpr std::size_t kLargestSlotNumber = 255;
  std::vector<std::size_t> composites;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    if (draws[i].kind == TexturedKind::Composite && draws[i].view != nullptr) composites.push_back(i);
  }
  CompositeCache& cache = composite_caches_[offscreen ? 1 : 0];
  // Reset before the early return, so a call without composites reports nothing rebuilt.
  cache.rebuilt = 0;
  if (composites.empty()) return;

  // One vertex batch for the call: four vertices per draw, in a power-of-two buffer kept by the batch's number.
  std::vector<float> vertices;
  for (const std::size_t i : composites) {
    const std::array<float, 16> quad = quad_vertices(draws[i]);
    vertices.insert(vertices.end(), quad.begin(), quad.end());
  }
  const std::uint64_t bytes = vertices.size() * sizeof(float);
  // Rounding up to a power of two lets the number of composites vary a little without a new
  // buffer: three take 192 bytes and get 256, which still fits a fourth.
  const std::uint64_t size = std::max<std::uint64_t>(std::bit_ceil(bytes), 4);
  // Each call in a frame takes the next number and therefore another buffer. Reusing one within
  // the frame would overwrite vertices whose draws have been recorded but not run.
  const std::size_t number = cache.buffers_used++;
  WGPUBuffer batch = nullptr;
  if (number < cache.buffers.size() && cache.buffers[number].second >= size) {
    batch = cache.buffers[number].first.get();
  } else {
    GpuBuffer created =
        create_buffer(device_, "composite-vertex-batch", size, WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
    batch = created.get();
    // The list grows by one at its end and has no gaps, hence the comparison with its size. A kept
    // buffer that was too small is replaced under its number; whatever does not qualify goes to
    // the prepared set and lives as long as that does.
    if (number < kKeptBatches && size <= kLargestKept && number <= cache.buffers.size()) {
      if (number == cache.buffers.size()) cache.buffers.emplace_back();
      cache.buffers[number] = {std::move(created), size};
    } else {
      prepared.transient_batch = std::move(created);
    }
  }
  wgpuQueueWriteBuffer(queue, batch, 0, vertices.data(), bytes);

  const bool keep = size <= kLargestKept;
  for (std::size_t position = 0; position < composites.size(); ++position) {
    // The number advances for slots that are not kept too, so that later calls in the frame cannot
    // reach one already used.
    const std::size_t slot_number = cache.slots_used++;
    std::shared_ptr<CompositeSlot> slot;
    if (keep && slot_number < cache.slots.size()) {
      slot = cache.slots[slot_number];
      // Two owners are expected here, the cache and this local copy. A third means an earlier
      // prepared set still holds the slot, and changing it now would alter that set's draws.
      if (slot.use_count() > 2) morva::base::invariant_failed("composite resources still borrowed at frame boundary");
    } else {
      slot = std::make_shared<CompositeSlot>();
      if (keep && slot_number == cache.slots.size() && slot_number <= kLargestSlotNumber) cache.slots.push_back(slot);
    }
    cache.rebuilt += update_slot(queue, *slot, draws[composites[position]], offscreen);
    PreparedTextured& out = prepared.draws[composites[position]];
    out.slot = std::move(slot);
    out.batch = batch;
    // All composites share the index pattern 0 to 3 and are told apart by where their vertices
    // begin: the third one in the batch starts at vertex 8.
    out.base_vertex = static_cast<std::int32_t>(4 * position);
  }
}

// Keeps one depth target, and changes it when the size does, giving the old one back to the pool
// first. Depth and colour attachments of a pass must have the same size, so render_unified calls
// this before it fills in its pass descriptor.
void PassManager::ensure_depth_target(ResourcePool& pool, std::uint32_t width, std::uint32_t height) {
  if (depth_target_ && depth_target_->request.width == width && depth_target_->request.height == height) return;
  if (depth_target_) pool.release_target(std::move(*depth_target_));
  depth_target_ = pool.acquire_target(
      {WGPUTextureFormat_Depth32Float, width, height, WGPUTextureUsage_RenderAttachment});
}

// Turns text runs into draws in three steps: collect the visible glyph masks, pack and upload them
// as atlas pages, then write a quad per glyph, starting a new draw when batch or page changes. The
// glyph list, the sizes and the packing's slots run in parallel, index for index. The atlas pages
// belong to the pool and have to be released by the caller after recording.
PassManager::PreparedText PassManager::prepare_text(ResourcePool& pool, WGPUQueue queue,
                                                     std::span<const GpuTextRun> runs,
                                                     const UploadedGeometry& geometry, float scale, bool offscreen) {
  PreparedText prepared;
  if (runs.empty()) return prepared;
  const TexturedFamily& family = text_[offscreen ? 1 : 0];
  // Text at the z of a translucent solid gets greyscale masks.
  std::unordered_set<std::int32_t> translucent_z;
  for (const TranslucentDraw& draw : geometry.geometry.translucent_draws) translucent_z.insert(draw.z);

  struct Glyph {
    const GlyphMask* mask;
    const GpuGlyph* placement;
    std::size_t batch;
  };
  const std::vector<TextBatch> batches = group_text_batches(runs);
  // Glyphs keep plain pointers to these masks. Holding each through its own unique_ptr keeps the
  // address steady while the vector grows, and the vector has to outlive the quad loop at the end.
  std::vector<std::unique_ptr<GlyphMask>> converted_masks;
  std::vector<Glyph> glyphs;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (std::size_t b = 0; b < batches.size(); ++b) {
    const float z = batches[b].z;
    // Translucent solids have whole-number z values, so a batch at z = 2.5 cannot match one and
    // keeps its masks as they are.
    const bool grey = z == std::floor(z) && translucent_z.contains(static_cast<std::int32_t>(z));
    for (const GpuTextRun* run : batches[b].runs) {
      for (const GpuGlyph& glyph : run->glyphs) {
        // Skipped before `sizes` is filled, so a blank such as a space takes neither atlas room
        // nor a slot index.
        if (!glyph.mask || glyph.mask->width == 0 || glyph.mask->height == 0) continue;
        const GlyphMask* mask = glyph.mask.get();
        if (mask->is_16_bit()) {
          mask = converted_masks.emplace_back(std::make_unique<GlyphMask>(narrow_mask(*mask, grey))).get();
        } else if (grey) {
          mask = converted_masks.emplace_back(std::make_unique<GlyphMask>(greyscale_mask(*mask))).get();
        }
        glyphs.push_back({mask, &glyph, b});
        sizes.emplace_back(mask->width, mask->height);
      }
    }
  }
  const AtlasPacking packing = pack_glyph_atlas_narrowest(sizes);

  // Fill and upload one page at a time; glyphs reach the pages in order.
  const std::uint32_t atlas_width = packing.width;
  // Four bytes per texel of RGBA8; rows follow one another without padding.
  const std::size_t page_row_bytes = std::size_t{atlas_width} * 4;
  std::vector<std::uint8_t> staging;
  std::vector<std::uint32_t> page_heights;
  const auto upload_page = [&](std::uint32_t page) {
    const std::uint32_t height = glyph_page_height(packing.rows_used[page]);
    PooledTarget atlas = pool.acquire_target({WGPUTextureFormat_RGBA8Unorm, atlas_width, height,
                                              WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding |
                                                  WGPUTextureUsage_RenderAttachment});
    // The whole page is written, its unused rows as zeros, so the device has no part of it left to clear.
    staging.resize(std::size_t{height} * page_row_bytes, 0);
    write_texture_rgba(queue, staging, atlas.texture.get(), page_row_bytes, atlas_width, height);
    page_heights.push_back(height);
    const std::array entries{view_entry(0, atlas.view.get()), sampler_binding(1, family.sampler.get())};
    prepared.page_groups.push_back(texture_group(device_, "text-mask-bgl", family.texture_layout.get(), entries));
    prepared.pages.push_back(std::move(atlas));
  };
  // Pages are filled in one walk: the staging memory holds one page, which is uploaded when the
  // first glyph of a later page turns up. Slots therefore have to come with page numbers that
  // never go down.
  std::uint32_t filling = 0;
  // Read whether or not there are glyphs, so the packer has to report at least one page.
  staging.assign(packing.rows_used[0] * page_row_bytes, 0);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const AtlasSlot& slot = packing.slots[i];
    if (!slot.placed) continue;
    // A loop and not a single step, so that a page on which no glyph was placed is still uploaded
    // and page numbers keep matching the positions in `pages` and `page_heights`.
    while (slot.page != filling) {
      upload_page(filling);
      ++filling;
      staging.assign(packing.rows_used[filling] * page_row_bytes, 0);
    }
    const GlyphMask& mask = *glyphs[i].mask;
    const std::size_t row_bytes = std::size_t{mask.width} * 4;
    // A mask with fewer bytes than its size promises is copied as far as its whole rows go; the
    // rest stays zero and therefore transparent.
    for (std::uint32_t row = 0; row < mask.height && (row + 1) * row_bytes <= mask.rgba.size(); ++row) {
      std::copy_n(mask.rgba.data() + row * row_bytes, row_bytes,
                  staging.data() + (slot.y + row) * page_row_bytes + std::size_t{slot.x} * 4);
    }
  }
  upload_page(filling);
  // Pages after the one last filled are uploaded as zeros, so that each page of the packing has
  // its texture.
  while (prepared.pages.size() < packing.rows_used.size()) {
    ++filling;
    staging.assign(packing.rows_used[filling] * page_row_bytes, 0);
    upload_page(filling);
  }

  // Quads per batch and page, with 16-bit indices: at most 16,383 quads in one draw.
  struct TextVertex {
    float position[2];
    float atlas[2];
    float color[4];
  };
  static_assert(sizeof(TextVertex) == 32);
  // 65535 / 4 is 16,383 quads, or 65,532 vertices, whose highest index of 65,531 still fits in 16
  // bits.
  constexpr std::size_t kMaxQuads = 65535 / 4;
  const float s = scale;
  // Every draw's quads go into one vertex and one index buffer: a draw's indices count from its first vertex.
  std::vector<TextVertex> vertices;
  std::vector<std::uint16_t> indices;
  std::size_t draw_first_vertex = 0;
  std::size_t draw_first_index = 0;
  // Closes the run of quads since the last flush as one draw and moves both start marks to the end
  // of the buffers. With no new quads it does nothing, so the first glyph may flush without
  // producing an empty draw.
  const auto flush = [&](std::size_t batch, std::uint32_t page) {
    if (indices.size() == draw_first_index) return;
    TextDraw draw;
    draw.z = batches[batch].z;
    draw.clip = batches[batch].clip;
    draw.page = page;
    draw.first_index = static_cast<std::uint32_t>(draw_first_index);
    draw.base_vertex = static_cast<std::int32_t>(draw_first_vertex);
    draw.index_count = static_cast<std::uint32_t>(indices.size() - draw_first_index);
    prepared.draws.push_back(std::move(draw));
    draw_first_vertex = vertices.size();
    draw_first_index = indices.size();
  };
  std::size_t current_batch = 0;
  std::uint32_t current_page = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const AtlasSlot& slot = packing.slots[i];
    if (!slot.placed) continue;
    // z and clip belong to the batch and the texture to the page, so one draw cannot span two of
    // either. The third condition starts a new draw before the indices would run over.
    if (glyphs[i].batch != current_batch || slot.page != current_page ||
        (indices.size() - draw_first_index) / 6 >= kMaxQuads) {
      flush(current_batch, current_page);
      current_batch = glyphs[i].batch;
      current_page = slot.page;
    }
    const GlyphMask& mask = *glyphs[i].mask;
    const GpuGlyph& glyph = *glyphs[i].placement;
    const float w = static_cast<float>(mask.width);
    const float h = static_cast<float>(mask.height);
    const auto page_height = static_cast<float>(page_heights[slot.page]);
    const auto page_width = static_cast<float>(atlas_width);
    // Texture coordinates are shares of the page: a slot at x = 64 with a mask 32 wide on a page
    // of 256 runs from 0.25 to 0.375. Heights differ between pages, so the page's own is looked
    // up.
    const float u0 = static_cast<float>(slot.x) / page_width;
    const float v0 = static_cast<float>(slot.y) / page_height;
    const float u1 = (static_cast<float>(slot.x) + w) / page_width;
    const float v1 = (static_cast<float>(slot.y) + h) / page_height;
    const PaintColor& c = glyph.color;
    // Counted from the draw's first vertex, not the buffer's; base_vertex adds the rest when
    // drawing. That is what keeps the value in 16 bits however much text the frame has.
    const auto q = static_cast<std::uint16_t>(vertices.size() - draw_first_vertex);
    vertices.push_back({{glyph.x, glyph.y}, {u0, v0}, {c.r, c.g, c.b, c.a}});
    // Masks are measured in device pixels and positions in logical ones: a mask 20 wide at a scale
    // of 2 spans 10, which the viewport turns back into 20.
    vertices.push_back({{glyph.x + w / s, glyph.y}, {u1, v0}, {c.r, c.g, c.b, c.a}});
    vertices.push_back({{glyph.x + w / s, glyph.y + h / s}, {u1, v1}, {c.r, c.g, c.b, c.a}});
    vertices.push_back({{glyph.x, glyph.y + h / s}, {u0, v1}, {c.r, c.g, c.b, c.a}});
    indices.insert(indices.end(), {q, static_cast<std::uint16_t>(q + 1), static_cast<std::uint16_t>(q + 2), q,
                                   static_cast<std::uint16_t>(q + 2), static_cast<std::uint16_t>(q + 3)});
  }
  flush(current_batch, current_page);
  if (!prepared.draws.empty()) {
    // Each draw's z in one uniform buffer, at the offsets uniform bindings may start at.
    constexpr std::size_t kZStride = 256;
    std::vector<std::uint8_t> zs(prepared.draws.size() * kZStride, 0);
    for (std::size_t i = 0; i < prepared.draws.size(); ++i) {
      // Each z takes four bytes at the start of its 256-byte step, so the third draw's lies at
      // offset 512. The bind groups below differ in that offset alone.
      std::memcpy(zs.data() + i * kZStride, &prepared.draws[i].z, sizeof(float));
    }
    prepared.z_buffer = create_buffer(device_, "z-index-group-buffer", zs.size(),
                                      WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, prepared.z_buffer.get(), 0, zs.data(), zs.size());
    for (std::size_t i = 0; i < prepared.draws.size(); ++i) {
      WGPUBindGroupEntry entry{};
      entry.binding = 0;
      entry.buffer = prepared.z_buffer.get();
      entry.offset = i * kZStride;
      entry.size = sizeof(float);
      WGPUBindGroupDescriptor descriptor{};
      descriptor.label = wgpu_string("z-index-bg-group");
      descriptor.layout = family.z_layout.get();
      descriptor.entryCount = 1;
      descriptor.entries = &entry;
      prepared.draws[i].z_group = GpuBindGroup(wgpuDeviceCreateBindGroup(device_, &descriptor));
    }
  }
  // Nothing is created when no glyph was placed, as a buffer of no size would serve no draw. The
  // draw list is empty in that case too, so draw_entries does not touch the missing buffers.
  if (!indices.empty()) {
    const std::string_view suffix = offscreen ? "-off" : "";
    const std::size_t vertex_bytes = vertices.size() * sizeof(TextVertex);
    prepared.vertices = create_buffer(device_, std::string("text-vertex-buffer").append(suffix), vertex_bytes,
                                      WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, prepared.vertices.get(), 0, vertices.data(), vertex_bytes);
    // Six indices a quad keep the byte count a multiple of four, as buffer writes need.
    const std::size_t index_bytes = indices.size() * sizeof(std::uint16_t);
    prepared.indices = create_buffer(device_, std::string("text-index-buffer").append(suffix), index_bytes,
                                     WGPUBufferUsage_Index | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, prepared.indices.get(), 0, indices.data(), index_bytes);
  }
  return prepared;
}

// Merges the four sources of depth-ordered draws into one list from the lowest z to the highest.
// An entry names its kind and its position in that kind's own list, so those lists must not change
// before the entries are drawn.
std::vector<PassManager::DrawEntry> PassManager::sorted_entries(const UploadedGeometry& geometry,
                                                                 const PreparedText& text,
                                                                 std::span<const TexturedDraw> textured,
                                                                 std::span<const PreparedTextured> prepared_textured,
                                                                 std::span<const EffectGroup> effects) const {
  // Effect groups first, then translucent solids, text, images and composites: a stable sort by z keeps that
  // order among equal z.
  std::vector<DrawEntry> entries;
  for (std::size_t i = 0; i < effects.size(); ++i) entries.push_back({effects[i].z, DrawKind::Effect, i});
  const auto& translucent = geometry.geometry.translucent_draws;
  for (std::size_t i = 0; i < translucent.size(); ++i) {
    entries.push_back({static_cast<float>(translucent[i].z), DrawKind::Solid, i});
  }
  for (std::size_t i = 0; i < text.draws.size(); ++i) entries.push_back({text.draws[i].z, DrawKind::Text, i});
  // Three walks over the same list, one per kind, so that at equal z images come before icon
  // rasters and those before composites, whatever order they were given in. Draws that are not
  // ready drop out here, and draw_entries may then use their slot unchecked.
  for (const TexturedKind kind : {TexturedKind::Image, TexturedKind::Svg, TexturedKind::Composite}) {
    for (std::size_t i = 0; i < textured.size(); ++i) {
      if (textured[i].kind == kind && prepared_textured[i].ready()) {
        entries.push_back({textured[i].z, DrawKind::Textured, i});
      }
    }
  }
  // Stability carries the order of insertion over to equal z: a translucent solid and a text both
  // at z = 3 are drawn solid first, with the text on top.
  std::ranges::stable_sort(entries, {}, &DrawEntry::z);
  return entries;
}

// Segments are drawn in the order given, unsorted, since the depth test keeps the nearest one. The
// pass must have its depth attached and its viewport uniform written.
void PassManager::draw_opaque(WGPURenderPassEncoder pass, const UploadedGeometry& geometry, bool offscreen,
                              const FrameTarget& target) {
  // The depth test orders opaque solids, so one draw per stretch under one clip.
  const GpuBindGroup group = uniform_group(device_, offscreen ? "vp-bg-offscreen" : "vp-bg-direct-local",
                                           solid_[offscreen ? 0 : 1].viewport_layout.get(), viewport_uniform_.get());
  const SolidFamily& family = solid_[offscreen ? 0 : 1];
  wgpuRenderPassEncoderSetBindGroup(pass, 0, group.get(), 0, nullptr);
  // Empty at first, so the first segment drawn sets a pipeline; after that one is set only when
  // the kind changes. Bind group 0 stays valid across the change because the two pipelines have
  // compatible layouts.
  std::optional<bool> bound_flat;
  for (const OpaqueSegment& segment : geometry.geometry.opaque_segments) {
    // Empty segments and batches that were not uploaded are passed over before the scissor is
    // touched.
    if (segment.index_count == 0 || segment.batch >= geometry.opaque.size()) continue;
    if (!apply_scissor(pass, segment.clip, target)) continue;
    const bool flat = one_colour_triangles(geometry.geometry.opaque.batches()[segment.batch], segment.first_index,
                                           segment.index_count);
    if (bound_flat != flat) {
      wgpuRenderPassEncoderSetPipeline(pass, (flat ? family.flat_pipeline : family.pipeline).get());
      bound_flat = flat;
    }
    bind_batch(pass, geometry.opaque[segment.batch]);
    wgpuRenderPassEncoderDrawIndexed(pass, segment.index_count, 1, segment.first_index, 0, 0);
    reset_scissor(pass, segment.clip, target);
  }
}

void PassManager::draw_shadows(WGPURenderPassEncoder pass, bool offscreen, WGPUBuffer shadows) {
  // Over the opaque solids, testing depth without writing it.
  const SolidFamily& family = shadow_[offscreen ? 0 : 1];
  const GpuBindGroup shadow_vp = uniform_group(device_, offscreen ? "shadow-vp-bg-offscreen" : "shadow-vp-bg-direct",
                                               family.viewport_layout.get(), viewport_uniform_.get());
  wgpuRenderPassEncoderSetPipeline(pass, family.pipeline.get());
  wgpuRenderPassEncoderSetBindGroup(pass, 0, shadow_vp.get(), 0, nullptr);
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, shadows, 0, WGPU_WHOLE_SIZE);
  // Six vertices a shadow, made by the shader from the instance data, with one instance per
  // pending shadow. `shadows` must hold exactly the present pending_shadows_, so the list may not
  // change between the upload and this call.
  wgpuRenderPassEncoderDraw(pass, 6, static_cast<std::uint32_t>(pending_shadows_.size()), 0, 0);
}

// Draws one stretch of the sorted list. Neighbouring entries may be of different kinds with
// different group layouts, so each sets its pipeline, groups and buffers in full and relies on
// nothing from the one before.
void PassManager::draw_entries(WGPURenderPassEncoder pass, std::span<const DrawEntry> entries,
                               const UploadedGeometry& geometry, const PreparedText& text,
                               std::span<const TexturedDraw> textured,
                               std::span<const PreparedTextured> prepared_textured, bool offscreen,
                               const FrameTarget& target) {
  // These groups are made once for the whole stretch; the encoder holds on to them after the
  // function returns.
  const GpuBindGroup translucent_vp =
      uniform_group(device_, offscreen ? "vp-bg-offscreen" : "vp-bg-direct-local",
                    solid_[offscreen ? 2 : 3].viewport_layout.get(), viewport_uniform_.get());
  const TexturedFamily& text_family = text_[offscreen ? 1 : 0];
  const GpuBindGroup text_vp =
      uniform_group(device_, "text-vp-bg", text_family.viewport_layout.get(), viewport_uniform_.get());
  const TexturedFamily& image_family = image_[offscreen ? 1 : 0];
  const GpuBindGroup image_vp =
      uniform_group(device_, "image-vp-bg", image_family.viewport_layout.get(), viewport_uniform_.get());
  for (const DrawEntry& entry : entries) {
    if (entry.kind == DrawKind::Solid) {
      const TranslucentDraw& draw = geometry.geometry.translucent_draws[entry.index];
      if (draw.index_count == 0 || draw.batch >= geometry.translucent.size()) continue;
      if (!apply_scissor(pass, draw.clip, target)) continue;
      const SolidFamily& family = solid_[offscreen ? 2 : 3];
      const bool flat = one_colour_triangles(geometry.geometry.translucent.batches()[draw.batch], draw.first_index,
                                             draw.index_count);
      // The same choice as for opaque solids, but made anew for each entry, as other kinds may
      // have set their pipeline in between.
      wgpuRenderPassEncoderSetPipeline(pass, (flat ? family.flat_pipeline : family.pipeline).get());
      wgpuRenderPassEncoderSetBindGroup(pass, 0, translucent_vp.get(), 0, nullptr);
      bind_batch(pass, geometry.translucent[draw.batch]);
      wgpuRenderPassEncoderDrawIndexed(pass, draw.index_count, 1, draw.first_index, 0, 0);
      reset_scissor(pass, draw.clip, target);
    } else if (entry.kind == DrawKind::Textured) {
      const ClipEntry& clip = textured[entry.index].clip;
      if (!apply_scissor(pass, clip, target)) continue;
      const PreparedTextured& draw = prepared_textured[entry.index];
      const CompositeSlot& slot = *draw.slot;
      // Three programs from the cheapest need upwards: plain when there is neither a rounded clip
      // nor a linear source, texel when the quad lies exactly on the pixels, and the full one for
      // the rest. Scale and scroll passed to texel_exact are those written into the viewport
      // uniform, so the test sees the final position.
      const bool plain = !textured[entry.index].rounded_clip && !textured[entry.index].source_linear;
      const bool texel = !plain && texel_exact(textured[entry.index], logical_scale(), scroll_offset_);
      wgpuRenderPassEncoderSetPipeline(pass, (plain   ? image_family.plain_pipeline
                                              : texel ? image_family.texel_pipeline
                                                      : image_family.pipeline)
                                                 .get());
      wgpuRenderPassEncoderSetBindGroup(pass, 0, image_vp.get(), 0, nullptr);
      wgpuRenderPassEncoderSetBindGroup(pass, 1, slot.z_group.get(), 0, nullptr);
      wgpuRenderPassEncoderSetBindGroup(pass, 2, slot.texture_group.get(), 0, nullptr);
      wgpuRenderPassEncoderSetBindGroup(pass, 3, slot.params_group.get(), 0, nullptr);
      wgpuRenderPassEncoderSetVertexBuffer(pass, 0, draw.batch, 0, WGPU_WHOLE_SIZE);
      wgpuRenderPassEncoderSetIndexBuffer(pass, slot.indices.get(), WGPUIndexFormat_Uint16, 0, WGPU_WHOLE_SIZE);
      // Composites share a vertex buffer and are found by their base vertex; images have a buffer
      // of their own, where it stays at its default.
      wgpuRenderPassEncoderDrawIndexed(pass, 6, 1, 0, draw.base_vertex, 0);
      reset_scissor(pass, clip, target);
    } else if (entry.kind == DrawKind::Text) {
      const TextDraw& draw = text.draws[entry.index];
      if (!apply_scissor(pass, draw.clip, target)) continue;
      wgpuRenderPassEncoderSetPipeline(pass, text_family.pipeline.get());
      wgpuRenderPassEncoderSetBindGroup(pass, 0, text_vp.get(), 0, nullptr);
      wgpuRenderPassEncoderSetBindGroup(pass, 1, draw.z_group.get(), 0, nullptr);
      // Page groups are stored in page order, so the draw's page number is the index. Vertices and
      // indices are common to all text draws, which take their range from the draw.
      wgpuRenderPassEncoderSetBindGroup(pass, 2, text.page_groups[draw.page].get(), 0, nullptr);
      wgpuRenderPassEncoderSetVertexBuffer(pass, 0, text.vertices.get(), 0, WGPU_WHOLE_SIZE);
      wgpuRenderPassEncoderSetIndexBuffer(pass, text.indices.get(), WGPUIndexFormat_Uint16, 0, WGPU_WHOLE_SIZE);
      wgpuRenderPassEncoderDrawIndexed(pass, draw.index_count, 1, draw.first_index, draw.base_vertex, 0);
      reset_scissor(pass, draw.clip, target);
    }
  }
}

// Runs a filter into a new texture of the given size, in the surface format the filter pipelines
// were made for. The output belongs to the caller, who may drop it once the passes that read it
// are recorded.
FilterOutput PassManager::filter_pass(WGPUCommandEncoder encoder, const char* output_label, const char* pass_label,
                                      WGPURenderPipeline pipeline, WGPUBindGroup group, std::uint32_t width,
                                      std::uint32_t height) {
  FilterOutput out;
  out.texture = create_texture(device_, output_label,
                               {surface_format_, width, height,
                                WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment});
  out.view = default_view(out.texture.get());
  draw_full_target(encoder, pass_label, out.view.get(), pipeline, group);
  return out;
}

namespace {

// A small uniform buffer of its own for one pass: queue writes land before the frame's commands run, so passes
// that share a buffer would all read its last contents.
GpuBuffer pass_uniform(WGPUDevice device, WGPUQueue queue, const char* label, const void* data, std::size_t size) {
  // Returned by value and held by the caller until its bind group exists; after that the group
  // keeps the buffer alive.
  GpuBuffer buffer = create_buffer(device, label, size, WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
  wgpuQueueWriteBuffer(queue, buffer.get(), 0, data, size);
  return buffer;
}

}  // namespace

// A blur in two passes, along the rows and then along the columns, which costs far fewer samples
// than one pass over a square. `amount` is in logical pixels and scaled here: 4 at a scale of 2
// gives a sigma of 8 device pixels.
FilterOutput PassManager::blur_filter(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView source,
                                      std::uint32_t width, std::uint32_t height, float amount) {
  const float w = static_cast<float>(std::max<std::uint32_t>(width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(height, 1));
  const float sigma = amount * logical_scale();
  const auto pass = [&](WGPUTextureView input, float dx, float dy, const char* output, const char* label) {
    // Direction, texel size and sigma; the last three floats fill the block up to the 32 bytes of
    // the layout. Each pass has a buffer of its own, since the directions differ.
    const float params[8] = {dx, dy, 1 / w, 1 / h, sigma, 0, 0, 0};
    const GpuBuffer buffer = pass_uniform(device_, queue, "blur-pass-params", params, sizeof params);
    const std::array entries{view_entry(0, input), sampler_binding(1, shadow_blur_.sampler.get()),
                             buffer_entry(2, buffer.get())};
    const GpuBindGroup group = texture_group(device_, "blur-pass-bg", shadow_blur_.texture_layout.get(), entries);
    return filter_pass(encoder, output, label, shadow_blur_.pipeline.get(), group.get(), width, height);
  };
  const FilterOutput ping = pass(source, 1, 0, "filter-blur-ping", "filter-blur-horizontal");
  return pass(ping.view.get(), 0, 1, "filter-blur-output", "filter-blur-vertical");
}

// The matrix values go to the shader as they are stored, so their order and size have to match the
// uniform block of the colour filter program.
FilterOutput PassManager::colour_filter(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView source,
                                        std::uint32_t width, std::uint32_t height, const ColorMatrixFilter& filter) {
  const GpuBuffer buffer =
      pass_uniform(device_, queue, "color-filter-params", filter.values.data(), sizeof filter.values);
  const std::array entries{view_entry(0, source), sampler_binding(1, color_filter_.sampler.get()),
                           buffer_entry(2, buffer.get())};
  const GpuBindGroup group =
      texture_group(device_, "color-filter-group", color_filter_.texture_layout.get(), entries);
  return filter_pass(encoder, "color-filter-output", "color-filter-pass", color_filter_.pipeline.get(), group.get(),
                     width, height);
}

FilterOutput PassManager::drop_shadow_filter(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView source,
                                             std::uint32_t width, std::uint32_t height,
                                             const DropShadowFilter& filter) {
  std::optional<FilterOutput> blurred;
  // With no blur the step is left out and the source serves as its own shadow shape. `blurred` has
  // to live until the bind group below is made.
  if (filter.blur > 0) blurred = blur_filter(encoder, queue, source, width, height, filter.blur);
  const float s = logical_scale();
  const float w = static_cast<float>(std::max<std::uint32_t>(width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(height, 1));
  // The packed colour has its first channel in the lowest byte: 0x80000000 gives zero for the
  // first three and 128 / 255, about 0.5, for the fourth.
  const auto channel = [&](int shift) { return static_cast<float>((filter.color >> shift) & 0xFF) / 255.0f; };
  // The offset is in logical pixels and sent as a share of the texture: 10 at a scale of 2 on a
  // width of 800 is 0.025.
  const float params[8] = {filter.offset.x * s / w, filter.offset.y * s / h, 0, 0,
                           channel(0), channel(8), channel(16), channel(24)};
  const GpuBuffer buffer = pass_uniform(device_, queue, "drop-shadow-filter-params", params, sizeof params);
  const std::array entries{view_entry(0, source), view_entry(1, blurred ? blurred->view.get() : source),
                           sampler_binding(2, drop_shadow_filter_.sampler.get()), buffer_entry(3, buffer.get())};
  const GpuBindGroup group =
      texture_group(device_, "drop-shadow-filter-group", drop_shadow_filter_.texture_layout.get(), entries);
  return filter_pass(encoder, "drop-shadow-filter-output", "drop-shadow-filter-pass",
                     drop_shadow_filter_.pipeline.get(), group.get(), width, height);
}

// Packs a mask's placement for the shader. Origin and size describe the filtered surface in
// logical pixels, so that the shader can get from its texels back to layout positions. With
// output_coverage set the result is the mask's coverage instead of the masked image.
MaskParams mask_params(const MaskFilter& mask, Vec2 origin, Vec2 size, bool output_coverage) {
  MaskParams params;
  params.surface_origin[0] = origin.x;
  params.surface_origin[1] = origin.y;
  params.surface_size[0] = size.x;
  params.surface_size[1] = size.y;
  params.extra_flags[0] = output_coverage ? 1 : 0;
  params.flags[0] = mask.luminance ? 1 : 0;
  const auto rect = [](float* out, const PaintRect& r) {
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.width;
    out[3] = r.height;
  };
  // Without a placement the mask is laid over its area once: painting area, tile and step are the
  // same rectangle, repeat and flip stay off, and the inverse transform keeps its default.
  if (!mask.placement) {
    rect(params.paint_rect, mask.area);
    rect(params.tile_rect, mask.area);
    params.tile_step[0] = mask.area.width;
    params.tile_step[1] = mask.area.height;
    return params;
  }
  const MaskPlacement& placement = *mask.placement;
  const Transform2D& m = placement.inverse_transform;
  // The two rows of the inverse transform, each padded to four floats: x becomes a * x + c * y +
  // e, and y becomes b * x + d * y + f.
  const float inverse_x[4] = {m.a, m.c, m.e, 0};
  const float inverse_y[4] = {m.b, m.d, m.f, 0};
  std::copy_n(inverse_x, 4, params.inverse_x);
  std::copy_n(inverse_y, 4, params.inverse_y);
  rect(params.paint_rect, placement.painting_rect);
  rect(params.tile_rect, placement.tile_rect);
  params.tile_step[0] = placement.tile_step.x;
  params.tile_step[1] = placement.tile_step.y;
  params.flags[1] = placement.repeat_x ? 1 : 0;
  params.flags[2] = placement.repeat_y ? 1 : 0;
  params.flags[3] = placement.flip_y ? 1 : 0;
  return params;
}

morva::base::Result<FilterOutput> PassManager::mask_filter(WGPUCommandEncoder encoder, WGPUQueue queue,
                                                           WGPUTextureView source, std::uint32_t width,
                                                           std::uint32_t height, const MaskFilter& mask,
                                                           Vec2 origin) {
  // The lookup comes before any work, so an unregistered texture returns an error with nothing
  // recorded.
  const WGPUTextureView mask_view = external_view(mask.texture_id);
  if (mask_view == nullptr) return morva::base::fail("mask texture is not registered");
  const float s = logical_scale();
  const MaskParams params =
      mask_params(mask, origin, {static_cast<float>(width) / s, static_cast<float>(height) / s}, false);
  return masked(encoder, queue, source, mask_view, params, "mask-filter-output", "mask-filter-pass", width, height);
}

// The common last step of single masks, layer coverages and whole groups. What it writes depends
// on the parameters alone; source and mask may be the same view, since both are only read.
FilterOutput PassManager::masked(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView source,
                                 WGPUTextureView mask, const MaskParams& params, const char* output_label,
                                 const char* pass_label, std::uint32_t width, std::uint32_t height) {
  const GpuBuffer buffer = pass_uniform(device_, queue, "mask-filter-params", &params, sizeof params);
  const std::array entries{view_entry(0, source), view_entry(1, mask), sampler_binding(2, mask_filter_.sampler.get()),
                           buffer_entry(3, buffer.get())};
  const GpuBindGroup group = texture_group(device_, "mask-filter-group", mask_filter_.texture_layout.get(), entries);
  return filter_pass(encoder, output_label, pass_label, mask_filter_.pipeline.get(), group.get(), width, height);
}

FilterOutput PassManager::composite_masks(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView accumulated,
                                          WGPUTextureView next, std::uint32_t operation, const char* output_label,
                                          std::uint32_t width, std::uint32_t height) {
  // 28 words of four bytes. The shader uses the first, but the bind group layout, shared with the
  // mask filter, asks for the whole size.
  std::array<std::uint32_t, 28> block{};  // the mask layout's 112 bytes; the operation first
  block[0] = operation;
  const GpuBuffer buffer = pass_uniform(device_, queue, "mask-composite-operation", block.data(), sizeof block);
  const std::array entries{view_entry(0, accumulated), view_entry(1, next),
                           sampler_binding(2, mask_filter_.sampler.get()), buffer_entry(3, buffer.get())};
  const GpuBindGroup group =
      texture_group(device_, "mask-composite-group", mask_filter_.texture_layout.get(), entries);
  return filter_pass(encoder, output_label, "mask-compositor-pass", mask_composite_pipeline_.get(), group.get(),
                     width, height);
}

// Renders each layer's coverage, narrows it by the glyph coverage where the layer is clipped to
// text, folds the coverages into one from the bottom up, and applies that to the source. Textures
// in between are dropped on the way; the commands already recorded keep them.
morva::base::Result<FilterOutput> PassManager::mask_group(WGPUCommandEncoder encoder, WGPUQueue queue,
                                                          WGPUTextureView source, std::uint32_t width,
                                                          std::uint32_t height, const MaskStackFilter& stack,
                                                          WGPUTextureView glyph_coverage, Vec2 origin) {
  if (stack.layers.empty()) return morva::base::fail("mask group has no layers");
  const float s = logical_scale();
  const Vec2 size{static_cast<float>(width) / s, static_cast<float>(height) / s};
  // Every lookup before any pass, so a failing layer draws nothing.
  std::vector<WGPUTextureView> views;
  for (const MaskLayer& layer : stack.layers) {
    if (layer.text_clipped != 0 && glyph_coverage == nullptr) {
      return morva::base::fail("text-clipped mask has no glyph coverage");
    }
    const WGPUTextureView view = external_view(layer.mask.texture_id);
    if (view == nullptr) return morva::base::fail("mask texture is not registered");
    views.push_back(view);
  }
  std::vector<FilterOutput> coverages;
  for (std::size_t i = 0; i < stack.layers.size(); ++i) {
    const MaskLayer& layer = stack.layers[i];
    // The mask texture is passed as source too, because with output_coverage set only the coverage
    // is wanted and the source merely fills its binding.
    FilterOutput coverage = masked(encoder, queue, views[i], views[i], mask_params(layer.mask, origin, size, true),
                                   "mask-layer-coverage", "mask-filter-pass", width, height);
    if (layer.text_clipped != 0) {
      coverage = composite_masks(encoder, queue, coverage.view.get(), glyph_coverage, 2, "text-clipped-mask-layer",
                                 width, height);
    }
    coverages.push_back(std::move(coverage));
  }
  // From the bottom layer up: each layer composited over the running result by its own operation.
  FilterOutput combined = std::move(coverages.back());
  // Starts one below the bottom layer, which is already in `combined`: with three layers it visits
  // 1 and then 0. The bottom layer's own operation is never used, as there is nothing beneath it,
  // and a single layer skips the loop.
  for (std::size_t i = coverages.size() - 1; i-- > 0;) {
    combined = composite_masks(encoder, queue, coverages[i].view.get(), combined.view.get(),
                               stack.layers[i].composite, "mask-composite-output", width, height);
  }
  // The folded coverage already has the surface's size, so it is applied as a mask whose area is
  // the whole surface.
  MaskFilter whole;
  whole.area = {origin.x, origin.y, size.x, size.y};
  return masked(encoder, queue, source, combined.view.get(), mask_params(whole, origin, size, false),
                "mask-group-output", "mask-compositor-pass", width, height);
}

// Runs the effects in order, each reading the output of the one before and the first reading the
// backdrop. A success without a value means that no effect produced anything, such as a lone blur
// of zero, and the caller then draws the backdrop itself.
morva::base::Result<std::optional<FilterOutput>> PassManager::apply_effects(WGPUCommandEncoder encoder,
                                                                          WGPUQueue queue,
                                                                          const EffectGroup& group,
                                                                          WGPUTextureView backdrop,
                                                                          std::uint32_t width,
                                                                          std::uint32_t height) {
  std::optional<FilterOutput> result;
  for (const LayerFilter& effect : group.effects) {
    // Taken anew for each effect, as `result` is replaced by the previous one. A replaced texture
    // can go at once, because the recorded passes hold it.
    const WGPUTextureView input = result ? result->view.get() : backdrop;
    if (const auto* blur = std::get_if<BlurFilter>(&effect)) {
      // A blur of zero or less leaves the chain as it was instead of paying for two passes.
      if (blur->amount > 0) result = blur_filter(encoder, queue, input, width, height, blur->amount);
    } else if (const auto* matrix = std::get_if<ColorMatrixFilter>(&effect)) {
      result = colour_filter(encoder, queue, input, width, height, *matrix);
    } else if (const auto* shadow = std::get_if<DropShadowFilter>(&effect)) {
      result = drop_shadow_filter(encoder, queue, input, width, height, *shadow);
    } else {
      auto out = std::holds_alternative<MaskFilter>(effect)
                     ? mask_filter(encoder, queue, input, width, height, std::get<MaskFilter>(effect))
                     : mask_group(encoder, queue, input, width, height, std::get<MaskStackFilter>(effect));
      // A mask that cannot be applied ends the chain, and the group draws nothing.
      if (!out) return std::unexpected(std::move(out.error()));
      result = std::move(*out);
    }
  }
  return result;
}

// Draws the group's rectangle into the open pass, filled from `source`, a texture as large as the
// target. The corners are transformed here on the CPU, so a rotated group comes out as a rotated
// quad, with the group's z at all four corners for the depth test.
void PassManager::draw_backdrop(WGPURenderPassEncoder pass, WGPUQueue queue, const EffectGroup& group,
                                WGPUTextureView source, const FrameTarget& target) {
  const float w = static_cast<float>(std::max<std::uint32_t>(target.width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(target.height, 1));
  const float params[8] = {1 / w, 1 / h, w, h, 0, logical_scale(), 0, 0};
  const GpuBuffer buffer = pass_uniform(device_, queue, "backdrop-blur-params", params, sizeof params);
  const PaintRect& r = group.rect;
  const std::array<Vec2, 4> corners{group.transform.apply({r.x, r.y}),
                                    group.transform.apply({r.x + r.width, r.y}),
                                    group.transform.apply({r.x + r.width, r.y + r.height}),
                                    group.transform.apply({r.x, r.y + r.height})};
  float vertices[12];
  for (std::size_t i = 0; i < 4; ++i) {
    vertices[i * 3] = corners[i].x;
    vertices[i * 3 + 1] = corners[i].y;
    vertices[i * 3 + 2] = group.z;
  }
  static constexpr std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  const GpuBuffer vbuf = create_buffer(device_, "backdrop-blur-vbuf", sizeof vertices,
                                       WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
  wgpuQueueWriteBuffer(queue, vbuf.get(), 0, vertices, sizeof vertices);
  const GpuBuffer ibuf = create_buffer(device_, "backdrop-blur-ibuf", sizeof kIndices,
                                       WGPUBufferUsage_Index | WGPUBufferUsage_CopyDst);
  wgpuQueueWriteBuffer(queue, ibuf.get(), 0, kIndices, sizeof kIndices);
  const GpuBindGroup vp =
      uniform_group(device_, "backdrop-blur-vp-bg", backdrop_blur_.viewport_layout.get(), viewport_uniform_.get());
  const std::array entries{view_entry(0, source), sampler_binding(1, backdrop_blur_.sampler.get()),
                           buffer_entry(2, buffer.get())};
  const GpuBindGroup bg = texture_group(device_, "backdrop-blur-bg", backdrop_blur_.texture_layout.get(), entries);
  // Checked before any state of the pass is changed, so a group clipped away leaves the pass as it
  // found it.
  if (!apply_scissor(pass, group.clip, target)) return;
  wgpuRenderPassEncoderSetPipeline(pass, backdrop_blur_.pipeline.get());
  wgpuRenderPassEncoderSetBindGroup(pass, 0, vp.get(), 0, nullptr);
  wgpuRenderPassEncoderSetBindGroup(pass, 1, bg.get(), 0, nullptr);
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, vbuf.get(), 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderSetIndexBuffer(pass, ibuf.get(), WGPUIndexFormat_Uint16, 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderDrawIndexed(pass, 6, 1, 0, 0, 0);
  reset_scissor(pass, group.clip, target);
}

// Clears whatever the current scissor allows, so scissor_to_damage has to come first; without a
// scissor it would clear the whole target. The colour is read when the commands run, so the buffer
// must not get another one before they are submitted.
void PassManager::clear_damage(WGPURenderPassEncoder pass, WGPUQueue queue, WGPURenderPipeline pipeline,
                               WGPUBuffer colour_buffer, const WGPUColor& clear) {
  const std::array<float, 4> colour{static_cast<float>(clear.r), static_cast<float>(clear.g),
                                    static_cast<float>(clear.b), static_cast<float>(clear.a)};
  wgpuQueueWriteBuffer(queue, colour_buffer, 0, colour.data(), sizeof colour);
  const GpuBindGroup group = uniform_group(device_, "damage-clear-bg", damage_clear_layout_.get(), colour_buffer);
  wgpuRenderPassEncoderSetPipeline(pass, pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass, 0, group.get(), 0, nullptr);
  wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
}

// Records a whole frame. Uploads and uniforms come first, since buffers cannot be prepared inside
// an open pass in this design; then either one pass straight into the target or the offscreen
// route with a composite at the end. Pooled text pages and copies go back to the pool before it
// returns, and the caller submits the encoder.
void PassManager::render_unified(WGPUCommandEncoder encoder, ResourcePool& pool, const FrameTarget& target,
                                 const UploadedGeometry& geometry, const FrameOptions& options, WGPUQueue queue,
                                 std::span<const GpuTextRun> text, std::span<const TexturedDraw> textured,
                                 std::span<const EffectGroup> effects) {
  const float scale = logical_scale();
  const float w = static_cast<float>(std::max<std::uint32_t>(target.width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(target.height, 1));
  // The same mapping as write_screen_viewport but with the scroll offset, which the shaders of the
  // frame's content apply and texel_exact repeats on the CPU.
  const ViewportUniform viewport{{2 / w * scale, -2 / h * scale}, {-1, 1}, {scroll_offset_[0], scroll_offset_[1]},
                                 {0, 0}};
  wgpuQueueWriteBuffer(queue, viewport_uniform_.get(), 0, &viewport, sizeof viewport);
  const float zero = 0;
  wgpuQueueWriteBuffer(queue, z_index_uniform_.get(), 0, &zero, sizeof zero);
  // Has to come before depth_target_ is read for the depth attachment below.
  ensure_depth_target(pool, target.width, target.height);
  const bool offscreen = !options.direct;
  PreparedText prepared = prepare_text(pool, queue, text, geometry, scale, offscreen);
  const PreparedTexturedSet textured_set = prepare_textured(queue, textured, offscreen);
  const std::vector<PreparedTextured>& prepared_textured = textured_set.draws;
  // Effect groups read what lies behind them, which only the offscreen mode keeps in a texture of its own.
  const std::vector<DrawEntry> entries = sorted_entries(geometry, prepared, textured, prepared_textured,
                                                        offscreen ? effects : std::span<const EffectGroup>{});
  GpuBuffer shadows;
  if (!pending_shadows_.empty()) {
    shadows = create_buffer(device_, "shadow-instances", pending_shadows_.size() * sizeof(ShadowInstance),
                            WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, shadows.get(), 0, pending_shadows_.data(),
                         pending_shadows_.size() * sizeof(ShadowInstance));
  }

  WGPURenderPassDepthStencilAttachment depth{};
  depth.view = depth_target_->view.get();
  depth.depthClearValue = 1.0f;
  depth.depthStoreOp = WGPUStoreOp_Store;
  WGPURenderPassColorAttachment color{};
  color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  color.storeOp = WGPUStoreOp_Store;
  color.clearValue = options.clear;
  WGPURenderPassDescriptor pass_descriptor{};
  pass_descriptor.colorAttachmentCount = 1;
  pass_descriptor.colorAttachments = &color;
  pass_descriptor.depthStencilAttachment = &depth;

  // Both ways out of the function have to call this after recording, or the atlas pages never
  // return to the pool.
  const auto release_text = [&] {
    for (PooledTarget& page : prepared.pages) pool.release_target(std::move(page));
  };
  if (options.direct) {
    // A damaged target keeps its colour outside the damage and has the damage cleared, depth with it: a target's
    // whole depth is not cleared for a small damage.
    const bool damaged = target.damage.has_value() && !options.load && direct_damage_clear_pipeline_;
    color.view = target.view;
    // Loading wins when options.load asks for it, and then nothing is cleared. A damaged target is
    // loaded too, but has its damage overwritten by clear_damage; in the remaining case the pass
    // clears everything.
    color.loadOp = options.load || damaged ? WGPULoadOp_Load : WGPULoadOp_Clear;
    depth.depthLoadOp = options.load || damaged ? WGPULoadOp_Load : WGPULoadOp_Clear;
    pass_descriptor.label = wgpu_string("unified-render-pass");
    const GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor));
    scissor_to_damage(pass.get(), target);
    if (damaged) {
      clear_damage(pass.get(), queue, direct_damage_clear_pipeline_.get(), direct_damage_clear_colour_.get(),
                   options.clear);
    }
    draw_opaque(pass.get(), geometry, false, target);
    if (shadows) draw_shadows(pass.get(), false, shadows.get());
    draw_entries(pass.get(), entries, geometry, prepared, textured, prepared_textured, false, target);
    wgpuRenderPassEncoderEnd(pass.get());
    release_text();
    return;
  }

  // Offscreen: draw into a target of the offscreen format, then composite it into the final target.
  const TextureRequest offscreen_request{offscreen_format_, target.width, target.height,
                                         WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst |
                                             WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment};
  // A window frame (a target given a damage: all of it for a whole frame) keeps its offscreen target for the next
  // frame, which draws its damage over what the target holds; any other draw takes one from the pool for itself.
  FrameTarget drawn = target;
  // Either this or frame_offscreen_ holds the target drawn into: a frame without damage takes one
  // for the call and gives it back at the end, one with damage uses the kept one.
  std::optional<PooledTarget> own_target;
  if (target.damage) {
    // A kept target of another size or format is exchanged. The new one holds nothing of the
    // previous frame, so the damage is dropped and the frame cleared and composited as a whole.
    if (!frame_offscreen_ || !(frame_offscreen_->request == offscreen_request)) {
      if (frame_offscreen_) pool.release_target(std::move(*frame_offscreen_));
      frame_offscreen_ = pool.acquire_target(offscreen_request);
      drawn.damage.reset();
    }
  } else {
    own_target = pool.acquire_target(offscreen_request);
  }
  // A damage of the full size gains nothing from loading old contents, and the ordinary clear does
  // the same job. From here on `drawn.damage` and not `target.damage` tells whether the frame is
  // partial.
  if (drawn.damage && (*drawn.damage == ScissorRect{0, 0, target.width, target.height} || !damage_clear_pipeline_)) {
    drawn.damage.reset();
  }
  PooledTarget& offscreen_target = own_target ? *own_target : *frame_offscreen_;
  const FrameTarget layer{offscreen_target.view.get(), target.width, target.height, drawn.damage};
  color.view = offscreen_target.view.get();
  // A damaged frame keeps the colour outside its damage; depth lives within one frame, and a damaged frame's is
  // cleared within the damage by the same draw as its colour.
  const auto begin = [&](const char* label, bool clear) {
    // Called with true for the first pass of the frame and false for the others. Later passes load
    // colour and depth, which is how text and images are still tested against the opaque solids of
    // the first.
    color.loadOp = clear && !drawn.damage ? WGPULoadOp_Clear : WGPULoadOp_Load;
    depth.depthLoadOp = clear && !drawn.damage ? WGPULoadOp_Clear : WGPULoadOp_Load;
    pass_descriptor.label = wgpu_string(label);
    GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor));
    scissor_to_damage(pass.get(), drawn);
    if (clear && drawn.damage) {
      // When opaque fills are known to cover the damage, the variant that writes depth alone is
      // enough; it takes the same bind group and colour buffer.
      clear_damage(pass.get(), queue,
                   options.damage_covered ? damage_depth_clear_pipeline_.get() : damage_clear_pipeline_.get(),
                   damage_clear_colour_.get(), options.clear);
    }
    return pass;
  };
  // A copy of the offscreen target so far, for the passes that read what lies behind them.
  const auto snapshot = [&] {
    // Copies cannot be recorded inside a render pass, so the pass before must have ended. The
    // whole target is copied, whatever the damage is. The caller gives the copy back to the pool.
    PooledTarget copy = pool.acquire_target({offscreen_format_, target.width, target.height,
                                             WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
    WGPUTexelCopyTextureInfo source{};
    source.texture = offscreen_target.texture.get();
    source.aspect = WGPUTextureAspect_All;
    WGPUTexelCopyTextureInfo destination = source;
    destination.texture = copy.texture.get();
    const WGPUExtent3D size{target.width, target.height, 1};
    wgpuCommandEncoderCopyTextureToTexture(encoder, &source, &destination, &size);
    return copy;
  };
  {
    // The block ends the pass and lets go of it before anything takes a snapshot or begins
    // another.
    const GpuRenderPass pass = begin("unified-offscreen-pass", true);
    draw_opaque(pass.get(), geometry, true, drawn);
    // A target holding encoded colours can blend its shadows in this same pass; otherwise they
    // wait for the composite below, so they are drawn in exactly one of the two places.
    if (shadows && flags_.offscreen) draw_shadows(pass.get(), true, shadows.get());
    wgpuRenderPassEncoderEnd(pass.get());
  }
  if (shadows && !flags_.offscreen) {
    // A target blending linear values takes its shadows through an sRGB composite over a copy of itself.
    PooledTarget copy = snapshot();
    // Group 0 is the viewport and group 1 the copy. The shader blends against the copy, so shadows
    // that overlap within this one draw do not see each other.
    const GpuBindGroup vp = uniform_group(device_, "shadow-composite-vp-bg-offscreen",
                                          shadow_composite_.viewport_layout.get(), viewport_uniform_.get());
    const WGPUBindGroupEntry entry = view_entry(0, copy.view.get());
    const GpuBindGroup destination =
        texture_group(device_, "shadow-composite-dst-bg", shadow_composite_.z_layout.get(), {&entry, 1});
    const GpuRenderPass pass = begin("unified-offscreen-shadow-composite-pass", false);
    wgpuRenderPassEncoderSetPipeline(pass.get(), shadow_composite_.pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, vp.get(), 0, nullptr);
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, destination.get(), 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, shadows.get(), 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderDraw(pass.get(), 6, static_cast<std::uint32_t>(pending_shadows_.size()), 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
    pool.release_target(std::move(copy));
  }
  // The sorted draws, in passes broken at each effect group.
  std::size_t next = 0;
  while (next < entries.size()) {
    // For a list of text, solid, effect, image, the first round draws text and solid in one pass
    // and then the effect; the second draws the image. An effect at the front, or two in a row,
    // simply leaves that round's pass out.
    std::size_t end = next;
    while (end < entries.size() && entries[end].kind != DrawKind::Effect) ++end;
    if (end > next) {
      const GpuRenderPass pass = begin("unified-offscreen-transparent-pass", false);
      draw_entries(pass.get(), std::span(entries).subspan(next, end - next), geometry, prepared, textured,
                   prepared_textured, true, drawn);
      wgpuRenderPassEncoderEnd(pass.get());
    }
    if (end < entries.size()) {
      const EffectGroup& group = effects[entries[end].index];
      // Groups with no area or no effects cost neither a copy nor a pass; the loop moves past them
      // all the same.
      if (group.rect.width > 0 && group.rect.height > 0 && !group.effects.empty()) {
        PooledTarget backdrop = snapshot();
        const auto result = apply_effects(encoder, queue, group, backdrop.view.get(), target.width, target.height);
        // A chain that failed leaves the picture as it was. One that succeeded without output
        // draws the untouched backdrop copy, which the group's rectangle and z still place.
        if (result) {
          const GpuRenderPass pass = begin("backdrop-blur-pass", false);
          // `layer` carries the damage, so clips inside draw_backdrop stay within it.
          draw_backdrop(pass.get(), queue, group, *result ? (*result)->view.get() : backdrop.view.get(), layer);
          wgpuRenderPassEncoderEnd(pass.get());
        }
        pool.release_target(std::move(backdrop));
      }
      ++end;
    }
    next = end;
  }
  {
    // The compositor samples the offscreen target by texture coordinate and writes straight onto
    // the final target, converting colours as compositor_source has set it up.
    const std::array group_entries{view_entry(0, offscreen_target.view.get()),
                                   sampler_binding(1, compositor_sampler_.get())};
    const GpuBindGroup group = texture_group(device_, "compositor-bg", compositor_layout_.get(), group_entries);
    color.view = target.view;
    // The final target holds the last frame's composite outside the damage.
    color.loadOp = drawn.damage ? WGPULoadOp_Load : WGPULoadOp_Clear;
    pass_descriptor.label = wgpu_string("composite-pass");
    // The compositor's pipeline has no depth state and can run only in a pass without a depth
    // attachment, so the one left from the drawing passes is removed.
    pass_descriptor.depthStencilAttachment = nullptr;
    const GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor));
    scissor_to_damage(pass.get(), drawn);
    wgpuRenderPassEncoderSetPipeline(pass.get(), compositor_pipeline_.get());
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
    wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
  }
  // The target of a window frame stays in frame_offscreen_ for the next damage; only one taken for
  // this call goes back.
  if (own_target) pool.release_target(std::move(*own_target));
  release_text();
}

}  // namespace zog::draw
