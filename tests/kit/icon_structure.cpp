#include "tests/kit/icon_structure.h"

#include <zlib.h>

#include <algorithm>

#include "tests/kit/icon_builder.h"
#include "tests/kit/png_samples.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_icons.h"

namespace fixtures {
namespace {

// splitmix64, seeded apart from the plain mutator's streams.
class Stream {
 public:
  explicit Stream(uint64_t seed) : state_(seed * 0xA24BAED4963EE407ull ^ 0x5851F42D4C957F2Dull) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint64_t n) { return n ? static_cast<uint32_t>(next() % n) : 0; }
  template <typename T, size_t N>
  T pick(const T (&values)[N]) {
    return values[below(N)];
  }

 private:
  uint64_t state_;
};

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
  return v;
}
void putLe(std::vector<uint8_t>& b, size_t at, int n, uint32_t v) {
  for (int i = 0; i < n; ++i)
    if (at + i < b.size()) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void appendBe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

bool isPng(const std::vector<uint8_t>& b, size_t at) {
  return at + 8 <= b.size() && std::equal(kSignature, kSignature + 8, b.begin() + at);
}

std::string hex(uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "0x";
  for (int i = 28; i >= 0; i -= 4) s += digits[(v >> i) & 15];
  return s;
}

void parseChunks(const std::vector<uint8_t>& b, ImagePlace& image) {
  size_t at = image.offset + 8;
  while (at + 12 <= image.end) {
    const uint32_t length = be32(&b[at]);
    if (length > image.end - at - 12) break;
    image.chunks.push_back({at, length, std::string(b.begin() + at + 4, b.begin() + at + 8)});
    at += 12 + size_t(length);
  }
}

// A PNG as chunks to edit. Chunks left alone keep their stored CRC, so the bytes
// not aimed at stay as the input had them.
struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
  uint32_t crc = 0;
  bool touched = false;
  bool lengthSet = false;  // a length field other than the data's
  uint32_t length = 0;
};

std::vector<Chunk> readChunks(const std::vector<uint8_t>& b, const ImagePlace& image) {
  std::vector<Chunk> chunks;
  for (const PngChunkPlace& c : image.chunks) {
    Chunk k;
    k.type = c.type;
    k.data.assign(b.begin() + c.at + 8, b.begin() + c.at + 8 + c.length);
    k.crc = be32(&b[c.at + 8 + c.length]);
    chunks.push_back(k);
  }
  return chunks;
}

uint32_t crcOf(const Chunk& c) {
  std::vector<uint8_t> typed(c.type.begin(), c.type.end());
  typed.insert(typed.end(), c.data.begin(), c.data.end());
  return uint32_t(crc32(0, typed.data(), uInt(typed.size())));
}

std::vector<uint8_t> writeChunks(const std::vector<Chunk>& chunks) {
  std::vector<uint8_t> out(kSignature, kSignature + 8);
  for (const Chunk& c : chunks) {
    appendBe32(out, c.lengthSet ? c.length : uint32_t(c.data.size()));
    out.insert(out.end(), c.type.begin(), c.type.end());
    out.insert(out.end(), c.data.begin(), c.data.end());
    appendBe32(out, c.touched ? crcOf(c) : c.crc);
  }
  return out;
}

// The block [from, to) of the file replaced by `block`; the entry's
// dwBytesInRes and the offsets of the blocks after it follow the change of size.
void replaceBlock(std::vector<uint8_t>& b, const IconLayout& layout, const ImagePlace& image, size_t to,
                  const std::vector<uint8_t>& block) {
  const size_t from = image.offset;
  const int64_t delta = int64_t(block.size()) - int64_t(to - from);
  b.erase(b.begin() + from, b.begin() + to);
  b.insert(b.begin() + from, block.begin(), block.end());
  if (layout.barePng || delta == 0) return;
  for (uint32_t e = 0; e < layout.entries; ++e) {
    const size_t at = 6 + 16 * size_t(e);
    const uint32_t offset = le(b, at + 12, 4);
    if (e == image.entry)
      putLe(b, at + 8, 4, uint32_t(int64_t(le(b, at + 8, 4)) + delta));
    else if (offset > from)
      putLe(b, at + 12, 4, uint32_t(int64_t(offset) + delta));
  }
}

