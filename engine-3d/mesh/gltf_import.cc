/*
 * Turns a glTF file, text or binary, into vertex and index lists, materials and placed node
 * instances. load_gltf confines the path to the root, then parse_document runs tinygltf with
 * callbacks that read files only inside that root and decode each image to prove it readable. The
 * primitives are copied out next, one mesh each, with a range per glTF mesh, and NodeWalk uses
 * those ranges to place them. An ImportContext carries the callbacks' findings back to
 * parse_document. The first failure ends the import, so a caller gets a whole model or none.
 */
#include "engine-3d/mesh/gltf_import.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "morva-base/text.h"
#include "zog-draw/image/decode.h"

namespace engine3d {
namespace {

namespace fs = std::filesystem;
using morva::base::fail;
using morva::base::Result;

// For the model's own path. Files that the model names are reported by parse_document, with the
// path that was refused.
constexpr std::string_view kEscapesRoot = "model path escapes the package root";

// What the reader's callbacks share: the folder they may read, the model being filled (for image buffer views),
// the first file refused, and which images were decoded.
struct ImportContext {
  // Must be canonical, because path_within compares it name by name with canonical paths.
  fs::path root;
  // Borrowed, and set before the reader runs, since load_image looks up buffers through it while
  // the model is still being filled.
  const tinygltf::Model* model = nullptr;
  std::optional<std::string> refused;
  // Grows as images are decoded, so an index past its end counts as not decoded.
  std::vector<bool> decoded_images;
};

// The canonical form of an absolute path inside the root, else none (and a relative path is none too: the reader
// also looks for files relative to the working folder, which is never where a model's files are).
std::optional<fs::path> confined(const std::string& path, ImportContext& context) {
  const fs::path candidate(path);
  if (!candidate.is_absolute()) return std::nullopt;
  std::error_code error;
  // Resolves ".." and symbolic links before the comparison, so a link inside the root that points
  // elsewhere is judged by its destination. The weak form also accepts a path whose last parts do
  // not exist.
  fs::path canonical = fs::weakly_canonical(candidate, error);
  if (error || !path_within(canonical, context.root)) {
    if (!context.refused) context.refused = path;
    return std::nullopt;
  }
  return canonical;
}

// Asking about a file outside the root is enough to record it as refused, and parse_document then
// fails the import even if the reader never tries to open it.
bool file_exists(const std::string& path, void* user) {
  auto& context = *static_cast<ImportContext*>(user);
  const auto canonical = confined(path, context);
  std::error_code error;
  return canonical && fs::is_regular_file(*canonical, error);
}

// Returns the path as written, so a "~" or an environment variable in a URI stays plain text.
std::string expand_path(const std::string& path, void*) { return path; }

bool read_whole_file(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto& context = *static_cast<ImportContext*>(user);
  const auto canonical = confined(path, context);
  if (!canonical) {
    if (err) *err += "file lies outside the package root";
    return false;
  }
  // Opens the resolved path that was checked, not the one the reader passed in.
  auto bytes = morva::base::read_file_bytes(canonical->string());
  if (!bytes) {
    if (err) *err += bytes.error().message();
    return false;
  }
  out->assign(bytes->begin(), bytes->end());
  return true;
}

bool write_whole_file(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "the importer writes no files";
  return false;
}

// Lowercased text after the last dot: "textures/Wood.JPG" gives "jpg". A URI without a dot gives
// an empty string, which matches no format.
std::string lowercase_extension(const std::string& uri) {
  const auto dot = uri.find_last_of('.');
  if (dot == std::string::npos) return {};
  return morva::base::ascii_lowercase(uri.substr(dot + 1));
}

// PNG and JPEG only, told by the MIME type, else by the URI's extension. The pixels are checked and dropped: the
// canvas draws material factors, not textures.
bool load_image(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                const unsigned char* bytes, int size, void* user) {
  auto& context = *static_cast<ImportContext*>(user);
  const auto refuse = [&](const std::string& why) {
    if (err) *err += "image " + std::to_string(index) + ": " + why;
    return false;
  };
  std::optional<zog::draw::ImageFormat> expected;
  // A MIME type of PNG or JPEG wins over the extension; with a different or absent type the URI
  // decides.
  if (image->mimeType == "image/png") {
    expected = zog::draw::ImageFormat::Png;
  } else if (image->mimeType == "image/jpeg") {
    expected = zog::draw::ImageFormat::Jpeg;
  } else {
    const std::string extension = lowercase_extension(image->uri);
    if (extension == "png") expected = zog::draw::ImageFormat::Png;
    if (extension == "jpg" || extension == "jpeg") expected = zog::draw::ImageFormat::Jpeg;
  }
  if (!expected) return refuse("only PNG and JPEG images can be read");
  if (image->bufferView >= 0) {
    // The reader hands over the view's bytes without checking that the view lies inside its buffer.
    const auto& views = context.model->bufferViews;
    const auto view_index = static_cast<std::size_t>(image->bufferView);
    if (view_index >= views.size()) return refuse("buffer view out of range");
    const auto& view = views[view_index];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= context.model->buffers.size()) {
      return refuse("buffer out of range");
    }
    const std::size_t buffer_size = context.model->buffers[static_cast<std::size_t>(view.buffer)].data.size();
    // The first test keeps the subtraction from wrapping below zero, and subtracting avoids the
    // overflow that offset + length could have. In a buffer of 100 bytes, a view at offset 40 may
    // be at most 60 long.
    if (view.byteOffset > buffer_size || view.byteLength > buffer_size - view.byteOffset) {
      return refuse("buffer view lies outside its buffer");
    }
  }
  // A negative size would become a huge unsigned length in the span below.
  if (size < 0) return refuse("no image data");
  const std::span<const std::uint8_t> data(bytes, static_cast<std::size_t>(size));
  // The header is compared with the claimed format first, so a mislabelled image is turned away
  // before the cost of a full decode.
  const auto header = zog::draw::read_image_header(data);
  if (!header || header->format != *expected) return refuse("the data is not the PNG or JPEG image it claims to be");
  auto decoded = zog::draw::decode_image(data);
  if (!decoded) return refuse(decoded.error().message());
  image->width = static_cast<int>(decoded->width);
  image->height = static_cast<int>(decoded->height);
  if (index >= 0) {
    // Images skipped by the reader leave gaps: if image 2 is the first to decode, the vector grows
    // to three and entries 0 and 1 stay false.
    if (context.decoded_images.size() <= static_cast<std::size_t>(index)) {
      context.decoded_images.resize(static_cast<std::size_t>(index) + 1, false);
    }
    context.decoded_images[static_cast<std::size_t>(index)] = true;
  }
  return true;
}

// Reader messages may end in line breaks, which would split the error text they are placed in.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

Result<void> parse_document(const fs::path& path, ImportContext& context, tinygltf::Model& model) {
  auto bytes = morva::base::read_file_bytes(path.string());
  if (!bytes) return fail("glTF import: " + bytes.error().message());
  tinygltf::TinyGLTF loader;
  // The loader keeps a plain pointer to the context, which the caller owns and which outlives this
  // local loader.
  loader.SetFsCallbacks(tinygltf::FsCallbacks{file_exists, expand_path, read_whole_file, write_whole_file, &context});
  loader.SetImageLoader(load_image, &context);
  context.model = &model;
  std::string err;
  std::string warn;
  // The path is canonical and therefore absolute, so names the reader joins to this folder are
  // absolute too; confined() turns relative ones down.
  const std::string base_dir = path.parent_path().string();
  bool ok = false;
  // The first four bytes choose the form, not the file name, so a binary model named .gltf still
  // loads.
  if (bytes->size() >= 4 && bytes->compare(0, 4, "glTF") == 0) {
    ok = loader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(bytes->data()),
                                     static_cast<unsigned int>(bytes->size()), base_dir);
  } else {
    ok = loader.LoadASCIIFromString(&model, &err, &warn, bytes->data(), static_cast<unsigned int>(bytes->size()),
                                    base_dir);
  }
  // Tested before `ok`, because the reader may report a refused file as an ordinary read failure,
  // or for an image as a mere warning; this way the message names the path.
  if (context.refused) return fail("glTF import: file '" + *context.refused + "' lies outside the package root");
  if (!ok) return fail("glTF import: " + trimmed(err.empty() ? warn : err));
  // An external image that cannot be read is only a warning to the reader; the import needs every image.
  for (std::size_t i = 0; i < model.images.size(); ++i) {
    if (i >= context.decoded_images.size() || !context.decoded_images[i]) {
      return fail("glTF import: image " + std::to_string(i) + " could not be loaded" +
                  (warn.empty() ? std::string() : ": " + trimmed(warn)));
    }
  }
  return {};
}

