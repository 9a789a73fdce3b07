#pragma once

#include <string>
#include <utility>

namespace vandreck {

// A scene name that a scene can hold.
class SceneObject {
 public:
  std::string m_SceneName;

  SceneObject() = default;
  SceneObject(std::string sceneName) : m_SceneName(std::move(sceneName)) {}        // NOLINT: converts from a name
  SceneObject(const char* sceneName) : m_SceneName(sceneName ? sceneName : "") {}  // NOLINT
  operator const std::string&() const { return m_SceneName; }                      // NOLINT: converts to the name
};

}  // namespace vandreck
