#pragma once

namespace quillora {

// The character's mode; it keys the clip sets and the reaction clip groups.
enum class CharacterMode : int { SittingMode = 0, StandingMode = 1 };

// Read-only view of the character hub that the clip scheduler follows.
class ICharacterModeManager {
 public:
  virtual ~ICharacterModeManager() = default;
  virtual CharacterMode currentCharacterMode() const = 0;
  // An external pose source drives the character.
  virtual bool IsExternalAnimationMode() const = 0;
};

}  // namespace quillora