// The bytes of an accessor's elements: each element `element_size` bytes, `stride` apart, all inside the buffer
// view and the buffer.
struct AccessorBytes {
  // Points into the model's buffer, so it is valid only while the model lives and its buffers stay
  // unchanged.
  const std::uint8_t* data = nullptr;
  std::size_t count = 0;
  std::size_t stride = 0;
};

// Checks the chain from accessor to view to buffer at each step. The caller picks `element_size`
// from the component type, and this function relies on that match.
Result<AccessorBytes> accessor_bytes(const tinygltf::Model& model, int index, std::size_t element_size) {
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) return fail("accessor out of range");
  const auto& accessor = model.accessors[static_cast<std::size_t>(index)];
  if (accessor.sparse.isSparse) return fail("sparse accessors are not read");
  if (accessor.bufferView < 0 || static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size()) {
    return fail("accessor has no buffer view");
  }
  const auto& view = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
    return fail("buffer view out of range");
  }
  const auto& buffer = model.buffers[static_cast<std::size_t>(view.buffer)].data;
  if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset) {
    return fail("buffer view lies outside its buffer");
  }
  // A stride of 0 means tightly packed elements. Interleaved data states its own: positions and
  // normals side by side give elements of 12 bytes that lie 24 apart.
  const std::size_t stride = view.byteStride == 0 ? element_size : view.byteStride;
  if (stride < element_size) return fail("buffer view stride is smaller than an element");
  if (accessor.count > 0) {
    // The last element starts (count - 1) strides after the first and must end inside the view.
    if (accessor.byteOffset > view.byteLength || view.byteLength - accessor.byteOffset < element_size) {
      return fail("accessor lies outside its buffer view");
    }
    // Dividing avoids the overflow that count x stride could have. With a view of 100 bytes,
    // offset 4, elements of 12 and stride 24, room is 84 and 84 / 24 = 3, so four elements fit:
    // the last covers bytes 76 to 87.
    const std::size_t room = view.byteLength - accessor.byteOffset - element_size;
    if (accessor.count - 1 > room / stride) return fail("accessor lies outside its buffer view");
  }
  return AccessorBytes{buffer.data() + view.byteOffset + accessor.byteOffset, accessor.count, stride};
}

