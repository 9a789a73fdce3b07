/*
 * Holds the GLSL of the built-in programs and registers each under its name with its render state
 * and default values. RegisterBuiltinShaders fills one ShaderSource per look, and Add completes it
 * with the shared vertex stage and a fragment stage before passing it to Shader. Because the
 * vertex stage is shared, each fragment stage takes what it needs from the same set of varyings.
 * The GLSL uses EngineVertex, a_UV0, _MatrixVP and the light values without declaring them, so
 * whatever assembles the program has to supply them.
 */
#include "engine/render/BuiltinShaders.h"

#include "engine/render/Shader.h"

namespace engine::detail {
namespace {

// The varyings here must keep the names and types the fragment stages declare, or linking fails.
// Texture coordinates are scaled by _MainTex_ST.xy, then shifted by zw: 0.5 with scale 2 and
// offset 0.25 becomes 1.25.
const char* kStandardVertex = R"(
uniform vec4 _MainTex_ST;
out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Color;
void main() {
  vec3 wp;
  vec3 wn;
  EngineVertex(wp, wn);
  v_WorldPos = wp;
  v_Normal = wn;
  v_UV = a_UV0 * _MainTex_ST.xy + _MainTex_ST.zw;
  v_Color = a_Color;
  gl_Position = _MatrixVP * vec4(wp, 1.0);
}
)";

// The cutoff applies to texture alpha times _Color alpha: 0.8 * 0.5 = 0.4 is discarded at a
// _Cutoff of 0.5, but only in the _ALPHATEST_ON variant.
const char* kUnlitFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Cutoff;
in vec2 v_UV;
out vec4 o_Color;
void main() {
  vec4 c = texture(_MainTex, v_UV) * _Color;
#ifdef _ALPHATEST_ON
  if (c.a < _Cutoff) discard;
#endif
  o_Color = c;
}
)";

// Toon shading as VRM toon materials describe it: a lit colour and a shade colour mixed by a shifted,
// sharpened lambert term, tinted by the light, plus rim, emission and an additive sphere map.
const char* kToonFragment = R"(
uniform sampler2D _MainTex;
uniform sampler2D _ShadeTexture;
uniform sampler2D _RimTexture;
uniform sampler2D _EmissionMap;
uniform sampler2D _SphereAdd;
uniform vec4 _Color;
uniform vec4 _ShadeColor;
uniform vec4 _RimColor;
uniform vec4 _EmissionColor;
uniform float _Cutoff;
uniform float _BlendMode;
uniform float _ShadeShift;
uniform float _ShadeToony;
uniform float _LightColorAttenuation;
uniform float _IndirectLightIntensity;
uniform float _RimLightingMix;
uniform float _RimFresnelPower;
uniform float _RimLift;
uniform mat4 _MatrixV;
uniform vec3 _WorldSpaceCameraPos;
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_UV;
out vec4 o_Color;
void main() {
  vec4 lit = texture(_MainTex, v_UV) * _Color;
  float alpha = lit.a;
  int mode = int(_BlendMode + 0.5);
#ifdef _ALPHATEST_ON
  if (alpha < _Cutoff) discard;
#else
  if (mode == 1 && alpha < _Cutoff) discard;
#endif
  vec3 shade = texture(_ShadeTexture, v_UV).rgb * _ShadeColor.rgb;
  vec3 n = normalize(v_Normal);
  if (!gl_FrontFacing) n = -n;
  vec3 toLight = _MainLightDirection.w > 0.5 ? normalize(_MainLightDirection.xyz) : vec3(0.0, 1.0, 0.0);
  vec3 lightColor = _MainLightDirection.w > 0.5 ? _MainLightColor.rgb : vec3(0.0);
  float intensity = dot(toLight, n);
  float maxT = mix(1.0, _ShadeShift, _ShadeToony);
  float minT = _ShadeShift;
  intensity = clamp((intensity - minT) / max(1e-4, maxT - minT), 0.0, 1.0);
  vec3 col = mix(shade, lit.rgb, intensity);
  float peak = max(lightColor.r, max(lightColor.g, lightColor.b));
  vec3 lighting = mix(lightColor, vec3(peak), _LightColorAttenuation);
  col *= lighting;
  col += _AmbientColor.rgb * _IndirectLightIntensity * lit.rgb;
  vec3 view = normalize(_WorldSpaceCameraPos - v_WorldPos);
  float fresnel = pow(clamp(1.0 - dot(n, view) + _RimLift, 0.0, 1.0), max(_RimFresnelPower, 1e-3));
  vec3 rim = fresnel * _RimColor.rgb * texture(_RimTexture, v_UV).rgb;
  col += mix(rim * lighting, rim, _RimLightingMix);
  vec3 viewNormal = normalize(mat3(_MatrixV) * n);
  col += texture(_SphereAdd, viewNormal.xy * 0.5 + 0.5).rgb * lighting;
  col += texture(_EmissionMap, v_UV).rgb * _EmissionColor.rgb;
  o_Color = vec4(col, mode >= 2 ? alpha : 1.0);
}
)";

// The colour written here never shows, since the program is registered with colorWrite off.
const char* kDepthOnlyFragment = R"(
out vec4 o_Color;
void main() { o_Color = vec4(0.0); }
)";

