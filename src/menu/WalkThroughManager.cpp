/*
 * Pages through a walk-through group, with a row of progress dots and an event when the last page
 * is left. SetGroup or Start picks a group, and each page change goes through SetPage, which fills
 * the fields, updates the dots and stores the index. The first SetPage runs Init, which builds
 * enough dots for the largest group, so all groups must be in the list by then.
 */
#include "src/menu/WalkThroughManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Object.h"
#include "engine/platform/Application.h"
#include "src/common/ZanthMerlis/EmulatableLanguage.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

using engine::GameObject;
using engine::Ref;
using menu_detail::Require;

namespace {

constexpr const char* kOwner = "WalkThroughManager";

// Throws with the child's name when the row lacks it, so Init does not go on with a null dot.
GameObject* ChildNamed(const Ref<GameObject>& parent, const char* name) {
  engine::Transform* t = Require(parent, kOwner, "progressField")->transform()->Find(name);
  if (!t) throw std::logic_error(std::string(kOwner) + ": progressField has no child \"" + name + "\"");
  return t->gameObject();
}

// Gives currentWalkThroughElements something lasting to refer to when no group is set; elemCount
// is then 0.
const std::vector<WalkThroughElement>& NoPages() {
  static const std::vector<WalkThroughElement> none;
  return none;
}

}  // namespace

int WalkThroughManager::elemCount() const { return static_cast<int>(currentWalkThroughElements().size()); }

int WalkThroughManager::maxElemCount() const {
  size_t most = 0;
  for (const auto& g : walkThroughGroups)
    if (g) most = std::max(most, g->walkThroughElements.size());
  return static_cast<int>(most);
}

const std::vector<WalkThroughElement>& WalkThroughManager::currentWalkThroughElements() const {
  return currentWalkThroughGroup ? currentWalkThroughGroup->walkThroughElements : NoPages();
}

std::optional<std::string> WalkThroughManager::GetGroupId() const {
  if (!currentWalkThroughGroup) return std::nullopt;
  return currentWalkThroughGroup->groupId;
}

void WalkThroughManager::Reset() {
  rootObject = gameObject();
  for (engine::Transform* child : transform()->children()) {
    GameObject* g = child->gameObject();
    const std::string& n = g->name();
    // Names must match exactly, spelling included; a child with another name leaves its field
    // unbound by this run.
    if (n == "Title") {
      title = g->GetComponent<engine::Text>();
    } else if (n == "ImangeArea") {
      // Cleared first so that a repeated set-up does not list the images twice.
      mainImages.clear();
      for (engine::Image* image : g->GetComponentsInChildren<engine::Image>(true)) mainImages.emplace_back(image);
      description = g->GetComponentInChildren<engine::Text>(true);
      heightController = g->GetComponent<MainViewHeightController>();
    } else if (n == "Previous") {
      previousButton = g->GetComponent<engine::Button>();
    } else if (n == "ProgressImages") {
      progressField = g;
    } else if (n == "Next") {
      nextButton = g->GetComponent<engine::Button>();
    }
  }
}

void WalkThroughManager::Start() {
  if (isInitialzed) return;  // a group was set before the first enable
  if (walkThroughGroups.empty()) throw std::runtime_error(std::string(kOwner) + ": no walk-through group");
  currentWalkThroughGroup = walkThroughGroups.front();
  SetPage(0, currentWalkThroughElements());
}

// On a Japanese system "intro" selects "intro-ja", on any other "intro-en".
void WalkThroughManager::SetGroup(const std::string& id) {
  const bool japanese = ZanthMerlis::EmulatableLanguage::systemLanguage() == engine::SystemLanguage::Japanese;
  SetGroupRaw(id + (japanese ? "-ja" : "-en"));
}

void WalkThroughManager::SetGroupRaw(const std::string& id) {
  auto it = std::find_if(walkThroughGroups.begin(), walkThroughGroups.end(),
                         [&](const std::shared_ptr<WalkThroughGroup>& g) { return g && g->groupId == id; });
  // Thrown before anything changes, so an unknown id leaves the current group and page in place.
  if (it == walkThroughGroups.end())
    throw std::runtime_error(std::string(kOwner) + ": no walk-through group \"" + id + "\"");
  currentWalkThroughGroup = *it;
  currentIndex = 0;
  SetPage(0, currentWalkThroughElements());
  // Activated after the page is filled, so the previous group's content does not show.
  Require(rootObject, kOwner, "rootObject")->SetActive(true);
}

void WalkThroughManager::SetupWalkThrough(const std::vector<WalkThroughElement>& pages) { SetPage(0, pages); }

