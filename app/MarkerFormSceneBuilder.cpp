/*
 * Builds, in code, the screen through which a user adds an image marker: an open button, a hint
 * popup and a form with three entries. BuildMarkerForm makes the canvas, then BuildHintPopup and
 * BuildFormPanel hang their objects under its frame and write the controls into one
 * MarkerFormScene. The filled struct then supplies the entries and buttons to BuildLoadMarkerMenu,
 * so the panels have to be built before that call. Both panels are placed for portrait first and
 * store that placement beside a landscape one.
 */
#include "app/MarkerFormSceneBuilder.h"

#include <string>

#include "app/CodesSceneBuilder.h"
#include "app/UiBuild.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "src/common/ScreenOrientationManager.h"
#include "src/markers/LoadMarkerMenuManager.h"
#include "src/menu/SafeAreaRectFitter.h"
#include "src/menu/UIRectChanger.h"

namespace quillora {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::TextAnchor;
using engine::Vector2;
using ui_build::Child;
using ui_build::Fill;
using ui_build::kControlColour;
using ui_build::kInk;
using ui_build::Label;
using ui_build::Place;

const Color kPanelColour{0.05f, 0.06f, 0.09f, 0.9f};
const Color kPlaceholderInk{0.5f, 0.52f, 0.58f, 1};

// Widths and heights in canvas units (the reference screen is 1080 x 1920 in portrait).
constexpr float kMargin = 30;
constexpr float kOpenButtonTop = 310;  // below the motion button, which is below the main menu's button
constexpr Vector2 kOpenButtonSize{260, 90};
// 310 + 100 = 410. The button is 90 high, so 10 is left free under it; a taller button needs a
// larger offset here, because the popup and the form both start at this depth in portrait.
constexpr float kBelowOpenButton = kOpenButtonTop + 100;
// 2 * 30 + 260 = 320: the margin left of the button, the button itself, and the same margin again
// on its right.
constexpr float kBesideOpenButton = 2 * kMargin + kOpenButtonSize.x;
constexpr Vector2 kHintSize{620, 330};
constexpr float kFormWidthLandscape = 940;

// Sets the height the form's column gives a row. This relies on BuildFormPanel's layout group
// controlling the heights of its children without stretching them to fill spare room.
void RowHeight(GameObject* go, float height) {
  go->AddComponentWith<engine::LayoutElement>([&](engine::LayoutElement& e) { e.setPreferredHeight(height); });
}

engine::Button* MakeButton(GameObject* parent, const char* name, const std::string& text, int fontSize = 30) {
  return ui_build::MakeButton(parent, name, text, fontSize);
}

// A caption and its one-line entry below it, as two rows of the form's column.
engine::InputField* MakeField(GameObject* column, const char* name, const std::string& caption,
                              const std::string& example) {
  // The column stacks its children in the order they are added, so the caption has to be made
  // before the field to stand above it.
  GameObject* captionObject = Child(column, (std::string(name) + "Label").c_str());
  RectTransform::Ensure(captionObject);
  RowHeight(captionObject, 40);
  Label(captionObject, caption, 26, TextAnchor::MiddleLeft, Color::white);

  GameObject* field = Child(column, name);
  RectTransform::Ensure(field);
  RowHeight(field, 90);
  field->AddComponent<engine::Image>()->setColor(kControlColour);
  // The typed text and the example share one box with the same inset of 12, so the first typed
  // letter appears where the example began.
  GameObject* textObject = Child(field, "Text");
  Fill(textObject, 12);
  // Long URLs wrap inside the box rather than run past the panel.
  engine::Text* text = Label(textObject, "", 26, TextAnchor::MiddleLeft, kInk);
  GameObject* placeholderObject = Child(field, "Placeholder");
  Fill(placeholderObject, 12);
  engine::Text* placeholder = Label(placeholderObject, example, 26, TextAnchor::MiddleLeft, kPlaceholderInk);
  // Added last because it points at the two labels made above.
  return field->AddComponentWith<engine::InputField>([&](engine::InputField& f) {
    f.textComponent = text;
    f.placeholder = placeholder;
  });
}

// Buttons put into the returned row get their size from it: they take its full height and split
// its width, with 20 between them. In the hint popup the row is 620 - 48 = 572 wide, which leaves
// about (572 - 20) / 2 = 276 for each of the two.
GameObject* ButtonRow(GameObject* parent, const char* name) {
  GameObject* row = Child(parent, name);
  RectTransform::Ensure(row);
  row->AddComponentWith<engine::HorizontalLayoutGroup>([](engine::HorizontalLayoutGroup& g) {
    g.setSpacing(20);
    g.setChildControlWidth(true);
    g.setChildControlHeight(true);
    g.setChildForceExpandWidth(true);
    g.setChildForceExpandHeight(true);
  });
  return row;
}

// Leaves the popup active; BuildMarkerForm hides it after the buttons are bound.
void BuildHintPopup(GameObject* frame, MarkerFormScene& scene) {
  GameObject* hint = Child(frame, "LoadMarkerHintPopup");
  RectTransform* rect = Place(hint, {0, 1}, {0, 1}, {0, 1}, {kMargin, -kBelowOpenButton}, kHintSize);
  hint->AddComponent<engine::Image>()->setColor(kPanelColour);
  // Landscape: beside the button column, clear of the menu panel that fills the lower half there.
  hint->AddComponentWith<UIRectChanger>([&](UIRectChanger& c) {
    // The portrait half is read back from `rect`, so Place must already have run. Changing the
    // portrait placement after this point would not reach the stored pair.
    c.orientationRectTransformParamsPair = OrientationRectTransformParamsPair(
        UIRectChanger::GetRectTransformParams(rect),
        RectTransformParams{{0, 1}, {0, 1}, {kBesideOpenButton, -kMargin, kHintSize.x, kHintSize.y}, {0, 1}});
  });
  GameObject* text = Child(hint, "Hint");
  // The text is 330 - 150 = 180 high and starts 20 below the top, so it ends 130 above the bottom
  // edge. The buttons below reach up to 24 + 90 = 114, which leaves 16 between the two.
  Place(text, {0, 0}, {1, 1}, {0.5f, 1}, {0, -20}, {-48, -150});
  Label(text,
        "Any printed picture can carry a model: give the picture's web address, the model's (a GLB file) and the "
        "width the picture is printed at.",
        28, TextAnchor::UpperLeft, Color::white);
  GameObject* row = ButtonRow(hint, "Buttons");
  Place(row, {0, 0}, {1, 0}, {0.5f, 0}, {0, 24}, {-48, 90});
  scene.closeHintButton = MakeButton(row, "CloseHintButton", "Close");
  scene.showButton = MakeButton(row, "ShowLoadMarkerMenuButton", "Add a marker");
  scene.hintPopup = hint;
}

void BuildFormPanel(GameObject* frame, MarkerFormScene& scene) {
  GameObject* form = Child(frame, "LoadMarkerMenu");
  // Portrait: the safe area's width below the open button; its height follows the rows.
  RectTransform* rect = Place(form, {0, 1}, {1, 1}, {0.5f, 1}, {0, -kBelowOpenButton}, {-2 * kMargin, 0});
  form->AddComponent<engine::Image>()->setColor(kPanelColour);
  // Landscape: the screen is too short to start below the open button, so the form stands beside that column.
  form->AddComponentWith<UIRectChanger>([&](UIRectChanger& c) {
    // The height is 0 here as in portrait, because the size fitter below supplies it; only the
    // place and the width differ between the two.
    c.orientationRectTransformParamsPair = OrientationRectTransformParamsPair(
        UIRectChanger::GetRectTransformParams(rect),
        RectTransformParams{{0, 1}, {0, 1}, {kBesideOpenButton, -kMargin, kFormWidthLandscape, 0}, {0, 1}});
  });
  form->AddComponentWith<engine::VerticalLayoutGroup>([](engine::VerticalLayoutGroup& g) {
    g.setPadding(engine::RectOffset(24, 24, 20, 24));
    g.setSpacing(10);
    g.setChildControlWidth(true);
    g.setChildControlHeight(true);
    g.setChildForceExpandWidth(true);
    g.setChildForceExpandHeight(false);
  });
  // With the row heights used here the form comes to 664: title 60, three captions and fields 3 *
  // (40 + 90) = 390, buttons 100, seven gaps of 10, and padding 20 + 24. A new row makes the panel
  // taller without any other change.
  form->AddComponentWith<engine::ContentSizeFitter>(
      [](engine::ContentSizeFitter& f) { f.setVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize); });

