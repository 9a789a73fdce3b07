/*
 * Turns draw items, blits and command buffers into GL calls, skipping state changes that gl::Cache
 * already records. A CameraState describes one pass, and its fresh stamp makes a program upload
 * camera uniforms again. Draws gathered in a DrawList are sorted, then pass through PrepareDraw,
 * which binds program, uniforms, textures, fixed state and vertex array before the draw call.
 * Command buffers send their meshes and blits down the same route, with targets looked up in a
 * CommandContext. Draws and lines queued by the Graphics_ functions stay in one process-wide queue
 * until it is cleared, so several cameras can collect them; that queue has no lock.
 */
#include "engine/render/Pipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/GLInternal.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshGPU.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"

namespace engine::detail {
namespace {

GLenum GLBlend(BlendMode b) {
  switch (b) {
    case BlendMode::Zero: return GL_ZERO;
    case BlendMode::One: return GL_ONE;
    case BlendMode::DstColor: return GL_DST_COLOR;
    case BlendMode::SrcColor: return GL_SRC_COLOR;
    case BlendMode::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendMode::SrcAlpha: return GL_SRC_ALPHA;
    case BlendMode::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendMode::DstAlpha: return GL_DST_ALPHA;
    case BlendMode::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendMode::SrcAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
    case BlendMode::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
  }
  // Reached only by a value outside the cases above; as a source factor it leaves the colour
  // unscaled.
  return GL_ONE;
}

GLenum GLCompare(CompareFunction f) {
  switch (f) {
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    // Disabled shares Always so the cached depth function stays a valid GL value; ApplyState
    // switches the test itself off for it.
    case CompareFunction::Always:
    case CompareFunction::Disabled: return GL_ALWAYS;
  }
  return GL_LEQUAL;
}

// Sends just the parts of the state that differ from the cache, or all but an unused blend
// function when stateValid is false. Code that changes this GL state directly must clear
// stateValid, or later draws will trust outdated values. With invert set the winding flips, so
// mirrored views still cull the intended side.
void ApplyState(const RenderState& s, bool invert) {
  gl::StateCache& c = gl::Cache();
  int cull = static_cast<int>(s.cull);
  // Engine meshes are clockwise seen from the front, and the view keeps screen handedness, so fronts are CW.
  bool frontCW = !invert;
  // With GL's depth test disabled no depth is written either, so Disabled together with zWrite
  // leaves the depth buffer untouched.
  bool depthTest = s.zTest != CompareFunction::Disabled;
  GLenum depthFunc = GLCompare(s.zTest);
  // One/Zero gives source * 1 + destination * 0, which is plain replacement, so blending can be
  // off.
  bool blend = !(s.srcBlend == BlendMode::One && s.dstBlend == BlendMode::Zero);
  GLenum src = GLBlend(s.srcBlend), dst = GLBlend(s.dstBlend);
  if (!c.stateValid || c.cull != cull) {
    if (s.cull == CullMode::Off)
      glDisable(GL_CULL_FACE);
    else {
      glEnable(GL_CULL_FACE);
      glCullFace(s.cull == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    c.cull = cull;
  }
  if (!c.stateValid || c.frontCW != frontCW) {
    glFrontFace(frontCW ? GL_CW : GL_CCW);
    c.frontCW = frontCW;
  }
  if (!c.stateValid || c.depthTest != depthTest) {
    if (depthTest)
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
    c.depthTest = depthTest;
  }
  if (!c.stateValid || c.depthFunc != depthFunc) {
    glDepthFunc(depthFunc);
    c.depthFunc = depthFunc;
  }
  if (!c.stateValid || c.depthMask != s.zWrite) {
    glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
    c.depthMask = s.zWrite;
  }
  if (!c.stateValid || c.blend != blend) {
    if (blend)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    c.blend = blend;
  }
  if (blend && (!c.stateValid || c.src != src || c.dst != dst)) {
    glBlendFunc(src, dst);
    c.src = src;
    c.dst = dst;
  }
  if (!c.stateValid || c.colorMask != s.colorWrite) {
    GLboolean m = s.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(m, m, m, m);
    c.colorMask = s.colorWrite;
  }
  c.stateValid = true;
}

Texture* DefaultTexture(int which) {
  switch (which) {
    case 1: return Texture2D::blackTexture().get();
    case 2: return Texture2D::grayTexture().get();
    case 3: return Texture2D::normalTexture().get();
    default: return Texture2D::whiteTexture().get();
  }
}

// Uploads the material's non-texture values to the bound program. A property the material doesn't
// set gets the slot's default, so a value left by another material sharing the program can't show
// through.
void ApplyMaterialUniforms(ShaderProgram& p, const Material& m) {
  for (const UniformSlot& u : p.materialUniforms) {
    if (u.textureUnit >= 0) continue;
    const Material::Value* v = m.Find(u.propertyId);
    // Scalars and vectors go through this array: a float or int replaces only the first component
    // and the others keep their defaults. An int 3 becomes 3.0f here and is cast back to 3 for an
    // int or bool uniform.
    float f[4] = {u.defaultValue[0], u.defaultValue[1], u.defaultValue[2], u.defaultValue[3]};
    const Matrix4x4* mat = nullptr;
    if (v) {
      if (auto x = std::get_if<float>(v))
        f[0] = *x;
      else if (auto i = std::get_if<int>(v))
        f[0] = static_cast<float>(*i);
      else if (auto vec = std::get_if<Vector4>(v)) {
        f[0] = vec->x;
        f[1] = vec->y;
        f[2] = vec->z;
        f[3] = vec->w;
      } else if (auto mm = std::get_if<Matrix4x4>(v))
        mat = mm;
    }
    switch (u.type) {
      case GL_FLOAT: glUniform1f(u.location, f[0]); break;
      case GL_FLOAT_VEC2: glUniform2fv(u.location, 1, f); break;
      case GL_FLOAT_VEC3: glUniform3fv(u.location, 1, f); break;
      case GL_FLOAT_VEC4: glUniform4fv(u.location, 1, f); break;
      case GL_INT:
      case GL_BOOL: glUniform1i(u.location, static_cast<int>(f[0])); break;
      case GL_FLOAT_MAT4:
        // Without a matrix value the uniform becomes identity, as the slot's four default floats
        // can't describe a matrix.
        glUniformMatrix4fv(u.location, 1, GL_FALSE, mat ? mat->data() : Matrix4x4::identity.data());
        break;
      default: break;
    }
  }
}

void BindMaterialTextures(ShaderProgram& p, const Material& m) {
  // Resolve first: a lazily made texture binds on unit 0 while it uploads.
  GLuint names[32];
  int n = 0;
  // Both loops must skip the same slots in the same order, since names[] is matched to slots by
  // position alone. A missing texture, or one whose native name is 0, falls back to the slot's
  // default, so each bound unit has something to sample.
  for (const UniformSlot& u : p.materialUniforms) {
    if (u.textureUnit < 0 || n >= 32) continue;
    const Material::Value* v = m.Find(u.propertyId);
    Texture* t = nullptr;
    if (v)
      if (auto tp = std::get_if<std::shared_ptr<Texture>>(v)) t = tp->get();
    GLuint name = t ? t->NativeTexture() : 0;
    if (!name) name = DefaultTexture(u.defaultTexture)->NativeTexture();
    names[n++] = name;
  }
  n = 0;
  for (const UniformSlot& u : p.materialUniforms) {
    if (u.textureUnit < 0 || n >= 32) continue;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.textureUnit));
    glBindTexture(GL_TEXTURE_2D, names[n++]);
  }
}

// Unit quad from (0,0) to (1,1) with matching UVs, built on first use. The holder is never
// deleted, so the mesh is not destroyed during static teardown at exit.
std::shared_ptr<Mesh>& QuadMesh() {
  static std::shared_ptr<Mesh>* quad = nullptr;
  if (!quad) {
    quad = new std::shared_ptr<Mesh>(Mesh::Create("Blit quad"));
    // Clockwise on screen, so it is a front face under any cull mode but Front.
    (*quad)->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    (*quad)->SetUVs(0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    (*quad)->SetTriangles({0, 1, 2, 0, 2, 3});
  }
  return *quad;
}

// Owns its mesh and material, so callers may drop theirs before the frame is drawn. The camera is
// a plain pointer that is compared and not dereferenced; null means the draw suits any camera.
struct QueuedDraw {
  std::shared_ptr<Mesh> mesh;
  Matrix4x4 matrix;
  std::shared_ptr<Material> material;
  int layer;
  Camera* camera;
  int submesh;
};

// lineColors runs parallel to linePoints, two entries per line. linesBuilt tells whether lineMesh
// matches them, so cameras after the first reuse the uploaded mesh.
struct FrameQueue {
  std::vector<QueuedDraw> draws;
  std::vector<Vector3> linePoints;
  std::vector<Color> lineColors;
  std::shared_ptr<Mesh> lineMesh;
  std::shared_ptr<Material> lineMaterial;
  bool linesBuilt = false;
};

FrameQueue& Queue() {
  static FrameQueue* q = new FrameQueue();
  return *q;
}

}  // namespace

// Counting starts at 1, which keeps the default stamp 0 of a CameraState distinct from those given
// out here.
uint64_t NextStamp() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

// Fills matrices, frustum planes, main light and ambient for one pass. The camera, culling mask
// and target keep their defaults, so a caller that needs them must set them afterwards.
CameraState MakeCameraState(const Matrix4x4& view, const Matrix4x4& proj, const Vector3& position, int frame) {
  CameraState s;
  s.view = view;
  s.proj = proj;
  s.viewProj = proj * view;
  s.position = position;
  // The view looks down -Z in GL terms: forward is the inverse view's +Z negated, i.e. row 2 of the view negated.
  s.forward = Vector3(-view.m20, -view.m21, -view.m22).normalized();
  s.stamp = NextStamp();
  s.frame = frame;
  const Matrix4x4& m = s.viewProj;
  Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
  // A point is inside when -w <= x <= w in clip space, and likewise for y and z. The lower bound x
  // + w >= 0 is row 3 plus row 0 applied to the world point, the upper bound is row 3 minus row 0.
  // The planes aren't normalised, which is fine for tests that look only at the sign.
  s.planes[0] = r3 + r0;
  s.planes[1] = r3 - r0;
  s.planes[2] = r3 + r1;
  s.planes[3] = r3 - r1;
  s.planes[4] = r3 + r2;
  s.planes[5] = r3 - r2;
  Light* light = Light::MainLight();
  // With no main light both light vectors keep their defaults, so a w of 1 marks that a light
  // exists.
  if (light) {
    Vector3 toLight = -light->transform()->forward();
    s.lightDirection = {toLight.x, toLight.y, toLight.z, 1};
    s.lightColor = {light->color.r * light->intensity, light->color.g * light->intensity,
                    light->color.b * light->intensity, 1};
  }
  const Color& a = RenderSettings::ambientLight;
  s.ambient = {a.r, a.g, a.b, a.a};
  return s;
}

// Tests the box against each plane through its corner farthest along the normal. For normal
// (1,0,0) and offset 5, a box centred at x = -6 with extent 2 gives d = -1, r = 2 and stays;
// centred at x = -8 it gives -3 + 2 < 0 and is rejected. A box outside the frustum that is not
// fully behind any single plane still passes, so the test may keep too much.
bool InFrustum(const CameraState& cam, const Bounds& b) {
  for (const Vector4& p : cam.planes) {
    float d = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
    float r = std::abs(p.x) * b.extents.x + std::abs(p.y) * b.extents.y + std::abs(p.z) * b.extents.z;
    if (d + r < 0) return false;
  }
  return true;
}

TargetBinding ScreenTarget() {
  TargetBinding t;
  t.fbo = RenderDevice::ScreenFramebuffer();
  t.width = t.vw = RenderDevice::screenWidth();
  t.height = t.vh = RenderDevice::screenHeight();
  return t;
}

// A null or uncreatable texture yields a binding of size zero. Its fbo is 0 as well, so callers
// must check the size rather than the fbo to notice the failure.
TargetBinding TextureTarget(const std::shared_ptr<RenderTexture>& rt) {
  TargetBinding t;
  if (!rt || !rt->Create()) return t;
  t.fbo = rt->Framebuffer();
  t.width = t.vw = rt->width();
  t.height = t.vh = rt->height();
  t.texture = rt;
  return t;
}

void BindTarget(const TargetBinding& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glViewport(t.vx, t.vy, t.vw, t.vh);
}

namespace {

// Binds program, camera and material state for a draw; null when it must be skipped.
ShaderProgram* PrepareDraw(const DrawItem& item, const CameraState& cam, bool invertCulling, uint32_t extraFeatures,
                           MeshGPU** gpuOut, uint32_t* featuresOut) {
  Material* mat = item.material;
  Shader* sh = mat ? mat->shader().get() : nullptr;
  if (!sh || !sh->isSupported() || !item.mesh) return nullptr;
  SkinnedMeshRenderer* skin = item.skin;
  int boneCount = skin ? static_cast<int>(skin->bones().size()) : 0;
  if (!item.mesh->Validate(boneCount)) return nullptr;
  MeshGPU* g = item.mesh->gpu();
  // The submesh index comes from the caller and is checked here, so the draw functions can index
  // subMeshes without testing again.
  if (!g || item.submesh < 0 || item.submesh >= static_cast<int>(g->subMeshes.size())) return nullptr;
  if (g->subMeshes[static_cast<size_t>(item.submesh)].count == 0) return nullptr;
  uint32_t features = extraFeatures;
  if (skin) {
    skin->PrepareFrame(cam.stamp);
    // Skinning needs bones on the renderer, bone data in the mesh and a bone texture; if one is
    // absent the mesh is drawn as a plain one with item.model.
    if (boneCount > 0 && g->hasBones && skin->boneTexture()) features |= Shader::kFeatureSkinning;
    if (skin->activeShapeCount() > 0 && g->shapeTex) features |= Shader::kFeatureBlendShapes;
  }
  // The variant depends on both the material's keywords and the features found above, so the
  // features must be complete by this point.
  ShaderProgram* p = sh->Variant(mat->KeywordMask(), features);
  if (!p) return nullptr;
  gl::StateCache& c = gl::Cache();
  if (c.program != p->program) {
    glUseProgram(p->program);
    c.program = p->program;
  }
  // Uniform values belong to the program object, so the stamp is kept per program: the first draw
  // with a program in a pass uploads these and later ones skip them. glUseProgram has to come
  // first because glUniform calls act on the current program. A location below 0 means the program
  // doesn't use that uniform.
  if (p->cameraStamp != cam.stamp) {
    if (p->matrixV >= 0) glUniformMatrix4fv(p->matrixV, 1, GL_FALSE, cam.view.data());
    if (p->matrixP >= 0) glUniformMatrix4fv(p->matrixP, 1, GL_FALSE, cam.proj.data());
    if (p->matrixVP >= 0) glUniformMatrix4fv(p->matrixVP, 1, GL_FALSE, cam.viewProj.data());
    if (p->cameraPos >= 0) glUniform3f(p->cameraPos, cam.position.x, cam.position.y, cam.position.z);
    if (p->lightDir >= 0)
      glUniform4f(p->lightDir, cam.lightDirection.x, cam.lightDirection.y, cam.lightDirection.z, cam.lightDirection.w);
    if (p->lightColor >= 0) glUniform4f(p->lightColor, cam.lightColor.x, cam.lightColor.y, cam.lightColor.z, 1);
    if (p->ambient >= 0) glUniform4f(p->ambient, cam.ambient.x, cam.ambient.y, cam.ambient.z, cam.ambient.w);
    if (p->time >= 0) glUniform1f(p->time, Time::time());
    p->cameraStamp = cam.stamp;
  }
  if (p->materialSerial != mat->serial() || p->materialVersion != mat->version()) {
    ApplyMaterialUniforms(*p, *mat);
    p->materialSerial = mat->serial();
    p->materialVersion = mat->version();
  }
  uint64_t texKey = mat->serial() * 1000003u + mat->version();
  // Texture bindings belong to the context and not to the program, so what was bound last is
  // remembered in the shared cache, unlike the uniform versions above.
  if (c.texturesProgram != p || c.texturesFor != texKey) {
    BindMaterialTextures(*p, *mat);
    c.texturesProgram = p;
    c.texturesFor = texKey;
  }
  ApplyState(mat->ResolveState(), invertCulling);
  // A skinned draw ignores item.model and gets identity for both object matrices. An instanced
  // draw sets neither, as its matrices arrive as vertex attributes. Other draws upload the model
  // matrix and its inverse.
  if (features & Shader::kFeatureSkinning) {
    if (p->objectToWorld >= 0) glUniformMatrix4fv(p->objectToWorld, 1, GL_FALSE, Matrix4x4::identity.data());
    if (p->worldToObject >= 0) glUniformMatrix4fv(p->worldToObject, 1, GL_FALSE, Matrix4x4::identity.data());
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(p->boneUnit));
    glBindTexture(GL_TEXTURE_2D, skin->boneTexture());
  } else if (!(features & Shader::kFeatureInstancing)) {
    if (p->objectToWorld >= 0) glUniformMatrix4fv(p->objectToWorld, 1, GL_FALSE, item.model.data());
    if (p->worldToObject >= 0) glUniformMatrix4fv(p->worldToObject, 1, GL_FALSE, item.model.inverse().data());
  }
  if (features & Shader::kFeatureBlendShapes) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(p->shapeUnit));
    glBindTexture(GL_TEXTURE_2D, g->shapeTex);
    glUniform1i(p->shapeCount, skin->activeShapeCount());
    glUniform1i(p->shapeTexWidth, g->shapeTexWidth);
    glUniform1i(p->shapeVertexCount, item.mesh->vertexCount());
    glUniform1iv(p->shapeOffsets, skin->activeShapeCount(), skin->activeShapeOffsets());
    glUniform1fv(p->shapeWeights, skin->activeShapeCount(), skin->activeShapeWeights());
  }
  if (features & (Shader::kFeatureSkinning | Shader::kFeatureBlendShapes))
    c.texturesProgram = nullptr;  // per-renderer textures sit on units the next material may use
  if (c.vao != g->vao) {
    glBindVertexArray(g->vao);
    c.vao = g->vao;
  }
  *gpuOut = g;
  *featuresOut = features;
  return p;
}

