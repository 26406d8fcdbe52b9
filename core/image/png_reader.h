// The PNG reader: an icon's PNG image block, read through a byte source, to 8-bit
// RGBA. Every colour type at every legal depth, Adam7 included; 16-bit samples by
// their high byte; tRNS honoured for grey, RGB and palette images; gamma and the
// other ancillary chunks skipped. The image data is inflated into exactly the
// bytes the header implies, in memory the caller sized from the probe.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/image/image_status.h"
#include "core/image/picture.h"

namespace vuzazo {

constexpr size_t kPngSignatureSize = 8;

// The working memory: the inflated, still filtered image data (every Adam7
// pass included), the IDAT chunks' compressed data gathered into one span of
// that size and a sixty-fourth more, and a fixed part for the decompressor.
constexpr uint32_t kPngSpanMargin = 1024;

// True when the bytes begin with the eight-byte PNG signature.
bool hasPngSignature(const uint8_t* bytes, size_t size);
// True when the bytes (at least one, at most the first eight) agree with the
// signature as far as they go: a file header of six such bytes may be a PNG.
bool beginsLikePng(const uint8_t* bytes, size_t size);

struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bitDepth = 0;
  uint8_t colourType = 0;
  uint8_t interlace = 0;
};

struct PngPlan {
  PngHeader header;
  uint32_t workBytes = 0;  // the working memory decodePng needs besides the picture
};

// Reads the signature and the IHDR chunk at offset and checks them. TooLarge
// when either side exceeds kMaxTrueColourSide.
ImageStatus probePng(ByteSource& source, uint32_t offset, PngPlan* plan);

// The working memory decodePng needs for an image with this header (already
// checked by probePng); false when it does not fit in 32 bits.
bool pngWorkBytes(const PngHeader& header, uint32_t* workBytes);

// Decodes the PNG at offset (read again from its signature) into picture, whose
// size must be the plan's. work holds at least plan.workBytes bytes (NoMemory
// otherwise, and for a picture of another size). The zlib stream inflates into
// exactly the bytes the header implies: too few are Corrupt; beyond them, the
// rest of the stream is ignored (as libspng does), so a stream that would
// inflate to far more than the image only fills the buffer the header sized.
// The IDAT chunks are gathered and inflated whole; reading stops after the CRC
// of the chunk that holds the end of the stream (or the first byte beyond the
// image) as soon as the data gathered shows it, which for a last chunk shorter
// than the one before it, as encoders write them, is that chunk.
ImageStatus decodePng(ByteSource& source, uint32_t offset, const PngPlan& plan, uint8_t* work, uint32_t workBytes,
                      PictureView picture);

}  // namespace vuzazo