// With three pages the index goes 0, 1, 2, and the next call closes the walk-through and leaves
// the index at 2. With no pages the call does nothing and OnClosed is not raised.
void WalkThroughManager::GoToNext() {
  if (currentIndex >= elemCount()) return;
  if (currentIndex + 1 < elemCount()) {
    SetPage(currentIndex + 1, currentWalkThroughElements());
    return;
  }
  // Hidden before the event: a subscriber that opens another group would otherwise have its root
  // switched off again.
  Require(rootObject, kOwner, "rootObject")->SetActive(false);
  OnClosed.Invoke();
}

void WalkThroughManager::GoToPrevious() {
  if (currentIndex != 0) SetPage(currentIndex - 1, currentWalkThroughElements());
}

void WalkThroughManager::Init() {
  beforeProgressElements.emplace_back(ChildNamed(progressField, "ProgressImagePrevious"));
  currentProgressElements.emplace_back(ChildNamed(progressField, "ProgressImageCurrent"));
  laterProgressElements.emplace_back(ChildNamed(progressField, "ProgressImageNext"));
  const int most = maxElemCount();
  engine::Transform* field = progressField->transform();
  // With one page at most, nothing can lie before or after it, so both template dots go. With two,
  // the templates are enough.
  if (most == 1) {
    engine::Object::Destroy(beforeProgressElements.front().get());
    engine::Object::Destroy(laterProgressElements.front().get());
    beforeProgressElements.clear();
    laterProgressElements.clear();
  } else if (most >= 3) {
    for (auto* list : {&beforeProgressElements, &laterProgressElements}) {
      GameObject* dot = list->front().get();
      // Each side needs one dot fewer than the largest group has pages, and the template is one of
      // them. For 5 pages that is 3 copies and 4 dots per side.
      for (int k = 0; k < most - 2; ++k) {
        GameObject* copy = engine::Object::Instantiate(dot);
        copy->transform()->SetParent(field, true);
        copy->transform()->setLocalScale({1, 1, 1});
        list->emplace_back(copy);
      }
    }
  }
  // The row reads: passed dots (last to first), the current dot, coming dots (last to first), then the rest.
  for (auto& dot : laterProgressElements) dot->transform()->SetAsFirstSibling();
  // Each loop moves its dots to the front of the row, so the group that should stand first is
  // handled last.
  for (auto& dot : currentProgressElements) dot->transform()->SetAsFirstSibling();
  for (auto& dot : beforeProgressElements) dot->transform()->SetAsFirstSibling();
  isInitialzed = true;
}

// A negative index becomes a huge size_t and fails the same range check as one past the end.
void WalkThroughManager::SetPage(int index, const std::vector<WalkThroughElement>& pages) {
  if (!isInitialzed) Init();
  // An index outside the pages fails here, before anything of the page is shown.
  const WalkThroughElement& page = pages.at(static_cast<size_t>(index));
  Require(title, kOwner, "title")->setText(page.title);
  // Slots beyond the page's sprites are switched off and emptied, so no picture of the previous
  // page remains; sprites beyond the slots are not shown.
  for (size_t k = 0; k < mainImages.size(); ++k) {
    engine::Image* slot = Require(mainImages[k], kOwner, "mainImages");
    if (k < page.sprites.size()) {
      slot->setEnabled(true);
      slot->setSprite(page.sprites[k]);
    } else {
      slot->setEnabled(false);
      slot->setSprite(nullptr);
    }
  }
  Require(description, kOwner, "description")->setText(page.description);
  Require(previousButton, kOwner, "previousButton")->setInteractable(index != 0);
  engine::Text* nextLabel = Require(nextButton, kOwner, "nextButton")->GetComponentInChildren<engine::Text>(true);
  Require(nextLabel, kOwner, "nextButton's text")->setText(index + 1 == elemCount() ? DoneText : NextText);
  const int count = elemCount();
  // Each step lights a passed or a coming dot, and count - 1 limits smaller groups. With index 1
  // of 3 pages, d = 0 lights a passed dot and d = 1 a coming one, which makes three with the
  // current dot.
  for (int d = 0; d <= maxElemCount() - 2; ++d) {
    const size_t i = static_cast<size_t>(d);
    if (i < beforeProgressElements.size())
      if (GameObject* dot = beforeProgressElements[i].get()) dot->SetActive(d < index && d < count - 1);
    if (i < laterProgressElements.size())
      if (GameObject* dot = laterProgressElements[i].get()) dot->SetActive(d >= index && d < count - 1);
  }
  // Stored last, so a throw above leaves the previous index.
  currentIndex = index;
}

}  // namespace quillora