GLuint& InstanceBuffer() {
  static GLuint b = 0;
  return b;
}

// One instanced draw for items that share mesh, sub-mesh and material (plain meshes only).
void SubmitInstanced(DrawItem* const* items, size_t count, const CameraState& cam, bool invertCulling) {
  MeshGPU* g = nullptr;
  uint32_t features = 0;
  if (!PrepareDraw(*items[0], cam, invertCulling, Shader::kFeatureInstancing, &g, &features)) return;
  // Kept between calls to reuse its memory, which also means this function can't run on two
  // threads at once.
  static std::vector<float> matrices;
  matrices.resize(count * 16);
  for (size_t i = 0; i < count; ++i) std::copy_n(items[i]->model.data(), 16, matrices.data() + i * 16);
  GLuint& buf = InstanceBuffer();
  if (!buf) glGenBuffers(1, &buf);
  glBindBuffer(GL_ARRAY_BUFFER, buf);
  // Respecifying the whole store for each batch leaves earlier draws with the data they were
  // issued with.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(matrices.size() * sizeof(float)), matrices.data(),
               GL_STREAM_DRAW);
  // A mat4 attribute takes four locations, 8 to 11 here, just past the eight that the mesh's own
  // buffers use. Each matrix is 64 bytes and column 2 starts at byte 32; divisor 1 moves on once
  // per instance instead of per vertex. The pointers are recorded in the mesh's vertex array, so
  // PrepareDraw must have bound it already.
  for (GLuint col = 0; col < 4; ++col) {
    glEnableVertexAttribArray(8 + col);
    glVertexAttribPointer(8 + col, 4, GL_FLOAT, GL_FALSE, 64, reinterpret_cast<const void*>(col * 16));
    glVertexAttribDivisor(8 + col, 1);
  }
  const MeshGPU::Range& range = g->subMeshes[static_cast<size_t>(items[0]->submesh)];
  glDrawElementsInstanced(range.mode, range.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(range.byteOffset),
                          static_cast<GLsizei>(count));
}

}  // namespace

