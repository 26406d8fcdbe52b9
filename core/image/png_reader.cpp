// The PNG reader's chunk walk and inflate; the layout of the inflated data, the
// filters and the expansion to RGBA live in png_layout, png_unfilter, png_expand.
#include "core/image/png_reader.h"

#include <zlib.h>

#include <cstring>

#include "core/common/checked.h"
#include "core/image/crc32.h"
#include "core/image/png_expand.h"
#include "core/image/png_layout.h"
#include "core/image/png_unfilter.h"
#include "core/image/png_zlib_arena.h"

namespace vuzazo {

namespace {

constexpr uint8_t kSignature[kPngSignatureSize] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint32_t kMaxChunkLength = 0x7fffffff;
constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint32_t kCrcBytes = 4;
constexpr uint32_t kIhdrLength = 13;
constexpr uint32_t kMaxPaletteEntries = 256;
constexpr uint32_t kMaxPaletteLength = kMaxPaletteEntries * 3;

inline uint32_t loadU32be(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline uint16_t loadU16be(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

struct ChunkHeader {
  uint32_t length = 0;
  uint8_t type[4] = {};
  bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
  // Bit 5 of the first letter clear: a decoder that does not know it must stop.
  bool critical() const { return (type[0] & 0x20) == 0; }
};

// The source with the position kept here, so that a skip is a seek to a
// computed offset and every read says whether all of it came.
class ChunkStream {
 public:
  explicit ChunkStream(ByteSource& source) : source_(source) {}

  bool begin(uint32_t offset) {
    position_ = offset;
    return source_.seek(offset);
  }
  // Reads up to count bytes; how many came.
  uint32_t readSome(uint8_t* buffer, uint32_t count) {
    uint32_t got = source_.read(buffer, count);
    if (got > count) got = count;
    uint32_t next = 0;
    if (!checkedAdd(position_, got, &next)) return 0;
    position_ = next;
    return got;
  }
  ImageStatus read(uint8_t* buffer, uint32_t count) {
    return readSome(buffer, count) == count ? ImageStatus::Ok : ImageStatus::Truncated;
  }
  // Past count bytes without reading them: a file too short for them shows when
  // the next read comes up short.
  ImageStatus skip(uint32_t count) {
    uint32_t next = 0;
    if (!checkedAdd(position_, count, &next) || !source_.seek(next)) return ImageStatus::Truncated;
    position_ = next;
    return ImageStatus::Ok;
  }

 private:
  ByteSource& source_;
  uint32_t position_ = 0;
};

bool chunkTypeWellFormed(const uint8_t* type) {
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = type[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

ImageStatus readChunkHeader(ChunkStream& in, ChunkHeader* chunk) {
  uint8_t bytes[kChunkHeaderBytes];
  const ImageStatus status = in.read(bytes, kChunkHeaderBytes);
  if (status != ImageStatus::Ok) return status;
  chunk->length = loadU32be(bytes);
  std::memcpy(chunk->type, bytes + 4, 4);
  if (chunk->length > kMaxChunkLength || !chunkTypeWellFormed(chunk->type)) return ImageStatus::Corrupt;
  return ImageStatus::Ok;
}

uint32_t chunkCrc(const ChunkHeader& chunk, const uint8_t* data, uint32_t length) {
  const uint32_t crc = crc32Update(0, chunk.type, 4);
  return crc32Update(crc, data, length);
}

// Reads the CRC that ends a chunk; Corrupt when it is not crc.
ImageStatus checkCrc(ChunkStream& in, uint32_t crc) {
  uint8_t bytes[kCrcBytes];
  const ImageStatus status = in.read(bytes, kCrcBytes);
  if (status != ImageStatus::Ok) return status;
  return loadU32be(bytes) == crc ? ImageStatus::Ok : ImageStatus::Corrupt;
}

// A chunk small enough for a buffer on the stack: its data and its CRC.
ImageStatus readSmallChunk(ChunkStream& in, const ChunkHeader& chunk, uint8_t* data) {
  const ImageStatus status = in.read(data, chunk.length);
  if (status != ImageStatus::Ok) return status;
  return checkCrc(in, chunkCrc(chunk, data, chunk.length));
}

ImageStatus checkHeaderFields(const PngHeader& header, uint8_t compression, uint8_t filter) {
  if (header.width == 0 || header.height == 0 || header.width > kMaxChunkLength || header.height > kMaxChunkLength)
    return ImageStatus::Corrupt;
  if (header.width > kMaxTrueColourSide || header.height > kMaxTrueColourSide) return ImageStatus::TooLarge;
  if (!pngDepthAllowed(header.colourType, header.bitDepth)) return ImageStatus::Corrupt;
  // Methods other than 0 would be later versions of the format.
  if (compression != 0 || filter != 0 || header.interlace > 1) return ImageStatus::Unsupported;
  return ImageStatus::Ok;
}

ImageStatus readSignatureAndHeader(ChunkStream& in, PngHeader* header) {
  uint8_t signature[kPngSignatureSize];
  const uint32_t got = in.readSome(signature, kPngSignatureSize);
  if (std::memcmp(signature, kSignature, got) != 0) return ImageStatus::Corrupt;
  if (got < kPngSignatureSize) return ImageStatus::Truncated;

  ChunkHeader chunk;
  ImageStatus status = readChunkHeader(in, &chunk);
  if (status != ImageStatus::Ok) return status;
  if (!chunk.is("IHDR") || chunk.length != kIhdrLength) return ImageStatus::Corrupt;
  uint8_t data[kIhdrLength];
  status = readSmallChunk(in, chunk, data);
  if (status != ImageStatus::Ok) return status;

  header->width = loadU32be(data);
  header->height = loadU32be(data + 4);
  header->bitDepth = data[8];
  header->colourType = data[9];
  header->interlace = data[12];
  return checkHeaderFields(*header, data[10], data[11]);
}

bool sameHeader(const PngHeader& a, const PngHeader& b) {
  return a.width == b.width && a.height == b.height && a.bitDepth == b.bitDepth && a.colourType == b.colourType &&
         a.interlace == b.interlace;
}

bool workFor(const PngLayout& layout, uint32_t* workBytes) {
  if (layout.inflatedBytes > UINT32_MAX) return false;
  uint32_t total = 0;
  return checkedAdd(static_cast<uint32_t>(layout.inflatedBytes), kPngInputBufferBytes, &total) &&
         checkedAdd(total, kPngZlibArenaBytes, workBytes);
}

class PngDecoder {
 public:
  PngDecoder(ChunkStream& in, const PngHeader& header, const PngLayout& layout, uint8_t* work)
      : in_(in), header_(header), layout_(layout), inflated_(work), input_(work + layout.inflatedBytes) {
    arena_.base = input_ + kPngInputBufferBytes;
    arena_.size = kPngZlibArenaBytes;
    for (uint32_t i = 0; i < kMaxPaletteEntries; ++i) {
      uint8_t* entry = colours_.palette + i * kRgbaSize;
      entry[0] = entry[1] = entry[2] = 0;
      entry[3] = 255;
    }
  }

  // The chunks after IHDR up to the first IDAT, then the image data.
  ImageStatus readChunks() {
    for (;;) {
      ChunkHeader chunk;
      ImageStatus status = readChunkHeader(in_, &chunk);
      if (status != ImageStatus::Ok) return status;
      if (chunk.is("IDAT")) {
        if (header_.colourType == kPngPalette && paletteEntries_ == 0) return ImageStatus::Corrupt;
        return inflateImageData(chunk);
      }
      if (chunk.is("PLTE")) {
        status = readPalette(chunk);
      } else if (chunk.is("IHDR") || chunk.is("IEND")) {
        return ImageStatus::Corrupt;  // a second header, or the end with no image data
      } else if (chunk.critical()) {
        return ImageStatus::Unsupported;
      } else if (chunk.is("tRNS")) {
        status = readTransparency(chunk);
      } else {
        status = in_.skip(chunk.length + kCrcBytes);  // length <= 2^31 - 1: no wrap
      }
      if (status != ImageStatus::Ok) return status;
    }
  }

  ImageStatus writePicture(PictureView picture) {
    const size_t pixelStep = kRgbaSize;
    const size_t rowStep = static_cast<size_t>(picture.width) * kRgbaSize;
    for (uint32_t p = 0; p < layout_.passCount; ++p) {
      const PngPass& pass = layout_.passes[p];
      if (pass.bytes == 0) continue;
      uint8_t* scanlines = inflated_ + pass.offset;
      if (!unfilterPass(scanlines, pass.rowBytes, pass.height, layout_.filterStride)) return ImageStatus::Corrupt;
      for (uint32_t r = 0; r < pass.height; ++r) {
        const uint8_t* row = scanlines + r * (pass.rowBytes + 1) + 1;
        const size_t y = static_cast<size_t>(pass.yStart) + static_cast<size_t>(r) * pass.yStep;
        uint8_t* out = picture.rgba + y * rowStep + pass.xStart * pixelStep;
        expandPngRow(header_, colours_, row, pass.width, out, pass.xStep * pixelStep);
      }
    }
    return ImageStatus::Ok;
  }

 private:
  ImageStatus readPalette(const ChunkHeader& chunk) {
    if (paletteEntries_ != 0 || header_.colourType == kPngGrey || header_.colourType == kPngGreyAlpha)
      return ImageStatus::Corrupt;
    if (chunk.length == 0 || chunk.length % 3 != 0 || chunk.length > kMaxPaletteLength) return ImageStatus::Corrupt;
    uint8_t data[kMaxPaletteLength];
    const ImageStatus status = readSmallChunk(in_, chunk, data);
    if (status != ImageStatus::Ok) return status;
    paletteEntries_ = chunk.length / 3;
    // A true-colour image's palette is only a suggestion for a display: not used.
    if (header_.colourType != kPngPalette) return ImageStatus::Ok;
    for (uint32_t i = 0; i < paletteEntries_; ++i) std::memcpy(colours_.palette + i * kRgbaSize, data + i * 3, 3);
    return ImageStatus::Ok;
  }

  // tRNS is ancillary: one that does not fit the image (wrong length, before the
  // palette, a second one, a bad CRC) is passed over, not an error.
  ImageStatus readTransparency(const ChunkHeader& chunk) {
    const uint32_t wanted = header_.colourType == kPngGrey ? 2 : header_.colourType == kPngRgb ? 6 : 0;
    const bool fits = !seenTransparency_ &&
                      (header_.colourType == kPngPalette ? paletteEntries_ != 0 && chunk.length <= paletteEntries_
                                                         : wanted != 0 && chunk.length == wanted);
    if (!fits) return in_.skip(chunk.length + kCrcBytes);
    uint8_t data[kMaxPaletteEntries];
    ImageStatus status = readSmallChunk(in_, chunk, data);
    if (status == ImageStatus::Corrupt) return ImageStatus::Ok;  // a bad CRC: passed over
    if (status != ImageStatus::Ok) return status;
    seenTransparency_ = true;
    if (header_.colourType == kPngPalette) {
      for (uint32_t i = 0; i < chunk.length; ++i) colours_.palette[i * kRgbaSize + 3] = data[i];
    } else {
      colours_.hasKey = true;
      colours_.keyRed = loadU16be(data);
      if (header_.colourType == kPngRgb) {
        colours_.keyGreen = loadU16be(data + 2);
        colours_.keyBlue = loadU16be(data + 4);
      }
    }
    return ImageStatus::Ok;
  }

  // Consecutive IDAT chunks, streamed through the input buffer into inflate and
  // their CRCs, until the chunk that holds the end of the zlib stream (or the
  // first byte beyond the image).
  ImageStatus inflateImageData(ChunkHeader chunk) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    useZlibArena(&zs, &arena_);
    const int init = inflateInit(&zs);
    if (init == Z_MEM_ERROR) return ImageStatus::NoMemory;
    if (init != Z_OK) return ImageStatus::Corrupt;
    zs.next_out = inflated_;
    zs.avail_out = static_cast<uInt>(layout_.inflatedBytes);
    const ImageStatus status = inflateChunks(zs, chunk);
    inflateEnd(&zs);
    return status;
  }

  ImageStatus inflateChunks(z_stream& zs, ChunkHeader chunk) {
    bool done = false;
    for (;;) {
      uint32_t crc = crc32Update(0, chunk.type, 4);
      uint32_t left = chunk.length;
      while (left != 0) {
        const uint32_t n = left < kPngInputBufferBytes ? left : kPngInputBufferBytes;
        ImageStatus status = in_.read(input_, n);
        if (status != ImageStatus::Ok) return status;
        crc = crc32Update(crc, input_, n);
        left -= n;
        if (done) continue;  // past the image: only the CRC still wants these bytes
        zs.next_in = input_;
        zs.avail_in = n;
        status = inflateInput(zs, &done);
        if (status != ImageStatus::Ok) return status;
      }
      const ImageStatus status = checkCrc(in_, static_cast<uint32_t>(crc));
      if (status != ImageStatus::Ok || done) return status;
      const ImageStatus next = readChunkHeader(in_, &chunk);
      if (next != ImageStatus::Ok) return next;
      if (!chunk.is("IDAT")) {
        // The image data ends here. With every byte of the image inflated, a
        // stream left without its end (and so without its checksum) is
        // accepted, as other decoders do; with bytes missing, it is not.
        return zs.avail_out == 0 ? ImageStatus::Ok : ImageStatus::Corrupt;
      }
    }
  }

  // Inflates the input buffer into the image. done when the stream has ended,
  // or when the image is full and the stream has more: that rest is passed over.
  ImageStatus inflateInput(z_stream& zs, bool* done) {
    while (zs.avail_in != 0) {
      const int rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        if (zs.avail_out != 0) return ImageStatus::Corrupt;  // fewer bytes than the header implies
        *done = true;
        return ImageStatus::Ok;
      }
      if (rc == Z_BUF_ERROR && zs.avail_out == 0) {
        // No room for what the stream still holds: more data than the image.
        // Ignored, as libspng does; the exact-size buffer is all that was filled.
        *done = true;
        return ImageStatus::Ok;
      }
      if (rc == Z_MEM_ERROR) return ImageStatus::NoMemory;
      if (rc != Z_OK) return ImageStatus::Corrupt;
    }
    return ImageStatus::Ok;
  }

  ChunkStream& in_;
  const PngHeader& header_;
  const PngLayout& layout_;
  uint8_t* inflated_;
  uint8_t* input_;
  ZlibArena arena_;
  PngColours colours_;
  uint32_t paletteEntries_ = 0;
  bool seenTransparency_ = false;
};

}  // namespace

bool beginsLikePng(const uint8_t* bytes, size_t size) {
  const size_t n = size < kPngSignatureSize ? size : kPngSignatureSize;
  return n != 0 && std::memcmp(bytes, kSignature, n) == 0;
}

bool hasPngSignature(const uint8_t* bytes, size_t size) {
  return size >= kPngSignatureSize && std::memcmp(bytes, kSignature, kPngSignatureSize) == 0;
}

bool pngWorkBytes(const PngHeader& header, uint32_t* workBytes) {
  PngLayout layout;
  return pngLayout(header, &layout) && workFor(layout, workBytes);
}

ImageStatus probePng(ByteSource& source, uint32_t offset, PngPlan* plan) {
  ChunkStream in(source);
  if (!in.begin(offset)) return ImageStatus::Truncated;
  PngHeader header;
  const ImageStatus status = readSignatureAndHeader(in, &header);
  plan->header = header;
  if (status != ImageStatus::Ok) return status;
  if (!pngWorkBytes(header, &plan->workBytes)) return ImageStatus::TooLarge;
  return ImageStatus::Ok;
}

ImageStatus decodePng(ByteSource& source, uint32_t offset, const PngPlan& plan, uint8_t* work, uint32_t workBytes,
                      PictureView picture) {
  ChunkStream in(source);
  if (!in.begin(offset)) return ImageStatus::Truncated;
  PngHeader header;
  ImageStatus status = readSignatureAndHeader(in, &header);
  if (status != ImageStatus::Ok) return status;
  if (!sameHeader(header, plan.header)) return ImageStatus::Corrupt;  // the file changed under us
  PngLayout layout;
  uint32_t needed = 0;
  if (!pngLayout(header, &layout) || !workFor(layout, &needed)) return ImageStatus::TooLarge;
  if (work == nullptr || workBytes < needed || picture.rgba == nullptr || picture.width != header.width ||
      picture.height != header.height)
    return ImageStatus::NoMemory;
  PngDecoder decoder(in, header, layout, work);
  status = decoder.readChunks();
  if (status != ImageStatus::Ok) return status;
  return decoder.writePicture(picture);
}

}  // namespace vuzazo