Result<std::vector<Vec3>> read_vec3_floats(const tinygltf::Model& model, int index) {
  // A primitive's attribute names any index the file wrote: one past the accessors is a bad file, not a throw.
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
    return fail("accessor " + std::to_string(index) + " out of range");
  }
  const auto& accessor = model.accessors[static_cast<std::size_t>(index)];
  if (accessor.type != TINYGLTF_TYPE_VEC3 || accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
    return fail("accessor " + std::to_string(index) + " is not a float VEC3 accessor");
  }
  MORVA_TRY_ASSIGN(const AccessorBytes bytes, accessor_bytes(model, index, sizeof(Vec3)));
  std::vector<Vec3> out(bytes.count);
  // Copied bytewise because the file's offsets and stride need not leave the floats aligned for
  // direct access.
  for (std::size_t i = 0; i < bytes.count; ++i) std::memcpy(out[i].data(), bytes.data + i * bytes.stride, sizeof(Vec3));
  return out;
}

// Gives none for any problem, whether the accessor is absent, of the wrong type or out of bounds.
// A primitive without indices carries a negative index and ends here too, so read_primitive has
// one failure for all of these.
std::optional<std::vector<std::uint32_t>> read_indices(const tinygltf::Model& model, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) return std::nullopt;
  const auto& accessor = model.accessors[static_cast<std::size_t>(index)];
  std::size_t width = 0;
  switch (accessor.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: width = 1; break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: width = 2; break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: width = 4; break;
    default: return std::nullopt;
  }
  if (accessor.type != TINYGLTF_TYPE_SCALAR) return std::nullopt;
  const auto bytes = accessor_bytes(model, index, width);
  if (!bytes) return std::nullopt;
  std::vector<std::uint32_t> out(bytes->count);
  for (std::size_t i = 0; i < bytes->count; ++i) {
    const std::uint8_t* at = bytes->data + i * bytes->stride;
    if (width == 1) {
      // Narrower indices are widened, so the rest of the import deals with 32-bit values alone.
      out[i] = at[0];
    } else if (width == 2) {
      std::uint16_t value = 0;
      std::memcpy(&value, at, 2);
      out[i] = value;
    } else {
      std::memcpy(&out[i], at, 4);
    }
  }
  return out;
}

