#include "src/arview/LensDistortionShader.h"

#include "engine/render/RenderDevice.h"
#include "engine/render/Shader.h"

namespace LensDistortion {
namespace {

const char* kVertex = R"(
out vec2 v_UV;
void main() {
  vec3 wp;
  vec3 wn;
  EngineVertex(wp, wn);
  v_UV = a_UV0;
  gl_Position = _MatrixVP * vec4(wp, 1.0);
}
)";

// The picture's pixels keep the output's pixel size (it is a copy of the eye's own target), so the picture's
// aspect on the screen follows from its extent in output uv and the texture's size.
const char* kFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Transform;
uniform float _k1;
uniform float _k2;
in vec2 v_UV;
out vec4 o_Color;
void main() {
  vec2 extent = _Transform.xy;
  if (extent.x <= 0.0 || extent.y <= 0.0) {
    o_Color = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  vec2 size = vec2(textureSize(_MainTex, 0));
  vec2 unit = 2.0 * vec2((extent.x * size.x) / (extent.y * size.y), 1.0);
  vec2 p = ((v_UV - _Transform.zw) / extent - 0.5) * unit;
  float r2 = dot(p, p);
  vec2 uv = p * (1.0 + _k1 * r2 + _k2 * r2 * r2) / unit + 0.5;
  if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) {
    o_Color = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  o_Color = vec4(texture(_MainTex, uv).rgb, 1.0);
}
)";

}  // namespace

bool RegisterLensDistortionShader() {
  static bool done = false;
  if (done) return true;
  if (!engine::RenderDevice::EnsureContext()) return false;
  engine::Shader::Find("Hidden/Blit");  // the built-ins first, so they do not take the slot back afterwards
  engine::ShaderSource s;
  s.vertex = kVertex;
  s.fragment = kFragment;
  s.renderQueue = 2000;
  s.state.cull = engine::CullMode::Off;
  s.state.zWrite = false;
  s.state.zTest = engine::CompareFunction::Always;
  s.defaultTextures["_MainTex"] = "black";
  s.defaults["_Transform"] = {1, 1, 0, 0};
  auto shader = engine::Shader::Create(kShaderName, std::move(s));
  if (!shader->isSupported()) return false;
  engine::Shader::Register(shader);
  done = true;
  return true;
}

}  // namespace LensDistortion