// Where each scanline's filter byte lies in the inflated image data, pass by pass.
std::vector<size_t> scanlineStarts(const std::vector<Chunk>& chunks) {
  std::vector<size_t> starts;
  if (chunks.empty() || chunks[0].type != "IHDR" || chunks[0].data.size() < 13) return starts;
  const uint8_t* h = chunks[0].data.data();
  const uint64_t width = be32(h), height = be32(h + 4);
  const uint32_t spp = pngSamplesPerPixel(h[9]);
  const uint32_t bits = spp * h[8];
  if (!bits || width > 65536 || height > 65536) return starts;
  struct Pass {
    uint32_t x0, y0, dx, dy;
  };
  const Pass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const Pass whole[1] = {{0, 0, 1, 1}};
  const bool interlaced = h[12] == 1;
  size_t at = 0;
  for (int p = 0; p < (interlaced ? 7 : 1); ++p) {
    const Pass& s = interlaced ? adam7[p] : whole[0];
    const uint64_t w = width > s.x0 ? (width - s.x0 + s.dx - 1) / s.dx : 0;
    const uint64_t rows = height > s.y0 ? (height - s.y0 + s.dy - 1) / s.dy : 0;
    if (!w) continue;
    const size_t stride = 1 + size_t((w * bits + 7) / 8);
    for (uint64_t y = 0; y < rows && starts.size() < (1u << 20); ++y, at += stride) starts.push_back(at);
  }
  starts.push_back(at);  // the end the rows fill
  return starts;
}

std::vector<uint8_t> bytesOf(Stream& r, size_t n) {
  std::vector<uint8_t> v(n);
  for (uint8_t& x : v) x = uint8_t(r.next());
  return v;
}

class Mutation {
 public:
  Mutation(std::vector<uint8_t>& bytes, Stream& r, std::string& recipe) : b_(bytes), r_(r), recipe_(recipe) {}

  bool once() {
    const IconLayout layout = parseIconLayout(b_);
    std::vector<const ImagePlace*> pngs, bitmaps;
    for (const ImagePlace& i : layout.images) (i.png ? pngs : bitmaps).push_back(&i);
    // PNG images get most of the share: their bytes are the ones plain edits spoil.
    const uint32_t roll = r_.below(10);
    if (!pngs.empty() && roll < 6) return png(layout, *pngs[r_.below(pngs.size())]);
    if (!bitmaps.empty() && roll < 8) return bitmap(*bitmaps[r_.below(bitmaps.size())]);
    if (!layout.barePng && b_.size() >= 6) return directory(layout);
    if (!pngs.empty()) return png(layout, *pngs[r_.below(pngs.size())]);
    return false;
  }

 private:
  void note(const std::string& what) {
    if (!recipe_.empty()) recipe_ += "; ";
    recipe_ += what;
  }

  // The sizes that matter to a reader: none, one, a byte's and a directory's
  // limits, the work memory's, a sign bit, and next to the value as it is.
  uint32_t size(uint32_t now) {
    const uint32_t v[] = {0,           1,     255,   256,     1024,    1025,    0x80000000u, 0x7FFFFFFFu,
                          0xFFFFFFFFu, 65535, 65536, now + 1, now - 1, now * 2, now * 2 + 1, 0u - now};
    return r_.pick(v);
  }

