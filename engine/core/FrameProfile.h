#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Component;

// Where a frame's main-thread time goes, by named section (benchmarks). Off unless enabled, and then only the
// thread that enabled it is timed; time spent in a section entered inside another is taken out of the outer one.
class FrameProfile {
 public:
  // The id of a section, registered on first use.
  static int Section(std::string_view name);
  static void SetEnabled(bool enabled);
  static bool enabled();
  // Seconds charged to each section since the last Reset, in registration order.
  static std::vector<std::pair<std::string, double>> Totals();
  static double Seconds(std::string_view name);
  static void Reset();

  // The player loop charges each component's Start, Update and LateUpdate to the section the classifier names
  // for its type (-1: none; asked once per type).
  static void SetComponentClassifier(std::function<int(const Component&)> classifier);
  static int SectionOf(const Component& component);

  class Scope {
   public:
    explicit Scope(int section);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    bool active_ = false;
  };
};

}  // namespace engine
