// glTF import: geometry, materials and node hierarchy read from small models written beside the test, the faults
// a malformed file must not turn into crashes or endless walks, and the package root that no file may leave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine-3d/mesh/gltf_import.h"
#include "morva-base/testing/temp_dir.h"

namespace engine3d {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Json = nlohmann::ordered_json;

// Builds a glTF document whose buffer is a file beside it: positions, optional normals and 16-bit indices per
// primitive, one mesh per primitive.
class ModelBuilder {
 public:
  // Appends accessors in a fixed order: positions, normals if given, indices last, so
  // `accessors.back()` is the index accessor right after a call. The returned mesh index is also
  // the index of the primitive across the document, since each mesh holds exactly one.
  int add_primitive(const std::vector<Vec3>& positions, const std::vector<std::uint16_t>& indices,
                    const std::vector<Vec3>& normals = {}) {
    Json primitive;
    primitive["attributes"]["POSITION"] = add_accessor(vec3_bytes(positions), positions.size(), "VEC3", 5126);
    if (!normals.empty())
      primitive["attributes"]["NORMAL"] = add_accessor(vec3_bytes(normals), normals.size(), "VEC3", 5126);
    // The indices are copied in the host's byte order, while glTF buffers are little-endian, so
    // the builder assumes a little-endian host. Three indices give 6 bytes.
    std::string index_bytes(indices.size() * 2, '\0');
    std::memcpy(index_bytes.data(), indices.data(), index_bytes.size());
    primitive["indices"] = add_accessor(index_bytes, indices.size(), "SCALAR", 5123);
    Json mesh;
    mesh["primitives"].push_back(primitive);
    document_["meshes"].push_back(mesh);
    return static_cast<int>(document_["meshes"].size()) - 1;
  }
  Json& document() { return document_; }
  // Valid only after add_primitive, and it follows the newest mesh: a primitive has to be edited
  // before the next one is added.
  Json& last_primitive() { return document_["meshes"].back()["primitives"].back(); }

  // Writes the document at `name` and the buffer at `buffer_file` (both below `dir`; no buffer file when empty),
  // the document naming its buffer `buffer_uri`.
  std::filesystem::path write(const morva::base::testing::TempDir& dir, const std::string& name = "model.gltf",
                              const std::string& buffer_uri = "model.bin",
                              const std::string& buffer_file = "model.bin") {
    document_["asset"]["version"] = "2.0";
    // Assigned afresh on each write, so a test may change the document and write the same builder
    // again. The length is that of the builder's own bytes, even when `buffer_uri` names some
    // other file.
    document_["buffers"] = Json::array({{{"uri", buffer_uri}, {"byteLength", bin_.size()}}});
    if (!buffer_file.empty()) dir.write(buffer_file, bin_);
    return dir.write(name, document_.dump());
  }
  const std::string& bin() const { return bin_; }

