#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/menu/MainViewHeightController.h"
#include "src/menu/WalkThroughGroup.h"

namespace quillora {

// Runs the pages of a walk-through: title, images and description of the page shown, a row of progress dots
// sized for the largest group, and Previous / Next buttons ("Done." on the last page closes it).
class WalkThroughManager : public engine::Behaviour {
 public:
  std::vector<std::shared_ptr<WalkThroughGroup>> walkThroughGroups;
  std::shared_ptr<WalkThroughGroup> currentWalkThroughGroup;
  engine::Ref<engine::GameObject> rootObject;
  engine::Ref<engine::Text> title;
  engine::Ref<MainViewHeightController> heightController;
  std::vector<engine::Ref<engine::Image>> mainImages;
  engine::Ref<engine::Text> description;
  engine::Ref<engine::Button> previousButton;
  engine::Ref<engine::GameObject> progressField;
  engine::Ref<engine::Button> nextButton;
  std::vector<engine::Ref<engine::GameObject>> beforeProgressElements;
  std::vector<engine::Ref<engine::GameObject>> currentProgressElements;
  std::vector<engine::Ref<engine::GameObject>> laterProgressElements;
  int currentIndex = 0;
  bool isInitialzed = false;
  engine::Event<> OnClosed;

  static constexpr const char* NextText = "Next >";
  static constexpr const char* DoneText = "Done.";

  int elemCount() const;
  int maxElemCount() const;
  const std::vector<WalkThroughElement>& currentWalkThroughElements() const;

  // The group `id` + "-ja" (system language Japanese) or `id` + "-en" (any other), from its first page; opens it.
  // Throws std::runtime_error when no group has that id.
  void SetGroup(const std::string& id);
  void SetGroupRaw(const std::string& id);
  void GoToNext();
  void GoToPrevious();
  void SetupWalkThrough(const std::vector<WalkThroughElement>& pages);
  std::optional<std::string> GetGroupId() const;

  // Set-up step (scene building only): references from the direct children by name.
  void Reset();

  void Start() override;

 private:
  void Init();
  void SetPage(int index, const std::vector<WalkThroughElement>& pages);
};

}  // namespace quillora
