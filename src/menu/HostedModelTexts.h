#pragma once

#include <exception>
#include <string>
#include <vector>

#include "src/menu/LocalizedText.h"

namespace quillora {

// What the model list says when the hosting service lets a person down, in English and Japanese (by the system
// language, English otherwise).
class HostedModelTexts {
 public:
  // The status line of an item whose list or model failed to load.
  static std::string TapToRetry();
  // "could not load your models: <reason>, tap to retry" (or hearted models).
  static std::string ListFailed(bool ownModels, const std::exception& error);
  // "could not load this model: <reason>"
  static std::string ModelFailed(std::exception_ptr error);
  // Why a request failed, in words a person can act on; `download`: while fetching a model.
  static std::string Reason(const std::exception& error, bool download);

 private:
  // The entry of the system language, else the first.
  static const std::string& Pick(const std::vector<LocalizedText>& entries);
};

}  // namespace quillora
