// The models avatar-gen writes at build time, read back through the parse layer.
#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "engine/vrm/GltfImage.h"
#include "engine/vrm/GltfUnpack.h"
#include "engine/vrm/VrmExtension.h"
#include "tests/engine/vrm/VrmTestSupport.h"

using namespace engine;
using namespace engine::vrm;
using vrmtest::ExpectFormatError;
using vrmtest::ReadFile;
using vrmtest::TestModel;

namespace {

// Parses the model once for the whole suite, since each test only reads it: the raw bytes feed
// Parse, the parsed document feeds ReadVrm, and the tests share all three results through static
// pointers. A test that changed one of them would change what the tests after it see.
class Tessaline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bytes_ = new std::vector<uint8_t>(ReadFile(vrmtest::Asset("Tessaline.vrm")));
    doc_ = new GltfDocument(Parse(*bytes_));
    vrm_ = new VrmExtension(ReadVrm(*doc_));
  }
  static void TearDownTestSuite() {
    // Deleted in the reverse order of creation, so nothing outlives what it was read from.
    delete vrm_;
    delete doc_;
    delete bytes_;
  }
  static std::vector<uint8_t>* bytes_;
  static GltfDocument* doc_;
  static VrmExtension* vrm_;
};
// The statics need definitions outside the class. They are null until SetUpTestSuite runs, so
// nothing may use them earlier, such as during static initialisation.
std::vector<uint8_t>* Tessaline::bytes_;
GltfDocument* Tessaline::doc_;
VrmExtension* Tessaline::vrm_;

TEST_F(Tessaline, MetaReadsAsGeneratedOnBothPaths) {
  const VrmMetaResult fast = ReadVrmMeta(*bytes_, false);
  const VrmMetaResult full = ReadVrmMeta(*bytes_, true);
  // The element type is spelled out because vrm_ gives a pointer to non-const while the two local
  // results give pointers to const, and a plain braced list could not deduce one type from both.
  for (const VRMMetaObject* m : std::initializer_list<const VRMMetaObject*>{&vrm_->meta, &fast.meta, &full.meta}) {
    EXPECT_EQ(m->title, "Tessaline");
    EXPECT_EQ(m->version, "1.0");
    EXPECT_EQ(m->author, "Quillora Team");
    EXPECT_FALSE(m->contactInformation.empty());
    EXPECT_EQ(m->allowedUser, AllowedUser::Everyone);
    EXPECT_EQ(m->violentUssage, UssageLicense::Disallow);
    EXPECT_EQ(m->sexualUssage, UssageLicense::Disallow);
    EXPECT_EQ(m->commercialUssage, UssageLicense::Allow);
    EXPECT_EQ(m->licenseType, LicenseType::CC_BY);
    // No index is fixed here: what matters is that both calls of ReadVrmMeta name the same texture
    // as the full parse.
    EXPECT_EQ(m->texture, vrm_->meta.texture);
  }
  EXPECT_FALSE(fast.thumbnail.has_value());
  ASSERT_TRUE(full.thumbnail.has_value());
  EXPECT_EQ(full.thumbnail->width, 256);
  // Four bytes per pixel: 256 * 256 * 4 = 262144. With the width checked above, the size also pins
  // the height to 256.
  EXPECT_EQ(full.thumbnail->rgba.size(), 256u * 256u * 4u);
}

TEST_F(Tessaline, HumanoidMapsEveryBoneToItsNode) {
  // The generator names each bone node after its bone, so the mapping and its numbering can be checked by name.
  for (int b = 0; b < kHumanBoneCount; ++b) {
    const auto bone = static_cast<HumanBodyBones>(b);
    const int node = vrm_->humanoid.NodeOf(bone);
    // Jaw is the one bone the model leaves unmapped, and NodeOf answers -1 for it. A generator
    // that starts mapping it has to change this branch too.
    if (bone == HumanBodyBones::Jaw) {
      EXPECT_EQ(node, -1);
      continue;
    }
    // Must stop the test on failure, because the node is used as an index below and -1 cast to
    // size_t would read far outside the node list.
    ASSERT_GE(node, 0) << VrmHumanBoneName(bone);
    std::string expected(VrmHumanBoneName(bone));
    // VRM bone names start in lower case and the node names in upper case, so "leftUpperArm" has
    // to match a node called "LeftUpperArm".
    expected[0] = static_cast<char>(std::toupper(expected[0]));
    EXPECT_EQ(doc_->model().nodes[static_cast<size_t>(node)].name, expected);
  }
  EXPECT_EQ(vrm_->firstPerson.firstPersonBone, vrm_->humanoid.NodeOf(HumanBodyBones::Head));
  EXPECT_EQ(vrm_->firstPerson.lookAtType, LookAtType::Bone);
  EXPECT_EQ(vrm_->firstPerson.lookAtHorizontalOuter.xRange, 90.0f);
  EXPECT_EQ(vrm_->firstPerson.lookAtHorizontalOuter.curve.size(), 8u);
}

