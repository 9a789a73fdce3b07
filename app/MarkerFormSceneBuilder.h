#pragma once

namespace quillora {
class LoadMarkerMenuManager;
}
namespace quillora {
class QRCodeTracker;
}

namespace engine {
class Button;
class Canvas;
class GameObject;
class InputField;
}  // namespace engine

namespace quillora {

// The image-marker form as the app lays it out, for tests and the scene builder.
struct MarkerFormScene {
  engine::Canvas* canvas = nullptr;
  // Top left, below the main menu's button: opens the hint popup, or closes whichever of the two is open.
  engine::Button* openButton = nullptr;
  engine::GameObject* hintPopup = nullptr;  // inactive until the open button is pressed
  engine::Button* showButton = nullptr;     // on the hint popup: swaps it for the form
  engine::Button* closeHintButton = nullptr;
  engine::GameObject* form = nullptr;  // inactive until the hint popup's button opens it
  engine::InputField* markerURL = nullptr;
  engine::InputField* modelURL = nullptr;
  engine::InputField* physicalWidthMillimetres = nullptr;
  engine::Button* loadMarkerButton = nullptr;
  engine::Button* hideButton = nullptr;  // on the form: back to the hint popup
  LoadMarkerMenuManager* manager = nullptr;
};

// Builds the form's own canvas (its orientation watcher and a safe-area frame), the open button, the hint popup and
// the form with its three fields, and binds them to a LoadMarkerMenuManager that registers with `tracker`. Call
// inside the scene's load scope, before the first frame: the watcher gathers its listeners when it starts.
MarkerFormScene BuildMarkerForm(QRCodeTracker* tracker);

}  // namespace quillora