bool SubmitDraw(const DrawItem& item, const CameraState& cam, bool invertCulling) {
  MeshGPU* g = nullptr;
  uint32_t features = 0;
  if (!PrepareDraw(item, cam, invertCulling, 0, &g, &features)) return false;
  const MeshGPU::Range& range = g->subMeshes[static_cast<size_t>(item.submesh)];
  // With an element buffer in the bound vertex array, the last argument is a byte offset into that
  // buffer and not an address.
  glDrawElements(range.mode, range.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(range.byteOffset));
  return true;
}

// Draws the items whose queue lies in [minQueue, maxQueue], both ends included. It sorts pointers
// into list.items, so the list keeps its order and must not grow meanwhile. Items need a non-null
// mesh and material, because the comparison reads their serials.
void SortAndSubmit(DrawList& list, const CameraState& cam, bool invertCulling, int minQueue, int maxQueue) {
  std::vector<DrawItem*> items;
  items.reserve(list.items.size());
  for (auto& it : list.items)
    if (it.queue >= minQueue && it.queue <= maxQueue) items.push_back(&it);
  // The stable sort keeps equal items in the order they were collected, which decides how
  // transparent draws at the same distance overlap.
  std::stable_sort(items.begin(), items.end(), [](const DrawItem* a, const DrawItem* b) {
    if (a->queue != b->queue) return a->queue < b->queue;
    if (a->queue > 2500) return a->distance > b->distance;  // transparent: back to front
    // Up to queue 2500, grouping by material, mesh and submesh saves state changes and puts items
    // that can be instanced next to each other. Within a group nearer items go first, so the depth
    // test can reject more hidden pixels.
    if (a->material != b->material) return a->material->serial() < b->material->serial();
    if (a->mesh != b->mesh) return a->mesh->serial() < b->mesh->serial();
    if (a->submesh != b->submesh) return a->submesh < b->submesh;
    return a->distance < b->distance;
  });
  // Opaque plain meshes that share mesh and material go out as one instanced draw.
  for (size_t i = 0; i < items.size();) {
    const DrawItem* a = items[i];
    size_t j = i + 1;
    if (a->queue <= 2500 && !a->skin) {
      while (j < items.size() && !items[j]->skin && items[j]->queue == a->queue && items[j]->mesh == a->mesh &&
             items[j]->material == a->material && items[j]->submesh == a->submesh)
        ++j;
    }
    // A run of three goes out as three separate draws, a run of four as one instanced draw. Since
    // j starts at i + 1, even a single item moves the loop forward.
    if (j - i >= 4)
      SubmitInstanced(&items[i], j - i, cam, invertCulling);
    else
      for (size_t k = i; k < j; ++k) SubmitDraw(*items[k], cam, invertCulling);
    i = j;
  }
}

