/*
 * Counts frames and time in Update and, once more than half a second has built up, turns them into
 * a rate and starts a new window. Awake builds the canvas, box and label before it calls Resize,
 * which needs the box and label to exist. The label's text is rebuilt every frame from the latest
 * rate, the running maximum interval and the platform and AR values.
 */
#include "src/common/UniFPSCounter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/ar/ARSession.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace quillora {

using engine::RectTransform;

void UniFPSCounter::Awake() {
  engine::Object::DontDestroyOnLoad(gameObject());
  // The overlay: its own canvas above everything, a dark box and a white label over it.
  engine::GameObject* canvasObject = engine::GameObject::Create("UniFPSCounter Overlay", transform());
  auto* canvas = canvasObject->AddComponent<engine::Canvas>();
  canvas->sortingOrder = 32767;
  engine::GameObject* boxObject = engine::GameObject::Create("Box", canvasObject->transform());
  box_ = RectTransform::Ensure(boxObject);
  // Anchors and pivot all sit at the parent's top left corner, so the position set in Resize is an
  // offset from there and the box grows right and down.
  box_->setAnchorMin({0, 1});
  box_->setAnchorMax({0, 1});
  box_->setPivot({0, 1});
  boxObject->AddComponent<engine::Image>()->setColor({0, 0, 0, 0.5f});
  engine::GameObject* labelObject = engine::GameObject::Create("Label", boxObject->transform());
  RectTransform* labelRect = RectTransform::Ensure(labelObject);
  // Stretched anchors with a zero size delta make the label fill its box, so Resize only has to
  // size the box.
  labelRect->setAnchorMin({0, 0});
  labelRect->setAnchorMax({1, 1});
  labelRect->setSizeDelta({0, 0});
  label_ = labelObject->AddComponent<engine::Text>();
  label_->setColor(engine::Color::white);
  label_->setHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  label_->setVerticalOverflow(engine::VerticalWrapMode::Overflow);
  label_->raycastTarget = false;
  Resize();
  if (!arSession) arSession = engine::Scene::active().FindObjectOfType<engine::ARSession>(true);
}

void UniFPSCounter::Resize() {
  const int side = std::max(engine::Screen::width(), engine::Screen::height());
  side_ = side;
  // GUI rectangles count from the top left: (1, 1) is one pixel in from that corner.
  box_->setAnchoredPosition({1, -1});
  // The divisions by 10 and 30 are integer ones: a larger side of 1920 gives a box of 192 by 64
  // and a font size of 52 (52.17 truncated).
  box_->setSizeDelta({static_cast<float>(side / 10), static_cast<float>(side / 30)});
  label_->setFontSize(static_cast<int>(static_cast<float>(side) / 36.8f));
}

void UniFPSCounter::Update() {
  const float dt = engine::Time::deltaTime();
  ++frames_;
  elapsed_ += dt;
  maxInterval_ = std::max(maxInterval_, dt);
  // The window closes on the first frame past the limit, so the rate divides by the time really
  // elapsed: 31 frames in 0.512 s are 60.547, kept as 60.5.
  if (elapsed_ > kUpdateInterval) {
    // One decimal, halves away from zero.
    fps_ = std::round(static_cast<float>(frames_) / elapsed_ * 10.0f) / 10.0f;
    frames_ = 0;
    elapsed_ = 0;
    maxInterval_ = 0;
    // A rotation that merely swaps width and height leaves the larger side alone and needs no
    // resize.
    if (std::max(engine::Screen::width(), engine::Screen::height()) != side_) Resize();
    // The session it found went with the scene it belonged to: the next scene's takes its place.
    if (!arSession) arSession = engine::Scene::active().FindObjectOfType<engine::ARSession>(true);
  }
  if (engine::Text* t = label_.get()) t->setText(OverlayText());
}

std::string UniFPSCounter::OverlayText() const {
  engine::ARSession* session = arSession.get();
  const std::string match = session ? (session->matchFrameRateEnabled() ? "True" : "False") : "";
  const int rate = session ? session->frameRate() : 0;
  // Without a session, or with a rate of zero or less, the field stays blank instead of showing 0.
  const std::string frameRate = rate > 0 ? std::to_string(rate) : "";
  // The argument order must match the indices in kFormat; fmt::runtime moves the check of that
  // string from compile time to this call.
  return fmt::format(fmt::runtime(kFormat), fps_, maxInterval_, engine::Application::targetFrameRate(), match,
                     frameRate, engine::Time::fixedDeltaTime());
}

}  // namespace quillora
