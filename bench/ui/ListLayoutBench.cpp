// The model list's layout at 10 and at 640 rows: one row's label changes and the list is laid out again, as a load
// state or a renamed model does. Compare the two in one run: the longer list should cost little more.
// Then a row that changes height, which moves the rows below it.
// And the shortening of a 10,000-character label to a row's width.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Font.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "bench/ui/ListRow.h"
#include "src/common/ZanthMerlis/ZanthUtilsTextFitting.h"

using namespace engine;

namespace {

using bench_ui::Node;

// A viewport showing about eight rows over a column of `rows` rows (thumbnail, name, state), sized by its content.
std::vector<Text*> BuildList(int rows) {
  PlayerLoop::Reset();
  Screen::SetSize(1080, 1920);
  GameObject* canvasGo = GameObject::Create("Canvas");
  canvasGo->AddComponent<Canvas>();
  auto* scaler = canvasGo->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  RectTransform* view = Node("Viewport", canvasGo->transform());
  view->setAnchorMin({0, 0});
  view->setAnchorMax({1, 0.5f});
  view->gameObject()->AddComponent<RectMask2D>();
  RectTransform* content = Node("Content", view->transform());
  content->setAnchorMin({0, 1});
  content->setAnchorMax({1, 1});
  content->setPivot({0.5f, 1});
  auto* column = content->gameObject()->AddComponent<VerticalLayoutGroup>();
  column->setSpacing(8);
  column->setChildForceExpandHeight(false);
  auto* fitter = content->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->setVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
  std::vector<Text*> labels;
  for (int i = 0; i < rows; ++i) {
    Text* t = bench_ui::AddListRow(content->transform(), "Model " + std::to_string(i) + " by Author");
    labels.push_back(t);
    Transform* row = t->transform()->parent();
    RectTransform* state = Node("State", row);
    auto* s = state->gameObject()->AddComponent<Text>();
    s->setFontSize(24);
    s->setText("Loaded");
    state->gameObject()->AddComponent<LayoutElement>()->setPreferredWidth(160);
  }
  UISystem::LayoutPass();
  return labels;
}

void BM_UI_ListLayout(benchmark::State& state) {
  std::vector<Text*> labels = BuildList(static_cast<int>(state.range(0)));
  int frame = 0;
  for (auto _ : state) {
    labels[static_cast<size_t>(frame) % 4]->setText("Model renamed " + std::to_string(frame));
    UISystem::LayoutPass();
    ++frame;
  }
  PlayerLoop::Reset();
}
BENCHMARK(BM_UI_ListLayout)->Arg(10)->Arg(640)->Unit(benchmark::kMicrosecond);

// The second row grows and shrinks by turns: every row below it moves, so this one grows with the list.
void BM_UI_ListRowResize(benchmark::State& state) {
  std::vector<Text*> labels = BuildList(static_cast<int>(state.range(0)));
  LayoutElement* second = labels[1]->transform()->parent()->gameObject()->GetComponent<LayoutElement>();
  int frame = 0;
  for (auto _ : state) {
    second->setPreferredHeight(frame % 2 ? 96 : 120);
    UISystem::LayoutPass();
    ++frame;
  }
  PlayerLoop::Reset();
}
BENCHMARK(BM_UI_ListRowResize)->Arg(10)->Arg(640)->Unit(benchmark::kMicrosecond);

// A 10,000-character title shortened with "..." to a 600-unit row.
void BM_UI_ShortenLongLabel(benchmark::State& state) {
  PlayerLoop::Reset();
  Screen::SetSize(1080, 1920);
  GameObject* canvasGo = GameObject::Create("Canvas");
  canvasGo->AddComponent<Canvas>();
  RectTransform* label = Node("Label", canvasGo->transform());
  label->setSizeDelta({600, 40});
  auto* text = label->gameObject()->AddComponent<Text>();
  text->setFontSize(32);
  std::string title;
  while (title.size() < 10000) title += "A long model title " + std::to_string(title.size()) + " ";
  title.resize(10000);
  std::string shown;
  for (auto _ : state) {
    shown = ZanthMerlis::ZanthUtilsTextFitting::GetOmittedString(text, 600, title);
    benchmark::DoNotOptimize(shown.data());
  }
  state.counters["shown_chars"] = static_cast<double>(shown.size());
  PlayerLoop::Reset();
}
BENCHMARK(BM_UI_ShortenLongLabel)->Unit(benchmark::kMillisecond);

}  // namespace
