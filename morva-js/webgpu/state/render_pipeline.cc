// The render pipeline request read into the native descriptor: its name tables, its defaults, and the creation
// under the page's budget.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/commands.h"
#include "morva-js/webgpu/state/pipeline.h"

namespace morva::js {

using base::json::Json;

namespace {

// X(name, native value); the 64-bit formats have no value in the library this build links, so the device refuses
// them.
#define MORVA_VERTEX_FORMATS(X)                                                                                  \
  X("uint8", WGPUVertexFormat_Uint8) X("uint8x2", WGPUVertexFormat_Uint8x2) X("uint8x4", WGPUVertexFormat_Uint8x4) \
  X("sint8", WGPUVertexFormat_Sint8) X("sint8x2", WGPUVertexFormat_Sint8x2) X("sint8x4", WGPUVertexFormat_Sint8x4) \
  X("unorm8", WGPUVertexFormat_Unorm8) X("unorm8x2", WGPUVertexFormat_Unorm8x2)                                   \
  X("unorm8x4", WGPUVertexFormat_Unorm8x4) X("snorm8", WGPUVertexFormat_Snorm8)                                   \
  X("snorm8x2", WGPUVertexFormat_Snorm8x2) X("snorm8x4", WGPUVertexFormat_Snorm8x4)                               \
  X("uint16", WGPUVertexFormat_Uint16) X("uint16x2", WGPUVertexFormat_Uint16x2)                                   \
  X("uint16x4", WGPUVertexFormat_Uint16x4) X("sint16", WGPUVertexFormat_Sint16)                                   \
  X("sint16x2", WGPUVertexFormat_Sint16x2) X("sint16x4", WGPUVertexFormat_Sint16x4)                               \
  X("unorm16", WGPUVertexFormat_Unorm16) X("unorm16x2", WGPUVertexFormat_Unorm16x2)                               \
  X("unorm16x4", WGPUVertexFormat_Unorm16x4) X("snorm16", WGPUVertexFormat_Snorm16)                               \
  X("snorm16x2", WGPUVertexFormat_Snorm16x2) X("snorm16x4", WGPUVertexFormat_Snorm16x4)                           \
  X("float16", WGPUVertexFormat_Float16) X("float16x2", WGPUVertexFormat_Float16x2)                               \
  X("float16x4", WGPUVertexFormat_Float16x4) X("float32", WGPUVertexFormat_Float32)                               \
  X("float32x2", WGPUVertexFormat_Float32x2) X("float32x3", WGPUVertexFormat_Float32x3)                           \
  X("float32x4", WGPUVertexFormat_Float32x4) X("uint32", WGPUVertexFormat_Uint32)                                 \
  X("uint32x2", WGPUVertexFormat_Uint32x2) X("uint32x3", WGPUVertexFormat_Uint32x3)                               \
  X("uint32x4", WGPUVertexFormat_Uint32x4) X("sint32", WGPUVertexFormat_Sint32)                                   \
  X("sint32x2", WGPUVertexFormat_Sint32x2) X("sint32x3", WGPUVertexFormat_Sint32x3)                               \
  X("sint32x4", WGPUVertexFormat_Sint32x4) X("float64", WGPUVertexFormat{})                                       \
  X("float64x2", WGPUVertexFormat{}) X("float64x3", WGPUVertexFormat{}) X("float64x4", WGPUVertexFormat{})        \
  X("unorm10-10-10-2", WGPUVertexFormat_Unorm10_10_10_2) X("unorm8x4-bgra", WGPUVertexFormat_Unorm8x4BGRA)

// Each X row becomes one table entry, and enum_field compares the request text with the names
// exactly, with no case folding: "SRC" does not match "src" and is refused. A factor can be
// requested only if it has a row here.
#define MORVA_BLEND_FACTORS(X)                                                                                   \
  X("zero", WGPUBlendFactor_Zero) X("one", WGPUBlendFactor_One) X("src", WGPUBlendFactor_Src)                    \
  X("one-minus-src", WGPUBlendFactor_OneMinusSrc) X("src-alpha", WGPUBlendFactor_SrcAlpha)                        \
  X("one-minus-src-alpha", WGPUBlendFactor_OneMinusSrcAlpha) X("dst", WGPUBlendFactor_Dst)                        \
  X("one-minus-dst", WGPUBlendFactor_OneMinusDst) X("dst-alpha", WGPUBlendFactor_DstAlpha)                        \
  X("one-minus-dst-alpha", WGPUBlendFactor_OneMinusDstAlpha)                                                     \
  X("src-alpha-saturated", WGPUBlendFactor_SrcAlphaSaturated) X("constant", WGPUBlendFactor_Constant)             \
  X("one-minus-constant", WGPUBlendFactor_OneMinusConstant)

#define MORVA_BLEND_OPERATIONS(X)                                                                                \
  X("add", WGPUBlendOperation_Add) X("subtract", WGPUBlendOperation_Subtract)                                    \
  X("reverse-subtract", WGPUBlendOperation_ReverseSubtract) X("min", WGPUBlendOperation_Min)                      \
  X("max", WGPUBlendOperation_Max)

#define MORVA_STENCIL_OPERATIONS(X)                                                                              \
  X("keep", WGPUStencilOperation_Keep) X("zero", WGPUStencilOperation_Zero)                                      \
  X("replace", WGPUStencilOperation_Replace) X("invert", WGPUStencilOperation_Invert)                            \
  X("increment-clamp", WGPUStencilOperation_IncrementClamp)                                                      \
  X("decrement-clamp", WGPUStencilOperation_DecrementClamp)                                                      \
  X("increment-wrap", WGPUStencilOperation_IncrementWrap) X("decrement-wrap", WGPUStencilOperation_DecrementWrap)

// The trailing comma lets the rows of an X list follow one another without separators, so a list
// can be expanded straight into a braced initializer.
#define MORVA_NAME_ROW(name, value) {name, value},

// A view over rows searched from front to back. An initializer_list does not own its elements; the
// tables below are namespace constants initialized directly from braces, so their rows live as
// long as they do. A copy kept from a temporary list would dangle.
template <typename Value>
using Names = std::initializer_list<std::pair<std::string_view, Value>>;

// Searched directly by read_buffers instead of through enum_field, because a vertex attribute has
// no default format to fall back on.
const Names<WGPUVertexFormat> kVertexFormats = {MORVA_VERTEX_FORMATS(MORVA_NAME_ROW)};
const Names<WGPUBlendFactor> kBlendFactors = {MORVA_BLEND_FACTORS(MORVA_NAME_ROW)};
const Names<WGPUBlendOperation> kBlendOperations = {MORVA_BLEND_OPERATIONS(MORVA_NAME_ROW)};
const Names<WGPUStencilOperation> kStencilOperations = {MORVA_STENCIL_OPERATIONS(MORVA_NAME_ROW)};
const Names<WGPUVertexStepMode> kStepModes = {{"vertex", WGPUVertexStepMode_Vertex},
                                              {"instance", WGPUVertexStepMode_Instance}};
const Names<WGPUPrimitiveTopology> kTopologies = {{"point-list", WGPUPrimitiveTopology_PointList},
                                                  {"line-list", WGPUPrimitiveTopology_LineList},
                                                  {"line-strip", WGPUPrimitiveTopology_LineStrip},
                                                  {"triangle-list", WGPUPrimitiveTopology_TriangleList},
                                                  {"triangle-strip", WGPUPrimitiveTopology_TriangleStrip}};
const Names<WGPUFrontFace> kFrontFaces = {{"ccw", WGPUFrontFace_CCW}, {"cw", WGPUFrontFace_CW}};
const Names<WGPUCullMode> kCullModes = {
    {"none", WGPUCullMode_None}, {"front", WGPUCullMode_Front}, {"back", WGPUCullMode_Back}};

// A request that does not read: its type error.
struct Refused {
  std::string message;
};
// Either the value read or the refusal that ends the whole request. Callers return the first error
// they meet, so the order of the reads decides which message a request with several bad fields
// gets.
template <typename Value>
using Read = std::expected<Value, Refused>;

// Reads a nested object without failing: anything that is not an object becomes one shared empty
// object, whose fields then take their defaults. The reference points into the given object or at
// the static, so it must not outlive the object passed in.
const Json& object_at(const Json& object, std::string_view key) {
  static const Json empty = Json::object();
  const Json& value = arg_member(object, key);
  return value.is_object() ? value : empty;
}

// An enumerated field: a non-empty text matched exactly, else its default.
template <typename Value>
Read<Value> enum_field(const Json& object, std::string_view key, Value fallback, const Names<Value>& names) {
  // Absent text is not an error and takes the fallback; text that is present but unlisted is. A
  // topology of "quad" gives: invalid enum value "quad" for topology.
  const std::optional<std::string> text = given_text(object, key);
  if (!text) return fallback;
  for (const auto& [name, value] : names) {
    if (name == *text) return value;
  }
  return std::unexpected(Refused{"invalid enum value \"" + *text + "\" for " + std::string(key)});
}

// Unlike the enumerated fields, a texture format has no default: a missing one is looked up as
// empty text and goes through the same refusal as an unknown name.
Read<WGPUTextureFormat> format_field(const Json& object) {
  const std::string text = text_member(object, "format").value_or("");
  const gpu::TextureFormatInfo* format = webgpu::parse_texture_format(text);
  if (!format) return std::unexpected(Refused{"invalid GPUTextureFormat \"" + text + "\""});
  return format->native;
}

// The same contract as enum_field, but the names come from the shared webgpu parser instead of a
// table here. The fallback is Always, so an unset comparison lets everything pass.
Read<WGPUCompareFunction> compare_field(const Json& object, std::string_view key) {
  const std::optional<std::string> text = given_text(object, key);
  if (!text) return WGPUCompareFunction_Always;
  const auto parsed = webgpu::parse_compare_function(*text);
  if (!parsed) return std::unexpected(Refused{"invalid enum value \"" + *text + "\" for " + std::string(key)});
  return *parsed;
}

// One half of a blend state, color or alpha. The defaults one, zero and add compute source * 1 +
// destination * 0, so an empty component writes the source unchanged.
Read<WGPUBlendComponent> blend_component(const Json& component) {
  const auto src = enum_field(component, "srcFactor", WGPUBlendFactor_One, kBlendFactors);
  if (!src) return std::unexpected(src.error());
  const auto dst = enum_field(component, "dstFactor", WGPUBlendFactor_Zero, kBlendFactors);
  if (!dst) return std::unexpected(dst.error());
  const auto operation = enum_field(component, "operation", WGPUBlendOperation_Add, kBlendOperations);
  if (!operation) return std::unexpected(operation.error());
  // The initializer is positional and follows the native struct, where the operation comes before
  // the two factors; the reads above run in another order.
  return WGPUBlendComponent{*operation, *src, *dst};
}

// An empty face reads as compare Always with Keep for the three operations, which leaves the
// stencil contents untouched. That is what an omitted stencilFront or stencilBack gets through
// object_at.
Read<WGPUStencilFaceState> stencil_face(const Json& face) {
  WGPUStencilFaceState read{};
  const auto compare = compare_field(face, "compare");
  if (!compare) return std::unexpected(compare.error());
  read.compare = *compare;
  // Paired by index with the keys below: entry i of one array must name the same field as entry i
  // of the other, so a reordering has to be made in both.
  WGPUStencilOperation* operations[] = {&read.failOp, &read.depthFailOp, &read.passOp};
  const char* keys[] = {"failOp", "depthFailOp", "passOp"};
  for (int i = 0; i < 3; ++i) {
    const auto operation = enum_field(face, keys[i], WGPUStencilOperation_Keep, kStencilOperations);
    if (!operation) return std::unexpected(operation.error());
    *operations[i] = *operation;
  }
  return read;
}

// Keeps the low 32 bits of a larger number instead of refusing it: 4294967297 reads as 1. The
// fallback applies only when unsigned_member finds no value.
std::uint32_t low_32(const Json& object, std::string_view key, std::uint32_t fallback) {
  const std::optional<std::uint64_t> value = unsigned_member(object, key);
  return value ? static_cast<std::uint32_t>(*value) : fallback;
}

// Anything that is not a number reads as 0, and a double is narrowed to float precision.
float float_member(const Json& object, std::string_view key) {
  const Json& value = arg_member(object, key);
  return value.is_number() ? static_cast<float>(value.get<double>()) : 0.0f;
}

// The whole native descriptor, with the storage its pointers name.
struct RenderDescriptor {
  // One inner list per vertex buffer slot, at the same index as in buffers, whose entries point
  // into these lists. Copying the struct would leave the copy pointing at the original's storage,
  // so it is filled in place and stays put until the pipeline is created.
  std::vector<std::vector<WGPUVertexAttribute>> attributes;
  std::vector<WGPUVertexBufferLayout> buffers;
  // One entry per color target, used or not, so that indexes match targets; only targets that
  // asked for blending point here.
  std::vector<WGPUBlendState> blends;
  std::vector<WGPUColorTargetState> targets;
  // Empty when the request gives no depth-stencil state; the native descriptor then gets a null
  // pointer.
  std::optional<WGPUDepthStencilState> depth_stencil;
  WGPUPrimitiveState primitive{};
  WGPUMultisampleState multisample{};
};

// Fills attributes and buffers slot by slot, then links them. Returns nullopt on success and a
// refusal otherwise; after a refusal the descriptor is half filled and must not be used.
std::optional<Refused> read_buffers(const Json& vertex, RenderDescriptor& out) {
  const Json& buffers = arg_member(vertex, "buffers");
  // A missing or non-array list means a pipeline without vertex buffers, not an error.
  if (!buffers.is_array()) return std::nullopt;
  out.attributes.reserve(buffers.size());
  for (const Json& element : buffers) {
    WGPUVertexBufferLayout layout{};
    // Added before the null check so that a null slot gets an empty list too. For [null, {one
    // attribute}] both vectors end with two entries, and slot 1 keeps its index.
    out.attributes.emplace_back();
    if (!element.is_null()) {
      // A non-null element that is not an object counts as an empty one: a used slot with vertex
      // stepping, stride 0 and no attributes.
      const Json& buffer = element.is_object() ? element : Json::object();
      const auto step = enum_field(buffer, "stepMode", WGPUVertexStepMode_Vertex, kStepModes);
      if (!step) return step.error();
      layout.stepMode = *step;
      const Json& attributes = arg_member(buffer, "attributes");
      for (const Json& attribute : attributes.is_array() ? attributes : Json::array()) {
        const std::string text = text_member(attribute, "format").value_or("");
        const auto named = std::find_if(kVertexFormats.begin(), kVertexFormats.end(),
                                        [&](const auto& row) { return row.first == text; });
        // Only an unlisted name is a type error here. The float64 names are in the table, so they
        // pass this check and reach the device with a zero format value.
        if (named == kVertexFormats.end()) return Refused{"invalid GPUVertexFormat \"" + text + "\""};
        out.attributes.back().push_back(WGPUVertexAttribute{nullptr, named->second,
                                                            unsigned_member(attribute, "offset").value_or(0),
                                                            low_32(attribute, "shaderLocation", 0)});
      }
      layout.arrayStride = unsigned_member(buffer, "arrayStride").value_or(0);
    }
    out.buffers.push_back(layout);
  }
  // Pointers are taken only after all the lists are complete, since push_back can move a list's
  // elements. An empty list gives a null pointer with count 0.
  for (std::size_t i = 0; i < out.buffers.size(); ++i) {
    out.buffers[i].attributeCount = out.attributes[i].size();
    out.buffers[i].attributes = out.attributes[i].empty() ? nullptr : out.attributes[i].data();
  }
  return std::nullopt;
}

// Reads the color targets with the same two-step scheme as read_buffers: values first, pointers
// once the vectors have stopped growing. A missing or non-array list leaves no targets.
std::optional<Refused> read_targets(const Json& fragment, RenderDescriptor& out) {
  const Json& targets = arg_member(fragment, "targets");
  if (!targets.is_array()) return std::nullopt;
  out.blends.reserve(targets.size());
  // Remembers which targets asked for blending, because blends holds an entry for the others as
  // well and a default entry cannot be told from a requested one.
  std::vector<bool> blended;
  for (const Json& element : targets) {
    WGPUColorTargetState target{};
    out.blends.emplace_back();
    blended.push_back(false);
    // A null element keeps its place as a zeroed target with no format, blend or write mask, so
    // later targets keep their attachment index.
    if (!element.is_null()) {
      const Json& given = element.is_object() ? element : Json::object();
      const auto format = format_field(given);
      if (!format) return format.error();
      target.format = *format;
      // Presence alone turns blending on: a blend that is null or not an object is read as an
      // empty one and gets the default components. depthStencil below differs, as null there
      // counts as not given.
      if (given.contains("blend")) {
        const Json& blend = object_at(given, "blend");
        const auto color = blend_component(object_at(blend, "color"));
        if (!color) return color.error();
        const auto alpha = blend_component(object_at(blend, "alpha"));
        if (!alpha) return alpha.error();
        out.blends.back() = WGPUBlendState{*color, *alpha};
        blended.back() = true;
      }
      // An absent mask enables all four channels. Bits above the low four are dropped, so 19
      // becomes 3 and 16 becomes 0.
      target.writeMask = unsigned_member(given, "writeMask").value_or(15) & 0xF;
    }
    out.targets.push_back(target);
  }
  // With three targets of which only the second blends, only targets[1] gets a pointer, to
  // blends[1]; the others stay null, which means no blending.
  for (std::size_t i = 0; i < out.targets.size(); ++i) {
    if (blended[i]) out.targets[i].blend = &out.blends[i];
  }
  return std::nullopt;
}

// Reads the primitive, depth-stencil and multisample parts. Each has defaults when omitted, except
// that a given depth-stencil state must name a format.
std::optional<Refused> read_states(const Json& request, RenderDescriptor& out) {
  const Json& primitive = object_at(request, "primitive");
  // Stays undefined unless the request names an index format; no default is chosen on the page's
  // behalf.
  out.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
  if (const std::optional<std::string> strip = given_text(primitive, "stripIndexFormat")) {
    const auto parsed = webgpu::parse_index_format(*strip);
    if (!parsed) return Refused{"invalid enum value \"" + *strip + "\" for stripIndexFormat"};
    out.primitive.stripIndexFormat = *parsed;
  }
  const auto topology = enum_field(primitive, "topology", WGPUPrimitiveTopology_TriangleList, kTopologies);
  if (!topology) return topology.error();
  const auto front = enum_field(primitive, "frontFace", WGPUFrontFace_CCW, kFrontFaces);
  if (!front) return front.error();
  const auto cull = enum_field(primitive, "cullMode", WGPUCullMode_None, kCullModes);
  if (!cull) return cull.error();
  out.primitive.topology = *topology;
  out.primitive.frontFace = *front;
  out.primitive.cullMode = *cull;

  // A non-null value that is not an object still counts as given and is read as an empty object,
  // so it ends at the format check.
  if (const Json& given = arg_member(request, "depthStencil"); !given.is_null()) {
    const Json& depth = given.is_object() ? given : Json::object();
    WGPUDepthStencilState state{};
    const auto format = format_field(depth);
    if (!format) return format.error();
    state.format = *format;
    // Only a JSON true enables writes; a missing value, null or the number 1 gives an explicit
    // False, never the native undefined state.
    state.depthWriteEnabled = arg_member(depth, "depthWriteEnabled") == true ? WGPUOptionalBool_True : WGPUOptionalBool_False;
    const auto compare = compare_field(depth, "depthCompare");
    if (!compare) return compare.error();
    state.depthCompare = *compare;
    const auto front_face = stencil_face(object_at(depth, "stencilFront"));
    if (!front_face) return front_face.error();
    const auto back_face = stencil_face(object_at(depth, "stencilBack"));
    if (!back_face) return back_face.error();
    state.stencilFront = *front_face;
    state.stencilBack = *back_face;
    // Absent masks have all 32 bits set, so the whole stencil value is read and written.
    state.stencilReadMask = low_32(depth, "stencilReadMask", 0xFFFFFFFFu);
    state.stencilWriteMask = low_32(depth, "stencilWriteMask", 0xFFFFFFFFu);
    const Json& bias = arg_member(depth, "depthBias");
    // A number held as floating point, such as 1.5, gives 0 and is not rounded.
    state.depthBias = bias.is_number_integer() ? static_cast<std::int32_t>(bias.get<std::int64_t>()) : 0;
    state.depthBiasSlopeScale = float_member(depth, "depthBiasSlopeScale");
    state.depthBiasClamp = float_member(depth, "depthBiasClamp");
    // Stored only after every field has read, so depth_stencil is never a partly filled state.
    out.depth_stencil = state;
  }

  const Json& multisample = object_at(request, "multisample");
  // An omitted count means one sample, and an omitted mask below covers all samples.
  out.multisample.count = low_32(multisample, "count", 1);
  out.multisample.mask = static_cast<std::uint32_t>(unsigned_member(multisample, "mask").value_or(0xFFFFFFFFu));
  out.multisample.alphaToCoverageEnabled = arg_member(multisample, "alphaToCoverageEnabled") == true ? 1u : 0u;
  return std::nullopt;
}

// The view borrows the caller's string, which must outlive the native call, so never pass a
// temporary. Without a name it gives the null view, distinct from an empty name, which leaves the
// entry point to be chosen from the module.
WGPUStringView entry_view(const std::optional<std::string>& entry) {
  return entry ? gpu::string_view_of(*entry) : WGPUStringView{nullptr, WGPU_STRLEN};
}

}  // namespace

// Has three kinds of outcome: an early answer for an invalid device, a field that does not read or
// an unknown layout; a record with a native pipeline; and a record without one, when a module, the
// budget or the device fails. The last is still registered and answered as created.
Json create_render_pipeline(WebGpuHost& host, GpuToken device_token, std::string_view request_json) {
  const Json request = descriptor_object(request_json);
  // Opened before the device is checked, and each return below goes through finish, including the
  // early ones. A new exit must do the same.
  CreationScope scope(host, device_token, ScopeForm::Creating);
  if (!resolve_token(host, scope.device())) return scope.finish(Json{{"result", "invalid-device"}});

  const Json& vertex = object_at(request, "vertex");
  const Json& fragment_given = arg_member(request, "fragment");
  // Taken from the raw member, since object_at turns a missing fragment into an empty object. A
  // fragment that is present but not an object therefore still counts as a stage.
  const bool has_fragment = !fragment_given.is_null();
  const Json& fragment = object_at(request, "fragment");
  RenderDescriptor descriptor;
  // The order of these three reads sets which type error is reported: vertex buffers, then color
  // targets, then the remaining states.
  if (auto refused = read_buffers(vertex, descriptor)) return scope.finish(type_error_answer(refused->message));
  if (has_fragment) {
    if (auto refused = read_targets(fragment, descriptor)) return scope.finish(type_error_answer(refused->message));
  }
  if (auto refused = read_states(request, descriptor)) return scope.finish(type_error_answer(refused->message));
  const std::optional<std::string> vertex_entry = stage_entry_point(vertex);
  const std::optional<std::string> fragment_entry = has_fragment ? stage_entry_point(fragment) : std::nullopt;
  const auto layout_member = request.find("layout");
  // Only an absent layout or the exact text "auto" is automatic. Any other value, null included,
  // has to resolve to a layout record or the request fails.
  const bool automatic = layout_member == request.end() || *layout_member == "auto";
  const PipelineLayoutRecord* layout = automatic ? nullptr : custody_pipeline_layout(host, *layout_member);
  if (!automatic && !layout) return scope.finish(failure_record("invalid or cross-device pipeline layout"));
  const std::string label = label_member(request);

  RenderPipelineRecord record;
  record.device = scope.device();
  const ShaderModuleRecord* vertex_module = custody_shader_module(host, vertex);
  const ShaderModuleRecord* fragment_module = has_fragment ? custody_shader_module(host, fragment) : nullptr;
  // Relies on short-circuiting: the fragment module is touched only when there is a fragment
  // stage, and layout only when it is not automatic, where the check above has already ruled out
  // null.
  const bool usable = vertex_module && vertex_module->native && (!has_fragment || (fragment_module && fragment_module->native)) &&
                      (automatic || layout->native);
  if (host.logical_device && usable) {
    gpu::LogicalDevice& logical = *host.logical_device;
    gpu::ResourceTable& table = logical.table();
    const gpu::ShaderModule* vertex_native = table.get<gpu::ShaderModule>(*vertex_module->native);
    const gpu::ShaderModule* fragment_native =
        has_fragment ? table.get<gpu::ShaderModule>(*fragment_module->native) : nullptr;
    const gpu::PipelineLayout* layout_native = automatic ? nullptr : table.get<gpu::PipelineLayout>(*layout->native);
    std::optional<gpu::GpuBudgetLease> ticket;
    // The native objects are looked up again because a record's handle may no longer resolve in
    // the table. Nothing is charged until all the needed ones are found.
    if (vertex_native && (!has_fragment || fragment_native) && (automatic || layout_native)) {
      if (auto charged = gpu::charge_shader_compilation(logical, 0)) ticket = *std::move(charged);
    }
    // The compilation ticket comes first, and the pipeline is charged only once it is held. The
    // ticket stays in scope across the native creation below.
    if (ticket && gpu::charge_object(logical, gpu::BudgetCounter::Pipelines, 0)) {
      // Declared outside the fragment branch because the native descriptor keeps its address until
      // the creation call.
      WGPUFragmentState fragment_state{};
      WGPURenderPipelineDescriptor native{};
      native.label = gpu::string_view_of(label);
      // A null layout asks the device to derive one from the shaders.
      native.layout = layout_native ? gpu::raw(layout_native->native) : nullptr;
      native.vertex.module = gpu::raw(vertex_native->native);
      native.vertex.entryPoint = entry_view(vertex_entry);
      native.vertex.bufferCount = descriptor.buffers.size();
      native.vertex.buffers = descriptor.buffers.empty() ? nullptr : descriptor.buffers.data();
      native.primitive = descriptor.primitive;
      native.depthStencil = descriptor.depth_stencil ? &*descriptor.depth_stencil : nullptr;
      native.multisample = descriptor.multisample;
      if (has_fragment) {
        fragment_state.module = gpu::raw(fragment_native->native);
        fragment_state.entryPoint = entry_view(fragment_entry);
        fragment_state.targetCount = descriptor.targets.size();
        fragment_state.targets = descriptor.targets.empty() ? nullptr : descriptor.targets.data();
        native.fragment = &fragment_state;
      }
      gpu::NativeRenderPipeline made =
          logical.device() ? gpu::adopt_native<gpu::NativeRenderPipeline>(
                                 wgpuDeviceCreateRenderPipeline(logical.device(), &native))
                           : nullptr;
      // Without a native device the entry is inserted with an empty pipeline, so the record still
      // gets a handle. With a device, a null result is a failure, and the charge made above is
      // cancelled instead of being carried into the table.
      if (made || !logical.device()) {
        record.native = table.insert(gpu::RenderPipeline{std::move(made)}, 0);
      } else {
        table.cancel_charge(0);
      }
    }
  }
  // Reached whether or not record.native was set. The record is moved away here, while label is
  // still needed for the answer.
  return scope.finish(created_answer(register_object(host, label, std::move(record)), label));
}

}  // namespace morva::js
