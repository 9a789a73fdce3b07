#pragma once

#include <memory>

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/vrm/VrmExtension.h"

namespace quillora {

// The VRM meta's own enumerations.
using AllowedUser = engine::vrm::AllowedUser;
using UssageLicense = engine::vrm::UssageLicense;

enum class QuilloraCommercialUssageLicense { Unknown = 0, Disallow = 1, NonProfit = 2, Profit = 3 };
// Whether credit is required.
enum class QuilloraDisplayLicense { Unknown = 0, Necessary = 1, Unnecessary = 2 };
// The kind of a hosting-service model; the hosting-service item info computes it.
enum class CharacterAttributeType { Unknown = 0, AccountCharacter = 1, HeartCharacter = 2, OtherCharacter = 3 };

// An icon picture as the menu shows it; row 0 is the bottom row. Null stands for "no icon".
using IconSprite = std::shared_ptr<engine::Sprite>;

struct EnumExtend {
  static UssageLicense ToUssageLicense(QuilloraCommercialUssageLicense v) {
    return v == QuilloraCommercialUssageLicense::Profit ? UssageLicense::Allow : UssageLicense::Disallow;
  }
  static QuilloraCommercialUssageLicense ToQuilloraCommercialUssageLicense(UssageLicense v) {
    return v == UssageLicense::Allow ? QuilloraCommercialUssageLicense::Profit
                                     : QuilloraCommercialUssageLicense::Disallow;
  }
};

}  // namespace quillora
