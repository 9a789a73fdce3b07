#pragma once

#include <memory>
#include <string>

#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"
#include "src/models/UsageTerms.h"

namespace quillora {

// What the model list, the usage-terms popup and the screenshot caption know about a model.
class IVRMItemInfo {
 public:
  virtual ~IVRMItemInfo() = default;
  // The thumbnail; may yield null.
  virtual engine::Task<std::shared_ptr<engine::Texture2D>> GetThumbnailTask() = 0;
  virtual std::string name() const = 0;
  virtual std::string authorName() const = 0;
  virtual AllowedUser allowedUser() const = 0;
  virtual UssageLicense violentUsage() const = 0;
  virtual UssageLicense sexualUsage() const = 0;
  virtual QuilloraCommercialUssageLicense corporateCommercialUsage() const = 0;
  virtual QuilloraCommercialUssageLicense personalCommercialUsage() const = 0;
  virtual QuilloraCommercialUssageLicense commercialUsage() const = 0;
  virtual std::string sourceTypeId() const = 0;
  virtual std::string sourceTypeText() const = 0;
  virtual IconSprite sourceTypeIcon() const = 0;
};

}  // namespace quillora
