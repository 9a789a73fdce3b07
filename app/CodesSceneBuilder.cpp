/*
 * Wires the models on codes and markers, and separately the image-marker form. BuildCodes prepares
 * the tracker, puts the loader and the image manager on one object, then points the router at that
 * manager. BuildLoadMarkerMenu puts a manager on a form laid out elsewhere and routes button
 * clicks to it. Missing parts are tolerated: a null tracker, router or button only skips its own
 * wiring.
 */
#include "app/CodesSceneBuilder.h"

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/net/HttpClient.h"
#include "src/character/hub/CharacterManager.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "src/markers/LoadMarkerMenuManager.h"
#include "src/markers/MyTrackedImageInfoManager.h"
#include "src/markers/QRCodeTracker.h"
#include "src/common/WebTexture.h"
#include "src/markers/QRModelLoader.h"
#include "src/markers/QRModelLoaderMarkerImageManager.h"

namespace quillora {

using engine::GameObject;

CodesScene BuildCodes(const CodesSceneRefs& refs) {
  CodesScene scene;
  // This has to come before the loader is created: disabling the tracker afterwards could undo the
  // loader's switching it on.
  if (refs.tracker) {
    // Marker pictures stay readable: the run-time library compares their pixels.
    refs.tracker->markerImageDownloader = [](std::string url) { return WebTexture::GetAsync(std::move(url), true); };
    // The loader switches the tracker on once it listens for codes.
    refs.tracker->setEnabled(false);
  }
  auto* object = GameObject::Create("QRModelLoader");
  scene.loader = object->AddComponentWith<QRModelLoader>([&](QRModelLoader& l) { l.qrCodeTraker = refs.tracker; });
  scene.imageManager =
      object->AddComponentWith<QRModelLoaderMarkerImageManager>([&](QRModelLoaderMarkerImageManager& m) {
        // The loader must already exist here, as the manager keeps a pointer to it.
        m.qrModelLoader = scene.loader;
        m.placedModelListener = refs.characterManager;
      });
  if (refs.router) refs.router->qrModelLoaderMarkerImageManager = scene.imageManager;
  if (refs.tracker) scene.markerForm = BuildMarkerForm(refs.tracker);
  return scene;
}

LoadMarkerMenuManager* BuildLoadMarkerMenu(const LoadMarkerMenuRefs& refs) {
  // The manager lives on the form's root, so without one nothing is created, no button is bound
  // and the caller gets null.
  if (!refs.formRoot) return nullptr;
  auto* form = refs.formRoot->AddComponentWith<LoadMarkerMenuManager>([&](LoadMarkerMenuManager& m) {
    m.modelURLInputField = refs.modelURL;
    m.markerURLInputField = refs.markerURL;
    m.physicalWidthSizeInputField = refs.physicalWidthMillimetres;
    m.loadMarkerButton = refs.loadMarkerButton;
    m.qrCodeTracker = refs.tracker;
    m.HintPopupMenuRoot = refs.hintPopupRoot;
    m.LoadMarkerMenuRoot = refs.formRoot;
  });
  // Each click handler holds its own copy of this reference and tests it first, so a click that
  // finds it empty does nothing.
  engine::Ref<LoadMarkerMenuManager> self(form);
  if (refs.loadMarkerButton)
    refs.loadMarkerButton->onClick.Add([self] {
      if (self) self->OnLoadModelButton();
    });
  if (refs.showButton)
    refs.showButton->onClick.Add([self] {
      if (self) self->ShowLoadMarkerMenu();
    });
  if (refs.hideButton)
    refs.hideButton->onClick.Add([self] {
      if (self) self->HideLoadMarkerMenu();
    });
  return form;
}

}  // namespace quillora
