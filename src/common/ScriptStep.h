#pragma once

#include <string>
#include <utility>

namespace quillora {

// What a scripted run did last, for the progress line of headless runs. Main thread only.
class ScriptStep {
 public:
  static void Set(std::string step) { step_ = std::move(step); }
  static const std::string& Current() { return step_; }

 private:
  static inline std::string step_;
};

}  // namespace quillora
