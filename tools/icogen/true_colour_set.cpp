#include "tools/icogen/true_colour_set.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "tests/kit/icon_builder.h"
#include "tests/kit/png_writer.h"
#include "tools/icogen/painting.h"

namespace vuzazo::icogen {
namespace {

using fixtures::DibImage;
using fixtures::DibKind;

constexpr unsigned kSide = 256;

using SceneFn = std::function<Paint(double, double)>;

// A repeatable pseudo-random value in [0, 1) for integer coordinates and a seed:
// the set must be the same file for file on every run and machine.
double hash01(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xFFFFFF) / double(0x1000000);
}

// Smooth value noise: the hashed lattice interpolated with a smoothstep.
double valueNoise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  auto smooth = [](double t) { return t * t * (3 - 2 * t); };
  const double tx = smooth(x - fx), ty = smooth(y - fy);
  const double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  const double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Four octaves of it, 0 to 1.
double clouds(double x, double y, uint32_t seed) {
  double sum = 0, weight = 0, scale = 1;
  for (int octave = 0; octave < 4; ++octave) {
    sum += valueNoise(x * 4 * scale, y * 4 * scale, seed + octave) / scale;
    weight += 1 / scale;
    scale *= 2;
  }
  return sum / weight;
}

double quantise(double v, int steps) { return steps <= 0 ? v : std::floor(clamp01(v) * steps) / steps; }

// ---------------------------------------------------------------- scenes

// Flat icon art: a rounded badge with a banded vertical gradient and a darker
// rim, a white tick on it, over transparency. Colours come from the bands and
// from the antialiased edges.
SceneFn badge(int bands) {
  return [bands](double x, double y) -> Paint {
    const double box = roundedBox(x, y, 0.5, 0.5, 0.44, 0.44, 0.12);
    if (box > 0) return {};
    Paint p = mix(rgb8(60, 170, 90), rgb8(20, 100, 50), quantise(y, bands));
    if (box > -0.03) p = rgb8(15, 70, 35);
    // The tick: two strokes as distances to segments.
    auto segment = [](double px, double py, double ax, double ay, double bx, double by) {
      const double vx = bx - ax, vy = by - ay;
      const double t = clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
      return std::hypot(px - ax - t * vx, py - ay - t * vy);
    };
    const double tick = std::min(segment(x, y, 0.28, 0.52, 0.44, 0.68), segment(x, y, 0.44, 0.68, 0.74, 0.32));
    if (tick < 0.055) p = rgb8(250, 250, 245);
    return p;
  };
}

// A linear gradient between two colours across the diagonal, in a rounded frame
// with soft edges over transparency.
SceneFn diagonal(Paint from, Paint to, int steps) {
  return [from, to, steps](double x, double y) -> Paint {
    const double frame = roundedBox(x, y, 0.5, 0.5, 0.47, 0.47, 0.2);
    if (frame > 0) return {};
    Paint p = mix(from, to, quantise((x + y) / 2, steps));
    return withAlpha(p, clamp01(-frame / 0.02));
  };
}

// Two gradients crossed, red across and blue down, each in `steps` levels: about
// steps squared colours, opaque.
SceneFn crossed(int steps) {
  return [steps](double x, double y) -> Paint {
    return opaque(quantise(x, steps), 0.35 + 0.3 * quantise(x * y, steps), quantise(y, steps));
  };
}

// A smoothly shaded sphere lit from the upper left with a highlight, over its
// soft shadow on transparency.
SceneFn sphere(Paint colour) {
  return [colour](double x, double y) -> Paint {
    Paint p;
    const double shadow = std::hypot((x - 0.56) / 0.38, (y - 0.9) / 0.07);
    if (shadow < 1) p = withAlpha(opaque(0, 0, 0), 0.4 * (1 - shadow));
    const double dx = (x - 0.5) / 0.42, dy = (y - 0.47) / 0.42;
    const double r2 = dx * dx + dy * dy;
    if (r2 >= 1) return p;
    const double dz = std::sqrt(1 - r2);
    const double light = clamp01(-0.5 * dx - 0.6 * dy + 0.62 * dz);
    Paint body = mix(mix(colour, opaque(0, 0, 0), 0.7), colour, light);
    const double spec = std::pow(clamp01(-0.4 * dx - 0.5 * dy + 0.77 * dz), 24);
    body = mix(body, opaque(1, 1, 1), spec);
    return over(withAlpha(body, clamp01((1 - std::sqrt(r2)) / 0.01)), p);
  };
}

// A photo-like field: sky over sea under clouds, hills, with grain of the given
// strength (0 to 1) as film or a sensor leaves it: the same in every channel, or
// (chroma) apart in each, as a small sensor's is.
SceneFn photo(double grain, uint32_t seed, bool chroma = false) {
  return [grain, seed, chroma](double x, double y) -> Paint {
    const double c = clouds(x, y, seed);
    Paint p;
    if (y < 0.5) {
      p = mix(rgb8(70, 120, 200), rgb8(200, 220, 240), y / 0.5);
      p = mix(p, opaque(1, 1, 1), clamp01((c - 0.45) * 2.5));
    } else {
      p = mix(rgb8(20, 80, 120), rgb8(5, 30, 60), (y - 0.5) / 0.5);
      p = mix(p, rgb8(150, 190, 210), clamp01((c - 0.55) * 2) * 0.6);
    }
    if (y > 0.62 + 0.1 * clouds(x * 0.5, 0.3, seed + 9) - 0.05 * std::sin(x * 6)) {
      p = mix(rgb8(90, 130, 60), rgb8(40, 70, 30), c);
    }
    const int px = static_cast<int>(x * kSide), py = static_cast<int>(y * kSide);
    const double n = (hash01(px, py, seed + 100) - 0.5) * grain;
    const double ng = chroma ? (hash01(px, py, seed + 200) - 0.5) * grain : n * 0.9;
    const double nb = chroma ? (hash01(px, py, seed + 300) - 0.5) * grain : n * 1.1;
    return opaque(clamp01(p.r + n), clamp01(p.g + ng), clamp01(p.b + nb));
  };
}

// ---------------------------------------------------------------- files

std::vector<Rgba> picture(const SceneFn& scene) { return toRgba(render(scene, kSide, kSide)); }

std::vector<uint8_t> pngOf(const std::vector<Rgba>& pixels) {
  fixtures::PngRecipe recipe = fixtures::pngRecipe(kSide, kSide, fixtures::kPngRgbaType, 8);
  for (size_t i = 0; i < pixels.size(); ++i)
    for (int c = 0; c < 4; ++c) recipe.samples[4 * i + c] = pixels[i][c];
  recipe.level = 9;
  return fixtures::writePng(recipe);
}

DibImage dibOf(const std::vector<Rgba>& pixels) {
  DibImage image;
  image.width = image.height = kSide;
  image.kind = DibKind::Rgb32Alpha;
  image.pixels = pixels;
  // The AND mask as icon editors write it beside the alpha: set where nothing shows.
  image.mask.resize(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) image.mask[i] = pixels[i][3] == 0;
  return image;
}

struct SetItem {
  bool bitmap;  // a 32-bit bitmap entry, else a PNG entry
  const char* what;
  SceneFn scene;
};

}  // namespace