// Yields one mesh in one of two shapes: the file's shared vertices with its own indices when there
// is a normal for each position, else separate triangles with computed normals.
Result<MeshData> read_primitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive) {
  const auto position = primitive.attributes.find("POSITION");
  if (position == primitive.attributes.end()) return fail("glTF primitive missing POSITION attribute");
  auto positions = read_vec3_floats(model, position->second);
  if (!positions) return fail("glTF import: " + positions.error().message());
  std::optional<std::vector<Vec3>> normals;
  if (const auto normal = primitive.attributes.find("NORMAL"); normal != primitive.attributes.end()) {
    auto read = read_vec3_floats(model, normal->second);
    if (!read) return fail("glTF import: " + read.error().message());
    normals = std::move(*read);
  }
  auto indices = read_indices(model, primitive.indices);
  if (!indices) return fail("glTF primitive missing indices");
  // Checked before either branch: the face-normal branch looks positions up by these values
  // without a test, and a mesh must not hand out an index past its vertices.
  for (const std::uint32_t i : *indices) {
    if (i >= positions->size()) return fail("glTF primitive index out of range");
  }

  MeshData mesh;
  // A normal list of another length cannot be paired with the positions, so it is ignored and the
  // face normals below take its place. One that cannot be read at all has already failed the
  // import.
  if (normals && normals->size() == positions->size()) {
    mesh.vertices.reserve(positions->size());
    for (std::size_t k = 0; k < positions->size(); ++k) {
      const Vec3& p = (*positions)[k];
      const Vec3& n = (*normals)[k];
      mesh.vertices.push_back(Vertex3d{{p[0], p[1], p[2]}, {n[0], n[1], n[2]}, {1, 1, 1, 1}});
    }
    mesh.indices = std::move(*indices);
    return mesh;
  }
  // Without usable normals every triangle gets its own three vertices with the face normal.
  const std::size_t triangles = indices->size() / 3;
  mesh.vertices.reserve(triangles * 3);
  mesh.indices.reserve(triangles * 3);
  for (std::size_t t = 0; t < triangles; ++t) {
    const Vec3& p0 = (*positions)[(*indices)[3 * t]];
    const Vec3& p1 = (*positions)[(*indices)[3 * t + 1]];
    const Vec3& p2 = (*positions)[(*indices)[3 * t + 2]];
    // The winding order decides which way the normal points. A triangle with no area gets (0, 0,
    // 0) instead of NaN.
    const Vec3 n = normalize_or_zero(cross(p1 - p0, p2 - p0));
    // Taken before the three vertices are added, so it is the first one's position: triangle 2
    // gets indices 6, 7 and 8.
    const auto k = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const Vec3* p : {&p0, &p1, &p2}) {
      mesh.vertices.push_back(Vertex3d{{(*p)[0], (*p)[1], (*p)[2]}, {n[0], n[1], n[2]}, {1, 1, 1, 1}});
    }
    mesh.indices.insert(mesh.indices.end(), {k, k + 1, k + 2});
  }
  return mesh;
}

