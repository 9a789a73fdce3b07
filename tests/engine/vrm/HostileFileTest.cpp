// Files made to hurt the reader: deep nesting, required extensions we lack, binary junk in errors, VRM 1.0.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/vrm/VRMImporterContext.h"
#include "engine/vrm/VrmData.h"
#include "engine/vrm/VrmListing.h"
#include "stb_image_write.h"
#include "tests/engine/vrm/ImportTestSupport.h"
#include "engine/vrm/VrmExtension.h"
#include "tests/engine/vrm/VrmTestSupport.h"

using namespace engine::vrm;
using vrmtest::ExpectFormatError;
using vrmtest::MiniGltf;

namespace {

// The triangle document's text with `member` ("key": value) added at its top level.
std::string WithMember(const std::string& member) {
  const auto bytes = MiniGltf::Triangle().Bytes();
  std::string text(bytes.begin(), bytes.end());
  text.pop_back();  // the closing brace
  return text + "," + member + "}";
}

std::vector<uint8_t> Glb(const std::string& json) {
  std::string padded = json;
  while (padded.size() % 4) padded.push_back(' ');
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  u32(0x46546C67u);
  u32(2);
  u32(static_cast<uint32_t>(20 + padded.size()));
  u32(static_cast<uint32_t>(padded.size()));
  u32(0x4E4F534Au);
  out.insert(out.end(), padded.begin(), padded.end());
  return out;
}

std::string DeepObjects(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"a\":";
  return s + "0" + std::string(static_cast<size_t>(depth), '}');
}

std::string DeepArrays(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A GLB whose six images all point at one flat `side`-square PNG in its BIN chunk: a small file whose pictures
// decode to six times side * side * 4 bytes.
std::vector<uint8_t> SixImagesOfOnePicture(int side) {
  std::vector<uint8_t> png;
  const std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4, 0x80);
  stbi_write_png_to_func(
      [](void* c, void* d, int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(c);
        v->insert(v->end(), static_cast<uint8_t*>(d), static_cast<uint8_t*>(d) + n);
      },
      &png, side, side, 4, rgba.data(), side * 4);
  MiniGltf g = MiniGltf::Triangle();
  const int view = g.View(png);
  for (int i = 0; i < 6; ++i) {
    g.j["images"].push_back({{"bufferView", view}, {"mimeType", "image/png"}});
    g.j["textures"].push_back({{"source", i}});
  }
  for (int m = 0; m < 2; ++m)
    g.j["materials"].push_back({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 3 * m}}}}},
                                {"normalTexture", {{"index", 3 * m + 1}}},
                                {"emissiveTexture", {{"index", 3 * m + 2}}}});
  std::vector<uint8_t> bin = g.bin;
  while (bin.size() % 4) bin.push_back(0);
  g.j["buffers"] = {{{"byteLength", bin.size()}}};
  std::vector<uint8_t> out = Glb(g.j.dump());
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  u32(static_cast<uint32_t>(bin.size()));
  u32(0x004E4942u);
  out.insert(out.end(), bin.begin(), bin.end());
  const uint32_t total = static_cast<uint32_t>(out.size());
  std::memcpy(out.data() + 8, &total, 4);
  return out;
}

}  // namespace

// Deep enough to overflow the stack of any recursive copy or reader (the old parse crashed on both).
TEST(HostileFile, DeepNestingIsRefusedNotACrash) {
  const std::string deep[] = {"\"extras\":" + DeepObjects(100000), "\"extras\":" + DeepArrays(200000),
                              "\"extensions\":{\"VRM\":" + DeepObjects(70) + "}"};
  for (const auto& member : deep) {
    const std::string text = WithMember(member);
    ExpectFormatError([&] { Parse(Bytes(text)); }, "nested deeper than 64 levels");
    auto shared = std::make_shared<const std::vector<uint8_t>>(Glb(text));
    ExpectFormatError([&] { VrmData::Parse(shared, "deep.vrm"); }, "nested deeper than 64 levels");
    ExpectFormatError([&] { ReadVrmMeta(Glb(text), false, {}); }, "nested deeper than 64 levels");
  }
  // Sixty-four levels are still a model.
  EXPECT_NO_THROW(Parse(Bytes(WithMember("\"extras\":" + DeepArrays(63)))));
}

TEST(HostileFile, RequiredExtensionsWeLackAreRefused) {
  ExpectFormatError([&] { Parse(Bytes(WithMember(R"("extensionsRequired":["KHR_draco_mesh_compression"])"))); },
                    "requires the extension \"KHR_draco_mesh_compression\", which is not supported");
  ExpectFormatError([&] { Parse(Bytes(WithMember(R"("extensionsRequired":"KHR_materials_unlit")"))); },
                    "extensionsRequired is not an array");
  EXPECT_NO_THROW(Parse(Bytes(WithMember(R"("extensionsRequired":["KHR_materials_unlit"])"))));
  // Used is not required: a loader may ignore it.
  EXPECT_NO_THROW(Parse(Bytes(WithMember(R"("extensionsUsed":["KHR_draco_mesh_compression"])"))));
}

TEST(HostileFile, ParseErrorsShowBinaryBytesEscaped) {
  const std::string junk = WithMember(std::string("\"x\":\xff\xfe\x01\x1b[2J"));
  try {
    Parse(Bytes(junk));
    FAIL() << "junk accepted";
  } catch (const VrmFormatException& e) {
    const std::string what = e.what();
    for (unsigned char c : what) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "raw byte " << int(c) << " in: " << what;
    EXPECT_NE(what.find("\\xff"), std::string::npos) << what;
  }
  // Text that is printable, also beyond ASCII, stays as it is.
  EXPECT_EQ(VrmFormatException::Printable("mesh \"髪\"\n\x7f\xc3"), "mesh \"髪\"\\x0a\\x7f\\xc3");
}