  GameObject* title = Child(form, "Title");
  RectTransform::Ensure(title);
  RowHeight(title, 60);
  Label(title, "Add an image marker", 36, TextAnchor::MiddleLeft, Color::white);
  scene.markerURL = MakeField(form, "MarkerURLInputField", "Picture URL (https://)", "https://example.com/picture.png");
  scene.modelURL = MakeField(form, "ModelURLInputField", "Model URL (GLB, https://)", "https://example.com/model.glb");
  scene.physicalWidthMillimetres =
      MakeField(form, "PhysicalWidthSizeInputField", "Printed width of the picture (mm)", "210");

  GameObject* row = ButtonRow(form, "Buttons");
  // ButtonRow sets no height of its own. The popup's row gets one from Place, but this one sits in
  // a layout column and has to ask for it.
  RowHeight(row, 100);
  scene.hideButton = MakeButton(row, "HideLoadMarkerMenuButton", "Back");
  scene.loadMarkerButton = MakeButton(row, "LoadMarkerButton", "Load");
  scene.form = form;
}

}  // namespace

MarkerFormScene BuildMarkerForm(QRCodeTracker* tracker) {
  MarkerFormScene scene;
  // Looked up by name so that the form shares the event system with the main menu, whose builder
  // makes the same check; whichever runs first creates it.
  if (!GameObject::Find("EventSystem")) GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();

  // Above the menu and its panels while open, below the usage-terms popup.
  GameObject* frame = ui_build::MakeSafeAreaCanvas("MarkerFormCanvas", 15, &scene.canvas);

  scene.openButton = ui_build::MakeLocalizedButton(frame, "LoadMarkerMenuOpenButton", "Markers", "マーカー");
  Place(scene.openButton->gameObject(), {0, 1}, {0, 1}, {0, 1}, {kMargin, -kOpenButtonTop}, kOpenButtonSize);
  BuildHintPopup(frame, scene);
  BuildFormPanel(frame, scene);

  // The list is positional and starts with three input fields of the same type: model URL, marker
  // URL, width. Swapping two of them would still compile. The load, show and hide buttons get no
  // handler in this function; they are passed on here.
  scene.manager =
      BuildLoadMarkerMenu({scene.modelURL, scene.markerURL, scene.physicalWidthMillimetres, scene.loadMarkerButton,
                           scene.showButton, scene.hideButton, scene.hintPopup, scene.form, tracker});

  // The handlers outlive this function, so they capture these references and test them on each
  // press instead of holding on to the local `scene`.
  const engine::Ref<GameObject> hint(scene.hintPopup);
  const engine::Ref<GameObject> form(scene.form);
  scene.openButton->onClick.Add([hint, form] {
    if (!hint || !form) return;
    // Either panel being open counts as open, and both are closed together. Opening again
    // therefore starts at the hint popup, even if the form was the one showing before.
    if (hint->activeSelf() || form->activeSelf()) {
      hint->SetActive(false);
      form->SetActive(false);
    } else {
      hint->SetActive(true);
    }
  });
  scene.closeHintButton->onClick.Add([hint] {
    if (hint) hint->SetActive(false);
  });
  // With both hidden, the first press of the open button finds neither active and shows the popup.
  scene.hintPopup->SetActive(false);
  scene.form->SetActive(false);
  return scene;
}

}  // namespace quillora