GltfMaterial read_material(const tinygltf::Material& material) {
  GltfMaterial out;
  const auto& pbr = material.pbrMetallicRoughness;
  // Bounded by the list's own length as well, so a short or empty list leaves the remaining
  // components at GltfMaterial's defaults.
  for (std::size_t i = 0; i < 4 && i < pbr.baseColorFactor.size(); ++i) {
    out.base_color[i] = static_cast<float>(pbr.baseColorFactor[i]);
  }
  out.metallic = static_cast<float>(pbr.metallicFactor);
  out.roughness = static_cast<float>(pbr.roughnessFactor);
  for (std::size_t i = 0; i < 3 && i < material.emissiveFactor.size(); ++i) {
    out.emissive[i] = static_cast<float>(material.emissiveFactor[i]);
  }
  return out;
}

Mat4 local_matrix(const tinygltf::Node& node) {
  // A full matrix takes precedence over separate translation, rotation and scale. glTF stores it
  // column by column, as Mat4 does, so the values are copied in order.
  if (node.matrix.size() == 16) {
    Mat4 m{};
    for (std::size_t i = 0; i < 16; ++i) m[i] = static_cast<float>(node.matrix[i]);
    return m;
  }
  Vec3 t{0, 0, 0};
  Vec4 r{0, 0, 0, 1};
  Vec3 s{1, 1, 1};
  for (std::size_t i = 0; i < 3 && i < node.translation.size(); ++i) t[i] = static_cast<float>(node.translation[i]);
  // A rotation without exactly four values is ignored and the identity stays; a scale without
  // three likewise stays at 1.
  if (node.rotation.size() == 4) {
    for (std::size_t i = 0; i < 4; ++i) r[i] = static_cast<float>(node.rotation[i]);
  }
  if (node.scale.size() == 3) {
    for (std::size_t i = 0; i < 3; ++i) s[i] = static_cast<float>(node.scale[i]);
  }
  return compose_trs(t, quaternion_rotation(r), s);
}

// The depth-first walk of the node hierarchy from one root, refusing cycles and hierarchies that reach more node
// instances than a canvas can draw.
class NodeWalk {
 public:
  // Keeps references to both arguments, so they must outlive the walk, and out.primitive_ranges
  // must already hold an entry for each glTF mesh.
  NodeWalk(const tinygltf::Model& model, GltfImport& out) : model_(model), out_(out), on_path_(model.nodes.size()) {}

  Result<void> traverse_node(int index, const Mat4& parent) {
    if (index < 0 || static_cast<std::size_t>(index) >= model_.nodes.size()) {
      return fail("glTF import: node " + std::to_string(index) + " out of range");
    }
    const auto slot = static_cast<std::size_t>(index);
    // The flags mark the nodes between the root and this one, not every node seen: a node reached
    // through two parents is no cycle and is placed twice, once under each.
    if (on_path_[slot]) return fail("glTF node hierarchy has a cycle");
    // Counts visits, including nodes without a mesh, because shared children multiply: 20 nodes in
    // a chain, each listing the next one twice, would come to 2^20 - 1 = 1,048,575 visits.
    if (++visits_ > kMaxNodeInstances) return fail("glTF import: node hierarchy reaches too many nodes");
    const auto& node = model_.nodes[slot];
    // Parent on the left, so a point goes through the node's own transform first and then its
    // ancestors'.
    const Mat4 world = mat4_mul(parent, local_matrix(node));
    if (node.mesh >= 0) {
      if (static_cast<std::size_t>(node.mesh) >= model_.meshes.size()) {
        return fail("glTF import: mesh " + std::to_string(node.mesh) + " out of range");
      }
      const PrimitiveRange range = out_.primitive_ranges[static_cast<std::size_t>(node.mesh)];
      NodeInstance instance{world, range.first, range.count, {}};
      // Adds one entry per primitive in file order, so entry k belongs to mesh first_primitive +
      // k.
      for (const auto& primitive : model_.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
        instance.material_indices.push_back(primitive.material >= 0 ? static_cast<std::uint32_t>(primitive.material)
                                                                    : 0);
      }
      out_.node_instances.push_back(std::move(instance));
    }
    on_path_[slot] = true;
    for (const int child : node.children) MORVA_TRY(traverse_node(child, world));
    // Cleared once the children are done, so that another parent may reach the node. A failure
    // skips this, which does no harm because the whole import is then given up.
    on_path_[slot] = false;
    return {};
  }

