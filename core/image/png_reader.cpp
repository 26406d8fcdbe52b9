// The PNG reader's chunk walk and the gathering of the image data; the inflate,
// the layout of the inflated data, the filters and the expansion to RGBA live in
// png_inflate, png_layout, png_unfilter, png_expand.
#include "core/image/png_reader.h"

#include <cstring>

#include "core/common/checked.h"
#include "core/image/crc32.h"
#include "core/image/png_expand.h"
#include "core/image/png_layout.h"
#include "core/image/png_unfilter.h"
#include "core/image/png_inflate.h"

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

// Room for the compressed image data: the inflated size and what a stored or
// poorly compressed stream adds to it, with much to spare. A stream longer than
// that is read to its CRCs but inflated only as far as the room goes.
bool spanFor(uint32_t inflated, uint32_t* span) {
  uint32_t room = 0;
  return checkedAdd(inflated, inflated / 64, &room) && checkedAdd(room, kPngSpanMargin, span);
}

// The parts of the working memory: the inflated image (with the slack inflate
// may overrun into), the compressed data gathered from the IDAT chunks, and the
// decompressor (also the buffer CRCs are read through once the span is full).
struct PngWork {
  uint32_t spanAt = 0, spanBytes = 0, inflaterAt = 0, total = 0;
};

bool workFor(const PngLayout& layout, PngWork* work) {
  if (layout.inflatedBytes > UINT32_MAX) return false;
  const uint32_t inflated = static_cast<uint32_t>(layout.inflatedBytes);
  return checkedAdd(inflated, kPngInflateSlack, &work->spanAt) && spanFor(inflated, &work->spanBytes) &&
         checkedAdd(work->spanAt, work->spanBytes, &work->inflaterAt) &&
         checkedAdd(work->inflaterAt, kPngInflaterBytes, &work->total);
}