TEST_F(Tessaline, EveryPresetGroupBindsItsOwnMorphTarget) {
  // Listed in the order of the file's groups, because the loop compares by position. A preset
  // added to the generator has to be added here at the same place.
  const std::vector<std::pair<std::string, BlendShapePreset>> presets = {{"Neutral", BlendShapePreset::Neutral},
                                                                         {"A", BlendShapePreset::A},
                                                                         {"I", BlendShapePreset::I},
                                                                         {"U", BlendShapePreset::U},
                                                                         {"E", BlendShapePreset::E},
                                                                         {"O", BlendShapePreset::O},
                                                                         {"Blink", BlendShapePreset::Blink},
                                                                         {"Joy", BlendShapePreset::Joy},
                                                                         {"Angry", BlendShapePreset::Angry},
                                                                         {"Sorrow", BlendShapePreset::Sorrow},
                                                                         {"Fun", BlendShapePreset::Fun},
                                                                         {"Blink_L", BlendShapePreset::Blink_L},
                                                                         {"Blink_R", BlendShapePreset::Blink_R}};
  ASSERT_EQ(vrm_->blendShapeGroups.size(), presets.size());
  for (size_t i = 0; i < presets.size(); ++i) {
    const VrmBlendShapeGroup& g = vrm_->blendShapeGroups[i];
    EXPECT_EQ(g.name, presets[i].first);
    EXPECT_EQ(g.preset, presets[i].second) << g.presetName;
    ASSERT_EQ(g.binds.size(), 1u);
    EXPECT_EQ(g.binds[0].weight, 100.0f);
    const MeshData face = UnpackMesh(*doc_, g.binds[0].mesh);
    // Checked before the index is used. The cast turns a negative index into a huge one, so this
    // single comparison refuses both ends.
    ASSERT_LT(static_cast<size_t>(g.binds[0].index), face.targetNames.size());
    // The group and the morph target carry the same name, so a bind shifted by one target fails
    // here even though its index is in range.
    EXPECT_EQ(face.targetNames[static_cast<size_t>(g.binds[0].index)], g.name);
    // Every expression moves something.
    float moved = 0.0f;
    // Takes the longest vertex displacement over all primitives, as an expression may move
    // vertices in just one of them.
    for (const auto& p : face.primitives)
      for (const auto& d : p.targets[static_cast<size_t>(g.binds[0].index)].positions)
        moved = std::max(moved, glm::length(d));
    EXPECT_GT(moved, 0.001f) << g.name;
  }
}

