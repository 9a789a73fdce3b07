/*
 * Answers the item-info questions for a local file straight from the stored VRM meta, so an
 * UpdateMeta shows in the next call of a getter.
 */
#pragma once

#include <memory>
#include <optional>

#include "engine/vrm/VRMImporterContext.h"
#include "src/models/IVRMItemInfo.h"

namespace quillora {

// The description of a local VRM file, from its meta.
class VRMItemInfoFromVRMMeta : public IVRMItemInfo {
 public:
  VRMItemInfoFromVRMMeta(engine::vrm::VRMMetaWithThumbnail vrmMeta, bool isPreInstalled);
  // Replaces the meta; the flag only when given.
  void UpdateMeta(engine::vrm::VRMMetaWithThumbnail vrmMeta, std::optional<bool> isPreInstalled = std::nullopt);

  engine::Task<std::shared_ptr<engine::Texture2D>> GetThumbnailTask() override;
  std::string name() const override { return vrmMeta.meta.title; }
  std::string authorName() const override { return vrmMeta.meta.author; }
  AllowedUser allowedUser() const override { return vrmMeta.meta.allowedUser; }
  UssageLicense violentUsage() const override { return vrmMeta.meta.violentUssage; }
  UssageLicense sexualUsage() const override { return vrmMeta.meta.sexualUssage; }
  QuilloraCommercialUssageLicense corporateCommercialUsage() const override {
    return EnumExtend::ToQuilloraCommercialUssageLicense(vrmMeta.meta.commercialUssage);
  }
  // The meta has a single commercial term, so all three getters agree: Allow becomes Profit,
  // anything else Disallow, and NonProfit or Unknown cannot come from here.
  QuilloraCommercialUssageLicense personalCommercialUsage() const override { return corporateCommercialUsage(); }
  QuilloraCommercialUssageLicense commercialUsage() const override { return corporateCommercialUsage(); }
  std::string sourceTypeId() const override { return isPreInstalled ? "LocalFile(Pre-in)" : "LocalFile"; }
  std::string sourceTypeText() const override { return sourceTypeId(); }
  IconSprite sourceTypeIcon() const override { return nullptr; }

  // Public because VRMImporter resets the thumbnail through it on unload; GetThumbnailTask yields
  // null from then on.
  engine::vrm::VRMMetaWithThumbnail vrmMeta;
  // Changes nothing but the source type id and text.
  bool isPreInstalled = false;
};

}  // namespace quillora
