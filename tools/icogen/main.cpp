// icogen: writes the demo's sample icons, made with the project's own icon builders:
// black and white, 16 and 256 colours, several sizes up to 255 x 255 and one of
// 256 x 256, one file of several images for the chooser, icons whose colour table
// has no white entry or is shorter than its depth, and the true-colour samples
// (32- and 24-bit bitmaps, PNGs, a modern multi-size icon, a bare PNG file).
//
//   icogen OUTDIR                     writes OUTDIR\*.ico and prints one line per file
//   icogen --true-colour-set OUTDIR   writes the true-colour set (true_colour_set.h)
//                                     instead, one line per file with its colours
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tools/icogen/sample.h"
#include "tools/icogen/true_colour_samples.h"
#include "tools/icogen/true_colour_set.h"
#include "tests/kit/icon_builder.h"

namespace vuzazo::icogen {
namespace {

using fixtures::IconImage;
using fixtures::Rgbq;

Rgbq rgb(uint8_t r, uint8_t g, uint8_t b) { return {b, g, r, 0}; }

// The sixteen colours of the classic display palette; white is the last entry, so
// transparent pixels decode as white.
std::vector<Rgbq> palette16() {
  return {rgb(0, 0, 0),     rgb(128, 0, 0),     rgb(0, 128, 0),     rgb(128, 128, 0),  rgb(0, 0, 128), rgb(128, 0, 128),
          rgb(0, 128, 128), rgb(192, 192, 192), rgb(128, 128, 128), rgb(255, 0, 0),    rgb(0, 255, 0), rgb(255, 255, 0),
          rgb(0, 0, 255),   rgb(255, 0, 255),   rgb(0, 255, 255),   rgb(255, 255, 255)};
}

// A 6 x 6 x 6 colour cube (white at 215) and a ramp of 40 greys below white.
std::vector<Rgbq> palette256() {
  std::vector<Rgbq> p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back(rgb(static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g), static_cast<uint8_t>(51 * b)));
  for (int i = 0; i < 40; ++i) {
    const auto v = static_cast<uint8_t>(6 + 6 * i);
    p.push_back(rgb(v, v, v));
  }
  return p;
}

// An ellipse filling the image; distances are in pixels along the shorter axis.
struct Disc {
  double cx, cy, rx, ry, radius;
  Disc(unsigned w, unsigned h)
      : cx((w - 1) / 2.0), cy((h - 1) / 2.0), rx(w / 2.0 - 0.25), ry(h / 2.0 - 0.25), radius(std::min(rx, ry)) {}
  double distance(unsigned x, unsigned y) const { return radius * std::hypot((x - cx) / rx, (y - cy) / ry); }
  bool inside(unsigned x, unsigned y) const { return distance(x, y) <= radius; }
};

// The builder's image of that size and depth (a side of 256 kept in the bitmap
// header), cleared to entry 0 under an opaque mask, with the given table.
IconImage blank(unsigned w, unsigned h, uint8_t colorCount, std::vector<Rgbq> palette) {
  IconImage image = fixtures::makeImage(w, h, colorCount);
  image.palette = std::move(palette);
  image.pixels.assign(w * h, 0);
  return image;
}

// Rings of bright colours inside a black rim; outside the disc is transparent.
IconImage rings16(unsigned w, unsigned h) {
  IconImage image = blank(w, h, 16, palette16());
  const Disc disc(w, h);
  const uint8_t bands[] = {9, 11, 10, 14, 12, 13};
  const double rim = std::max(1.0, disc.radius / 12);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const double d = disc.distance(x, y);
      uint8_t& pixel = image.pixels[y * w + x];
      if (!disc.inside(x, y)) {
        image.mask[y * w + x] = 1;
      } else if (d > disc.radius - rim) {
        pixel = 0;
      } else {
        pixel = bands[static_cast<unsigned>(d / ((disc.radius - rim) / 6.0)) % 6];
      }
    }
  return image;
}

// A colour wheel: hue by angle, fading to white at the centre; transparent outside.
IconImage wheel256(unsigned w, unsigned h) {
  IconImage image = blank(w, h, 0, palette256());
  const Disc disc(w, h);
  const double pi = 3.14159265358979323846;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      if (!disc.inside(x, y)) {
        image.mask[y * w + x] = 1;
        continue;
      }
      const double s = std::min(1.0, disc.distance(x, y) / disc.radius);
      const double hue = (std::atan2(y - disc.cy, x - disc.cx) + pi) / (2 * pi) * 6;
      const int sector = static_cast<int>(hue) % 6;
      const double f = hue - std::floor(hue);
      double r = 0, g = 0, b = 0;
      switch (sector) {
        case 0:
          r = 1;
          g = f;
          break;
        case 1:
          r = 1 - f;
          g = 1;
          break;
        case 2:
          g = 1;
          b = f;
          break;
        case 3:
          g = 1 - f;
          b = 1;
          break;
        case 4:
          r = f;
          b = 1;
          break;
        default:
          r = 1;
          b = 1 - f;
          break;
      }
      auto level = [&](double c) { return static_cast<int>(std::lround((1 - s + s * c) * 5)); };
      image.pixels[y * w + x] = static_cast<uint8_t>(36 * level(r) + 6 * level(g) + level(b));
    }
  return image;
}