  bool directory(const IconLayout& layout) {
    const uint32_t n = layout.entries;
    const uint32_t size32 = uint32_t(b_.size());
    if (!n || r_.below(5) == 0) {
      const uint32_t counts[] = {0, 1, n - 1, n + 1, n + 2, 255, 256, 0xFFFF};
      const bool type = r_.below(3) == 0;
      const uint32_t v = type ? r_.pick({0u, 1u, 2u, 3u, 0xFFFFu}) : r_.pick(counts) & 0xFFFF;
      putLe(b_, type ? 2 : 4, 2, v);
      note(std::string(type ? "idType " : "idCount ") + std::to_string(v));
      return true;
    }
    const uint32_t e = r_.below(n);
    const size_t at = 6 + 16 * size_t(e);
    const uint32_t offset = le(b_, at + 12, 4), bytes = le(b_, at + 8, 4);
    const uint32_t other = le(b_, 6 + 16 * size_t(r_.below(n)) + 12, 4);
    uint32_t v = 0;
    const char* name = "";
    int width = 1;
    size_t field = 0;
    switch (r_.below(8)) {
      case 0:
      case 1: {
        const uint32_t sides[] = {0, 1, 2, 16, 32, 48, 64, 128, 255, r_.below(256)};
        field = r_.below(2);
        name = field ? "bHeight" : "bWidth";
        v = r_.pick(sides);
        break;
      }
      case 2: {
        const uint32_t counts[] = {0, 1, 2, 3, 8, 15, 16, 17, 255};
        field = 2, name = "bColorCount", v = r_.pick(counts);
        break;
      }
      case 3:
        field = 3, name = "bReserved", v = r_.pick({0u, 1u, 255u});
        break;
      case 4: {
        const uint32_t planes[] = {0, 1, 2, 4, 0xFFFF};
        field = 4, width = 2, name = "wPlanes", v = r_.pick(planes);
        break;
      }
      case 5: {
        const uint32_t bits[] = {0, 1, 2, 4, 8, 16, 24, 32, 33, 0xFFFF};
        field = 6, width = 2, name = "wBitCount", v = r_.pick(bits);
        break;
      }
      case 6: {
        const uint32_t lengths[] = {0,         1,         39,          40,          41,          size32 - offset,
                                    bytes + 1, bytes - 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, size(bytes)};
        field = 8, width = 4, name = "dwBytesInRes", v = r_.pick(lengths);
        break;
      }
      default: {
        const uint32_t offsets[] = {0,           6,
                                    6 + 16 * n,  6 + 16 * n - 1,
                                    other,       size32 - 1,
                                    size32,      size32 + 1,
                                    offset + 1,  offset - 1,
                                    0x80000000u, 0xFFFFFFFFu,
                                    offset + 8,  r_.below(uint64_t(size32) + 1)};
        field = 12, width = 4, name = "dwImageOffset", v = r_.pick(offsets);
        break;
      }
    }
    if (width < 4) v &= (1u << (8 * width)) - 1;
    putLe(b_, at + field, width, v);
    note(std::string(name) + " of entry " + std::to_string(e) + " " + hex(v));
    return true;
  }