TEST_F(Tessaline, SkinnedMeshesAreSoundAndStandOnTheFloor) {
  const SkinData skin = UnpackSkin(*doc_, 0);
  size_t triangles = 0;
  // The box starts inside out, so the first vertex replaces both corners.
  glm::vec3 lo(1e9f), hi(-1e9f);
  std::set<int> materials;
  for (size_t m = 0; m < doc_->model().meshes.size(); ++m) {
    const MeshData mesh = UnpackMesh(*doc_, static_cast<int>(m));
    for (const auto& p : mesh.primitives) {
      triangles += p.indices.size() / 3;
      materials.insert(p.material);
      // Joints and weights run parallel to the positions. The loop below indexes all three with
      // the same i, so a length mismatch has to end the test.
      ASSERT_EQ(p.joints.size(), p.positions.size());
      ASSERT_EQ(p.weights.size(), p.positions.size());
      for (size_t i = 0; i < p.positions.size(); ++i) {
        // The box is taken over the stored vertex positions, with no node transform applied.
        lo = glm::min(lo, p.positions[i]), hi = glm::max(hi, p.positions[i]);
        EXPECT_NEAR(p.weights[i].x + p.weights[i].y + p.weights[i].z + p.weights[i].w, 1.0f, 1e-4f);
        // All four slots are checked, including those with zero weight, since a skinning loop may
        // look up the joint matrix before it multiplies by the weight.
        for (int k = 0; k < 4; ++k) ASSERT_LT(p.joints[i][k], skin.joints.size());
      }
    }
  }
  EXPECT_GT(triangles, 2000u);
  EXPECT_LT(triangles, 20000u);
  // The lowest vertex may miss y = 0 by 5 mm at most, and the top of the model has to lie between
  // 1.50 and 1.62.
  EXPECT_NEAR(lo.y, 0.0f, 0.005f);
  EXPECT_GT(hi.y, 1.50f);
  EXPECT_LT(hi.y, 1.62f);
  EXPECT_GE(materials.size(), 5u);
  // Bind poses invert the joints' rest positions.
  const int hips = vrm_->humanoid.NodeOf(HumanBodyBones::Hips);
  // Bind matrices are ordered like the skin's joint list and not like the nodes, so the node index
  // of the hips is first turned into its position in that list.
  const auto it = std::find(skin.joints.begin(), skin.joints.end(), hips);
  ASSERT_NE(it, skin.joints.end());
  const glm::mat4& ibm = skin.inverseBindMatrices[static_cast<size_t>(it - skin.joints.begin())];
  // glm stores columns first, so ibm[3] is the translation and ibm[3][1] its y. For unrotated hips
  // resting at height 0.82 the inverse moves by -0.82.
  EXPECT_NEAR(ibm[3][1], -0.82f, 1e-4f);
}

TEST_F(Tessaline, FacesMinusZInGltfAndPlusZInEngineSpace) {
  // Sums the local z translations from the bone up to its root. Rotations and scales on the way
  // are ignored, so the sum is a world position only while the rest pose has neither.
  auto worldZ = [&](HumanBodyBones b, bool engineSpace) {
    float z = 0.0f;
    for (int n = vrm_->humanoid.NodeOf(b); n >= 0;) {
      NodeTransform t = UnpackNodeTransform(*doc_, n);
      if (engineSpace) ToEngineSpace(t);
      z += t.translation.z;
      int parent = -1;
      // A glTF node lists its children but not its parent, so the parent is found by scanning the
      // nodes. If none lists n, parent stays -1 and the outer loop ends.
      for (size_t i = 0; i < doc_->model().nodes.size(); ++i)
        for (int c : doc_->model().nodes[i].children)
          if (c == n) parent = static_cast<int>(i);
      n = parent;
    }
    return z;
  };
  // The eye lies in front of the head, so its smaller z means the model faces minus Z. The
  // conversion changes the sign of z, which turns the comparison round on the next line.
  EXPECT_LT(worldZ(HumanBodyBones::LeftEye, false), worldZ(HumanBodyBones::Head, false));
  EXPECT_GT(worldZ(HumanBodyBones::LeftEye, true), worldZ(HumanBodyBones::Head, true));
  // Facing minus Z with Y up puts the model's left side at negative x.
  EXPECT_LT(UnpackNodeTransform(*doc_, vrm_->humanoid.NodeOf(HumanBodyBones::LeftUpperArm)).translation.x, 0.0f);
}

TEST_F(Tessaline, TexturesDecodeWithinLimits) {
  for (size_t i = 0; i < doc_->model().images.size(); ++i) {
    const DecodedImage img = DecodeImage(*doc_, static_cast<int>(i));
    EXPECT_GT(img.width, 0);
    EXPECT_EQ(img.rgba.size(), static_cast<size_t>(img.width) * img.height * 4);
  }
  // The single limit applies to width and height alike, which is why the message gives it as
  // 64x64.
  ExpectFormatError([&] { DecodeImage(*doc_, 0, ImageLimits{64}); }, "exceeds the limit of 64x64");
}

