#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Rect.h"

namespace quillora {

// Shares the height of a page's image area between the image part and the description part.
class MainViewHeightController : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> mainImageObj;
  engine::Ref<engine::GameObject> decriptionObj;
  bool mainImangeEnabled = true;
  bool descriptionEnabled = true;
  engine::Rect selfRect;
  float currentRaito = 0;

  void SetSeparaterPos(float ratio);
  void SetShowImange(bool show);
  void SetShowDescription(bool show);
  // Set-up step (scene building only): the first and the second child.
  void Reset();

  void Awake() override;
};

}  // namespace quillora