TEST(HostileFile, Vrm1IsNamedAsUnsupported) {
  const std::string vrm1 =
      WithMember(R"("extensions":{"VRMC_vrm":{"specVersion":"1.0"}},"extensionsUsed":["VRMC_vrm"])");
  auto shared = std::make_shared<const std::vector<uint8_t>>(Glb(vrm1));
  ExpectFormatError([&] { VrmData::Parse(shared, "new.vrm"); }, "VRM 1.0 is not supported");
  ExpectFormatError([&] { ReadVrmMeta(Glb(vrm1), false, {}); }, "VRM 1.0 is not supported");
  const std::string required = WithMember(R"("extensions":{"VRMC_vrm":{}},"extensionsRequired":["VRMC_vrm"])");
  ExpectFormatError([&] { Parse(Bytes(required)); }, "VRM 1.0 is not supported");
  // Without the requirement a VRM 1.0 file is still a plain glTF model.
  EXPECT_FALSE(VrmData::Parse(shared, "new.vrm", {}, VrmRequirement::Optional)->hasVrm());
}

// The budget is checked from the image headers before any decode, in both import paths; the scene stays empty.
using HostileImport = vrmtest::ImportFixture;

TEST_F(HostileImport, ModelsWhosePicturesDecodeOverTheBudgetAreRefused) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(SixImagesOfOnePicture(2048));  // 6 x 16 MB decoded
  ASSERT_LT(bytes->size(), 200u * 1024);
  ImporterSettings tight;
  tight.decodedImageBudget = uint64_t{64} << 20;
  const int before = engine::Scene::active().rootCount();

  auto parsedAndLoaded = VRMImporterContext::ParseAndLoadAsync(bytes, "bomb.glb", tight, VrmRequirement::Optional);
  ASSERT_TRUE(vrmtest::RunUntilDone(parsedAndLoaded));
  ExpectFormatError([&] { parsedAndLoaded.GetResult(); },
                    "the model's images decode to 96 MB, more than the 64 MB allowed");

  VRMImporterContext context(VrmData::Parse(bytes, "bomb.glb", {}, VrmRequirement::Optional), tight);
  auto load = context.LoadAsync();
  ASSERT_TRUE(vrmtest::RunUntilDone(load));
  ExpectFormatError([&] { load.GetResult(); }, "more than the 64 MB allowed");
  EXPECT_EQ(engine::Scene::active().rootCount(), before);

  // Within the budget (the default one too) the same file loads.
  tight.decodedImageBudget = uint64_t{96} << 20;
  auto fits = VRMImporterContext::ParseAndLoadAsync(bytes, "bomb.glb", tight, VrmRequirement::Optional);
  ASSERT_TRUE(vrmtest::RunUntilDone(fits));
  auto loaded = fits.GetResult();
  EXPECT_EQ(loaded.instance->Textures().size(), 6u);
  loaded.instance->Dispose();
  EXPECT_GE(ImporterSettings{}.decodedImageBudget, uint64_t{512} << 20);
}

// The list reads a file's header, JSON chunk and thumbnail only: a 2 GB file lists as fast as its first megabyte
// (the test file is sparse, so it costs no disk), and a chunk larger than its cap is refused unread.
TEST(HostileFile, ListingReadsOnlyTheHeaderJsonAndThumbnail) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quillora-listing-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto model = vrmtest::ReadFile(vrmtest::Asset("Tessaline.vrm"));
  const std::string huge = (dir / "huge.vrm").string();
  std::ofstream(huge, std::ios::binary)
      .write(reinterpret_cast<const char*>(model.data()), static_cast<std::streamsize>(model.size()));
  std::filesystem::resize_file(huge, uint64_t{2} << 30);
  const VrmListing listing = VrmListing::Read(huge);
  EXPECT_EQ(listing.meta.title, "Tessaline");
  ASSERT_TRUE(listing.thumbnail);
  EXPECT_EQ(listing.thumbnail->width, 256);

  ListingLimits small;
  small.maxJsonBytes = 1024;
  ExpectFormatError([&] { VrmListing::Read(huge, small); }, "larger than the 1024 allowed");
  small = {};
  small.maxThumbnailBytes = 1024;
  ExpectFormatError([&] { VrmListing::Read(huge, small); }, "thumbnail:");

  const struct {
    std::vector<uint8_t> bytes;
    const char* fragment;
  } bad[] = {
      {Glb(WithMember(R"("extensions":{"VRMC_vrm":{"specVersion":"1.0"}})")), "VRM 1.0 is not supported"},
      {Glb(WithMember("\"extras\":" + DeepArrays(100000))), "nested deeper than 64 levels"},
      {std::vector<uint8_t>(model.begin(), model.begin() + 16), "truncated"},
      {Bytes(WithMember(R"("extensions":{"VRMC_vrm":{}})")), "VRM 1.0 is not supported"},  // as glTF text
      {{}, "empty file"},
      {std::vector<uint8_t>(model.begin(), model.begin() + 4000), "exceeds the file"},
  };
  for (const auto& b : bad) {
    const std::string path = (dir / "bad.vrm").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.bytes.data()), static_cast<std::streamsize>(b.bytes.size()));
    ExpectFormatError([&] { VrmListing::Read(path); }, b.fragment);
  }
  std::filesystem::remove_all(dir);
}
