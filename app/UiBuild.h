#pragma once

// Small builders for the scene's UI objects, shared by the scene-building files.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "src/common/ScreenOrientationManager.h"
#include "src/menu/SafeAreaRectFitter.h"
#include "src/menu/TextLocalizer.h"
#include "src/menu/TextSourceFromInspector.h"

namespace quillora::ui_build {

// The colours every panel's controls share.
inline const engine::Color kControlColour{0.93f, 0.94f, 0.97f, 1};
inline const engine::Color kInk{0.12f, 0.13f, 0.17f, 1};

inline engine::GameObject* Child(engine::GameObject* parent, const char* name) {
  return engine::GameObject::Create(name, parent->transform());
}

inline engine::RectTransform* Place(engine::GameObject* go, engine::Vector2 anchorMin, engine::Vector2 anchorMax,
                                    engine::Vector2 pivot, engine::Vector2 position, engine::Vector2 size) {
  engine::RectTransform* r = engine::RectTransform::Ensure(go);
  r->setAnchorMin(anchorMin);
  r->setAnchorMax(anchorMax);
  r->setPivot(pivot);
  r->setAnchoredPosition(position);
  r->setSizeDelta(size);
  return r;
}

// Fills the parent's rectangle, `inset` in from each edge.
inline engine::RectTransform* Fill(engine::GameObject* go, float inset = 0) {
  return Place(go, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset, -2 * inset});
}

// A screen canvas drawn at `sortingOrder`, laid out for a 1080×1920 portrait phone screen (other screens scale by
// the geometric mean of width and height).
inline engine::Canvas* MakeScreenCanvas(const char* name, int sortingOrder) {
  engine::GameObject* go = engine::GameObject::Create(name);
  auto* canvas =
      go->AddComponentWith<engine::Canvas>([sortingOrder](engine::Canvas& c) { c.sortingOrder = sortingOrder; });
  go->AddComponentWith<engine::CanvasScaler>([](engine::CanvasScaler& s) {
    s.uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {1080, 1920};
    s.matchWidthOrHeight = 0.5f;
  });
  return canvas;
}

// The same with its own orientation watcher (the fitters and changers under it listen to it); returns the frame that
// follows the screen's safe area, for the canvas's content.
inline engine::GameObject* MakeSafeAreaCanvas(const char* name, int sortingOrder, engine::Canvas** canvas) {
  *canvas = MakeScreenCanvas(name, sortingOrder);
  engine::GameObject* go = (*canvas)->gameObject();
  go->AddComponent<ScreenOrientationManager>();
  engine::GameObject* frame = Child(go, "SafeArea");
  Fill(frame);
  frame->AddComponent<SafeAreaRectFitter>();
  return frame;
}

inline engine::Text* Label(engine::GameObject* go, const std::string& text, int size,
                           engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter,
                           engine::Color colour = kInk) {
  auto* t = go->AddComponent<engine::Text>();
  t->setText(text);
  t->setFontSize(size);
  t->setAlignment(alignment);
  t->setColor(colour);
  t->raycastTarget = false;
  return t;
}

// A button: the control colour behind its label, which fills it 6 in from the edges.
inline engine::Button* MakeButton(engine::GameObject* parent, const char* name, const std::string& text,
                                  int fontSize = 30, engine::Text** label = nullptr) {
  engine::GameObject* go = Child(parent, name);
  engine::RectTransform::Ensure(go);
  go->AddComponent<engine::Image>()->setColor(kControlColour);
  auto* button = go->AddComponent<engine::Button>();
  engine::GameObject* text_ = Child(go, "Text");
  Fill(text_, 6);
  engine::Text* t = Label(text_, text, fontSize, engine::TextAnchor::MiddleCenter, kInk);
  if (label) *label = t;
  return button;
}

// The text in the system language: Japanese on a Japanese system, English otherwise.
inline void Localize(engine::Text* text, const std::string& english, const std::string& japanese) {
  engine::GameObject* go = text->gameObject();
  auto* source = go->AddComponentWith<TextSourceFromInspector>([&](TextSourceFromInspector& s) {
    s.messageList = {{engine::SystemLanguage::English, english}, {engine::SystemLanguage::Japanese, japanese}};
  });
  go->AddComponentWith<TextLocalizer>([&](TextLocalizer& l) {
    l.autoSetText = text;
    l.textSourceComponent = source;
  });
}

// A button whose label follows the system language.
inline engine::Button* MakeLocalizedButton(engine::GameObject* parent, const char* name, const std::string& english,
                                           const std::string& japanese, int fontSize = 30) {
  engine::Text* label = nullptr;
  engine::Button* button = MakeButton(parent, name, english, fontSize, &label);
  Localize(label, english, japanese);
  return button;
}

// A toggle's row: background, a check box of `boxSide` at the left and a left-aligned label after it. The caller
// adds the Toggle (its graphic is `mark`) and whatever layout the row needs.
struct CheckRow {
  engine::GameObject* row = nullptr;
  engine::Image* mark = nullptr;
  engine::Text* label = nullptr;
};

inline CheckRow MakeCheckRow(engine::GameObject* parent, const char* name, const std::string& text, float boxSide,
                             int fontSize, engine::Color background, engine::Color ink) {
  CheckRow out;
  out.row = Child(parent, name);
  engine::RectTransform::Ensure(out.row);
  out.row->AddComponent<engine::Image>()->setColor(background);
  engine::GameObject* box = Child(out.row, "Checkbox");
  Place(box, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {14, 0}, {boxSide, boxSide});
  box->AddComponent<engine::Image>()->setColor({0.55f, 0.58f, 0.66f, 1});
  engine::GameObject* mark = Child(box, "Checkmark");
  Fill(mark, 8);
  out.mark = mark->AddComponent<engine::Image>();
  out.mark->setColor({0.15f, 0.62f, 0.3f, 1});
  out.mark->raycastTarget = false;
  engine::GameObject* label = Child(out.row, "Label");
  Place(label, {0, 0}, {1, 1}, {0, 0.5f}, {boxSide + 22, 0}, {-(boxSide + 28), 0});
  out.label = Label(label, text, fontSize, engine::TextAnchor::MiddleLeft, ink);
  return out;
}

}  // namespace quillora::ui_build