void BlitTo(const std::shared_ptr<Texture>& source, const TargetBinding& dest, Material* material) {
  static std::shared_ptr<Material>* copy = nullptr;
  if (!copy) copy = new std::shared_ptr<Material>(Material::Create(Shader::Find("Hidden/Blit")));
  Material* m = material ? material : copy->get();
  if (!m) return;
  if (dest.vw <= 0 || dest.vh <= 0) return;
  // This changes the caller's material, which still refers to the source after the blit.
  m->SetTexture("_MainTex", source);
  // The quad fills dest's viewport: the whole target, or the camera's part of it for its target.
  BindTarget(dest);
  Matrix4x4 ortho = Matrix4x4::identity;  // [0,1]² → clip space
  // Maps the unit quad onto the viewport: x = 0 gives 2 * 0 - 1 = -1 and x = 1 gives 1, and the
  // same for y.
  ortho.m00 = 2;
  ortho.m03 = -1;
  ortho.m11 = 2;
  ortho.m13 = -1;
  // The new stamp makes the program take this projection even if it has just drawn for a camera,
  // and makes it reload that camera's matrices on its next draw there.
  CameraState cam = MakeCameraState(Matrix4x4::identity, ortho, {}, Time::frameCount());
  DrawItem item{QuadMesh().get(), 0, m, Matrix4x4::identity, nullptr, 0, 0};
  SubmitDraw(item, cam, false);
}

