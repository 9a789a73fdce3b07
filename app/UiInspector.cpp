/*
 * Reports which UI controls and texts are currently drawn, and where, for scripted taps and for a
 * JSON dump. One scene walk collects the controls with the texts below them, then the remaining
 * texts; the label lookup and the dump both start from a fresh walk, so they reflect the moment of
 * the call. Visibility combines the object's active state, group alpha, enclosing canvases and
 * rectangle masks. Collected rectangles have a top-left origin, while the tap position handed back
 * has a bottom-left one.
 */
#include "app/UiInspector.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace quillora {
namespace {

using engine::GameObject;
using engine::Rect;

// The part of the rectangle (bottom-left origin) that the masks above leave visible.
Rect Clipped(const GameObject* go, Rect r) {
  // Starts at the parent, so a mask on the object itself does not cut its own rectangle.
  for (const engine::Transform* t = go->transform()->parent(); t; t = t->parent()) {
    auto* mask = t->gameObject()->GetComponent<engine::RectMask2D>();
    if (!mask || !mask->isActiveAndEnabled()) continue;
    const Rect m = engine::RectTransformUtility::ScreenRect(engine::RectTransform::Of(t->gameObject()), nullptr);
    const float x0 = std::max(r.x, m.x), y0 = std::max(r.y, m.y);
    const float x1 = std::min(r.x + r.width, m.x + m.width), y1 = std::min(r.y + r.height, m.y + m.height);
    // Clamping at 0 keeps a rectangle that misses a mask empty through all further masks. For x
    // 100, width 200 under a mask at x 150, width 100, the result is x 150, width 100.
    r = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
  }
  return r;
}

// The first cast that succeeds names the type, so a class derived from one of these reports its
// base, and a more specific type has to be tested before its base.
std::string TypeOf(const engine::Selectable* s) {
  if (dynamic_cast<const engine::Button*>(s)) return "Button";
  if (dynamic_cast<const engine::Toggle*>(s)) return "Toggle";
  if (dynamic_cast<const engine::Slider*>(s)) return "Slider";
  if (dynamic_cast<const engine::InputField*>(s)) return "InputField";
  if (dynamic_cast<const engine::Dropdown*>(s)) return "Dropdown";
  return "Selectable";
}

// Looks only at the component and its string; group alpha and canvases are left to Drawn, which
// callers check as well.
bool VisibleText(const engine::Text* t) { return t->isActiveAndEnabled() && !t->text().empty(); }

// Screen rectangle of an object with its masks applied, top-left origin; none when nothing of it shows.
std::optional<Rect> ScreenRectOf(const GameObject* go) {
  const engine::RectTransform* rt = engine::RectTransform::Of(const_cast<GameObject*>(go));
  if (!rt) return std::nullopt;
  const Rect r = Clipped(go, engine::RectTransformUtility::ScreenRect(rt, nullptr));
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  // Flips to a top-left origin by measuring from the upper edge: on a screen 1920 high, y 100 with
  // height 50 becomes 1920 - 150 = 1770.
  return Rect(r.x, static_cast<float>(engine::Screen::height()) - (r.y + r.height), r.width, r.height);
}

}  // namespace

// Walks from the object to the top of the hierarchy. One disabled canvas on the way hides it, and
// an object under no canvas counts as not drawn. `order` is written only on success.
bool UiInspector::Drawn(const engine::GameObject* go, int* order) {
  if (!go->activeInHierarchy()) return false;
  if (engine::CanvasGroup::GroupAlpha(go) <= 0.0f) return false;
  const engine::Canvas* root = nullptr;
  for (const engine::Transform* t = go->transform(); t; t = t->parent())
    for (engine::Canvas* c : t->gameObject()->GetComponents<engine::Canvas>()) {
      if (!c->enabled()) return false;
      // Overwritten at each canvas met, so the outermost one ends up supplying the sorting order
      // and a nested canvas's own order is ignored.
      root = c;
    }
  if (!root) return false;
  *order = root->sortingOrder;
  return true;
}