  bool bitmap(const ImagePlace& image) {
    const size_t at = image.offset;
    if (at + 40 > b_.size()) return false;
    const uint32_t bits = le(b_, at + 14, 2), clrUsed = le(b_, at + 32, 4);
    const uint32_t table = clrUsed ? clrUsed : bits <= 8 ? 1u << bits : 0;
    const uint32_t height = le(b_, at + 8, 4);
    uint32_t v = 0;
    const char* name = "";
    int width = 4;
    size_t field = 0;
    switch (r_.below(9)) {
      case 0: {
        const uint32_t sizes[] = {0, 1, 12, 39, 40, 41, 52, 56, 64, 108, 124, 125, 0xFFFFFFFFu};
        name = "biSize", v = r_.pick(sizes);
        break;
      }
      case 1:
        field = 4, name = "biWidth", v = size(le(b_, at + 4, 4));
        break;
      case 2: {
        // The colour bitmap and the mask: twice the icon's height, or not.
        const uint32_t heights[] = {height / 2, height + 1, height - 1, 0u - height, 0u - height / 2};
        field = 8, name = "biHeight", v = r_.below(2) ? r_.pick(heights) : size(height);
        break;
      }
      case 3:
        field = 12, width = 2, name = "biPlanes", v = r_.pick({0u, 1u, 2u, 0xFFFFu});
        break;
      case 4: {
        const uint32_t counts[] = {0, 1, 2, 3, 4, 5, 8, 15, 16, 24, 32, 48, 64, 0xFFFF};
        field = 14, width = 2, name = "biBitCount", v = r_.pick(counts);
        break;
      }
      case 5: {
        // Every compression there is, and past them.
        const uint32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 0x80000000u, 0xFFFFFFFFu, uint32_t(r_.next())};
        field = 16, name = "biCompression", v = r_.pick(kinds);
        break;
      }
      case 6:
        field = 20, name = "biSizeImage", v = size(le(b_, at + 20, 4));
        break;
      case 7: {
        // At and around every table length, and the one this block has.
        const uint32_t counts[] = {0,   1,     2,     3,         15,        16,          17,          255,        256,
                                   257, 65536, table, table - 1, table + 1, 0x40000000u, 0x80000000u, 0xFFFFFFFFu};
        field = 32, name = "biClrUsed", v = r_.pick(counts);
        break;
      }
      default: {
        const uint32_t counts[] = {0, 1, 2, 16, 256, 257, table, table + 1, 0xFFFFFFFFu};
        field = 36, name = "biClrImportant", v = r_.pick(counts);
        break;
      }
    }
    putLe(b_, at + field, width, v);
    note(std::string(name) + " of image " + std::to_string(image.entry) + " " + hex(v));
    return true;
  }

  bool png(const IconLayout& layout, const ImagePlace& image) {
    std::vector<Chunk> chunks = readChunks(b_, image);
    const size_t to =
        image.chunks.empty() ? image.offset + 8 : image.chunks.back().at + 12 + image.chunks.back().length;
    const std::string where = " of image " + std::to_string(image.entry);
    auto chunkAt = [&](const std::string& type) -> int {
      for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == type) return int(i);
      return -1;
    };
    const int ihdr = chunkAt("IHDR");
    const bool hasIdat = chunkAt("IDAT") >= 0;
    uint32_t roll = r_.below(10);
    if (roll < 4 && !hasIdat) roll = 4;
    if (roll >= 4 && roll < 6 && ihdr < 0) roll = 6;
    if (roll >= 6 && chunks.empty()) return false;
    if (roll < 4) {
      if (!idat(chunks, where)) return false;
    } else if (roll < 6) {
      header(chunks[size_t(ihdr)], where);
    } else {
      order(chunks, where);
    }
    replaceBlock(b_, layout, image, to, writeChunks(chunks));
    return true;
  }

  void header(Chunk& c, const std::string& where) {
    c.touched = true;
    if (c.data.size() < 13 || r_.below(12) == 0) {
      const size_t n = r_.pick({size_t(0), size_t(12), size_t(14), size_t(26)});
      c.data.resize(n, uint8_t(r_.next()));
      note("IHDR data " + std::to_string(n) + " bytes" + where);
      return;
    }
    std::vector<uint8_t>& d = c.data;
    switch (r_.below(6)) {
      case 0:
      case 1: {
        const size_t at = r_.below(2) ? 4 : 0;
        const uint32_t v = size(be32(&d[at]));
        for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (24 - 8 * i));
        note(std::string(at ? "IHDR height " : "IHDR width ") + hex(v) + where);
        break;
      }
      case 2: {
        const uint8_t depths[] = {0, 1, 2, 3, 4, 5, 8, 12, 16, 32, 255};
        d[8] = r_.pick(depths);
        note("IHDR depth " + std::to_string(d[8]) + where);
        break;
      }
      case 3: {
        const uint8_t types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 255};
        d[9] = r_.pick(types);
        note("IHDR colour type " + std::to_string(d[9]) + where);
        break;
      }
      case 4:
        d[12] = r_.pick({uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(255)});
        note("IHDR interlace " + std::to_string(d[12]) + where);
        break;
      default: {
        const size_t at = r_.below(2) ? 11 : 10;
        d[at] = r_.pick({uint8_t(0), uint8_t(1), uint8_t(255)});
        note(std::string(at == 10 ? "IHDR compression " : "IHDR filter ") + std::to_string(d[at]) + where);
        break;
      }
    }
  }

  // Chunks taken out, doubled, moved, added, their lengths or CRCs wrong.
  void order(std::vector<Chunk>& chunks, const std::string& where) {
    const size_t i = r_.below(chunks.size());
    const size_t j = r_.below(chunks.size() + 1);
    const std::string name = chunks[i].type;
    switch (r_.below(7)) {
      case 0:
        chunks.erase(chunks.begin() + i);
        note("chunk " + std::to_string(i) + " " + name + " dropped" + where);
        break;
      case 1: {
        const Chunk copy = chunks[i];
        chunks.insert(chunks.begin() + (r_.below(2) ? i + 1 : j), copy);
        note("chunk " + std::to_string(i) + " " + name + " doubled" + where);
        break;
      }
      case 2: {
        const Chunk moved = chunks[i];
        chunks.erase(chunks.begin() + i);
        const size_t to = std::min(j, chunks.size());
        chunks.insert(chunks.begin() + to, moved);
        note("chunk " + std::to_string(i) + " " + name + " moved to " + std::to_string(to) + where);
        break;
      }
      case 3:
      case 4: {
        Chunk c;
        c.touched = true;
        const uint32_t counts[] = {0, 1, 2, 3, 16, 255, 256, 257};
        const uint32_t n = r_.pick(counts);
        switch (r_.below(6)) {
          case 0:
            c.type = "PLTE", c.data = bytesOf(r_, 3 * size_t(n));
            break;
          case 1:
            c.type = "tRNS", c.data = bytesOf(r_, n);
            break;
          case 2:
            c.type = "IEND";
            break;
          case 3:
            c.type = "IDAT", c.data = bytesOf(r_, n % 8);
            break;
          case 4:
            c.type = "vuZa", c.data = bytesOf(r_, n);
            break;  // ancillary, unknown
          default:
            c.type = "VUZA", c.data = bytesOf(r_, n % 8);
            break;  // critical, unknown
        }
        chunks.insert(chunks.begin() + j, c);
        note(c.type + " of " + std::to_string(c.data.size()) + " bytes added at " + std::to_string(j) + where);
        break;
      }
      case 5: {
        const uint32_t n = uint32_t(chunks[i].data.size());
        const uint32_t lengths[] = {0, n - 1, n + 1, n + 12, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
        chunks[i].lengthSet = true;
        chunks[i].length = r_.pick(lengths);
        note("chunk " + std::to_string(i) + " " + name + " length " + hex(chunks[i].length) + where);
        break;
      }
      default:
        chunks[i].crc = crcOf(chunks[i]) ^ (1u << r_.below(32));
        chunks[i].touched = false;
        note("chunk " + std::to_string(i) + " " + name + " CRC wrong" + where);
        break;
    }
  }

  // The image data inflated, its scanlines changed, deflated again into one or
  // more IDAT chunks where the first one stood.
  bool idat(std::vector<Chunk>& chunks, const std::string& where) {
    std::vector<uint8_t> stream;
    size_t first = chunks.size();
    for (size_t i = 0; i < chunks.size(); ++i)
      if (chunks[i].type == "IDAT") {
        if (first == chunks.size()) first = i;
        stream.insert(stream.end(), chunks[i].data.begin(), chunks[i].data.end());
      }
    std::vector<uint8_t> raw;
    const bool whole = inflateZlib(stream, &raw);
    std::vector<size_t> rows = scanlineStarts(chunks);
    if (rows.size() < 2) rows = {0, raw.size()};
    const size_t n = rows.size() - 1;
    if (!whole) {
      // A stream that does not inflate is cut or padded as it is.
      stream.resize(r_.below(stream.size() + 1));
      note("IDAT stream cut to " + std::to_string(stream.size()) + where);
    } else {
      switch (r_.below(6)) {
        case 0:
        case 1: {
          const size_t row = r_.below(n);
          const uint8_t filters[] = {0, 1, 2, 3, 4, 5, 128, 255};
          const uint8_t v = r_.pick(filters);
          if (rows[row] < raw.size()) raw[rows[row]] = v;
          note("filter of scanline " + std::to_string(row) + " " + std::to_string(v) + where);
          break;
        }
        case 2:
        case 3: {
          if (raw.empty()) return false;
          const size_t pos = r_.below(raw.size());
          const uint8_t v = r_.pick({uint8_t(0), uint8_t(1), uint8_t(0x7F), uint8_t(0x80), uint8_t(255),
                                     uint8_t(r_.next()), uint8_t(raw[pos] ^ (1u << r_.below(8)))});
          raw[pos] = v;
          note("inflated byte " + std::to_string(pos) + " " + std::to_string(v) + where);
          break;
        }
        case 4: {
          const size_t row = r_.below(n + 1);
          const size_t ends[] = {rows[row], rows[row] + 1, rows[row] ? rows[row] - 1 : 0,
                                 raw.size() ? raw.size() - 1 : 0, 0};
          const size_t len = std::min(r_.pick(ends), raw.size());
          raw.resize(len);
          note("inflated data cut to " + std::to_string(len) + where);
          break;
        }
        default: {
          const size_t stride = n ? rows[1] - rows[0] : 1;
          const size_t more[] = {1, stride, stride + 1, 7 * stride, size_t(r_.below(4096))};
          const size_t add = r_.pick(more);
          const std::vector<uint8_t> extra = bytesOf(r_, add);
          raw.insert(raw.end(), extra.begin(), extra.end());
          note("inflated data " + std::to_string(add) + " bytes longer" + where);
          break;
        }
      }
      stream = zlibCompress(raw, r_.pick({0, 1, 6, 9}));
    }
    std::vector<Chunk> kept;
    for (size_t i = 0; i < chunks.size(); ++i) {
      if (chunks[i].type != "IDAT") kept.push_back(chunks[i]);
      if (i != first) continue;
      // One chunk, or pieces of any size (an empty IDAT among them).
      const size_t piece = r_.below(3) ? stream.size() + 1 : 1 + r_.below(stream.size() + 1);
      size_t at = 0;
      do {
        Chunk c;
        c.type = "IDAT";
        c.touched = true;
        const size_t take = std::min(piece, stream.size() - at);
        c.data.assign(stream.begin() + at, stream.begin() + at + take);
        at += take;
        kept.push_back(c);
      } while (at < stream.size());
    }
    chunks.swap(kept);
    return true;
  }

  std::vector<uint8_t>& b_;
  Stream& r_;
  std::string& recipe_;
};

}  // namespace

