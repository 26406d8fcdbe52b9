// Decoding's walk through a file: from the record's geometry, data type, offset
// and white index, the whole mask with one read, then each stored row, bottom row
// first, converted to the host's form and handed to the row sink with its number
// counted from the top. Every read comes from a ByteSource; the row block's memory
// and the delivery of rows are the DecodingPlatform's, asked for in a fixed order.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/interface/failures.h"

namespace vuzazo {

class DecodingPlatform {
 public:
  // The one row block of a decoding: allocated (zero-filled), then locked. False
  // or null on failure; a block allocated stays the platform's to release.
  virtual bool allocateRowBlock(uint32_t size) = 0;
  virtual uint8_t* lockRowBlock() = 0;
  // The same one block for a true-colour image, whose decoding writes every
  // byte before it reads it: the platform may leave it unfilled, which for a
  // block of megabytes is time. Locked with lockRowBlock.
  virtual bool allocateWorkBlock(uint32_t size) { return allocateRowBlock(size); }
  // Hands one converted row to the host: its number counted from the top, the
  // image's width and the row flags. A result of 0 or less stops the decoding.
  virtual int32_t deliverRow(uint8_t* row, uint32_t rowNumber, uint32_t width, uint32_t flags) = 0;
  // The record's palette as it is now, all 256 entries of its handle (red, green,
  // blue): a true-colour image is mapped to it rather than reduced again. False
  // when it cannot be read whole (no handle, the call fails, fewer entries); the
  // image is then reduced again, to the same palette.
  virtual bool readRecordPalette(uint32_t handle, uint8_t (*rgb)[3]) {
    (void)handle;
    (void)rgb;
    return false;
  }
  // Reports a failure where it is detected, once.
  virtual void report(Failure failure) = 0;

 protected:
  ~DecodingPlatform() = default;
};

// Reports the failure once, where it is found, and gives the export's result.
int32_t failDecoding(DecodingPlatform& platform, Failure failure);

// True when the record carries the module's tag.
bool recordTagged(const uint8_t* record);

// Decodes every row of the image the record describes. 1 when all were
// delivered; a failure's result (0) after its report; or the row sink's own
// result of 0 or less, unreported.
int32_t decodeRows(ByteSource& file, const uint8_t* record, DecodingPlatform& platform);

}  // namespace vuzazo
