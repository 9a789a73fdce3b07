#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

// A shader with its property values. Materials are shared objects (shared_ptr): two renderers holding the
// same pointer draw with the same values. Copy one with Material::Create(other).
class Material {
 public:
  static std::shared_ptr<Material> Create(std::shared_ptr<Shader> shader);
  // A new material with the source's shader, properties, keywords and queue.
  static std::shared_ptr<Material> Create(const Material& source);

  std::string name;

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void setShader(std::shared_ptr<Shader> shader);

  // Properties by name or by Shader::PropertyToID.
  void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
  void SetFloat(int id, float v);
  void SetInt(std::string_view name, int v) { SetInt(Shader::PropertyToID(name), v); }
  void SetInt(int id, int v);
  void SetVector(std::string_view name, const Vector4& v) { SetVector(Shader::PropertyToID(name), v); }
  void SetVector(int id, const Vector4& v);
  void SetColor(std::string_view name, const Color& c) { SetColor(Shader::PropertyToID(name), c); }
  void SetColor(int id, const Color& c);
  void SetMatrix(std::string_view name, const Matrix4x4& m) { SetMatrix(Shader::PropertyToID(name), m); }
  void SetMatrix(int id, const Matrix4x4& m);
  void SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
    SetTexture(Shader::PropertyToID(name), std::move(t));
  }
  void SetTexture(int id, std::shared_ptr<Texture> t);
  // Scale (xy) and offset (zw) of a texture: the "<name>_ST" vector.
  void SetTextureScale(std::string_view name, Vector2 s);
  void SetTextureOffset(std::string_view name, Vector2 o);

  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  float GetFloat(int id) const;
  int GetInt(std::string_view name) const { return GetInt(Shader::PropertyToID(name)); }
  int GetInt(int id) const;
  Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
  Vector4 GetVector(int id) const;
  Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
  Color GetColor(int id) const;
  Matrix4x4 GetMatrix(std::string_view name) const { return GetMatrix(Shader::PropertyToID(name)); }
  Matrix4x4 GetMatrix(int id) const;
  std::shared_ptr<Texture> GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
  std::shared_ptr<Texture> GetTexture(int id) const;
  // True when the material holds a value for it or the shader uses it.
  bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
  bool HasProperty(int id) const;

  // "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void setColor(const Color& c) { SetColor("_Color", c); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void setMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::vector<std::string>& shaderKeywords() const { return keywords_; }

  // -1 means the shader's queue.
  int renderQueue() const;
  void setRenderQueue(int queue) { renderQueue_ = queue; }

  // Renderer internals.
  using Value = std::variant<float, int, Vector4, Matrix4x4, std::shared_ptr<Texture>>;
  const Value* Find(int id) const;
  uint32_t KeywordMask();
  RenderState ResolveState() const;
  uint64_t version() const { return version_; }
  // Unique per material for the whole run.
  uint64_t serial() const { return serial_; }

 private:
  Material();
  void Set(int id, Value v);
  std::shared_ptr<Shader> shader_;
  std::unordered_map<int, Value> props_;
  std::vector<std::string> keywords_;
  int renderQueue_ = -1;
  uint64_t version_ = 1;
  uint64_t serial_ = 0;
  uint64_t maskVersion_ = 0;
  const Shader* maskShader_ = nullptr;
  uint32_t mask_ = 0;
  mutable uint64_t stateVersion_ = 0;
  mutable const Shader* stateShader_ = nullptr;
  mutable RenderState state_;
};

}  // namespace engine
