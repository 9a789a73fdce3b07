#pragma once

namespace engine {
class GameObject;
}

namespace quillora {

// Told when a model named by a code or image marker stands on its print (the character turns to look at it).
class IPlacedModelListener {
 public:
  virtual ~IPlacedModelListener() = default;
  // Called once per placement, with the model's root, already under the tracked image.
  virtual void OnModelPlaced(engine::GameObject* model) = 0;
};

}  // namespace quillora
