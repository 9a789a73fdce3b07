/*
 * Paints the avatar's textures pixel by pixel from plain formulas and turns them into PNG bytes.
 * The painters share one pattern: start from an opaque white square, work out a colour on a 0 to
 * 255 scale from the pixel's position, then round and store it. Row 0 is v = 0, and Sample reads
 * pixels back with that same layout. No state is kept between calls, so equal arguments give equal
 * pixels.
 */
#include "tools/avatar-gen/Textures.h"

#include <algorithm>
#include <cmath>

#include "stb_image_write.h"

namespace avatargen {
namespace {

// Unsigned overflow wraps by definition, so the result is the same on every platform. The painters
// pass different seeds, which keeps their grain patterns apart.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x85ebca6bu;
  h ^= h >> 16;
  return h;
}

// Signed noise in [-1, 1].
float Noise(int x, int y, uint32_t seed) { return static_cast<float>(Hash(x, y, seed) & 0xffff) / 32767.5f - 1.0f; }

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

Image Blank(const char* name, int size) {
  Image img;
  img.name = name;
  img.width = size;
  img.height = size;
  img.rgba.assign(static_cast<size_t>(size) * size * 4, 255);
  return img;
}

// Red, green and blue get the same noise, so grain changes the brightness and hardly the hue.
void Put(Image& img, int x, int y, glm::vec3 c, float noise) {
  uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  p[0] = ToByte(c.r + noise);
  p[1] = ToByte(c.g + noise);
  p[2] = ToByte(c.b + noise);
  p[3] = 255;
}

// Eases from 0 at e0 to 1 at e1 and stays flat outside them; the two must differ.
float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

Image MakeSkinTexture(int size, bool noise) {
  Image img = Blank("skin", size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float v = static_cast<float>(y) / size;
      glm::vec3 c = glm::mix(glm::vec3(255, 229, 214), glm::vec3(250, 214, 198), v);
      Put(img, x, y, c, noise ? Noise(x, y, 1) * 5.0f : 0.0f);
    }
  return img;
}

// Rows by v: [0, .40) bodice with collar, [.40, .45) socks, [.45, .50) shoes, [.50, 1] pleated skirt with a hem.
Image MakeClothesTexture(int size, bool noise) {
  Image img = Blank("clothes", size);
  const glm::vec3 dress(38, 112, 134), white(246, 246, 240), ribbon(200, 50, 70);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      glm::vec3 c = dress;
      if (v < 0.40f) {
        if (v < 0.07f)
          c = white;  // collar
        else if (v < 0.10f && std::abs(u - 0.75f) < 0.05f)
          c = ribbon;  // ribbon at the front
        // Darkens collar and ribbon as well, by about 3 percent at most.
        c *= 1.0f - 0.08f * v;
      } else if (v < 0.45f) {
        c = glm::vec3(34, 34, 56);
      } else if (v < 0.50f) {
        c = glm::vec3(96, 56, 40);
      } else {
        // 0.5 at the 24 folds and 0 halfway between them, so the factor below runs from 0.96 down
        // to 0.86.
        const float pleat = std::abs(std::fmod(u * 24.0f, 1.0f) - 0.5f);
        c *= 0.86f + 0.2f * pleat;
        // Set after the shading, so the hem stays plain white across the pleats.
        if (v > 0.90f && v < 0.95f) c = white;
      }
      Put(img, x, y, c, noise ? Noise(x, y, 2) * 6.0f : 0.0f);
    }
  return img;
}

Image MakeHairTexture(int size, bool noise) {
  Image img = Blank("hair", size);
  const glm::vec3 base(128, 74, 58), light(176, 112, 84);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      // Nine waves across u; the inner sine shifts them so the streaks are unevenly spaced. The
      // result stays within 0 to 1.
      const float streak = 0.5f + 0.5f * std::sin(u * 6.2831853f * 9.0f + std::sin(u * 40.0f) * 0.8f);
      glm::vec3 c = glm::mix(base, light, 0.35f * streak) * (1.0f - 0.25f * v);
      Put(img, x, y, c, noise ? Noise(x, y, 3) * 6.0f : 0.0f);
    }
  return img;
}

// The eye patch maps its oval onto the unit square: big iris, pupil, highlight.
Image MakeEyeTexture(int size, bool noise) {
  Image img = Blank("eye", size);
  const glm::vec3 sclera(250, 250, 252), irisTop(60, 36, 120), irisBottom(150, 110, 220), pupil(30, 18, 50);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
      const float d = std::hypot((u - 0.5f) / 0.36f, (v - 0.52f) / 0.44f);
      glm::vec3 c = sclera;
      if (d < 1.0f) {
        c = glm::mix(irisTop, irisBottom, Smooth(0.15f, 0.95f, v));
        c = glm::mix(c, irisTop * 0.7f, Smooth(0.8f, 1.0f, d));  // dark rim
        if (std::hypot((u - 0.5f) / 0.15f, (v - 0.55f) / 0.19f) < 1.0f) c = pupil;
      }
      // The highlights are drawn last so that they cover iris and pupil.
      if (std::hypot(u - 0.38f, v - 0.34f) < 0.09f) c = glm::vec3(255);
      if (std::hypot(u - 0.62f, v - 0.70f) < 0.04f) c = glm::vec3(235, 225, 255);
      Put(img, x, y, c, noise ? Noise(x, y, 4) * 3.0f : 0.0f);
    }
  return img;
}

Image MakeFacePartsTexture() {
  Image img = Blank("faceparts", 32);
  const glm::vec3 swatch[4] = {{58, 34, 36}, {168, 62, 72}, {104, 60, 48}, {255, 186, 182}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) Put(img, x, y, swatch[(y / 16) * 2 + x / 16], 0.0f);
  return img;
}

// The centre of a 16-pixel quadrant, as far as possible from the neighbouring colours when the
// texture is filtered. Index 3 gives (0.75, 0.75).
glm::vec2 FaceSwatch(int index) { return {(index % 2) * 0.5f + 0.25f, (index / 2) * 0.5f + 0.25f}; }

std::vector<uint8_t> EncodePng(const Image& image) {
  std::vector<uint8_t> out;
  // The callback appends, so the result is right whether the encoder hands over its output in one
  // piece or several.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
      },
      &out, image.width, image.height, 4, image.rgba.data(), image.width * 4);
  return out;
}

glm::vec4 Sample(const Image& image, glm::vec2 uv) {
  // Repeats the texture as the REPEAT wrap mode does: -0.25 reads at 0.75.
  const float u = uv.x - std::floor(uv.x), v = uv.y - std::floor(uv.y);
  // A tiny negative coordinate can round to exactly 1.0 above, which would land one pixel past the
  // edge.
  const int x = std::clamp(static_cast<int>(u * image.width), 0, image.width - 1);
  const int y = std::clamp(static_cast<int>(v * image.height), 0, image.height - 1);
  const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
  return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

}  // namespace avatargen
