/*
 * Keeps a process-wide map from calculator names to factories behind one mutex; registering a name
 * again replaces its factory, and creating an unknown name gives null.
 */
#include "engine/pose/Calculator.h"

#include <mutex>


namespace engine::pose {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, CalculatorFactory> factories;
};

Registry& GetRegistry() {
  static Registry r;
  return r;
}

}  // namespace

void RegisterCalculator(const std::string& name, CalculatorFactory factory) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  r.factories[name] = std::move(factory);
}

void UnregisterCalculator(const std::string& name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  r.factories.erase(name);
}

std::unique_ptr<Calculator> CreateCalculator(const std::string& name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.factories.find(name);
  // The factory runs with the mutex held, so it must not call these functions itself.
  return it == r.factories.end() ? nullptr : it->second();
}

}  // namespace engine::pose