 private:
  // Copies the vectors as raw memory, which matches a tightly packed VEC3 view only while Vec3 is
  // three floats without padding: three positions make 36 bytes.
  static std::string vec3_bytes(const std::vector<Vec3>& values) {
    std::string bytes(values.size() * sizeof(Vec3), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
  }
  int add_accessor(const std::string& bytes, std::size_t count, const char* type, int component) {
    // Taken before the bytes are appended, so it is where this accessor's data starts. The view's
    // length leaves out the zeros added afterwards, which bring the next offset to a multiple of
    // four: 6 index bytes at offset 36 take the buffer to 44, not 42.
    const std::size_t offset = bin_.size();
    bin_ += bytes;
    while (bin_.size() % 4 != 0) bin_.push_back('\0');
    document_["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes.size()}});
    // The view was pushed just above, so size minus one names it. Each accessor gets a view of its
    // own.
    document_["accessors"].push_back({{"bufferView", document_["bufferViews"].size() - 1},
                                      {"componentType", component},
                                      {"count", count},
                                      {"type", type}});
    return static_cast<int>(document_["accessors"].size()) - 1;
  }

  Json document_ = Json::object();
  // Padded after every accessor, so its size stays a multiple of four and it can serve unchanged
  // as a GLB chunk.
  std::string bin_;
};

// A 1 x 1 RGBA PNG file, chunks and checksums made here.
std::string one_pixel_png() {
  // PNG stores its integers with the high byte first: 1 becomes 00 00 00 01.
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const auto chunk = [&](const std::string& type, const std::string& data) {
    // The checksum covers the chunk's type and data but not its length, so these two are joined
    // before the length goes in front.
    const std::string typed = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(crc);
  };
  // A PNG row starts with its filter byte, here 0 for unfiltered, so one RGBA pixel takes five
  // bytes.
  const std::string scanline{'\0', '\x10', '\x20', '\x30', '\xff'};
  // An upper bound goes in and compress() puts the real size back in the same variable; without
  // the resize below, the chunk would carry the unused tail of the buffer.
  uLongf compressed_size = compressBound(scanline.size());
  std::string compressed(compressed_size, '\0');
  compress(reinterpret_cast<Bytef*>(compressed.data()), &compressed_size,
           reinterpret_cast<const Bytef*>(scanline.data()), scanline.size());
  compressed.resize(compressed_size);
  const std::string header = be32(1) + be32(1) + std::string{'\x08', '\x06', '\0', '\0', '\0'};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) + chunk("IEND", "");
}

// Counter-clockwise seen from +z: the edges (1,0,0) and (0,1,0) have the cross product (0,0,1),
// which is the face normal the tests expect.
const std::vector<Vec3> kTriangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST(GltfImportTest, PrimitivesWithoutNormalsGetFaceNormals) {
  const morva::base::testing::TempDir dir;
  ModelBuilder model;
  // Seven indices: two triangles, the second degenerate (two corners in one place), and one index left over.
  model.add_primitive({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2, 1, 3, 2, 0});
  model.document()["nodes"] = Json::array({{{"mesh", 0}}});
  auto imported = load_gltf(model.write(dir), dir.path());
  ASSERT_TRUE(imported) << imported.error().message();
  ASSERT_EQ(imported->meshes.size(), 1u);
  const MeshData& mesh = imported->meshes[0];
  // Face normals can't be shared between triangles, so each corner gets a vertex of its own: four
  // positions become 2 x 3 = 6 vertices with running indices, and the seventh index is dropped.
  ASSERT_EQ(mesh.vertices.size(), 6u);
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(mesh.vertices[0].normal[2], 1.0f);
  // Corners 1 and 3 coincide, so one edge and with it the cross product is zero. The normal has to
  // stay zero; dividing by its length would give NaN.
  for (int k = 3; k < 6; ++k) {
    EXPECT_EQ(mesh.vertices[k].normal[0], 0.0f);
    EXPECT_EQ(mesh.vertices[k].normal[1], 0.0f);
    EXPECT_EQ(mesh.vertices[k].normal[2], 0.0f);
  }
  ASSERT_EQ(imported->node_instances.size(), 1u);
  // A primitive that names no material gets index 0, even though this document has no materials.
  EXPECT_EQ(imported->node_instances[0].material_indices, (std::vector<std::uint32_t>{0}));
}

TEST(GltfImportTest, NormalsMaterialsAndTheHierarchy) {
  const morva::base::testing::TempDir dir;
  ModelBuilder model;
  model.add_primitive(kTriangle, {0, 1, 2}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
  // Set before the second add_primitive call, which would move last_primitive() on to the other
  // mesh.
  model.last_primitive()["material"] = 1;
  model.add_primitive(kTriangle, {0, 2, 1});
  // A reference to the builder's document, so the scenes added further down reach the second
  // write.
  auto& doc = model.document();
  doc["materials"] =
      Json::array({Json::object(),
                   {{"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 0.5}}, {"metallicFactor", 0.25}}},
                    {"emissiveFactor", {0, 1, 0}}}});
  // No scenes: the roots are the nodes nobody lists as a child, so the child's mesh is drawn once, under its
  // parent's translation.
  doc["nodes"] =
      Json::array({{{"mesh", 0}, {"children", {1}}, {"translation", {1, 2, 3}}}, {{"mesh", 1}, {"scale", {2, 2, 2}}}});
  auto imported = load_gltf(model.write(dir), dir.path());
  ASSERT_TRUE(imported) << imported.error().message();
  // With normals in the file the vertices and indices stay as written; only primitives without
  // them are expanded.
  EXPECT_EQ(imported->meshes[0].vertices.size(), 3u);
  EXPECT_EQ(imported->meshes[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
  ASSERT_EQ(imported->materials.size(), 2u);
  // The empty material takes the defaults, white and fully metallic. The second one leaves out its
  // roughness and gets 1 as well, so defaults apply field by field.
  EXPECT_EQ(imported->materials[0].base_color, (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(imported->materials[0].metallic, 1.0f);
  EXPECT_EQ(imported->materials[1].base_color, (Vec4{1, 0, 0, 0.5f}));
  EXPECT_EQ(imported->materials[1].metallic, 0.25f);
  EXPECT_EQ(imported->materials[1].roughness, 1.0f);
  EXPECT_EQ(imported->materials[1].emissive, (Vec3{0, 1, 0}));
  ASSERT_EQ(imported->node_instances.size(), 2u);
  EXPECT_EQ(imported->node_instances[0].material_indices, (std::vector<std::uint32_t>{1}));
  // Instances point into the list of all primitives: mesh 0 has one, so mesh 1 starts at 1. The
  // parent's instance comes before the child's.
  EXPECT_EQ(imported->node_instances[1].first_primitive, 1u);
  // Column-major, with the translation in elements 12 to 14. The parent's matrix multiplies from
  // the left, so the child's scale leaves the translation at (1, 2, 3); the reverse order would
  // double it to (2, 4, 6).
  const Mat4& child = imported->node_instances[1].world;
  EXPECT_EQ(child[0], 2.0f);
  EXPECT_EQ((Vec3{child[12], child[13], child[14]}), (Vec3{1, 2, 3}));

  // A default scene decides the roots.
  doc["scenes"] = Json::array({{{"nodes", {0}}}, {{"nodes", {1}}}});
  // Scene 1 lists only node 1. Node 0, which was a root without scenes, is no longer reached, and
  // one instance is left.
  doc["scene"] = 1;
  imported = load_gltf(model.write(dir), dir.path());
  ASSERT_TRUE(imported) << imported.error().message();
  ASSERT_EQ(imported->node_instances.size(), 1u);
  EXPECT_EQ(imported->node_instances[0].first_primitive, 1u);
}

TEST(GltfImportTest, BinaryFormAndPngImagesAreRead) {
  const morva::base::testing::TempDir dir;
  ModelBuilder model;
  model.add_primitive(kTriangle, {0, 1, 2});
  auto& doc = model.document();
  doc["nodes"] = Json::array({{{"mesh", 0}}});
  doc["images"] = Json::array({{{"uri", "pixel.png"}}});
  dir.write("pixel.png", one_pixel_png());
  auto imported = load_gltf(model.write(dir), dir.path());
  ASSERT_TRUE(imported) << imported.error().message();

  // The same document as GLB: a JSON chunk and a BIN chunk, the buffer without a URI.
  Json glb_doc = doc;
  glb_doc["asset"]["version"] = "2.0";
  // A buffer without a URI stands for the BIN chunk. Replacing the list drops the entry with
  // "model.bin" that write() has put into the copied document.
  glb_doc["buffers"] = Json::array({{{"byteLength", model.bin().size()}}});
  std::string json = glb_doc.dump();
  while (json.size() % 4 != 0) json.push_back(' ');
  // Copies the host's bytes, which are right for GLB's little-endian fields on a little-endian
  // host only.
  const auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // The total counts the 12-byte file header and an 8-byte header before each chunk. The chunk
  // type "BIN\0" needs its explicit length of 4, or the string would stop before the zero byte.
  const std::string glb = "glTF" + u32(2) +
                          u32(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + model.bin().size())) +
                          u32(static_cast<std::uint32_t>(json.size())) + "JSON" + json +
                          u32(static_cast<std::uint32_t>(model.bin().size())) + std::string("BIN\0", 4) + model.bin();
  imported = load_gltf(dir.write("model.glb", glb), dir.path());
  ASSERT_TRUE(imported) << imported.error().message();
  EXPECT_EQ(imported->meshes.size(), 1u);
  EXPECT_EQ(imported->node_instances.size(), 1u);
}

TEST(GltfImportTest, MalformedModelsAreRefused) {
  // `spoil` fills an empty builder with a broken model, and `message` is the start of the error it
  // must give.
  struct Case {
    std::string name;
    std::function<void(ModelBuilder&)> spoil;
    std::string message;
  };
  const std::vector<Case> cases{
      {"index past the positions",
       [](ModelBuilder& m) {
         m.add_primitive(kTriangle, {0, 1, 9});
       },
       "glTF primitive index out of range"},
      {"index past the positions with normals",
       [](ModelBuilder& m) {
         // Repeated with normals because such a primitive keeps its indices instead of being
         // expanded, and a bad index must be caught there too.
         m.add_primitive(kTriangle, {0, 1, 9}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
       },
       "glTF primitive index out of range"},
      {"positions past the accessors",
       [](ModelBuilder& m) {
         m.add_primitive(kTriangle, {0, 1, 2});
         // The model has accessors 0 and 1 only, positions and indices.
         m.last_primitive()["attributes"]["POSITION"] = 7;
       },
       "glTF import: accessor 7 out of range"},
      {"normals past the accessors",
       [](ModelBuilder& m) {
         m.add_primitive(kTriangle, {0, 1, 2}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
         m.last_primitive()["attributes"]["NORMAL"] = 9;
       },
       "glTF import: accessor 9 out of range"},
      {"no positions",
       [](ModelBuilder& m) {
         m.add_primitive(kTriangle, {0, 1, 2});
         m.last_primitive()["attributes"].erase("POSITION");
       },
       "glTF primitive missing POSITION attribute"},
      {"no indices",
       [](ModelBuilder& m) {
         m.add_primitive(kTriangle, {0, 1, 2});
         m.last_primitive().erase("indices");
       },
       "glTF primitive missing indices"},
      {"indices beyond their view",
       [](ModelBuilder& m) {
         m.add_primitive(kTriangle, {0, 1, 2});
         // The index accessor is the last one added. 400 indices of two bytes need 800 bytes, but
         // its view holds 6; the importer reports this like absent indices.
         m.document()["accessors"].back()["count"] = 400;
       },
       "glTF primitive missing indices"},
      {"cycle",
       [](ModelBuilder& m) {
         m.add_primitive(kTriangle, {0, 1, 2});
         // Each node is the other's child, so neither would count as a root by itself. The scene
         // below names node 0 to make the walk enter the cycle.
         m.document()["nodes"] = Json::array({{{"mesh", 0}, {"children", {1}}}, {{"children", {0}}}});
         m.document()["scenes"] = Json::array({{{"nodes", {0}}}});
       },
       "glTF node hierarchy has a cycle"},
      {"GIF image",
       [](ModelBuilder& m) {
         m.add_primitive(kTriangle, {0, 1, 2});
         m.document()["images"] =
             Json::array({{{"uri", "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs="}}});
       },
       "glTF import: "},
  };
  for (const Case& c : cases) {
    const morva::base::testing::TempDir dir;
    ModelBuilder model;
    c.spoil(model);
    // Cases that bring no nodes get one that draws mesh 0; the cycle case keeps its own.
    if (!model.document().contains("nodes")) model.document()["nodes"] = Json::array({{{"mesh", 0}}});
    const auto imported = load_gltf(model.write(dir), dir.path());
    ASSERT_FALSE(imported) << c.name;
    EXPECT_THAT(imported.error().message(), StartsWith(c.message)) << c.name;
  }
}

TEST(GltfImportTest, NothingOutsideThePackageRootIsRead) {
  const morva::base::testing::TempDir dir;
  const auto root = dir.mkdir("app/models");
  // Both files exist, so a refusal can't come from a missing file, and the message checks show
  // that the path was the reason.
  dir.write("secret.bin", std::string(36, 'x'));
  dir.write("secret.png", "not an image");

  // A buffer two folders up, an image beside it, a model outside the root, and a link out of it.
  ModelBuilder model;
  model.add_primitive(kTriangle, {0, 1, 2});
  model.document()["nodes"] = Json::array({{{"mesh", 0}}});
  // The empty last argument keeps the builder from writing a buffer file. From app/models, the URI
  // climbs to the test directory and its secret.bin.
  auto escaping_buffer = model.write(dir, "app/models/model.gltf", "../../secret.bin", "");
  auto refused = load_gltf(escaping_buffer, root);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("lies outside the package root"));

  ModelBuilder with_image;
  with_image.add_primitive(kTriangle, {0, 1, 2});
  with_image.document()["nodes"] = Json::array({{{"mesh", 0}}});
  with_image.document()["images"] = Json::array({{{"uri", "../../secret.png"}}});
  // This buffer lies inside the root and is really written, which leaves the image as the only
  // thing to refuse.
  refused = load_gltf(with_image.write(dir, "app/models/image.gltf", "image.bin", "app/models/image.bin"), root);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("lies outside the package root"));

  // As text this path begins with the root; only resolving the ".." parts shows that it leaves it,
  // so a plain prefix comparison would let it through.
  refused = load_gltf(dir.path() / "app/models/../../secret.bin", root);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "model path escapes the package root");

  // The link's own path lies inside the root and its URI has no "..", so the check has to follow
  // links to see where the file is.
  std::filesystem::create_symlink(dir.path() / "secret.bin", root / "link.bin");
  ModelBuilder linked;
  linked.add_primitive(kTriangle, {0, 1, 2});
  linked.document()["nodes"] = Json::array({{{"mesh", 0}}});
  refused = load_gltf(linked.write(dir, "app/models/linked.gltf", "link.bin", ""), root);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("lies outside the package root"));
}

TEST(GltfImportTest, PathWithinComparesWholeComponents) {
  EXPECT_TRUE(path_within("/app/models/a.gltf", "/app"));
  // The root counts as within itself, with or without a trailing slash.
  EXPECT_TRUE(path_within("/app", "/app/"));
  // "/application" begins with the characters of "/app" but is another component, which a string
  // prefix test would miss.
  EXPECT_FALSE(path_within("/application/a.gltf", "/app"));
  EXPECT_FALSE(path_within("/", "/app"));
}

}  // namespace
}  // namespace engine3d
