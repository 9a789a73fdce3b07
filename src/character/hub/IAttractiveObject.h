#pragma once

namespace quillora {

class CharacterManager;

// Something in the view the character reacts to: told when the character is shown, and when it is hidden or
// its model unloaded. Implementations are scene components; the hub holds them as Refs.
class IAttractiveObject {
 public:
  virtual ~IAttractiveObject() = default;
  virtual void SetTarget(CharacterManager* characterManager) = 0;
  virtual void UnsetTarget() = 0;
};

}  // namespace quillora
