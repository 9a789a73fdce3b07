/*
 * Feeds the renderer a broken shader, malformed meshes and an empty texture, and checks that a
 * frame still comes out with the rest of the scene intact. Each test looks at pixels for what was
 * drawn and, where an error is due, at the captured log for how often it was reported.
 */
#include <gtest/gtest.h>

#include "RenderTestUtil.h"
#include "engine/core/Debug.h"

namespace engine::test {
namespace {

const Color32 kBlack{0, 0, 0, 255};
const Color32 kRed{255, 0, 0, 255};

using BadInput = RenderFixture;

TEST_F(BadInput, ShaderThatFailsToCompileLogsAndDrawsNothing) {
  LogCapture log;
  ShaderSource src;
  src.vertex = "void main() { gl_Position = vec4(0.0); }";
  src.fragment = "out vec4 o; void main() { o = undefinedThing; }";
  auto broken = Shader::Create("Test/Broken", src);
  ASSERT_NE(broken, nullptr);
  // A failed compile still yields a shader object, so materials can be made from it; isSupported()
  // is what tells it apart.
  EXPECT_FALSE(broken->isSupported());
  EXPECT_EQ(log.Count(LogLevel::Error, "Shader 'Test/Broken': fragment shader failed to compile"), 1u);
  auto mat = Material::Create(broken);
  AddMesh(Quad(3, 3), mat, {0, 0, 5});
  AddMesh(Quad(0.3f, 0.3f), Unlit(Color::red), {1, 0, 4});
  auto img = RenderAndRead();
  ExpectColor(At(*img, 5, 5), kBlack, 1, "broken material draws nothing");
  // The small quad is off centre, so the camera works out which pixel to look at.
  Vector3 ok = camera->WorldToScreenPoint({1, 0, 4});
  ExpectColor(At(*img, ok.x, ok.y), kRed, 1, "the scene goes on");
  EXPECT_EQ(Shader::Find("No/Such/Shader"), nullptr);
}

TEST_F(BadInput, MeshErrorsAreLoggedOnceAndTheMeshIsSkipped) {
  struct Case {
    const char* what;
    std::function<void(Mesh&)> spoil;
    const char* message;
  } cases[] = {
      {"index past the vertex count",
       [](Mesh& m) {
         // The quad has four vertices, so 3 is the highest valid index.
         m.SetTriangles({0, 1, 7});
       },
       "out of range"},
      {"negative index",
       [](Mesh& m) {
         m.SetTriangles({0, -1, 2});
       },
       "out of range"},
      {"attribute count mismatch",
       [](Mesh& m) {
         m.SetUVs(0, {{0, 0}});
       },
       "UVs"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    auto mesh = Quad(3, 3);
    c.spoil(*mesh);
    GameObject* g = AddMesh(mesh, Unlit(Color::red), {0, 0, 5});
    // Two frames with the same spoiled mesh: an error logged per frame would be counted twice
    // below.
    auto img = RenderAndRead();
    img = RenderAndRead();
    EXPECT_EQ(log.Count(LogLevel::Error, c.message), 1u) << c.what;
    ExpectColor(At(*img, W / 2, H / 2), kBlack, 1, c.what);
    // Mending the mesh brings it back.
    mesh->SetUVs(0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // UVs and triangles are both restored because the loop does not know which of them the case
    // spoiled.
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    img = RenderAndRead();
    ExpectColor(At(*img, W / 2, H / 2), kRed, 1, "mended");
    // The mended quad would otherwise stay in front of the camera and turn the next case's
    // expected black into red.
    Object::DestroyImmediate(g);
  }
}

TEST_F(BadInput, InvalidTextureOnAMaterialDrawsAsTheDefault) {
  auto mat = Unlit(Color::red);
  mat->setMainTexture(Texture2D::Create(0, 0));
  AddMesh(Quad(3, 3), mat, {0, 0, 5});
  auto img = RenderAndRead();
  ExpectColor(At(*img, W / 2, H / 2), kRed, 1, "white default × red");
}

}  // namespace
}  // namespace engine::test
