// The encoder's walk: the host's record checked (and made a full record of the
// module's tag when it is not one), the depth from its data type, the three
// headers, the colour table, then each of the 32 icon rows fetched from the host,
// sampled, packed and written before the next is asked for, the all-opaque mask,
// and last the record made to describe the file just written (encoder_plan.h says
// what is written). The file, the record's memory, the palette handle, the
// working blocks and the host's callback are the EncodingPlatform's.
#pragma once
#include <cstdint>

#include "core/interface/failures.h"

namespace vuzazo {

class EncodingPlatform {
 public:
  // The host's record, locked; null when it cannot be locked.
  virtual uint8_t* lockRecord() = 0;
  // The record block's size in bytes, asked while it is locked.
  virtual uint32_t recordSize() = 0;
  // Unlocks the record, resizes its block (movable, contents kept) and locks it
  // again; null when the resize or the lock fails, the record then unlocked.
  virtual uint8_t* resizeRecord(uint32_t size) = 0;
  virtual void unlockRecord() = 0;

  // Writes count bytes where the file stands; false when fewer were written.
  virtual bool write(const uint8_t* bytes, uint32_t count) = 0;
  // Positions the file at offset from its start; false when it cannot get there.
  virtual bool seek(uint32_t offset) = 0;

  // The two working blocks of the colour table, zero-filled and locked: the
  // table as written and the palette entries fetched. False when any of them
  // cannot be had; what was taken is released by closePaletteBlocks, which the
  // walk always calls.
  virtual bool openPaletteBlocks(uint32_t tableSize, uint32_t entriesSize, uint8_t** table, uint8_t** entries) = 0;
  // Up to count entries of the host's palette handle from entry 0, four bytes
  // each (red, green, blue, flags); the number fetched.
  virtual uint32_t paletteEntries(uint32_t palette, uint32_t count, uint8_t* entries) = 0;
  virtual void closePaletteBlocks() = 0;

  // The one row buffer: allocated (zero-filled), then locked. False or null on
  // failure; releaseRowBuffer gives back whatever was taken, and the walk calls
  // it on every way out once it has its result.
  virtual bool allocateRowBuffer(uint32_t size) = 0;
  virtual uint8_t* lockRowBuffer() = 0;
  virtual void releaseRowBuffer() = 0;

  // Asks the host for one source row: its number counted from the top, the
  // record's width and the row flags. The host's own result: 0 or -1 stops the
  // save, anything else is the address of a cell that holds the row's address.
  virtual intptr_t fetchRow(uint32_t rowNumber, uint32_t width, uint32_t flags) = 0;

  // Reports a failure where it is detected, once.
  virtual void report(Failure failure) = 0;

 protected:
  ~EncodingPlatform() = default;
};

// Reports the failure once, where it is found, and gives the export's result.
int32_t failEncoding(EncodingPlatform& platform, Failure failure);

// Writes the icon of the host's image. 1 when the file was written and the
// record updated; a failure's result (0) after its report; or the host's stop
// value, 0 or -1, unreported. On every way out everything taken is given back:
// the palette blocks before a failure of theirs is reported, the row buffer and
// the record's lock after any report.
int32_t encodeIcon(EncodingPlatform& platform);

}  // namespace vuzazo