struct Terms {
  const char* allowed;
  const char* violent;
  const char* sexual;
  const char* commercial;
};

TEST(UsageTermVariants, EveryCombinationReadsBackItsTerms) {
  const std::pair<const char*, AllowedUser> users[] = {
      {"OnlyAuthor", AllowedUser::OnlyAuthor},
      {"ExplicitlyLicensedPerson", AllowedUser::ExplicitlyLicensedPerson},
      {"Everyone", AllowedUser::Everyone}};
  const std::pair<const char*, UssageLicense> usages[] = {{"Disallow", UssageLicense::Disallow},
                                                          {"Allow", UssageLicense::Allow}};
  int files = 0;
  for (const auto& u : users)
    for (const auto& v : usages)
      for (const auto& s : usages)
        for (const auto& c : usages) {
          // Gives names such as "terms-Everyone-Disallow-Disallow-Allow.vrm". The order is user,
          // violent, sexual, commercial and has to match the names of the generated files.
          const std::string name =
              std::string("terms-") + u.first + "-" + v.first + "-" + s.first + "-" + c.first + ".vrm";
          SCOPED_TRACE(name);
          const auto bytes = ReadFile(TestModel(name));
          const GltfDocument doc = Parse(bytes);
          const VrmExtension vrm = ReadVrm(doc);
          const VRMMetaObject fast = ReadVrmMeta(bytes, false).meta;
          // The full parse and the short read of the meta have to agree on the terms, as either
          // may be the one a caller consults.
          for (const VRMMetaObject* m : std::initializer_list<const VRMMetaObject*>{&vrm.meta, &fast}) {
            EXPECT_EQ(m->allowedUser, u.second);
            EXPECT_EQ(m->violentUssage, v.second);
            EXPECT_EQ(m->sexualUssage, s.second);
            EXPECT_EQ(m->commercialUssage, c.second);
          }
          ++files;
        }
  // 3 users * 2 * 2 * 2 usages = 24, so an entry dropped from either table shows up here.
  EXPECT_EQ(files, 24);
}

TEST(BrokenVariants, EachFailsNamingTheProblem) {
  // Each fragment is the telling part of a message, not the whole of it, so numbers that depend on
  // the generated geometry stay out of the table.
  const std::pair<const char*, const char*> cases[] = {
      {"broken-truncated.vrm", "truncated file"},
      {"broken-json-chunk-length.vrm", "JSON chunk length"},
      {"broken-bin-chunk-length.vrm", "BIN chunk length"},
      {"broken-accessor-range.vrm", "exceeds buffer view"},
      {"broken-index-range.vrm", "is out of range (vertex count"},
      {"broken-external-buffer.vrm", "external URI refused: \"../secret.bin\""},
      {"broken-external-image.vrm", "external URI refused: \"http://example.com/skin.png\""},
      {"broken-no-humanoid.vrm", "VRM humanoid is missing"},
      {"broken-no-hips.vrm", "required bone hips is missing"},
  };
  for (const auto& [file, fragment] : cases) {
    SCOPED_TRACE(file);
    const auto bytes = ReadFile(TestModel(file));
    // Container, accessor and URI faults already stop Parse, while the humanoid checks belong to
    // ReadVrm. Running both in one lambda lets one table serve both stages.
    ExpectFormatError([&] { ReadVrm(Parse(bytes)); }, fragment);
  }
}

TEST(BrokenVariants, BadImageBytesFailOnlyWhenDecoded) {
  const auto bytes = ReadFile(TestModel("broken-image-data.vrm"));
  // Parsing and the meta without thumbnail never decode an image, so they succeed.
  const GltfDocument doc = Parse(bytes);
  EXPECT_NO_THROW(ReadVrm(doc));
  EXPECT_EQ(ReadVrmMeta(bytes, false).meta.title, "Tessaline");
  // Asking for the thumbnail is what forces a decode, so the same bytes that passed on the line
  // above now fail.
  ExpectFormatError([&] { ReadVrmMeta(bytes, true); }, "not a PNG or JPEG image");
  ExpectFormatError([&] { DecodeImage(doc, 0); }, "image 0");
}

}  // namespace