bool inflateZlib(const std::vector<uint8_t>& stream, std::vector<uint8_t>* out) {
  out->clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = uInt(stream.size());
  uint8_t buffer[16384];
  int status = Z_OK;
  // A limit past any image the kit builds, so that a bomb stays small.
  while (status == Z_OK && out->size() < (size_t(64) << 20)) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out->insert(out->end(), buffer, buffer + (sizeof buffer - z.avail_out));
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) out->clear();
  return status == Z_STREAM_END;
}

IconLayout parseIconLayout(const std::vector<uint8_t>& b) {
  IconLayout layout;
  if (isPng(b, 0)) {
    layout.barePng = true;
    ImagePlace image;
    image.png = true;
    image.end = b.size();
    parseChunks(b, image);
    layout.images.push_back(image);
    return layout;
  }
  if (b.size() < 6) return layout;
  layout.entries = std::min<uint32_t>(le(b, 4, 2), uint32_t((b.size() - 6) / 16));
  for (uint32_t e = 0; e < layout.entries; ++e) {
    const size_t at = 6 + 16 * size_t(e);
    const uint32_t offset = le(b, at + 12, 4), bytes = le(b, at + 8, 4);
    if (offset >= b.size()) continue;
    ImagePlace image;
    image.entry = e;
    image.offset = offset;
    image.end = bytes <= b.size() - offset ? offset + bytes : b.size();
    image.png = isPng(b, offset);
    if (image.png) parseChunks(b, image);
    layout.images.push_back(image);
  }
  return layout;
}

