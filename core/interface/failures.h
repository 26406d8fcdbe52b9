// Every failure the module reports, in one table: the operation, stage and step
// that name the point of failure to the host, the message shown, the result the
// export returns after the report, and in words what failed and what that means
// to someone holding the file (the phrase icohost explains a report with). The glue reports a row by its name; the
// walks in the core hand a name back to the glue; the report sweep walks this very
// table and brings each row about in the shipped module.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/interface/string_ids.h"

namespace vuzazo {

// Operation codes: the family of exports a report comes from.
constexpr int OP_MODULE = 730;
constexpr int OP_FILE_DATA = 731;
constexpr int OP_FILE_READ = 732;
constexpr int OP_FILE_WRITE = 733;

// The result of a failed inspection when memory or the palette is missing.
constexpr int32_t kResultNoMemory = -1;

enum class Failure : uint8_t {
  // Any report whose own text cannot be loaded becomes this one.
  StringNotLoaded,
  // The dialog parameter table and the two dialogs the module creates itself.
  DialogBlockNotAllocated,
  DialogTableFull,
  DialogBlockNotFound,
  DialogWindowUnknown,
  FormatInfoDialogNotCreated,
  DescriptorNotAllocated,
  // Inspection, qvIcoGetFileData.
  HeaderShort,
  HeaderNotIcon,
  EntryShort,
  BitmapHeaderShort,
  BitmapHeaderNot40,
  RecordNotAllocated,
  DepthUnsupported,
  HostPaletteNotMade,
  PaletteNotMade,
  // Inspection's fallback to the file's best true-colour image.
  TrueColourCutShort,
  TrueColourUnreadable,
  TrueColourNoMemory,
  TrueColourPaletteNotMade,
  // The Properties dialog, qvIcoShowDlgFileData.
  PropertiesDialogNotCreated,
  // Decoding, qvIcoFileRead.
  RecordTagWrong,
  RowBlockNotAllocated,
  RowBlockNotLocked,
  MaskShort,
  RowShort,
  // Decoding of a true-colour image opened in place of an indexed one.
  TrueColourBlockNotAllocated,
  TrueColourBlockNotLocked,
  TrueColourNotReread,
  // Encoding, qvIcoFileWrite.
  RecordNotResized,
  DataTypeRefused,
  DirectoryNotWritten,
  BitmapHeaderNotWritten,
  PaletteNotWritten,
  RecordNotUpdated,
  RowBufferNotAllocated,
  RowBufferNotLocked,
  RowNotWritten,
  MaskNotWritten,
};

struct FailureRow {
  Failure failure;
  const char* name;  // the enumerator's name, for test messages
  int operation;
  int stage;
  int step;
  int messageId;
  int32_t result;      // what the export returns after the report
  const char* what;    // the point of failure, in words
  const char* phrase;  // what it means to someone holding the file (icohost's explanation of a report)
};

inline constexpr FailureRow kFailures[] = {
    {Failure::StringNotLoaded, "StringNotLoaded", OP_MODULE, 4, 1, IDS_STRING_LOAD_FAILED, 0,
     "the text of the message to be reported cannot be loaded", "a message's text is missing from the module"},
    {Failure::DialogBlockNotAllocated, "DialogBlockNotAllocated", OP_MODULE, 5, 1, IDS_NO_GLOBAL_MEMORY, 0,
     "a dialog block cannot be allocated", "no memory for the dialog"},
    {Failure::DialogTableFull, "DialogTableFull", OP_MODULE, 5, 2, IDS_DIALOG_TABLE_FULL, 0,
     "the dialog table has no free slot", "too many of the module's dialogs are open"},
    {Failure::DialogBlockNotFound, "DialogBlockNotFound", OP_MODULE, 6, 1, IDS_INVALID_PARAMETER, 0,
     "after the dialog, its block is not in the dialog table", "the dialog's block went missing"},
    {Failure::DialogWindowUnknown, "DialogWindowUnknown", OP_MODULE, 7, 1, IDS_INVALID_PARAMETER, 0,
     "a dialog procedure gets a message for a window no dialog block names",
     "a message came for a window the module does not know"},
    {Failure::FormatInfoDialogNotCreated, "FormatInfoDialogNotCreated", OP_MODULE, 8, 2, IDS_DIALOG_FAILED, 0,
     "the format information dialog cannot be created", "the dialog cannot be created"},
    {Failure::DescriptorNotAllocated, "DescriptorNotAllocated", OP_MODULE, 10, 1, IDS_NO_GLOBAL_MEMORY, 0,
     "the format descriptor cannot be allocated", "no memory for the descriptor"},
    {Failure::HeaderShort, "HeaderShort", OP_FILE_DATA, 1, 1, IDS_UNKNOWN_FORMAT, 0, "the file header cannot be read",
     "the file is too short for an icon header"},
    {Failure::HeaderNotIcon, "HeaderNotIcon", OP_FILE_DATA, 1, 2, IDS_UNKNOWN_FORMAT, 0,
     "reserved word not 0 or type not 1", "the file is not an icon"},
    {Failure::EntryShort, "EntryShort", OP_FILE_DATA, 1, 3, IDS_UNKNOWN_FORMAT, 0, "a directory entry cannot be read",
     "the icon directory is cut short"},
    {Failure::BitmapHeaderShort, "BitmapHeaderShort", OP_FILE_DATA, 1, 4, IDS_UNKNOWN_FORMAT, 0,
     "the chosen image's bitmap header cannot be read", "the image's bitmap header is cut short"},
    {Failure::BitmapHeaderNot40, "BitmapHeaderNot40", OP_FILE_DATA, 1, 5, IDS_UNKNOWN_FORMAT, 0,
     "the bitmap header's size is not 40", "the image's header is not the 40-byte bitmap header"},
    {Failure::RecordNotAllocated, "RecordNotAllocated", OP_FILE_DATA, 1, 6, IDS_NO_GLOBAL_MEMORY, kResultNoMemory,
     "the record cannot be allocated", "no memory for the record"},
    {Failure::DepthUnsupported, "DepthUnsupported", OP_FILE_DATA, 1, 7, IDS_UNSUPPORTED_FILE, 0,
     "the chosen image's colour count is not one the module handles",
     "the image has a colour count the module does not open"},
    {Failure::HostPaletteNotMade, "HostPaletteNotMade", OP_FILE_DATA, 1, 9, IDS_PALETTE_FAILED, kResultNoMemory,
     "hostCreatePalette returns 0 for a black and white image", "the host library made no black and white palette"},
    {Failure::PaletteNotMade, "PaletteNotMade", OP_FILE_DATA, 1, 10, IDS_PALETTE_FAILED, kResultNoMemory,
     "the palette cannot be made from the colour table", "the image's palette cannot be made"},
    {Failure::TrueColourCutShort, "TrueColourCutShort", OP_FILE_DATA, 1, 4, IDS_UNKNOWN_FORMAT, 0,
     "the first true-colour image tried is cut short or lies past the end of the file",
     "the true-colour image tried is cut short"},
    {Failure::TrueColourUnreadable, "TrueColourUnreadable", OP_FILE_DATA, 1, 7, IDS_UNSUPPORTED_FILE, 0,
     "the first true-colour image tried is corrupt or of a kind not read",
     "the true-colour image tried is corrupt or of a kind not read"},
    {Failure::TrueColourNoMemory, "TrueColourNoMemory", OP_FILE_DATA, 1, 6, IDS_NO_GLOBAL_MEMORY, kResultNoMemory,
     "no working memory for the first true-colour image tried", "no memory for the true-colour image"},
    {Failure::TrueColourPaletteNotMade, "TrueColourPaletteNotMade", OP_FILE_DATA, 1, 10, IDS_PALETTE_FAILED,
     kResultNoMemory, "the palette of a reduced true-colour image cannot be made",
     "the palette of the reduced true-colour image cannot be made"},
    {Failure::PropertiesDialogNotCreated, "PropertiesDialogNotCreated", OP_FILE_DATA, 2, 2, IDS_DIALOG_FAILED, 0,
     "the Properties dialog cannot be created", "the dialog cannot be created"},
    {Failure::RecordTagWrong, "RecordTagWrong", OP_FILE_READ, 1, 1, IDS_INVALID_PARAMETER, 0,
     "the record's tag is not 26", "the record is not one inspection made"},
    {Failure::RowBlockNotAllocated, "RowBlockNotAllocated", OP_FILE_READ, 2, 1, IDS_NO_GLOBAL_MEMORY, 0,
     "the decoding buffer cannot be allocated", "no memory to decode into"},
    {Failure::RowBlockNotLocked, "RowBlockNotLocked", OP_FILE_READ, 2, 2, IDS_NO_GLOBAL_MEMORY, 0,
     "the decoding buffer cannot be locked", "the memory to decode into cannot be locked"},
    {Failure::MaskShort, "MaskShort", OP_FILE_READ, 2, 3, IDS_READ_ERROR, 0, "the mask cannot be read in full",
     "the image is cut short before the end of its mask"},
    {Failure::RowShort, "RowShort", OP_FILE_READ, 2, 4, IDS_READ_ERROR, 0, "a pixel row cannot be read in full",
     "the image is cut short inside its pixel rows"},
    {Failure::TrueColourBlockNotAllocated, "TrueColourBlockNotAllocated", OP_FILE_READ, 2, 1, IDS_NO_GLOBAL_MEMORY, 0,
     "the block for decoding a true-colour image cannot be allocated", "no memory to decode the true-colour image"},
    {Failure::TrueColourBlockNotLocked, "TrueColourBlockNotLocked", OP_FILE_READ, 2, 2, IDS_NO_GLOBAL_MEMORY, 0,
     "the block for decoding a true-colour image cannot be locked",
     "the memory to decode the true-colour image cannot be locked"},
    {Failure::TrueColourNotReread, "TrueColourNotReread", OP_FILE_READ, 2, 4, IDS_READ_ERROR, 0,
     "the true-colour image cannot be read again in full or no longer decodes",
     "the true-colour image no longer reads in full"},
    {Failure::RecordNotResized, "RecordNotResized", OP_FILE_WRITE, 2, 1, IDS_NO_GLOBAL_MEMORY, 0,
     "a record of another tag cannot be resized", "the record cannot be resized"},
    {Failure::DataTypeRefused, "DataTypeRefused", OP_FILE_WRITE, 2, 2, IDS_UNSUPPORTED_FILE, 0,
     "the record's data type is neither 8 nor 64", "the picture is neither 16 colours nor black and white"},
    {Failure::DirectoryNotWritten, "DirectoryNotWritten", OP_FILE_WRITE, 2, 3, IDS_WRITE_ERROR, 0,
     "the file header or directory entry cannot be written", "the icon's directory cannot be written"},
    {Failure::BitmapHeaderNotWritten, "BitmapHeaderNotWritten", OP_FILE_WRITE, 2, 4, IDS_WRITE_ERROR, 0,
     "the bitmap header cannot be written", "the bitmap header cannot be written"},
    {Failure::PaletteNotWritten, "PaletteNotWritten", OP_FILE_WRITE, 2, 5, IDS_WRITE_ERROR, 0,
     "the colour table cannot be written", "the colour table cannot be written"},
    {Failure::RecordNotUpdated, "RecordNotUpdated", OP_FILE_WRITE, 2, 6, IDS_NO_GLOBAL_MEMORY, 0,
     "the record cannot be resized after the file was written",
     "the record cannot be resized after the file was written"},
    {Failure::RowBufferNotAllocated, "RowBufferNotAllocated", OP_FILE_WRITE, 4, 1, IDS_NO_GLOBAL_MEMORY, 0,
     "the row buffer cannot be allocated", "no memory for a row"},
    {Failure::RowBufferNotLocked, "RowBufferNotLocked", OP_FILE_WRITE, 4, 2, IDS_NO_GLOBAL_MEMORY, 0,
     "the row buffer cannot be locked", "the memory for a row cannot be locked"},
    {Failure::RowNotWritten, "RowNotWritten", OP_FILE_WRITE, 4, 3, IDS_WRITE_ERROR, 0,
     "a pixel row cannot be written in full", "a pixel row cannot be written in full"},
    {Failure::MaskNotWritten, "MaskNotWritten", OP_FILE_WRITE, 4, 4, IDS_WRITE_ERROR, 0,
     "the mask cannot be written in full", "the mask cannot be written in full"},
};

constexpr size_t kFailureCount = sizeof kFailures / sizeof kFailures[0];

constexpr const FailureRow& failureRow(Failure failure) { return kFailures[static_cast<size_t>(failure)]; }

// What the module itself needs of a row at run time, from one compact copy of the
// table: the texts of a row are for tests, and every file that indexed kFailures
// at run time would carry its own copy of all of them.
struct FailurePoint {
  int16_t operation;
  uint8_t stage;
  uint8_t step;
  int16_t messageId;
  int8_t result;
};
FailurePoint failurePoint(Failure failure);
inline int32_t failureResult(Failure failure) { return failurePoint(failure).result; }

// The one way a walk fails: the failure reported through its platform, once, where
// it is found, and the export's result for it.
template <typename Platform>
int32_t reportFailure(Platform& platform, Failure failure) {
  platform.report(failure);
  return failureResult(failure);
}

// The true-colour path fails at the same points as the indexed one it stands in
// for, so the host sees the same codes; each such pair is named here, and no other
// two rows may share a point.
struct SharedPoint {
  Failure row;
  Failure sameAs;
};
inline constexpr SharedPoint kSharedPoints[] = {
    {Failure::TrueColourCutShort, Failure::BitmapHeaderShort},
    {Failure::TrueColourUnreadable, Failure::DepthUnsupported},
    {Failure::TrueColourNoMemory, Failure::RecordNotAllocated},
    {Failure::TrueColourPaletteNotMade, Failure::PaletteNotMade},
    {Failure::TrueColourBlockNotAllocated, Failure::RowBlockNotAllocated},
    {Failure::TrueColourBlockNotLocked, Failure::RowBlockNotLocked},
    {Failure::TrueColourNotReread, Failure::RowShort},
};

constexpr bool pointShared(Failure a, Failure b) {
  for (const SharedPoint& p : kSharedPoints)
    if ((p.row == a && p.sameAs == b) || (p.row == b && p.sameAs == a)) return true;
  return false;
}

// Each row sits at its own name's place; two rows name the same point only when
// they are a pair above, and then with the same message and result.
constexpr bool failureTableInOrder() {
  for (size_t i = 0; i < kFailureCount; ++i) {
    if (static_cast<size_t>(kFailures[i].failure) != i) return false;
    for (size_t j = 0; j < i; ++j) {
      const FailureRow& a = kFailures[j];
      const FailureRow& b = kFailures[i];
      const bool samePoint = a.operation == b.operation && a.stage == b.stage && a.step == b.step;
      if (samePoint != pointShared(a.failure, b.failure)) return false;
      if (samePoint && (a.messageId != b.messageId || a.result != b.result)) return false;
    }
  }
  return true;
}
static_assert(failureTableInOrder(),
              "kFailures is not in the order of Failure, names a point twice, or a shared point differs");
static_assert(static_cast<size_t>(Failure::MaskNotWritten) + 1 == kFailureCount, "a Failure without a row");

// Every row says what fails and what that means to the file's holder. The
// module never reads either text at run time (it reads failurePoint's copy), so
// they cost it nothing.
constexpr bool failureTextsPresent() {
  for (const FailureRow& row : kFailures)
    if (row.what == nullptr || row.what[0] == 0 || row.phrase == nullptr || row.phrase[0] == 0) return false;
  return true;
}
static_assert(failureTextsPresent(), "a failure row without its what or its phrase");

}  // namespace vuzazo