std::vector<UiControl> UiInspector::ActiveControls() {
  std::vector<UiControl> out;
  std::vector<const engine::Text*> labels;
  const engine::Scene& scene = engine::Scene::active();
  for (engine::Selectable* s : scene.FindObjectsOfType<engine::Selectable>()) {
    int order = 0;
    // A control skipped here or for its empty rectangle registers no labels, so a text of it that
    // is still visible can appear in the second pass as a plain "Text".
    if (!s->isActiveAndEnabled() || !UiInspector::Drawn(s->gameObject(), &order)) continue;
    std::optional<Rect> rect = ScreenRectOf(s->gameObject());
    if (!rect) continue;
    UiControl c;
    c.name = s->gameObject()->name();
    c.type = TypeOf(s);
    for (engine::Text* t : s->GetComponentsInChildren<engine::Text>()) {
      labels.push_back(t);
      int ignored = 0;
      if (!VisibleText(t) || !UiInspector::Drawn(t->gameObject(), &ignored)) continue;
      // The first visible text becomes the control's label, the one LabelCentre compares; the
      // others are kept in `texts` only.
      if (c.text.empty()) c.text = t->text();
      c.texts.push_back(t->text());
    }
    c.rect = *rect;
    c.interactable = s->IsInteractable();
    c.object = s->gameObject();
    c.canvasOrder = order;
    out.push_back(std::move(c));
  }
  for (engine::Text* t : scene.FindObjectsOfType<engine::Text>()) {
    int order = 0;
    if (!VisibleText(t) || !UiInspector::Drawn(t->gameObject(), &order)) continue;
    // Texts already claimed by a listed control are left out, otherwise a button's caption would
    // appear twice.
    if (std::find(labels.begin(), labels.end(), t) != labels.end()) continue;
    std::optional<Rect> rect = ScreenRectOf(t->gameObject());
    if (!rect) continue;
    UiControl c;
    c.name = t->gameObject()->name();
    c.type = "Text";
    c.text = t->text();
    c.texts = {c.text};
    c.rect = *rect;
    c.object = t->gameObject();
    c.canvasOrder = order;
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<engine::Vector2> UiInspector::LabelCentre(const std::string& label) {
  // Held in a local because `best` points into it.
  const std::vector<UiControl> controls = ActiveControls();
  const UiControl* best = nullptr;
  auto rank = [&](const UiControl& c) {
    // Matches are exact, and a text match beats any name match. Rank is compared before canvas
    // order, so an interactable button reading "OK" on canvas 10 (rank 4) wins over a plain text
    // "OK" on canvas 20.
    if (c.text == label) return c.interactable ? 4 : (c.type == "Text" ? 2 : 3);
    if (c.name == label) return c.interactable ? 1 : 0;
    return -1;
  };
  for (const UiControl& c : controls) {
    const int r = rank(c);
    // Of equals, the one drawn on top: the highest canvas order, then the later in the hierarchy.
    if (r >= 0 && (!best || r > rank(*best) || (r == rank(*best) && c.canvasOrder >= best->canvasOrder))) best = &c;
  }
  if (!best) return std::nullopt;
  const float h = static_cast<float>(engine::Screen::height());
  // Turns the centre back to the bottom-left origin that pointer events use: top 1770 and height
  // 50 on a 1920 screen give 1920 - 1795 = 125.
  return engine::Vector2(best->rect.x + best->rect.width / 2, h - (best->rect.y + best->rect.height / 2));
}

nlohmann::json UiInspector::Dump() {
  // Created as an array explicitly, so a screen without controls gives [] and not null.
  nlohmann::json controls = nlohmann::json::array();
  for (const UiControl& c : ActiveControls()) {
    controls.push_back(
        {{"name", c.name},
         {"type", c.type},
         {"text", c.text},
         {"texts", c.texts},
         {"rect", {{"x", c.rect.x}, {"y", c.rect.y}, {"width", c.rect.width}, {"height", c.rect.height}}},
         {"interactable", c.interactable}});
  }
  return {{"screen",
           {{"width", engine::Screen::width()},
            {"height", engine::Screen::height()},
            {"dpi", engine::Screen::dpi()},
            {"orientation", static_cast<int>(engine::Screen::orientation())}}},
          {"controls", controls}};
}

bool UiInspector::WriteDump(const std::string& path) {
  // Written beside the target and renamed: a reader polling for the file never sees half of it.
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << Dump().dump(2) << '\n';
    // Flushed before the test so that a failure to write buffered data shows in the stream state;
    // a failed open is caught by the same test.
    out.flush();
    if (!out) {
      engine::Debug::LogError("The UI dump cannot be written to " + path);
      return false;
    }
  }
  std::error_code ec;
  // The block above has closed the stream by now, which Windows needs before a file can be
  // renamed. An existing file at `path` is replaced.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    engine::Debug::LogError("The UI dump cannot be put at " + path + ": " + ec.message());
    // Reuses `ec`, so the rename's message has to be logged before this call.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace quillora