size_t distinctColours(const std::vector<Rgba>& pixels) {
  std::unordered_set<uint32_t> seen;
  for (const Rgba& p : pixels)
    seen.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  return seen.size();
}

std::vector<Sample> trueColourSet() {
  const std::vector<SetItem> items = {
      {false, "flat badge, 48 bands, antialiased over transparency", badge(48)},
      {false, "diagonal gradient in 64 steps, soft frame", diagonal(rgb8(255, 120, 40), rgb8(120, 30, 160), 64)},
      {false, "diagonal gradient in 6 steps, soft frame", diagonal(rgb8(40, 160, 230), rgb8(230, 60, 120), 6)},
      {true, "flat badge, 128 bands, antialiased over transparency", badge(128)},
      {false, "smooth diagonal gradient, soft frame", diagonal(rgb8(250, 220, 60), rgb8(20, 90, 200), 0)},
      {false, "crossed gradients, 60 x 60 levels", crossed(60)},
      {false, "shaded sphere over its shadow", sphere(rgb8(200, 40, 40))},
      {true, "shaded sphere over its shadow", sphere(rgb8(40, 120, 220))},
      {false, "crossed gradients, 90 x 90 levels", crossed(90)},
      {false, "photo-like field, no grain", photo(0, 1)},
      {false, "photo-like field, light grain", photo(0.02, 2)},
      {true, "photo-like field, grain", photo(0.05, 3)},
      {false, "photo-like field, heavy grain", photo(0.25, 4)},
      {false, "photo-like field, colour grain", photo(0.05, 5, true)},
  };
  std::vector<Sample> set;
  for (const SetItem& item : items) {
    const std::vector<Rgba> pixels = picture(item.scene);
    const size_t colours = distinctColours(pixels);
    std::string name = std::string(item.bitmap ? "tc-bmp32-" : "tc-png-") + std::to_string(colours) + "c";
    for (const Sample& s : set)
      if (s.name == name) name += "-" + std::to_string(set.size());
    const fixtures::IconEntry entry =
        item.bitmap ? fixtures::entryFor(dibOf(pixels)) : fixtures::pngEntry(pngOf(pixels), kSide, kSide);
    set.push_back({name,
                   std::to_string(colours) + " colours, 256x256 " + (item.bitmap ? "32-bit bitmap" : "RGBA PNG") +
                       ": " + item.what,
                   fixtures::buildIconFile({entry})});
  }
  return set;
}

}  // namespace vuzazo::icogen
