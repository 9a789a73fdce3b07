#pragma once

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/core/Behaviour.h"
#include "src/common/IScreenRotaionListener.h"
#include "src/common/OrientationValuePair.h"
#include "src/common/ScreenOrientationUtil.h"

namespace quillora {

// Writes one record of settings for portrait or one for landscape into a component of type T on its own object
// whenever the orientation watcher reports a rotation.
template <class T, class TParams>
class UIObjectChanger : public engine::Behaviour, public IScreenRotaionListener {
 public:
  void OnScreenRotated(engine::ScreenOrientation currentOrientation, engine::ScreenOrientation) override {
    // Looked up fresh on every call: the scene may have replaced the component since.
    T* component = GetComponent<T>();
    ScreenOrientationUtil::InvokeByOrientation(
        currentOrientation, orientationObjectParamsPair(), [&](const TParams& value) {
          if (!component) throw std::logic_error(name() + ": the changer's component is missing");
          SetObjectPrams(component, value);
        });
  }
  virtual TParams GetObjectPrams(T* component) = 0;
  virtual void SetObjectPrams(T* component, const TParams& params) = 0;
  virtual OrientationValuePair<TParams>& orientationObjectParamsPair() = 0;

  const TParams& portraitObjectParams() { return orientationObjectParamsPair().portraitValue; }
  void setPortraitObjectParams(const TParams& v) { orientationObjectParamsPair().portraitValue = v; }
  const TParams& landscapeObjectParams() { return orientationObjectParamsPair().landscapeValue; }
  void setLandscapeObjectParams(const TParams& v) { orientationObjectParamsPair().landscapeValue = v; }

 protected:
  UIObjectChanger() = default;
  UIObjectChanger(const UIObjectChanger&) = default;
};

}  // namespace quillora
