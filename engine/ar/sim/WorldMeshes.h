#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ar/sim/World.h"

namespace engine {
class Mesh;
}

namespace engine::sim {

// A rectangle of `size` in its local X-Z plane, centred, normal +Y, uv (0,0) at the -X,-Z corner: a texture's top
// row lies along the +Z edge. Both faces are kept so it shows from either side.
std::shared_ptr<Mesh> MakeRectangleMesh(glm::vec2 size, const std::string& name = "rectangle");
// A unit cube centred on the origin.
std::shared_ptr<Mesh> MakeUnitCubeMesh();

// One box of the person's simple body: a unit cube placed by `model`, with a colour.
struct PersonBox {
  glm::mat4 model{1.0f};
  glm::vec3 colour{1.0f};
};
// The person's body as boxes along its bones at time t (posed skeleton on its root pose).
std::vector<PersonBox> PersonBoxes(const WorldPerson& person, float t);

}  // namespace engine::sim
