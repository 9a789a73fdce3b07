#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Bounds.h"
#include "engine/render/Material.h"

namespace engine {

class Camera;
class Mesh;
namespace detail {
struct DrawList;
struct CameraState;
}  // namespace detail

// Base of everything the cameras draw. One material per sub-mesh.
class Renderer : public Behaviour {
 public:
  ~Renderer() override;

  // The materials as held (shared: changing one changes it for everyone holding it).
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void setSharedMaterials(std::vector<std::shared_ptr<Material>> m);
  std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
  void setSharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own copy of the first material: made on first use ("<name> (Instance)") and put in place of
  // the shared one, so changing it leaves other renderers alone.
  std::shared_ptr<Material> material();
  void setMaterial(std::shared_ptr<Material> m) { setSharedMaterial(std::move(m)); }
  // Own copies of every material, as material() does for the first.
  std::vector<std::shared_ptr<Material>> materials();

  // World-space box of what it draws.
  virtual Bounds bounds() const = 0;
  // Seen by a camera in the last frame rendered.
  bool isVisible() const { return visibleFrame_ >= 0 && visibleFrame_ + 1 >= lastRenderFrame(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Renderer internals: adds this renderer's draws for one camera.
  virtual void CollectDraws(detail::DrawList& list, const detail::CameraState& cam) = 0;
  void MarkVisible(int frame) { visibleFrame_ = frame; }
  static int lastRenderFrame();

 protected:
  Renderer() = default;
  Renderer(const Renderer& o);

 private:
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> instanced_;
  int visibleFrame_ = -1;
};

// Every renderer that is enabled on an active object, in the order they became so.
const std::vector<Renderer*>& ActiveRenderers();

}  // namespace engine
