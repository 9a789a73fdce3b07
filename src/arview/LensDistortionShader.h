#pragma once

// The eye materials' program, in the renderer's "Quillora/LensDistortion" slot. Its material reads:
//   "_MainTex"   the eye camera's picture;
//   "_Transform" where the picture lies in the eye's part of the screen (uv 0..1 there): x its width, y its
//                height, z its left edge, w its bottom edge; outside it the eye sees black;
//   "_k1", "_k2" the lens-distortion coefficients.
// The picture is bent about its centre, barrel-wise for positive coefficients: the output point at offset p
// from the centre shows the picture's point at p * (1 + k1 r^2 + k2 r^4), r = |p|, with offsets measured in
// half picture heights (the same unit both ways, so circles stay circles).
namespace LensDistortion {

inline constexpr const char* kShaderName = "Quillora/LensDistortion";

// Puts the program into the slot (once; needs a GL context). False when no context or it does not compile.
bool RegisterLensDistortionShader();

}  // namespace LensDistortion