namespace {

// Checks a temporary's name first, then an explicit texture, then the camera target; anything else
// means the current target. Failure returns a binding of width 0, which callers must test for.
TargetBinding Resolve(const RenderTargetIdentifier& id, CommandContext& ctx) {
  if (id.nameID >= 0) {
    for (auto& [n, rt] : ctx.temporaries)
      if (n == id.nameID) return TextureTarget(rt);
    Debug::LogErrorFormat("CommandBuffer: temporary target '{}' was not made", Shader::PropertyName(id.nameID));
    return {};
  }
  if (id.texture) {
    auto rt = std::dynamic_pointer_cast<RenderTexture>(id.texture);
    if (!rt) {
      Debug::LogError("CommandBuffer: only a render texture can be a target");
      return {};
    }
    return TextureTarget(rt);
  }
  if (id.builtin == BuiltinRenderTextureType::CameraTarget) return ctx.cameraTarget;
  return ctx.current;
}

// A texture holding what the source shows: the texture itself, or a copy of the source's viewport when the
// source is the screen, the destination itself, or only a part of its target (a camera target with a viewport).
std::shared_ptr<Texture> SourceTexture(const RenderTargetIdentifier& id, CommandContext& ctx, const TargetBinding& dest,
                                       std::shared_ptr<RenderTexture>& scratch) {
  if (id.texture && !std::dynamic_pointer_cast<RenderTexture>(id.texture)) return id.texture;
  TargetBinding src = Resolve(id, ctx);
  if (src.width == 0 || src.vw <= 0 || src.vh <= 0) return nullptr;
  const bool whole = src.vx == 0 && src.vy == 0 && src.vw == src.width && src.vh == src.height;
  // Sampling a texture while rendering into it is undefined in GL, so a source equal to the
  // destination takes the copy below.
  if (src.texture && src.texture != dest.texture && whole) return src.texture;
  scratch =
      RenderTexture::GetTemporary(src.vw, src.vh, 0, src.texture ? src.texture->format() : RenderTextureFormat::ARGB32);
  if (!scratch->Create()) return nullptr;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, src.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratch->Framebuffer());
  // Copies the viewport to the scratch origin: a 640x360 view at (100,50) lands at (0,0) to
  // (640,360). Both rectangles have the same size, so nearest filtering loses nothing.
  glBlitFramebuffer(src.vx, src.vy, src.vx + src.vw, src.vy + src.vh, 0, 0, src.vw, src.vh, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return scratch;
}

}  // namespace

