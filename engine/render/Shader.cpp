/*
 * Turns shader sources into GL programs, one per combination of keywords and vertex features, and
 * keeps the tables that map property names to ids and shader names to shaders. Create compiles the
 * plain variant; Variant builds the others on demand by joining defines, an engine prelude and the
 * shader's own source, then sorts the active uniforms into those the renderer feeds and those a
 * material feeds. Results, failures included, are cached per shader. Property ids may be requested
 * from several threads, while the shader registry has no lock.
 */
#include "engine/render/Shader.h"

#include <fmt/format.h>

#include <deque>
#include <map>
#include <mutex>

#include "engine/core/Debug.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ShaderProgram.h"

namespace engine {
namespace {

// An id is the index of its name in names, and names are not removed, so ids stay valid. The deque
// matters: appending to it leaves references to existing strings intact, which PropertyName relies
// on.
struct PropertyTable {
  std::mutex mutex;
  std::unordered_map<std::string, int> ids;
  std::deque<std::string> names;
};

PropertyTable& Properties() {
  static PropertyTable t;
  return t;
}

// The transparent comparator lets Find look up a string_view without building a string.
struct ShaderRegistry {
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> byName;
  bool builtinsLoaded = false;
};

ShaderRegistry& Registry() {
  static ShaderRegistry r;
  return r;
}

// Attribute locations must match VertexAttrib, and the shape arrays' length kMaxActiveShapes. The
// instance matrix takes locations 8 to 11. Each shape stores position deltas for all vertices,
// then normal deltas: with offset 200 and 100 vertices, vertex 7 reads texels 207 and 307, the
// latter at (51, 1) in a texture 256 wide. A bone takes four texels of row 0, so bone 3 reads 12
// to 15. Skinning takes precedence over instancing and skips _ObjectToWorld, so bone matrices must
// already lead to world space.
const char* kVertexPrelude = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Tangent;
layout(location = 3) in vec2 a_UV0;
layout(location = 4) in vec4 a_Color;
layout(location = 5) in uvec4 a_BoneIndices;
layout(location = 6) in vec4 a_BoneWeights;
layout(location = 7) in vec2 a_UV1;
#ifdef ENGINE_INSTANCING
layout(location = 8) in mat4 a_InstanceMatrix;
#endif

uniform mat4 _ObjectToWorld;
uniform mat4 _WorldToObject;
uniform mat4 _MatrixV;
uniform mat4 _MatrixP;
uniform mat4 _MatrixVP;
uniform vec3 _WorldSpaceCameraPos;

#ifdef ENGINE_BLENDSHAPES
uniform highp sampler2D _ShapeDeltas;
uniform int _ShapeCount;
uniform int _ShapeTexWidth;
uniform int _ShapeVertexCount;
uniform int _ShapeOffsets[64];
uniform float _ShapeWeights[64];
vec3 ShapeTexel(int index) {
  return texelFetch(_ShapeDeltas, ivec2(index % _ShapeTexWidth, index / _ShapeTexWidth), 0).xyz;
}
#endif

#ifdef ENGINE_SKINNING
uniform highp sampler2D _BoneMatrices;
mat4 BoneMatrix(uint b) {
  int x = int(b) * 4;
  return mat4(texelFetch(_BoneMatrices, ivec2(x, 0), 0), texelFetch(_BoneMatrices, ivec2(x + 1, 0), 0),
              texelFetch(_BoneMatrices, ivec2(x + 2, 0), 0), texelFetch(_BoneMatrices, ivec2(x + 3, 0), 0));
}
#endif

// World-space position and normal after blend shapes and skinning.
void EngineVertex(out vec3 worldPos, out vec3 worldNormal) {
  vec3 p = a_Position;
  vec3 n = a_Normal;
#ifdef ENGINE_BLENDSHAPES
  for (int i = 0; i < _ShapeCount; ++i) {
    int base = _ShapeOffsets[i] + gl_VertexID;
    p += ShapeTexel(base) * _ShapeWeights[i];
    n += ShapeTexel(base + _ShapeVertexCount) * _ShapeWeights[i];
  }
#endif
#ifdef ENGINE_SKINNING
  mat4 skin = BoneMatrix(a_BoneIndices.x) * a_BoneWeights.x + BoneMatrix(a_BoneIndices.y) * a_BoneWeights.y +
              BoneMatrix(a_BoneIndices.z) * a_BoneWeights.z + BoneMatrix(a_BoneIndices.w) * a_BoneWeights.w;
  worldPos = (skin * vec4(p, 1.0)).xyz;
  worldNormal = normalize(mat3(skin) * n);
#elif defined(ENGINE_INSTANCING)
  worldPos = (a_InstanceMatrix * vec4(p, 1.0)).xyz;
  worldNormal = normalize(transpose(inverse(mat3(a_InstanceMatrix))) * n);
#else
  worldPos = (_ObjectToWorld * vec4(p, 1.0)).xyz;
  worldNormal = normalize(transpose(mat3(_WorldToObject)) * n);
#endif
}
)";

// GLSL ES fragment shaders have no default float precision, so the precision line must precede the
// float uniforms.
const char* kFragmentPrelude = R"(
precision highp float;
uniform vec4 _MainLightDirection;  // xyz: direction the light travels, w: 1 when there is a light
uniform vec4 _MainLightColor;
uniform vec4 _AmbientColor;
uniform float _Time;
)";

