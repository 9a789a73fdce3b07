#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "src/markers/IHideableImage.h"

namespace quillora {

// Keeps the marker quads and switches them together; new quads start as initialShown says.
class HideableImageManager : public engine::Behaviour {
 public:
  bool initialShown = true;

  void AddHideableImage(IHideableImage* hideableImage);
  void RemoveTrackedImage(IHideableImage* hideableImage);
  void ShowAllImage();
  void HideAllImage();
  void SetAllImageShown(bool isShown);
  // Quads whose objects are gone read as null.
  const std::vector<engine::Ref<IHideableImage>>& GetManagedTrackedImages() const { return hideableImages; }

 private:
  std::vector<engine::Ref<IHideableImage>> hideableImages;
};

}  // namespace quillora
