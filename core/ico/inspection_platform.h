// The platform's share of inspection: the record's memory, the display's
// resolution, the palettes, the working memory of a true-colour image or of the
// rows of a table without white, and the one report. The Win32 glue answers these
// calls; the tests and the fuzzer answer them in memory.
#pragma once
#include <cstdint>

#include "core/interface/failures.h"

namespace vuzazo {

class InspectionPlatform {
 public:
  // The record's block: allocated (movable, zero-filled), then locked. Both false
  // or null on failure; a block allocated stays the platform's to release.
  virtual bool allocateRecord(uint32_t size) = 0;
  virtual uint8_t* lockRecord() = 0;
  // The display's pixels per inch; false when they cannot be had (the record keeps 0).
  virtual bool displayResolution(int32_t* x, int32_t* y) = 0;
  // The host's own two-colour palette; 0 when it is not made.
  virtual uint32_t hostPalette() = 0;
  // The two working blocks of a colour table, zero-filled and locked: the raw
  // table and the logical palette. False when any of them cannot be had; what was
  // taken is released by closeColourTable, which the walk always calls.
  virtual bool openColourTable(uint32_t rawSize, uint32_t logicalSize, uint8_t** raw, uint8_t** logical) = 0;
  // A palette from the logical palette block; 0 when it is not made.
  virtual uint32_t createPalette(const uint8_t* logical) = 0;
  virtual void closeColourTable() = 0;
  // Working memory for one attempt at a true-colour image, or for the rows and
  // mask of an indexed image whose table has no white: allocated (movable) and
  // locked, null when it cannot be had; the walk writes every byte before it
  // reads it. releaseWork gives back whatever was taken; the walk calls it after
  // every use, failed or not.
  virtual uint8_t* takeWork(uint32_t size) = 0;
  virtual void releaseWork() = 0;
  // The logical palette block of a reduced true-colour image, zero-filled and
  // locked, null when it cannot be had; closePaletteBlock always follows.
  virtual uint8_t* openPaletteBlock(uint32_t size) = 0;
  virtual void closePaletteBlock() = 0;
  // Reports a failure where it is detected, once.
  virtual void report(Failure failure) = 0;

 protected:
  ~InspectionPlatform() = default;
};

}  // namespace vuzazo
