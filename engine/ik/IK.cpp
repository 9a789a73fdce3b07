/*
 * Solves IK components from two loop hooks, one for each kind of solver. Awake enters a component
 * in a shared list kept in creation order, Start binds its solver, and RunIKSolvers walks the list
 * and updates the active ones of the requested kind. OnDestroy and the destructor both take the
 * component off again.
 */
#include "engine/ik/IK.h"

#include <algorithm>
#include <vector>

#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/LoopHooks.h"

namespace engine {
namespace {

std::vector<Ref<IK>>& Registry() {
  static std::vector<Ref<IK>> list;
  return list;
}

void EnsureHooks() {
  static bool added = false;
  if (added) return;
  added = true;
  static const int kSection = FrameProfile::Section("character");
  AddLoopHook(LoopHook::LookAtIK, 0, [] {
    FrameProfile::Scope profile(kSection);
    detail::RunIKSolvers(IKSolver::Kind::LookAt);
  });
  AddLoopHook(LoopHook::FullBodyIK, 0, [] {
    FrameProfile::Scope profile(kSection);
    detail::RunIKSolvers(IKSolver::Kind::FullBody);
  });
}

void Unregister(IK* ik) {
  std::erase_if(Registry(), [ik](const Ref<IK>& r) { return !r || r.get() == ik; });
}

}  // namespace

IK::~IK() { Unregister(this); }

void IK::Awake() {
  EnsureHooks();
  auto& list = Registry();
  for (auto& r : list)
    if (r.get() == this) return;
  // Finds the first entry created later: with 3, 7 and 9 listed, 5 goes in before 7.
  auto pos = std::upper_bound(list.begin(), list.end(), creationSequence(),
                              [](uint64_t seq, const Ref<IK>& r) { return r ? seq < r->creationSequence() : false; });
  list.insert(pos, Ref<IK>(this));
}

void IK::OnDestroy() { Unregister(this); }

void IK::Start() {
  IKSolver* s = GetIKSolver();
  if (s && !s->initiated()) InitiateSolver();
}

void IK::Update() {
  if (fixTransforms) FixTransforms();
}

void IK::InitiateSolver() {
  if (IKSolver* s = GetIKSolver()) {
    Transform* root = s->GetRoot() ? s->GetRoot() : transform();
    s->Initiate(root);
  }
}

void IK::UpdateSolver() {
  IKSolver* s = GetIKSolver();
  if (!s) return;
  // Catches a solver that was not ready at Start: it is bound on the first solve at which its
  // set-up is valid.
  if (!s->initiated() && s->IsValid()) InitiateSolver();
  s->Update();
}

void IK::FixTransforms() {
  IKSolver* s = GetIKSolver();
  if (s && s->initiated()) s->FixTransforms();
}

namespace detail {
void RunIKSolvers(IKSolver::Kind kind) {
  auto& list = Registry();
  // Walks by index and rereads the size, because a solve can run handlers that add components,
  // which would invalidate iterators.
  for (size_t i = 0; i < list.size(); ++i) {
    IK* ik = list[i].get();
    if (!ik || !ik->isActiveAndEnabled()) continue;
    IKSolver* s = ik->GetIKSolver();
    if (s && s->kind() == kind) ik->UpdateSolver();
  }
}
}  // namespace detail

}  // namespace engine