const char* kVertexColorFragment = R"(
uniform vec4 _Color;
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = v_Color * _Color; }
)";

const char* kBlitFragment = R"(
uniform sampler2D _MainTex;
in vec2 v_UV;
out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_UV); }
)";

// Plain-colour quads skip the texture: on a software renderer the lookup is most of a UI pixel's cost.
const char* kUIFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
#ifdef _UI_UNTEXTURED
  o_Color = v_Color * _Color;
#else
  o_Color = texture(_MainTex, v_UV) * v_Color * _Color;
#endif
}
)";

// Takes the source by value, so a caller can register one ShaderSource under several names; a
// vertex or fragment stage already set in it is overwritten.
void Add(const char* name, const char* fragment, ShaderSource src) {
  src.vertex = kStandardVertex;
  src.fragment = fragment;
  Shader::Register(Shader::Create(name, std::move(src)));
}

// State for drawing over whatever is already in the target: with the depth test at Always and no
// depth writes, draw order alone decides what ends up on top.
ShaderSource Overlay(int queue) {
  ShaderSource s;
  s.renderQueue = queue;
  s.state.cull = CullMode::Off;
  s.state.zWrite = false;
  s.state.zTest = CompareFunction::Always;
  s.defaultTextures["_MainTex"] = "white";
  return s;
}

}  // namespace

void RegisterBuiltinShaders() {
  ShaderSource unlit;
  unlit.keywords = {"_ALPHATEST_ON"};
  unlit.defaultTextures["_MainTex"] = "white";
  unlit.defaults["_Color"] = {1, 1, 1, 1};
  unlit.defaults["_Cutoff"] = {0.5f, 0, 0, 0};
  Add("Unlit/Texture", kUnlitFragment, unlit);
  // Same program as Unlit/Texture: with the default white _MainTex the result is simply _Color.
  Add("Unlit/Color", kUnlitFragment, unlit);

  // _BlendMode is rounded to an integer in the fragment stage: 1 discards below _Cutoff even
  // without _ALPHATEST_ON, 2 and above output the texture's alpha, and the rest write alpha 1.
  ShaderSource toon;
  toon.keywords = {"_ALPHATEST_ON", "_ALPHABLEND_ON", "_NORMALMAP"};
  // White is neutral for the maps that are multiplied by a colour; the sphere map is added, so its
  // neutral value is black.
  toon.defaultTextures = {{"_MainTex", "white"},
                          {"_ShadeTexture", "white"},
                          {"_RimTexture", "white"},
                          {"_EmissionMap", "white"},
                          {"_SphereAdd", "black"}};
  // Scalar uniforms use the first component. With _ShadeShift at 0, a _ShadeToony of 0.9 ends the
  // ramp at mix(1, 0, 0.9) = 0.1, so a lambert term of 0.05 is half lit and anything from 0.1 up
  // fully lit. Black rim and emission colours switch those terms off until a material sets them.
  toon.defaults = {{"_Color", {1, 1, 1, 1}},           {"_ShadeColor", {0.97f, 0.81f, 0.86f, 1}},
                   {"_RimColor", {0, 0, 0, 1}},        {"_EmissionColor", {0, 0, 0, 1}},
                   {"_Cutoff", {0.5f, 0, 0, 0}},       {"_ShadeToony", {0.9f, 0, 0, 0}},
                   {"_RimFresnelPower", {1, 0, 0, 0}}, {"_IndirectLightIntensity", {0.1f, 0, 0, 0}}};
  Add("VRM/MToon", kToonFragment, toon);

  ShaderSource depth;
  depth.renderQueue = 1990;  // before the geometry it hides
  depth.state.colorWrite = false;
  Add("Quillora/DepthOnly", kDepthOnlyFragment, depth);

  ShaderSource vc;
  // Above 2500, so Camera::Render draws it in its second submission, after the opaque queues and
  // the skybox events.
  vc.renderQueue = 3000;
  vc.state.cull = CullMode::Off;
  // Without depth writes a see-through surface does not hide what is drawn behind it later.
  vc.state.zWrite = false;
  vc.state.srcBlend = BlendMode::SrcAlpha;
  vc.state.dstBlend = BlendMode::OneMinusSrcAlpha;
  vc.defaults["_Color"] = {1, 1, 1, 1};
  Add("Quillora/VertexColor", kVertexColorFragment, vc);

  Add("Hidden/Blit", kBlitFragment, Overlay(2000));
  // Slots that later modules fill with their own programs (Shader::Register under the same name); until then they
  // pass their _MainTex through, so a pass set up early shows its input rather than nothing.
  Add("Quillora/ARBackground", kBlitFragment, Overlay(1000));
  Add("Quillora/LensDistortion", kBlitFragment, Overlay(2000));
  ShaderSource ui = Overlay(3000);
  ui.state.srcBlend = BlendMode::SrcAlpha;
  ui.state.dstBlend = BlendMode::OneMinusSrcAlpha;
  // The variant without the lookup gives the same colour as the textured one with a white
  // _MainTex, so it suits plain quads only.
  ui.keywords = {"_UI_UNTEXTURED"};
  ui.defaults["_Color"] = {1, 1, 1, 1};
  Add("UI/Default", kUIFragment, ui);
}

}  // namespace engine::detail
