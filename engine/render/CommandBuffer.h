#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/RenderTexture.h"

namespace engine {

class Material;
class Mesh;
class Texture;

enum class BuiltinRenderTextureType { None = 0, CurrentActive = 1, CameraTarget = 2 };

// Where a command reads or writes: a built-in target, a texture, or a temporary target by name id.
struct RenderTargetIdentifier {
  BuiltinRenderTextureType builtin = BuiltinRenderTextureType::None;
  std::shared_ptr<Texture> texture;
  int nameID = -1;

  RenderTargetIdentifier() = default;
  RenderTargetIdentifier(BuiltinRenderTextureType t) : builtin(t) {}
  RenderTargetIdentifier(std::shared_ptr<Texture> t) : texture(std::move(t)) {}
  template <class T>
  RenderTargetIdentifier(std::shared_ptr<T> t) : texture(std::static_pointer_cast<Texture>(std::move(t))) {}
  // A temporary target (Shader::PropertyToID of its name).
  explicit RenderTargetIdentifier(int id) : nameID(id) {}
  bool operator==(const RenderTargetIdentifier& o) const {
    return builtin == o.builtin && texture == o.texture && nameID == o.nameID;
  }
};

// A recorded list of rendering commands, run when a camera reaches the event it is attached to (or by
// Graphics::ExecuteCommandBuffer). The list is plain data, so tests can read what was recorded.
class CommandBuffer {
 public:
  enum class Kind {
    Blit,
    GetTemporaryRT,
    ReleaseTemporaryRT,
    SetRenderTarget,
    ClearRenderTarget,
    PluginEvent,
    SetInvertCulling,
    DrawMesh
  };
  struct Command {
    Kind kind;
    RenderTargetIdentifier source, dest;
    std::shared_ptr<Material> material;
    int pass = -1;
    int nameID = -1;
    int width = 0, height = 0, depthBuffer = 0;  // temporary targets; -1 means the camera's pixel size
    RenderTextureFormat format = RenderTextureFormat::ARGB32;
    bool clearDepth = false, clearColor = false;
    Color backgroundColor;
    float depth = 1;
    std::function<void(int)> callback;
    int eventID = 0;
    bool flag = false;
    std::shared_ptr<Mesh> mesh;
    Matrix4x4 matrix = Matrix4x4::identity;
    int submesh = 0;
  };

  static std::shared_ptr<CommandBuffer> Create(std::string name = {});

  std::string name;

  // Copies source to dest: through the material (its _MainTex is the source) or a plain copy. Inside a camera,
  // CameraTarget stands for the camera's viewport of its target: a blit to it fills that viewport only, a blit
  // from it reads that viewport only (a temporary of the camera's pixel size takes it whole).
  void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& dest,
            std::shared_ptr<Material> material = nullptr, int pass = -1);
  // width/height -1: the camera's pixel size (-2: half of it, and so on).
  void GetTemporaryRT(int nameID, int width, int height, int depthBuffer = 0,
                      RenderTextureFormat format = RenderTextureFormat::ARGB32);
  void ReleaseTemporaryRT(int nameID);
  void SetRenderTarget(const RenderTargetIdentifier& target);
  void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& backgroundColor, float depth = 1.0f);
  // Calls the callback with the event id when the buffer runs (the stand-in for native plug-in events).
  void IssuePluginEvent(std::function<void(int)> callback, int eventID);
  void SetInvertCulling(bool invert);
  void DrawMesh(std::shared_ptr<Mesh> mesh, const Matrix4x4& matrix, std::shared_ptr<Material> material,
                int submeshIndex = 0, int shaderPass = -1);
  void Clear() { commands_.clear(); }

  const std::vector<Command>& commands() const { return commands_; }
  int sizeInBytes() const { return static_cast<int>(commands_.size() * sizeof(Command)); }

 private:
  CommandBuffer() = default;
  std::vector<Command> commands_;
};

}  // namespace engine
