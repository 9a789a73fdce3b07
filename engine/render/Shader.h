#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/Vector4.h"

namespace engine {

class Material;

// Face culling, engine numbering.
enum class CullMode { Off = 0, Front = 1, Back = 2 };
// Blend factors, engine numbering.
enum class BlendMode {
  Zero = 0,
  One = 1,
  DstColor = 2,
  SrcColor = 3,
  OneMinusDstColor = 4,
  SrcAlpha = 5,
  OneMinusSrcColor = 6,
  DstAlpha = 7,
  OneMinusDstAlpha = 8,
  SrcAlphaSaturate = 9,
  OneMinusSrcAlpha = 10
};
// Depth comparison, engine numbering.
enum class CompareFunction {
  Disabled = 0,
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8
};

// Fixed-function state of a draw. Shaders give defaults; materials override them through their
// "_Cull"/"_CullMode", "_ZWrite", "_ZTest", "_SrcBlend", "_DstBlend" floats.
struct RenderState {
  CullMode cull = CullMode::Back;
  bool zWrite = true;
  CompareFunction zTest = CompareFunction::LessEqual;
  BlendMode srcBlend = BlendMode::One;
  BlendMode dstBlend = BlendMode::Zero;
  bool colorWrite = true;
};

// Sources of a program, GLSL ES 3.00 without the #version line. The vertex source calls the engine's
// vertex prelude (`EngineVertex`), which applies blend shapes and skinning when the draw needs them.
struct ShaderSource {
  std::string vertex;
  std::string fragment;
  // Keywords that select variants (each becomes a #define when a material enables it).
  std::vector<std::string> keywords;
  RenderState state;
  int renderQueue = 2000;
  // Default texture per sampler property: "white", "black", "gray" or "bump".
  std::unordered_map<std::string, std::string> defaultTextures;
  // Values of float/vector uniforms a material leaves unset (others read 0; "*_ST" reads (1, 1, 0, 0)).
  std::unordered_map<std::string, Vector4> defaults;
};

namespace detail {
struct ShaderProgram;
}

// A named GPU program with variants by keyword and by vertex features (skinning, blend shapes).
// Built-in programs (Shader::Find):
//   "Unlit/Texture" (_MainTex × _Color, "_ALPHATEST_ON" with _Cutoff; alias "Unlit/Color"),
//   "VRM/MToon" (toon ramp lit by the main directional light),
//   "Quillora/DepthOnly" (depth, no colour: occluders),
//   "Quillora/VertexColor" (vertex colour × _Color, alpha blended: lines, debug),
//   "Hidden/Blit" (_MainTex copied, used by Graphics::Blit without a material),
//   slots filled by later modules through Register: "Quillora/ARBackground", "Quillora/LensDistortion", "UI/Default".
class Shader : public std::enable_shared_from_this<Shader> {
 public:
  // The shader with that name, or null (with a warning) when there is none.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // Compiles at once; a program that does not compile or link logs the GL message and stays unsupported
  // (materials using it draw nothing).
  static std::shared_ptr<Shader> Create(std::string name, ShaderSource source);
  // Makes a shader findable by its name (replaces an earlier one of the same name).
  static void Register(const std::shared_ptr<Shader>& shader);

  // Stable id of a property name for the whole process.
  static int PropertyToID(std::string_view name);
  static const std::string& PropertyName(int id);

  const std::string& name() const { return name_; }
  bool isSupported() const { return supported_; }
  int renderQueue() const { return source_.renderQueue; }
  const RenderState& defaultState() const { return source_.state; }
  const ShaderSource& source() const { return source_; }
  // Bit of a keyword in the variant mask, -1 when the shader has no such keyword.
  int KeywordBit(std::string_view keyword) const;

  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Renderer internals: the program of a variant (compiled on first use), null when it fails.
  detail::ShaderProgram* Variant(uint32_t keywordMask, uint32_t featureMask);

  // Vertex feature bits of a variant.
  static constexpr uint32_t kFeatureSkinning = 1;
  static constexpr uint32_t kFeatureBlendShapes = 2;
  static constexpr uint32_t kFeatureInstancing = 4;

 private:
  Shader(std::string name, ShaderSource source);
  std::string name_;
  ShaderSource source_;
  bool supported_ = false;
  std::unordered_map<uint64_t, std::unique_ptr<detail::ShaderProgram>> variants_;
  std::unordered_map<uint64_t, bool> failed_;
};

}  // namespace engine
