#pragma once

#include <cstdint>
#include <vector>

#include "tools/avatar-gen/AvatarModel.h"

namespace avatargen {

// Procedural textures. Noise is a seeded hash, so every run draws the same pixels.
Image MakeSkinTexture(int size, bool noise);
Image MakeClothesTexture(int size, bool noise);
Image MakeHairTexture(int size, bool noise);
Image MakeEyeTexture(int size, bool noise);
Image MakeFacePartsTexture();
// Swatch centres of the face-parts texture (uv).
glm::vec2 FaceSwatch(int index);  // 0 lash, 1 mouth, 2 brow, 3 blush

std::vector<uint8_t> EncodePng(const Image& image);
glm::vec4 Sample(const Image& image, glm::vec2 uv);

}  // namespace avatargen
