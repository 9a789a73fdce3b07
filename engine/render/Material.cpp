/*
 * Holds a shader together with a table of property values keyed by integer id, and turns them into
 * what a draw needs: a keyword bit mask, a render state and a queue. Property writes, shader
 * changes and keyword changes raise one version number. KeywordMask and ResolveState compare that
 * number and the shader pointer with those of their last run and recompute only on a difference.
 * Typed reads go through Find and fall back to a default when the id is unset or holds an
 * unsuitable type.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

// The counter is atomic, so materials made on several threads still get distinct serials, starting
// at 1.
Material::Material() {
  static std::atomic<uint64_t> next{1};
  serial_ = next++;
}

std::shared_ptr<Material> Material::Create(std::shared_ptr<Shader> shader) {
  std::shared_ptr<Material> m(new Material());
  if (!shader) Debug::LogError("Material: created without a shader; it draws nothing");
  // The name must be read before the next line moves the shader pointer away.
  m->name = shader ? shader->name() : std::string();
  m->shader_ = std::move(shader);
  return m;
}

// The copy gets its own property table, but texture values are shared pointers, so both materials
// refer to the same textures. Serial, version and cached results are not copied.
std::shared_ptr<Material> Material::Create(const Material& src) {
  std::shared_ptr<Material> m(new Material());
  m->name = src.name;
  m->shader_ = src.shader_;
  m->props_ = src.props_;
  m->keywords_ = src.keywords_;
  m->renderQueue_ = src.renderQueue_;
  return m;
}

void Material::setShader(std::shared_ptr<Shader> shader) {
  shader_ = std::move(shader);
  ++version_;
}

// Replaces an earlier value even if it had another type. The version rises even when the new value
// is equal.
void Material::Set(int id, Value v) {
  props_[id] = std::move(v);
  ++version_;
}

void Material::SetFloat(int id, float v) { Set(id, v); }
void Material::SetInt(int id, int v) { Set(id, v); }
void Material::SetVector(int id, const Vector4& v) { Set(id, v); }
// Colours are stored as Vector4, so GetVector and GetColor both read them.
void Material::SetColor(int id, const Color& c) { Set(id, Vector4(c)); }
void Material::SetMatrix(int id, const Matrix4x4& m) { Set(id, m); }
void Material::SetTexture(int id, std::shared_ptr<Texture> t) { Set(id, std::move(t)); }

void Material::SetTextureScale(std::string_view n, Vector2 s) {
  int id = Shader::PropertyToID(std::string(n) + "_ST");
  // An unset vector would read as zeros, so the first write starts from scale 1 and offset 0:
  // scale (2, 3) on a fresh material stores (2, 3, 0, 0).
  Vector4 st = Find(id) ? GetVector(id) : Vector4(1, 1, 0, 0);
  SetVector(id, {s.x, s.y, st.z, st.w});
}

void Material::SetTextureOffset(std::string_view n, Vector2 o) {
  int id = Shader::PropertyToID(std::string(n) + "_ST");
  Vector4 st = Find(id) ? GetVector(id) : Vector4(1, 1, 0, 0);
  SetVector(id, {st.x, st.y, o.x, o.y});
}

const Material::Value* Material::Find(int id) const {
  auto it = props_.find(id);
  return it == props_.end() ? nullptr : &it->second;
}

float Material::GetFloat(int id) const {
  const Value* v = Find(id);
  if (!v) return 0;
  if (auto f = std::get_if<float>(v)) return *f;
  if (auto i = std::get_if<int>(v)) return static_cast<float>(*i);
  return 0;
}

int Material::GetInt(int id) const {
  const Value* v = Find(id);
  if (!v) return 0;
  if (auto i = std::get_if<int>(v)) return *i;
  // The cast drops the fraction: 2.9 reads as 2.
  if (auto f = std::get_if<float>(v)) return static_cast<int>(*f);
  return 0;
}

Vector4 Material::GetVector(int id) const {
  const Value* v = Find(id);
  if (!v) return {};
  if (auto p = std::get_if<Vector4>(v)) return *p;
  return {};
}

Color Material::GetColor(int id) const {
  const Value* v = Find(id);
  // Unset colours read white, as the built-in programs default them.
  if (!v) return Color::white;
  if (auto p = std::get_if<Vector4>(v)) return {p->x, p->y, p->z, p->w};
  return Color::white;
}

Matrix4x4 Material::GetMatrix(int id) const {
  const Value* v = Find(id);
  if (!v) return Matrix4x4::identity;
  if (auto p = std::get_if<Matrix4x4>(v)) return *p;
  return Matrix4x4::identity;
}

std::shared_ptr<Texture> Material::GetTexture(int id) const {
  const Value* v = Find(id);
  if (!v) return nullptr;
  if (auto p = std::get_if<std::shared_ptr<Texture>>(v)) return *p;
  return nullptr;
}

bool Material::HasProperty(int id) const {
  // A stored value answers at once; otherwise only the material uniforms of variant (0, 0) are
  // searched.
  if (Find(id)) return true;
  if (!shader_) return false;
  detail::ShaderProgram* p = shader_->Variant(0, 0);
  if (!p) return false;
  return std::any_of(p->materialUniforms.begin(), p->materialUniforms.end(),
                     [id](const detail::UniformSlot& u) { return u.propertyId == id; });
}

void Material::EnableKeyword(std::string_view k) {
  // Keeping the list free of duplicates lets DisableKeyword erase a single entry.
  if (IsKeywordEnabled(k)) return;
  keywords_.emplace_back(k);
  ++version_;
}

void Material::DisableKeyword(std::string_view k) {
  auto it = std::find(keywords_.begin(), keywords_.end(), k);
  if (it == keywords_.end()) return;
  keywords_.erase(it);
  ++version_;
}

bool Material::IsKeywordEnabled(std::string_view k) const {
  return std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end();
}

int Material::renderQueue() const {
  if (renderQueue_ >= 0) return renderQueue_;
  if (!shader_) return 2000;
  // The toon program's blend mode picks its queue the way its importer would.
  static const int blendModeId = Shader::PropertyToID("_BlendMode");
  // Mode 1 gives 2450 and modes from 2 up give 3000; mode 0 falls through to the shader's own
  // queue.
  if (Find(blendModeId) && shader_->name() == "VRM/MToon") {
    int mode = static_cast<int>(GetFloat(blendModeId));
    if (mode == 1) return 2450;
    if (mode >= 2) return 3000;
  }
  return shader_->renderQueue();
}

uint32_t Material::KeywordMask() {
  if (maskVersion_ == version_ && maskShader_ == shader_.get()) return mask_;
  mask_ = 0;
  if (shader_) {
    for (const auto& k : keywords_) {
      int bit = shader_->KeywordBit(k);
      // Keywords the shader gives no bit are skipped. Bits 0 and 3 together make the mask 9.
      if (bit >= 0) mask_ |= 1u << bit;
    }
  }
  maskVersion_ = version_;
  maskShader_ = shader_.get();
  return mask_;
}

RenderState Material::ResolveState() const {
  if (stateVersion_ == version_ && stateShader_ == shader_.get()) return state_;
  RenderState s = shader_ ? shader_->defaultState() : RenderState{};
  // Reads a number stored as float or int; for other types it returns false and leaves the output
  // untouched.
  auto num = [&](const char* n, float& out) {
    const Value* v = Find(Shader::PropertyToID(n));
    if (!v) return false;
    if (auto f = std::get_if<float>(v))
      out = *f;
    else if (auto i = std::get_if<int>(v))
      out = static_cast<float>(*i);
    else
      return false;
    return true;
  };
  float f = 0;
  if (shader_ && shader_->name() == "VRM/MToon" && num("_BlendMode", f)) {
    int mode = static_cast<int>(f);
    if (mode >= 2) {
      s.srcBlend = BlendMode::SrcAlpha;
      s.dstBlend = BlendMode::OneMinusSrcAlpha;
      // Modes from 2 up blend by alpha, but only mode 3 also writes depth.
      s.zWrite = mode == 3;
    } else {
      s.srcBlend = BlendMode::One;
      s.dstBlend = BlendMode::Zero;
      s.zWrite = true;
    }
  }
  // These explicit properties come after the blend mode so that they win over it: _BlendMode 2
  // with _ZWrite 1 still writes depth. Clamping keeps the casts within the stated ranges, so a
  // cull value of 7 becomes 2.
  if (num("_CullMode", f) || num("_Cull", f)) s.cull = static_cast<CullMode>(std::clamp(static_cast<int>(f), 0, 2));
  if (num("_ZWrite", f)) s.zWrite = f != 0;
  if (num("_ZTest", f)) s.zTest = static_cast<CompareFunction>(std::clamp(static_cast<int>(f), 0, 8));
  if (num("_SrcBlend", f)) s.srcBlend = static_cast<BlendMode>(std::clamp(static_cast<int>(f), 0, 10));
  if (num("_DstBlend", f)) s.dstBlend = static_cast<BlendMode>(std::clamp(static_cast<int>(f), 0, 10));
  state_ = s;
  stateVersion_ = version_;
  stateShader_ = shader_.get();
  return s;
}

}  // namespace engine
