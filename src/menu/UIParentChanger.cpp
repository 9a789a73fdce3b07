/*
 * Hangs the object under the parent stored for the current orientation when a rotation is
 * reported, then refreshes its rectangle.
 */
#include "src/menu/UIParentChanger.h"

#include <stdexcept>
#include <string>

#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "src/common/ScreenOrientationUtil.h"

namespace quillora {

using engine::RectTransform;
using engine::Screen;
using engine::Vector2;

void UIParentChanger::OnScreenRotated(engine::ScreenOrientation current, engine::ScreenOrientation) {
  ScreenOrientationUtil::InvokeByOrientation(
      current, orientationTransformPair, [this](const engine::Ref<engine::Transform>& parent) {
        engine::Transform* p = parent.get();
        // Checked before anything moves, so an unset parent throws with the object still in its
        // old place.
        if (!p) throw std::logic_error("UIParentChanger: parent is not set on \"" + name() + "\"");
        // With false the local placement is kept, so the object takes its position relative to the
        // new parent.
        transform()->SetParent(p, false);
        transform()->SetAsFirstSibling();
        // The rectangle now sits in the new parent's rectangle.
        if (RectTransform* r = RectTransform::Of(gameObject())) r->ForceUpdateRectTransforms();
      });
}

}  // namespace quillora
