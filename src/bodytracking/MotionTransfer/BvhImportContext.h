#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Avatar.h"
#include "engine/anim/BvhImporter.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace quillora {

// Plays a parsed BVH motion on the joint transforms of its object, looping, every frame before animation ends.
class BvhMotionPlayer : public engine::Behaviour {
 public:
  std::shared_ptr<const engine::BvhMotion> motion;
  std::vector<engine::Ref<engine::Transform>> joints;  // in the motion's joint order
  float unitScale = 1.0f;                              // metres per file unit
  bool mirrorX = false;                                // a right-handed file, mirrored across X into our frame
  float time = 0.0f;
  bool loop = true;

  // Poses the joints at `time`.
  void Sample();
  void Update() override;
};

// One motion file brought into the scene: parsed, then loaded as a skeleton object with a humanoid avatar, a
// (hidden) skinned mesh renderer and a player; destroyed with everything it made.
class BvhImportContext {
 public:
  BvhImportContext() = default;
  BvhImportContext(const BvhImportContext&) = delete;
  BvhImportContext& operator=(const BvhImportContext&) = delete;
  // The loaded object stays in the scene until Destroy.
  ~BvhImportContext() = default;

  // Throws engine::BvhError for an unreadable or malformed file.
  void Parse(const std::string& path);
  // The skeleton object ("BVH" root, one child transform per joint named after it, the motion's first frame
  // applied). Null before Parse.
  engine::GameObject* Load();
  engine::GameObject* Root() const { return root_.get(); }
  const std::shared_ptr<engine::Avatar>& avatar() const { return avatar_; }
  const std::shared_ptr<const engine::BvhMotion>& motion() const { return motion_; }
  // Destroys the loaded object and lets go of the motion and the avatar.
  void Destroy();

  // Why the loaded skeleton is not a complete humanoid (which required bones no joint plays); empty when it is.
  const std::string& mappingProblem() const { return mappingProblem_; }

  // Humanoid bone a motion joint of this name plays (common naming schemes of motion files, case-insensitive: prefixes
  // such as "mixamorig:", sides as "Left", "L_", "_L" or "L "), or none.
  static std::optional<engine::HumanBodyBones> HumanBoneForJoint(const std::string& name);

 private:
  std::shared_ptr<const engine::BvhMotion> motion_;
  std::shared_ptr<engine::Avatar> avatar_;
  engine::Ref<engine::GameObject> root_;
  std::string mappingProblem_;
};

}  // namespace quillora