class PngDecoder {
 public:
  PngDecoder(ChunkStream& in, const PngHeader& header, const PngLayout& layout, const PngWork& parts, uint8_t* work)
      : in_(in),
        header_(header),
        layout_(layout),
        inflated_(work),
        span_(work + parts.spanAt),
        spanBytes_(parts.spanBytes),
        inflater_(work + parts.inflaterAt) {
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

  // Consecutive IDAT chunks, their data gathered into the span and their CRCs
  // checked, until the data shows where the stream ends (or fills the image),
  // or until a chunk other than IDAT, or a fault, ends the image data.
  ImageStatus inflateImageData(ChunkHeader chunk) {
    uint32_t previousLength = 0;
    for (bool first = true;; first = false) {
      ImageStatus status = gatherChunk(chunk);
      if (status != ImageStatus::Ok) return settle(status);
      if (worthTrying(first, chunk.length, previousLength)) {
        tryInflate();
        if (outcome_ != ImageStatus::Ok || settled_) return outcome_;
      }
      previousLength = chunk.length;
      status = readChunkHeader(in_, &chunk);
      if (status != ImageStatus::Ok) return settle(status);
      if (!chunk.is("IDAT")) return settle(ImageStatus::Ok);
    }
  }

  // One chunk's data into the span, as far as it has room; the rest is read
  // for the CRC alone.
  ImageStatus gatherChunk(const ChunkHeader& chunk) {
    uint32_t crc = crc32Update(0, chunk.type, 4);
    const uint32_t room = spanBytes_ - gathered_;
    const uint32_t kept = chunk.length < room ? chunk.length : room;
    ImageStatus status = kept != 0 ? in_.read(span_ + gathered_, kept) : ImageStatus::Ok;
    if (status != ImageStatus::Ok) return status;
    crc = crc32Update(crc, span_ + gathered_, kept);
    for (uint32_t left = chunk.length - kept; left != 0;) {
      const uint32_t n = left < kPngInflaterBytes ? left : kPngInflaterBytes;
      status = in_.read(inflater_, n);
      if (status != ImageStatus::Ok) return status;
      crc = crc32Update(crc, inflater_, n);
      left -= n;
    }
    // A chunk's data counts once its CRC has come and matched.
    status = checkCrc(in_, crc);
    if (status != ImageStatus::Ok) return status;
    gathered_ += kept;
    overflowed_ = overflowed_ || kept < chunk.length;
    return ImageStatus::Ok;
  }

  // Inflating is worth a try when the data may hold the stream's end: after the
  // first chunk, after one shorter than the one before it (encoders cut the data
  // into equal chunks and a shorter last), while the checksum is awaited, and
  // once the span is full. A file of ever shorter chunks is tried each time the
  // data doubles after the first few, so the tries cost at most a few inflates.
  bool worthTrying(bool first, uint32_t length, uint32_t previousLength) {
    if (gathered_ == triedAt_) return false;
    constexpr uint32_t kFreeTries = 4;
    const bool doubled = gathered_ / 2 >= triedAt_;
    return first || awaitingChecksum_ || overflowed_ || (length < previousLength && (tries_ < kFreeTries || doubled));
  }

  // Inflates what is gathered; settled_ when that decides the image data
  // whatever follows, with outcome_ the result.
  void tryInflate() {
    ++tries_;
    triedAt_ = gathered_;
    settled_ = false;
    outcome_ = ImageStatus::Ok;
    if (gathered_ < 2) return;
    if (!zlibHeaderGood(span_)) return decide(ImageStatus::Corrupt);
    const Inflated got = inflateZlib(span_, gathered_, inflated_, layout_.inflatedBytes, inflater_);
    awaitingChecksum_ = false;
    switch (got.end) {
      case InflateEnd::NoMemory:
        return decide(ImageStatus::NoMemory);
      case InflateEnd::Full:
        return decide(ImageStatus::Ok);
      case InflateEnd::Bad:
        return;
      case InflateEnd::Ended:
        break;
    }
    if (got.produced < layout_.inflatedBytes) return decide(ImageStatus::Corrupt);
    // Beyond the image the stream is passed over, its checksum with it.
    if (got.produced > layout_.inflatedBytes) return decide(ImageStatus::Ok);
    if (got.checksumBytes == 4) return decide(got.checksumGood ? ImageStatus::Ok : ImageStatus::Corrupt);
    awaitingChecksum_ = true;
  }

  void decide(ImageStatus status) {
    settled_ = true;
    outcome_ = status;
  }

  // The image data has ended, with `how`: Ok for a chunk other than IDAT, or
  // the fault that stopped the reading. What was gathered before it decides
  // first: a stream that ended, or filled the image, there is whole.
  ImageStatus settle(ImageStatus how) {
    if (triedAt_ != gathered_ || tries_ == 0) tryInflate();
    if (settled_) return outcome_;
    if (how != ImageStatus::Ok) return how;
    // With every byte of the image inflated, a stream left without its
    // checksum is accepted, as other decoders do; with bytes missing, it is not.
    return awaitingChecksum_ ? ImageStatus::Ok : ImageStatus::Corrupt;
  }

  ChunkStream& in_;
  const PngHeader& header_;
  const PngLayout& layout_;
  uint8_t* inflated_;
  uint8_t* span_;
  uint32_t spanBytes_;
  uint8_t* inflater_;
  uint32_t gathered_ = 0;  // bytes of the stream in the span
  uint32_t triedAt_ = 0;   // gathered_ at the last try
  uint32_t tries_ = 0;
  bool overflowed_ = false;  // the stream went on beyond the span
  bool awaitingChecksum_ = false;
  bool settled_ = false;
  ImageStatus outcome_ = ImageStatus::Ok;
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
  PngWork parts;
  if (!pngLayout(header, &layout) || !workFor(layout, &parts)) return false;
  *workBytes = parts.total;
  return true;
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
  PngWork parts;
  if (!pngLayout(header, &layout) || !workFor(layout, &parts)) return ImageStatus::TooLarge;
  if (work == nullptr || workBytes < parts.total || picture.rgba == nullptr || picture.width != header.width ||
      picture.height != header.height)
    return ImageStatus::NoMemory;
  PngDecoder decoder(in, header, layout, parts, work);
  status = decoder.readChunks();
  if (status != ImageStatus::Ok) return status;
  return decoder.writePicture(picture);
}

}  // namespace vuzazo
