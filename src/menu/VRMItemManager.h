#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/menu/TextAutOmit.h"
#include "src/models/IVRMItemInfo.h"
#include "src/models/VRMUsageDescriptionIcons.h"
#include "src/models/VrmLoadState.h"

namespace quillora {

// Pixel size of an item's thumbnail target.
struct Size {
  int32_t width = 0;
  int32_t height = 0;
};

// One entry of the model list: thumbnail, name, source, usage-term icons and load status. Clicks are passed on
// only while no model of the list is loading.
class VRMItemManager : public engine::Behaviour {
 public:
  enum class GlobalVrmLoadState { NotLoading = 0, Loading = 1 };

  VRMItemManager() = default;
  // A clone of the template: the scene fields; its click subscribers and thumbnail target stay its own.
  VRMItemManager(const VRMItemManager& o);

  engine::Ref<engine::RawImage> vrmThumbnail;
  engine::Ref<TextAutOmit> characterNameField;
  engine::Ref<engine::Text> vrmSourceTypeNameField;
  engine::Ref<engine::Image> vrmSourceTypeIcon;
  engine::Ref<quillora::VRMUsageDescriptionIcons> vrmUsageDescriptionIcons;
  std::shared_ptr<engine::Texture> defaultThumbnail;
  Size thumbnailSize;
  engine::Ref<engine::Image> allowedUserIconField;
  engine::Ref<engine::Image> violentUsageIconField;
  engine::Ref<engine::Image> sexualUsageIconField;
  engine::Ref<engine::Image> commercialUsage;
  engine::Ref<engine::Text> statusField;
  // The item's button; its clicks reach OnClicked (the scene's binding, kept by every clone).
  engine::Ref<engine::Button> itemButton;

  static const std::map<quillora::VrmLoadState::State, std::string> LoadStateDic;
  GlobalVrmLoadState currentLoadState = GlobalVrmLoadState::NotLoading;
  engine::Event<> OnClickAction;

  void ApplyVrmDescriptions(quillora::IVRMItemInfo* info);
  void ApplyLoadStatus(quillora::VrmLoadState state);
  void NotifyVrmLoadState(GlobalVrmLoadState state) { currentLoadState = state; }
  void SetVrmUsageDescriptionIcons(quillora::VRMUsageDescriptionIcons* icons) { vrmUsageDescriptionIcons = icons; }
  void OnClicked();
  // Something failed: the status line says `status` (a call to tap again) and `reason` is wrapped over the
  // picture, until the next state report.
  void ShowFailure(const std::string& status, const std::string& reason);
  // What the failure shown over the picture says; empty when none is shown.
  std::string failureText() const;
  // The status text for a state ("Download 50.00%" while downloading).
  static std::string StatusText(quillora::VrmLoadState state);
  // The size a rectangle would have from its anchors inside its parents' sizes.
  static engine::Vector2 GetRectSize(engine::RectTransform* rect);
  // Editor set-up: binds the fields from this object's children by order.
  void Reset();

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Task<void> FillThumbnail(quillora::IVRMItemInfo* info);
  engine::Ref<engine::Text> failureMessage_;
  engine::Ref<engine::GameObject> failureCard_;
  engine::EventToken buttonToken_ = 0;
  engine::Ref<engine::Button> boundButton_;
};

}  // namespace quillora
