#pragma once

#include <string>

#include "tools/avatar-gen/AvatarModel.h"

namespace avatargen {

enum class PreviewView { Full, Bust, Face };

// Orthographic front view (the viewer stands at -Z looking toward +Z), textured and toon-shaded, z-buffered.
// expression names a face morph target applied at full weight, or is empty.
Image RenderPreview(const Avatar& avatar, int width, int height, PreviewView view, const std::string& expression);

}  // namespace avatargen