// Bit i of the keyword mask stands for keywords[i], the numbering KeywordBit returns. With
// keywords A, B and C, mask 5 defines A and C.
std::string Defines(const ShaderSource& src, uint32_t keywordMask, uint32_t featureMask) {
  std::string d;
  for (size_t i = 0; i < src.keywords.size(); ++i) {
    if (keywordMask & (1u << i)) d += "#define " + src.keywords[i] + " 1\n";
  }
  if (featureMask & Shader::kFeatureSkinning) d += "#define ENGINE_SKINNING 1\n";
  if (featureMask & Shader::kFeatureBlendShapes) d += "#define ENGINE_BLENDSHAPES 1\n";
  if (featureMask & Shader::kFeatureInstancing) d += "#define ENGINE_INSTANCING 1\n";
  return d;
}

GLuint CompileStage(const std::string& name, GLenum stage, const std::string& text) {
  GLuint s = glCreateShader(stage);
  const char* p = text.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The reported length includes the terminating null and may be 0, so the buffer has at least
    // one character and the loop below trims trailing nulls and newlines.
    std::string log(len > 0 ? len : 1, '\0');
    glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    Debug::LogErrorFormat("Shader '{}': {} shader failed to compile: {}", name,
                          stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

namespace detail {

// The program is deleted only while a context exists; without one its name means nothing to GL.
ShaderProgram::~ShaderProgram() {
  if (program && RenderDevice::HasContext()) glDeleteProgram(program);
}

GLuint CompileProgram(const std::string& name, const std::string& vertex, const std::string& fragment) {
  if (!RenderDevice::EnsureContext()) return 0;
  GLuint vs = CompileStage(name, GL_VERTEX_SHADER, vertex);
  if (!vs) return 0;
  GLuint fs = CompileStage(name, GL_FRAGMENT_SHADER, fragment);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  // Deleting an attached shader only marks it; GL frees it together with the program. Doing so
  // before the link check covers both outcomes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
    std::string log(len > 0 ? len : 1, '\0');
    glGetProgramInfoLog(prog, static_cast<GLsizei>(log.size()), nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    Debug::LogErrorFormat("Shader '{}': program failed to link: {}", name, log);
    glDeleteProgram(prog);
    return 0;
  }
  return prog;
}

}  // namespace detail

int Shader::PropertyToID(std::string_view name) {
  PropertyTable& t = Properties();
  // The lock spans lookup and insertion, so two threads asking for a new name at once get the same
  // id.
  std::lock_guard lock(t.mutex);
  auto it = t.ids.find(std::string(name));
  if (it != t.ids.end()) return it->second;
  int id = static_cast<int>(t.names.size());
  t.names.emplace_back(name);
  t.ids.emplace(std::string(name), id);
  return id;
}

const std::string& Shader::PropertyName(int id) {
  static const std::string empty;
  PropertyTable& t = Properties();
  std::lock_guard lock(t.mutex);
  if (id < 0 || id >= static_cast<int>(t.names.size())) return empty;
  return t.names[static_cast<size_t>(id)];
}

Shader::Shader(std::string name, ShaderSource source) : name_(std::move(name)), source_(std::move(source)) {}

Shader::~Shader() = default;

std::shared_ptr<Shader> Shader::Create(std::string name, ShaderSource source) {
  // Keyword bits must fit the 32-bit mask. Keywords past the first 24 are dropped, after which
  // KeywordBit returns -1 for them.
  if (source.keywords.size() > 24) {
    Debug::LogErrorFormat("Shader '{}': too many keywords ({})", name, source.keywords.size());
    source.keywords.resize(24);
  }
  std::shared_ptr<Shader> s(new Shader(std::move(name), std::move(source)));
  // The plain variant is compiled now so that a broken program is reported when it is made.
  s->supported_ = s->Variant(0, 0) != nullptr;
  return s;
}

// The registry shares ownership, so a registered shader lives on without other holders. Replacing
// a name affects later Find calls only; those already holding the old shader keep it.
void Shader::Register(const std::shared_ptr<Shader>& shader) {
  if (!shader) return;
  Registry().byName[shader->name()] = shader;
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  ShaderRegistry& r = Registry();
  if (!r.builtinsLoaded) {
    // Set before registering, so that a Find made during registration would not start it a second
    // time.
    r.builtinsLoaded = true;
    detail::RegisterBuiltinShaders();
  }
  auto it = r.byName.find(name);
  if (it == r.byName.end()) {
    Debug::LogWarningFormat("Shader '{}' not found", name);
    return nullptr;
  }
  return it->second;
}

int Shader::KeywordBit(std::string_view keyword) const {
  for (size_t i = 0; i < source_.keywords.size(); ++i) {
    if (source_.keywords[i] == keyword) return static_cast<int>(i);
  }
  return -1;
}

// Features fill the upper half of the key and keywords the lower: keyword mask 1 with feature mask
// 3 gives 0x300000001. The returned pointer stays owned by this shader and is valid for as long as
// the shader lives. The call leaves a newly built program current.
detail::ShaderProgram* Shader::Variant(uint32_t keywordMask, uint32_t featureMask) {
  uint64_t key = (static_cast<uint64_t>(featureMask) << 32) | keywordMask;
  auto it = variants_.find(key);
  if (it != variants_.end()) return it->second.get();
  // A failed variant is not tried again, so a broken shader does not recompile and log on every
  // draw.
  if (failed_.count(key)) return nullptr;
  std::string defines = Defines(source_, keywordMask, featureMask);
  // The order is fixed: #version must come first, the defines must precede the prelude that tests
  // them, and the prelude must precede the source that calls EngineVertex.
  std::string vs =
      "#version 300 es\nprecision highp float;\nprecision highp int;\n" + defines + kVertexPrelude + source_.vertex;
  std::string fs = "#version 300 es\n" + defines + kFragmentPrelude + source_.fragment;
  GLuint prog = detail::CompileProgram(name_, vs, fs);
  if (!prog) {
    failed_[key] = true;
    return nullptr;
  }
  auto p = std::make_unique<detail::ShaderProgram>();
  p->program = prog;
  // glUniform1i writes to the current program, so this must come before the sampler units are
  // assigned below.
  glUseProgram(prog);
  GLint count = 0;
  glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
  // Samplers get consecutive units in the order GL lists them. The units are stored in the program
  // once here, so draws need only bind textures to them.
  int nextUnit = 0;
  for (GLint i = 0; i < count; ++i) {
    char buf[256];
    GLsizei len = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof buf, &len, &size, &type, buf);
    std::string uname(buf, static_cast<size_t>(len));
    // GL reports an array as "_ShapeWeights[0]"; cutting at the bracket lets it match the plain
    // name, whose location is that of element 0.
    if (auto b = uname.find('['); b != std::string::npos) uname.resize(b);
    GLint loc = glGetUniformLocation(prog, uname.c_str());
    bool sampler = type == GL_SAMPLER_2D;
    if (uname == "_ObjectToWorld")
      p->objectToWorld = loc;
    else if (uname == "_WorldToObject")
      p->worldToObject = loc;
    else if (uname == "_MatrixV")
      p->matrixV = loc;
    else if (uname == "_MatrixP")
      p->matrixP = loc;
    else if (uname == "_MatrixVP")
      p->matrixVP = loc;
    else if (uname == "_WorldSpaceCameraPos")
      p->cameraPos = loc;
    else if (uname == "_MainLightDirection")
      p->lightDir = loc;
    else if (uname == "_MainLightColor")
      p->lightColor = loc;
    else if (uname == "_AmbientColor")
      p->ambient = loc;
    else if (uname == "_Time")
      p->time = loc;
    else if (uname == "_BoneMatrices") {
      p->boneTex = loc;
      p->boneUnit = nextUnit++;
      glUniform1i(loc, p->boneUnit);
    } else if (uname == "_ShapeDeltas") {
      p->shapeTex = loc;
      p->shapeUnit = nextUnit++;
      glUniform1i(loc, p->shapeUnit);
    } else if (uname == "_ShapeCount")
      p->shapeCount = loc;
    else if (uname == "_ShapeOffsets")
      p->shapeOffsets = loc;
    else if (uname == "_ShapeWeights")
      p->shapeWeights = loc;
    else if (uname == "_ShapeTexWidth")
      p->shapeTexWidth = loc;
    else if (uname == "_ShapeVertexCount")
      p->shapeVertexCount = loc;
    else {
      // Whatever the renderer does not feed itself becomes a material slot, keyed by property id
      // so that no name comparison is needed later.
      int unit = -1;
      if (sampler) {
        unit = nextUnit++;
        glUniform1i(loc, unit);
      }
      detail::UniformSlot slot{PropertyToID(uname), loc, type, size, unit, {0, 0, 0, 0}, 0};
      // A declared default wins over the "_ST" rule. Without one, "_MainTex_ST" starts as (1, 1,
      // 0, 0) and other uniforms as zeros.
      if (auto d = source_.defaults.find(uname); d != source_.defaults.end()) {
        slot.defaultValue[0] = d->second.x;
        slot.defaultValue[1] = d->second.y;
        slot.defaultValue[2] = d->second.z;
        slot.defaultValue[3] = d->second.w;
      } else if (uname.size() > 3 && uname.compare(uname.size() - 3, 3, "_ST") == 0) {
        slot.defaultValue[0] = slot.defaultValue[1] = 1;
      }
      // "white", an unknown name and a missing entry all give 0, the white texture.
      if (auto t = source_.defaultTextures.find(uname); t != source_.defaultTextures.end()) {
        slot.defaultTexture = t->second == "black" ? 1 : t->second == "gray" ? 2 : t->second == "bump" ? 3 : 0;
      }
      p->materialUniforms.push_back(slot);
    }
  }
  // glUseProgram above went straight to GL, so the cache is told which program is now current.
  gl::Cache().program = prog;
  gl::CheckErrors(fmt::format("shader '{}'", name_));
  // Taken before the move empties p. Growth of the map moves only the owning pointer, so this
  // address stays good.
  auto* raw = p.get();
  variants_.emplace(key, std::move(p));
  return raw;
}

}  // namespace engine