MutatedIcon mutateStructure(const std::vector<uint8_t>& input, uint64_t seed) {
  Stream r(seed);
  MutatedIcon out{input, {}};
  const uint32_t rounds = r.below(4) ? 1 : 2;
  for (uint32_t i = 0; i < rounds; ++i) {
    Mutation m(out.bytes, r, out.recipe);
    if (!m.once()) break;
  }
  return out;
}

MutatedIcon mutateIconStructured(const std::vector<uint8_t>& base, uint64_t seed, uint64_t index) {
  const uint64_t mixed = seed ^ (index * 0xD6E8FEB86659FD93ull);
  if (mixed % 5 != 0) {
    MutatedIcon m = mutateStructure(base, mixed);
    if (!m.recipe.empty()) return m;
  }
  return mutateIcon(base, seed, index);
}

std::vector<std::vector<uint8_t>> structureBaseFiles() {
  std::vector<std::vector<uint8_t>> files;
  auto pngOf = [](const PngFormat& f, uint32_t w, uint32_t h, bool interlaced, uint32_t seed) {
    PngRecipe r = pngRecipe(w, h, f.type, f.depth);
    const uint32_t entries = f.type == kPngPaletteType ? (1u << f.depth) - (seed & 1) : 256;
    fillPngSamples(r, seed, entries);
    if (f.type == kPngPaletteType) {
      r.palette = pngTestPalette(entries);
      if (seed & 1) {
        r.transparency = {0, 128, 255};
        r.transparency.resize(std::min<size_t>(3, entries));
      }
    }
    r.interlaced = interlaced;
    if (seed % 3 == 0) r.idatPiece = 61;
    return writePng(r);
  };
  uint32_t seed = 1;
  for (const PngFormat& f : kPngFormats) {
    const uint32_t side = 9 + seed % 20;
    files.push_back(buildIconFile({pngEntry(pngOf(f, side, side - 2, false, seed), side, side - 2)}));
    ++seed;
    files.push_back(buildIconFile({pngEntry(pngOf(f, side + 3, side, true, seed), side + 3, side)}));
    ++seed;
  }
  files.push_back(buildIconFile({pngIconEntry(256)}));
  files.push_back(buildIconFile({softAlphaEntry(256)}));
  files.push_back(multiSizeIcon());
  files.push_back(buildIconFile({entryFor(masked(makeImage(16, 16, 2), 3)), entryFor(makeImage(24, 24, 16)),
                                 entryFor(masked(makeImage(32, 32, 0), 4, 9)), softAlphaEntry(20), maskedRgb24Entry(22),
                                 pngIconEntry(30, 3), pngEntry(pngOf(kPngFormats[9], 40, 40, true, 4), 40, 40),
                                 entryFor(makeImage(48, 48, 16)), pngIconEntry(64, 5)}));
  files.push_back(pngOf(kPngFormats[13], 24, 24, false, 7));  // a bare PNG named as an icon
  return files;
}

}  // namespace fixtures
