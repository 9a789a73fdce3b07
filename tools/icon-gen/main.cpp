// icon-gen: draws the usage-term and hosting-service icons (64x64 PNG) into a folder. Same bytes on every run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "stb_image_write.h"

namespace {

// The shapes below use literal coordinates on this 64-pixel grid, so another size would resize the
// badge but leave the pictures where they are.
constexpr int kSize = 64;
// Four bytes in this order with no padding: Write hands the pixel array to the PNG encoder as raw
// RGBA rows.
struct Rgba {
  uint8_t r, g, b, a;
};

// Starts fully transparent; y grows downwards. Each shape blends over what is already there, so
// the order of calls decides what stays visible.
struct Icon {
  std::vector<Rgba> px = std::vector<Rgba>(kSize * kSize, Rgba{0, 0, 0, 0});
  // Coverage-sampled fill of every pixel inside(x, y) (4x4 samples per pixel, so edges are smooth).
  void Fill(Rgba c, const std::function<bool(float, float)>& inside) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
        if (!hits) continue;
        // Coverage scales the colour's own alpha: 8 of 16 samples inside an opaque shape give 0.5,
        // and white over a green whose red is 46 then stores 151.
        const float a = hits / 16.0f * c.a / 255.0f;
        Rgba& d = px[static_cast<size_t>(y * kSize + x)];
        const float da = d.a / 255.0f, oa = a + da * (1 - a);
        auto mix = [&](uint8_t s, uint8_t t) {
          // Alpha is not premultiplied, so the blended colour is divided by the resulting alpha.
          // An edge over transparent pixels keeps its full colour and only its alpha drops.
          return static_cast<uint8_t>(std::lround((s * a + t * da * (1 - a)) / (oa > 0 ? oa : 1)));
        };
        d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), static_cast<uint8_t>(std::lround(oa * 255))};
      }
  }
  void Circle(Rgba c, float cx, float cy, float r) {
    Fill(c, [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
  }
  // Clamping t to the ends gives round caps; w is the full width, hence the comparison with w * w
  // / 4.
  void Segment(Rgba c, float x0, float y0, float x1, float y1, float w) {
    Fill(c, [=](float x, float y) {
      const float dx = x1 - x0, dy = y1 - y0,
                  t = std::fmax(0.f, std::fmin(1.f, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)));
      const float ex = x - x0 - t * dx, ey = y - y0 - t * dy;
      return ex * ex + ey * ey <= w * w / 4;
    });
  }
  // Scale changes the sizes but not the heights: the head stays centred at y = 22, and the
  // shoulders are an ellipse around y = 48 cut off at 50.
  void Person(Rgba c, float cx, float scale) {
    Circle(c, cx, 22, 7 * scale);
    Fill(c, [=](float x, float y) {
      const float dx = (x - cx) / (13 * scale), dy = (y - 48) / (14 * scale);
      return y < 50 && dx * dx + dy * dy <= 1;
    });
  }
};

const Rgba kWhite{255, 255, 255, 255}, kGreen{46, 160, 67, 255}, kRed{207, 46, 46, 255}, kBlue{52, 110, 200, 255},
    kPink{230, 80, 140, 255}, kGrey{110, 110, 120, 255};

// Fills the points within 12 of the inner box from 14 to 50, which gives a rounded square from 2
// to 62 with a clear margin.
Icon Badge(Rgba bg) {
  Icon i;
  i.Fill(bg, [](float x, float y) {
    const float r = 12, cx = std::fmin(std::fmax(x, r + 2), kSize - r - 2),
                cy = std::fmin(std::fmax(y, r + 2), kSize - r - 2);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  });
  return i;
}

// The term's picture, then a corner mark: a tick when allowed, a bar across when not.
Icon Term(bool allow, const std::function<void(Icon&)>& glyph) {
  Icon i = Badge(allow ? kGreen : kRed);
  glyph(i);
  if (allow) {
    i.Circle(kWhite, 50, 50, 11);
    i.Segment(kGreen, 44, 50, 48, 55, 3.5f);
    i.Segment(kGreen, 48, 55, 56, 45, 3.5f);
  } else {
    i.Segment(kWhite, 12, 52, 52, 12, 6);
  }
  return i;
}

// The folder is not created here; if it is missing, the write fails and this returns false.
bool Write(const std::string& dir, const std::string& name, const Icon& i) {
  const std::string path = dir + "/" + name + ".png";
  if (!stbi_write_png(path.c_str(), kSize, kSize, 4, i.px.data(), kSize * 4)) {
    std::fprintf(stderr, "icon-gen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon-gen OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  auto people = [](int n) {
    return [n](Icon& i) {
      const float s = n == 1 ? 1.0f : 0.75f;
      // Two people stand at 14 and 50, three at 14, 32 and 50. One is handled apart, as n - 1
      // would be a zero divisor.
      for (int k = 0; k < n; ++k) i.Person(kWhite, n == 1 ? 32 : 14 + k * 36.0f / (n - 1), s);
    };
  };
  Icon a = Badge(kBlue);
  people(1)(a);
  // &= does not short-circuit, so a failed icon only changes the exit code and the others are
  // still written.
  ok &= Write(dir, "allowed-only-author", a);
  Icon b = Badge(kBlue);
  people(2)(b);
  ok &= Write(dir, "allowed-explicitly-licensed", b);
  Icon c = Badge(kBlue);
  people(3)(c);
  ok &= Write(dir, "allowed-everyone", c);
  auto fist = [](Icon& i) {
    i.Segment(kWhite, 18, 40, 40, 18, 9);
    i.Circle(kWhite, 42, 16, 8);
  };
  auto heart = [](Icon& i) {
    i.Circle(kWhite, 24, 24, 9);
    i.Circle(kWhite, 40, 24, 9);
    // The lower half narrows from the lobes to a point at (32, 48).
    i.Fill(kWhite, [](float x, float y) { return y > 26 && y < 48 && std::fabs(x - 32) < (48 - y) * 0.9f; });
  };
  auto coin = [](Icon& i) {
    i.Circle(kWhite, 30, 30, 16);
    i.Segment(Rgba{200, 160, 40, 255}, 30, 20, 30, 40, 4);
    i.Segment(Rgba{200, 160, 40, 255}, 24, 25, 36, 25, 3);
    i.Segment(Rgba{200, 160, 40, 255}, 24, 35, 36, 35, 3);
  };
  for (bool allow : {false, true}) {
    const std::string s = allow ? "allow" : "disallow";
    ok &= Write(dir, "violent-" + s, Term(allow, fist));
    ok &= Write(dir, "sexual-" + s, Term(allow, heart));
    ok &= Write(dir, "commercial-" + s, Term(allow, coin));
  }
  Icon acc = Badge(kGrey);
  acc.Person(kWhite, 32, 1);
  ok &= Write(dir, "hub-account-character", acc);
  Icon h = Badge(kPink);
  heart(h);
  ok &= Write(dir, "hub-heart-character", h);
  Icon o = Badge(kGrey);
  for (int k = 0; k < 3; ++k) o.Circle(kWhite, 18 + k * 14.0f, 32, 5);
  ok &= Write(dir, "hub-other-character", o);
  return ok ? 0 : 1;
}