// Runs the commands in order. The current target, the culling flag and the named temporaries live
// in ctx, so they carry over to the next buffer run with the same context until changed or
// released.
void Execute(const CommandBuffer& buffer, CommandContext& ctx) {
  using K = CommandBuffer::Kind;
  for (const auto& cmd : buffer.commands()) {
    switch (cmd.kind) {
      case K::Blit: {
        // The destination is resolved before the source because SourceTexture has to know whether
        // the two are the same texture.
        TargetBinding dest = Resolve(cmd.dest, ctx);
        if (dest.width == 0) break;
        std::shared_ptr<RenderTexture> scratch;
        auto src = SourceTexture(cmd.source, ctx, dest, scratch);
        if (!src) {
          Debug::LogErrorFormat("CommandBuffer '{}': blit source missing", buffer.name);
          break;
        }
        BlitTo(src, dest, cmd.material.get());
        // The scratch texture may go back only after BlitTo has issued the draw that samples it.
        if (scratch) RenderTexture::ReleaseTemporary(scratch);
        ctx.current = dest;  // the camera target keeps the camera's viewport
        break;
      }
      case K::GetTemporaryRT: {
        // A negative size is a divisor of the camera viewport: -1 gives the full size and -2 turns
        // 1920 into 960. The result is kept at 1 or more, so a large divisor can't produce an
        // empty texture.
        auto size = [&](int v, int cameraSize) { return v < 0 ? std::max(1, cameraSize / -v) : v; };
        int w = size(cmd.width, ctx.cameraTarget.vw), h = size(cmd.height, ctx.cameraTarget.vh);
        auto rt = RenderTexture::GetTemporary(w, h, cmd.depthBuffer, cmd.format);
        rt->name = Shader::PropertyName(cmd.nameID);
        bool replaced = false;
        // Asking again for a name in use releases the old texture and puts the new one in its
        // place, so each name has one entry at most.
        for (auto& [n, old] : ctx.temporaries)
          if (n == cmd.nameID) {
            RenderTexture::ReleaseTemporary(old);
            old = rt;
            replaced = true;
          }
        if (!replaced) ctx.temporaries.emplace_back(cmd.nameID, rt);
        break;
      }
      case K::ReleaseTemporaryRT: {
        for (auto it = ctx.temporaries.begin(); it != ctx.temporaries.end(); ++it)
          if (it->first == cmd.nameID) {
            RenderTexture::ReleaseTemporary(it->second);
            ctx.temporaries.erase(it);
            // Erasing invalidates the iterator, so the loop has to stop here.
            break;
          }
        break;
      }
      case K::SetRenderTarget: {
        TargetBinding t = Resolve(cmd.dest, ctx);
        if (t.width == 0) break;
        ctx.current = t;
        BindTarget(t);
        break;
      }
      case K::ClearRenderTarget: {
        BindTarget(ctx.current);
        // glClear ignores the viewport but obeys the scissor box, so this confines the clear to
        // the camera's part of a shared target.
        glEnable(GL_SCISSOR_TEST);
        glScissor(ctx.current.vx, ctx.current.vy, ctx.current.vw, ctx.current.vh);
        GLbitfield bits = 0;
        if (cmd.clearColor) {
          // glClear also obeys the write masks, so a mask left off by an earlier draw would block
          // the clear.
          glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
          glClearColor(cmd.backgroundColor.r, cmd.backgroundColor.g, cmd.backgroundColor.b, cmd.backgroundColor.a);
          bits |= GL_COLOR_BUFFER_BIT;
        }
        if (cmd.clearDepth) {
          glDepthMask(GL_TRUE);
          glClearDepthf(cmd.depth);
          bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        }
        if (bits) glClear(bits);
        glDisable(GL_SCISSOR_TEST);
        // The masks were changed without updating the cache, so the next draw must send its state
        // again.
        gl::Cache().stateValid = false;
        break;
      }
      case K::PluginEvent:
        if (cmd.callback) cmd.callback(cmd.eventID);
        gl::Cache().Invalidate();  // the callback may have used GL itself
        // The callback may have bound another framebuffer or viewport, so the current target is
        // restored for the commands that follow.
        BindTarget(ctx.current);
        break;
      case K::SetInvertCulling: ctx.invertCulling = cmd.flag; break;
      case K::DrawMesh: {
        if (!cmd.mesh || !cmd.material) break;
        BindTarget(ctx.current);
        // Declared outside the branch so that cam still points to a living object during
        // SubmitDraw.
        CameraState identity;
        const CameraState* cam = ctx.cam;
        if (!cam) {
          identity = MakeCameraState(Matrix4x4::identity, Matrix4x4::identity, {}, Time::frameCount());
          cam = &identity;
        }
        DrawItem item{cmd.mesh.get(), cmd.submesh, cmd.material.get(), cmd.matrix, nullptr, 0, 0};
        SubmitDraw(item, *cam, ctx.invertCulling);
        break;
      }
    }
  }
  gl::CheckErrors(buffer.name.empty() ? "command buffer" : buffer.name);
}