// The wheel as many editors store it: no white in the table (the cube's corner is
// a light grey), and every transparent pixel stored as entry 0, black. The module
// must still show the corners as white, not as a black box.
IconImage wheelWithoutWhite(unsigned w, unsigned h) {
  IconImage image = wheel256(w, h);
  image.palette[215] = rgb(230, 230, 230);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    if (image.mask[i]) image.pixels[i] = 0;
  return image;
}

// Sixteen rings using every one of its sixteen entries, none of them white: no
// entry is free to become white, so transparency takes the entry nearest to it.
IconImage ringsAllUsed(unsigned w, unsigned h) {
  std::vector<Rgbq> palette = palette16();
  palette[15] = rgb(240, 240, 208);
  IconImage image = blank(w, h, 16, palette);
  const Disc disc(w, h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      if (!disc.inside(x, y)) {
        image.mask[y * w + x] = 1;
        continue;
      }
      image.pixels[y * w + x] = static_cast<uint8_t>(std::min(15.0, disc.distance(x, y) / disc.radius * 16));
    }
  return image;
}

// Five stripes in a disc, in an 8-bit image whose header says its table holds five
// entries (biClrUsed 5): the pixels start right after those twenty bytes.
IconImage stripesShortTable(unsigned w, unsigned h) {
  IconImage image =
      blank(w, h, 0, {rgb(200, 16, 46), rgb(255, 160, 0), rgb(255, 220, 0), rgb(0, 140, 70), rgb(0, 70, 170)});
  image.biBitCount = 8;
  image.biClrUsed = 5;
  const Disc disc(w, h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      if (!disc.inside(x, y)) image.mask[y * w + x] = 1;
      image.pixels[y * w + x] = static_cast<uint8_t>(y * 5 / h);
    }
  return image;
}

// A checkerboard in a black ring; the corners are transparent (and so decode as
// white, colour 1).
IconImage checker2(unsigned w, unsigned h) {
  IconImage image = blank(w, h, 2, {rgb(0, 0, 0), rgb(255, 255, 255)});
  const Disc disc(w, h);
  const unsigned square = std::max(2u, std::min(w, h) / 8);
  const double rim = std::max(1.0, disc.radius / 10);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      uint8_t& pixel = image.pixels[y * w + x];
      if (!disc.inside(x, y)) {
        image.mask[y * w + x] = 1;
      } else if (disc.distance(x, y) > disc.radius - rim) {
        pixel = 0;
      } else {
        pixel = ((x / square + y / square) % 2) ? 1 : 0;
      }
    }
  return image;
}

Sample indexed(std::string name, std::string description, std::vector<IconImage> images) {
  return {std::move(name), std::move(description), fixtures::buildIcon(images)};
}

std::string size(unsigned w, unsigned h) { return std::to_string(w) + "x" + std::to_string(h); }

std::vector<Sample> samples() {
  std::vector<Sample> list;
  for (unsigned s : {32u, 64u})
    list.push_back(indexed("bw-" + size(s, s), size(s, s) + ", black and white (1 bit)", {checker2(s, s)}));
  for (auto wh : {std::pair<unsigned, unsigned>{16, 16}, {32, 32}, {48, 48}, {40, 24}, {255, 255}})
    list.push_back(indexed("c16-" + size(wh.first, wh.second), size(wh.first, wh.second) + ", 16 colours (4 bits)",
                           {rings16(wh.first, wh.second)}));
  for (unsigned s : {32u, 64u, 255u})
    list.push_back(indexed("c256-" + size(s, s), size(s, s) + ", 256 colours (8 bits)", {wheel256(s, s)}));
  list.push_back(indexed(
      "several",
      "5 images: 16x16 in 16 colours, 24x24 black and white, 32x32 in 16 colours, 48x48 and 64x64 in 256 colours",
      {rings16(16, 16), checker2(24, 24), rings16(32, 32), wheel256(48, 48), wheel256(64, 64)}));
  list.push_back(indexed("nowhite256-48x48", "48x48, 256 colours, no white entry, transparent pixels stored as black",
                         {wheelWithoutWhite(48, 48)}));
  list.push_back(
      indexed("c16-allused-32x32", "32x32, 16 colours all used, no white entry, with a mask", {ringsAllUsed(32, 32)}));
  list.push_back(indexed("short-table-32x32", "32x32, 8 bits with a colour table of 5 entries (biClrUsed 5)",
                         {stripesShortTable(32, 32)}));
  list.push_back(indexed("c256-256x256", "256x256, 256 colours (directory size 0)", {wheel256(256, 256)}));
  for (Sample& sample : trueColourSamples()) list.push_back(std::move(sample));
  return list;
}

}  // namespace
}  // namespace vuzazo::icogen

namespace {

int writeSamples(std::string folder, const std::vector<vuzazo::icogen::Sample>& list) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  for (const vuzazo::icogen::Sample& sample : list) {
    const std::vector<uint8_t>& bytes = sample.bytes;
    const std::string path = folder + sample.name + ".ico";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "icogen: cannot write %s\n", path.c_str());
      return 2;
    }
    std::printf("%s.ico: %s\n", sample.name.c_str(), sample.description.c_str());
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc == 3 && std::string(argv[1]) == "--true-colour-set" && argv[2][0] != '-')
    return writeSamples(argv[2], vuzazo::icogen::trueColourSet());
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: icogen OUTDIR\n       icogen --true-colour-set OUTDIR\n"
                 "Writes the sample icons (or the 256x256 true-colour set) into OUTDIR (which must exist).\n");
    return 2;
  }
  return writeSamples(argv[1], vuzazo::icogen::samples());
}
