/*
 * Changes an icon's opacity with a toggle state, using the image that Start finds on the same
 * object.
 */
#include "src/menu/ShowHideMarkerOnOff.h"

#include "src/menu/MenuRequire.h"

namespace quillora {

void ShowHideMarkerOnOff::Start() { rawImage = GetComponent<engine::RawImage>(); }

void ShowHideMarkerOnOff::OnToggle(bool state) {
  engine::RawImage* image = menu_detail::Require(rawImage, "ShowHideMarkerOnOff", "rawImage");
  // The colour is read first so that only its alpha changes.
  engine::Color c = image->color();
  c.a = state ? alphaInEnable : alphaInDisable;
  image->setColor(c);
}

}  // namespace quillora
