// Layout and drawing of a menu-like canvas: 40 rows of background, icon, label, toggle and mark (200
// elements) in a scrolling column, as the model list and settings panels are built.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ui/ListRow.h"
#include "engine/core/Core.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace engine;

namespace {

// Non-owning pointers into the scene BuildMenu makes, with the labels in row order. The benchmarks
// use them before their closing PlayerLoop::Reset.
struct Menu {
  RectTransform* list = nullptr;
  std::vector<Text*> labels;
};

using bench_ui::Node;

// Starts from a reset loop, so nothing a previous benchmark built is measured again. The layout
// and render passes at the end take the first-time work out of the timed loops.
Menu BuildMenu() {
  PlayerLoop::Reset();
  Screen::SetSize(1080, 1920);
  RenderDevice::SetScreenSize(1080, 1920);
  GameObject* canvasGo = GameObject::Create("Canvas");
  canvasGo->AddComponent<Canvas>();
  auto* scaler = canvasGo->AddComponent<CanvasScaler>();
  // The reference equals the screen size set above, so the scale is 1080 / 1080 = 1 and canvas
  // units are pixels.
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  Menu m;
  RectTransform* view = Node("View", canvasGo->transform());
  view->setAnchorMin({0, 0});
  view->setAnchorMax({1, 1});
  // With the anchors stretched to the canvas, this leaves a view of 1040 by 1880.
  view->setSizeDelta({-40, -40});
  view->gameObject()->AddComponent<RectMask2D>();
  m.list = Node("List", view->transform());
  // Anchors and pivot sit on the top edge, so rows run downwards from there. 40 rows of 96 with 39
  // gaps of 8 need 4152 units, more than twice the view's height, which gives the mask rows to
  // cut.
  m.list->setAnchorMin({0, 1});
  m.list->setAnchorMax({1, 1});
  m.list->setPivot({0.5f, 1});
  auto* column = m.list->gameObject()->AddComponent<VerticalLayoutGroup>();
  column->setSpacing(8);
  column->setChildForceExpandHeight(false);
  for (int i = 0; i < 40; ++i) {
    Text* t = bench_ui::AddListRow(m.list->transform(),
                                   "<b>Model " + std::to_string(i) + "</b> by <color=#88ff88>Author</color>");
    t->raycastTarget = false;
    m.labels.push_back(t);
    // AddListRow returns the name's label, so its parent is the row. The toggle goes in after the
    // name.
    Transform* row = t->transform()->parent();
    RectTransform* toggle = Node("Toggle", row);
    toggle->gameObject()->AddComponent<Image>()->setColor(Color::white);
    toggle->gameObject()->AddComponent<LayoutElement>()->setPreferredWidth(60);
    toggle->gameObject()->AddComponent<Toggle>();
    // A child of the toggle, not of the row, so the row's layout group does not give it a column.
    Node("Mark", toggle->transform())->gameObject()->AddComponent<Image>()->setColor(Color::green);
  }
  UISystem::LayoutPass();
  UISystem::RenderPass();
  RenderDevice::Finish();
  return m;
}

// Every frame relays the whole list (a label changed) and draws it.
void BM_UI_RelayoutAndDraw(benchmark::State& state) {
  if (!RenderDevice::EnsureContext()) {
    state.SkipWithError("no GLES context");
    return;
  }
  Menu m = BuildMenu();
  int frame = 0;
  for (auto _ : state) {
    // Goes round the 40 labels: frame 41 changes label 1. The frame number makes each text new, so
    // no call sets what the label already shows.
    m.labels[frame % m.labels.size()]->setText("Model " + std::to_string(frame) + " renamed");
    LayoutRebuilder::MarkLayoutForRebuild(m.list);
    UISystem::LayoutPass();
    UISystem::RenderPass();
    RenderDevice::Finish();
    ++frame;
  }
  // Read after the loop, so it is the last frame's count, not a sum.
  state.counters["drawCalls"] = UISystem::lastDrawCallCount();
  PlayerLoop::Reset();
}
BENCHMARK(BM_UI_RelayoutAndDraw)->Unit(benchmark::kMillisecond);

// Nothing changed: the layout step only checks sizes; drawing rebuilds the batch.
void BM_UI_SteadyFrame(benchmark::State& state) {
  if (!RenderDevice::EnsureContext()) {
    state.SkipWithError("no GLES context");
    return;
  }
  // The returned pointers are not needed, as nothing is changed between frames.
  BuildMenu();
  for (auto _ : state) {
    UISystem::LayoutPass();
    UISystem::RenderPass();
    RenderDevice::Finish();
  }
  PlayerLoop::Reset();
}
BENCHMARK(BM_UI_SteadyFrame)->Unit(benchmark::kMillisecond);

// Layout alone (CPU), the whole list every time.
void BM_UI_LayoutOnly(benchmark::State& state) {
  Menu m = BuildMenu();
  for (auto _ : state) {
    // Without this mark the pass would find an unchanged list, as in BM_UI_SteadyFrame.
    LayoutRebuilder::MarkLayoutForRebuild(m.list);
    UISystem::LayoutPass();
  }
  PlayerLoop::Reset();
}
BENCHMARK(BM_UI_LayoutOnly)->Unit(benchmark::kMillisecond);

}  // namespace
