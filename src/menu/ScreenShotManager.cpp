/*
 * Prepares the licence caption and then starts the capture, in that order, because the capture may
 * read the pixels before it returns. Without model info the caption is hidden and the picture is
 * still taken.
 */
#include "src/menu/ScreenShotManager.h"

#include "engine/core/Transform.h"

namespace quillora {

std::string ScreenShotManager::Caption(const std::string& name, const std::string& author) {
  // The no-break space keeps "by" on the same line as the start of the author's name.
  return "Model License: " + name + " by\u00A0" + author;
}

void ScreenShotManager::Awake() {
  canvas = GetComponent<engine::Canvas>();
  runtimeScreenShot = GetComponent<RuntimeScreenShot>();
}

void ScreenShotManager::TakeScreenShot(quillora::IVRMItemInfo* info, std::function<void()> beforeAction,
                                       std::function<void()> afterAction) {
  if (info) {
    if (licenseText) licenseText->setText(Caption(info->name(), info->authorName()));
    if (licenseDisplayField) licenseDisplayField->SetActive(true);
  } else if (licenseDisplayField) {
    licenseDisplayField->SetActive(false);
  }
  if (runtimeScreenShot) runtimeScreenShot->CaptureScreen(std::move(beforeAction), std::move(afterAction));
}

void ScreenShotManager::Reset() {
  const auto& children = transform()->children();
  // With fewer than two children the field keeps its present value.
  if (children.size() > 1) licenseDisplayField = children[1]->gameObject();
  licenseText = GetComponentInChildren<engine::Text>(true);
}

}  // namespace quillora
