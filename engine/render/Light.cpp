/*
 * Keeps a list of enabled lights, filled by OnEnable and emptied by OnDisable or OnDestroy, from
 * which MainLight picks the brightest directional one.
 */
#include "engine/render/Light.h"

#include <algorithm>

namespace engine {
namespace {
std::vector<Light*>& Lights() {
  static auto* l = new std::vector<Light*>();
  return *l;
}
}  // namespace

Color RenderSettings::ambientLight{0.212f, 0.227f, 0.259f, 1.0f};

void Light::OnEnable() {
  auto& l = Lights();
  if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}
void Light::OnDisable() { std::erase(Lights(), this); }
void Light::OnDestroy() { std::erase(Lights(), this); }

Light* Light::MainLight() {
  Light* best = nullptr;
  // Starting below zero lets a black light win when it is alone; on a tie the earlier registered
  // light stays.
  float bestValue = -1;
  for (Light* l : Lights()) {
    if (l->type != LightType::Directional || !l->isActiveAndEnabled()) continue;
    float v = std::max({l->color.r, l->color.g, l->color.b}) * l->intensity;
    if (v > bestValue) {
      best = l;
      bestValue = v;
    }
  }
  return best;
}

}  // namespace engine
