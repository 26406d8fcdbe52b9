// Inspection's walk through a file: the header, the directory and the choice of
// image, the chosen bitmap header, the depth and the offsets, the record's fields,
// and the palette with its white index. Every read comes from a ByteSource; the
// platform's share (the record's memory, the display's resolution, the palettes)
// is asked of an InspectionPlatform at the points where the module has always
// done it, so the order of platform calls and every failure stay as they are.
// No <windows.h>.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/host/failures.h"
#include "core/ico/image_choice.h"
#include "core/ico/inspection_plan.h"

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
  // Reports a failure where it is detected, once.
  virtual void report(Failure failure) = 0;

 protected:
  ~InspectionPlatform() = default;
};

// Why the chosen image can or cannot be read, from its bitmap header and its
// depth. Every way that the file holds no 2-, 16- or 256-colour image the module
// reads ends here (nothing chosen, a bitmap header whose size is not 40, a depth
// not read), apart from the bitmap header read short; a fallback to another kind
// of image would start from these outcomes.
enum class ChosenVerdict {
  Readable,
  HeaderNot40,      // step 5, before the record is made
  OnlyTrueColour,   // step 7, before the record is made: nothing chosen but true colour passed over
  DepthNotRead,     // step 7, after the record is made and the resolution stored
};

struct ChosenImageRead {
  bool headerRead = false;  // false: the 40 bytes did not come (step 4)
  ChosenVerdict verdict = ChosenVerdict::HeaderNot40;
  InspectionPlan plan;      // when Readable
};

// Reads the 40-byte bitmap header at the chosen offset and judges it and the depth.
ChosenImageRead readChosenImage(ByteSource& file, const ImageChoice& choice);

// The failure a verdict other than Readable reports.
Failure failureOf(ChosenVerdict verdict);

struct InspectionResult {
  bool ok = false;
  int32_t result = 0;  // on failure: the export's result after the report
};

// The whole inspection. On success the locked record holds every field, the
// palette included, and the caller hands it over; on failure the report has been
// made and the caller releases what the platform holds.
InspectionResult inspectFile(ByteSource& file, InspectionPlatform& platform);

}  // namespace vuzazo