// Gives back the temporaries that the buffers left unreleased; clearing the list makes a second
// call harmless.
void ReleaseTemporaries(CommandContext& ctx) {
  for (auto& [n, rt] : ctx.temporaries) RenderTexture::ReleaseTemporary(rt);
  ctx.temporaries.clear();
}

// Adds the queued draws that suit this camera and leaves the queue intact for other cameras. The
// items hold plain pointers into the queue's owned objects, so the list must be drawn before
// Graphics_ClearQueue runs.
void CollectQueued(DrawList& list, const CameraState& cam, int layerMask) {
  FrameQueue& q = Queue();
  for (const QueuedDraw& d : q.draws) {
    if (d.camera && d.camera != cam.camera) continue;
    // Layers wrap at 32, so layer 33 tests the same bit as layer 1 and the shift stays within
    // range.
    if (!(layerMask & (1 << (d.layer & 31)))) continue;
    if (!d.mesh || !d.material) continue;
    Vector3 c = d.matrix.MultiplyPoint3x4(d.mesh->bounds().center);
    // The distance is the depth of the bounds centre along the view direction: a camera at the
    // origin facing +Z sees a centre at (3,0,10) at distance 10.
    list.items.push_back({d.mesh.get(), d.submesh, d.material.get(), d.matrix, nullptr, d.material->renderQueue(),
                          Vector3::Dot(c - cam.position, cam.forward)});
  }
  if (!q.linePoints.empty()) {
    if (!q.linesBuilt) {
      if (!q.lineMesh) {
        q.lineMesh = Mesh::Create("Debug lines");
        q.lineMesh->MarkDynamic();
        q.lineMaterial = Material::Create(Shader::Find("Quillora/VertexColor"));
      }
      // Points are stored in pairs with no sharing, so the indices just count up: 0 and 1 form the
      // first line, 2 and 3 the second.
      std::vector<int> idx(q.linePoints.size());
      for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
      q.lineMesh->SetVertices(q.linePoints);
      q.lineMesh->SetColors(q.lineColors);
      q.lineMesh->SetIndices(std::move(idx), MeshTopology::Lines, 0);
      q.linesBuilt = true;
    }
    // The points are already in world space, hence the identity matrix. Lines skip the layer and
    // camera checks, so each camera that collects gets them.
    list.items.push_back({q.lineMesh.get(), 0, q.lineMaterial.get(), Matrix4x4::identity, nullptr, 4000, 0});
  }
}

}  // namespace engine::detail

namespace engine {

void Graphics_QueueDraw(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& matrix,
                        const std::shared_ptr<Material>& material, int layer, Camera* camera, int submesh) {
  detail::Queue().draws.push_back({mesh, matrix, material, layer, camera, submesh});
}

void Graphics_QueueLine(const Vector3& a, const Vector3& b, const Color& c) {
  auto& q = detail::Queue();
  q.linePoints.push_back(a);
  q.linePoints.push_back(b);
  q.lineColors.push_back(c);
  q.lineColors.push_back(c);
  // Marks the mesh as outdated, so a line added after one camera has collected still reaches the
  // next.
  q.linesBuilt = false;
}

// Must run after the last camera of the frame has drawn, since it can drop the final reference to
// a queued mesh or material. The line mesh and its material are kept for reuse.
void Graphics_ClearQueue() {
  auto& q = detail::Queue();
  q.draws.clear();
  q.linePoints.clear();
  q.lineColors.clear();
  q.linesBuilt = false;
}

}  // namespace engine
