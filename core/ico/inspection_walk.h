// Inspection's walk through a file: the header, the directory and the choice of
// image, the chosen bitmap header, the depth and the offsets, the record's fields,
// and the palette with its white index (for a table without white, after reading
// the image's rows and mask: white_entry.h); where the file holds no indexed image it
// can use, the turn to its best true-colour image (true_colour_inspection.h).
// Every read comes from a ByteSource; the platform's share (the record's memory,
// the display's resolution, the palettes, the working memory of a true-colour
// image) is asked of an InspectionPlatform, in a fixed order: a test that
// records the calls sees each one and each failure where the walk makes it.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/interface/failures.h"
#include "core/ico/image_choice.h"
#include "core/ico/inspection_plan.h"
#include "core/ico/true_colour_candidates.h"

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

// Why the chosen image can or cannot be read, from its bitmap header and its
// depth. Every way that the file holds no 2-, 16- or 256-colour image the module
// reads ends here (nothing chosen, a bitmap header whose size is not 40, a depth
// not read), apart from the bitmap header read short; the turn to the file's
// true-colour images starts from these outcomes (turnsToTrueColour).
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
  bool pngSignature = false;  // the 40 bytes start with the PNG signature
  uint16_t bitCount = 0;      // biBitCount as read
};

// Reads the 40-byte bitmap header at the chosen offset and judges it and the depth.
ChosenImageRead readChosenImage(ByteSource& file, const ImageChoice& choice);

// The failure a verdict other than Readable reports.
Failure failureOf(ChosenVerdict verdict);

// Where the file holds no 2-, 16- or 256-colour image the module can use, the
// file's best true-colour image (or an indexed one the choice passed over, such
// as a 256 x 256 bitmap) is opened instead: when nothing was chosen, when
// the chosen block is a PNG (so its size does not read 40), or when its header
// says 16, 24 or 32 bits. A header of another size, or another depth, fails
// inspection (BitmapHeaderNot40, DepthUnsupported).
bool turnsToTrueColour(const ImageChoice& choice, const ChosenImageRead& image);

// The walk up to the chosen image: the header, every directory entry and the
// choice, the chosen bitmap header. Decoding walks it again to tell a true-colour
// record from an ordinary one.
struct FileFront {
  bool pngStart = false;  // the file header's bytes are the PNG signature's first six
  uint16_t entryCount = 0;
  ImageChoice choice;
  ChosenImageRead image;
};

// False, with the failure to report, when the walk stops before the image is judged.
bool walkToChosenImage(ByteSource& file, FileFront* front, Failure* failure);

// After a walk that stopped with `failure`: whether the file is one PNG (a favicon
// named .ico) the module opens, its one candidate then listed. Inspection and
// decoding both tell such a file by this.
inline bool isPngFile(ByteSource& file, const FileFront& front, Failure failure, TrueColourCandidates* candidates) {
  return failure == Failure::HeaderNotIcon && front.pngStart && listWholePngCandidate(file, candidates);
}

// The record's block, allocated and locked, with the fields every record has
// (tag, size, readable, the host's values) and the display's resolution; null,
// unreported, when the block cannot be had.
uint8_t* makeInspectionRecord(InspectionPlatform& platform, uint32_t width, uint32_t height);

struct InspectionResult {
  bool ok = false;
  int32_t result = 0;  // on failure: the export's result after the report
};

// Reports the failure once, where it is found, and gives the export's result.
InspectionResult failInspection(InspectionPlatform& platform, Failure failure);

// The whole inspection. On success the locked record holds every field, the
// palette included, and the caller hands it over; on failure the report has been
// made and the caller releases what the platform holds.
InspectionResult inspectFile(ByteSource& file, InspectionPlatform& platform);

}  // namespace vuzazo
