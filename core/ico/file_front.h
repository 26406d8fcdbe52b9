// The front of a file as every walk that opens an image sees it: the directory
// read in one pass (icon_directory.h), each entry offered to the choice of image,
// then the chosen block's first 40 bytes judged. Inspection starts from it, and
// decoding walks it again to tell a record made from true colour from an
// ordinary one; both turn to the file's true-colour images by the one rule here.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/interface/failures.h"
#include "core/ico/icon_directory.h"
#include "core/ico/image_choice.h"
#include "core/ico/inspection_plan.h"
#include "core/ico/true_colour_candidates.h"

namespace vuzazo {

// Why the chosen image can or cannot be read, from its bitmap header and its
// depth. Every way that the file holds no 2-, 16- or 256-colour image the module
// reads ends here (nothing chosen, a bitmap header whose size is not 40, a depth
// not read), apart from the bitmap header read short; the turn to the file's
// true-colour images starts from these outcomes (turnsToTrueColour).
enum class ChosenVerdict {
  Readable,
  HeaderNot40,     // step 5, before the record is made
  OnlyTrueColour,  // step 7, before the record is made: nothing chosen but true colour passed over
  DepthNotRead,    // step 7, after the record is made and the resolution stored
};

struct ChosenImageRead {
  bool headerRead = false;  // false: the 40 bytes did not come (step 4)
  ChosenVerdict verdict = ChosenVerdict::HeaderNot40;
  InspectionPlan plan;  // when Readable
  BlockStart block;     // what the 40 bytes say the block is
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
// choice, the chosen bitmap header.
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

// The candidates a file's own bytes give, by the same walk and the same rule as
// inspection: false when the walk stops early or the rule does not turn to true
// colour (an ordinary file), true with the list (possibly empty) otherwise; for
// a file that is one PNG, true with its one candidate when it is one.
// *ordinaryFile, when asked for, tells the second false from the first: the walk
// went through and the file opens an ordinary image.
bool trueColourCandidatesOf(ByteSource& file, TrueColourCandidates* candidates, bool* ordinaryFile = nullptr);

}  // namespace vuzazo
