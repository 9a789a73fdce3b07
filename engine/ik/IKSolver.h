#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Transform;

// Base of the IK solvers. Update() runs OnPreUpdate, the solve and OnPostUpdate; the hooks are multicast
// (handlers in the order added) and clearable, so per-frame steps can be chained around the solve.
class IKSolver {
 public:
  using UpdateDelegate = std::function<void()>;
  using Hook = Event<>;
  // Where the engine solves it: every look-at solver runs before every full-body solver.
  enum class Kind { LookAt, FullBody };

  virtual ~IKSolver() = default;

  Vector3 IKPosition;
  // The overall weight (0 leaves the pose alone).
  float IKPositionWeight = 1;
  Hook OnPreInitiate, OnPostInitiate, OnPreUpdate, OnPostUpdate;

  // A transform the solver reads and moves, with its rest local pose.
  struct Point {
    Ref<Transform> transform;
    float weight = 1;
    Vector3 defaultLocalPosition;
    Quaternion defaultLocalRotation;
    void StoreDefaultLocalState();
    void FixTransform();
  };

  bool initiated() const { return initiated_; }
  Transform* GetRoot() const;
  // Binds to `root`; does nothing (logs why) when the set-up is not valid.
  void Initiate(Transform* root);
  void Update();

  virtual Kind kind() const = 0;
  // False with a reason when the bones are missing or repeat.
  virtual bool IsValid(std::string& message) const = 0;
  bool IsValid() const {
    std::string m;
    return IsValid(m);
  }
  virtual Vector3 GetIKPosition() const { return IKPosition; }
  void SetIKPosition(const Vector3& p) { IKPosition = p; }
  float GetIKPositionWeight() const { return IKPositionWeight; }
  void SetIKPositionWeight(float w) { IKPositionWeight = w < 0 ? 0 : (w > 1 ? 1 : w); }
  virtual std::vector<Point*> GetPoints() = 0;
  virtual Point* GetPoint(const Transform* t) = 0;
  // Puts every bone back to its rest local pose (run before animation, so unanimated bones do not accumulate).
  virtual void FixTransforms() = 0;
  virtual void StoreDefaultLocalState() = 0;

 protected:
  virtual void OnInitiate() = 0;
  virtual void OnUpdate() = 0;

  Ref<Transform> root_;
  bool initiated_ = false;
};

}  // namespace engine