 private:
  const tinygltf::Model& model_;
  GltfImport& out_;
  std::vector<bool> on_path_;
  // Runs on across the roots, so the bound applies to the whole scene rather than to each root.
  std::size_t visits_ = 0;
};

// The default scene's nodes, else the first scene's, else the nodes that are nobody's child.
std::vector<int> root_nodes(const tinygltf::Model& model) {
  // A default scene index past the list is treated like an absent one and falls through to the
  // first scene.
  if (model.defaultScene >= 0 && static_cast<std::size_t>(model.defaultScene) < model.scenes.size()) {
    return model.scenes[static_cast<std::size_t>(model.defaultScene)].nodes;
  }
  if (!model.scenes.empty()) return model.scenes.front().nodes;
  std::vector<bool> is_child(model.nodes.size(), false);
  for (const auto& node : model.nodes) {
    for (const int child : node.children) {
      // Child indices come straight from the file, so one out of range is passed over here;
      // traverse_node reports it when the walk gets there.
      if (child >= 0 && static_cast<std::size_t>(child) < is_child.size())
        is_child[static_cast<std::size_t>(child)] = true;
    }
  }
  std::vector<int> roots;
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    if (!is_child[i]) roots.push_back(static_cast<int>(i));
  }
  return roots;
}

}  // namespace

// Compares whole path elements, not characters, so "/pkg/models2" is not within "/pkg/models". The
// root counts as within itself. Both paths should be canonical, as a ".." would be compared like
// any other name.
bool path_within(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    // A trailing separator of the root is an empty last element.
    if (r->empty() && std::next(r) == root.end()) break;
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

Result<GltfImport> load_gltf(const fs::path& path, const fs::path& root) {
  std::error_code error;
  const fs::path canonical_root = fs::weakly_canonical(root, error);
  if (error) return fail(std::string(kEscapesRoot));
  const fs::path canonical = fs::weakly_canonical(path, error);
  if (error || !path_within(canonical, canonical_root)) return fail(std::string(kEscapesRoot));

  ImportContext context;
  context.root = canonical_root;
  tinygltf::Model model;
  MORVA_TRY(parse_document(canonical, context, model));

  GltfImport out;
  // The order is kept, because node instances refer to materials by their position in the file.
  for (const auto& material : model.materials) out.materials.push_back(read_material(material));
  for (const auto& mesh : model.meshes) {
    // Written before the primitives are appended, so the current size is the first one's index:
    // meshes of 2 and 3 primitives give the ranges {0, 2} and {2, 3}.
    out.primitive_ranges.push_back({out.meshes.size(), mesh.primitives.size()});
    for (const auto& primitive : mesh.primitives) {
      // Every mesh is read, whether or not a node draws it, so one bad primitive fails the import.
      MORVA_TRY_ASSIGN(MeshData data, read_primitive(model, primitive));
      out.meshes.push_back(std::move(data));
    }
  }
  // Comes after the meshes because the walk looks up their ranges. A single walk serves all roots,
  // which is what makes its visit count cover the scene.
  NodeWalk walk(model, out);
  for (const int root_node : root_nodes(model)) MORVA_TRY(walk.traverse_node(root_node, kIdentity));
  return out;
}

}  // namespace engine3d
