#include "tools/icogen/true_colour_samples.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/kit/icon_builder.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_builder.h"

namespace vuzazo::icogen {
namespace {

using fixtures::DibImage;
using fixtures::DibKind;
using fixtures::Rgba;

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- painting

// A colour with straight (not premultiplied) alpha, every channel 0 to 1.
struct Paint {
  double r = 0, g = 0, b = 0, a = 0;
};

Paint opaque(double r, double g, double b) { return {r, g, b, 1}; }
Paint rgb8(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

Paint mix(const Paint& p, const Paint& q, double t) {
  t = clamp01(t);
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

Paint withAlpha(Paint p, double a) {
  p.a *= clamp01(a);
  return p;
}

// top drawn over under.
Paint over(const Paint& top, const Paint& under) {
  const double a = top.a + under.a * (1 - top.a);
  if (a <= 0) return {};
  auto channel = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {channel(top.r, under.r), channel(top.g, under.g), channel(top.b, under.b), a};
}

// Hue 0 to 1 around the wheel, full saturation and value.
Paint hue(double h) {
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
double roundedBox(double x, double y, double cx, double cy, double hw, double hh, double radius) {
  const double qx = std::fabs(x - cx) - (hw - radius);
  const double qy = std::fabs(y - cy) - (hh - radius);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// A scene: the colour at (x, y), both 0 to 1 across the picture, y downwards.
using Scene = Paint (*)(double x, double y);

// Each pixel the mean of n x n samples, averaged with premultiplied alpha so that
// edges fade instead of darkening.
std::vector<Paint> render(Scene scene, unsigned w, unsigned h, unsigned n = 4) {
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

uint8_t byte(double v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255)); }

std::vector<Rgba> toRgba(const std::vector<Paint>& paints) {
  std::vector<Rgba> out;
  out.reserve(paints.size());
  for (const Paint& p : paints) out.push_back({byte(p.r), byte(p.g), byte(p.b), byte(p.a)});
  return out;
}

// ---------------------------------------------------------------- scenes

// A glossy blue orb over its own soft shadow: alpha fades over the last pixel or
// two of its edge and through the shadow.
Paint orb(double x, double y) {
  Paint p;
  const double shadow = std::hypot((x - 0.55) / 0.40, (y - 0.88) / 0.09);
  if (shadow < 1) p = withAlpha(opaque(0, 0, 0.1), 0.45 * (1 - shadow) * (1 - shadow));
  const double d = std::hypot(x - 0.5, y - 0.46);
  const double edge = clamp01((0.42 - d) / 0.035);
  if (edge > 0) {
    Paint body = mix(rgb8(150, 225, 255), rgb8(20, 60, 170), (x - 0.15 + y - 0.1) / 1.3);
    const double rim = clamp01((d - 0.30) / 0.12);
    body = mix(body, rgb8(10, 30, 110), rim * rim * 0.6);
    const double gloss = std::hypot((x - 0.39) / 0.19, (y - 0.28) / 0.11);
    if (gloss < 1) body = over(withAlpha(opaque(1, 1, 1), 0.8 * (1 - gloss * gloss)), body);
    p = over(withAlpha(body, edge), p);
  }
  return p;
}

bool insideStar(double x, double y) {
  // Ten corners, alternately at the outer and the inner radius, a point upwards.
  double px[10], py[10];
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 ? 0.2 : 0.49;
    const double angle = -kPi / 2 + i * kPi / 5;
    px[i] = 0.5 + radius * std::cos(angle);
    py[i] = 0.54 + radius * std::sin(angle);
  }
  bool inside = false;
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) inside = !inside;
  return inside;
}

// A gold star with a darker rim; nothing outside it.
Paint star(double x, double y) {
  if (!insideStar(x, y)) return {};
  const bool rim = !insideStar(0.5 + (x - 0.5) * 1.12, 0.54 + (y - 0.54) * 1.12);
  if (rim) return rgb8(170, 80, 10);
  Paint body = mix(rgb8(255, 240, 120), rgb8(240, 130, 20), y * 1.1 - 0.05);
  // The right half of each point a little darker, as if folded.
  const double angle = std::atan2(y - 0.54, x - 0.5) + kPi / 2;
  const double fold = angle / (2 * kPi / 5) - std::floor(angle / (2 * kPi / 5));
  if (fold > 0.5) body = mix(body, rgb8(200, 90, 0), 0.25);
  return body;
}

// A colour wheel in a rounded square over its shadow: every hue around, white at
// the centre, thousands of colours.
Paint wheel(double x, double y) {
  Paint p;
  const double shadow = roundedBox(x, y, 0.53, 0.54, 0.42, 0.42, 0.17);
  if (shadow < 0.04) p = withAlpha(opaque(0, 0, 0), 0.35 * clamp01((0.04 - shadow) / 0.08));
  const double box = roundedBox(x, y, 0.5, 0.5, 0.42, 0.42, 0.16);
  if (box < 0) {
    const double radius = std::hypot(x - 0.5, y - 0.5) / 0.55;
    const double h = std::atan2(y - 0.5, x - 0.5) / (2 * kPi) + 0.5;
    Paint body = mix(opaque(1, 1, 1), hue(h), std::pow(clamp01(radius), 0.8));
    body = mix(body, opaque(0.1, 0.1, 0.15), clamp01(radius - 0.75) * 1.2);
    if (box > -0.012) body = rgb8(60, 60, 70);
    // A soft gloss over the upper half.
    if (y < 0.5) body = over(withAlpha(opaque(1, 1, 1), 0.18 * (0.5 - y) / 0.5), body);
    p = over(body, p);
  }
  return p;
}

// A sunny landscape in a rounded frame: sky, sun with a glow, two hills.
Paint landscape(double x, double y) {
  const double frame = roundedBox(x, y, 0.5, 0.5, 0.47, 0.47, 0.18);
  if (frame > 0) return {};
  Paint p = mix(rgb8(40, 110, 220), rgb8(180, 225, 255), y / 0.65);
  const double sun = std::hypot(x - 0.68, y - 0.3);
  if (sun < 0.3) p = over(withAlpha(rgb8(255, 250, 200), 0.5 * (1 - sun / 0.3) * (1 - sun / 0.3)), p);
  if (sun < 0.13) p = mix(rgb8(255, 245, 150), rgb8(255, 190, 40), sun / 0.13);
  if (y > 0.6 + 0.07 * std::sin(x * 5 + 2.2)) p = mix(rgb8(110, 190, 90), rgb8(60, 140, 60), (y - 0.55) / 0.3);
  if (y > 0.72 + 0.06 * std::sin(x * 7 - 0.5)) p = mix(rgb8(50, 150, 60), rgb8(20, 80, 30), (y - 0.66) / 0.3);
  if (frame > -0.025) p = mix(p, rgb8(30, 40, 60), 0.8);
  return p;
}

// A pinwheel of eight rainbow wedges around a white hub, inside a dark ring:
// interlacing that put a pass in the wrong place would show at once.
Paint pinwheel(double x, double y) {
  const double d = std::hypot(x - 0.5, y - 0.5);
  if (d > 0.47) return {};
  if (d > 0.43) return rgb8(40, 40, 50);
  if (d < 0.09) return rgb8(250, 250, 250);
  if (d < 0.11) return rgb8(40, 40, 50);
  const double turn = std::atan2(y - 0.5, x - 0.5) / (2 * kPi) + 0.5 + d * 0.35;
  const double wedge = std::floor(turn * 8);
  const double across = turn * 8 - wedge;
  return mix(hue(wedge / 8), opaque(1, 1, 1), across * 0.35);
}

// ---------------------------------------------------------------- files

std::vector<uint8_t> rgbaPng(Scene scene, unsigned s, bool interlaced) {
  fixtures::PngRecipe recipe = fixtures::pngRecipe(s, s, fixtures::kPngRgbaType, 8);
  recipe.interlaced = interlaced;
  const std::vector<Rgba> pixels = toRgba(render(scene, s, s));
  for (size_t i = 0; i < pixels.size(); ++i)
    for (int c = 0; c < 4; ++c) recipe.samples[4 * i + c] = pixels[i][c];
  recipe.level = 9;
  return fixtures::writePng(recipe);
}

DibImage dib32(Scene scene, unsigned s) {
  DibImage image;
  image.width = image.height = s;
  image.kind = DibKind::Rgb32Alpha;
  image.pixels = toRgba(render(scene, s, s));
  // The AND mask as icon editors write it beside the alpha: set where nothing shows.
  image.mask.resize(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) image.mask[i] = image.pixels[i][3] == 0;
  return image;
}

Sample bitmap32() {
  DibImage image = dib32(orb, 48);
  return {"tc32-48x48", "48x48, 32 bits with soft alpha edges", fixtures::buildIconFile({fixtures::entryFor(image)})};
}

Sample bitmap24() {
  const unsigned s = 48;
  DibImage image;
  image.width = image.height = s;
  image.kind = DibKind::Rgb24;
  const std::vector<Paint> paints = render(star, s, s);
  image.pixels.resize(paints.size());
  image.mask.resize(paints.size());
  // No alpha at 24 bits: a pixel shows when the star covers most of it, as the AND
  // mask says; the rest are black under a set mask bit.
  for (size_t i = 0; i < paints.size(); ++i) {
    const bool shows = paints[i].a >= 0.5;
    image.mask[i] = shows ? 0 : 1;
    image.pixels[i] = shows ? Rgba{byte(paints[i].r), byte(paints[i].g), byte(paints[i].b), 0} : Rgba{0, 0, 0, 0};
  }
  return {"tc24-48x48", "48x48, 24 bits with an AND mask", fixtures::buildIconFile({fixtures::entryFor(image)})};
}

Sample png256() {
  return {"png-256x256", "256x256 PNG (RGBA, thousands of colours; directory size 0)",
          fixtures::buildIconFile({fixtures::pngEntry(rgbaPng(wheel, 256, false), 256, 256)})};
}

// A heart in twelve shades of red at three levels of opacity, plus the clear
// entry 0: a palette PNG whose tRNS chunk gives the edges their softness.
Sample pngPalette() {
  const unsigned s = 48;
  constexpr int kShades = 12;
  constexpr int kLevels = 3;
  auto heart = [](double x, double y) {
    const double u = (x - 0.5) * 2.45, v = (0.55 - y) * 2.45;
    const double f = u * u + v * v - 1;
    return f * f * f - u * u * v * v * v <= 0;
  };
  fixtures::PngRecipe recipe = fixtures::pngRecipe(s, s, fixtures::kPngPaletteType, 8);
  recipe.palette = {0, 0, 0};
  recipe.transparency = {0};
  for (int level = 1; level <= kLevels; ++level)
    for (int shade = 0; shade < kShades; ++shade) {
      const Paint p = mix(rgb8(140, 0, 30), rgb8(255, 150, 170), shade / (kShades - 1.0));
      recipe.palette.insert(recipe.palette.end(), {byte(p.r), byte(p.g), byte(p.b)});
      recipe.transparency.push_back(static_cast<uint8_t>(255 * level / kLevels));
    }
  const unsigned n = 4;
  for (unsigned py = 0; py < s; ++py)
    for (unsigned px = 0; px < s; ++px) {
      unsigned covered = 0;
      double light = 0;
      for (unsigned sy = 0; sy < n; ++sy)
        for (unsigned sx = 0; sx < n; ++sx) {
          const double x = (px + (sx + 0.5) / n) / s, y = (py + (sy + 0.5) / n) / s;
          if (!heart(x, y)) continue;
          ++covered;
          // Lit from the upper left, with a highlight on the left lobe.
          const double gloss = std::hypot((x - 0.3) / 0.12, (y - 0.3) / 0.08);
          light += clamp01(1.05 - 0.9 * (x + y) / 1.4) * 0.75 + (gloss < 1 ? 0.45 * (1 - gloss) : 0);
        }
      const int level = static_cast<int>(std::lround(kLevels * covered / double(n * n)));
      const int shade = covered ? static_cast<int>(std::lround(clamp01(light / covered) * (kShades - 1))) : 0;
      recipe.samples[static_cast<size_t>(py) * s + px] =
          static_cast<uint16_t>(level == 0 ? 0 : 1 + (level - 1) * kShades + shade);
    }
  return {"png-palette-48x48", "48x48 PNG, 37-colour palette with tRNS",
          fixtures::buildIconFile({fixtures::pngEntry(fixtures::writePng(recipe), s, s)})};
}

// A shaded moon with craters in a night sky, in 16-bit grey.
Sample pngGrey16() {
  const unsigned s = 64;
  auto moon = [](double x, double y) -> Paint {
    Paint sky = mix(opaque(0.16, 0.16, 0.16), opaque(0.02, 0.02, 0.02), y);
    const double dx = (x - 0.5) / 0.4, dy = (y - 0.5) / 0.4;
    const double r2 = dx * dx + dy * dy;
    if (r2 > 1) return sky;
    const double dz = std::sqrt(1 - r2);
    double v = 0.12 + 0.88 * clamp01(-0.55 * dx - 0.5 * dy + 0.67 * dz);
    const double craters[][3] = {{0.38, 0.4, 0.08}, {0.6, 0.62, 0.1}, {0.62, 0.33, 0.05}, {0.42, 0.66, 0.05}};
    for (const auto& c : craters) {
      const double d = std::hypot(x - c[0], y - c[1]) / c[2];
      if (d < 1) v *= d > 0.75 ? 1.08 : 0.78;
    }
    v = clamp01(v);
    return opaque(v, v, v);
  };
  fixtures::PngRecipe recipe = fixtures::pngRecipe(s, s, fixtures::kPngGreyType, 16);
  const std::vector<Paint> paints = render(moon, s, s);
  for (size_t i = 0; i < paints.size(); ++i)
    recipe.samples[i] = static_cast<uint16_t>(std::lround(clamp01(paints[i].r) * 65535));
  recipe.level = 9;
  return {"png-grey16-64x64", "64x64 PNG, 16-bit grey",
          fixtures::buildIconFile({fixtures::pngEntry(fixtures::writePng(recipe), s, s)})};
}

Sample pngInterlaced() {
  return {"png-interlaced-64x64", "64x64 PNG (RGBA), interlaced (Adam7)",
          fixtures::buildIconFile({fixtures::pngEntry(rgbaPng(pinwheel, 64, true), 64, 64)})};
}

// What a current icon editor writes: the same picture at 16, 32 and 48 pixels in
// 32 bits and at 256 as a PNG, and no image of 2, 16 or 256 colours at all.
Sample modern() {
  std::vector<fixtures::IconEntry> entries;
  for (unsigned s : {16u, 32u, 48u}) entries.push_back(fixtures::entryFor(dib32(landscape, s)));
  entries.push_back(fixtures::pngEntry(rgbaPng(landscape, 256, false), 256, 256));
  return {"modern", "4 images: 16x16, 32x32 and 48x48 in 32 bits, 256x256 PNG; none of 2, 16 or 256 colours",
          fixtures::buildIconFile(entries)};
}

}  // namespace

// A favicon saved as a bare PNG under an icon's name: no icon header at all.
Sample pngFile() {
  return {"png-file-64x64", "a PNG file named .ico (64x64 RGBA, no icon directory)", rgbaPng(orb, 64, false)};
}

std::vector<Sample> trueColourSamples() {
  return {bitmap32(), bitmap24(), png256(), pngPalette(), pngGrey16(), pngInterlaced(), modern(), pngFile()};
}

}  // namespace vuzazo::icogen
