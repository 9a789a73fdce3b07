/*
 * Splits the height measured at Awake between an image part and a description part by one stored
 * ratio, the image's share. Hiding a part gives the other the full height and leaves the ratio
 * alone, so showing it again goes back through SetSeparaterPos to the same split.
 */
#include "src/menu/MainViewHeightController.h"

#include "engine/ui/RectTransform.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

using engine::RectTransform;
using menu_detail::Require;

namespace {
constexpr const char* kOwner = "MainViewHeightController";

// Throws std::logic_error naming the field when the object is unset or has no rectangle.
RectTransform* RectOf(const engine::Ref<engine::GameObject>& g, const char* field) {
  return Require(RectTransform::Of(Require(g, kOwner, field)), kOwner, field);
}

void SetHeight(RectTransform* r, float height) { r->setSizeDelta({r->sizeDelta().x, height}); }
}  // namespace

void MainViewHeightController::Reset() {
  engine::Transform* t = transform();
  mainImageObj = t->childCount() > 0 ? t->GetChild(0)->gameObject() : nullptr;
  decriptionObj = t->childCount() > 1 ? t->GetChild(1)->gameObject() : nullptr;
}

// With either rectangle missing, the ratio keeps its earlier value. Heights of 300 and 100 give
// 300 / 400 = 0.75.
void MainViewHeightController::Awake() {
  if (RectTransform* self = RectTransform::Of(gameObject())) selfRect = self->rect();
  RectTransform* image = mainImageObj ? RectTransform::Of(mainImageObj.get()) : nullptr;
  RectTransform* text = decriptionObj ? RectTransform::Of(decriptionObj.get()) : nullptr;
  if (!image || !text) return;
  const float total = image->rect().height + text->rect().height;
  // Two empty parts have no share to keep; 0 rather than NaN.
  currentRaito = total > 0 ? image->rect().height / total : 0;
}

void MainViewHeightController::SetSeparaterPos(float ratio) {
  // Stored before the flag check, so a ratio given while a flag is off still counts at the next
  // split.
  currentRaito = ratio;
  if (!mainImangeEnabled || !descriptionEnabled) return;
  // With a height of 800 and a ratio of 0.75, the image gets 600 and the description 200.
  SetHeight(RectOf(mainImageObj, "mainImageObj"), selfRect.height * ratio);
  SetHeight(RectOf(decriptionObj, "decriptionObj"), (1 - ratio) * selfRect.height);
}

void MainViewHeightController::SetShowImange(bool show) {
  Require(mainImageObj, kOwner, "mainImageObj")->SetActive(show);
  if (show) {
    SetSeparaterPos(currentRaito);
  } else {
    SetHeight(RectOf(decriptionObj, "decriptionObj"), selfRect.height);
  }
}

void MainViewHeightController::SetShowDescription(bool show) {
  Require(decriptionObj, kOwner, "decriptionObj")->SetActive(show);
  if (show) {
    SetSeparaterPos(currentRaito);
  } else {
    SetHeight(RectOf(mainImageObj, "mainImageObj"), selfRect.height);
  }
}

}  // namespace quillora
