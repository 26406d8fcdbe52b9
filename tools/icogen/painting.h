// The painting the true-colour set draws with: colours with straight alpha,
// mixing and compositing, a few shapes as distances, and rendering a scene
// antialiased by supersampling into RGBA pixels. The same as the demo's samples
// draw with (true_colour_samples.cpp), but those keep their own copy: on i686 the
// x87 unit rounds where the compiler chooses to spill, so sharing the code (and
// so inlining it differently) changed a demo file's bytes, which must stay as
// they are.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/kit/true_colour_builder.h"

namespace vuzazo::icogen {

using fixtures::Rgba;

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- painting

// A colour with straight (not premultiplied) alpha, every channel 0 to 1.
struct Paint {
  double r = 0, g = 0, b = 0, a = 0;
};

inline Paint opaque(double r, double g, double b) { return {r, g, b, 1}; }
inline Paint rgb8(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

inline double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

inline Paint mix(const Paint& p, const Paint& q, double t) {
  t = clamp01(t);
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

inline Paint withAlpha(Paint p, double a) {
  p.a *= clamp01(a);
  return p;
}

// top drawn over under.
inline Paint over(const Paint& top, const Paint& under) {
  const double a = top.a + under.a * (1 - top.a);
  if (a <= 0) return {};
  auto channel = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {channel(top.r, under.r), channel(top.g, under.g), channel(top.b, under.b), a};
}

// Hue 0 to 1 around the wheel, full saturation and value.
inline Paint hue(double h) {
  h = (h - std::floor(h)) * 6;
  const double f = h - std::floor(h);
  switch (static_cast<int>(h) % 6) {
    case 0:
      return opaque(1, f, 0);
    case 1:
      return opaque(1 - f, 1, 0);
    case 2:
      return opaque(0, 1, f);
    case 3:
      return opaque(0, 1 - f, 1);
    case 4:
      return opaque(f, 0, 1);
    default:
      return opaque(1, 0, 1 - f);
  }
}

// Signed distance from (x, y) to a box centred on (cx, cy) with half sides hw, hh
// and corners rounded by radius: negative inside.
inline double roundedBox(double x, double y, double cx, double cy, double hw, double hh, double radius) {
  const double qx = std::fabs(x - cx) - (hw - radius);
  const double qy = std::fabs(y - cy) - (hh - radius);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// A scene: the colour at (x, y), both 0 to 1 across the picture, y downwards.
using Scene = Paint (*)(double x, double y);

// Each pixel the mean of n x n samples, averaged with premultiplied alpha so that
// edges fade instead of darkening.
template <typename SceneFn>
std::vector<Paint> render(SceneFn scene, unsigned w, unsigned h, unsigned n = 4) {
  std::vector<Paint> out(static_cast<size_t>(w) * h);
  for (unsigned py = 0; py < h; ++py)
    for (unsigned px = 0; px < w; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (unsigned sy = 0; sy < n; ++sy)
        for (unsigned sx = 0; sx < n; ++sx) {
          const Paint p = scene((px + (sx + 0.5) / n) / w, (py + (sy + 0.5) / n) / h);
          r += p.r * p.a;
          g += p.g * p.a;
          b += p.b * p.a;
          a += p.a;
        }
      Paint& q = out[static_cast<size_t>(py) * w + px];
      if (a > 0) q = {r / a, g / a, b / a, a / (n * n)};
    }
  return out;
}

inline uint8_t byte(double v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255)); }

inline std::vector<Rgba> toRgba(const std::vector<Paint>& paints) {
  std::vector<Rgba> out;
  out.reserve(paints.size());
  for (const Paint& p : paints) out.push_back({byte(p.r), byte(p.g), byte(p.b), byte(p.a)});
  return out;
}

}  // namespace vuzazo::icogen
