/*
 * Holds references to the quads without owning them and switches them as a group. Only
 * SetAllImageShown also changes the state that later quads start in; ShowAllImage and HideAllImage
 * affect just the quads present.
 */
#include "src/markers/HideableImageManager.h"

#include <algorithm>

namespace quillora {

void HideableImageManager::AddHideableImage(IHideableImage* hideableImage) {
  if (!hideableImage) return;
  initialShown ? hideableImage->Show() : hideableImage->Hide();
  hideableImages.emplace_back(hideableImage);
}

void HideableImageManager::RemoveTrackedImage(IHideableImage* hideableImage) {
  // Removes the first match only and ignores an unknown quad. A null argument matches the first
  // entry whose quad is gone.
  auto it = std::find_if(hideableImages.begin(), hideableImages.end(),
                         [&](const engine::Ref<IHideableImage>& r) { return r.get() == hideableImage; });
  if (it != hideableImages.end()) hideableImages.erase(it);
}

// A quad destroyed with its image is skipped.
void HideableImageManager::ShowAllImage() {
  for (auto& image : hideableImages)
    if (IHideableImage* i = image.get()) i->Show();
}

void HideableImageManager::HideAllImage() {
  for (auto& image : hideableImages)
    if (IHideableImage* i = image.get()) i->Hide();
}

void HideableImageManager::SetAllImageShown(bool isShown) {
  initialShown = isShown;
  isShown ? ShowAllImage() : HideAllImage();
}

}  // namespace quillora
