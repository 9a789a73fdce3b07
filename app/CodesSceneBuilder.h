#pragma once

#include "app/MarkerFormSceneBuilder.h"

namespace quillora {
class CharacterManager;
}
namespace quillora {
class LoadMarkerMenuManager;
}
namespace quillora {
class MyTrackedImageInfoManager;
}
namespace quillora {
class QRCodeTracker;
}
namespace quillora {
class QRModelLoader;
}
namespace quillora {
class QRModelLoaderMarkerImageManager;
}

namespace engine {
class Button;
class GameObject;
class InputField;
}  // namespace engine

namespace quillora {

// What the models on codes and markers are wired to: the parts BuildMarkers makes, and the hub.
struct CodesSceneRefs {
  QRCodeTracker* tracker = nullptr;
  MyTrackedImageInfoManager* router = nullptr;
  CharacterManager* characterManager = nullptr;
};

struct CodesScene {
  QRModelLoader* loader = nullptr;
  QRModelLoaderMarkerImageManager* imageManager = nullptr;
  MarkerFormScene markerForm;  // empty without a tracker
};

// Models named by QR codes and image markers: the loader (which switches the tracker on once it listens), the
// router's handler that stands them on their images, the tracker's picture download over engine/net, and the
// image-marker form that registers pictures with the tracker. Call once the tracker and the router exist, inside
// the scene's load scope, before the first frame.
CodesScene BuildCodes(const CodesSceneRefs& refs);

// The image-marker form's controls, made by whoever lays out the menu.
struct LoadMarkerMenuRefs {
  engine::InputField* modelURL = nullptr;
  engine::InputField* markerURL = nullptr;
  engine::InputField* physicalWidthMillimetres = nullptr;
  engine::Button* loadMarkerButton = nullptr;
  engine::Button* showButton = nullptr;  // on the hint popup
  engine::Button* hideButton = nullptr;  // on the form
  engine::GameObject* hintPopupRoot = nullptr;
  engine::GameObject* formRoot = nullptr;
  QRCodeTracker* tracker = nullptr;
};

// Puts the form's manager on its root and binds the buttons to it.
LoadMarkerMenuManager* BuildLoadMarkerMenu(const LoadMarkerMenuRefs& refs);

}  // namespace quillora
