// Parse-layer behaviour on small hand-made documents: what is accepted, what is refused and why.
#include <cstring>
#include <algorithm>
#include <functional>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/render/GLInternal.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture2D.h"
#include "engine/vrm/GltfImage.h"
#include "engine/vrm/GltfUnpack.h"
#include "engine/vrm/VrmExtension.h"
#include "stb_image_write.h"
#include "tests/engine/vrm/VrmTestSupport.h"

using namespace engine::vrm;
using nlohmann::json;
using vrmtest::ExpectFormatError;
using vrmtest::MiniGltf;

namespace {

// Encodes a w by h picture as PNG in memory. The callback gives each pixel as 0xRRGGBBAA, with y =
// 0 as the top row, which is the order PNG stores rows in.
std::vector<uint8_t> Png(int w, int h, const std::function<uint32_t(int, int)>& pixel) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixel(x, y);
      // Splits the value from the high byte down, so 0xff0000ff becomes the bytes 255, 0, 0, 255,
      // opaque red, whatever the byte order of the machine.
      rgba.insert(rgba.end(), {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
  std::vector<uint8_t> out;
  // stb hands the encoded bytes to the callback together with the context pointer, here the output
  // vector. The callback appends, so it works however many pieces arrive. The last argument, w *
  // 4, is the length of a row in bytes.
  stbi_write_png_to_func(
      [](void* c, void* d, int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(c);
        v->insert(v->end(), (uint8_t*)d, (uint8_t*)d + n);
      },
      &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

TEST(GltfParse, SelfContainedTextDocumentParsesAndUnpacks) {
  const GltfDocument doc = Parse(MiniGltf::Triangle().Bytes());
  // The bytes are plain JSON text and not a GLB container, so the geometry has to come from inside
  // the JSON itself.
  EXPECT_FALSE(doc.binary());
  const MeshData mesh = UnpackMesh(doc, 0);
  ASSERT_EQ(mesh.primitives.size(), 1u);
  EXPECT_EQ(mesh.primitives[0].positions[1], glm::vec3(1, 0, 0));
  EXPECT_EQ(mesh.primitives[0].indices, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(GltfParse, ExternalUrisAreRefusedNamingTheUri) {
  struct Case {
    const char* name;
    std::function<void(MiniGltf&)> edit;
    const char* fragment;
  };
  // The first case only sets a marker key, which the loop below turns into a second buffer. The
  // other two put their URI straight into the document.
  const Case cases[] = {
      {"buffer file", [](MiniGltf& g) { g.j["extraBuffer"] = true; }, "external URI refused: \"secret.bin\""},
      {"image path",
       [](MiniGltf& g) {
         // In a nlohmann initialiser the innermost braces are a key and its value, the middle ones
         // the object and the outer ones the array. With one level fewer, "images" would become an
         // object instead of a list.
         g.j["images"] = {{{"uri", "../textures/skin.png"}}};
       },
       "external URI refused: \"../textures/skin.png\""},
      {"image http",
       [](MiniGltf& g) {
         g.j["images"] = {{{"uri", "http://example.com/a.png"}}};
       },
       "external URI refused: \"http://example.com/a.png\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document for each case, so one edit never carries over into the next.
    MiniGltf g = MiniGltf::Triangle();
    c.edit(g);
    std::vector<uint8_t> bytes = g.Bytes();
    // The marker asks for a buffer added to the finished text: the bytes are parsed back, the
    // entry is appended after the existing buffers, and the result is serialised again.
    if (g.j.contains("extraBuffer")) {
      json j = json::parse(bytes.begin(), bytes.end());
      j["buffers"].push_back({{"uri", "secret.bin"}, {"byteLength", 4}});
      const std::string s = j.dump();
      bytes.assign(s.begin(), s.end());
    }
    ExpectFormatError([&] { Parse(bytes); }, c.fragment);
  }
}

TEST(GltfParse, StructuralFaultsAreNamed) {
  struct Case {
    const char* name;
    std::function<void(MiniGltf&)> edit;
    const char* fragment;
  };
  // The numbers follow from the triangle's three float VEC3 positions of 12 bytes each, 36 in all.
  // A count of 4 needs 4 * 12 = 48 bytes, a stride of 8 is below the 12 of one element, and
  // 4000000000 elements would need 48000000000 bytes, a product that no longer fits in 32 bits.
  const Case cases[] = {
      {"node cycle",
       [](MiniGltf& g) {
         // Nodes 0 and 1 are each other's child. Each has exactly one parent, so a check for
         // double parents cannot find this; it takes a search for cycles.
         g.j["nodes"] = {{{"children", {1}}}, {{"children", {0}}}};
         g.j["scenes"] = json::array();
       },
       "the node hierarchy has a cycle"},
      {"two parents",
       [](MiniGltf& g) {
         // Nodes 0 and 1 both claim node 2. The message names parent 0, the one that came first.
         g.j["nodes"] = {{{"children", {2}}}, {{"children", {2}}}, json::object()};
         g.j["scenes"] = {{{"nodes", {0, 1}}}};
       },
       "child 2 already has parent 0"},
      {"missing child", [](MiniGltf& g) { g.j["nodes"][0]["children"] = {7}; }, "node 0: child 7 does not exist"},
      {"missing material", [](MiniGltf& g) { g.j["meshes"][0]["primitives"][0]["material"] = 3; },
       "material 3 does not exist"},
      {"accessor past view", [](MiniGltf& g) { g.j["accessors"][0]["count"] = 4; },
       "accessor 0: byte range 0..48 exceeds buffer view 0 (length 36)"},
      {"huge count", [](MiniGltf& g) { g.j["accessors"][0]["count"] = 4000000000u; }, "accessor 0"},
      {"view past buffer", [](MiniGltf& g) { g.j["bufferViews"][1]["byteLength"] = 400; }, "buffer view 1: byte range"},
      {"stride below element", [](MiniGltf& g) { g.j["bufferViews"][0]["byteStride"] = 8; },
       "smaller than its element"},
      {"position type", [](MiniGltf& g) { g.j["accessors"][0]["type"] = "VEC2"; },
       "attribute POSITION has an invalid type"},
      {"index past vertices",
       [](MiniGltf& g) {
         // Adds view 2 with the indices 0, 1, 9 and points the index accessor at it. The accessor
         // itself stays well formed, so only the comparison with the three vertices can refuse the
         // 9.
         g.View(std::vector<uint16_t>{0, 1, 9});
         g.j["accessors"][1]["bufferView"] = 2;
       },
       "index 9 in accessor 1 is out of range (vertex count 3)"},
      {"scene root", [](MiniGltf& g) { g.j["scenes"][0]["nodes"] = {5}; }, "scene 0: node 5 does not exist"},
      {"texture image",
       [](MiniGltf& g) {
         // The document has no images at all, so any source index is out of range.
         g.j["textures"] = {{{"source", 2}}};
       },
       "texture 0: image 2 does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniGltf g = MiniGltf::Triangle();
    c.edit(g);
    ExpectFormatError([&] { Parse(g.Bytes()); }, c.fragment);
  }
}

TEST(GltfParse, JointIndexBeyondTheSkinIsRefused) {
  MiniGltf g = MiniGltf::Triangle();
  // Twelve unsigned bytes (component type 5121) make three VEC4 elements, one per vertex. Their
  // first joints are 0, 1 and 2 and the other slots are 0.
  const int joints = g.Accessor(g.View(std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), 5121, 3, "VEC4");
  g.j["meshes"][0]["primitives"][0]["attributes"]["JOINTS_0"] = joints;
  // A mesh does not say which skin it is drawn with. Node 0 names both, and only that pairing
  // gives the joint indices a range to be checked against.
  g.j["nodes"] = {{{"mesh", 0}, {"skin", 0}, {"children", {1, 2}}}, json::object(), json::object()};
  // Two joints allow the indices 0 and 1, so the third vertex, which uses joint 2, is refused.
  g.j["skins"] = {{{"joints", {1, 2}}}};
  ExpectFormatError([&] { Parse(g.Bytes()); }, "uses joint 2 but skin 0 has 2 joints");
  // With a third joint the same vertex data is accepted, which shows that the range alone caused
  // the refusal.
  g.j["skins"][0]["joints"] = {0, 1, 2};
  EXPECT_NO_THROW(Parse(g.Bytes()));
}

TEST(GltfParse, BadContainersAndJsonAreNamed) {
  const std::vector<uint8_t> garbage = {'{', '"', 'a', '"', ':'};
  ExpectFormatError([&] { Parse(garbage); }, "JSON:");
  ExpectFormatError([&] { Parse(std::vector<uint8_t>{}); }, "empty file");
  const std::string array = "[1,2]";
  ExpectFormatError([&] { Parse(std::vector<uint8_t>(array.begin(), array.end())); }, "not an object");
  // A GLB header by itself: magic, version 2 and a total length of 12. The length matches the
  // bytes, but the 8-byte header of the JSON chunk has no room.
  std::vector<uint8_t> glb = {'g', 'l', 'T', 'F', 2, 0, 0, 0, 12, 0, 0, 0};
  ExpectFormatError([&] { Parse(glb); }, "shorter than its header");
  // Twenty bytes are the 12-byte header plus the header of an empty JSON chunk. The size is in
  // order this time, so the version is what gets reported.
  glb = {'g', 'l', 'T', 'F', 1, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 'J', 'S', 'O', 'N'};
  ExpectFormatError([&] { Parse(glb); }, "version 1 is not supported");
}

// From shared bytes the BIN chunk is read where it lies: tinygltf's copy is released, every view points into the
// file's bytes, and what unpacks is what the copying parse gives.
TEST(GltfParse, SharedBytesAreReadInPlace) {
  // The pointer type picks the overload: a plain vector gives the document its own copy of the
  // data, a shared pointer lets it read in the caller's bytes.
  auto bytes = std::make_shared<const std::vector<uint8_t>>(vrmtest::ReadFile(vrmtest::Asset("Tessaline.vrm")));
  const GltfDocument copied = Parse(*bytes);
  const GltfDocument shared = Parse(bytes);
  ASSERT_TRUE(shared.binary());
  ASSERT_FALSE(shared.model().buffers.empty());
  EXPECT_TRUE(shared.model().buffers[0].data.empty());
  // One count is the test's own pointer and the other the document's. The views point into these
  // bytes, so the document has to hold a share for as long as it lives.
  EXPECT_EQ(bytes.use_count(), 2) << "the document keeps the bytes alive";
  const uint8_t* begin = bytes->data();
  const uint8_t* end = begin + bytes->size();
  for (size_t v = 0; v < shared.model().bufferViews.size(); ++v) {
    const auto view = shared.BufferViewBytes(static_cast<int>(v));
    // The end of a view may equal the end of the file, since it points one past the last byte.
    EXPECT_TRUE(view.data() >= begin && view.data() + view.size() <= end) << "view " << v;
    const auto other = copied.BufferViewBytes(static_cast<int>(v));
    // The sizes must match before memcmp, which reads view.size() bytes from both sides.
    ASSERT_EQ(view.size(), other.size());
    EXPECT_EQ(std::memcmp(view.data(), other.data(), view.size()), 0) << "view " << v;
  }
  EXPECT_EQ(UnpackMesh(shared, 0).primitives[0].positions, UnpackMesh(copied, 0).primitives[0].positions);
}

// Stands in for tinygltf's image decoder: it reports success and leaves the image without pixels.
// Parse does not decode pictures either, so the two models can be compared as they are.
bool IgnoreImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;
}

// The parse reads the document's JSON once, each object through tinygltf's reader of it: the model is the one
// tinygltf's own load of the file makes (but for the VRM extension and extras, which only the document's JSON holds),
// for binary and text files, with sparse data, data: URI pictures, samplers and cameras.
TEST(GltfParse, TheModelIsTheOneTinygltfsOwnLoadMakes) {
  MiniGltf text = MiniGltf::Triangle();
  text.j["images"] = {
      {{"uri", "data:image/png;base64," + vrmtest::Base64(Png(2, 2, [](int, int) { return 0xff0000ffu; }))}}};
  // These are the glTF codes for nearest filtering (9728) and clamp to edge (33071). They differ
  // from the defaults, so a sampler that was skipped would show.
  text.j["samplers"] = {{{"magFilter", 9728}, {"wrapS", 33071}}};
  text.j["textures"] = {{{"source", 0}, {"sampler", 0}}};
  text.j["cameras"] = {{{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}}}}};
  text.j["nodes"][0]["camera"] = 0;
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {{"Tessaline.vrm", vrmtest::ReadFile(vrmtest::Asset("Tessaline.vrm"))},
                        {"rig-sparse.vrm", vrmtest::ReadFile(vrmtest::TestModel("rig-sparse.vrm"))},
                        {"prop.glb", vrmtest::ReadFile(vrmtest::TestModel("prop.glb"))},
                        {"text", text.Bytes()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Guards the look at the first byte below.
    ASSERT_FALSE(c.bytes.empty());
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&IgnoreImage, nullptr);
    tinygltf::Model reference;
    std::string err, warn;
    // A GLB file starts with the magic "glTF" and a JSON document with a brace, so one byte is
    // enough to choose the loader.
    const bool binary = c.bytes[0] == 'g';
    ASSERT_TRUE(binary
                    ? loader.LoadBinaryFromMemory(&reference, &err, &warn, c.bytes.data(),
                                                  static_cast<unsigned>(c.bytes.size()))
                    : loader.LoadASCIIFromString(&reference, &err, &warn, reinterpret_cast<const char*>(c.bytes.data()),
                                                 static_cast<unsigned>(c.bytes.size()), ""))
        << err;
    // Cleared on the reference side only, because the document keeps the top-level extensions and
    // extras in its JSON and not in the model. Left in place, they would make the comparison of
    // the whole models fail.
    reference.extensions.clear();
    reference.extras = {};
    const GltfDocument doc = Parse(c.bytes);
    tinygltf::Model ours = doc.model();
    // Compared part by part first so that a failure names the part. The comparison of the whole
    // models at the end covers the rest, such as scenes, images and buffers.
    EXPECT_EQ(ours.bufferViews, reference.bufferViews);
    EXPECT_EQ(ours.accessors, reference.accessors);
    EXPECT_EQ(ours.meshes, reference.meshes);
    EXPECT_EQ(ours.nodes, reference.nodes);
    EXPECT_EQ(ours.materials, reference.materials);
    EXPECT_EQ(ours.textures, reference.textures);
    EXPECT_EQ(ours.samplers, reference.samplers);
    EXPECT_EQ(ours.cameras, reference.cameras);
    EXPECT_EQ(ours.skins, reference.skins);
    EXPECT_TRUE(ours == reference) << "the models differ in a part not compared above";
  }
}

TEST(GltfUnpackTest, InterleavedNormalisedAndSparseDataUnpack) {
  MiniGltf g = MiniGltf::Triangle();
  // Interleaved view: uv as normalised unsigned shorts at offset 0, stride 8.
  const int view = g.View(std::vector<uint16_t>{0, 65535, 0, 0, 65535, 0, 0, 0, 32768, 32768, 0, 0}, 8);
  // Component type 5123 is an unsigned short. The stride of 8 bytes spans four shorts, of which
  // the first two are the uv and the others filler, so the vertices read (0, 65535), (65535, 0)
  // and (32768, 32768).
  const int uv = g.Accessor(view, 5123, 3, "VEC2");
  // Makes 65535 read as 1.0. The third vertex gives 32768 / 65535 = 0.500008, hence the tolerance
  // in its check.
  g.j["accessors"][uv]["normalized"] = true;
  g.j["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] = uv;
  // A morph target with no buffer view and one sparse element: vertex 2 moves by (0, 0, 0.5).
  const int sIdx = g.View(std::vector<uint16_t>{2, 0});
  const int sVal = g.View(std::vector<float>{0, 0, 0.5f});
  // Without a buffer view the accessor starts as three zero vectors, and the sparse part then
  // overwrites single elements. Its count of 1 means that only the first index, 2, is used; the 0
  // after it in the view is padding.
  json target = {{"componentType", 5126},
                 {"count", 3},
                 {"type", "VEC3"},
                 {"sparse",
                  {{"count", 1},
                   {"indices", {{"bufferView", sIdx}, {"componentType", 5123}}},
                   {"values", {{"bufferView", sVal}}}}}};
  g.j["accessors"].push_back(target);
  // The target was just appended, so its accessor index is the size less one. An accessor added
  // between the two statements would break this.
  g.j["meshes"][0]["primitives"][0]["targets"] = {{{"POSITION", static_cast<int>(g.j["accessors"].size() - 1)}}};
  // glTF itself has no field for morph target names; by convention they sit in the mesh's extras,
  // in the order of the targets.
  g.j["meshes"][0]["extras"] = {{"targetNames", {"Blink"}}};
  const GltfDocument doc = Parse(g.Bytes());
  MeshData mesh = UnpackMesh(doc, 0);
  const PrimitiveData& p = mesh.primitives[0];
  EXPECT_EQ(p.uv0[0], glm::vec2(0, 1));
  EXPECT_EQ(p.uv0[1], glm::vec2(1, 0));
  EXPECT_NEAR(p.uv0[2].x, 0.5f, 1e-4f);
  ASSERT_EQ(mesh.targetNames, std::vector<std::string>{"Blink"});
  // Vertex 0 is not listed in the sparse part and so keeps the zero it started with.
  EXPECT_EQ(p.targets[0].positions[0], glm::vec3(0));
  EXPECT_EQ(p.targets[0].positions[2], glm::vec3(0, 0, 0.5f));

  // Changes the mesh in place. Negating z mirrors it, which would turn its triangles inside out,
  // so the last two indices of each triangle are swapped as well: 0, 1, 2 becomes 0, 2, 1.
  ToEngineSpace(mesh);
  EXPECT_EQ(mesh.primitives[0].targets[0].positions[2], glm::vec3(0, 0, -0.5f));
  EXPECT_EQ(mesh.primitives[0].indices, (std::vector<uint32_t>{0, 2, 1}));
}

TEST(GltfUnpackTest, SparseIndexPastCountIsRefused) {
  MiniGltf g = MiniGltf::Triangle();
  // The accessor has three elements, so 2 is the last valid index and 3 is the first one past the
  // end. Parse already refuses it, before anything is unpacked.
  const int sIdx = g.View(std::vector<uint16_t>{3, 0});
  const int sVal = g.View(std::vector<float>{0, 0, 0.5f});
  g.j["accessors"].push_back({{"componentType", 5126},
                              {"count", 3},
                              {"type", "VEC3"},
                              {"sparse",
                               {{"count", 1},
                                {"indices", {{"bufferView", sIdx}, {"componentType", 5123}}},
                                {"values", {{"bufferView", sVal}}}}}});
  ExpectFormatError([&] { Parse(g.Bytes()); }, "sparse index 3 exceeds count 3");
}

TEST(GltfImageTest, DecodeFlipsRowsSoRowZeroIsTheBottom) {
  // Top row red, bottom row blue.
  const auto png = Png(2, 2, [](int, int y) { return y == 0 ? 0xff0000ffu : 0x0000ffffu; });
  MiniGltf g = MiniGltf::Triangle();
  // The PNG bytes become a buffer view of their own. Such an image has no URI, so the MIME type
  // has to state the format.
  g.j["images"] = {{{"bufferView", g.View(png)}, {"mimeType", "image/png"}}};
  const GltfDocument doc = Parse(g.Bytes());
  const DecodedImage img = DecodeImage(doc, 0);
  ASSERT_EQ(img.width, 2);
  ASSERT_EQ(img.height, 2);
  // A row is 2 * 4 = 8 bytes, so byte 0 is the red and byte 2 the blue of row 0, while bytes 8 and
  // 10 are the same channels in row 1.
  EXPECT_EQ(img.rgba[0], 0);  // row 0: blue
  EXPECT_EQ(img.rgba[2], 255);
  EXPECT_EQ(img.rgba[8], 255);  // row 1: red
  EXPECT_EQ(img.rgba[10], 0);
}

TEST(GltfImageTest, OversizedAndBrokenImagesAreRefusedBeforeDecoding) {
  // A PNG header claiming 9000x9000 with no pixel data behind it.
  auto png = Png(1, 1, [](int, int) { return 0xffffffffu; });
  const uint32_t big = 9000;
  // PNG stores its numbers with the high byte first: 9000 is 0x2328 and becomes 0, 0, 0x23, 0x28.
  const uint8_t be[4] = {uint8_t(big >> 24), uint8_t(big >> 16), uint8_t(big >> 8), uint8_t(big)};
  // The width follows the 8-byte signature and the length and type of the first chunk, 4 bytes
  // each, so it starts at byte 16 and the height at byte 20.
  std::memcpy(&png[16], be, 4);
  std::memcpy(&png[20], be, 4);
  ExpectFormatError([&] { DecodeImageBytes(png, "image 4"); },
                    "image 4: size 9000x9000 exceeds the limit of 8192x8192");
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  ExpectFormatError([&] { DecodeImageBytes(gif, "image 1"); }, "image 1: not a PNG or JPEG image");
  // The first half of the file still holds a good header, so the format and size checks pass and
  // the failure comes from the decoder itself.
  auto cut = Png(4, 4, [](int x, int y) { return uint32_t(x * 0x10203040 + y); });
  cut.resize(cut.size() / 2);
  ExpectFormatError([&] { DecodeImageBytes(cut, "image 2"); }, "image 2: cannot decode");
}

// A picture as a GPU texture level, read through a framebuffer (GLES has no glGetTexImage).
std::vector<uint8_t> ReadLevel(engine::Texture2D& t, int level) {
  // Each level halves the size, rounded down, and stays at 1 at least: level 1 of 600x520 is
  // 300x260. The buffer and the read below both depend on these numbers.
  const int w = std::max(1, t.width() >> level), h = std::max(1, t.height() >> level);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.NativeTexture(), level);
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  // The calls above changed GL bindings directly, so the engine's cached view of the GL state must
  // be dropped before it draws again.
  engine::gl::Cache().Invalidate();
  return px;
}

// On a worker, a small picture is decoded whole into its texture and a large one streamed in strips: either way the
// texture holds the picture and the mip chain of the whole decode.
TEST(GltfImageTest, WorkerTexturesHoldTheWholeDecodeWhetherSmallOrStreamed) {
  ASSERT_TRUE(engine::RenderDevice::EnsureContext());
  for (auto [w, h] : {std::pair{64, 48}, std::pair{600, 520}}) {
    SCOPED_TRACE(fmt::format("{}x{}", w, h));
    // Each colour channel follows a different function of x and y, so rows or strips that land in
    // the wrong place change the bytes. Alpha stays at 255.
    const auto png = Png(w, h, [](int x, int y) {
      return static_cast<uint32_t>((x * 7 + y * 3) & 0xff) << 24 | static_cast<uint32_t>((x ^ y) & 0xff) << 16 |
             static_cast<uint32_t>(y & 0xff) << 8 | 0xffu;
    });
    const DecodedImage whole = DecodeImageBytes(png, "image 0");
    DecodedImage onWorker;
    std::thread worker([&] { onWorker = DecodeImageToTexture(png, "image 0", {}, true); });
    // Joined before onWorker is read, so the two threads never touch it at the same time and no
    // lock is needed.
    worker.join();
    ASSERT_TRUE(onWorker.texture && onWorker.texture->valid());
    // The pixels are in the texture alone; no second copy stays in main memory.
    EXPECT_TRUE(onWorker.rgba.empty());
    // The chain starts below the full-size level, so chain[0] is level 1, the last entry is level
    // chain.size(), and the texture has one level more than the chain has entries.
    const auto chain = engine::Texture2D::BuildMipChain(whole.rgba, w, h, engine::TextureFormat::RGBA32);
    ASSERT_EQ(onWorker.texture->mipmapCount(), static_cast<int>(chain.size()) + 1);
    // Both sides hold the bottom row first: the decoder flips the picture, and glReadPixels starts
    // at the bottom.
    EXPECT_EQ(ReadLevel(*onWorker.texture, 0), whole.rgba);
    EXPECT_EQ(ReadLevel(*onWorker.texture, 1), chain[0]);
    EXPECT_EQ(ReadLevel(*onWorker.texture, static_cast<int>(chain.size())), chain.back());
  }
}

TEST(GltfImageTest, DataUriImagesDecode) {
  const auto png = Png(3, 1, [](int x, int) { return x == 2 ? 0x00ff00ffu : 0x000000ffu; });
  MiniGltf g = MiniGltf::Triangle();
  g.j["images"] = {{{"uri", "data:image/png;base64," + vrmtest::Base64(png)}}};
  const GltfDocument doc = Parse(g.Bytes());
  const DecodedImage img = DecodeImage(doc, 0);
  ASSERT_EQ(img.width, 3);
  // Byte 2 * 4 + 1 = 9 is the green channel of the third pixel, the only one that is not black.
  EXPECT_EQ(img.rgba[2 * 4 + 1], 255);
}

// Builds a VRM extension that ReadVrm accepts: fifteen bones on nodes 0 to 14 in the order listed,
// and a meta with nothing but a title. Tests rely on that order, as entry 3 is leftUpperLeg on
// node 3 and entry 14 is rightHand.
json MinimalVrm() {
  json bones = json::array();
  int node = 0;
  for (const char* b :
       {"hips", "spine", "head", "leftUpperLeg", "leftLowerLeg", "leftFoot", "rightUpperLeg", "rightLowerLeg",
        "rightFoot", "leftUpperArm", "leftLowerArm", "leftHand", "rightUpperArm", "rightLowerArm", "rightHand"})
    bones.push_back({{"bone", b}, {"node", node++}});
  return {{"meta", {{"title", "Mini"}}}, {"humanoid", {{"humanBones", bones}}}};
}

// Puts the minimal extension into the triangle document. Its nodes are replaced by fifteen empty
// ones, the number MinimalVrm refers to, while mesh 0 stays and can still be the target of a blend
// shape bind.
MiniGltf MiniVrm() {
  MiniGltf g = MiniGltf::Triangle();
  g.j["nodes"] = json::array();
  for (int i = 0; i < 15; ++i) g.j["nodes"].push_back({{"name", fmt::format("n{}", i)}});
  g.j["scenes"] = {{{"nodes", json::array()}}};
  // Lists each node as a root of the scene, since none of them has a parent.
  for (int i = 0; i < 15; ++i) g.j["scenes"][0]["nodes"].push_back(i);
  g.j["extensions"]["VRM"] = MinimalVrm();
  return g;
}

TEST(VrmExtensionTest, MissingOrUnknownTermsReadAsTheMostRestrictive) {
  MiniGltf g = MiniVrm();
  g.j["extensions"]["VRM"]["meta"]["allowedUserName"] = "everyone";  // wrong case: not a known value
  g.j["extensions"]["VRM"]["meta"]["commercialUssageName"] = "Yes";
  g.j["extensions"]["VRM"]["meta"]["licenseName"] = "Public";
  const auto bytes = g.Bytes();
  const VRMMetaObject meta = ReadVrm(Parse(bytes)).meta;
  EXPECT_EQ(meta.title, "Mini");
  EXPECT_EQ(meta.allowedUser, AllowedUser::OnlyAuthor);
  // This term is missing from the meta altogether, while the commercial one holds an unknown word.
  // Both have to end in the same refusal.
  EXPECT_EQ(meta.violentUssage, UssageLicense::Disallow);
  EXPECT_EQ(meta.commercialUssage, UssageLicense::Disallow);
  EXPECT_EQ(meta.licenseType, LicenseType::Redistribution_Prohibited);
  EXPECT_EQ(meta.texture, -1);
  // The thumbnail is asked for here, so this shows that a model without one gives an empty result
  // and not an error.
  EXPECT_FALSE(ReadVrmMeta(bytes, true).thumbnail.has_value());
}

TEST(VrmExtensionTest, BadReferencesAreNamed) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    const char* fragment;
  };
  // Each edit works on the extension from MinimalVrm, so the numbers refer to its order: entry 3
  // is leftUpperLeg and erasing entry 14 removes rightHand.
  const Case cases[] = {
      {"no extension", [](json& v) { v = nullptr; }, "extensions.VRM is missing"},
      {"bone node", [](json& v) { v["humanoid"]["humanBones"][3]["node"] = 99; },
       "bone leftUpperLeg refers to node 99, which does not exist"},
      {"bone twice",
       [](json& v) {
         // Node 14 already belongs to rightHand, so this entry repeats both a bone and a node. The
         // message shows that the repeated bone is reported first.
         v["humanoid"]["humanBones"].push_back({{"bone", "hips"}, {"node", 14}});
       },
       "bone hips is listed twice"},
      {"node twice",
       [](json& v) {
         // The minimal skeleton has no chest, so here the clash is over node 0 alone, which hips
         // already uses.
         v["humanoid"]["humanBones"].push_back({{"bone", "chest"}, {"node", 0}});
       },
       "node 0 is both hips and chest"},
      {"required bone", [](json& v) { v["humanoid"]["humanBones"].erase(14); }, "required bone rightHand is missing"},
      {"bind mesh",
       [](json& v) {
         v["blendShapeMaster"]["blendShapeGroups"] = {
             {{"name", "Joy"}, {"presetName", "joy"}, {"binds", {{{"mesh", 4}, {"index", 0}}}}}};
       },
       "(Joy) bind 0: mesh 4 does not exist"},
      {"bind target",
       [](json& v) {
         // Mesh 0 exists but has no morph targets, so even index 0 is past the end.
         v["blendShapeMaster"]["blendShapeGroups"] = {{{"name", "A"}, {"binds", {{{"mesh", 0}, {"index", 0}}}}}};
       },
       "morph target 0 exceeds the 0 targets of mesh 0"},
      {"thumbnail", [](json& v) { v["meta"]["texture"] = 2; }, "thumbnail texture 2 does not exist"},
      {"title type", [](json& v) { v["meta"]["title"] = 5; }, "VRM meta: title is not a string"},
      {"first person",
       [](json& v) {
         v["firstPerson"] = {{"firstPersonBone", 40}};
       },
       "firstPersonBone 40 does not exist"},
      {"mtoon texture",
       [](json& v) {
         v["materialProperties"] = {{{"name", "m"}, {"textureProperties", {{"_MainTex", 0}}}}};
       },
       "texture property _MainTex does not name an existing texture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniGltf g = MiniVrm();
    c.edit(g.j["extensions"]["VRM"]);
    // An edit can reach only the value of the extension and cannot remove its key. Setting it to
    // null is the signal to drop the whole extensions object here, which makes the extension truly
    // absent.
    if (g.j["extensions"]["VRM"].is_null()) g.j.erase("extensions");
    ExpectFormatError([&] { ReadVrm(Parse(g.Bytes())); }, c.fragment);
  }
}

TEST(VrmExtensionTest, PresetNamesMapToTheFormatNumbering) {
  EXPECT_EQ(BlendShapePresetFromName("neutral"), BlendShapePreset::Neutral);
  EXPECT_EQ(BlendShapePresetFromName("fun"), BlendShapePreset::Fun);
  // Checks the number itself and not just the name, so that reordering the enum is noticed.
  EXPECT_EQ(static_cast<int>(BlendShapePresetFromName("fun")), 11);
  EXPECT_EQ(BlendShapePresetFromName("blink_r"), BlendShapePreset::Blink_R);
  // Capital letters are accepted here, unlike in the licence terms, where "everyone" does not
  // count as Everyone.
  EXPECT_EQ(BlendShapePresetFromName("Blink_L"), BlendShapePreset::Blink_L);
  // A name outside the known presets gives Unknown and is not an error.
  EXPECT_EQ(BlendShapePresetFromName("smile"), BlendShapePreset::Unknown);
}

}  // namespace
